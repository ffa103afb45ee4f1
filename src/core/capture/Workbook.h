#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmar {

// What a workbook reader takes in at most. A file past any of these is refused rather than read,
// so a hostile file (a zip bomb, a sheet of millions of cells) costs bounded time and memory.
namespace WorkbookLimits {
inline constexpr qint64 kFileBytes = 64LL * 1024 * 1024;  // the workbook file itself
inline constexpr qint64 kPartBytes = 32LL * 1024 * 1024;  // one unpacked part of a zip package
inline constexpr qsizetype kCells = 100'000;            // non-empty cells kept of one sheet
inline constexpr qsizetype kSharedStrings = 500'000;
inline constexpr qsizetype kCellChars = 32'767; // the longest text a spreadsheet cell holds
inline constexpr qsizetype kSheets = 1'000;
inline constexpr qint64 kRows = 1'048'576; // the largest sheet a spreadsheet program makes
inline constexpr qint64 kColumns = 16'384;
} // namespace WorkbookLimits

// One worksheet's non-empty cells, each as the text a spreadsheet shows for it: numbers in their
// shortest form ("3", "3.5"), booleans as TRUE and FALSE, a formula as its cached value.
class Worksheet
{
public:
    // "C2", "z3" (column letters, then the row number); empty for an empty cell or a bad address.
    QString cell(const QString &address) const;
    // Row and column from 1.
    QString cell(qint64 row, qint64 column) const;

    // Keeps a non-empty text; false once the sheet holds kCells cells. Places outside the
    // largest sheet are dropped.
    bool put(qint64 row, qint64 column, const QString &text);
    qsizetype size() const { return m_cells.size(); }

    // The text kept for a cell a damaged file holds but whose value cannot be read: it is no
    // answer, so such a cell is listed as not taken rather than read as empty.
    static QString unreadableCell() { return QStringLiteral("(خوانده نشد)"); }

    // "C2" → row 2, column 3; nothing for anything else.
    static std::optional<std::pair<qint64, qint64>> parseAddress(const QString &address);
    // Column letters → 1-based number ("A" 1, "Z" 26, "AA" 27); 0 for anything else.
    static qint64 columnNumber(QStringView letters);

private:
    QHash<quint64, QString> m_cells;
};

// A workbook opened for reading: .xlsx, .ods or .xls, told apart by their content.
class Workbook
{
public:
    virtual ~Workbook() = default;

    // The worksheet names in workbook order.
    virtual QStringList sheetNames() const = 0;
    // The named sheet (names compare as spreadsheet programs compare them, letter case ignored);
    // nothing, with the reason in error, when there is no such sheet or it cannot be read.
    virtual std::optional<Worksheet> sheet(const QString &name, QString *error) = 0;

    // Nothing, with the reason in error, for a file that is missing, too large, or not a workbook.
    static std::unique_ptr<Workbook> open(const QString &path, QString *error);

protected:
    // The index of name in sheetNames(), letter case ignored; -1 when absent.
    qsizetype sheetIndex(const QString &name) const;
};

} // namespace velmar
