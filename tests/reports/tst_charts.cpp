#include "base/Messages.h"
#include "core/capture/AnswersRow.h"
#include "core/reports/ClientReport.h"
#include "core/reports/Interpretation.h"
#include "core/reports/ProfileChart.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/Validity.h"
#include "core/settings/Contrast.h"
#include "core/store/NormHistory.h"
#include "core/store/RecordSet.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "screens/reports/ChartScreen.h"
#include "screens/scoring/KeyingScreen.h"
#include "TestSubjects.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QProcess>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ScriptedDialogs;
using velmar::test::registerTestSubject;
using velmar::test::storeTestAnswers;
using velmar::test::testSubject;

namespace {

QImage drawn(const ProfileChart &chart, ChartLook look)
{
    QImage image(Chart::pixelSize(chart), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.scale(1.0 / 15, 1.0 / 15);
    Chart::paint(painter, chart, {look, true, true});
    return image;
}

// The colour the line leaves at a vertex: the middle of the 3-pixel stroke.
QColor vertexColour(const QImage &image, ChartKind kind, int factor, const QString &t)
{
    const int base = kind == ChartKind::Single ? Chart::kSingleBase : Chart::kCoupleBase;
    const QPoint at(qRound(Chart::vertexX(kind).at(factor) / 15.0), qRound(Chart::ScoreToY(t, base) / 15.0));
    return image.pixelColor(at);
}

QStringList scores(const char *n, const char *e, const char *o, const char *a, const char *c)
{
    return {QString::fromLatin1(n), QString::fromLatin1(e), QString::fromLatin1(o), QString::fromLatin1(a),
            QString::fromLatin1(c)};
}

template<typename Screen>
Screen *shownScreen()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *screen = qobject_cast<Screen *>(w); screen && screen->isVisible())
            return screen;
    return nullptr;
}

// A keying screen opened from the main menu, so that the navigator opens its charts.
struct Keying {
    MainWindowFixture f;
    KeyingScreen *screen = nullptr;

    Keying()
    {
        if (!f.window->startUp())
            qFatal("start-up failed");
        f.window->show();
        registerTestSubject(f.store, testSubject(u"1"_s, u"مرد"_s));
        storeTestAnswers(f.store, u"1"_s, QStringList(60, u"4"_s));
        registerTestSubject(f.store, testSubject(u"2"_s, u"زن"_s));
        storeTestAnswers(f.store, u"2"_s, QStringList(60, u"1"_s));
        f.control<QPushButton>("Command3")->click();
        screen = shownScreen<KeyingScreen>();
        if (!screen)
            qFatal("no keying screen");
    }
    ~Keying()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ChartScreen *>(w) || w == screen)
                w->close();
    }
    void click(const char *name) { screen->findChild<QPushButton *>(QString::fromLatin1(name))->click(); }
};

} // namespace

class ChartsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scoreToY_data();
    void scoreToY();
    void paragraphChoice_data();
    void paragraphChoice();
    void newInterpretationIsComposedExactly();

    void vertexStandsAtItsScore_data();
    void vertexStandsAtItsScore();
    void greenLineOverTheBlackOne();
    void withheldFactorHasNoPointNoScoreNoParagraph();
    void secondPartnerDashedWithMarkersAndALegend();
    void reportWarningIsABoxedDarkRedHeading();
    void printLookIsWhite();

    void viewChartHandsTheChosenSubjectOver();
    void interpretationIsBuiltEditedAndSaved();
    void savedInterpretationSaysItsNormTableIsNotInUse();
    void coupleRunStoppedAtTheSecondSubject();
    void coupleChartShowsBothSubjects();

    void validityWarningAndNormsWhereverScoresShow();
    void coupleStripCarriesBothWarningsInFull();
    void printAndExportTakeTheSavedInterpretation();
    void wordExportAsksBeforeReplacingADocument_data();
    void wordExportAsksBeforeReplacingADocument();
    void coupleReportHidesTheSingleSubjectItems();
    void longInterpretationRunsOntoASecondPage();
    void pictureFileStaysInTheProgramFolder_data();
    void pictureFileStaysInTheProgramFolder();
};

void ChartsTest::scoreToY_data()
{
    QTest::addColumn<QString>("t");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("y");
    for (int base : {Chart::kSingleBase, Chart::kCoupleBase}) {
        const QByteArray b = QByteArray::number(base);
        QTest::newRow(b + " 25") << u"25"_s << base << base;
        QTest::newRow(b + " 50") << u"50"_s << base << base - 2250;
        QTest::newRow(b + " 80") << u"80"_s << base << base - 4950;
        QTest::newRow(b + " 47.5") << u"47.5"_s << base << base - 2025;
        QTest::newRow(b + " 20") << u"20"_s << base << base;
        QTest::newRow(b + " 25.5: less than one above 25") << u"25.5"_s << base << base;
        QTest::newRow(b + " empty") << QString() << base << base;
        QTest::newRow(b + " text") << u"abc"_s << base << base;
        QTest::newRow(b + " negative") << u"-12"_s << base << base;
        QTest::newRow(b + " above 80 held at 80") << u"95"_s << base << base - 4950;
    }
}

void ChartsTest::scoreToY()
{
    QFETCH(QString, t);
    QFETCH(int, base);
    QFETCH(int, y);
    QCOMPARE(Chart::ScoreToY(t, base), y);
}

void ChartsTest::paragraphChoice_data()
{
    QTest::addColumn<QString>("t");
    QTest::addColumn<int>("level");
    using L = Interpretation::Level;
    QTest::newRow("44") << u"44"_s << int(L::Low);
    QTest::newRow("45") << u"45"_s << int(L::Average);
    QTest::newRow("55") << u"55"_s << int(L::Average);
    QTest::newRow("56") << u"56"_s << int(L::High);
    QTest::newRow("100") << u"100"_s << int(L::High);
    QTest::newRow("9") << u"9"_s << int(L::Low);
    QTest::newRow("empty") << QString() << int(L::Low);
    QTest::newRow("55.5") << u"55.5"_s << int(L::High);
}

