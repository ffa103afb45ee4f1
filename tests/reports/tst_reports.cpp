/*
 * Tests how reports are built, rendered, written to PDF and previewed, and how the lookup and
 * keying screens print or delete subjects. Each test registers subjects in a fresh data store and
 * fills a layout. It then checks either ReportRenderer's page images at a chosen dots per inch, or
 * the written PDF read back by pdftotext and folded to the program's letters. Layout positions are
 * in twips, 1440 to the inch, so twips t land at pixel t * dpi / 1440. GUI tests go through
 * MainWindowFixture, whose scripted dialogs record every message and report shown and take answers
 * from a queue that must be filled before the click that asks.
 */
#include "core/capture/AnswersRow.h"
#include "core/reports/ClientReport.h"
#include "core/reports/ClinicStatisticsReport.h"
#include "core/reports/Interpretation.h"
#include "core/reports/ReportLayouts.h"
#include "core/reports/ReportRenderer.h"
#include "core/settings/ClinicDetails.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "core/scoring/Validity.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"
#include "core/subjects/SubjectTableModel.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "PreviewPages.h"
#include "screens/kit/ReportPreview.h"
#include "screens/scoring/KeyingScreen.h"
#include "screens/subjects/LookupScreen.h"
#include "TestSubjects.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ModalStep;
using velmar::test::ScriptedDialogs;
using velmar::test::TestFolder;
using velmar::test::registerTestSubject;
using velmar::test::testSubject;

namespace {

// Subjects K1 … Kn, stored in reverse (Kn first), alternately in groups A and B; last names
// repeat every three subjects.
void registerSubjects(DataStore &store, int n)
{
    // Counting down stores Kn first, so for n = 3 a RecordSet reads K3, K2, K1, and row numbers in
    // printed lists run opposite to the codes.
    for (int i = n; i >= 1; --i) {
        // Odd i goes to group A and even i to B, so with six subjects group B holds K6, K4, K2 in
        // stored order.
        SubjectDetails subject = testSubject(u"K%1"_s.arg(i), u"زن"_s, i % 2 ? u"A"_s : u"B"_s);
        subject.firstName = u"نام%1"_s.arg(i);
        // i % 3 gives only three last names: with six subjects K4 and K1 share suffix 1, K5 and K2
        // suffix 2, K6 and K3 suffix 0.
        subject.lastName = u"خانواده%1"_s.arg(i % 3);
        subject.education = u"کارشناسي ارشد"_s;
        registerTestSubject(store, subject);
    }
}

// The contact block has CRLF line ends and the logo is a solid red square, so a logo check can
// test a single pixel for red; printLogo is the only part callers vary.
ClinicData clinic(bool printLogo)
{
    QImage logo(50, 50, QImage::Format_RGB32);
    logo.fill(Qt::red);
    return {u"کلينيک آرامش"_s, u"تهران، خيابان وليعصر"_s, u"@aramesh\r\n021-5555\r\n"_s, printLogo, logo};
}

// Text of a PDF by an independent reader, folded so that it compares with the program's texts:
// presentation forms undone, the program's yeh and keheh, no direction marks.
QString pdfText(const QString &path, bool layout = false)
{
    QProcess pdftotext;
    QStringList args;
    if (layout)
        args << u"-layout"_s;
    pdftotext.start(u"pdftotext"_s, args << path << u"-"_s);
    // After a minute without finishing, the empty result makes every later contains check fail
    // instead of hanging the test.
    if (!pdftotext.waitForFinished(60000))
        return {};
    // NFKC maps the Arabic presentation forms a PDF may hold for shaped glyphs back to base
    // letters.
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Farsi yeh U+06CC becomes Arabic yeh U+064A and Arabic kaf U+0643 becomes keheh U+06A9, the
    // same fold folded() applies to expected phrases, so either spelling compares equal.
    text.replace(QChar(0x06CC), QChar(0x064A)).replace(QChar(0x0643), QChar(0x06A9));
    // Drops LRM, RLM and the embedding and override marks U+202A to U+202E, which a right-to-left
    // extract can carry between words.
    text.remove(QRegularExpression(u"[\u200e\u200f\u202a-\u202e]"_s));
    return text;
}

// A home folder of the test's own, whose XDG user folders file names its documents folder
// (made only when asked); the old one comes back at the end.
class ScratchHome
{
public:
    // HOME and XDG_CONFIG_HOME point into a temporary directory whose user-dirs.dirs names a
    // documents folder there. An XDG lookup of the documents location therefore resolves inside
    // the scratch home. When withDocuments is false, the named folder does not exist.
    explicit ScratchHome(bool withDocuments)
        : m_oldHome(qgetenv("HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // XDG_CONFIG_HOME is set as well as HOME, so a value already in the environment cannot
        // send the lookup to the real user's config.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u".config"_s)));
        QDir(m_home.path()).mkpath(u".config"_s);
        QFile dirs(m_home.filePath(u".config/user-dirs.dirs"_s));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write(u"XDG_DOCUMENTS_DIR=\"$HOME/اسناد\"\n"_s.toUtf8());
        if (withDocuments)
            QDir().mkpath(documents());
    }
    // Restores HOME, and restores XDG_CONFIG_HOME or unsets it if it was absent, so later tests
    // see the environment they started with; QTemporaryDir removes the scratch directory when
    // m_home goes.
    ~ScratchHome()
    {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString path() const { return m_home.path(); }
    QString documents() const { return m_home.filePath(u"اسناد"_s); }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

// Applies pdfText's yeh and keheh fold to an expected phrase so it can be searched in extracted
// PDF text.
QString folded(QString text)
{
    return text.replace(QChar(0x06CC), QChar(0x064A)).replace(QChar(0x0643), QChar(0x06A9));
}

} // namespace

// Qt Test runs these private slots in declaration order; each builds its own folder, store or
// fixture, so none relies on data another left.
class ReportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupListNumbersRowsOverPageBreaks();
    void groupListLogoOnlyWhenPrinted_data();
    void groupListLogoOnlyWhenPrinted();
    void singleSubjectReportWithoutLogo();
    void groupListPrintsOneLinePerRowAndNoneForNone_data();
    void groupListPrintsOneLinePerRowAndNoneForNone();
    void captionsHaveTheRoomTheirTextNeeds_data();
    void captionsHaveTheRoomTheirTextNeeds();
    void previewFitsItsScreenUnderTheReportsTitle_data();
    void previewFitsItsScreenUnderTheReportsTitle();
    void previewShowsWhatPrints_data();
    void previewShowsWhatPrints();
    void previewSavesUnderWhoseReportItIs_data();
    void previewSavesUnderWhoseReportItIs();

    void keyingScreenPrintsEverySubjectAsStoredNow();
    void lookupFilters_data();
    void lookupFilters();
    void lookupNameListsReadWhenFirstUsed();
    void lookupDelete_data();
    void lookupDelete();
    void deletionIsAllOrNothing();
    void groupPrint();
    void mainWindowUnloadsWhileLookupIsOpen();
};

void ReportsTest::groupListNumbersRowsOverPageBreaks()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerSubjects(store, 70);
    ReportLayout report = ReportLayouts::groupListLayout();
    ReportLayouts::fillGroupList(report, RecordSet(store, u"IDE"_s).rows(ReportLayouts::groupListFields()), clinic(false));
    const ReportRenderer renderer(report);
    // Seventy rows must spill past one page, and rendering at 48 dpi must give exactly one image
    // per counted page.
    QVERIFY(renderer.pageCount() >= 2);
    QCOMPARE(renderer.pages(48).size(), renderer.pageCount());

