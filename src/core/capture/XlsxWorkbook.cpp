// .xlsx: an Office Open XML package. The workbook part is found through the package's
// relationships, each sheet through the workbook's; cells are read from the sheet part as a
// stream, strings from the shared-strings part.

#include "base/LeadingNumber.h"
#include "core/capture/WorkbookFormats.h"
#include "core/capture/ZipPackage.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

namespace velmar {

namespace {

// One relationship of a part. relationships() stores it under its Id, and type holds the full
// relationship type URI.
struct Relationship {
    QString type;
    QString target; // a part name inside the package
};

// The rels part that belongs to a part: "xl/workbook.xml" → "xl/_rels/workbook.xml.rels".
QString relsPartOf(const QString &part)
{
    // With no slash, lastIndexOf gives -1, so left(0) is empty and mid(0) is the whole name. The
    // package root (an empty name) therefore maps to "_rels/.rels", the package's own
    // relationships.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A target relative to its source part's folder, or absolute from the package root.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    // cleanPath folds "../" segments: source "xl/workbook.xml" with target
    // "../customXml/item1.xml" gives "xl/../customXml/item1.xml", then "customXml/item1.xml".
    return QDir::cleanPath(sourcePart.left(slash + 1) + target);
}

// The relationships of a part, by id; an empty list when the part has no rels part.
std::optional<QHash<QString, Relationship>> relationships(const ZipPackage &package, const QString &part, QString *error)
{
    QHash<QString, Relationship> found;
    const QString relsPart = relsPartOf(part);
    // A missing rels part gives an empty map, not an error, so callers fall back to their
    // defaults.
    if (!package.contains(relsPart))
        return found;
    const auto data = package.read(relsPart, WorkbookLimits::kPartBytes, error);
    if (!data)
        return std::nullopt;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDocumentType(xml, error))
            break;
        // Relationships with an external target point outside the package and are skipped. A
        // repeated Id keeps the later entry, because insert replaces.
        if (xml.isStartElement() && xml.name() == u"Relationship"
            && xmlAttribute(xml, u"TargetMode").compare(u"External", Qt::CaseInsensitive) != 0)
            found.insert(xmlAttribute(xml, u"Id"), {xmlAttribute(xml, u"Type"), resolveTarget(part, xmlAttribute(xml, u"Target"))});
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1: %2").arg(relsPart, xml.errorString());
        return std::nullopt;
    }
    return found;
}

// Types are matched by suffix, so any namespace prefix before it is accepted. When several
// relationships match, which one is returned follows the hash's iteration order, which is
// arbitrary.
std::optional<QString> targetOfType(const QHash<QString, Relationship> &rels, QStringView typeSuffix)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeSuffix))
            return r.target;
    return std::nullopt;
}

// The text of a string item (<si>, <is>): its <t> runs, leaving out phonetic guides (<rPh>).
// The reader stands on the item's start and ends on its end.
QString stringItemText(QXmlStreamReader &xml)
{
    // The item's own element name is kept so the loop stops at its matching end tag, whether that
    // is <si> or <is>.
    const QString item = xml.name().toString();
    QString text;
    // A depth count, so <t> runs inside nested phonetic guides stay skipped until the outermost
    // <rPh> closes.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // readElementText consumes a <t> through its end tag, so that end tag never reaches the
        // end-element branch below.
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == item)
                break;
        }
    }
    return text;
}

// load reads the sheet names and parts once, and must succeed before sheet() is used. Shared
// strings are loaded on the first sheet() call and kept for every later one.
class XlsxWorkbook final : public Workbook
{
public:
    explicit XlsxWorkbook(std::unique_ptr<ZipPackage> package)
        : m_package(std::move(package))
    {
    }

    bool load(QString *error);
    QStringList sheetNames() const override { return m_names; }
    std::optional<Worksheet> sheet(const QString &name, QString *error) override;

private:
    bool loadSharedStrings(QString *error);
    bool readCells(const QByteArray &data, Worksheet &sheet, QString *error) const;
    std::optional<QString> cellText(const QString &type, const QString &value, const QString &inlineText,
                                    QString *error) const;

    std::unique_ptr<ZipPackage> m_package;
    QStringList m_names;
    // Parallel to m_names: entry i is the part name of sheet i.
    QStringList m_sheetParts;
    QString m_sharedStringsPart;
    // Unset until loadSharedStrings first succeeds. It is set even when empty, so a workbook
    // without shared strings is not searched again.
    std::optional<QStringList> m_sharedStrings;
};

bool XlsxWorkbook::load(QString *error)
{
    // The empty part name selects the package's own rels part, "_rels/.rels".
    const auto packageRels = relationships(*m_package, QString(), error);
    if (!packageRels)
        return false;
    // Without an officeDocument relationship, the usual part name is tried; the read below fails
    // if that part is absent.
    const QString workbookPart = targetOfType(*packageRels, u"/officeDocument").value_or(QStringLiteral("xl/workbook.xml"));
    const auto data = m_package->read(workbookPart, WorkbookLimits::kPartBytes, error);
    if (!data)
        return false;
    const auto rels = relationships(*m_package, workbookPart, error);
    if (!rels)
        return false;
    // Empty when the workbook declares no shared-strings part.
    m_sharedStringsPart = targetOfType(*rels, u"/sharedStrings").value_or(QString());

    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDocumentType(xml, error))
            break;
        if (!xml.isStartElement() || xml.name() != u"sheet")
            continue;
        // The relationship id is the one attribute named "id" in the relationships namespace.
        QString id;
        const QXmlStreamAttributes attributes = xml.attributes();
        // If several attributes match, the last one read wins. With none, id stays empty and finds
        // only a relationship whose Id is empty.
        for (const QXmlStreamAttribute &a : attributes)
            if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                id = a.value().toString();
        const auto target = rels->constFind(id);
        if (target == rels->cend()) {
            *error = QStringLiteral("sheet %1 has no part").arg(xmlAttribute(xml, u"name"));
            return false;
        }
        // Checked before appending, so at most kSheets names are kept.
        if (m_names.size() >= WorkbookLimits::kSheets) {
            *error = QStringLiteral("too many sheets");
            return false;
        }
        m_names << xmlAttribute(xml, u"name");
        m_sheetParts << target->target;
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1: %2").arg(workbookPart, xml.errorString());
        return false;
    }
    return true;
}