void ChartsTest::paragraphChoice()
{
    QFETCH(QString, t);
    QFETCH(int, level);
    QCOMPARE(int(Interpretation::levelFor(t)), level);
}

void ChartsTest::newInterpretationIsComposedExactly()
{
    using Interpretation::Level;
    using Interpretation::paragraph;
    const QStringList t = scores("60", "50", "40", "", "56");
    const QString text = Interpretation::build(t);
    const QString expected = u"از لحاظ عصبيت: \r\n"_s + paragraph(Factor::N, Level::High) + u"\r\n\r\n از لحاظ برونگرايي: \r\n"_s
                             + paragraph(Factor::E, Level::Average) + u"\r\n\r\n از لحاظ باز بودن به تجربه: \r\n"_s
                             + paragraph(Factor::O, Level::Low) + u"\r\n\r\n از لحاظ موافق بودن: \r\n"_s
                             + paragraph(Factor::A, Level::Low) + u"\r\n\r\n از لحاظ با وجدان بودن: \r\n"_s
                             + paragraph(Factor::C, Level::High);
    QCOMPARE(text, expected);
    QCOMPARE(Interpretation::build(t), text); // twice: the same text, never appended
    QVERIFY(paragraph(Factor::E, Level::Low).endsWith(u' ')); // E3 keeps its trailing blank
    QVERIFY(paragraph(Factor::N, Level::High).startsWith(u"بيماراني که"_s));
    // The fifteen paragraphs to the byte, as they were shown before they moved to their own
    // file (an editor that trims or re-wraps lines would change them).
    QStringList all;
    for (Factor f : kFactors)
        for (Level level : {Level::High, Level::Average, Level::Low})
            all << paragraph(f, level);
    QCOMPARE(QCryptographicHash::hash(all.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex(),
             QByteArray("e8ad954d033a2596ffabf67fd675873be06e8fdebc3cebafe635c411ee79bbe0"));
}

void ChartsTest::vertexStandsAtItsScore_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("look");
    QTest::newRow("single, screen") << int(ChartKind::Single) << int(ChartLook::Screen);
    QTest::newRow("single, print") << int(ChartKind::Single) << int(ChartLook::Print);
    QTest::newRow("couple, screen") << int(ChartKind::Couple) << int(ChartLook::Screen);
}

void ChartsTest::vertexStandsAtItsScore()
{
    QFETCH(int, kind);
    QFETCH(int, look);
    const QStringList t = scores("80", "50", "25", "62.5", "");
    const ProfileChart chart{ChartKind(kind), t, {}, scores("1", "2", "3", "4", "5")};
    const QImage image = drawn(chart, ChartLook(look));
    QCOMPARE(image.size(), ChartKind(kind) == ChartKind::Single ? QSize(593, 529) : QSize(665, 518));
    for (int f = 0; f < 5; ++f) {
        const QColor c = vertexColour(image, ChartKind(kind), f, t.at(f));
        QVERIFY2(c.red() < 60 && c.green() < 60 && c.blue() < 60,
                 qPrintable(u"factor %1: %2"_s.arg(f).arg(c.name())));
    }
    QCOMPARE(image.pixelColor(0, 0), ChartLook(look) == ChartLook::Print ? QColor(Qt::white)
                                     : ChartKind(kind) == ChartKind::Single ? QColor(134, 191, 135)
                                                                           : QColor(248, 244, 101));
}

void ChartsTest::greenLineOverTheBlackOne()
{
    const QStringList t = scores("70", "45", "55", "30", "60");
    const QImage image = drawn({ChartKind::Couple, t, t, t}, ChartLook::Screen);
    for (int f = 0; f < 5; ++f)
        QCOMPARE(vertexColour(image, ChartKind::Couple, f, t.at(f)), QColor(0, 192, 0));
}

// True where the pixel is darker than the grid's dots and bands around it: the line.
bool dark(const QImage &image, const QPointF &twips)
{
    return image.pixelColor(QPoint(qRound(twips.x() / 15), qRound(twips.y() / 15))).lightness() < 60;
}

