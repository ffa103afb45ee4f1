/*
 * Handles a subject's Answer row and converts between paper-sheet codes, 1 to 5 or empty, and the
 * stored keyed answers "0" to "4" through the Keying functions. prepareTestSubject checks that the
 * code is registered and makes sure the row exists. storeSheet writes a whole parsed sheet into
 * that row, and sheetText reads it back as one character per item.
 */
#include "core/capture/AnswersRow.h"

#include "core/capture/KeyingTables.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"

namespace velmar {

bool ensureAnswersRow(RecordSet &answers, const QString &code, QString *error)
{
    answers.select(Fields::Code, code);
    if (answers.readFailed()) {
        *error = answers.lastError();
        return false;
    }
    // An existing row is kept as it is; only a missing one is added.
    if (answers.count() > 0)
        return true;
    answers.add();
    answers.set(Fields::Code, code);
    if (!answers.commit()) {
        *error = answers.lastError();
        return false;
    }
    // After the commit the set is selected again, so it stands on the new row for callers that set
    // fields next, such as storeSheet.
    answers.select(Fields::Code, code);
    return true;
}

TestSubject prepareTestSubject(const DataStore &store, const QString &code, QString *error, QString *fullName)
{
    RecordSet subjects(store, Tables::IDE);
    subjects.select(Fields::Code, code);
    if (subjects.readFailed()) {
        *error = subjects.lastError();
        return TestSubject::ReadFailed;
    }
    if (subjects.atEnd())
        return TestSubject::NotRegistered;
    if (fullName)
        *fullName = subjects.get(Fields::FName) + u' ' + subjects.get(Fields::LName);
    RecordSet answers(store, Tables::Answer);
    return ensureAnswersRow(answers, code, error) ? TestSubject::Ready : TestSubject::WriteFailed;
}

std::optional<SheetCodes> parseSheet(const QString &text)
{
    // Exactly 60 characters are required. '-' or '0' gives an empty box, '1' to '5' its code, and
    // any other character rejects the whole text.
    if (text.size() != kItemCount)
        return std::nullopt;
    SheetCodes sheet;
    for (const QChar c : text) {
        if (c == u'-' || c == u'0')
            sheet << std::nullopt;
        else if (c >= u'1' && c <= u'5')
            sheet << int(c.unicode() - u'0');
        else
            return std::nullopt;
    }
    return sheet;
}

QString storedForSheetDigit(int item, const QString &digit)
{
    // Only a single character counts. "0" gives choice 0, which keyedAnswer rejects, so it yields
    // an empty stored text, as an empty box does.
    const auto keyed = digit.size() == 1 ? Keying::keyedAnswer(item, digit.at(0).unicode() - u'0') : std::nullopt;
    return keyed ? QString::number(*keyed) : QString();
}

std::optional<QString> sheetDigitForStored(int item, const QString &stored)
{
    // An empty stored text returns an empty string, which is a valid empty box, unlike nullopt,
    // which marks a stored text that is no keyed answer.
    if (stored.isEmpty())
        return QString();
    const auto keyed = Keying::storedKeyedAnswer(stored);
    const auto choice = keyed ? Keying::choiceFor(item, *keyed) : std::nullopt;
    if (!choice)
        return std::nullopt;
    return QString::number(*choice);
}

QString sheetText(const RecordSet &answers)
{
    QString text;
    for (int item = 1; item <= kItemCount; ++item) {
        const auto digit = sheetDigitForStored(item, answers.get(Fields::item(item)));
        // nullopt shows as "?" and an empty box as "-"; otherwise the digit 1 to 5 is shown.
        text += !digit ? QStringLiteral("?") : digit->isEmpty() ? QStringLiteral("-") : *digit;
    }
    return text;
}

bool storeSheet(DataStore &store, const QString &code, const SheetCodes &sheet, QString *error)
{
    // The transaction is opened before anything is written, and the answers set is committed
    // through commitTogether with it.
    Transaction transaction(store.connection(StoreFile::Subjects));
    RecordSet answers(store, Tables::Answer);
    if (!ensureAnswersRow(answers, code, error))
        return false;
    for (int item = 1; item <= kItemCount; ++item) {
        const auto keyed = sheet.at(item - 1) ? Keying::keyedAnswer(item, *sheet.at(item - 1)) : std::nullopt;
        // Every one of the 60 items is written, an empty string for no answer, so a stored sheet
        // replaces all earlier answers of the subject.
        answers.set(Fields::item(item), keyed ? QString::number(*keyed) : QStringLiteral(""));
    }
    return commitTogether(transaction, {&answers}, error);
}

} // namespace velmar
