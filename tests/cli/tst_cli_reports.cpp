/*
 * Tests the files the command-line tool draws: chart and couple-chart images, PDF reports, the
 * group list and statistics PDFs, and .docx documents. Each test registers subjects and answers
 * through the tool, renders a file, and reads it back with outside tools. Images are checked for
 * their pixel size, SVG files for their viewBox and font lists, and PDFs with pdfinfo and
 * pdftotext. Documents are read with python-docx and pandoc. The two helpers turn a program's
 * output into comparable Persian text: plainText runs the program and strips direction marks, then
 * folded normalizes what is left.
 */
#include "CliFixture.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;

namespace {

// Persian text as readers give it back: presentation forms decomposed (NFKC), the Arabic and
// Persian yeh and kaf taken as one (a PDF's glyphs cannot tell them apart), blanks simplified.
QString folded(QString text)
{
    // NFKC maps Arabic presentation forms back to their base letters.
    text = text.normalized(QString::NormalizationForm_KC);
    // Arabic yeh (U+064A) becomes Farsi yeh (U+06CC) and Arabic kaf (U+0643) becomes keheh
    // (U+06A9), so either spelling compares equal.
    text.replace(QChar(0x064A), QChar(0x06CC));
    text.replace(QChar(0x0643), QChar(0x06A9));
    return text.simplified();
}

// A program's output as its text, folded, bidi marks removed.
QString plainText(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // On timeout or a non-zero exit the program's stderr is returned inside a marked text, so
    // later contains() checks fail and print why.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Removes LRM, RLM, the embedding and override controls, and the isolates.
    text.remove(QRegularExpression(u"[\u200E\u200F\u202A-\u202E\u2066-\u2069]"_s));
    return folded(text);
}

} // namespace

// What velmar-cli draws: group-list, chart, couple-chart, report, docx.
class CliReportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chartFiles_data();
    void chartFiles();
    void pdfTextReadsAsWritten_data();
    void pdfTextReadsAsWritten();
    void reportAndDocument();
};

void CliReportsTest::chartFiles_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The size is in pixels for PNG, the viewBox for SVG, and the same pixels at 96 dpi converted
    // to points for PDF.
    QTest::newRow("chart png") << QStringList{u"chart"_s, u"1"_s} << u"p.png"_s << QSize(593, 529);
    QTest::newRow("chart, screen look") << QStringList{u"chart"_s, u"1"_s, u"--look"_s, u"screen"_s} << u"s.png"_s
                                        << QSize(593, 529);
    // Both partners' warnings in full, each on its lines: the chart moves down by as much.
    QTest::newRow("couple png") << QStringList{u"couple-chart"_s, u"1"_s, u"2"_s} << u"c.png"_s << QSize(665, 547);
    QTest::newRow("chart pdf") << QStringList{u"chart"_s, u"1"_s} << u"p.pdf"_s << QSize(593, 529);
    QTest::newRow("couple svg") << QStringList{u"couple-chart"_s, u"1"_s, u"2"_s} << u"c.svg"_s << QSize(665, 547);
}