void ChartsTest::withheldFactorHasNoPointNoScoreNoParagraph()
{
    // The drawing: the line breaks at a withheld factor and draws no point there; a vertex left
    // alone between two withheld factors still shows.
    const auto vertex = [](int f, const char *t) {
        return QPointF(Chart::vertexX(ChartKind::Single).at(f), Chart::ScoreToY(QString::fromLatin1(t)));
    };
    const QString dash = kWithheldScore;
    const QImage broken = drawn({ChartKind::Single, {u"70"_s, u"60"_s, dash, u"30"_s, u"40"_s}, {}, {}}, ChartLook::Print);
    QVERIFY(dark(broken, (vertex(0, "70") + vertex(1, "60")) / 2)); // N to E drawn
    QVERIFY(dark(broken, (vertex(3, "30") + vertex(4, "40")) / 2)); // A to C drawn
    QVERIFY(!dark(broken, (vertex(1, "60") + vertex(3, "30")) / 2)); // no line from E across O to A
    QVERIFY(!dark(broken, QPointF(Chart::vertexX(ChartKind::Single).at(2) + 60, Chart::kSingleBase - 60))); // no point at the floor
    const QImage lone = drawn({ChartKind::Single, {dash, u"60"_s, dash, dash, dash}, {}, {}}, ChartLook::Print);
    QVERIFY(dark(lone, vertex(1, "60")));

    // The subject: 5 of C's 12 items blank. No score on the keying screen, the chart, the report
    // or its T row; the new interpretation says why in place of the paragraph.
    Keying k;
    QStringList answers(60, u"1"_s);
    for (int item : {5, 10, 15, 20, 25})
        answers[item - 1] = QString();
    storeTestAnswers(k.f.store, u"1"_s, answers);
    k.f.dialogs.inputs.enqueue(u"1"_s);
    k.click("Command1");
    QCOMPARE(k.screen->findChild<QLineEdit *>(u"TextC"_s)->text(), dash);
    QCOMPARE(k.screen->findChild<QLabel *>(u"UnansweredC"_s)->text(), u"۵ پاسخ خالي،\nنمره گزارش نشد"_s);
    QVERIFY(!k.screen->tScores().at(4).isEmpty()); // computed, for scripts
    k.click("Command5");
    auto *chart = shownScreen<SubjectChartScreen>();
    QCOMPARE(chart->findChild<QLabel *>(u"LblT_5"_s)->text(), dash);
    QCOMPARE(chart->findChild<QLabel *>(u"Lblkh_5"_s)->text(), dash);
    QCOMPARE(chart->chart().profile.at(4), dash);
    const ReportLayout report = ClientReport::profile(k.screen->chosen(), {}, {});
    QCOMPARE(report.control(u"Section1"_s, u"Label27"_s)->caption, dash);
    QCOMPARE(report.control(u"Section1"_s, u"UnansweredNotes"_s)->caption, u"مسئوليت پذيري (C): ۵ پاسخ خالي، نمره گزارش نشد"_s);
    chart->showInterpretationPanel();
    chart->showNewInterpretation();
    const QString text = chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s)->toPlainText();
    QVERIFY2(text.endsWith(u"از لحاظ با وجدان بودن: \nعامل C تفسير نشد: ۵ سؤال از ۱۲ سؤال آن بي پاسخ است"_s), qPrintable(text));
    for (auto level : {Interpretation::Level::High, Interpretation::Level::Average, Interpretation::Level::Low})
        QVERIFY(!text.contains(Interpretation::paragraph(Factor::C, level)));
    chart->close();
}

void ChartsTest::secondPartnerDashedWithMarkersAndALegend()
{
    const QStringList first = scores("70", "70", "70", "70", "70"), second = scores("40", "40", "40", "40", "40");
    const ProfileChart chart{ChartKind::Couple, first, second, second, {}, {}, {u"1"_s, u"2"_s}};
    // In grey, as a black-and-white printer gives it.
    const QImage image = drawn(chart, ChartLook::Print).convertToFormat(QImage::Format_Grayscale8);
    const QList<int> xs = Chart::vertexX(ChartKind::Couple);
    const auto gaps = [&](const char *t) { // background met along the line between N and E
        const int y = Chart::ScoreToY(QString::fromLatin1(t), Chart::kCoupleBase) / 15;
        int gaps = 0;
        for (int x = xs.at(0) / 15 + 8; x < xs.at(1) / 15 - 8; ++x)
            gaps += image.pixelColor(x, y).lightness() > 200;
        return gaps;
    };
    QCOMPARE(gaps("70"), 0);  // the first, solid
    QVERIFY(gaps("40") > 10); // the second, dashed
    // Markers: the first's discs leave the corners of their square empty; the second's squares fill them.
    const auto corner = [&](int f, const char *t) {
        return image.pixelColor(xs.at(f) / 15 + 3, Chart::ScoreToY(QString::fromLatin1(t), Chart::kCoupleBase) / 15 - 3).lightness();
    };
    QVERIFY(corner(2, "40") < 200);
    QVERIFY(corner(2, "70") > 200);
    // Each row's caption has its sample beside it, in the colour of its line.
    const QImage colour = drawn(chart, ChartLook::Print);
    int green = 0;
    for (int x = 7410 / 15; x < 7770 / 15; ++x)
        for (int y = 6615 / 15; y < 6915 / 15; ++y)
            green += colour.pixelColor(x, y) == QColor(0, 192, 0);
    QVERIFY(green > 20);
}

// The validity warning on the report: bold, at 10 pt, dark red in a box of its own, read back
// from the PDF as it prints.
void ChartsTest::reportWarningIsABoxedDarkRedHeading()
{
    QVERIFY(Contrast::ratio(kWarningInk, Qt::white) >= 7);
    SubjectScoring subject;
    subject.code = u"12"_s;
    subject.t = scores("50", "50", "50", "50", "50");
    subject.validity = validityOf(QStringList(60, u"2"_s)); // one answer throughout
    QTemporaryDir folder;
    const QString pdf = folder.filePath(u"r.pdf"_s);
    QString error;
    QVERIFY2(writeReportPdf(ClientReport::profile(subject, {}, {}), pdf, &error), qPrintable(error));
    QProcess bbox;
    bbox.start(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    QVERIFY(bbox.waitForFinished(30000));
    // pdftotext gives a run in its visual order here: the warning's first word reads reversed.
    const QRegularExpression word(u"yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">[^<]*رادشه</word>"_s);
    const QRegularExpressionMatch found = word.match(QString::fromUtf8(bbox.readAllStandardOutput()));
    QVERIFY(found.hasMatch());
    const double top = found.captured(1).toDouble(), bottom = found.captured(2).toDouble();
    QVERIFY2(bottom - top >= 1.5 * 9, qPrintable(QString::number(bottom - top))); // a 9-point face's line at least
    // At 72 dpi, a point a pixel: dark red rules above and below the line, wider than a word.
    QProcess render;
    render.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"72"_s, u"-singlefile"_s, pdf, folder.filePath(u"page"_s)});
    QVERIFY(render.waitForFinished(30000));
    const QImage page(folder.filePath(u"page.png"_s));
    QVERIFY(!page.isNull());
    const auto ruleWidth = [&page](int from, int to) {
        int widest = 0;
        for (int y = from; y < to; ++y) {
            int run = 0;
            for (int x = 0; x < page.width(); ++x)
                run += Contrast::ratio(page.pixelColor(x, y), kWarningInk) < 1.3;
            widest = std::max(widest, run);
        }
        return widest;
    };
    QVERIFY(ruleWidth(int(top) - 10, int(top)) > 150);
    QVERIFY(ruleWidth(int(bottom) + 1, int(bottom) + 10) > 150);
}

