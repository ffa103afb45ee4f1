/*
 * Tests the import of answer workbooks in .xlsx, .xls and .ods form. readAnswerFile turns a file
 * into an AnswerFile: an outcome, per-item answers, and lists of cells not taken or read by a
 * leading number. storeSheet writes those answers for a registered subject, and Workbook exposes
 * raw cell text. initTestCase builds every workbook once into a shared temporary folder and
 * records each in m_path, so all later slots look files up there by name. The slots cover cell
 * edge cases, marker and sheet checks, refused files, .ods repeat bounds and the confined .xls
 * reader process, and two GUI slots drive the import and test screens.
 */
#include "base/Messages.h"
#include "core/capture/AnswerImport.h"
#include "core/capture/AnswerTemplate.h"
#include "core/capture/Workbook.h"
#include "core/capture/XlsReaderLimits.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "screens/capture/SpreadsheetImportScreen.h"
#include "screens/capture/TestScreen.h"
#include "TestSubjects.h"
#include "WorkbookFixtures.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>

#include <csignal>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ScriptedDialogs;
using velmar::test::TestFolder;
using velmar::test::registerTestSubject;
using velmar::test::testSubject;
using velmar::test::workbookSpec;

namespace {

// The fixture site is http://site.test/: its template sheet is "site.test".
const QString kSheet = u"site.test"_s;

// Reads one stored answer of a subject from the Answer record set filtered to the subject's code,
// with each item in a field named by its number, so item 12 is read from field "12".
QString stored(const DataStore &store, const QString &code, int item)
{
    RecordSet answers(store, u"Answer"_s);
    answers.select(u"Code"_s, code);
    return answers.get(QString::number(item));
}

// Collects a subject's 60 stored answers in item order, one record-set query per item; comparing
// two such rows checks every item at once, and an untouched subject gives 60 empty strings.
QStringList storedRow(const DataStore &store, const QString &code)
{
    QStringList row;
    for (int item = 1; item <= 60; ++item)
        row << stored(store, code, item);
    return row;
}

// The cells of the edge-case workbooks: one case per item.
QJsonObject edgeCaseCells()
{
    // Each item's answer sits in column C one row below its number, so item 1 is C2 and item 19 is
    // C20; Z3 holds the marker the reader checks. Items 9 and 18 have no cell here.
    return {{u"Z3"_s, u"VELMAR"_s},
            {u"C2"_s, 1},        // item 1, reverse keyed
            {u"C3"_s, 1},        // item 2, forward keyed
            {u"C4"_s, 3},        // item 3, reverse
            {u"C5"_s, 5},        // item 4, forward
            {u"C9"_s, 5},        // item 8, reverse
            {u"C6"_s, u"3.0"_s}, // item 5: text
            {u"C7"_s, u" 4 "_s}, // item 6: text with blanks
            // item 7: empty
            {u"C11"_s, 0},       // item 10: the sheet's "no answer"
            {u"C12"_s, 7},       // item 11
            {u"C13"_s, 3.5},     // item 12
            {u"C14"_s, u"خيلي"_s}, // item 13: a word
            {u"C15"_s, u"۴"_s},  // item 14, reverse: a Persian digit typed as text
            {u"C16"_s, 2},       // item 15, reverse
            {u"C17"_s, u"3abc"_s}, // item 16: read by its leading number
            {u"C18"_s, u"5 x"_s},  // item 17, forward: the same
            {u"C20"_s, u"7abc"_s}}; // item 19: a leading number that is no answer
}

QString soffice()
{
    // Empty when no soffice executable is on the search path, which the LibreOffice test checks
    // before it skips.
    return QStandardPaths::findExecutable(u"soffice"_s);
}

// The hostile files found by fuzzing, kept beside this test.
QString fixture(const char *name)
{
    // VELMAR_IMPORT_FIXTURES must expand to a string literal naming a directory, joined to the
    // file name with a slash.
    return QStringLiteral(VELMAR_IMPORT_FIXTURES "/") + QString::fromLatin1(name);
}

// Makes the .xls reader's process misbehave while it lives.
struct XlsReaderFault {
    // The variable is set for as long as the object lives and removed by its destructor, so a
    // fault given inside a block, or for the rest of a test function, cannot leak into later
    // reads.
    explicit XlsReaderFault(const QByteArray &fault) { qputenv(XlsReaderLimits::kFaultVariable, fault); }
    ~XlsReaderFault() { qunsetenv(XlsReaderLimits::kFaultVariable); }
};

// A spreadsheet package whose one sheet, "site.test", holds the given rows.
QJsonObject odsPackage(const QString &path, const QString &rows)
{
    // The package has only a mimetype part and content.xml; the rows are spliced in as raw markup,
    // so the caller must pass well-formed table rows.
    return {{u"path"_s, path}, {u"format"_s, u"zip"_s},
            {u"parts"_s, QJsonObject{{u"mimetype"_s, u"application/vnd.oasis.opendocument.spreadsheet"_s},
                                     {u"content.xml"_s,
                                      u"<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                                      "<table:table table:name=\"site.test\">"_s
                                          + rows + u"</table:table></office:spreadsheet></office:body></office:document-content>"_s}}}};
}

// Repeat counts of rows and cells in an .ods sheet, and where the answer "4" lands; empty: refused.
const struct {
    // Worked counts: the first case has 61 + 1 + 1,048,514 = 1,048,576 rows and 2 + 1 + 16,381 =
    // 16,384 cells in its answer row, so the 4 lands in C62; the second reaches row 1,048,576 and
    // column 16,384, XFD; the third and fourth go one past those; the sixth adds two counts of
    // 9,223,372,036,854,775,807, whose sum does not fit in a signed 64-bit number.
    const char *name;
    QString rows;
    QString cell;
} kOdsRepeats[] = {
    {"LibreOffice's own: 16,381 cells and 1,048,514 rows repeated",
     u"<table:table-row table:number-rows-repeated=\"61\"/><table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>"
     "<table:table-cell><text:p>4</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"16381\"/></table:table-row>"
     "<table:table-row table:number-rows-repeated=\"1048514\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"_s,
     u"C62"_s},
    {"up to the last row and column",
     u"<table:table-row table:number-rows-repeated=\"1048575\"/><table:table-row><table:table-cell table:number-columns-repeated=\"16383\"/>"
     "<table:table-cell><text:p>4</text:p></table:table-cell></table:table-row>"_s,
     u"XFD1048576"_s},
    {"a row past the last",
     u"<table:table-row table:number-rows-repeated=\"1048576\"/><table:table-row/>"_s, QString()},
    {"a cell past the last",
     u"<table:table-row><table:table-cell table:number-columns-repeated=\"16384\"/><table:table-cell/></table:table-row>"_s, QString()},
    {"more columns than a sheet has, at once",
     u"<table:table-row><table:table-cell table:number-columns-repeated=\"16385\"/></table:table-row>"_s, QString()},
    {"the largest count a number holds",
     u"<table:table-row table:number-rows-repeated=\"1\"/><table:table-row table:number-rows-repeated=\"9223372036854775807\"/>"
     "<table:table-row table:number-rows-repeated=\"9223372036854775807\"/>"_s,
     QString()},
};

} // namespace

