/*
 * Writes a Word document, an Office Open XML zip package, holding warnings, an optional note, one
 * picture and a text. Everything is laid out right to left in a Persian face on the printed
 * report's A4 page. Each XML part is built in memory through xmlPart. writeWordDocument then
 * encodes the picture as PNG, gathers every part under its archive name and zips them with libzip
 * into a temporary file, which replaces the target only after the archive closed without error.
 * Relationship ids follow list position, and the document cites its image as rId2, so the order of
 * the targets passed for word/_rels/document.xml.rels matters.
 */
#include "core/reports/WordDocument.h"

#include "core/reports/ReportRenderer.h"

#include "core/store/SafeFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <zip.h>

#include <utility>

namespace velmar {

namespace {

// Readers identify elements by these namespace URIs, which must match exactly.
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kFace = QStringLiteral("Nazli"); // fonts-farsiweb, installed with the package
const QString kPackageRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kDrawingWord = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString kDrawing = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kPicture = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

// An inch is 914400 EMU, so at 96 pixels to the inch each pixel is 9525. An 800-pixel-wide picture
// is 7620000 EMU, about 8.3 inches.
constexpr qint64 kEmuPerPixel = 9525; // at 96 dpi

// One XML part, written with its declaration.
template<typename Body>
QByteArray xmlPart(Body body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // The second argument marks the part standalone in its declaration.
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    // The body writes the root element and everything under it; writeEndDocument closes whatever
    // it left open.
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

// Every part in the archive needs a content type. The rels files, the PNG and generic xml get
// theirs by extension, and the four main parts by exact name, so a new part needs an entry here or
// a matching extension.
QByteArray contentTypes()
{
    return xmlPart([](QXmlStreamWriter &x) {
        x.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        x.writeStartElement(QStringLiteral("Types"));
        const std::pair<const char *, const char *> defaults[] = {
            {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
            {"xml", "application/xml"},
            {"png", "image/png"}};
        // Writes one empty element: Default entries are keyed by Extension, Override entries by
        // PartName.
        const auto entry = [&x](const QString &element, const QString &key, const char *name, const char *type) {
            x.writeEmptyElement(element);
            x.writeAttribute(key, QString::fromLatin1(name));
            x.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(type));
        };
        for (const auto &[extension, type] : defaults)
            entry(QStringLiteral("Default"), QStringLiteral("Extension"), extension, type);
        const std::pair<const char *, const char *> overrides[] = {
            {"/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
            {"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
            {"/word/fontTable.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
            {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"}};
        for (const auto &[part, type] : overrides)
            entry(QStringLiteral("Override"), QStringLiteral("PartName"), part, type);
        x.writeEndElement();
    });
}

QByteArray relationships(const QList<std::pair<QString, QString>> &targets) // id, type and target
{
    return xmlPart([&targets](QXmlStreamWriter &x) {
        x.writeDefaultNamespace(kPackageRelationships);
        x.writeStartElement(QStringLiteral("Relationships"));
        int n = 0;
        // Each pair is a type and a target. The ids follow list position from rId1, so any part
        // that cites an id depends on the order the targets are passed in.
        for (const auto &[type, target] : targets) {
            x.writeEmptyElement(QStringLiteral("Relationship"));
            x.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(++n));
            x.writeAttribute(QStringLiteral("Type"), type);
            x.writeAttribute(QStringLiteral("Target"), target);
        }
        x.writeEndElement();
    });
}

QByteArray coreProperties()
{
    return xmlPart([](QXmlStreamWriter &x) {
        const QString cp = QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
        const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
        const QString terms = QStringLiteral("http://purl.org/dc/terms/");
        const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
        x.writeNamespace(cp, QStringLiteral("cp"));
        x.writeNamespace(dc, QStringLiteral("dc"));
        x.writeNamespace(terms, QStringLiteral("dcterms"));
        x.writeNamespace(xsi, QStringLiteral("xsi"));
        x.writeStartElement(cp, QStringLiteral("coreProperties"));
        // The title and creator are fixed, whatever the content.
        x.writeTextElement(dc, QStringLiteral("title"), QStringLiteral("ZEP60"));
        x.writeTextElement(dc, QStringLiteral("creator"), QStringLiteral("VELMAR"));
        x.writeStartElement(terms, QStringLiteral("created"));
        // The xsi:type declares the value's format. The value is the writing time in UTC, so no
        // two writes give identical parts.
        x.writeAttribute(xsi, QStringLiteral("type"), QStringLiteral("dcterms:W3CDTF"));
        x.writeCharacters(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        x.writeEndElement();
        x.writeEndElement();
    });
}

// Right to left and justified, in a Persian face, for every paragraph.
QByteArray styles()
{
    return xmlPart([](QXmlStreamWriter &x) {
        x.writeNamespace(kMain, QStringLiteral("w"));
        x.writeStartElement(kMain, QStringLiteral("styles"));
        x.writeStartElement(kMain, QStringLiteral("docDefaults"));
        x.writeStartElement(kMain, QStringLiteral("rPrDefault"));
        x.writeStartElement(kMain, QStringLiteral("rPr"));
        // The same face for Latin (ascii, hAnsi) and complex-script (cs) runs, so Persian and
        // Latin text match.
        x.writeEmptyElement(kMain, QStringLiteral("rFonts"));
        for (const char *attribute : {"ascii", "hAnsi", "cs"})
            x.writeAttribute(kMain, QString::fromLatin1(attribute), kFace);
        // Sizes are in half-points, so 28 is 14 pt for both kinds of run. runProperties overrides
        // it for warnings and notes.
        for (const char *size : {"sz", "szCs"}) {
            x.writeEmptyElement(kMain, QString::fromLatin1(size));
            x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("28"));
        }
        x.writeEmptyElement(kMain, QStringLiteral("lang"));
        // The language given for complex-script text.
        x.writeAttribute(kMain, QStringLiteral("bidi"), QStringLiteral("fa-IR"));
        x.writeEndElement(); // rPr
        x.writeEndElement(); // rPrDefault
        x.writeStartElement(kMain, QStringLiteral("pPrDefault"));
        x.writeStartElement(kMain, QStringLiteral("pPr"));
        // Every paragraph defaults to right to left and is justified to both margins.
        x.writeEmptyElement(kMain, QStringLiteral("bidi"));
        x.writeEmptyElement(kMain, QStringLiteral("jc"));
        x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("both"));
        x.writeEndElement(); // pPr
        x.writeEndElement(); // pPrDefault
        x.writeEndElement(); // docDefaults
        x.writeEndElement(); // styles
    });
}

// The face the package installs, and the one the document was first written for, which a word
// processor that has it may take instead.
QByteArray fontTable()
{
    return xmlPart([](QXmlStreamWriter &x) {
        x.writeNamespace(kMain, QStringLiteral("w"));
        x.writeStartElement(kMain, QStringLiteral("fonts"));
        x.writeStartElement(kMain, QStringLiteral("font"));
        // The name matches kFace in the styles' rFonts, which is what ties this entry to the
        // document's text.
        x.writeAttribute(kMain, QStringLiteral("name"), kFace);
        x.writeEmptyElement(kMain, QStringLiteral("altName"));
        x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("B Nazanin"));
        x.writeEmptyElement(kMain, QStringLiteral("charset"));
        x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("B2")); // Arabic
        x.writeEmptyElement(kMain, QStringLiteral("family"));
        x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("auto"));
        x.writeEndElement(); // font
        x.writeEndElement(); // fonts
    });
}

// A4, with the printed report's margins, pages running right to left.
void sectionProperties(QXmlStreamWriter &x)
{
    x.writeStartElement(kMain, QStringLiteral("sectPr"));
    x.writeEmptyElement(kMain, QStringLiteral("pgSz"));
    // Word also measures pages in twips, so reusing the renderer's constants makes the document's
    // page and margins match the printed one.
    x.writeAttribute(kMain, QStringLiteral("w"), QString::number(ReportRenderer::kPageWidth));
    x.writeAttribute(kMain, QStringLiteral("h"), QString::number(ReportRenderer::kPageHeight));
    x.writeEmptyElement(kMain, QStringLiteral("pgMar"));
    for (const char *side : {"top", "right", "bottom", "left"})
        x.writeAttribute(kMain, QString::fromLatin1(side), QString::number(ReportRenderer::kMargin));
    // No extra header, footer or gutter distance beyond the margins.
    for (const char *other : {"header", "footer", "gutter"})
        x.writeAttribute(kMain, QString::fromLatin1(other), QStringLiteral("0"));
    x.writeEmptyElement(kMain, QStringLiteral("bidi"));
    x.writeEndElement();
}

void paragraphProperties(QXmlStreamWriter &x)
{
    // The same right-to-left, justified properties as the style defaults, also written on each
    // paragraph.
    x.writeStartElement(kMain, QStringLiteral("pPr"));
    x.writeEmptyElement(kMain, QStringLiteral("bidi"));
    x.writeEmptyElement(kMain, QStringLiteral("jc"));
    x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("both"));
    x.writeEndElement();
}

// How a paragraph looks beyond the defaults: the warning's box, bold dark red; the note smaller.
enum class Look { Plain, Warning, Note };

void paragraphProperties(QXmlStreamWriter &x, Look look)
{
    // Plain and Note paragraphs differ only in their runs; only a warning gets the box.
    if (look != Look::Warning) {
        paragraphProperties(x);
        return;
    }
    // name() gives #rrggbb. Dropping the # and upper-casing leaves the six hex digits that the
    // color attribute takes.
    const QString ink = kWarningInk.name().mid(1).toUpper();
    x.writeStartElement(kMain, QStringLiteral("pPr"));
    x.writeStartElement(kMain, QStringLiteral("pBdr"));
    for (const char *side : {"top", "left", "bottom", "right"}) {
        x.writeEmptyElement(kMain, QString::fromLatin1(side));
        x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("single"));
        x.writeAttribute(kMain, QStringLiteral("sz"), QStringLiteral("12")); // eighths of a point
        // The gap between the rule and the text, in points.
        x.writeAttribute(kMain, QStringLiteral("space"), QStringLiteral("4"));
        x.writeAttribute(kMain, QStringLiteral("color"), ink);
    }
    x.writeEndElement(); // pBdr
    // pBdr comes before bidi and jc, the order the WordprocessingML schema gives a pPr's children.
    x.writeEmptyElement(kMain, QStringLiteral("bidi"));
    x.writeEmptyElement(kMain, QStringLiteral("jc"));
    x.writeAttribute(kMain, QStringLiteral("val"), QStringLiteral("both"));
    x.writeEndElement();
}

void runProperties(QXmlStreamWriter &x, Look look)
{
    x.writeStartElement(kMain, QStringLiteral("rPr"));
    // A warning is bold in both scripts and coloured in kWarningInk.
    if (look == Look::Warning) {
        x.writeEmptyElement(kMain, QStringLiteral("b"));
        x.writeEmptyElement(kMain, QStringLiteral("bCs"));
        x.writeEmptyElement(kMain, QStringLiteral("color"));
        x.writeAttribute(kMain, QStringLiteral("val"), kWarningInk.name().mid(1).toUpper());
    }
    if (look != Look::Plain) {
        // Half-points again: a warning is 12 pt and a note 10 pt, while Plain keeps the style's 14
        // pt.
        const QString halfPoints = look == Look::Warning ? QStringLiteral("24") : QStringLiteral("20");
        for (const char *size : {"sz", "szCs"}) {
            x.writeEmptyElement(kMain, QString::fromLatin1(size));
            x.writeAttribute(kMain, QStringLiteral("val"), halfPoints);
        }
    }
    // Every run is marked right to left.
    x.writeEmptyElement(kMain, QStringLiteral("rtl"));
    x.writeEndElement();
}

void textParagraph(QXmlStreamWriter &x, const QString &text, Look look = Look::Plain)
{
    x.writeStartElement(kMain, QStringLiteral("p"));
    paragraphProperties(x, look);
    // Empty text writes a paragraph with no run, an empty line; document() uses that for its
    // breaks.
    if (!text.isEmpty()) {
        x.writeStartElement(kMain, QStringLiteral("r"));
        runProperties(x, look);
        x.writeStartElement(kMain, QStringLiteral("t"));
        // Keeps leading, trailing and repeated spaces, which XML lets a reader collapse otherwise.
        x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        x.writeCharacters(text);
        x.writeEndElement();
        x.writeEndElement();
    }
    x.writeEndElement();
}

void pictureParagraph(QXmlStreamWriter &x, const QSize &pixels, const QString &relationship, const QString &description)
{
    // The size comes from the pixel count at 96 dpi, whatever resolution the image itself carries.
    const QString cx = QString::number(pixels.width() * kEmuPerPixel);
    const QString cy = QString::number(pixels.height() * kEmuPerPixel);
    x.writeStartElement(kMain, QStringLiteral("p"));
    paragraphProperties(x);
    x.writeStartElement(kMain, QStringLiteral("r"));
    x.writeStartElement(kMain, QStringLiteral("drawing"));
    x.writeStartElement(kDrawingWord, QStringLiteral("inline"));
    // No text distance around the inline picture.
    for (const char *distance : {"distT", "distB", "distL", "distR"})
        x.writeAttribute(QString::fromLatin1(distance), QStringLiteral("0"));
    x.writeEmptyElement(kDrawingWord, QStringLiteral("extent"));
    x.writeAttribute(QStringLiteral("cx"), cx);
    x.writeAttribute(QStringLiteral("cy"), cy);
    x.writeEmptyElement(kDrawingWord, QStringLiteral("docPr"));
    // Fixed ids, as the body holds a single picture.
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("Chart"));
    x.writeAttribute(QStringLiteral("descr"), description); // what a screen reader says
    x.writeStartElement(kDrawing, QStringLiteral("graphic"));
    x.writeStartElement(kDrawing, QStringLiteral("graphicData"));
    x.writeAttribute(QStringLiteral("uri"), kPicture);
    x.writeStartElement(kPicture, QStringLiteral("pic"));
    x.writeStartElement(kPicture, QStringLiteral("nvPicPr"));
    x.writeEmptyElement(kPicture, QStringLiteral("cNvPr"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("0"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("chart.png"));
    x.writeEmptyElement(kPicture, QStringLiteral("cNvPicPr"));
    x.writeEndElement(); // nvPicPr
    x.writeStartElement(kPicture, QStringLiteral("blipFill"));
    x.writeEmptyElement(kDrawing, QStringLiteral("blip"));
    // relationship is the image's id in document.xml.rels, through which a reader finds the PNG's
    // bytes.
    x.writeAttribute(kRelationships, QStringLiteral("embed"), relationship);
    // stretch with fillRect fills the whole extent with the whole image.
    x.writeStartElement(kDrawing, QStringLiteral("stretch"));
    x.writeEmptyElement(kDrawing, QStringLiteral("fillRect"));
    x.writeEndElement(); // stretch
    x.writeEndElement(); // blipFill
    x.writeStartElement(kPicture, QStringLiteral("spPr"));
    x.writeStartElement(kDrawing, QStringLiteral("xfrm"));
    x.writeEmptyElement(kDrawing, QStringLiteral("off"));
    x.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    x.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    // The shape's size repeats the extent.
    x.writeEmptyElement(kDrawing, QStringLiteral("ext"));
    x.writeAttribute(QStringLiteral("cx"), cx);
    x.writeAttribute(QStringLiteral("cy"), cy);
    x.writeEndElement(); // xfrm
    x.writeStartElement(kDrawing, QStringLiteral("prstGeom"));
    x.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
    x.writeEmptyElement(kDrawing, QStringLiteral("avLst"));
    x.writeEndElement(); // prstGeom
    x.writeEndElement(); // spPr
    x.writeEndElement(); // pic
    x.writeEndElement(); // graphicData
    x.writeEndElement(); // graphic
    x.writeEndElement(); // inline
    x.writeEndElement(); // drawing
    x.writeEndElement(); // r
    x.writeEndElement(); // p
}

QByteArray document(const WordDocumentContent &content)
{
    const QSize pixels = content.picture.size();
    return xmlPart([&](QXmlStreamWriter &x) {
        x.writeNamespace(kMain, QStringLiteral("w"));
        x.writeNamespace(kRelationships, QStringLiteral("r"));
        x.writeNamespace(kDrawingWord, QStringLiteral("wp"));
        x.writeNamespace(kDrawing, QStringLiteral("a"));
        x.writeNamespace(kPicture, QStringLiteral("pic"));
        x.writeStartElement(kMain, QStringLiteral("document"));
        x.writeStartElement(kMain, QStringLiteral("body"));
        // Each warning is its own boxed paragraph, all before the note and the picture.
        for (const QString &warning : content.warnings)
            textParagraph(x, warning, Look::Warning);
        if (!content.note.isEmpty())
            textParagraph(x, content.note, Look::Note);
        textParagraph(x, {});                        // a paragraph break
        // rId2 is the image: the second target passed for word/_rels/document.xml.rels.
        pictureParagraph(x, pixels, QStringLiteral("rId2"), content.pictureDescription);
        textParagraph(x, {});                        // two paragraph breaks: the picture's and this one
        // CR LF is tried before lone CR, so a pair makes one break. Blank lines become empty
        // paragraphs, and an empty text still gives one.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        for (const QString &line : content.text.split(lineBreak))
            textParagraph(x, line);
        // The section properties close the body, after every paragraph.
        sectionProperties(x);
        x.writeEndElement(); // body
        x.writeEndElement(); // document
    });
}

bool add(zip_t *archive, const char *name, const QByteArray &bytes, QString *error)
{
    // The final 0 keeps libzip from freeing the buffer. It reads the bytes only when the archive
    // closes, so they must live until then.
    zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    // OVERWRITE replaces an entry of the same name; the names are marked as UTF-8.
    if (!source || zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        // After a failed add the source is still the caller's to free.
        if (source)
            zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

bool writeWordDocument(const QString &path, const WordDocumentContent &content, QString *error)
{
    QByteArray png;
    QBuffer buffer(&png);
    // The picture is encoded before any file is created, so this failure leaves nothing on disk.
    if (!buffer.open(QIODevice::WriteOnly) || !content.picture.save(&buffer, "PNG")) {
        *error = QStringLiteral("cannot encode the picture");
        return false;
    }
    // The parts stay alive until the archive is closed: libzip reads them then.
    const QList<std::pair<const char *, QByteArray>> parts = {
        {"[Content_Types].xml", contentTypes()},
        {"_rels/.rels",
         relationships({{QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"),
                         QStringLiteral("word/document.xml")},
                        {QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
                         QStringLiteral("docProps/core.xml")}})},
        {"word/document.xml", document(content)},
        {"word/_rels/document.xml.rels",
         relationships({{QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"),
                         QStringLiteral("styles.xml")},
                        {QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"),
                         QStringLiteral("media/image1.png")},
                        {QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable"),
                         QStringLiteral("fontTable.xml")}})},
        {"word/styles.xml", styles()},
        {"word/fontTable.xml", fontTable()},
        {"word/media/image1.png", png},
        {"docProps/core.xml", coreProperties()},
    };

    // The archive goes to a temporary file, and path is replaced only by the move at the end.
    TemporaryFile temporary;
    if (!temporary.create(path, error))
        return false;
    int code = 0;
    // ZIP_TRUNCATE starts the archive empty even if the temporary file holds bytes.
    zip_t *archive = zip_open(QFile::encodeName(temporary.path()).constData(), ZIP_TRUNCATE, &code);
    if (!archive) {
        // With no archive to ask, libzip's error code is turned into its message.
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        *error = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return false;
    }
    // Parts enter the archive in list order, the content types first.
    for (const auto &[name, bytes] : parts) {
        if (!add(archive, name, bytes, error)) {
            // zip_discard closes the archive without writing it.
            zip_discard(archive);
            return false;
        }
    }
    // zip_close writes the archive and reads every part's buffer now. On failure the archive is
    // still open and has to be discarded.
    if (zip_close(archive) != 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    // Success only when the completed file replaced path.
    return temporary.moveTo(path, Placement::Replace, error) == Placed::Done;
}

} // namespace velmar