void ChartsTest::printLookIsWhite()
{
    const ProfileChart chart{ChartKind::Single, scores("50", "50", "50", "50", "50"), {}, {}};
    // Inside the very-high band, off the grid, the columns and the line.
    const QPoint inBand(qRound(2600 / 15.0), qRound(1100 / 15.0));
    QCOMPARE(drawn(chart, ChartLook::Screen).pixelColor(inBand), QColor(220, 65, 147));
    QCOMPARE(drawn(chart, ChartLook::Print).pixelColor(inBand), QColor(Qt::white));
    // The grid inverts what lies beneath it: dark on the white of the print look.
    const QImage print = drawn(chart, ChartLook::Print);
    int dark = 0;
    for (int x = 120; x < 470; ++x)
        dark += print.pixelColor(x, 1035 / 15).lightness() < 100;
    QVERIFY(dark > 50);
}

void ChartsTest::viewChartHandsTheChosenSubjectOver()
{
    Keying k;
    // Before any choice the button is off, and says under the pointer what to do first.
    auto *view = k.screen->findChild<QPushButton *>(u"Command5"_s);
    QVERIFY(!view->isEnabled());
    QCOMPARE(view->toolTip(),
             u"ابتدا روي انتخاب آزمودني کليک کرده سپس کد آزمودني را وارد کنيد بعد روي مشاهده نمودار کليک کنيد "_s);
    k.screen->viewChart();
    QCOMPARE(k.f.dialogs.last()->text, view->toolTip());
    QCOMPARE(k.f.dialogs.last()->closesAfterMs, 2000);
    QVERIFY(!shownScreen<SubjectChartScreen>());

    k.f.dialogs.inputs.enqueue(u"1"_s);
    k.click("Command1");
    k.click("Command5");
    auto *chart = shownScreen<SubjectChartScreen>();
    QVERIFY(chart);
    QVERIFY(k.screen->isHidden());
    for (int f = 0; f < 5; ++f) {
        QCOMPARE(chart->findChild<QLabel *>(u"LblT_%1"_s.arg(f + 1))->text(), k.screen->tScores().at(f));
        QCOMPARE(chart->findChild<QLabel *>(u"Lblkh_%1"_s.arg(f + 1))->text(), u"48"_s);
    }
    QCOMPARE(chart->detailsText(), k.screen->description());
    chart->findChild<QPushButton *>(u"Command4"_s)->click();
    QVERIFY(k.screen->isVisible());
}

void ChartsTest::interpretationIsBuiltEditedAndSaved()
{
    Keying k;
    k.f.dialogs.inputs.enqueue(u"2"_s);
    k.click("Command1");
    k.click("Command5");
    auto *chart = shownScreen<SubjectChartScreen>();
    QVERIFY(chart);
    chart->findChild<QPushButton *>(u"ComdTAF"_s)->click();
    QVERIFY(chart->findChild<QWidget *>(u"FramTaf"_s)->isVisible());
    auto *text = chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s);
    QCOMPARE(text->toPlainText(), QString());
    chart->findChild<QPushButton *>(u"CmdTafneu"_s)->click();
    QCOMPARE(text->toPlainText(), Interpretation::build(k.screen->tScores()).replace(u"\r\n"_s, u"\n"_s));
    chart->findChild<QPushButton *>(u"CmdTafalt"_s)->click();
    QCOMPARE(text->toPlainText(), QString()); // nothing saved yet

    // A save that cannot be written says so and keeps the text.
    text->setPlainText(u"تفسير ويرايش شده\nسطر دوم"_s);
    velmar::test::failWritesTo(k.f.store, StoreFile::Subjects, u"IDE"_s);
    chart->findChild<QPushButton *>(u"Command3"_s)->click();
    QCOMPARE(k.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(text->toPlainText(), u"تفسير ويرايش شده\nسطر دوم"_s);
    velmar::test::allowWritesTo(k.f.store, StoreFile::Subjects, u"IDE"_s);
    chart->findChild<QPushButton *>(u"Command3"_s)->click();
    QCOMPARE(k.f.dialogs.last()->text, u"ذخيره شد"_s);
    QCOMPARE(k.f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);
    chart->close();

    // Another opening, and another start of the program, show it again.
    k.click("Command5");
    chart = shownScreen<SubjectChartScreen>();
    chart->findChild<QPushButton *>(u"CmdTafalt"_s)->click();
    QCOMPARE(chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s)->toPlainText(), u"تفسير ويرايش شده\nسطر دوم"_s);
    DataStore again(k.f.folder.path());
    QVERIFY(again.open());
    SavedInterpretation saved(again);
    QString error;
    QVERIFY(saved.BindSavedInterpretation(u"2"_s, &error));
    QCOMPARE(saved.text(), u"تفسير ويرايش شده\r\nسطر دوم"_s); // stored with CR LF, as built
}