// QtTest runs the private slots in order, initTestCase first; each slot with a _data twin runs
// once per row that twin adds, fetching its values with QFETCH.
class ImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void edgeCells_data();
    void edgeCells();
    void markerAndSheet_data();
    void markerAndSheet();
    void hostileFilesAreUnreadable_data();
    void hostileFilesAreUnreadable();
    void handMadeCells();
    void odsRepeatCounts_data();
    void odsRepeatCounts();
    void xlsReaderFaults_data();
    void xlsReaderFaults();
    void xlsCodePageIsReadUnderTheFilter();
    void damagedXlsCellsAreListed();

    void importScreen();
    void templateFilledByLibreOfficeScoresAsOnScreen();

private:
    // Temporary folder holding the settings file and every generated workbook for the whole run.
    TestFolder m_files;
    // Addresses loaded from the settings file in initTestCase; readAnswerFile takes them, and the
    // template sheet name is derived from them.
    WebAddresses m_web;
    // Filled only in initTestCase; a name never entered here reads as an empty path.
    QHash<QString, QString> m_path; // fixture name → file
};

void ImportTest::initTestCase()
{
    // The settings file must exist before load. The QCOMPARE stops the run early if the derived
    // sheet name differs from kSheet, because every generated workbook names kSheet.
    m_files.write(WebAddresses::settingsFileName(), velmar::test::kTestAddresses);
    m_web = WebAddresses::load(m_files.path());
    QCOMPARE(AnswerTemplate::sheetName(m_web), kSheet);

    // Enters the name in m_path and returns its full path, so each spec built below can be found
    // later by name.
    const auto path = [this](const QString &name) {
        m_path.insert(name, m_files.filePath(name));
        return m_files.filePath(name);
    };
    QJsonArray specs;
    // Each format gets the edge-case workbook on the template sheet, and one whose only sheet is
    // "Sheet1" for the missing-sheet cases.
    for (const QString &format : {u"xlsx"_s, u"xls"_s, u"ods"_s}) {
        specs << workbookSpec(path(u"edge."_s + format), format, kSheet, edgeCaseCells());
        specs << workbookSpec(path(u"other-sheet."_s + format), format, u"Sheet1"_s, {{u"Z3"_s, u"VELMAR"_s}});
    }
    // Four near-misses of the valid layout, each differing in one way: a trailing blank in the
    // marker, the marker in lower case, the marker in A1 instead of Z3, and the sheet name in
    // upper case.
    specs << workbookSpec(path(u"trailing-blank.xlsx"_s), u"xlsx"_s, kSheet, {{u"Z3"_s, u"VELMAR "_s}});
    specs << workbookSpec(path(u"lower-case.xls"_s), u"xls"_s, kSheet, {{u"Z3"_s, u"velmar"_s}});
    specs << workbookSpec(path(u"marker-elsewhere.ods"_s), u"ods"_s, kSheet, {{u"A1"_s, u"VELMAR"_s}});
    specs << workbookSpec(path(u"upper-case-sheet.xlsx"_s), u"xlsx"_s, u"SITE.TEST"_s, {{u"Z3"_s, u"VELMAR"_s}});

    // Hand-made packages: hostile, broken, and one valid package of unusual shape.
    const QString rels = uR"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="%1"/></Relationships>)"_s;
    const QString workbook = uR"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="site.test" sheetId="1" r:id="rId1"/></sheets></workbook>)"_s;
    const QString workbookRels = uR"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="%1"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/strings.xml"/></Relationships>)"_s;
    // Builds a minimal .xlsx package around one sheet part, filling the relationship targets into
    // the %1 placeholders. strings.xml is added only when given, and workbookRels names it
    // "/strings.xml", so it sits at the package root.
    const auto xlsxPackage = [&](const QString &name, const QJsonValue &sheet, const QString &strings = QString()) {
        QJsonObject parts{{u"_rels/.rels"_s, rels.arg(u"xl/workbook.xml"_s)},
                          {u"xl/workbook.xml"_s, workbook},
                          {u"xl/_rels/workbook.xml.rels"_s, workbookRels.arg(u"worksheets/sheet1.xml"_s)},
                          {u"xl/worksheets/sheet1.xml"_s, sheet}};
        if (!strings.isEmpty())
            parts.insert(u"strings.xml"_s, strings);
        specs << QJsonObject{{u"path"_s, path(name)}, {u"format"_s, u"zip"_s}, {u"parts"_s, parts}};
    };
    const QString sheetHead = u"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"_s;
    // The sheet part is given as a count of zeros, 40 × 1024 × 1024 = 41,943,040, rather than as
    // text.
    xlsxPackage(u"zip-bomb.xlsx"_s, QJsonObject{{u"zeros"_s, 40 * 1024 * 1024}});
    // The sheet stops inside open elements, so the XML never closes.
    xlsxPackage(u"broken-xml.xlsx"_s, sheetHead + u"<row r=\"3\"><c r=\"Z3\" t=\"inlineStr\"><is><t>VELMAR</t>"_s);
    // The cell refers to shared string 99, while the table holds only one string.
    xlsxPackage(u"missing-string.xlsx"_s, sheetHead + u"<row r=\"3\"><c r=\"Z3\" t=\"s\"><v>99</v></c></row></sheetData></worksheet>"_s,
                u"<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>x</t></si></sst>"_s);
    // Nested entities that would expand to 8 × 8 × 8 × 12 = 6,144 characters in Z3; the file is
    // listed among those that must be refused rather than read.
    xlsxPackage(u"entities.xlsx"_s,
                u"<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"VELMARVELMAR\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"_s
                    + sheetHead + u"<row r=\"3\"><c r=\"Z3\" t=\"inlineStr\"><is><t>&d;</t></is></c></row></sheetData></worksheet>"_s);
    {
        // 12,000 rows of 10 cells, 120,000 well-formed number cells in all; the file is still
        // listed among those that must be refused.
        QString huge = sheetHead;
        for (int row = 1; row <= 12'000; ++row) {
            huge += u"<row r=\"%1\">"_s.arg(row);
            for (int column = 0; column < 10; ++column)
                huge += u"<c><v>1</v></c>"_s;
            huge += u"</row>"_s;
        }
        xlsxPackage(u"huge-sheet.xlsx"_s, huge + u"</sheetData></worksheet>"_s);
    }
    // The workbook's relationship names worksheets/none.xml, a part the package does not contain.
    specs << QJsonObject{{u"path"_s, path(u"missing-part.xlsx"_s)}, {u"format"_s, u"zip"_s},
                         {u"parts"_s, QJsonObject{{u"_rels/.rels"_s, rels.arg(u"xl/workbook.xml"_s)},
                                                  {u"xl/workbook.xml"_s, workbook},
                                                  {u"xl/_rels/workbook.xml.rels"_s, workbookRels.arg(u"worksheets/none.xml"_s)}}}};
    // Only the mimetype part, with no content.xml.
    specs << QJsonObject{{u"path"_s, path(u"no-content.ods"_s)}, {u"format"_s, u"zip"_s},
                         {u"parts"_s, QJsonObject{{u"mimetype"_s, u"application/vnd.oasis.opendocument.spreadsheet"_s}}}};
    // One row repeated 1,000,000 times, each with 16,384 cells holding 1. That stays within a
    // sheet's bounds, yet means 16,384,000,000 cells with text, and the file must be refused.
    specs << QJsonObject{
        {u"path"_s, path(u"million-rows.ods"_s)}, {u"format"_s, u"zip"_s},
        {u"parts"_s, QJsonObject{{u"mimetype"_s, u"application/vnd.oasis.opendocument.spreadsheet"_s},
                                 {u"content.xml"_s,
                                  u"<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                                  "<table:table table:name=\"site.test\"><table:table-row table:number-rows-repeated=\"1000000\">"
                                  "<table:table-cell table:number-columns-repeated=\"16384\"><text:p>1</text:p></table:table-cell>"
                                  "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>"_s}}}};
    // Space marks that ask for two billion blanks each: the cell keeps the longest text a cell holds.
    specs << QJsonObject{
        {u"path"_s, path(u"spaces.ods"_s)}, {u"format"_s, u"zip"_s},
        {u"parts"_s, QJsonObject{{u"mimetype"_s, u"application/vnd.oasis.opendocument.spreadsheet"_s},
                                 {u"content.xml"_s,
                                  u"<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                                  "<table:table table:name=\"site.test\"><table:table-row table:number-rows-repeated=\"1\"/>"
                                  "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/><table:table-cell>"
                                  "<text:p>4<text:s text:c=\"2000000000\"/><text:s text:c=\"2000000000\"/></text:p>"
                                  "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
                                  "</office:document-content>"_s}}}};
    // Valid but unusual: the workbook part elsewhere, prefixed names, inline and rich strings,
    // a phonetic guide, a formula's cached text, a boolean, numbers with binary noise or an
    // exponent, cells without their address.
    specs << QJsonObject{
        {u"path"_s, path(u"hand-made.xlsx"_s)}, {u"format"_s, u"zip"_s},
        {u"parts"_s,
         QJsonObject{{u"_rels/.rels"_s, rels.arg(u"book/main.xml"_s)},
                     {u"book/main.xml"_s, workbook},
                     {u"book/_rels/main.xml.rels"_s, workbookRels.arg(u"../sheets/s.xml"_s)},
                     {u"strings.xml"_s,
                      u"<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><r><t>4</t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>9</t></rPh></si></sst>"_s},
                     {u"sheets/s.xml"_s,
                      u"<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                      "<x:row r=\"2\"><x:c r=\"C2\" t=\"s\"><x:v>0</x:v></x:c></x:row>"
                      "<x:row r=\"3\"><x:c r=\"C3\" t=\"str\"><x:f>\"2\"</x:f><x:v>2</x:v></x:c>"
                      "<x:c r=\"Z3\" t=\"inlineStr\"><x:is><x:t>VEL</x:t><x:r><x:t>MAR</x:t></x:r></x:is></x:c></x:row>"
                      "<x:row r=\"4\"><x:c r=\"C4\" t=\"b\"><x:v>1</x:v></x:c></x:row>"
                      "<x:row r=\"5\"><x:c r=\"C5\"><x:v>3.0000000000000004</x:v></x:c></x:row>"
                      "<x:row r=\"6\"><x:c r=\"C6\"><x:v>1E0</x:v></x:c></x:row>"
                      "<x:row><x:c><x:v>8</x:v></x:c><x:c/><x:c><x:v>5</x:v></x:c></x:row>"
                      "</x:sheetData></x:worksheet>"_s}}}};
    // One package per kOdsRepeats entry, named by index as repeats-0.ods, repeats-1.ods and so on;
    // odsRepeatCounts_data rebuilds the same names.
    for (qsizetype i = 0; i < qsizetype(std::size(kOdsRepeats)); ++i)
        specs << odsPackage(path(u"repeats-%1.ods"_s.arg(i)), kOdsRepeats[i].rows);
    // All specs are written in one call; if it fails, initTestCase fails and QtTest runs no other
    // slot.
    QVERIFY(velmar::test::writeWorkbooks(specs));
    // The same workbook naming the Arabic code page (1256) where xlwt names UTF-16 (1200).
    QByteArray codePage = m_files.read(u"edge.xls"_s);
    const QByteArray utf16("\x42\x00\x02\x00\xB0\x04", 6);
    // The pattern must occur exactly once, so the replace below changes only that record and
    // leaves the rest of the workbook as written.
    QVERIFY(codePage.count(utf16) == 1);
    m_files.write(u"code-page-1256.xls"_s, codePage.replace(utf16, QByteArray("\x42\x00\x02\x00\xE8\x04", 6)));
    // Files not built from specs are entered in m_path by hand, as are the two fixture files kept
    // beside the test.
    m_path.insert(u"code-page-1256.xls"_s, m_files.filePath(u"code-page-1256.xls"_s));
    m_path.insert(u"freexl-iconv-crash.xls"_s, fixture("freexl-iconv-crash.xls"));
    m_path.insert(u"ods-rows-repeat-max-empty.ods"_s, fixture("ods-rows-repeat-max-empty.ods"));

    // Files no writer makes: empty, random, and cut short.
    m_files.write(u"empty.xlsx"_s, {});
    // A fixed seed makes the noise, and every file built from it, the same on each run.
    QRandomGenerator random(14);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    // fillRange writes whole 32-bit words: 65,536 / 4 = 16,384 of them cover the buffer exactly.
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    m_files.write(u"random.xlsx"_s, noise);
    // The noise is put behind the bytes each format starts with, a zip header for .xlsx and the
    // compound-document signature for .xls, so a reader gets past its first check before meeting
    // garbage.
    m_files.write(u"random-zip.xlsx"_s, "PK\x03\x04" + noise);
    m_files.write(u"random-compound.xls"_s, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + noise);
    // Cuts each edge workbook at half its size, leaving a file of the right kind with its end
    // missing.
    for (const QString &format : {u"xlsx"_s, u"xls"_s, u"ods"_s}) {
        const QByteArray whole = m_files.read(u"edge."_s + format);
        m_files.write(u"truncated."_s + format, whole.left(whole.size() / 2));
    }
    // These files were written directly with m_files.write, so they are entered in m_path here.
    for (const QString &name : {u"empty.xlsx"_s, u"random.xlsx"_s, u"random-zip.xlsx"_s, u"random-compound.xls"_s,
                               u"truncated.xlsx"_s, u"truncated.xls"_s, u"truncated.ods"_s})
        m_path.insert(name, m_files.filePath(name));
}

