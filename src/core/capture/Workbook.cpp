/*
 * Holds one sheet's non-empty cells under a single integer key and turns "C2"-style addresses into
 * row and column. Workbook::open sniffs a file's first bytes to pick the .xlsx, .ods or .xls
 * reader. The two XML helpers serve the package readers. Row, column and cell-count bounds all
 * come from WorkbookLimits.
 */
#include "core/capture/Workbook.h"

#include "core/capture/WorkbookFormats.h"
#include "core/capture/ZipPackage.h"
#include "core/store/ChosenFile.h"

#include <QFile>
#include <QXmlStreamReader>

namespace velmar {

namespace {

// Columns end at 16,384 (2^14), so they fit in the low 16 bits and rows never collide with them:
// C2 gives (2 << 16) | 3 = 131075.
quint64 cellKey(qint64 row, qint64 column)
{
    return (quint64(row) << 16) | quint64(column);
}

} // namespace

qint64 Worksheet::columnNumber(QStringView letters)
{
    // Three letters already reach past the last column, so longer names are refused before the sum
    // can grow.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    qint64 number = 0;
    for (const QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        // Base 26 with digits 1 to 26: "XFD" gives (24·26 + 6)·26 + 4 = 16384, the last column;
        // "XFE" gives 16385 and returns 0.
        number = number * 26 + (u - u'A' + 1);
    }
    return number <= WorkbookLimits::kColumns ? number : 0;
}

std::optional<std::pair<qint64, qint64>> Worksheet::parseAddress(const QString &address)
{
    qsizetype letters = 0;
    while (letters < address.size() && address.at(letters).isLetter())
        ++letters;
    const qint64 column = columnNumber(QStringView(address).left(letters));
    const QStringView digits = QStringView(address).mid(letters);
    bool ok = false;
    // Seven digits hold every allowed row and keep the parse from overflowing; empty digits leave
    // ok false.
    const qint64 row = digits.size() <= 7 ? digits.toLongLong(&ok) : 0;
    if (column == 0 || !ok || row < 1 || row > WorkbookLimits::kRows || digits.startsWith(u'+'))
        return std::nullopt;
    return std::pair{row, column};
}

QString Worksheet::cell(const QString &address) const
{
    const auto place = parseAddress(address);
    return place ? cell(place->first, place->second) : QString();
}

QString Worksheet::cell(qint64 row, qint64 column) const
{
    return m_cells.value(cellKey(row, column));
}

bool Worksheet::put(qint64 row, qint64 column, const QString &text)
{
    // Empty text and out-of-range places count as handled, not as failures, so callers keep
    // reading.
    if (text.isEmpty() || row < 1 || row > WorkbookLimits::kRows || column < 1 || column > WorkbookLimits::kColumns)
        return true;
    const quint64 key = cellKey(row, column);
    // Rewriting an existing cell is allowed even at the limit; only a new key can fail.
    if (!m_cells.contains(key) && m_cells.size() >= WorkbookLimits::kCells)
        return false;
    m_cells.insert(key, text);
    return true;
}

qsizetype Workbook::sheetIndex(const QString &name) const
{
    const QStringList names = sheetNames();
    // With duplicate names under case folding, the first one wins.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::unique_ptr<Workbook> Workbook::open(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>();
    if (openChosenFile(*file, path, WorkbookLimits::kFileBytes, error) != ChosenFileOpen::Opened)
        return nullptr;
    // The content decides, not the name: a zip package is .xlsx or .ods, a compound file .xls.
    const QByteArray head = file->read(8);
    if (head.startsWith("PK\x03\x04")) {
        // Closes the file because the zip reader opens the package again by its path.
        file.reset();
        auto package = std::make_unique<ZipPackage>();
        if (!package->open(path, error))
            return nullptr;
        // An OpenDocument package names its type in its first part.
        QString ignored;
        // A missing or unreadable mimetype part is not an error; such a package is read as .xlsx.
        const auto type = package->read(QStringLiteral("mimetype"), 256, &ignored);
        if (type && type->trimmed() == "application/vnd.oasis.opendocument.spreadsheet")
            return openOds(std::move(package), error);
        return openXlsx(std::move(package), error);
    }
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return openXls(std::move(file), error); // the file checked is the file read
    *error = QStringLiteral("%1 is not a workbook").arg(path);
    return nullptr;
}

QString xmlAttribute(const QXmlStreamReader &xml, QStringView localName)
{
    // Takes the first attribute with that local name; an absent attribute and an empty one both
    // give an empty string.
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

bool refuseDocumentType(QXmlStreamReader &xml, QString *error)
{
    if (xml.tokenType() != QXmlStreamReader::DTD)
        return false;
    *error = QStringLiteral("document type declarations are not read");
    // Raising the error stops the reader, so later reads fail instead of going on past the
    // declaration.
    xml.raiseError(*error);
    return true;
}

} // namespace velmar