    const QDir out(folder.filePath(u"out"_s));
    QVERIFY(out.mkpath(u"."_s));
    const QString path = out.filePath(u"list.pdf"_s);
    QString error;
    QVERIFY2(writeReportPdf(report, path, &error), qPrintable(error));
    // QDir::Hidden is included so a hidden temporary file left by the write would also be caught.
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList{u"list.pdf"_s}); // nothing else of the write
    // Each line carries a subject's code and, last, its row number: K70 is stored first.
    QList<int> numbers;
    // With -layout a printed row stays on one line, so its second-to-last token is the code and
    // its last the row number; by 71 - n, row 1 must read K70 and row 70 K1.
    for (const QString &line : pdfText(path, true).split(u'\n')) {
        const QStringList tokens = line.split(u' ', Qt::SkipEmptyParts);
        if (tokens.size() >= 2 && tokens.at(tokens.size() - 2).startsWith(u'K')) {
            QCOMPARE(tokens.at(tokens.size() - 2), u"K%1"_s.arg(71 - tokens.last().toInt()));
            numbers << tokens.last().toInt();
        }
    }
    QList<int> expected;
    for (int i = 1; i <= 70; ++i)
        expected << i;
    // The numbers must run 1 to 70 without restarting at a page break or skipping one.
    QCOMPARE(numbers, expected);

    const QString text = pdfText(path);
    for (const QString &phrase : {u"گزارش نتيجه"_s, u"کلينيک آرامش"_s, u"وليعصر"_s, u"کارشناسي ارشد"_s, u"رديف"_s})
        QVERIFY2(text.contains(folded(phrase)), qPrintable(phrase));
    QCOMPARE(text.count(u"وليعصر"_s), renderer.pageCount()); // the footer on every page

    // Shown again, the list numbers from 1 again.
    QVERIFY(writeReportPdf(report, path, &error));
    // The pattern needs K70, whitespace, then 1 at the line end, so a count carried over from the
    // first write, such as 71, fails.
    QVERIFY(pdfText(path, true).contains(QRegularExpression(u"K70\\s+1\\s*\\n"_s)));
}

void ReportsTest::groupListLogoOnlyWhenPrinted_data()
{
    QTest::addColumn<bool>("printLogo");
    QTest::newRow("logo flag on") << true;
    QTest::newRow("logo flag off") << false;
}

void ReportsTest::groupListLogoOnlyWhenPrinted()
{
    QFETCH(bool, printLogo);
    ReportLayout report = ReportLayouts::groupListLayout();
    // No rows are needed; the logo sits in the report header.
    ReportLayouts::fillGroupList(report, {}, clinic(printLogo));
    const QImage page = ReportRenderer(report).pages(72).first();
    // The logo's place: 162,81 in the report header, plus the page margin.
    const QPoint logoCentre((540 + 162 + 600) * 72 / 1440, (540 + 81 + 570) * 72 / 1440);
    // At 72 dpi a pixel is 20 twips, so the sampled point is (1302 * 72 / 1440, 1191 * 72 / 1440)
    // = (65, 59) after integer division; clinic()'s red logo shows there only with the flag on,
    // white paper otherwise.
    const QColor pixel = page.pixelColor(logoCentre);
    QCOMPARE(pixel == QColor(Qt::red), printLogo);
    QCOMPARE(pixel == QColor(Qt::white), !printLogo);
}