// A saved interpretation keeps its text when another norm table comes into use; the panel then
// says that it was written under another one, until it is saved again.
void ChartsTest::savedInterpretationSaysItsNormTableIsNotInUse()
{
    Keying k;
    const auto openSaved = [&k] {
        k.click("Command5");
        auto *chart = shownScreen<SubjectChartScreen>();
        chart->findChild<QPushButton *>(u"ComdTAF"_s)->click();
        chart->findChild<QPushButton *>(u"CmdTafalt"_s)->click();
        return chart;
    };
    const auto noted = [](SubjectChartScreen *chart) {
        auto *note = chart->findChild<QLabel *>(u"LblTafNorm"_s);
        auto *text = chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s);
        // Shown above the text, never over it.
        if (note->isVisible() && text->geometry().top() < note->geometry().bottom())
            qWarning("the note covers the text");
        return note->isVisible() && text->geometry().top() >= note->geometry().bottom();
    };
    k.f.dialogs.inputs.enqueue(u"2"_s);
    k.click("Command1");
    SubjectChartScreen *chart = openSaved();
    chart->findChild<QPushButton *>(u"CmdTafneu"_s)->click();
    const QString written = chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s)->toPlainText();
    chart->findChild<QPushButton *>(u"Command3"_s)->click();
    chart->findChild<QPushButton *>(u"CmdTafalt"_s)->click();
    QVERIFY(!noted(chart)); // written under the table in use
    chart->close();

    StoredNormTable other{u"مرکز"_s, false, {}};
    for (int raw = 0; raw <= 48; ++raw)
        other.rows << (QStringList{QString::number(raw)} + QStringList(10, QString::number(raw + 100)));
    int number = 0;
    QString error;
    QVERIFY(NormHistory::putInUse(k.f.store, other, QDateTime::currentDateTime(), &number, &error));
    chart = openSaved();
    QVERIFY(noted(chart));
    QCOMPARE(chart->findChild<QLabel *>(u"LblTafNorm"_s)->text(), u"اين تفسير با جدول هنجار ديگري نوشته شده است"_s);
    QCOMPARE(chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s)->toPlainText(), written); // its text as saved
    chart->findChild<QPushButton *>(u"CmdTafneu"_s)->click();
    QVERIFY(!noted(chart)); // the new one is made from the table in use
    chart->findChild<QPushButton *>(u"CmdTafalt"_s)->click();
    QVERIFY(noted(chart));
    chart->close();

    // The first table in use again: no note. Saved under the second, then the first in use: a note.
    QCOMPARE(NormHistory::use(k.f.store, 1, &error), NormHistory::Use::Done);
    chart = openSaved();
    QVERIFY(!noted(chart));
    QCOMPARE(NormHistory::use(k.f.store, number, &error), NormHistory::Use::Done);
    chart->findChild<QPushButton *>(u"Command3"_s)->click();
    chart->close();
    QCOMPARE(NormHistory::use(k.f.store, 1, &error), NormHistory::Use::Done);
    chart = openSaved();
    QVERIFY(noted(chart));
    chart->close();

    // Saved before the program recorded the table: not known, no note.
    QVERIFY(QSqlQuery(k.f.store.connection(StoreFile::Subjects)).exec(u"DELETE FROM InterpretationNorms"_s));
    chart = openSaved();
    QVERIFY(!noted(chart));
}

void ChartsTest::coupleRunStoppedAtTheSecondSubject()
{
    Keying k;
    QStringList answers(60, u"2"_s);
    answers[4] = QString(); // items 5 and 9 unanswered
    answers[8] = QString();
    storeTestAnswers(k.f.store, u"1"_s, answers);
    k.f.dialogs.inputs.enqueue(u"1"_s); // and the second prompt is cancelled
    k.click("Cmdzooji");
    QCOMPARE(k.f.dialogs.shown.at(0).title, u"  کد آزمودني اول را وارد کنيد"_s);
    // The first subject's warning: titled "پيام", no trailing blank after the heading.
    QCOMPARE(k.f.dialogs.shown.at(1).title, u"پيام"_s);
    QCOMPARE(k.f.dialogs.shown.at(1).text, u"شما به سوالات زير پاسخ نداده ايد\r\n\r\n 5   9  "_s);
    QCOMPARE(k.f.dialogs.shown.at(2).title, u"  کد آزمودني دوم را وارد کنيد"_s);
    QCOMPARE(k.f.dialogs.last()->text, Messages::enterSubjectCode());
    for (const auto &shown : k.f.dialogs.shown)
        QVERIFY(shown.text != u"اطلاعات با موفقيت محاسبه و ذخيره شد"_s);
    QVERIFY(!shownScreen<CoupleChartScreen>());
    QVERIFY(k.screen->isVisible());
    QCOMPARE(k.screen->chosenCode(), u"1"_s);
    RecordSet stored(k.f.store, u"IDE"_s);
    stored.select(u"Code"_s, u"1"_s);
    QCOMPARE(stored.get(u"N"_s), k.screen->rawScores().at(0)); // the first subject is stored
}

void ChartsTest::coupleChartShowsBothSubjects()
{
    Keying k;
    QStringList answers(60, u"3"_s);
    answers[16] = QString(); // the second subject leaves item 17
    storeTestAnswers(k.f.store, u"2"_s, answers);
    k.f.dialogs.inputs.enqueue(u"1"_s);
    k.f.dialogs.inputs.enqueue(u"2"_s);
    k.click("Cmdzooji");
    QCOMPARE(k.f.dialogs.last()->title, u"خطا"_s); // the second subject's warning, as choose subject gives it
    QCOMPARE(k.f.dialogs.last()->text, u"شما به سوالات زير پاسخ نداده ايد \r\n\r\n 17  "_s);
    auto *chart = shownScreen<CoupleChartScreen>();
    QVERIFY(chart);
    QVERIFY(k.screen->isHidden());
    QCOMPARE(k.screen->chosenCode(), u"2"_s); // the second subject is the chosen one
    // The first subject's T scores above, the second one's (green) below.
    const QStringList firstT = NormTable::load(k.f.store).LookupTScores(QStringList(5, u"48"_s), u"مرد"_s);
    QCOMPARE(chart->chart().profile, firstT);
    QCOMPARE(chart->findChild<QLabel *>(u"LblT_1"_s)->text(), firstT.at(0));
    QCOMPARE(chart->findChild<QLabel *>(u"Lblkh_1"_s)->text(), k.screen->tScores().at(0));
    QCOMPARE(chart->chart().secondProfile, k.screen->tScores());
    const QString details = chart->detailsText();
    QVERIFY(details.startsWith(u"مشخصات آزمودني اول:\r\n"_s + u"كد آزمودني: 1  -  "_s));
    QVERIFY(details.contains(u"\r\nمشخصات آزمودني دوم:\r\nكد آزمودني: 2  -  "_s));
    QVERIFY(details.endsWith(u"\r\n"_s));
    QVERIFY(chart->findChild<QPushButton *>(u"Cmdprint"_s));
    QVERIFY(chart->findChild<QPushButton *>(u"Cmdword"_s));
    chart->close();
    QVERIFY(k.screen->isVisible());
}

