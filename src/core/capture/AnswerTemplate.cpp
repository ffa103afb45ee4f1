/*
 * Writes the answer template workbook. write first reads item texts from QU through itemTexts,
 * then writeXlsxFile hands a workbook to a callback that adds the sheet named by sheetName and
 * fills it through fillSheet. Zero-based row 0 holds the instruction merged over columns A to C.
 * Rows 1 to 60 hold each item's number, text and answer cell. A hidden column holds the marker,
 * which readAnswerFile checks on import.
 */
#include "core/capture/AnswerTemplate.h"

#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "core/capture/KeyingTables.h"
#include "core/capture/XlsxFile.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"

#include <QHash>

#include <xlsxwriter.h>

namespace velmar::AnswerTemplate {

namespace {

// Zero-based columns: 0, 1 and 2 are A, B and C, and 25 is Z. With the zero-based kMarkerRow of 2
// the marker lands in Z3, the kMarkerCell that the import reads.
constexpr lxw_col_t kNumberColumn = 0, kTextColumn = 1, kAnswerColumn = 2, kMarkerColumn = 25;
constexpr lxw_row_t kMarkerRow = 2;

// Item number → text, the first QU row of each number as the test screen takes it.
bool itemTexts(const DataStore &store, QHash<QString, QString> *texts, QString *error)
{
    // QU may hold several rows with one ID; only the first row seen for each number is kept, as
    // the check below does.
    RecordSet items(store, Tables::QU);
    const QList<QStringList> rows = items.rows({Fields::ID, Fields::QUS});
    if (items.readFailed()) {
        *error = items.lastError();
        return false;
    }
    for (const QStringList &row : rows)
        if (!texts->contains(row.at(0)))
            texts->insert(row.at(0), row.at(1));
    return true;
}

// The worksheet's content; the first libxlsxwriter error, if any.
lxw_error fillSheet(lxw_workbook *workbook, lxw_worksheet *sheet, const QHash<QString, QString> &texts)
{
    // check keeps only the first failure while later calls still run, so the function returns the
    // earliest libxlsxwriter error.
    lxw_error failed = LXW_NO_ERROR;
    const auto check = [&failed](lxw_error e) {
        if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR)
            failed = e;
    };
    lxw_format *wrapped = workbook_add_format(workbook);
    format_set_text_wrap(wrapped);
    format_set_align(wrapped, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *instruction = workbook_add_format(workbook);
    format_set_text_wrap(instruction);
    format_set_bold(instruction);
    format_set_align(instruction, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(instruction, 0xFFF2CC);
    lxw_format *answer = workbook_add_format(workbook);
    format_set_align(answer, LXW_ALIGN_CENTER);
    format_set_align(answer, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(answer, LXW_BORDER_THIN);
    format_set_bg_color(answer, 0xE2EFDA);

    worksheet_right_to_left(sheet);
    check(worksheet_set_column(sheet, kNumberColumn, kNumberColumn, 6, nullptr));
    check(worksheet_set_column(sheet, kTextColumn, kTextColumn, 70, nullptr));
    check(worksheet_set_column(sheet, kAnswerColumn, kAnswerColumn, 10, nullptr));
    // The marker column is hidden so the marker does not show in the sheet.
    lxw_row_col_options hidden{};
    hidden.hidden = 1;
    check(worksheet_set_column_opt(sheet, kMarkerColumn, kMarkerColumn, LXW_DEF_COL_WIDTH, nullptr, &hidden));

    // The instruction row is made taller to hold the wrapped instruction text.
    check(worksheet_set_row(sheet, 0, 60, nullptr));
    check(worksheet_merge_range(sheet, 0, kNumberColumn, 0, kAnswerColumn,
                                Messages::answerSheetInstruction().toUtf8().constData(), instruction));
    // Freezes the first row, so the instruction stays visible while the items scroll.
    worksheet_freeze_panes(sheet, 1, 0);
    for (int item = 1; item <= kItemCount; ++item) {
        // Item n goes to zero-based row n, which is spreadsheet row n + 1, so item 1 lands in C2,
        // matching answerCell.
        const lxw_row_t row = lxw_row_t(item);
        check(worksheet_write_number(sheet, row, kNumberColumn, item, nullptr));
        // An item number missing from QU gives an empty text, because value returns a
        // default-constructed string.
        check(worksheet_write_string(sheet, row, kTextColumn, texts.value(QString::number(item)).toUtf8().constData(),
                                     wrapped));
        check(worksheet_write_blank(sheet, row, kAnswerColumn, answer));
    }

    const QByteArray errorTitle = QStringLiteral("پاسخ نادرست").toUtf8();
    const QByteArray errorMessage = QStringLiteral("در اين خانه فقط يکي از اعداد 0 تا 5 را وارد کنيد.").toUtf8();
    // Integer validation from 0 to 5 over answer rows 1 to 60 of column C. The error title and
    // message point into QByteArrays that live until this function returns.
    lxw_data_validation validation{};
    validation.validate = LXW_VALIDATION_TYPE_INTEGER;
    validation.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    validation.minimum_number = 0;
    validation.maximum_number = 5;
    validation.error_title = const_cast<char *>(errorTitle.constData());
    validation.error_message = const_cast<char *>(errorMessage.constData());
    check(worksheet_data_validation_range(sheet, 1, kAnswerColumn, lxw_row_t(kItemCount), kAnswerColumn, &validation));

    check(worksheet_write_string(sheet, kMarkerRow, kMarkerColumn, kMarker.toUtf8().constData(), nullptr));
    return failed;
}

} // namespace

QString answerCell(int item)
{
    // Item 1 gives "C2" and item 60 gives "C61"; the one-row offset is the instruction row.
    return QStringLiteral("C%1").arg(item + 1);
}

QString sheetName(const WebAddresses &web)
{
    // The host name is cut to 31 characters, the longest a worksheet name may be.
    return web.siteHome().host().left(31);
}

bool write(const DataStore &store, const WebAddresses &web, const QString &path, QString *error)
{
    QHash<QString, QString> texts;
    if (!itemTexts(store, &texts, error))
        return false;
    return writeXlsxFile(path, [&](lxw_workbook *workbook) {
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName(web).toUtf8().constData());
        // A sheet that cannot be added becomes a parameter validation error instead of a null
        // sheet handed to fillSheet.
        return sheet ? fillSheet(workbook, sheet, texts) : LXW_ERROR_PARAMETER_VALIDATION;
    }, error);
}

} // namespace velmar::AnswerTemplate