void ReportsTest::singleSubjectReportWithoutLogo()
{
    TestFolder folder;
    ReportLayout report = ReportLayouts::clientReportLayout();
    QVERIFY(report.setCaption(u"Section1"_s, u"Label185"_s, u"کلينيک آرامش"_s));
    QVERIFY(report.setCaption(u"Section1"_s, u"Label16"_s, u"مريم احمدي"_s));
    QVERIFY(report.setCaption(u"Section3"_s, u"Label5"_s, u"تهران"_s));
    // A label the section does not have is refused with false rather than added.
    QVERIFY(!report.setCaption(u"Section1"_s, u"NoSuchLabel"_s, u"x"_s));
    const ReportRenderer renderer(report);
    QCOMPARE(renderer.pageCount(), 1);
    const QImage page = renderer.pages(72).first();
    // The same sampling for this layout gives (1520 * 72 / 1440, 1326 * 72 / 1440) = (76, 66); no
    // logo was set, so the spot must be white.
    const QPoint logoCentre((540 + 238 + 742) * 72 / 1440, (540 + 81 + 705) * 72 / 1440);
    QCOMPARE(page.pixelColor(logoCentre), QColor(Qt::white));

    QString error;
    const QString path = folder.filePath(u"one.pdf"_s);
    QVERIFY(writeReportPdf(report, path, &error));
    const QString text = pdfText(path);
    // The phrases come both from the captions set above and from text the layout carries itself;
    // each is folded before the search.
    for (const QString &phrase : {u"کلينيک آرامش"_s, u"مريم احمدي"_s, u"تاريخ اجراي آزمون"_s, u"تهران"_s})
        QVERIFY2(text.contains(folded(phrase)), qPrintable(phrase));
}

void ReportsTest::groupListPrintsOneLinePerRowAndNoneForNone_data()
{
    QTest::addColumn<int>("subjects");
    QTest::newRow("no subjects: no phantom line") << 0;
    QTest::newRow("one subject") << 1;
}

void ReportsTest::groupListPrintsOneLinePerRowAndNoneForNone()
{
    QFETCH(int, subjects);
    // Each row repeats "K" in every group-list field, enough to leave ink in the first line's
    // band.
    const QList<QStringList> rows(subjects, QStringList(ReportLayouts::groupListFields().size(), u"K"_s));
    ReportLayout report = ReportLayouts::groupListLayout();
    ReportLayouts::fillGroupList(report, rows, clinic(false));
    const ReportRenderer renderer(report);
    QCOMPARE(renderer.pageCount(), 1); // headers and footer all the same
    const QImage page = renderer.pages(144).first();
    // The band of the first line: below the report header (1560) and the column captions (420).
    const int top = (540 + 1560 + 420 + 60) * 144 / 1440;
    // At 144 dpi a pixel is 10 twips, so the band runs from (540 + 1560 + 420 + 60) / 10 = 258 to
    // 2700 / 10 = 270.
    const int bottom = (540 + 1560 + 420 + 180) * 144 / 1440;
    bool ink = false;
    // Any non-white pixel across the full width counts as ink; both loops stop at the first one.
    for (int y = top; y <= bottom && !ink; ++y)
        for (int x = 0; x < page.width() && !ink; ++x)
            ink = page.pixelColor(x, y) != QColor(Qt::white);
    // Zero rows must leave the band blank, and one row must mark it.
    QCOMPARE(ink, subjects > 0);
}

void ReportsTest::captionsHaveTheRoomTheirTextNeeds_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("room");
    // One data row per non-wrapping label with a caption, across both layouts; wrapping labels and
    // empty captions are not measured.
    for (const ReportLayout &layout : {ReportLayouts::clientReportLayout(), ReportLayouts::groupListLayout()})
        for (const ReportSection &section : layout.sections())
            for (const ReportControl &c : section.controls)
                if (c.kind == ReportControl::Kind::Label && !c.wrap && !c.caption.isEmpty())
                    QTest::addRow("%s %s", qPrintable(layout.name()), qPrintable(c.name))
                        << c.caption << reportFont(c) << reportTextArea(c.place).width();
}

void ReportsTest::captionsHaveTheRoomTheirTextNeeds()
{
    QFETCH(QString, caption);
    QFETCH(QFont, font);
    QFETCH(int, room);
    // Measured in the face the reports draw with, in twips like the layout.
    const qreal needed = QFontMetricsF(font).horizontalAdvance(caption);
    // The advance width is compared with the width reportTextArea leaves inside the control's
    // place, so no caption is clipped.
    QVERIFY2(needed <= room, qPrintable(u"%1 needs %2 twips, has %3"_s.arg(caption).arg(needed).arg(room)));
}