void ChartsTest::validityWarningAndNormsWhereverScoresShow()
{
    Keying k;
    QString error;
    QVERIFY(storeSheet(k.f.store, u"2"_s, SheetCodes(60, 2), &error)); // one answer throughout
    k.f.dialogs.inputs.enqueue(u"2"_s);
    k.click("Command1");
    auto *panel = k.screen->findChild<QLabel *>(u"ValidityPanel"_s);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->text(), validityWarning(k.screen->chosen().validity));
    QCOMPARE(panel->toolTip(), validitySummary(k.screen->chosen().validity));
    QVERIFY(panel->height() >= panel->heightForWidth(panel->width())); // wrapped whole, in the window
    QVERIFY(panel->geometry().bottom() < k.screen->height());
    QVERIFY(!k.screen->chosen().validity.flags.isEmpty());

    k.click("Command5");
    auto *chart = shownScreen<SubjectChartScreen>();
    QCOMPARE(chart->chart().warnings, QStringList{validityWarning(k.screen->chosen().validity)});
    QVERIFY(chart->chart().normNote.startsWith(u"هنجار موقت: "_s));
    // The report paints the same chart.
    const ReportLayout report = ClientReport::profile(k.screen->chosen(), {}, {});
    QVERIFY(report.control(u"Section1"_s, u"Image2"_s)->drawing);
    // Red letters above the chart only where a warning stands.
    const auto redAbove = [](const ProfileChart &c) {
        const QImage image = drawn(c, ChartLook::Print);
        int red = 0;
        for (int y = 3; y < 22; ++y)
            for (int x = 260; x < 590; ++x) {
                const QColor colour = image.pixelColor(x, y);
                red += colour.red() > 150 && colour.green() < 80 && colour.blue() < 80;
            }
        return red;
    };
    QVERIFY(redAbove(chart->chart()) > 20);
    ProfileChart clean = chart->chart();
    clean.warnings.clear();
    QCOMPARE(redAbove(clean), 0);
    chart->close();
}

void ChartsTest::coupleStripCarriesBothWarningsInFull()
{
    SubjectScoring first, second;
    first.code = u"1"_s;
    second.code = u"2"_s;
    first.t = second.t = scores("50", "50", "50", "50", "50");
    first.validity = validityOf(QStringList(60, QString())); // nothing answered: the longest warning
    second.validity.flags = QStringList{u"naysaying"_s, u"longString"_s, u"neutral"_s};
    const ProfileChart chart = ClientReport::coupleChartOf(first, second);
    QCOMPARE(chart.warnings, (QStringList{validityWarning(first.validity, u"آزمودني اول"_s),
                                          validityWarning(second.validity, u"آزمودني دوم"_s)}));
    // Nothing is cut: the chart moves down until every line has its room.
    const int drop = Chart::warningDrop(chart);
    QVERIFY(drop >= 2 * 180);
    QCOMPARE(Chart::windowSize(chart), Chart::windowSize(ChartKind::Couple) + QSize(0, drop));
    const QImage image = drawn(chart, ChartLook::Print);
    const auto redRows = [&image](int from, int to) {
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 80 && c.blue() < 80) {
                    ++rows;
                    break;
                }
            }
        return rows;
    };
    // The strip (45 down in the couple chart) grows by the drop; nothing red below it.
    const int stripEnd = (45 + 45 + 270 + drop) / 15;
    QVERIFY(redRows(24, stripEnd) > 15); // the lines under the first
    QCOMPARE(redRows(stripEnd + 1, image.height()), 0);
    // The frame's top edge is black where it stood, lower by the drop.
    QCOMPARE(image.pixelColor((1575 + 495 + 600) / 15, (810 + 45 + drop) / 15), QColor(Qt::black));

    // The couple screen is as tall as its chart.
    MainWindowFixture f;
    CoupleChartScreen screen(f.context, first, second);
    QCOMPARE(screen.height(), Chart::pixelSize(chart).height());
    QVERIFY(screen.windowTitle().endsWith(u"1 / 2"_s));
}

