/*
 * Reads one subject's 60 answers from a filled answer template. readAnswerFile opens the workbook,
 * finds the sheet named after the site, checks the marker cell and then passes each answer cell
 * through sheetCodeOfCell. It records per item what was read, what was stored, and whether the
 * cell was not taken or read by its leading number. notTakenList turns those two item lists into
 * the report shown to the user.
 */
#include "core/capture/AnswerImport.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "core/capture/AnswerTemplate.h"
#include "core/capture/KeyingTables.h"
#include "core/capture/Workbook.h"

namespace velmar {

std::optional<int> sheetCodeOfCell(const QString &cell, bool *taken, bool *byLeadingNumber)
{
    *taken = true;
    if (byLeadingNumber)
        *byLeadingNumber = false;
    const QString text = asciiDigits(cell).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const double value = text.toDouble(&number);
    // A numeric 0, such as "0" or "0.0", is an empty answer and stays taken.
    if (number && value == 0)
        return std::nullopt; // the sheet's "no answer"
    // A text that is no number counts by its leading number, when that is an answer.
    const double counted = number ? value : leadingNumber(text);
    for (int code = 1; code <= 5; ++code)
        if (counted == code) {
            if (byLeadingNumber)
                *byLeadingNumber = !number;
            return code;
        }
    *taken = false;
    return std::nullopt;
}

AnswerFile readAnswerFile(const QString &path, const WebAddresses &web)
{
    AnswerFile file;
    const std::unique_ptr<Workbook> workbook = Workbook::open(path, &file.error);
    // On a failed open or a missing sheet the outcome stays Unreadable, with the reason already
    // put in file.error.
    if (!workbook)
        return file;
    const std::optional<Worksheet> sheet = workbook->sheet(AnswerTemplate::sheetName(web), &file.error);
    if (!sheet)
        return file;
    // The marker must match exactly; a cell with any other text gives WrongMarker and no answers
    // are read.
    if (sheet->cell(AnswerTemplate::kMarkerCell) != AnswerTemplate::kMarker) {
        file.outcome = AnswerFile::Outcome::WrongMarker;
        return file;
    }
    file.outcome = AnswerFile::Outcome::Read;
    for (int item = 1; item <= kItemCount; ++item) {
        const QString cell = sheet->cell(AnswerTemplate::answerCell(item));
        bool taken = true;
        bool byLeadingNumber = false;
        // cells and sheet are appended in item order, so index item - 1 of either belongs to that
        // item, which notTakenList relies on.
        file.cells << cell;
        file.sheet << sheetCodeOfCell(cell, &taken, &byLeadingNumber);
        if (!taken)
            file.notTaken << item;
        if (byLeadingNumber)
            file.readAsLeading << item;
    }
    return file;
}

QString notTakenList(const AnswerFile &file)
{
    const auto cellLine = [&file](int item) {
        return QStringLiteral("\nسؤال %1 (خانه %2): «%3»")
            .arg(QString::number(item), AnswerTemplate::answerCell(item), file.cells.at(item - 1).left(40));
    };
    QStringList parts;
    if (!file.notTaken.isEmpty()) {
        QString text = Messages::answersNotTakenHeading();
        for (int item : file.notTaken)
            text += cellLine(item);
        parts << text;
    }
    if (!file.readAsLeading.isEmpty()) {
        QString text = QStringLiteral("اين خانه ها با عدد ابتداي آنها خوانده شدند:");
        for (int item : file.readAsLeading)
            text += cellLine(item) + QStringLiteral(" به صورت %1 خوانده شد").arg(*file.sheet.at(item - 1));
        parts << text;
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace velmar