void CliReportsTest::chartFiles()
{
    QFETCH(QStringList, command);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'4')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s, QString(60, u'2')}).status, 0);
    const QString path = folder.filePath(file);
    // The output path goes right after the subject codes (one for chart, two for couple-chart),
    // and any options follow it: "chart 1 --look screen" becomes "chart 1 <path> --look screen".
    const Run run = cli(data + command.mid(0, command.first() == u"chart" ? 2 : 3) + QStringList{path}
                        + command.mid(command.first() == u"chart" ? 2 : 3));
    QCOMPARE(run.status, 0);
    if (file.endsWith(u".png")) {
        QCOMPARE(QImage(path).size(), size);
    } else if (file.endsWith(u".svg")) {
        const QString svg = QString::fromUtf8(folder.read(file));
        QVERIFY(svg.contains(u"viewBox=\"0 0 %1 %2\""_s.arg(size.width()).arg(size.height())));
        // Every face named is followed by one the package installs and a generic family.
        static const QRegularExpression family(u"font-family=\"([^\"]*)\""_s);
        for (auto it = family.globalMatch(svg); it.hasNext();) {
            const QString faces = it.next().captured(1);
            QVERIFY2(faces.endsWith(u", sans-serif"_s), qPrintable(faces));
            // Each font-family list must name a face from the package, or a 'Sans Serif' face, and
            // end with the generic sans-serif.
            QVERIFY2(faces.contains(u"DejaVu Sans"_s, Qt::CaseInsensitive) || faces.startsWith(u"'Sans Serif'"_s),
                     qPrintable(faces));
        }
    } else {
        QProcess info;
        info.start(u"pdfinfo"_s, {path});
        QVERIFY(info.waitForFinished(30000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        // 593 × 529 pixels at 96 dpi: 444.75 × 396.75 points.
        QVERIFY2(out.contains(u"445 x 397 pts"_s) || out.contains(u"444.75 x 396.75 pts"_s), qPrintable(out));
    }
    // Subject 9 was never registered, so status 1; .bmp is not an accepted format, so status 2;
    // x.png must not be left behind.
    QCOMPARE(cli(data + QStringList{u"chart"_s, u"9"_s, folder.filePath(u"x.png"_s)}).status, 1);
    QCOMPARE(cli(data + QStringList{u"chart"_s, u"1"_s, folder.filePath(u"x.bmp"_s)}).status, 2);
    QVERIFY(!QFile::exists(folder.filePath(u"x.png"_s)));
}

void CliReportsTest::pdfTextReadsAsWritten_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("written"); // patterns the text must match, as written
    // The name holds a zero-width non-joiner, which must survive into the PDF text.
    const QString name = u"مي\u200Cنا"_s;
    const QString marital = u"(?<![\\p{L}\\x{200C}])مطلقه(?![\\p{L}\\x{200C}])"_s; // the word, not «مطلقه‌اي»
    QTest::newRow("report with its interpretation")
        << QStringList{u"report"_s, u"1"_s}
        << QStringList{name, u"مطلقه\u200Cاي"_s, marital, u"بسيار بالا"_s, u"از لحاظ عصبيت"_s,
                       u"گرفتار حالات نوروتيک يا عصبي مي شوند"_s};
    QTest::newRow("couple report") << QStringList{u"report"_s, u"--couple"_s, u"1"_s, u"2"_s}
                                   << QStringList{name, u"علي کريمي"_s, marital, u"بسيار بالا"_s};
    QTest::newRow("group list") << QStringList{u"group-list"_s} << QStringList{u"تحصيلات"_s, marital}; // no names
    QTest::newRow("chart") << QStringList{u"chart"_s, u"1"_s} << QStringList{name, u"بسيار بالا"_s};
    QTest::newRow("statistics") << QStringList{u"stats"_s}
                                << QStringList{u"آمار و هنجار مرکز"_s, u"و پايايي .آلفاي کرونباخ."_s};
}

// What pdftotext gives back is the text as written: base letters, not their shaped forms, and
// the zero-width non-joiner in its place (only the direction marks it adds are taken away).
// Every kind of PDF, with each kind of text in it: cells, wrapped paragraphs, headings, legends.
void CliReportsTest::pdfTextReadsAsWritten()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, written);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QStringList registration = subject(u"مي\u200Cنا"_s);
    // The first subject's last name and marital status are changed so that «مطلقه» appears both
    // alone and inside a longer word joined by ZWNJ.
    registration.replaceInStrings(u"کريمي"_s, u"مطلقه\u200Cاي"_s).replaceInStrings(u"مجرد"_s, u"مطلقه"_s);
    QCOMPARE(cli(data + registration).status, 0);
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'4')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s, QString(60, u'2')}).status, 0);
    // The saved interpretation is what puts its paragraphs into the report row's PDF.
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0);
    const QString pdf = folder.filePath(u"out.pdf"_s);
    const Run run = cli(data + command + QStringList{pdf});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(60000));
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Only the embedding and override marks are removed; the ZWNJ stays, so the written patterns
    // can match it.
    text.remove(QRegularExpression(u"[\u202A-\u202E]"_s));
    // No Arabic presentation forms (FB50–FDFF, FE70–FEFF) may appear; the text must come back as
    // base letters.
    QVERIFY2(!text.contains(QRegularExpression(u"[\uFB50-\uFDFF\uFE70-\uFEFF]"_s)), qPrintable(text));
    for (const QString &pattern : written)
        QVERIFY2(text.contains(QRegularExpression(pattern)), qPrintable(pattern + u" in "_s + text));
}