void ReportsTest::previewFitsItsScreenUnderTheReportsTitle_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("title");
    QTest::newRow("group list") << u"DataRPrint"_s << u"گزارش نتيجه  تست شخصيت زپ فرم کوتاه"_s;
    QTest::newRow("single subject") << u"DataR1"_s << u"زپ فرم كوتاه VELMAR"_s;
}

void ReportsTest::previewFitsItsScreenUnderTheReportsTitle()
{
    QFETCH(QString, layout);
    QFETCH(QString, title);
    // Any layout name other than DataR1 picks the group list.
    ReportLayout report = layout == u"DataR1" ? ReportLayouts::clientReportLayout() : ReportLayouts::groupListLayout();
    ScriptedDialogs dialogs;
    QWidget owner;
    QRect shownAt;
    QString shownTitle;
    // ModalStep hands the modal preview window to this lambda, which records its frame and title
    // and then closes it; a null modal is ignored.
    const ModalStep look(0, [&](QWidget *modal) {
        if (!modal)
            return;
        shownAt = modal->frameGeometry();
        shownTitle = modal->windowTitle();
        modal->close();
    });
    showReportPreview(report, dialogs, &owner);
    // ran() proves the step did reach a modal window.
    QVERIFY(look.ran());
    QCOMPARE(shownTitle, title);
    // The test screen (800 by 600) is shorter than a page: the window stays on it all the same.
    const QRect room = owner.screen()->availableGeometry();
    // This guard makes the check meaningful: on a screen taller than a page, the window would fit
    // anyway.
    QVERIFY(room.height() < 1000);
    QVERIFY2(room.contains(shownAt), qPrintable(u"%1,%2 %3x%4"_s.arg(shownAt.x()).arg(shownAt.y())
                                                   .arg(shownAt.width()).arg(shownAt.height())));
}

void ReportsTest::previewShowsWhatPrints_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("interpretations"); // the client report's text, once or more
    QTest::addColumn<int>("pages");
    QTest::newRow("client report") << u"DataR1"_s << 1 << 1;
    // Running on: the second page's header and the rest of the text.
    QTest::newRow("client report over two pages") << u"DataR1"_s << 3 << 2;
    QTest::newRow("group list") << u"DataRPrint"_s << 0 << 1;
}

// What the clinician checks before printing is what prints: each page of the preview window,
// played from its recorded pictures, against the same page of the written PDF as pdftoppm
// renders it. The texts hold what a right-to-left layout moves about: a colon after a word,
// brackets around a Latin letter, "(!)", a zero-width non-joiner, digits, an e-mail address.
void ReportsTest::previewShowsWhatPrints()
{
    QFETCH(QString, layout);
    QFETCH(int, interpretations);
    QFETCH(int, pages);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    SubjectDetails details = testSubject(u"12"_s);
    // The last name holds a zero-width non-joiner U+200C, one of the right-to-left cases listed
    // above.
    details.lastName = u"احمدي\u200cنژاد"_s;
    registerTestSubject(store, details);
    // Three more subjects give the group list rows besides subject 12.
    registerSubjects(store, 3);
    QString error;
    QVERIFY(storeSheet(store, u"12"_s, SheetCodes(60, 2), &error)); // one answer throughout: warnings with (!)
    const SubjectScoring subject = scoreSubject(store, NormTable::load(store), u"12"_s);
    // Raised validity makes the interpretation carry the caveat with its (!) marks.
    QVERIFY(subject.validity.raised());
    ClinicData clinicData = clinic(false);
    clinicData.contactBlock = u"info@aramesh.ir\r\n021-5555 (داخلي 12)"_s;
    // The client report repeats the interpretation `interpretations` times, joined by CRLF; three
    // copies push it onto a second page.
    const ReportLayout report =
        layout == u"DataR1"
            ? ClientReport::profile(subject,
                                    QStringList(interpretations, Interpretation::build(subject.t, validityCaveat(subject.validity)))
                                        .join(u"\r\n"_s),
                                    clinicData)
            : [&] {
                  ReportLayout list = ReportLayouts::groupListLayout();
                  ReportLayouts::fillGroupList(list, RecordSet(store, u"IDE"_s).rows(ReportLayouts::groupListFields()),
                                               clinicData);
                  return list;
              }();
    const QString pdf = folder.filePath(u"report.pdf"_s);
    // The PDF is written first, then each previewed page is compared with the same page of that
    // file.
    QVERIFY2(writeReportPdf(report, pdf, &error), qPrintable(error));
    const ReportRenderer renderer(report);
    QCOMPARE(renderer.pageCount(), pages);
    constexpr int kDotsPerInch = 100;
    // Both sides are rasterised at the same 100 dots per inch, so pageDifference compares grids of
    // one size.
    const QList<QImage> shown = velmar::test::previewedPages(renderer, kDotsPerInch);
    QCOMPARE(shown.size(), pages);
    for (int page = 0; page < pages; ++page) {
        const QString difference = velmar::test::pageDifference(shown.at(page), velmar::test::pdfPage(pdf, page, kDotsPerInch));
        QVERIFY2(difference.isEmpty(), qPrintable(u"page %1: %2"_s.arg(page + 1).arg(difference)));
    }
}

