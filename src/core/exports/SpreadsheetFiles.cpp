#include "core/exports/SpreadsheetFiles.h"

#include "base/LeadingNumber.h"
#include "core/capture/XlsxFile.h"
#include "core/store/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace velmar::SpreadsheetFiles {

using namespace ResultsExport;

namespace {

QStringList dictionaryHeader()
{
    return {QStringLiteral("Column"), QStringLiteral("Variable"), QStringLiteral("Description")};
}

// CSV bytes gathered in a block and handed to the file a block at a time.
class CsvOutput
{
public:
    explicit CsvOutput(QIODevice &file)
        : m_file(file)
    {
    }

    // A text cell that a spreadsheet program would take for a formula (= + - @, a tab or a
    // carriage return first) is written after an apostrophe, so it opens as the text it is.
    void field(QByteArrayView value, bool first, bool text = false)
    {
        // Room for a separator, an apostrophe, quotes and every byte doubled.
        reserve(2 * std::size_t(value.size()) + 4);
        if (!first)
            m_block[m_used++] = ',';
        const char *data = value.data();
        const auto size = std::size_t(value.size());
        const bool formula = text && size > 0 && data[0] != 0 && std::strchr("=+-@\t\r", data[0]) != nullptr;
        bool quoted = false;
        for (std::size_t i = 0; i < size && !quoted; ++i)
            quoted = data[i] == ',' || data[i] == '"' || data[i] == '\n' || data[i] == '\r';
        if (!quoted) {
            if (formula)
                m_block[m_used++] = '\'';
            if (size > 0) // an empty cell may have no bytes at all
                std::memcpy(m_block.data() + m_used, data, size);
            m_used += size;
            return;
        }
        m_block[m_used++] = '"';
        if (formula)
            m_block[m_used++] = '\'';
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '"')
                m_block[m_used++] = '"';
            m_block[m_used++] = data[i];
        }
        m_block[m_used++] = '"';
    }

    void line(const QStringList &fields)
    {
        for (qsizetype i = 0; i < fields.size(); ++i)
            field(fields.at(i).toUtf8(), i == 0);
        endLine();
    }

    void endLine()
    {
        reserve(2);
        m_block[m_used++] = '\r';
        m_block[m_used++] = '\n';
    }

    void raw(QByteArrayView bytes)
    {
        reserve(std::size_t(bytes.size()));
        std::memcpy(m_block.data() + m_used, bytes.data(), std::size_t(bytes.size()));
        m_used += std::size_t(bytes.size());
    }

    // A failed write sticks in the file and stops its commit; no need to check each block.
    void flush()
    {
        m_file.write(m_block.data(), qint64(m_used));
        m_used = 0;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{256} * 1024;

    void reserve(std::size_t bytes)
    {
        if (m_used + bytes > m_block.size()) {
            flush();
            if (bytes > m_block.size())
                m_block.resize(bytes);
        }
    }

    QIODevice &m_file;
    std::vector<char> m_block = std::vector<char>(kBlock);
    std::size_t m_used = 0;
};

} // namespace

bool writeCsv(const DataStore &store, const QString &path, const Selection &selection, QString *error, Outcome *outcome)
{
    SafeFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    CsvOutput out(file);
    out.raw("\xEF\xBB\xBF");
    out.line(header());
    std::vector<bool> text;
    for (const ColumnInfo &column : columnInfo())
        text.push_back(column.text);
    Rows rows(store, selection);
    while (rows.next()) {
        const std::vector<QByteArrayView> &cells = rows.cells();
        for (std::size_t c = 0; c < cells.size(); ++c)
            out.field(cells[c], c == 0, text[c]);
        out.endLine();
    }
    if (rows.failed()) {
        *error = rows.error();
        return false; // the temporary file is removed
    }
    out.flush();
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    outcome->undated = rows.undated();
    outcome->repaired = rows.repaired();
    return true;
}

namespace {

// The longest text an .xlsx cell holds, in characters.
constexpr qsizetype kXlsxCellChars = 32767;

// Each exported row takes some 4 kB of sheet XML: well under 4 GB up to this many subjects.
constexpr qint64 kPlainZipSubjects = 200000;

const char *const kDictionarySheet = "راهنماي ستون ها";

// A sheet laid out for Persian readers: right to left, its header row kept in view.
void layOutSheet(lxw_worksheet *sheet)
{
    worksheet_right_to_left(sheet);
    worksheet_freeze_panes(sheet, 1, 0);
}

// The dictionary on a sheet of its own, every cell a text.
lxw_error fillDictionary(lxw_worksheet *sheet, const QList<DictionaryEntry> &dictionary)
{
    layOutSheet(sheet);
    worksheet_set_column(sheet, 0, 1, 16, nullptr);
    worksheet_set_column(sheet, 2, 2, 90, nullptr);
    lxw_row_t row = 0;
    lxw_error failed = LXW_NO_ERROR;
    const auto line = [&](const QStringList &cells) {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (cells.at(c).isEmpty())
                continue;
            const lxw_error e = worksheet_write_string(sheet, row, lxw_col_t(c), cells.at(c).toUtf8().constData(), nullptr);
            if (failed == LXW_NO_ERROR)
                failed = e;
        }
        ++row;
    };
    line(dictionaryHeader());
    for (const DictionaryEntry &entry : dictionary)
        line({entry.column, entry.variable, entry.description});
    return failed;
}

} // namespace