void CliReportsTest::reportAndDocument()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'4')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s, QString(60, u'2')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0);
    const QJsonObject scored =
        QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s}).out.toUtf8()).object();

    // The report, read back by pdftotext.
    const QString pdf = folder.filePath(u"r.pdf"_s);
    QCOMPARE(cli(data + QStringList{u"report"_s, u"1"_s, pdf}).status, 0);
    const QString printed = plainText(u"pdftotext"_s, {pdf, u"-"_s});
    for (const QString &word : {u"علي"_s, u"کريمي"_s, u"عصبيت"_s, u"بيماراني"_s})
        QVERIFY2(printed.contains(folded(word)), qPrintable(word + u" in "_s + printed));
    // Every T score from `score --json` must appear in the printed report.
    for (const QJsonValue &t : scored.value(u"t"_s).toObject())
        QVERIFY2(printed.contains(t.toString()), qPrintable(t.toString()));

    // The document, read back by python-docx and pandoc.
    const QString docx = folder.filePath(u"d.docx"_s);
    QCOMPARE(cli(data + QStringList{u"docx"_s, u"1"_s, docx}).status, 0);
    const QString script = uR"(import sys, struct, docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
d = docx.Document(sys.argv[1])
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
ps = d.paragraphs
assert all(p.alignment == WD_ALIGN_PARAGRAPH.JUSTIFY for p in ps), 'justified'
assert all(p._p.pPr.find(W + 'bidi') is not None for p in ps), 'right to left'
# All 4s raise a validity warning: it opens the document in a dark red box, bold, at 12 pt, then
# the norm note, then the picture between two paragraph breaks.
warning = ps[0]
assert warning.text.startswith('هشدار'), 'the warning first'
assert all(side in [e.tag for e in warning._p.pPr.find(W + 'pBdr')] for side in (W + 'top', W + 'bottom', W + 'left', W + 'right')), 'boxed'
assert all(r.bold and r.font.color.rgb == docx.shared.RGBColor(0x8B, 0, 0) and r.font.size.pt >= 9 for r in warning.runs), 'bold dark red'
assert ps[1].text.startswith('هنجار'), 'the norm note'
assert ps[2].text == '' and ps[4].text == '', 'paragraph breaks'
assert len(ps[3]._p.findall('.//' + W + 'drawing')) == 1, 'picture after the notes'
assert len(d.inline_shapes) == 1
blob = d.part.related_parts[d.inline_shapes[0]._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
assert blob[1:4] == b'PNG'
print(struct.unpack('>II', blob[16:24]))
print(ps[5].text)
print(ps[6].text == '')
print(ps[7].text)
s = d.sections[0]
print(s.page_width.twips, s.page_height.twips, s.left_margin.twips, s.right_margin.twips, s.top_margin.twips)
print(d.inline_shapes[0]._inline.docPr.get('descr'))
print(d.styles.element.find(W + 'docDefaults').find('.//' + W + 'rFonts').get(W + 'cs'))
)"_s;
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, script, docx});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    // Bytes 16–24 of a PNG hold the width and height of its IHDR chunk, read as two big-endian
    // integers.
    QCOMPARE(lines.at(0), u"(593, 529)"_s);
    QVERIFY2(lines.at(1).startsWith(u"كد آزمودني: 1  -  نام و نام خانوادگي: علي کريمي"_s), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), u"True"_s);
    QVERIFY2(lines.at(3).startsWith(u"اين پاسخ نامه ممكن است معتبر نباشد؛"_s), qPrintable(lines.at(3))); // all 4s
    // 11906 × 16838 twips is A4; 540 twips on each side is 3/8 inch.
    QCOMPARE(lines.at(4), u"11906 16838 540 540 540"_s); // A4, the printed report's margins
    QCOMPARE(lines.at(5), u"نمودار نيمرخ آزمودني 1"_s);
    QCOMPARE(lines.at(6), u"Nazli"_s); // installed with the package
    const QString converted = plainText(u"pandoc"_s, {u"-t"_s, u"plain"_s, docx});
    QVERIFY2(converted.contains(folded(u"از لحاظ عصبيت:"_s)), qPrintable(converted));
    // Writing the document also leaves the chart as 1.bmp in the data folder.
    QVERIFY(QFile::exists(folder.filePath(u"1.bmp"_s)));

    // The couple's document holds the couple's details text.
    const QString couple = folder.filePath(u"c.docx"_s);
    // The couple document must carry the second subject's details, and the couple PDF report must
    // be written without error.
    QCOMPARE(cli(data + QStringList{u"docx"_s, u"--couple"_s, u"1"_s, u"2"_s, couple}).status, 0);
    QVERIFY(plainText(u"pandoc"_s, {u"-t"_s, u"plain"_s, couple}).contains(folded(u"مشخصات آزمودني دوم:"_s)));
    QCOMPARE(cli(data + QStringList{u"report"_s, u"--couple"_s, u"1"_s, u"2"_s, folder.filePath(u"c.pdf"_s)}).status, 0);
}

QTEST_GUILESS_MAIN(CliReportsTest)
#include "tst_cli_reports.moc"