void ReportsTest::previewSavesUnderWhoseReportItIs_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<bool>("documentsFolder");
    QTest::addColumn<QString>("proposed");
    // The proposal joins the code and the full name with " - ". In the rows below, each dot, slash
    // or colon in a code becomes _, as does a backslash in a name. A code starting with a dot
    // gains a leading _. The couple report appends the joining word and the partner's code. The
    // group list and statistics reports propose their titles.
    QTest::newRow("client") << u"client"_s << u"12"_s << u"احمدي"_s << true << u"12 - مريم احمدي.pdf"_s;
    QTest::newRow("no documents folder: home") << u"client"_s << u"12"_s << u"احمدي"_s << false << u"12 - مريم احمدي.pdf"_s;
    QTest::newRow("a code that climbs out") << u"client"_s << u"../a/b:c"_s << u"احمدي"_s << true << u"___a_b_c - مريم احمدي.pdf"_s;
    QTest::newRow("a name with a separator") << u"client"_s << u".12"_s << u"احمدي\\نژاد"_s << true << u"_.12 - مريم احمدي_نژاد.pdf"_s;
    QTest::newRow("couple") << u"couple"_s << u"12"_s << u"احمدي"_s << true << u"12 - مريم احمدي و 13.pdf"_s;
    QTest::newRow("group list: its title") << u"group list"_s << QString() << QString() << true
                                           << u"گزارش نتيجه تست شخصيت زپ فرم کوتاه.pdf"_s;
    QTest::newRow("statistics: its title") << u"statistics"_s << QString() << QString() << true << u"آمار و هنجار مرکز.pdf"_s;
}

// The preview's "ذخيره PDF" proposes whose report it is, safe as a file name, in the user's
// documents folder; once a report is saved, in the folder it went to, in every later preview
// the same dialogs show. A failed write says so and is not remembered; a name given without
// ".pdf" gets it.
void ReportsTest::previewSavesUnderWhoseReportItIs()
{
    QFETCH(QString, report);
    QFETCH(QString, code);
    QFETCH(QString, lastName);
    QFETCH(bool, documentsFolder);
    QFETCH(QString, proposed);
    // Kept for the whole test, so every dialog resolves the documents location inside the scratch
    // home.
    const ScratchHome home(documentsFolder);
    SubjectScoring subject;
    subject.code = code;
    subject.subject.firstName = u"مريم"_s;
    subject.subject.lastName = lastName;
    SubjectScoring partner;
    partner.code = u"13"_s;
    // Only the client and couple reports read the subject fields above; the other rows propose a
    // title instead.
    const ReportLayout layout = report == u"client"   ? ClientReport::profile(subject, u"متن"_s, {})
                                : report == u"couple" ? ClientReport::couple(ClientReport::coupleChartOf(subject, partner), {}, {})
                                                      : ReportLayouts::groupListLayout();
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    // Built in every row, though shown only for statistics; NormTable::load needs the opened
    // store.
    const ClinicStatisticsReport statistics(ClinicStatistics{}, NormTable::load(store), {}, {});
    const ReportRenderer renderer(layout);
    // The cast gives both branches of ?: the same PagedReport reference type.
    const PagedReport &shown = report == u"statistics" ? static_cast<const PagedReport &>(statistics) : renderer;

    ScriptedDialogs dialogs;
    QWidget owner;
    // Each call opens a new preview and triggers its SavePdf action `times` times before closing
    // it. Both calls share one ScriptedDialogs, so the second preview can see where the first save
    // went.
    const auto saveFromPreview = [&](int times) {
        const ModalStep save(0, [&](QWidget *modal) {
            if (!modal)
                return;
            auto *button = modal->findChild<QAction *>(u"SavePdf"_s);
            for (int i = 0; button && i < times; ++i)
                button->trigger();
            modal->close();
        });
        showReportPreview(shown, dialogs, &owner);
        QVERIFY(save.ran());
    };
    const QString chosen = folder.filePath(u"chosen"_s);
    // The file names answer the save dialogs in order. The first is a path under a folder the test
    // never creates, so that write fails. The second is a name without .pdf, which must gain the
    // extension.
    dialogs.fileNames << folder.filePath(u"missing/report.pdf"_s) << chosen;
    saveFromPreview(2);
    QCOMPARE(dialogs.shown.size(), 4); // the dialog, the failure, the dialog again, "saved"
    const QString documents = documentsFolder ? home.documents() : home.path();
    QCOMPARE(dialogs.shown.at(0).kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(dialogs.shown.at(0).text, QDir(documents).filePath(proposed));
    QCOMPARE(dialogs.shown.at(1).icon, Dialogs::Icon::Critical);
    // startsWith leaves room for more detail after the fixed message.
    QVERIFY(dialogs.shown.at(1).text.startsWith(Messages::fileNotWritten(folder.filePath(u"missing/report.pdf"_s))));
    QCOMPARE(dialogs.shown.at(2).text, QDir(documents).filePath(proposed)); // the failure not remembered
    QCOMPARE(dialogs.shown.at(3).kind, ScriptedDialogs::Kind::AutoClosing);
    QCOMPARE(dialogs.shown.at(3).text, Messages::saved());
    QFile written(chosen + u".pdf"_s);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The first five bytes show that a PDF was written under the extended name.
    QVERIFY(written.read(5) == "%PDF-");

    // A later preview, and another report in it: the folder saved into.
    saveFromPreview(1);
    // Only one more dialog appears, and it opens in the test folder that chosen.pdf went to, still
    // proposing the same name.
    QCOMPARE(dialogs.shown.size(), 5);
    QCOMPARE(dialogs.shown.at(4).text, QDir(folder.path()).filePath(proposed));
}

void ReportsTest::keyingScreenPrintsEverySubjectAsStoredNow()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerSubjects(f.store, 3);
    {
        // Theme holds the clinic name and, in Check1, the flag that Image4's null picture reflects
        // below.
        RecordSet theme(f.store, u"Theme"_s);
        theme.set(u"Name"_s, u"کلينيک آرامش"_s);
        theme.set(u"Check1"_s, u"0"_s);
        QVERIFY(theme.commit());
    }
    // The screen exists before K2's score is stored, so the printed list must be read at print
    // time.
    KeyingScreen keying(f.context);
    // A score stored during the visit is on the list.
    RecordSet subject(f.store, u"IDE"_s);
    subject.select(u"Code"_s, u"K2"_s);
    subject.set(u"N"_s, u"31"_s);
    QVERIFY(subject.commit());

    keying.findChild<QPushButton *>(u"Command3"_s)->click();
    QCOMPARE(f.dialogs.shownReports.size(), 1);
    const ReportLayout &report = f.dialogs.shownReports.first();
    QCOMPARE(report.name(), u"DataRPrint"_s);
    QCOMPARE(report.rows().size(), 3);
    // Row 1 is K2 because the subjects are stored K3, K2, K1.
    QCOMPARE(report.value(1, u"Code"_s), u"K2"_s);
    QCOMPARE(report.value(1, u"N"_s), u"31"_s);
    // Label9 in Section4 carries the clinic name taken from Theme.
    QCOMPARE(report.control(u"Section4"_s, u"Label9"_s)->caption, u"کلينيک آرامش"_s);
    QVERIFY(report.control(u"Section4"_s, u"Image4"_s)->picture.isNull());
}