void ChartsTest::printAndExportTakeTheSavedInterpretation()
{
    Keying k;
    k.f.dialogs.inputs.enqueue(u"1"_s);
    k.click("Command1");
    k.click("Command5");
    auto *chart = shownScreen<SubjectChartScreen>();
    chart->findChild<QPushButton *>(u"ComdTAF"_s)->click();
    chart->findChild<QPushButton *>(u"CmdTafneu"_s)->click();
    chart->findChild<QPushButton *>(u"Command3"_s)->click(); // saved
    chart->findChild<QPlainTextEdit *>(u"Txttaf1"_s)->setPlainText(u"نوشته اي که ذخيره نشده"_s);
    const QString saved = Interpretation::build(k.screen->tScores());

    chart->findChild<QPushButton *>(u"Cmdprint"_s)->click();
    QCOMPARE(k.f.dialogs.shownReports.size(), 1);
    const ReportLayout &report = k.f.dialogs.shownReports.first();
    const auto caption = [&report](const char *control) {
        return report.control(u"Section1"_s, QString::fromLatin1(control))->caption;
    };
    QCOMPARE(caption("Label8"), saved);
    QCOMPARE(caption("Label15"), u"1"_s);
    QCOMPARE(caption("Label16"), u"مريم احمدي"_s);
    QCOMPARE(caption("Label188"), u"1403/01/06"_s);
    for (int f = 0; f < 5; ++f)
        QCOMPARE(caption(qPrintable(u"Label%1"_s.arg(23 + f))), k.screen->tScores().at(f));
    QVERIFY(report.control(u"Section1"_s, u"Image2"_s)->drawing);
    QVERIFY(report.control(u"Section1"_s, u"Image4"_s)->picture.isNull()); // the logo flag is off

    // The Word document: the picture beside the data, the document in the home folder, opened.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    chart->findChild<QPushButton *>(u"Cmdword"_s)->click();
    qputenv("HOME", oldHome);
    const QString document = QDir(home.path()).filePath(u" ZEP60pic.docx"_s);
    QVERIFY(QFile::exists(document));
    QVERIFY(QFile::exists(k.f.folder.filePath(u"1.bmp"_s)));
    QCOMPARE(QImage(k.f.folder.filePath(u"1.bmp"_s)).size(), QSize(593, 529));
    QCOMPARE(k.f.dialogs.openedAddresses.last(), QUrl::fromLocalFile(document));
    QCOMPARE(k.f.dialogs.last()->title, u"پيام"_s);
    // The message names the file, on a left-to-right line of its own.
    QCOMPARE(k.f.dialogs.last()->text, u"فايل شما ساخته شد:\n\u2066"_s + document + u"\u2069"_s);
}

void ChartsTest::wordExportAsksBeforeReplacingADocument_data()
{
    using Answer = Dialogs::Answer;
    QTest::addColumn<QStringList>("earlier");          // documents in the home folder before
    QTest::addColumn<QList<Answer>>("answers");        // to "replace it?"; none left: No, the default
    QTest::addColumn<QStringList>("chosen");           // names given to the save dialog; empty: cancel
    QTest::addColumn<QString>("written");              // where the document ends; empty: nowhere
    QTest::addColumn<int>("questions");
    const QString usual = u" ZEP60pic.docx"_s;
    QTest::newRow("replaced when the user says so") << QStringList{usual} << QList<Answer>{Answer::Yes} << QStringList() << usual << 1;
    QTest::newRow("kept: another name") << QStringList{usual} << QList<Answer>{Answer::No} << QStringList{u"other.docx"_s}
                                        << u"other.docx"_s << 1;
    QTest::newRow("kept by default: a name without its suffix") << QStringList{usual} << QList<Answer>() << QStringList{u"other"_s}
                                                                << u"other.docx"_s << 1;
    QTest::newRow("that name is taken too: asked again, then cancelled")
        << QStringList{usual, u"other.docx"_s} << QList<Answer>{Answer::No, Answer::No} << QStringList{u"other"_s, QString()}
        << QString() << 2;
    QTest::newRow("kept, the save dialog cancelled") << QStringList{usual} << QList<Answer>{Answer::No} << QStringList{QString()}
                                                     << QString() << 1;
}

// A document that exists is replaced only when the user says so (No by default); else the
// document goes where the save dialog says, or nowhere, and every earlier one stays as it was.
void ChartsTest::wordExportAsksBeforeReplacingADocument()
{
    QFETCH(QStringList, earlier);
    QFETCH(QList<Dialogs::Answer>, answers);
    QFETCH(QStringList, chosen);
    QFETCH(QString, written);
    QFETCH(int, questions);
    QTemporaryDir home;
    const QDir folder(home.path());
    for (const QString &name : earlier) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("an earlier client's document") > 0);
    }
    Keying k;
    k.f.dialogs.inputs.enqueue(u"1"_s);
    k.click("Command1");
    k.click("Command5");
    auto *chart = shownScreen<SubjectChartScreen>();
    QVERIFY(chart);
    k.f.dialogs.shown.clear();
    for (Dialogs::Answer answer : answers)
        k.f.dialogs.answers.enqueue(answer);
    for (const QString &name : chosen)
        k.f.dialogs.fileNames.enqueue(name.isEmpty() ? QString() : folder.filePath(name));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    chart->findChild<QPushButton *>(u"Cmdword"_s)->click();
    qputenv("HOME", oldHome);

    int asked = 0;
    bool told = false;
    for (const ScriptedDialogs::Shown &shown : std::as_const(k.f.dialogs.shown)) {
        told = told || shown.text.startsWith(u"فايل شما ساخته شد"_s);
        if (shown.kind == ScriptedDialogs::Kind::Message && shown.buttons == Dialogs::Buttons::YesNoSafe) {
            QCOMPARE(shown.icon, Dialogs::Icon::Question);
            QVERIFY2(shown.text.contains(folder.filePath(earlier.first())) || shown.text.contains(folder.filePath(u"other.docx"_s)),
                     qPrintable(shown.text));
            ++asked;
        } else if (shown.kind == ScriptedDialogs::Kind::SaveFile) {
            QCOMPARE(shown.filter, u"Word (*.docx)"_s);
        }
    }
    QCOMPARE(asked, questions);
    QCOMPARE(told, !written.isEmpty());
    QVERIFY(k.f.dialogs.answers.isEmpty() && k.f.dialogs.fileNames.isEmpty());
    for (const QString &name : earlier) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray start = file.read(2);
        QCOMPARE(start == "PK", name == written); // a .docx is a zip package
    }
    if (written.isEmpty()) {
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), earlier.size());
        QVERIFY(k.f.dialogs.openedAddresses.isEmpty());
    } else {
        QFile document(folder.filePath(written));
        QVERIFY(document.open(QIODevice::ReadOnly));
        QCOMPARE(document.read(2), QByteArray("PK"));
        QCOMPARE(k.f.dialogs.openedAddresses.last(), QUrl::fromLocalFile(folder.filePath(written)));
        QVERIFY(k.f.dialogs.last()->text.contains(folder.filePath(written)));
    }
}