void ImportTest::edgeCells_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("listed"); // named after the message: not taken, or read by its leading number
    // The expected stored values are the answer minus one on forward items and five minus the
    // answer on reverse ones. So 5 on forward item 4 stores 4, 5 on reverse item 8 stores 0, and
    // the text " 4 " on forward item 6 stores 3.
    const struct {
        const char *name;
        int item;
        QString stored;
        bool listed;
    } cases[] = {
        {"1 on reverse item 1", 1, u"4"_s, false},  {"1 on forward item 2", 2, u"0"_s, false},
        {"3 on reverse item 3", 3, u"2"_s, false},  {"5 on forward item 4", 4, u"4"_s, false},
        {"5 on reverse item 8", 8, u"0"_s, false},  {"text 3.0", 5, u"2"_s, false},
        {"text ' 4 '", 6, u"3"_s, false},           {"empty", 7, QString(), false},
        {"0 is no answer", 10, QString(), false},   {"7 is not taken", 11, QString(), true},
        {"3.5 is not taken", 12, QString(), true},  {"a word is not taken", 13, QString(), true},
        {"Persian digit text", 14, u"1"_s, false},  {"2 on reverse item 15", 15, u"3"_s, false},
        {"3abc read as 3", 16, u"2"_s, true},       {"'5 x' read as 5", 17, u"4"_s, true},
        {"7abc is not taken", 19, QString(), true},
    };
    // Every case runs in all three formats, and each row name starts with the format, as in "ods:
    // empty".
    for (const QString &format : {u"xlsx"_s, u"xls"_s, u"ods"_s})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(format), c.name) << format << c.item << c.stored << c.listed;
}