void ReportsTest::lookupFilters_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // With six subjects, group B is K6, K4, K2 in stored order, and last-name suffix 1 belongs to
    // K4 and K1.
    QTest::newRow("group B") << u"Combo3"_s << u"B"_s << QStringList{u"K6"_s, u"K4"_s, u"K2"_s};
    // The group filter must ignore the case of an ASCII letter.
    QTest::newRow("lower-case b") << u"Combo3"_s << u"b"_s << QStringList{u"K6"_s, u"K4"_s, u"K2"_s};
    QTest::newRow("last name across groups") << u"DataCombo1"_s << u"خانواده1"_s << QStringList{u"K4"_s, u"K1"_s};
    QTest::newRow("first name") << u"DataCombo6"_s << u"نام5"_s << QStringList{u"K5"_s};
    // The quote must be matched as literal text, so no subject is found rather than every subject.
    QTest::newRow("quote is literal") << u"DataCombo6"_s << u"x' OR '1'='1"_s << QStringList{};
}

void ReportsTest::lookupFilters()
{
    QFETCH(QString, chooser);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerSubjects(f.store, 6);
    LookupScreen lookup(f.context);
    QCOMPARE(lookup.grid().rows().size(), 6);
    auto *group = lookup.findChild<QComboBox *>(u"Combo3"_s);
    auto *first = lookup.findChild<QComboBox *>(u"DataCombo6"_s);
    auto *last = lookup.findChild<QComboBox *>(u"DataCombo1"_s);
    // An earlier choice in another chooser is replaced, not combined.
    if (chooser != u"Combo3")
        group->setEditText(u"A"_s);
    else
        last->setEditText(u"خانواده2"_s);

    // Setting this filter must clear whichever other chooser was set above, so the grid shows only
    // this filter's rows.
    lookup.findChild<QComboBox *>(chooser)->setEditText(text);
    QStringList shown;
    for (const QStringList &row : lookup.grid().rows())
        shown << row.first();
    QCOMPARE(shown, codes);
    // Every chooser except the one used must read empty.
    for (QComboBox *other : {group, first, last})
        if (other->objectName() != chooser)
            QCOMPARE(other->currentText(), QString());

    // Emptying a chooser applies nothing.
    lookup.findChild<QComboBox *>(chooser)->setEditText(QString());
    // The rows stay as filtered; clearing the text does not reload all six.
    QCOMPARE(lookup.grid().rows().size(), codes.size());
}

namespace {
// Reads a combo box's items in order, regardless of what is currently chosen.
QStringList listed(const QComboBox *chooser)
{
    QStringList entries;
    for (int i = 0; i < chooser->count(); ++i)
        entries << chooser->itemText(i);
    return entries;
}
} // namespace

