// .xls: the binary workbook of older spreadsheet programs, read through FreeXL.

#include "WorkbookFormats.h"
#include "store/LeadingNumber.h"

#include <QFile>

#include <freexl.h>

namespace velmar {

namespace {

// Opens the file once in load, keeping FreeXL's handle and the sheet names; each sheet call
// selects that sheet on the handle and reads every cell into a Worksheet.
class XlsWorkbook final : public Workbook
{
public:
    // Closes the handle whenever one was set, including after a load that failed at a later step.
    ~XlsWorkbook() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool load(const QString &path, QString *error);
    QStringList sheetNames() const override { return m_names; }
    std::optional<Worksheet> sheet(const QString &name, QString *error) override;

private:
    const void *m_handle = nullptr;
    QStringList m_names;
};

QString freexlError(int code)
{
    return QStringLiteral("FreeXL error %1").arg(code);
}

bool XlsWorkbook::load(const QString &path, QString *error)
{
    // QFile::encodeName gives the path in the file system's 8-bit encoding, the form freexl_open
    // takes as a C string.
    if (const int code = freexl_open(QFile::encodeName(path).constData(), &m_handle); code != FREEXL_OK) {
        *error = freexlError(code);
        return false;
    }
    unsigned int info = 0;
    // A failed query is treated like a password, so in either case no sheet is read.
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info != FREEXL_BIFF_PLAIN) {
        *error = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    unsigned int sheets = 0;
    if (const int code = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets); code != FREEXL_OK) {
        *error = freexlError(code);
        return false;
    }
    // Bounds the name list by WorkbookLimits::kSheets before any name is read.
    if (sheets > WorkbookLimits::kSheets) {
        *error = QStringLiteral("too many sheets");
        return false;
    }
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        if (const int code = freexl_get_worksheet_name(m_handle, i, &name); code != FREEXL_OK || !name) {
            *error = freexlError(code);
            return false;
        }
        m_names << QString::fromUtf8(name);
    }
    return true;
}

std::optional<Worksheet> XlsWorkbook::sheet(const QString &name, QString *error)
{
    // A negative index means the name is not among the sheets, and the error names it.
    const qsizetype index = sheetIndex(name);
    if (index < 0) {
        *error = QStringLiteral("no sheet %1").arg(name);
        return std::nullopt;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    // FreeXL reads one active sheet at a time, so the dimensions and cells below belong to the
    // sheet just selected.
    if (const int code = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)); code != FREEXL_OK) {
        *error = freexlError(code);
        return std::nullopt;
    }
    if (const int code = freexl_worksheet_dimensions(m_handle, &rows, &columns); code != FREEXL_OK) {
        *error = freexlError(code);
        return std::nullopt;
    }
    Worksheet found;
    // The dimensions are counts of rows and columns (whatever FreeXL's header says); an .xls
    // sheet has at most 65,536 rows of 256 columns, so the walk is bounded.
    for (unsigned int row = 0; row < rows && row < WorkbookLimits::kRows; ++row) {
        for (unsigned int column = 0; column < columns && column < 256; ++column) {
            FreeXL_CellValue value;
            if (const int code = freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &value);
                code != FREEXL_OK) {
                *error = freexlError(code);
                return std::nullopt;
            }
            QString text;
            // Cells of any other type keep an empty text but are still put.
            switch (value.type) {
            case FREEXL_CELL_INT:
                text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // Text, shared-string text, date and time cells all arrive as UTF-8 text; a null
                // text becomes an empty string.
                text = value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
                break;
            default:
                break;
            }
            // Cells are put 1-based, so FreeXL's row 0, column 0 becomes row 1, column 1; if put
            // refuses a cell, the read ends with no sheet.
            if (!found.put(row + 1, column + 1, text)) {
                *error = QStringLiteral("the sheet has too many cells");
                return std::nullopt;
            }
        }
    }
    return found;
}

} // namespace

// Returns the workbook only after load has read its sheet names; on failure error holds the
// reason, and the destroyed workbook closes any handle it opened.
std::unique_ptr<Workbook> openXls(const QString &path, QString *error)
{
    auto workbook = std::make_unique<XlsWorkbook>();
    if (!workbook->load(path, error))
        return nullptr;
    return workbook;
}

} // namespace velmar