void ImportTest::edgeCells()
{
    QFETCH(QString, format);
    QFETCH(int, item);
    QFETCH(QString, stored);
    QFETCH(bool, listed);
    // Each row rereads the whole file and then checks one item.
    const AnswerFile file = readAnswerFile(m_path.value(u"edge."_s + format), m_web);
    QVERIFY2(file.read(), qPrintable(file.error));
    // An item counts as listed when it is either not taken or taken by its leading number; both
    // kinds appear in the message checked next.
    QCOMPARE(file.notTaken.contains(item) || file.readAsLeading.contains(item), listed);
    // The message names the cell one row below the item, so item 11 is matched by "C12" followed
    // by the opening quote.
    QCOMPARE(notTakenList(file).contains(u"(خانه C%1): «"_s.arg(item + 1)), listed);

    // A new folder and store for each row keep answers stored by earlier rows out of the lookup.
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerTestSubject(store, testSubject(u"7"_s));
    QString error;
    QVERIFY2(storeSheet(store, u"7"_s, file.sheet, &error), qPrintable(error));
    // The global-scope qualifier is needed because the fetched QString named stored hides the
    // helper function.
    QCOMPARE(::stored(store, u"7"_s, item), stored);
}

void ImportTest::markerAndSheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<AnswerFile::Outcome>("outcome");
    // Marker checks are exact: a trailing blank, lower case or another cell give WrongMarker,
    // while the sheet name matches in any letter case. A missing sheet or file is Unreadable, not
    // WrongMarker.
    QTest::newRow("marker with a trailing blank") << u"trailing-blank.xlsx"_s << AnswerFile::Outcome::WrongMarker;
    QTest::newRow("marker in lower case (.xls)") << u"lower-case.xls"_s << AnswerFile::Outcome::WrongMarker;
    QTest::newRow("marker in another cell (.ods)") << u"marker-elsewhere.ods"_s << AnswerFile::Outcome::WrongMarker;
    QTest::newRow("no template sheet (.xlsx)") << u"other-sheet.xlsx"_s << AnswerFile::Outcome::Unreadable;
    QTest::newRow("no template sheet (.xls)") << u"other-sheet.xls"_s << AnswerFile::Outcome::Unreadable;
    QTest::newRow("no template sheet (.ods)") << u"other-sheet.ods"_s << AnswerFile::Outcome::Unreadable;
    QTest::newRow("sheet name in other letter case") << u"upper-case-sheet.xlsx"_s << AnswerFile::Outcome::Read;
    QTest::newRow("no such file") << u"nothing-here.xlsx"_s << AnswerFile::Outcome::Unreadable;
}