// The name lists are read when a chooser is first used (opened, or a key typed), not when the
// screen opens nor when it has focus; each name once, in the order of its first stored row,
// ASCII letters' case telling names apart; filling a list chooses nothing; after a delete they
// are read again.
void ReportsTest::lookupNameListsReadWhenFirstUsed()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerSubjects(f.store, 6);
    {
        RecordSet subjects(f.store, u"IDE"_s);
        // Two spellings that differ only in case, a repeat and an empty name test one entry per
        // distinct name, with case kept apart.
        for (const QString &name : {u"Sara"_s, u"sara"_s, u"Sara"_s, QString()}) {
            subjects.add();
            subjects.set(u"Code"_s, u"S"_s + name);
            subjects.set(u"FName"_s, name);
            QVERIFY(subjects.commit());
        }
    }
    LookupScreen lookup(f.context);
    lookup.show();
    QVERIFY(QTest::qWaitForWindowActive(&lookup));
    auto *first = lookup.findChild<QComboBox *>(u"DataCombo6"_s);
    auto *last = lookup.findChild<QComboBox *>(u"DataCombo1"_s);
    // Opening, showing and activating the screen has filled neither list.
    QCOMPARE(first->count(), 0);
    QCOMPARE(last->count(), 0);

    // Typing the text filters the grid before the list is read; opening and closing the popup is
    // the first use that reads it.
    last->setEditText(u"خانواده1"_s);
    last->showPopup();
    last->hidePopup();
    // Stored order K6, K5, K4 gives suffixes 0, 2, 1, each listed once; the added rows with no
    // last name add nothing.
    QCOMPARE(listed(last), (QStringList{u"خانواده0"_s, u"خانواده2"_s, u"خانواده1"_s}));
    QCOMPARE(last->currentText(), u"خانواده1"_s);
    QCOMPARE(lookup.grid().rows().size(), 2);

    QCOMPARE(QApplication::focusWidget(), first); // the screen opens on it, the list still unread
    QCOMPARE(first->count(), 0);
    // A key press is this chooser's first use; QTRY allows the list to fill after the event is
    // handled.
    QTest::keyClick(first, Qt::Key_End);
    QTRY_VERIFY(first->count() > 0);
    // Both Sara and sara appear once; the repeated Sara and the empty name do not.
    const QStringList firstNames{u"نام6"_s, u"نام5"_s, u"نام4"_s, u"نام3"_s, u"نام2"_s, u"نام1"_s, u"Sara"_s, u"sara"_s};
    QCOMPARE(listed(first), firstNames);
    QCOMPARE(first->currentText(), QString());
    QCOMPARE(last->currentText(), u"خانواده1"_s);
    QCOMPARE(lookup.grid().rows().size(), 2);

    // The Yes answer is queued before the click that asks whether to delete.
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    lookup.findChild<QLineEdit *>(u"Text5"_s)->setText(u"K5"_s);
    lookup.findChild<QPushButton *>(u"Command2"_s)->click();
    // Opening the popup after the delete reads the list again, now without the deleted subject's
    // first name.
    first->showPopup();
    first->hidePopup();
    QStringList left = firstNames;
    left.removeOne(u"نام5"_s);
    QCOMPARE(listed(first), left);
}

void ReportsTest::lookupDelete_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer"); // Dialogs::Answer
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("subjectsLeft");
    // Deleting K2 out of four subjects leaves three; the expected text is that of the last dialog
    // shown.
    QTest::newRow("yes") << u"K2"_s << int(Dialogs::Answer::Yes) << false << u"حذف با موفقيت انجام گرفت"_s << 3;
    QTest::newRow("enter deletes too") << u"K2"_s << int(Dialogs::Answer::Yes) << true << u"حذف با موفقيت انجام گرفت"_s << 3;
    // Enter on the question itself takes its default button: No.
    QTest::newRow("enter, enter deletes nothing") << u"K2"_s << -1 << true << u"آيا براي حذف کردن مطمئن هستيد؟"_s << 4;
    QTest::newRow("no") << u"K2"_s << int(Dialogs::Answer::No) << false << u"آيا براي حذف کردن مطمئن هستيد؟"_s << 4;
    QTest::newRow("unknown") << u"K9"_s << int(Dialogs::Answer::Yes) << false << u"فردي با اين کد وجود ندارد"_s << 4;
    QTest::newRow("empty") << QString() << int(Dialogs::Answer::Yes) << false
                           << u"شما بايد شماره آزمودني مورد نظر را وارد كنيد"_s << 4;
}

