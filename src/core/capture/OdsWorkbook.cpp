// .ods: an OpenDocument spreadsheet package. Every sheet is a table of content.xml; rows and
// cells carry repeat counts (a sheet's trailing empty rows are one row repeated a million
// times), which advance the position without being expanded.

#include "base/LeadingNumber.h"
#include "core/capture/WorkbookFormats.h"
#include "core/capture/ZipPackage.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace velmar {

namespace {

qint64 repeatCount(const QXmlStreamReader &xml, QStringView localName)
{
    bool ok = false;
    const qint64 count = xmlAttribute(xml, localName).toLongLong(&ok);
    return ok && count > 0 ? count : 1;
}

// A row or column repeat count, where it starts (from 1): the count, when the repeated rows or
// columns end within the largest sheet; nothing otherwise (the sum is never formed past it).
std::optional<qint64> repeatWithin(const QXmlStreamReader &xml, QStringView localName, qint64 at, qint64 limit)
{
    const qint64 count = repeatCount(xml, localName);
    if (count > limit || at > limit - count + 1)
        return std::nullopt;
    return count;
}

// Reads to the end of the element the reader stands on, however deep.
void skipElement(QXmlStreamReader &xml)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
    }
}

// The displayed text of a cell: its paragraphs joined by line breaks, with spaces, tabs and
// breaks written out; comments and drawings left out; at most kCellChars characters, however
// many spaces its space marks ask for. Ends on the cell's end.
QString paragraphsText(QXmlStreamReader &xml)
{
    QString text;
    const auto append = [&text](QStringView more) {
        text += more.left(std::max<qsizetype>(0, WorkbookLimits::kCellChars - text.size()));
    };
    bool firstParagraph = true;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == u"annotation" || name == u"frame" || name == u"custom-shape") {
                skipElement(xml);
                continue;
            }
            ++depth;
            if (name == u"p" || name == u"h") {
                if (!firstParagraph)
                    append(u"\n");
                firstParagraph = false;
            } else if (name == u"s") {
                append(QString(std::min<qint64>(repeatCount(xml, u"c"), WorkbookLimits::kCellChars), u' '));
            } else if (name == u"tab") {
                append(u"\t");
            } else if (name == u"line-break") {
                append(u"\n");
            }
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters() && depth > 1) {
            append(xml.text());
        }
    }
    return text;
}

QString cellText(QXmlStreamReader &xml)
{
    const QString type = xmlAttribute(xml, u"value-type");
    const QString value = xmlAttribute(xml, u"value");
    const QString booleanValue = xmlAttribute(xml, u"boolean-value");
    QString stringValue = xmlAttribute(xml, u"string-value");
    QString shown = paragraphsText(xml);
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? numberText(number) : shown;
    }
    if (type == u"boolean")
        return booleanValue == u"true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == u"string" && !stringValue.isEmpty())
        return stringValue;
    return shown;
}

// One table-row element (possibly repeated) starting at row; ends on the row's end. Cells
// repeated past the sheet's last column refuse the file.
bool readRow(QXmlStreamReader &xml, qint64 row, qint64 rows, Worksheet &sheet, QString *error)
{
    qint64 column = 1;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
            ++depth;
            continue;
        }
        const auto columns = repeatWithin(xml, u"number-columns-repeated", column, WorkbookLimits::kColumns);
        if (!columns) {
            *error = QStringLiteral("cells repeated past column %1").arg(WorkbookLimits::kColumns);
            return false;
        }
        const QString text = cellText(xml);
        if (!text.isEmpty()) {
            for (qint64 r = 0; r < rows; ++r)
                for (qint64 c = 0; c < *columns; ++c)
                    if (!sheet.put(row + r, column + c, text)) {
                        *error = QStringLiteral("the sheet has too many cells");
                        return false;
                    }
        }
        column += *columns;
    }
    return true;
}

// The rows of the table the reader stands on, in header rows and row groups too. Rows repeated
// past the sheet's last row refuse the file.
bool readTable(QXmlStreamReader &xml, Worksheet &sheet, QString *error)
{
    qint64 row = 1;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
        } else if (xml.isStartElement()) {
            if (xml.name() != u"table-row") {
                ++depth;
                continue;
            }
            const auto rows = repeatWithin(xml, u"number-rows-repeated", row, WorkbookLimits::kRows);
            if (!rows) {
                *error = QStringLiteral("rows repeated past row %1").arg(WorkbookLimits::kRows);
                return false;
            }
            if (!readRow(xml, row, *rows, sheet, error))
                return false;
            row += *rows;
        }
    }
    return true;
}

class OdsWorkbook final : public Workbook
{
public:
    bool load(const ZipPackage &package, QString *error);
    QStringList sheetNames() const override { return m_names; }
    std::optional<Worksheet> sheet(const QString &name, QString *error) override;

private:
    // Runs visit on each sheet's table element, in order, until it returns false.
    template<typename Visit>
    bool forEachTable(QString *error, Visit visit) const;

    QByteArray m_content;
    QStringList m_names;
};

template<typename Visit>
bool OdsWorkbook::forEachTable(QString *error, Visit visit) const
{
    QXmlStreamReader xml(m_content);
    bool inSpreadsheet = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDocumentType(xml, error))
            return false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"spreadsheet") {
            inSpreadsheet = true;
        } else if (inSpreadsheet && xml.name() == u"table") {
            const QString name = xmlAttribute(xml, u"name");
            if (!visit(xml, name))
                break;
        }
    }
    if (xml.hasError() && error->isEmpty())
        *error = QStringLiteral("content.xml: %1").arg(xml.errorString());
    return !xml.hasError() && error->isEmpty();
}

bool OdsWorkbook::load(const ZipPackage &package, QString *error)
{
    const auto content = package.read(QStringLiteral("content.xml"), WorkbookLimits::kPartBytes, error);
    if (!content)
        return false;
    m_content = *content;
    error->clear();
    return forEachTable(error, [this, error](QXmlStreamReader &xml, const QString &name) {
        if (m_names.size() >= WorkbookLimits::kSheets) {
            *error = QStringLiteral("too many sheets");
            return false;
        }
        m_names << name;
        skipElement(xml);
        return true;
    });
}

std::optional<Worksheet> OdsWorkbook::sheet(const QString &name, QString *error)
{
    const qsizetype index = sheetIndex(name);
    if (index < 0) {
        *error = QStringLiteral("no sheet %1").arg(name);
        return std::nullopt;
    }
    Worksheet found;
    qsizetype at = 0;
    error->clear();
    const bool read = forEachTable(error, [&](QXmlStreamReader &xml, const QString &) {
        if (at++ != index) {
            skipElement(xml);
            return true;
        }
        readTable(xml, found, error);
        return false;
    });
    if (!read)
        return std::nullopt;
    return found;
}

} // namespace

std::unique_ptr<Workbook> openOds(std::unique_ptr<ZipPackage> package, QString *error)
{
    auto workbook = std::make_unique<OdsWorkbook>();
    if (!workbook->load(*package, error))
        return nullptr;
    return workbook;
}

} // namespace velmar