void ChartsTest::coupleReportHidesTheSingleSubjectItems()
{
    const ProfileChart couple{ChartKind::Couple, scores("50", "50", "50", "50", "50"), scores("40", "40", "40", "40", "40"), {}};
    const ReportLayout report = ClientReport::couple(couple, u"مشخصات"_s, {});
    const QStringList single = {u"Label2"_s,  u"Label3"_s,  u"Label4"_s,  u"Label6"_s,  u"Label7"_s,   u"Label10"_s,
                                u"Label11"_s, u"Label12"_s, u"Label13"_s, u"Label17"_s, u"Label18"_s,  u"Label187"_s,
                                u"Label8"_s,  u"Label15"_s, u"Label16"_s, u"Label19"_s, u"Label20"_s,  u"Label21"_s,
                                u"Label22"_s, u"Label23"_s, u"Label24"_s, u"Label25"_s, u"Label26"_s,  u"Label27"_s,
                                u"Label188"_s};
    for (const QString &name : single)
        QVERIFY2(!report.control(u"Section1"_s, name)->visible, qPrintable(name));
    QCOMPARE(report.control(u"Section1"_s, u"Label14"_s)->caption, u"مشخصات"_s);
    // A single subject's report that follows shows every item again.
    const ReportLayout next = ClientReport::profile({}, {}, {});
    for (const QString &name : single)
        QVERIFY2(next.control(u"Section1"_s, name)->visible, qPrintable(name));
}

void ChartsTest::longInterpretationRunsOntoASecondPage()
{
    // The longest stock interpretation: every factor at its longest paragraph, opened by the
    // longest caveat, under the chart of a protocol that raised every warning.
    QStringList t;
    for (Factor f : kFactors) {
        Interpretation::Level longest = Interpretation::Level::High;
        for (auto level : {Interpretation::Level::Average, Interpretation::Level::Low})
            if (Interpretation::paragraph(f, level).size() > Interpretation::paragraph(f, longest).size())
                longest = level;
        t << (longest == Interpretation::Level::High ? u"60"_s : longest == Interpretation::Level::Average ? u"50"_s : u"30"_s);
    }
    SubjectScoring subject;
    subject.code = u"12"_s;
    subject.subject.firstName = u"مريم"_s;
    subject.subject.lastName = u"احمدي"_s;
    subject.t = t;
    subject.validity.flags = QStringList{u"unanswered"_s, u"N"_s,          u"E"_s,         u"O"_s,      u"A"_s,
                                         u"C"_s,          u"acquiescence"_s, u"naysaying"_s, u"longString"_s, u"neutral"_s};
    const QString longest = Interpretation::build(t, validityCaveat(subject.validity));
    QVERIFY(longest.size() > 1600);
    QCOMPARE(ReportRenderer(ClientReport::profile(subject, longest, {})).pageCount(), 1);
    QTemporaryDir folder;
    const QString onePage = folder.filePath(u"one.pdf"_s);
    QString error;
    QVERIFY2(writeReportPdf(ClientReport::profile(subject, longest, {}), onePage, &error), qPrintable(error));
    QProcess info;
    info.start(u"pdfinfo"_s, {onePage});
    QVERIFY(info.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));

    // Lengthened by the clinician past the page, the text runs on; the next page says whose it is.
    const ReportLayout report = ClientReport::profile(subject, longest + u"\r\n"_s + longest, {});
    const ReportRenderer renderer(report);
    QCOMPARE(renderer.pageCount(), 2);
    QCOMPARE(renderer.continuationLine(0), QString());
    QCOMPARE(renderer.continuationLine(1), u"كد آزمودني: 12  -  مريم احمدي  -  صفحه ۲ از ۲"_s);
    // The second page carries the header, then the text's end, under no detail but the page footer.
    const QImage second = renderer.pages(48).at(1);
    const auto dark = [&second](int from, int to) {
        int count = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < second.width(); ++x)
                count += second.pixelColor(x, y).lightness() < 128;
        return count;
    };
    const int marginPx = ReportRenderer::kMargin * 48 / 1440;
    QVERIFY(dark(marginPx, marginPx + ReportRenderer::kContinuationHeight * 48 / 1440) > 50);
    QVERIFY(dark(marginPx + ReportRenderer::kContinuationHeight * 48 / 1440, 300) > 100);
}

void ChartsTest::pictureFileStaysInTheProgramFolder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"12"_s << u"12.bmp"_s;
    QTest::newRow("up and out") << u"../x"_s << u"___x.bmp"_s;
    QTest::newRow("just up") << u".."_s << u"__.bmp"_s;
    QTest::newRow("a folder") << u"a/b"_s << u"a_b.bmp"_s;
    QTest::newRow("hidden") << u".x"_s << u"_.x.bmp"_s;
    QTest::newRow("forbidden characters") << u"c:*?"_s << u"c___.bmp"_s;
    QTest::newRow("longer than a file name") << QString(10000, u'ک') << QString(); // its start and a hash
}

void ChartsTest::pictureFileStaysInTheProgramFolder()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString path = ClientReport::pictureFile(folder.path(), code);
    if (!name.isEmpty())
        QCOMPARE(QFileInfo(path).fileName(), name);
    QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    QString error;
    QVERIFY2(ClientReport::exportDocument(folder.path(), code, {ChartKind::Single, scores("50", "50", "50", "50", "50"), {}, {}},
                                          u"متن"_s, folder.filePath(u"d.docx"_s), &error),
             qPrintable(error));
    QVERIFY(QFile::exists(path));
}

VELMAR_GUI_TEST_MAIN(ChartsTest)
#include "tst_charts.moc"