void ReportsTest::lookupDelete()
{
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(bool, byEnter);
    QFETCH(QString, message);
    QFETCH(int, subjectsLeft);
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerSubjects(f.store, 4);
    for (const QString &c : {u"K2"_s, u"K3"_s}) {
        // Otherr rows for K2 and K3 show whether a delete reaches beyond the IDE and Answer
        // tables.
        RecordSet extra(f.store, u"Otherr"_s);
        extra.add();
        extra.set(u"Code"_s, c);
        extra.set(u"Tafsirr"_s, u"تفسير"_s);
        QVERIFY(extra.commit());
    }
    LookupScreen lookup(f.context);
    lookup.show();
    // Group A of four subjects is K3 and K1, which the grid must still show when nothing is
    // deleted.
    lookup.findChild<QComboBox *>(u"Combo3"_s)->setEditText(u"A"_s);
    if (answer >= 0)
        f.dialogs.answers.enqueue(Dialogs::Answer(answer));
    auto *box = lookup.findChild<QLineEdit *>(u"Text5"_s);
    box->setText(code);
    if (byEnter)
        QTest::keyClick(box, Qt::Key_Return);
    else
        lookup.findChild<QPushButton *>(u"Command2"_s)->click();

    QCOMPARE(f.dialogs.last()->text, message);
    // Only a known code reaches the confirmation question; K9 and the empty code stop at an error
    // message.
    const bool asked = code == u"K2";
    if (asked) {
        const auto &question = f.dialogs.shown.first();
        QCOMPARE(question.title, u"حذف آزمودني"_s);
        QCOMPARE(question.buttons, Dialogs::Buttons::YesNoSafe);
    }
    QCOMPARE(RecordSet(f.store, u"IDE"_s).count(), subjectsLeft);
    QCOMPARE(RecordSet(f.store, u"Answer"_s).count(), subjectsLeft);
    // Only K2's Otherr row goes, and K3's stays.
    QCOMPARE(RecordSet(f.store, u"Otherr"_s).count(), subjectsLeft == 3 ? 1 : 2);
    if (subjectsLeft == 3) {
        QCOMPARE(lookup.grid().rows().size(), 3); // every remaining subject, filter dropped
        QCOMPARE(box->text(), QString());
        RecordSet extra(f.store, u"Otherr"_s);
        QCOMPARE(extra.get(u"Code"_s), u"K3"_s);
    } else {
        // Nothing deleted, nothing re-read: the grid and the group print keep group A.
        QCOMPARE(lookup.grid().rows().size(), 2);
        lookup.findChild<QPushButton *>(u"Command1"_s)->click();
        QCOMPARE(f.dialogs.shownReports.size(), 1);
        const ReportLayout &printed = f.dialogs.shownReports.first();
        QCOMPARE(printed.rows().size(), 2);
        for (int r = 0; r < 2; ++r)
            QCOMPARE(printed.value(r, u"Group"_s), u"A"_s);
    }
}

void ReportsTest::deletionIsAllOrNothing()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerSubjects(f.store, 2);
    {
        RecordSet extra(f.store, u"Otherr"_s);
        extra.add();
        extra.set(u"Code"_s, u"K1"_s);
        QVERIFY(extra.commit());
    }
    // Writes to Otherr in the Norms store are made to fail, so the delete cannot finish.
    velmar::test::failWritesTo(f.store, StoreFile::Norms, u"Otherr"_s);
    LookupScreen lookup(f.context);
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    lookup.findChild<QLineEdit *>(u"Text5"_s)->setText(u"K1"_s);
    lookup.findChild<QPushButton *>(u"Command2"_s)->click();
    QCOMPARE(f.dialogs.last()->title, u"Error"_s);
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Warning);
    // IDE, Answer and Otherr all keep every row, so no part of the failed delete remains.
    QCOMPARE(RecordSet(f.store, u"IDE"_s).count(), 2);
    QCOMPARE(RecordSet(f.store, u"Answer"_s).count(), 2);
    QCOMPARE(RecordSet(f.store, u"Otherr"_s).count(), 1);
}

void ReportsTest::groupPrint()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerSubjects(f.store, 5);
    LookupScreen lookup(f.context);
    // Printing with no group chosen must show an error and no report.
    lookup.findChild<QPushButton *>(u"Command1"_s)->click();
    QCOMPARE(f.dialogs.last()->text, u"شما بايد گروه آزمودني مورد نظر را انتخاب كنيد"_s);
    QVERIFY(f.dialogs.shownReports.isEmpty());

    // Group A among five subjects is K5, K3 and K1.
    lookup.findChild<QComboBox *>(u"Combo3"_s)->setEditText(u"A"_s);
    lookup.findChild<QPushButton *>(u"Command1"_s)->click();
    QCOMPARE(f.dialogs.shownReports.size(), 1);
    const ReportLayout &report = f.dialogs.shownReports.first();
    QCOMPARE(report.rows().size(), 3);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(report.value(r, u"Group"_s), u"A"_s);
    QVERIFY(report.control(u"Section4"_s, u"Image4"_s)->picture.isNull()); // logo flag off
}

void ReportsTest::mainWindowUnloadsWhileLookupIsOpen()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    registerSubjects(f.store, 1);
    QVERIFY(f.navigator.start());
    // The QPointer becomes null when the window is deleted, which QTRY_VERIFY waits for.
    QPointer<MainWindow> first = f.navigator.mainWindow();
    first->setOnClose(MainWindow::OnClose::AskToLeave);
    first->findChild<QPushButton *>(u"Command4"_s)->click();
    QTRY_VERIFY(first.isNull()); // unloaded
    LookupScreen *lookup = nullptr;
    // The fixture holds no pointer to the lookup screen, so it is found among the visible
    // top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<LookupScreen *>(w); candidate && candidate->isVisible())
            lookup = candidate;
    QVERIFY(lookup);
    QCOMPARE(lookup->grid().rows().size(), 1);
    // Closing the lookup screen must bring the main window back.
    lookup->close();
    QVERIFY(f.navigator.mainWindow());
    QVERIFY(f.navigator.mainWindow()->isVisible());
    QCOMPARE(f.navigator.mainWindow()->onClose(), MainWindow::OnClose::AskToLeave); // a fresh start-up
    // endedWith staying false shows the application did not end while the main window was
    // unloaded.
    QVERIFY(!f.dialogs.endedWith);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed lookup screen
}

VELMAR_GUI_TEST_MAIN(ReportsTest)
#include "tst_reports.moc"