bool XlsxWorkbook::loadSharedStrings(QString *error)
{
    // Already loaded for an earlier sheet, so it is reused as is.
    if (m_sharedStrings)
        return true;
    QStringList strings;
    // A workbook without the part has no shared strings; a cell that asks for one is refused.
    if (m_sharedStringsPart.isEmpty() || !m_package->contains(m_sharedStringsPart)) {
        m_sharedStrings = strings;
        return true;
    }
    const auto data = m_package->read(m_sharedStringsPart, WorkbookLimits::kPartBytes, error);
    if (!data)
        return false;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDocumentType(xml, error))
            break;
        if (!xml.isStartElement() || xml.name() != u"si")
            continue;
        // Strings are indexed by their order of appearance, which is what a cell's "s" value
        // counts. The cap is checked before adding, so at most kSharedStrings are kept.
        if (strings.size() >= WorkbookLimits::kSharedStrings) {
            *error = QStringLiteral("too many shared strings");
            return false;
        }
        strings << stringItemText(xml);
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1: %2").arg(m_sharedStringsPart, xml.errorString());
        return false;
    }
    m_sharedStrings = strings;
    return true;
}

std::optional<QString> XlsxWorkbook::cellText(const QString &type, const QString &value, const QString &inlineText,
                                              QString *error) const
{
    // Relies on sheet() having loaded m_sharedStrings first. Example: value "2" with three shared
    // strings gives the third one; "3", "-1" or "x" is refused.
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        if (!ok || index < 0 || index >= m_sharedStrings->size()) {
            *error = QStringLiteral("shared string %1 does not exist").arg(value);
            return std::nullopt;
        }
        return m_sharedStrings->at(index);
    }
    if (type == u"inlineStr")
        return inlineText;
    // Booleans: empty stays empty, "0" (after trimming) is FALSE, and any other value, such as
    // "1", is TRUE.
    if (type == u"b")
        return value.isEmpty() ? QString() : value.trimmed() == u"0" ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
    // Formula strings, error values and dates are kept exactly as stored.
    if (type == u"str" || type == u"e" || type == u"d")
        return value;
    // A number (the default type): as a spreadsheet shows it.
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that does not parse as a number is passed on unchanged.
    return ok ? numberText(number) : value;
}

bool XlsxWorkbook::readCells(const QByteArray &data, Worksheet &sheet, QString *error) const
{
    QXmlStreamReader xml(data);
    // Both start at 0, so an unnumbered first row becomes row 1, and an unnumbered first cell of a
    // row becomes column 1.
    qint64 row = 0, column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (refuseDocumentType(xml, error))
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            // Rows and cells without their number follow the one before.
            bool ok = false;
            const qint64 number = xmlAttribute(xml, u"r").toLongLong(&ok);
            row = ok ? number : row + 1;
            column = 0;
            continue;
        }
        if (xml.name() != u"c")
            continue;
        const QString reference = xmlAttribute(xml, u"r");
        // A reference that parses sets both row and column from it, overriding the row's own
        // number. Otherwise the cell takes the next column.
        if (const auto place = Worksheet::parseAddress(reference)) {
            row = place->first;
            column = place->second;
        } else {
            ++column;
        }
        const QString type = xmlAttribute(xml, u"t");
        QString value, inlineText;
        // Reads up to the cell's end tag, keeping the last <v> and the inline string. A cell with
        // neither passes empty texts to cellText.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"v")
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.isStartElement() && xml.name() == u"is")
                inlineText = stringItemText(xml);
            else if (xml.isEndElement() && xml.name() == u"c")
                break;
        }
        // Leaves the outer loop so the parse error is reported once, below.
        if (xml.hasError())
            break;
        const auto text = cellText(type, value, inlineText, error);
        if (!text)
            return false;
        // A false put means the sheet's cell cap is reached, and the whole sheet is refused.
        if (!sheet.put(row, column, *text)) {
            *error = QStringLiteral("the sheet has too many cells");
            return false;
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    return true;
}

std::optional<Worksheet> XlsxWorkbook::sheet(const QString &name, QString *error)
{
    const qsizetype index = sheetIndex(name);
    if (index < 0) {
        *error = QStringLiteral("no sheet %1").arg(name);
        return std::nullopt;
    }
    // Loaded before the cells, since cellText looks up shared-string indexes in them.
    if (!loadSharedStrings(error))
        return std::nullopt;
    // The index found by name also indexes m_sheetParts, because load appended names and parts
    // together.
    const auto data = m_package->read(m_sheetParts.at(index), WorkbookLimits::kPartBytes, error);
    if (!data)
        return std::nullopt;
    Worksheet sheet;
    if (!readCells(*data, sheet, error))
        return std::nullopt;
    return sheet;
}

} // namespace

// The workbook structure is read here, so a package that is no readable workbook fails at opening.
// Sheet contents are read only when asked for.
std::unique_ptr<Workbook> openXlsx(std::unique_ptr<ZipPackage> package, QString *error)
{
    auto workbook = std::make_unique<XlsxWorkbook>(std::move(package));
    if (!workbook->load(error))
        return nullptr;
    return workbook;
}

} // namespace velmar