void ImportTest::markerAndSheet()
{
    QFETCH(QString, file);
    QFETCH(AnswerFile::Outcome, outcome);
    // Builds the path in the test folder rather than looking it up in m_path, because
    // "nothing-here.xlsx" is never written or recorded.
    QCOMPARE(readAnswerFile(m_files.filePath(file), m_web).outcome, outcome);
}

// Every file named here must have been entered in m_path by initTestCase.
void ImportTest::hostileFilesAreUnreadable_data()
{
    QTest::addColumn<QString>("file");
    for (const char *name : {"empty.xlsx", "random.xlsx", "random-zip.xlsx", "random-compound.xls", "truncated.xlsx",
                             "truncated.xls", "truncated.ods", "zip-bomb.xlsx", "broken-xml.xlsx", "missing-string.xlsx",
                             "entities.xlsx", "huge-sheet.xlsx", "missing-part.xlsx", "no-content.ods", "million-rows.ods",
                             "ods-rows-repeat-max-empty.ods", "freexl-iconv-crash.xls"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void ImportTest::hostileFilesAreUnreadable()
{
    QFETCH(QString, file);
    // Without this check a misspelt name would read as an empty path and pass as unreadable for
    // the wrong reason.
    QVERIFY(m_path.contains(file));
    const AnswerFile read = readAnswerFile(m_path.value(file), m_web);
    QCOMPARE(read.outcome, AnswerFile::Outcome::Unreadable);
    // A refusal must also carry an error text, not only the outcome.
    QVERIFY(!read.error.isEmpty());
}

// Workbook::open and sheet report failures through the error string, which QVERIFY2 prints.
void ImportTest::handMadeCells()
{
    QString error;
    const auto workbook = Workbook::open(m_path.value(u"hand-made.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(workbook->sheetNames(), QStringList{kSheet});
    const auto sheet = workbook->sheet(kSheet, &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(sheet->cell(u"Z3"_s), u"VELMAR"_s); // inline string of two runs
    QCOMPARE(sheet->cell(u"C2"_s), u"4"_s);      // rich shared string, phonetic guide left out
    QCOMPARE(sheet->cell(u"C3"_s), u"2"_s);      // a formula's cached text
    QCOMPARE(sheet->cell(u"C4"_s), u"TRUE"_s);
    QCOMPARE(sheet->cell(u"C5"_s), u"3"_s);      // as a spreadsheet shows it
    QCOMPARE(sheet->cell(u"C6"_s), u"1"_s);
    QCOMPARE(sheet->cell(u"A7"_s), u"8"_s);      // cells without an address follow the row's number
    QCOMPARE(sheet->cell(u"C7"_s), u"5"_s);
    // Cell addresses match in either letter case, while "7C", with the row before the column,
    // names no cell.
    QCOMPARE(sheet->cell(u"c7"_s), u"5"_s);
    QCOMPARE(sheet->cell(u"B7"_s), QString());
    QCOMPARE(sheet->cell(u"7C"_s), QString());

    // Two space marks of 2,000,000,000 blanks each ask for 4,000,000,000 characters after the "4";
    // the cell is cut to WorkbookLimits::kCellChars characters, still starting with the 4 and a
    // blank.
    const auto spaces = Workbook::open(m_path.value(u"spaces.ods"_s), &error);
    QVERIFY2(spaces, qPrintable(error));
    const auto spaced = spaces->sheet(kSheet, &error);
    QVERIFY2(spaced, qPrintable(error));
    QCOMPARE(spaced->cell(u"C2"_s).size(), WorkbookLimits::kCellChars);
    QVERIFY(spaced->cell(u"C2"_s).startsWith(u"4 "_s));
}

// Row names come from the table's descriptions, and file names from its index, matching the names
// initTestCase gave the packages.
void ImportTest::odsRepeatCounts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cell");
    for (qsizetype i = 0; i < qsizetype(std::size(kOdsRepeats)); ++i)
        QTest::newRow(kOdsRepeats[i].name) << u"repeats-%1.ods"_s.arg(i) << kOdsRepeats[i].cell;
}

// Repeat counts are bounded by the largest sheet before they are added: past it, the file is
// refused; up to it, read.
void ImportTest::odsRepeatCounts()
{
    QFETCH(QString, file);
    QFETCH(QString, cell);
    QString error;
    const auto workbook = Workbook::open(m_path.value(file), &error);
    QVERIFY2(workbook, qPrintable(error));
    const auto sheet = workbook->sheet(kSheet, &error);
    // A sheet is expected exactly when the case names a cell. Refused cases leave no sheet and an
    // error saying a count was repeated past the limit.
    QCOMPARE(bool(sheet), !cell.isEmpty());
    if (sheet) {
        QCOMPARE(sheet->cell(cell), u"4"_s);
        // Only the one cell holding text may count, however many empty cells and rows the repeats
        // span.
        QCOMPARE(sheet->size(), 1);
    } else {
        QVERIFY(error.contains(u"repeated past"_s));
    }
}

// Each fault name is passed unchanged to the reader's process through XlsReaderFault.
void ImportTest::xlsReaderFaults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("filtered"); // ended by the system call filter
    QTest::newRow("an endless loop: the CPU time limit") << "loop"_ba << false;
    QTest::newRow("a crash") << "crash"_ba << false;
    QTest::newRow("a network socket: the system call filter") << "network"_ba << true;
    QTest::newRow("a file opened, even to read: the filter") << "open"_ba << true;
    QTest::newRow("executable memory mapped: the filter") << "mmap-exec"_ba << true;
    QTest::newRow("memory made executable: the filter") << "mprotect-exec"_ba << true;
#if !defined(__SANITIZE_ADDRESS__)
    // Only compiled when the build does not enable AddressSanitizer.
    QTest::newRow("memory without end: the address-space limit") << "allocate"_ba << false;
#endif
}

// The .xls reader's process ended by its limits, its filter or a crash: the file is
// unreadable, and this process lives on. Without a fault the same file reads.
void ImportTest::xlsReaderFaults()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, filtered);
    // Reading first without a fault shows the file itself is readable, so the later failure
    // belongs to the fault.
    QVERIFY(readAnswerFile(m_path.value(u"edge.xls"_s), m_web).read());
    // The fault stays set until the function returns, covering the timed read below.
    const XlsReaderFault misbehave(fault);
    QElapsedTimer timer;
    timer.start();
    const AnswerFile read = readAnswerFile(m_path.value(u"edge.xls"_s), m_web);
    QCOMPARE(read.outcome, AnswerFile::Outcome::Unreadable);
    // Faults ended by the filter must name SIGSYS in the error; the others are checked only for
    // the generic wording.
    QVERIFY2(read.error.contains(filtered ? u"ended abnormally (signal %1)"_s.arg(SIGSYS) : u"ended abnormally"_s),
             qPrintable(read.error));
    // Every fault, the endless loop included, must end before the reader's wall-clock limit,
    // converted here from seconds to milliseconds.
    QVERIFY(timer.elapsed() < XlsReaderLimits::kWallSeconds * 1000);
}

// The reader opens no file once confined: the workbook comes as a descriptor, and the iconv
// module of a code page the workbook names was loaded before the filter.
void ImportTest::xlsCodePageIsReadUnderTheFilter()
{
    // Both reads must agree on the answers and on the items not taken, so the changed code page
    // alters nothing the import produces.
    const AnswerFile plain = readAnswerFile(m_path.value(u"edge.xls"_s), m_web);
    const AnswerFile arabic = readAnswerFile(m_path.value(u"code-page-1256.xls"_s), m_web);
    QVERIFY2(arabic.read(), qPrintable(arabic.error));
    QCOMPARE(arabic.sheet, plain.sheet);
    QCOMPARE(arabic.notTaken, plain.notTaken);
}

// A cell of a damaged .xls whose value cannot be read is listed as not taken, never stored as
// "no answer".
void ImportTest::damagedXlsCellsAreListed()
{
    // Set for the whole function. The read still succeeds, and the damage shows only in notTaken.
    const XlsReaderFault damaged("damaged");
    const AnswerFile read = readAnswerFile(m_path.value(u"edge.xls"_s), m_web);
    QVERIFY2(read.read(), qPrintable(read.error));
    // The number cells of the edge cases, and the texts that hold no answer (items 13 and 19);
    // the other text cells (items 5, 6, 14, 16, 17) are read.
    QCOMPARE(read.notTaken, (QList<int>{1, 2, 3, 4, 8, 10, 11, 12, 13, 15, 19}));
    QVERIFY(notTakenList(read).contains(u"سؤال 1 (خانه C2): «(خوانده نشد)»"_s));
    // sheet holds the raw answers by zero-based index, so index 4 is item 5. It holds 3 as
    // written, not the 2 that storeSheet stores for this forward item.
    QCOMPARE(read.sheet.at(4), std::optional<int>(3)); // text "3.0"
}

// Drives the import screen through scripted dialogs, which answer from queues filled beforehand
// (file names, inputs, answers) and record each dialog shown.
void ImportTest::importScreen()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerTestSubject(f.store, testSubject(u"7"_s));
    registerTestSubject(f.store, testSubject(u"8"_s));
    SpreadsheetImportScreen screen(f.context);
    screen.show();
    auto *choose = velmar::test::findControl<QPushButton>(&screen, "Print_Btn");
    auto *readFile = velmar::test::findControl<QPushButton>(&screen, "Send_BtnExcel");
    auto *save = velmar::test::findControl<QPushButton>(&screen, "Save_Btn");
    auto *name = velmar::test::findControl<QLabel>(&screen, "SkinLblName");
    // An empty name queues a cancelled file dialog. Any other name is looked up in m_path, so it
    // must be one that initTestCase recorded.
    const auto read = [&](const QString &file) {
        f.dialogs.fileNames.enqueue(file.isEmpty() ? QString() : m_path.value(file));
        readFile->click();
    };
    // True only if a dialog was shown and the last one has exactly this title, text and icon.
    const auto lastIs = [&f](const QString &title, const QString &text, Dialogs::Icon icon) {
        const ScriptedDialogs::Shown *shown = f.dialogs.last();
        return shown && shown->title == title && shown->text == text && shown->icon == icon;
    };
    // Before a subject is chosen, neither reading nor saving is possible.
    QVERIFY(!readFile->isEnabled() && !save->isEnabled());

    // An unregistered code leaves neither the file nor the save button usable.
    f.dialogs.inputs.enqueue(u"9"_s);
    choose->click();
    QCOMPARE(f.dialogs.last()->text, Messages::noSuchSubject());
    QVERIFY(!readFile->isEnabled() && !save->isEnabled());

    // The code is typed with a Persian digit and still finds subject 7, whose name then shows in
    // the label.
    f.dialogs.inputs.enqueue(u"۷"_s);
    choose->click();
    QCOMPARE(name->text(), u"مريم احمدي"_s);
    QVERIFY(readFile->isEnabled() && !save->isEnabled());
    // The last dialog is the code input itself, so finding a subject adds no message.
    QCOMPARE(f.dialogs.shown.at(f.dialogs.shown.size() - 1).kind, ScriptedDialogs::Kind::Input);

    // Counting the dialogs shows that the cancelled file dialog is the only one shown.
    const qsizetype before = f.dialogs.shown.size();
    read(QString()); // the file dialog cancelled: nothing happens
    QCOMPARE(f.dialogs.shown.size(), before + 1); // the file dialog itself
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::OpenFile);
    QVERIFY(!save->isEnabled());

    // Read is not stored: the message says so, and leaving asks first (No by default).
    read(u"edge.xlsx"_s);
    // The message lists each item not taken with its cell, such as C12 holding 7, and each item
    // read by its leading number, such as C17 holding "3abc".
    const QString imported = f.dialogs.last()->text;
    QVERIFY(imported.startsWith(u"پاسخ ها خوانده شد؛ براي ثبت، ذخيره را بزنيد"_s));
    QVERIFY(imported.contains(u"(خانه C12): «7»"_s));
    QVERIFY(imported.contains(u"(خانه C17): «3abc» به صورت 3 خوانده شد"_s));
    QCOMPARE(f.dialogs.last()->title, u"پيام"_s);
    QVERIFY(save->isEnabled());
    const QString leaving = u"پاسخ هاي خوانده شده ذخيره نشده اند. بدون ذخيره خارج مي شويد؟"_s;
    // Escape asks to leave, and No keeps the screen open; the Exit button then asks the same
    // question.
    QTest::keyClick(&screen, Qt::Key_Escape); // Enter on the question: No
    QCOMPARE(f.dialogs.last()->text, leaving);
    QCOMPARE(f.dialogs.last()->buttons, Dialogs::Buttons::YesNoSafe);
    QVERIFY(screen.isVisible());
    velmar::test::findControl<QPushButton>(&screen, "Exit_Btn")->click();
    QCOMPARE(f.dialogs.last()->text, leaving);
    QVERIFY(screen.isVisible());

    // A failed read forgets the earlier one: nothing of it can be saved.
    read(u"trailing-blank.xlsx"_s);
    // A marker mismatch shows one message and a random zip another; after each, the earlier read
    // can no longer be saved.
    QVERIFY(lastIs(u"Error A1"_s, u" فايل انتخاب شده قابل بارگذاري نيست "_s, Dialogs::Icon::Information));
    QVERIFY(!save->isEnabled());
    read(u"random-zip.xlsx"_s);
    QVERIFY(lastIs(u"Error A4"_s,
                   u"اين فايل دستكاري شده و يا اشتباه انتخاب شده است\r\n لطفا فايل اصلي را از سايت دانلود كنيد \r\n\r\n"
                   " آدرس سايت \r\n http://site.test "_s,
                   Dialogs::Icon::Information));
    QVERIFY(!save->isEnabled());

    // The .xls reader's process crashing is the file's fault, not the program's.
    {
        // The crash fault applies only inside this block, so later .xls reads are normal. The
        // crash is reported with the same error title as a tampered file.
        const XlsReaderFault crash("crash");
        read(u"edge.xls"_s);
    }
    QCOMPARE(f.dialogs.last()->title, u"Error A4"_s);
    QVERIFY(!save->isEnabled());

    // Values read for one subject are not saved for another without a new read.
    read(u"edge.ods"_s);
    QVERIFY(save->isEnabled());
    // Choosing subject 8 drops the values read for subject 7, so the file must be read again for
    // 8.
    f.dialogs.inputs.enqueue(u"8"_s);
    choose->click();
    QVERIFY(!save->isEnabled());
    read(u"edge.ods"_s);

    // The 60 answers are written together or not at all.
    velmar::test::failWritesTo(f.store, StoreFile::Subjects, u"Answer"_s);
    // While writes to the Answer table fail, saving shows an error and subject 8's row stays all
    // empty, so none of the 60 answers is written.
    save->click();
    QCOMPARE(f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(storedRow(f.store, u"8"_s), QStringList(60, QString()));
    velmar::test::allowWritesTo(f.store, StoreFile::Subjects, u"Answer"_s);
    save->click();
    QVERIFY(lastIs(u"پيام"_s, u"اطلاعات با موفقيت ذخيره شد"_s, Dialogs::Icon::Warning));
    // Item 1 is reverse keyed and holds 1, so 4 is stored; item 11 held 7, which is not taken, so
    // it stays empty.
    QCOMPARE(::stored(f.store, u"8"_s, 1), u"4"_s);
    QCOMPARE(::stored(f.store, u"8"_s, 11), QString());
    // Subject 7's row stays empty, so the read made while 7 was chosen was never saved.
    QCOMPARE(storedRow(f.store, u"7"_s), QStringList(60, QString()));
    QVERIFY(save->isEnabled()); // saving again writes the same values again

    // Down_BtnExcel has the dialogs open the workbook download on the fixture site.
    velmar::test::findControl<QPushButton>(&screen, "Down_BtnExcel")->click();
    QCOMPARE(f.dialogs.openedAddresses.last(), QUrl(u"http://site.test/Soft/TARVO/VELMAR-Excel.zip"_s));

    // Stored: leaving asks nothing. Read again and not stored: Yes leaves without storing.
    const qsizetype shownBefore = f.dialogs.shown.size();
    // After a save nothing is pending, so Exit closes the screen without a question.
    velmar::test::findControl<QPushButton>(&screen, "Exit_Btn")->click();
    QCOMPARE(f.dialogs.shown.size(), shownBefore);
    QVERIFY(!screen.isVisible());
    screen.show();
    read(u"edge.xlsx"_s);
    // The queued Yes answers the leaving question, so the close goes through without storing.
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    screen.close();
    QCOMPARE(f.dialogs.last()->text, leaving);
    QVERIFY(!screen.isVisible());
}

// The template the program writes, filled in elsewhere and saved by LibreOffice as .xlsx and
// as .ods, imports to exactly the answers and scores that the on-screen test gives.
void ImportTest::templateFilledByLibreOfficeScoresAsOnScreen()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    for (const QString &code : {u"1"_s, u"2"_s, u"3"_s})
        registerTestSubject(f.store, testSubject(code));
    // Because 7 leaves a remainder of 1 when divided by 6, choice(item) equals item modulo 6. Item
    // 1 gives 1, item 5 gives 5, and items 6, 12, …, 60 give 0, so 10 items stay unanswered.
    const auto choice = [](int item) { return (item * 7) % 6; }; // 0 is no answer

    // The template, from the import screen's own button: the name gets its suffix.
    TestFolder work;
    {
        SpreadsheetImportScreen screen(f.context);
        f.dialogs.fileNames.enqueue(work.filePath(u"template"_s));
        velmar::test::findControl<QPushButton>(&screen, "Save_BtnTemplate")->click();
        QCOMPARE(f.dialogs.last()->text, Messages::saved());
    }
    const QString templatePath = work.filePath(u"template.xlsx"_s);
    QVERIFY(QFile::exists(templatePath));

    // Read by openpyxl, then filled and saved by it.
    QJsonArray answers, texts;
    // Collects the answers to fill in, and each item's question text from the QU table, which the
    // script compares with column B.
    for (int item = 1; item <= 60; ++item) {
        answers << choice(item);
        RecordSet items(f.store, u"QU"_s);
        items.select(u"ID"_s, QString::number(item));
        texts << items.get(u"QUS"_s);
    }
    // The script checks the template's layout, then writes the answers into column C, rows 2 to
    // 61, and saves them to a new file, leaving the template as it was. A failed assert gives a
    // nonzero exit with its message on standard error.
    const QString check = uR"PY(
import json, sys, openpyxl
spec = json.loads(sys.argv[1])
wb = openpyxl.load_workbook(spec['template'])
assert wb.sheetnames == ['site.test'], wb.sheetnames
ws = wb['site.test']
assert ws['Z3'].value == 'VELMAR'
assert ws['A1'].value == spec['instruction'], ws['A1'].value
assert [ws.cell(row=i + 1, column=1).value for i in range(1, 61)] == list(range(1, 61))
assert [ws.cell(row=i + 1, column=2).value for i in range(1, 61)] == spec['texts']
rules = ws.data_validations.dataValidation
assert len(rules) == 1 and str(rules[0].sqref) == 'C2:C61', rules
assert rules[0].type == 'whole' and rules[0].operator in (None, 'between'), (rules[0].type, rules[0].operator)
assert (rules[0].formula1, rules[0].formula2) == ('0', '5'), (rules[0].formula1, rules[0].formula2)
for i, answer in enumerate(spec['answers'], start=2):
    ws.cell(row=i, column=3).value = answer
wb.save(spec['filled'])
)PY"_s;
    // The spec travels as one compact JSON argument, which the script reads as sys.argv[1].
    const QJsonObject spec{{u"template"_s, templatePath},
                           {u"filled"_s, work.filePath(u"filled.xlsx"_s)},
                           {u"instruction"_s, Messages::answerSheetInstruction()},
                           {u"texts"_s, texts},
                           {u"answers"_s, answers}};
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, check, QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))});
    // Waits up to 60 seconds; on a nonzero exit, the script's standard error is printed.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    // The same answers on screen, item by item.
    {
        // Subject 2 takes the test on screen with the same choices: for each item the OptionN
        // button matching its choice is clicked, none for a 0, and then CmdNext.
        TestScreen test(f.context);
        test.prepareFor(u"2"_s);
        test.show();
        velmar::test::findControl<QPushButton>(&test, "Command1")->click();
        for (int item = 1; item <= 60; ++item) {
            if (choice(item) > 0)
                velmar::test::findControl<QRadioButton>(&test, qPrintable(u"Option%1"_s.arg(choice(item))))->click();
            velmar::test::findControl<QPushButton>(&test, "CmdNext")->click();
        }
        velmar::test::findControl<QPushButton>(&test, "Command5")->click();
    }

    // The skip comes after the on-screen run, so without LibreOffice the template and openpyxl
    // checks have still run.
    if (soffice().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: scripts/install-deps.sh installs libreoffice-calc-nogui");
    const NormTable norms = NormTable::load(f.store);
    const SubjectScoring onScreen = scoreSubject(f.store, norms, u"2"_s);
    // LibreOffice saves the same filled file as .xlsx for subject 1 and as .ods for subject 3, and
    // each result is compared with subject 2.
    for (const auto &[code, target, suffix] : {std::tuple{u"1"_s, u"xlsx:Calc Office Open XML"_s, u"xlsx"_s},
                                               std::tuple{u"3"_s, u"ods"_s, u"ods"_s}}) {
        QProcess office;
        // The LibreOffice profile is kept in the test folder. The output goes to saved/ under the
        // input's base name, which the next lines expect.
        office.start(soffice(), {u"-env:UserInstallation=file://"_s + work.filePath(u"profile"_s), u"--headless"_s,
                                 u"--convert-to"_s, target, u"--outdir"_s, work.filePath(u"saved"_s),
                                 work.filePath(u"filled.xlsx"_s)});
        QVERIFY(office.waitForFinished(120000));
        const QString saved = work.filePath(u"saved/filled."_s + suffix);
        QVERIFY2(QFile::exists(saved), office.readAllStandardError().constData());

        // Every choice is a whole number from 0 to 5, so the saved files must read with no item
        // listed as not taken.
        const AnswerFile file = readAnswerFile(saved, f.web);
        QVERIFY2(file.read(), qPrintable(file.error));
        QVERIFY(file.notTaken.isEmpty());
        QString error;
        QVERIFY2(storeSheet(f.store, code, file.sheet, &error), qPrintable(error));
        // Stored answers must match subject 2's item by item, and so must the raw scores, T scores
        // and unanswered items.
        QCOMPARE(storedRow(f.store, code), storedRow(f.store, u"2"_s));
        const SubjectScoring imported = scoreSubject(f.store, norms, code);
        QCOMPARE(imported.raw, onScreen.raw);
        QCOMPARE(imported.t, onScreen.t);
        QCOMPARE(imported.unanswered, onScreen.unanswered);
    }
    // With 10 items answered 0, an empty unanswered list would mean the comparison above never saw
    // them.
    QVERIFY(!onScreen.unanswered.isEmpty()); // the zeros left items unanswered, as on screen
}

// VELMAR_GUI_TEST_MAIN supplies main for this test class; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
VELMAR_GUI_TEST_MAIN(ImportTest)
#include "tst_import.moc"