bool writeXlsx(const DataStore &store, const QString &path, const Selection &selection,
               const QList<DictionaryEntry> &dictionary, QString *error, Outcome *outcome)
{
    // libxlsxwriter opens the file itself: it gets a unique, owner-only name beside the
    // destination, which replaces the destination only when the workbook closed without error.
    TemporaryFile partial;
    if (!partial.create(path, error))
        return false;
    const QByteArray partialName = QFile::encodeName(partial.path());
    // Rows go to the file as they come, so memory stays flat whatever the number of subjects;
    // the sheet waits in a temporary file beside the destination rather than in /tmp.
    QByteArray folder = QFile::encodeName(QFileInfo(partial.path()).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    // The sheet of a million subjects comes close to 4 GB unpacked, past which a zip needs its
    // 64-bit extensions; smaller exports keep the plain format every reader knows.
    const std::optional<qint64> subjects = countSelected(store, selection);
    options.use_zip64 = !subjects || *subjects > kPlainZipSubjects ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(partialName.constData(), &options);
    if (!workbook) {
        *error = QStringLiteral("cannot create %1").arg(partial.path());
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    layOutSheet(sheet);
    const QList<ColumnInfo> all = columnInfo();
    for (qsizetype c = 0; c < all.size(); ++c) {
        const ColumnInfo &column = all.at(c);
        const double width = column.header == u"NormSource" ? 40 : column.text ? 14 : std::max(5.0, double(column.header.size()) + 3.0);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    lxw_row_t row = 0;
    lxw_error failed = LXW_NO_ERROR;
    int cut = 0;
    QByteArray shortened;
    const auto cell = [&](lxw_col_t column, const char *text) {
        // Empty cells are left out, as a spreadsheet program saves them.
        if (*text == '\0')
            return;
        // A number column's number is a number to the spreadsheet, as to the statistics files.
        if (const std::optional<double> number = row > 0 && !all.at(column).text ? wholeNumber(text) : std::nullopt) {
            const lxw_error e = worksheet_write_number(sheet, row, column, *number, nullptr);
            if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR)
                failed = e;
            return;
        }
        // A text past the longest a cell holds is cut there rather than failing every row.
        const QByteArrayView whole(text);
        if (const QByteArrayView kept = utf8Prefix(whole, whole.size(), kXlsxCellChars); kept.size() < whole.size()) {
            shortened = kept.toByteArray();
            text = shortened.constData();
            ++cut;
        }
        const lxw_error e = worksheet_write_string(sheet, row, column, text, nullptr);
        if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR)
            failed = e;
    };
    const QStringList titles = header();
    for (qsizetype c = 0; c < titles.size(); ++c)
        cell(lxw_col_t(c), titles.at(c).toUtf8().constData());
    ++row;
    Rows rows(store, selection);
    while (rows.next()) {
        const std::vector<QByteArrayView> &cells = rows.cells();
        for (std::size_t c = 0; c < cells.size(); ++c)
            cell(lxw_col_t(c), cells[c].data());
        ++row;
    }
    if (failed == LXW_NO_ERROR)
        failed = fillDictionary(workbook_add_worksheet(workbook, kDictionarySheet), dictionary);
    const lxw_error closed = workbook_close(workbook);
    if (rows.failed() || failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error = rows.failed() ? rows.error() : QString::fromUtf8(lxw_strerror(failed != LXW_NO_ERROR ? failed : closed));
        return false;
    }
    if (partial.moveTo(path, Placement::Replace, error) != Placed::Done)
        return false;
    outcome->undated = rows.undated();
    outcome->repaired = rows.repaired();
    outcome->cut = cut;
    return true;
}

bool writeDictionary(const QString &path, const QList<DictionaryEntry> &dictionary, QString *error)
{
    if (QFileInfo(path).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0)
        return writeXlsxFile(path, [&dictionary](lxw_workbook *workbook) {
            return fillDictionary(workbook_add_worksheet(workbook, kDictionarySheet), dictionary);
        }, error);
    SafeFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    CsvOutput out(file);
    out.raw("\xEF\xBB\xBF");
    out.line(dictionaryHeader());
    for (const DictionaryEntry &entry : dictionary)
        out.line({entry.column, entry.variable, entry.description});
    out.flush();
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmar::SpreadsheetFiles
