/*
 * Exercises the scoring path from answers to exported files: the raw-score rule over 60 answers in
 * five factors, validity indicators, T-score lookup in a norm table, the keying screen's
 * choose-subject flow driven by scripted dialogs, and results export to .csv, .xlsx, .sav and .dta
 * files. Most tests open a fresh DataStore in a TestFolder, replace its norms with useTestNorms so
 * that men's T is raw + 100 and women's is raw + 200, register subjects, store answers and then
 * score them. Exported files are read back by Python scripts in a child process and compared cell
 * by cell with the rows that ResultsExport::forEachRow yields. Factors follow item order: item k
 * belongs to the (k − 1) mod 5th of N, E, O, A, C, so items 1, 6, 11 and 16 are all N.
 */
#include "base/Messages.h"
#include "core/capture/AnswersRow.h"
#include "core/capture/KeyingTables.h"
#include "core/exports/ResultsExport.h"
#include "core/exports/StatisticsFiles.h"
#include "core/reports/Interpretation.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/RawScores.h"
#include "core/scoring/SubjectScoring.h"
#include "core/scoring/Validity.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"
#include "FileSizeLimit.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "screens/scoring/KeyingScreen.h"
#include "TestSubjects.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::FileSizeLimit;
using velmar::test::MainWindowFixture;
using velmar::test::ScriptedDialogs;
using velmar::test::TestFolder;
using velmar::test::registerTestSubject;
using velmar::test::storeTestAnswers;
using velmar::test::testSubject;

namespace {

// Builds a sheet of 60 answers, one per item, all holding the same text; tests then overwrite
// single entries, with item k at index k − 1.
QStringList items(const QString &fill)
{
    return QStringList(60, fill);
}

// A norm table of the test's own whose men's and women's columns differ: men = raw + 100,
// women = raw + 200, for raw scores 0..47 (no row for 48).
void useTestNorms(DataStore &store)
{
    // Empties PPP first so only these 48 rows exist; raw 48, a full factor of twelve 4s, then
    // finds no T score, which several tests rely on.
    QSqlQuery q(store.connection(StoreFile::Norms));
    QVERIFY(q.exec(u"DELETE FROM PPP"_s));
    RecordSet norms(store, u"PPP"_s);
    // Each row's Code is the raw score as text, and each factor has an M and an F column; for
    // example, raw 12 gets NM = 112 and NF = 212.
    for (int raw = 0; raw < 48; ++raw) {
        norms.add();
        norms.set(u"Code"_s, QString::number(raw));
        for (const char *f : {"N", "E", "O", "A", "C"}) {
            norms.set(QString::fromLatin1(f) + u'M', QString::number(raw + 100));
            norms.set(QString::fromLatin1(f) + u'F', QString::number(raw + 200));
        }
        // A QVERIFY here returns only from this helper, so the caller carries on with the failure
        // already recorded.
        QVERIFY(norms.commit());
    }
}

// Reads the five raw-score fields of the IDE row with this Code, in N, E, O, A, C order; a subject
// whose scores were never stored gives five empty strings, as scoresThatCannotBeStoredAreReported
// expects.
QStringList rawStored(DataStore &store, const QString &code)
{
    RecordSet subject(store, u"IDE"_s);
    subject.select(u"Code"_s, code);
    QStringList raw;
    for (const char *f : {"N", "E", "O", "A", "C"})
        raw << subject.get(QString::fromLatin1(f));
    return raw;
}

// Fixture for the keying-screen tests: it starts the main window, installs the test norms and
// shows a KeyingScreen built on the same context, so subjects registered later through f.store are
// visible to the screen.
struct OpenKeyingScreen {
    MainWindowFixture f;
    std::unique_ptr<KeyingScreen> screen;

    OpenKeyingScreen()
    {
        // qFatal is used because a constructor cannot report a QVERIFY failure, and a failed
        // start-up leaves nothing to test.
        if (!f.window->startUp())
            qFatal("start-up failed");
        useTestNorms(f.store);
        screen = std::make_unique<KeyingScreen>(f.context);
        screen->show();
    }
    void choose(const QString &code)
    {
        // The code is queued before the click because Command1 opens the input dialog, which the
        // scripted dialogs answer from this queue; an empty string stands for an empty or
        // cancelled entry.
        f.dialogs.inputs.enqueue(code);
        screen->findChild<QPushButton *>(u"Command1"_s)->click();
    }
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        // Finds the widget by object name under the screen and casts it to T; T defaults to
        // QWidget for visibility checks.
        return velmar::test::findControl<T>(screen.get(), name);
    }
};

} // namespace

// Qt Test runs each private slot as a test; each _data slot fills a table, and the slot of the
// same name runs once per row.
class ScoringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawScoreRule_data();
    void rawScoreRule();
    void unansweredWarningText();
    void validityIndicators_data();
    void validityIndicators();
    void tScoreLookup_data();
    void tScoreLookup();
    void tScoreLookupTakesTheRawScoreTextExactly();
    void descriptionLineLetterForLetter();

    void missingAnswersCountNeutralUntilTheFactorIsWithheld_data();
    void missingAnswersCountNeutralUntilTheFactorIsWithheld();
    void chooseSubjectScoresStoresAndLooksUp();
    void chooseSubjectRefusals_data();
    void chooseSubjectRefusals();
    void scoresThatCannotBeStoredAreReported();
    void damagedAnswersAreAnErrorNotNoSubject();
    void subjectPanelSavesAndReportsFailure();
    void helpPanelAndExit();

    void exportReadsBackAsStored_data();
    void exportReadsBackAsStored();
    void exportThatCannotBeWrittenLeavesNoFile();
    void csvFormulaCells_data();
    void csvFormulaCells();
    void statisticsFilesReadBack_data();
    void statisticsFilesReadBack();
    void longTextsInASavFileKeepTheirVariablesApart();
    void exportSelectionBindsItsValues();
};

void ScoringTest::rawScoreRule_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("raw");
    // Twelve items per factor, so all 0 gives 0 and all 4 gives 12 × 4 = 48 in each factor.
    QTest::newRow("all 0") << items(u"0"_s) << QStringList(5, u"0"_s);
    QTest::newRow("all 4") << items(u"4"_s) << QStringList(5, u"48"_s);
    // Every other item is empty, so N has eleven blanks and is withheld; its sum counts only its
    // one answered item, 3.5, and factors with nothing answered sum to 0.
    QStringList half = items(QString());
    half[0] = u"3.5"_s;
    QTest::newRow("3.5 counts 3.5") << half << QStringList{u"3.5"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    QStringList tenths = items(QString());
    // N gets items 1 and 6, so 0.1 + 0.2 must print as 0.3 with no floating-point tail; E's
    // 0.000001 must stay in plain digits rather than exponent form.
    tenths[0] = u"0.1"_s; // N
    tenths[5] = u"0.2"_s; // N
    tenths[1] = u"0.000001"_s; // E: small, still plain digits
    QTest::newRow("fractions without binary noise")
        << tenths << QStringList{u"0.3"_s, u"0.000001"_s, u"0"_s, u"0"_s, u"0"_s};
    // Each factor has eleven 1s plus one odd entry. E's blank counts as the neutral 2, giving 13.
    // O's x adds nothing, giving 11. A's leading blank still reads as 2, giving 13. C's 3abc reads
    // as 3, giving 14.
    QStringList odd = items(u"1"_s);
    odd[1] = QString();  // E: empty, counted neutral
    odd[2] = u"x"_s;     // O: non-numeric
    odd[3] = u" 2"_s;    // A: leading blank
    odd[4] = u"3abc"_s;  // C: leading number
    QTest::newRow("empty and non-numeric") << odd << QStringList{u"12"_s, u"13"_s, u"11"_s, u"13"_s, u"14"_s};
    // Items 57 to 60 are one each of E, O, A and C, so each of those factors gets one neutral 2 in
    // place of a 4: 44 + 2 = 46.
    QStringList tail = items(u"4"_s);
    for (int item = 57; item <= 60; ++item)
        tail[item - 1] = QString();
    QTest::newRow("57 to 60 unanswered") << tail << QStringList{u"48"_s, u"46"_s, u"46"_s, u"46"_s, u"46"_s};
    // Three blanks in a factor still count neutral; a fourth withholds it, and its sum counts
    // the answered items alone.
    QStringList three = items(u"4"_s), four = items(u"4"_s);
    // With three blanks in N the sum is 9 × 4 + 3 × 2 = 42; with the fourth blank only the eight
    // answered items count, giving 8 × 4 = 32.
    for (int item : {1, 6, 11})
        three[item - 1] = four[item - 1] = QString();
    four[15] = QString(); // item 16: N's fourth blank
    QTest::newRow("three blanks in N") << three << QStringList{u"42"_s, u"48"_s, u"48"_s, u"48"_s, u"48"_s};
    QTest::newRow("four blanks in N") << four << QStringList{u"32"_s, u"48"_s, u"48"_s, u"48"_s, u"48"_s};
}

void ScoringTest::rawScoreRule()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, raw);
    // Compares texts, not numbers, so the formatting of 3.5 or 0.3 is part of the rule.
    QCOMPARE(rawScoreTexts(answers), raw);
}

void ScoringTest::unansweredWarningText()
{
    QStringList answers = items(u"2"_s);
    answers[2] = QString();
    answers[16] = QString();
    // Item numbers are 1-based: indices 2 and 16 are reported as items 3 and 17, in ascending
    // order.
    const QList<int> missing = unansweredItems(answers);
    QCOMPARE(missing, (QList<int>{3, 17}));
    // The message is followed by two CRLFs, then each item number written as a space, the number
    // and two spaces.
    QCOMPARE(unansweredWarning(missing), u"شما به سوالات زير پاسخ نداده ايد \r\n\r\n 3   17  "_s);
}

// Stored items for answers as given: sheet codes 1..5, 0 for none.
QStringList storedFor(const QList<int> &given)
{
    // An item past the end of given reads as 0 through QList::value; an answer for which
    // keyedAnswer yields nothing becomes an empty string, which is how no answer is stored.
    QStringList stored;
    for (int item = 1; item <= 60; ++item) {
        const auto keyed = Keying::keyedAnswer(item, given.value(item - 1));
        stored << (keyed ? QString::number(*keyed) : QString());
    }
    return stored;
}

QList<int> cycle(const QList<int> &pattern)
{
    QList<int> given;
    // Repeats the pattern over the 60 items, so {1, 5} gives 1, 5, 1, 5 and so on; the pattern
    // must not be empty, since i % 0 is undefined.
    for (int i = 0; i < 60; ++i)
        given << pattern.at(i % pattern.size());
    return given;
}

void ScoringTest::validityIndicators_data()
{
    QTest::addColumn<QList<int>>("given");
    QTest::addColumn<QList<int>>("figures"); // unanswered, agree, disagree, longest run, neutral
    QTest::addColumn<QStringList>("flags");
    // 60 items are eight full cycles of seven plus 1, 2, 3, 4. Agree (4 or 5) is 8 × 3 + 1 = 25,
    // disagree (1 or 2) is 8 × 3 + 2 = 26, neutral is 8 + 1 = 9. No two neighbours are equal, so
    // the longest run is 1.
    QTest::newRow("clean") << cycle({1, 2, 3, 4, 5, 4, 2}) << QList<int>{0, 25, 26, 1, 9} << QStringList();
    QTest::newRow("all 2") << cycle({2}) << QList<int>{0, 0, 60, 60, 0} << QStringList{u"naysaying"_s, u"longString"_s};
    QTest::newRow("all 5") << cycle({5}) << QList<int>{0, 60, 0, 60, 0} << QStringList{u"acquiescence"_s, u"longString"_s};
    // Short of agreement for want of answers is no disagreement.
    QTest::newRow("sixty 3s") << cycle({3}) << QList<int>{0, 0, 0, 60, 60} << QStringList{u"longString"_s, u"neutral"_s};
    // Blanks form no run, so the longest run is 0; every factor has twelve blanks, more than its
    // three allowed, so each factor letter is flagged as well as unanswered.
    QTest::newRow("all blank") << cycle({0}) << QList<int>{60, 0, 0, 0, 0}
                               << QStringList{u"unanswered"_s, u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s};
    // 45 of 60 answers leaning one way raise acquiescence or naysaying; the even 30/30 split in
    // the alternating row raises neither.
    QTest::newRow("45 agree") << cycle({4, 5, 4, 1}) << QList<int>{0, 45, 15, 1, 0} << QStringList{u"acquiescence"_s};
    QTest::newRow("45 disagree") << cycle({1, 2, 1, 5}) << QList<int>{0, 15, 45, 1, 0} << QStringList{u"naysaying"_s};
    QTest::newRow("alternating") << cycle({1, 5}) << QList<int>{0, 30, 30, 1, 0} << QStringList();
    // Blanking the first eleven items of a 2, 4 alternation leaves items 12 to 60: 25 fours and 24
    // twos. Unanswered is raised with 11 and with 10 blanks but not with 9, so ten blanks is the
    // threshold.
    QList<int> eleven = cycle({2, 4});
    for (int i = 0; i < 11; ++i)
        eleven[i] = 0;
    QTest::newRow("11 missing") << eleven << QList<int>{11, 25, 24, 1, 0} << QStringList{u"unanswered"_s};
    QList<int> ten = cycle({2, 4});
    for (int i = 0; i < 10; ++i)
        ten[i] = 0;
    QTest::newRow("10 missing") << ten << QList<int>{10, 25, 25, 1, 0} << QStringList{u"unanswered"_s};
    ten[0] = 2;
    QTest::newRow("9 missing") << ten << QList<int>{9, 25, 26, 1, 0} << QStringList();
    // Four blanks, all in N, stay below the overall threshold but withhold N, so only N is
    // flagged; agree and disagree each lose two.
    QList<int> inN = cycle({2, 4});
    for (int item : {1, 6, 11, 16})
        inN[item - 1] = 0;
    QTest::newRow("4 missing in N") << inN << QList<int>{4, 28, 28, 1, 0} << QStringList{u"N"_s};
    // Item 10 blank splits the 4s into runs of 9 and 50; the longer run still raises longString,
    // and the blank counts once as unanswered.
    QList<int> broken = cycle({4});
    broken[9] = 0; // a run of 9, a gap, then 50
    QTest::newRow("a gap breaks the run") << broken << QList<int>{1, 59, 0, 50, 0}
                                          << QStringList{u"acquiescence"_s, u"longString"_s};
}

void ScoringTest::validityIndicators()
{
    QFETCH(QList<int>, given);
    QFETCH(QList<int>, figures);
    QFETCH(QStringList, flags);
    // The given choices are first turned into stored items, so validityOf is tested on what the
    // store holds.
    const ValidityIndicators v = validityOf(storedFor(given));
    QCOMPARE((QList<int>{v.unanswered, v.agree, v.disagree, v.longestRun, v.neutral}), figures);
    QCOMPARE(v.flags, flags);
    // The labels say which way the answers lean; the summary gives both counts.
    const QString warning = validityWarning(v);
    // The warning is empty exactly when nothing is flagged, and each lean's label appears only
    // when its own flag is raised.
    QCOMPARE(warning.isEmpty(), flags.isEmpty());
    QCOMPARE(warning.contains(u"موافقت بيش از اندازه"_s), flags.contains(u"acquiescence"_s));
    QCOMPARE(warning.contains(u"مخالفت بيش از اندازه"_s), flags.contains(u"naysaying"_s));
    QVERIFY(validitySummary(v).contains(u"موافق: %1"_s.arg(v.agree)));
    QVERIFY(validitySummary(v).contains(u"مخالف: %1"_s.arg(v.disagree)));
    // A new interpretation of a flagged protocol opens with the caveat, in the strip's words.
    const QString caveat = validityCaveat(v);
    QCOMPARE(caveat.isEmpty(), flags.isEmpty());
    QVERIFY(caveat.contains(warning));
    // With a caveat, the first CRLF-separated line of the interpretation is the caveat; without
    // one, it is the plain build's first line. In both cases the plain interpretation follows in
    // full at the end.
    const QString built = Interpretation::build(QStringList(5, u"50"_s), caveat);
    QCOMPARE(built.section(u"\r\n"_s, 0, 0), flags.isEmpty() ? Interpretation::build(QStringList(5, u"50"_s)).section(u"\r\n"_s, 0, 0) : caveat);
    QVERIFY(built.endsWith(Interpretation::build(QStringList(5, u"50"_s))));
}

void ScoringTest::tScoreLookup_data()
{
    QTest::addColumn<QStringList>("raw");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QStringList>("t");
    // Raw 48 has no norm row, so its T is always empty; men read the M columns (raw + 100) and
    // women the F columns (raw + 200).
    const QStringList raw{u"12"_s, u"20"_s, u"0"_s, u"47"_s, u"48"_s};
    QTest::newRow("men") << raw << u"مرد"_s << QStringList{u"112"_s, u"120"_s, u"100"_s, u"147"_s, QString()};
    QTest::newRow("women") << raw << u"زن"_s << QStringList{u"212"_s, u"220"_s, u"200"_s, u"247"_s, QString()};
    // The sex text must match exactly: a trailing blank, or no sex at all, leaves every T empty.
    QTest::newRow("trailing blank") << raw << u"مرد "_s << QStringList(5, QString());
    QTest::newRow("no sex") << raw << QString() << QStringList(5, QString());
    // 12.5 has no row and gets no T, while the whole numbers beside it are still found in the
    // women's column.
    QTest::newRow("fractional") << QStringList{u"12.5"_s, u"20"_s, u"0"_s, u"1"_s, u"2"_s} << u"زن"_s
                                << QStringList{QString(), u"220"_s, u"200"_s, u"201"_s, u"202"_s};
}

void ScoringTest::tScoreLookup()
{
    QFETCH(QStringList, raw);
    QFETCH(QString, sex);
    QFETCH(QStringList, t);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    useTestNorms(store);
    // Loads the norms fresh from the store after useTestNorms has rewritten them.
    QCOMPARE(NormTable::load(store).LookupTScores(raw, sex), t);
}

// Raw scores are found by their text: plain numbers by position, any other text (a clinic's own
// norms may have them) by itself, and the first row for a text wins.
void ScoringTest::tScoreLookupTakesTheRawScoreTextExactly()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    useTestNorms(store);
    RecordSet norms(store, u"PPP"_s);
    // These rows follow the 48 numeric ones and fill only the men's columns; the added 7 row comes
    // after the original raw-7 row.
    for (const auto &[code, t] : {std::pair{u"07"_s, u"907"_s}, std::pair{u"7.0"_s, u"970"_s},
                                  std::pair{u"7"_s, u"777"_s}, std::pair{u"2500"_s, u"925"_s}}) {
        norms.add();
        norms.set(u"Code"_s, code);
        for (const char *f : {"N", "E", "O", "A", "C"})
            norms.set(QString::fromLatin1(f) + u'M', t);
        QVERIFY(norms.commit());
    }
    const NormTable table = NormTable::load(store);
    // 7 still gives 107 from the earlier row, not 777; 07 and 7.0 match only their own rows; 2500
    // finds its added row; a leading blank finds nothing.
    QCOMPARE(table.LookupTScores({u"7"_s, u"07"_s, u"7.0"_s, u"2500"_s, u" 7"_s}, u"مرد"_s),
             (QStringList{u"107"_s, u"907"_s, u"970"_s, u"925"_s, QString()}));
    // Texts with no row, including 48 and the empty string, give empty T scores, while 47 and 0
    // still reach both ends of the table.
    QCOMPARE(table.LookupTScores({u"999"_s, u"48"_s, u"47"_s, u""_s, u"0"_s}, u"مرد"_s),
             (QStringList{QString(), QString(), u"147"_s, QString(), u"100"_s}));
}

void ScoringTest::descriptionLineLetterForLetter()
{
    // The whole line is compared character for character, so changing a label, the two-space dash
    // separators or the order of details fails this test.
    QCOMPARE(descriptionLine(testSubject(u"12"_s)),
             u"كد آزمودني: 12  -  نام و نام خانوادگي: مريم احمدي  -  سن: 34  -  جنس: زن  -  "
             u"وضعيت تاهل: متأهل  -  ميزان تحصيلات: کارشناسي"_s);
}

// Sheets of "3"s (keyed 2 or 2: 24 a factor in full) with blanks: each of a factor's first three
// blanks counts the neutral 2; a fourth withholds the factor, which then shows no score.
void ScoringTest::missingAnswersCountNeutralUntilTheFactorIsWithheld_data()
{
    QTest::addColumn<QList<int>>("blank");
    QTest::addColumn<QStringList>("raw");   // as computed and stored
    QTest::addColumn<QStringList>("shown"); // raw, then T, as screens and reports show them
    QTest::addColumn<QString>("noteOfN");
    QTest::addColumn<QStringList>("flags");
    // kWithheldScore is what screens and reports show for a withheld factor; the export writes an
    // empty cell in its place.
    const QString dash = kWithheldScore;
    // All answers store 2, so a full factor is 12 × 2 = 24 and a man's T is 124.
    QTest::newRow("no blank") << QList<int>{} << QStringList(5, u"24"_s)
                              << QStringList{u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s}
                              << QString() << QStringList();
    QTest::newRow("one in N") << QList<int>{1} << QStringList(5, u"24"_s)
                              << QStringList{u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s}
                              << u"۱ پاسخ خالي، خنثي شمرده شد"_s << QStringList();
    QTest::newRow("three in N") << QList<int>{1, 6, 11} << QStringList(5, u"24"_s)
                                << QStringList{u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s}
                                << u"۳ پاسخ خالي، خنثي شمرده شد"_s << QStringList();
    // With four blanks the stored raw of N is 16, the sum of its eight answered items, yet both
    // the shown raw and the shown T are the dash.
    QTest::newRow("four in N") << QList<int>{1, 6, 11, 16} << QStringList{u"16"_s, u"24"_s, u"24"_s, u"24"_s, u"24"_s}
                               << QStringList{dash, u"24"_s, u"24"_s, u"24"_s, u"24"_s, dash, u"124"_s, u"124"_s, u"124"_s, u"124"_s}
                               << u"۴ پاسخ خالي، نمره گزارش نشد"_s << QStringList{u"N"_s};
    // Items 1 to 5 and 56 to 60 give each factor two blanks, within its limit, so all scores stay
    // whole; ten blanks overall still raise unanswered.
    QTest::newRow("ten spread") << QList<int>{1, 2, 3, 4, 5, 56, 57, 58, 59, 60} << QStringList(5, u"24"_s)
                                << QStringList{u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"24"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s, u"124"_s}
                                << u"۲ پاسخ خالي، خنثي شمرده شد"_s << QStringList{u"unanswered"_s};
}

void ScoringTest::missingAnswersCountNeutralUntilTheFactorIsWithheld()
{
    QFETCH(QList<int>, blank);
    QFETCH(QStringList, raw);
    QFETCH(QStringList, shown);
    QFETCH(QString, noteOfN);
    QFETCH(QStringList, flags);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    useTestNorms(store);
    // Registered as a man, so T scores come from the M columns.
    registerTestSubject(store, testSubject(u"7"_s, u"مرد"_s));
    QStringList answers = items(u"2"_s);
    for (int item : blank)
        answers[item - 1] = QString();
    storeTestAnswers(store, u"7"_s, answers);

    // scoreSubject both computes and stores; the next two checks compare the computed raw scores
    // with the stored ones.
    const SubjectScoring scored = scoreSubject(store, NormTable::load(store), u"7"_s);
    QCOMPARE(scored.raw, raw);
    QCOMPARE(rawStored(store, u"7"_s), raw);
    // shownRaw and shownT have five entries each and are joined to match the ten-entry shown
    // column.
    QCOMPARE(scored.shownRaw() + scored.shownT(), shown);
    QCOMPARE(scored.unansweredNote(Factor::N), noteOfN);
    QStringList missingFlags = scored.validity.flags; // of missing answers; the one answer throughout raises others
    // Keeps only unanswered and the single-letter factor flags, dropping those raised by the
    // uniform answers.
    missingFlags.removeIf([](const QString &flag) { return flag != u"unanswered"_s && flag.size() != 1; });
    QCOMPARE(missingFlags, flags);
    // The export gives the same scores, a withheld factor's cells empty.
    QList<QStringList> rows;
    QString error;
    QVERIFY(ResultsExport::forEachRow(store, [&rows](const QStringList &row) { rows << row; }, &error));
    // Raw columns start at the N header entry and the five T columns follow them, so factor f's
    // raw is at rawColumn + f and its T at rawColumn + 5 + f.
    const qsizetype rawColumn = ResultsExport::header().indexOf(u"N"_s);
    for (int f = 0; f < 5; ++f) {
        const QString expected = shown.at(f) == kWithheldScore ? QString() : shown.at(f);
        QCOMPARE(rows.first().at(rawColumn + f), expected);
        QCOMPARE(rows.first().at(rawColumn + 5 + f), shown.at(5 + f) == kWithheldScore ? QString() : shown.at(5 + f));
    }
}

void ScoringTest::chooseSubjectScoresStoresAndLooksUp()
{
    OpenKeyingScreen k;
    registerTestSubject(k.f.store, testSubject(u"12"_s, u"مرد"_s));
    // All 1s with items 3 (O) and 57 (E) blank: those two factors score 11 + 2 = 13, the others
    // 12, and a man's T adds 100.
    QStringList answers = items(u"1"_s);
    answers[56] = QString(); // item 57: E
    answers[2] = QString();  // item 3: O
    storeTestAnswers(k.f.store, u"12"_s, answers);

    // The subject panel stays hidden until a subject is chosen.
    QVERIFY(k.control("Frame3")->isHidden());
    k.choose(u"12"_s);
    // Choosing shows three dialogs in order: the code input, a warning listing the blank items,
    // then an auto-closing notice that the scores were computed and stored.
    QCOMPARE(k.f.dialogs.shown.at(0).kind, ScriptedDialogs::Kind::Input);
    QCOMPARE(k.f.dialogs.shown.at(0).text, u" Enter Number "_s);
    QCOMPARE(k.f.dialogs.shown.at(0).title, u" کد آزمودني را وارد کنيد"_s);
    QCOMPARE(k.f.dialogs.shown.at(1).title, u"خطا"_s);
    QCOMPARE(k.f.dialogs.shown.at(1).icon, Dialogs::Icon::Warning);
    QCOMPARE(k.f.dialogs.shown.at(1).text, u"شما به سوالات زير پاسخ نداده ايد \r\n\r\n 3   57  "_s);
    QCOMPARE(k.f.dialogs.shown.at(2).kind, ScriptedDialogs::Kind::AutoClosing);
    QCOMPARE(k.f.dialogs.shown.at(2).text, u"اطلاعات با موفقيت محاسبه و ذخيره شد"_s);

    const QStringList raw{u"12"_s, u"13"_s, u"13"_s, u"12"_s, u"12"_s}; // E and O: one blank, counted 2
    QCOMPARE(k.screen->rawScores(), raw);
    QCOMPARE(k.control<QLineEdit>("TextE")->text(), u"13"_s);
    // The label carries the same note as unansweredNote, broken over two lines; a factor without
    // blanks has an empty label.
    QCOMPARE(k.control<QLabel>("UnansweredE")->text(), u"۱ پاسخ خالي،\nخنثي شمرده شد"_s);
    QCOMPARE(k.control<QLabel>("UnansweredN")->text(), QString());
    QCOMPARE(rawStored(k.f.store, u"12"_s), raw);
    QCOMPARE(k.screen->tScores(), (QStringList{u"112"_s, u"113"_s, u"113"_s, u"112"_s, u"112"_s}));
    QCOMPARE(k.screen->chosenCode(), u"12"_s);
    QVERIFY(k.screen->description().startsWith(u"كد آزمودني: 12  -  "_s));
    QVERIFY(k.control("Frame3")->isVisible());
    QVERIFY(k.control("Frame5")->isVisible());
    // Text10 and Text12 show the registered subject's details once the panel opens.
    QCOMPARE(k.control<QLineEdit>("Text10")->text(), u"مرد"_s);
    QCOMPARE(k.control<QLineEdit>("Text12")->text(), u"احمدي"_s);
}

void ScoringTest::chooseSubjectRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty or cancelled") << QString() << u"شما بايد شماره آزمودني مورد نظر را وارد كنيد"_s;
    QTest::newRow("unknown") << u"99"_s << u"فردي با اين مشخصات وجود ندارد"_s;
    QTest::newRow("registered, no answers row") << u"8"_s << u"فردي با اين مشخصات وجود ندارد"_s;
}

void ScoringTest::chooseSubjectRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    OpenKeyingScreen k;
    registerTestSubject(k.f.store, testSubject(u"12"_s));
    // Subject 8 is registered, but its Answer row is deleted, so it differs from an unknown code
    // only in being registered.
    storeTestAnswers(k.f.store, u"12"_s, items(u"2"_s));
    registerTestSubject(k.f.store, testSubject(u"8"_s));
    QSqlQuery(k.f.store.connection(StoreFile::Subjects)).exec(u"DELETE FROM Answer WHERE Code = '8'"_s);
    // 12 is chosen first, so each refusal is checked against a subject already on screen.
    k.choose(u"12"_s);
    const QStringList before = k.screen->tScores();

    // Clearing the recorded dialogs makes last() the refusal's own dialog.
    k.f.dialogs.shown.clear();
    k.choose(typed);
    QCOMPARE(k.f.dialogs.last()->text, message);
    QCOMPARE(k.f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);
    // Cancelled, the previous subject stays chosen; a code without answers hides the panels and
    // leaves no subject chosen, so view chart cannot open the one no longer shown.
    QCOMPARE(k.control("Frame3")->isVisible(), typed.isEmpty());
    // Command5 stays enabled only while a subject remains chosen, that is, only after a cancelled
    // entry.
    QCOMPARE(k.control("Command5")->isEnabled(), typed.isEmpty());
    QCOMPARE(k.screen->chosenCode(), typed.isEmpty() ? u"12"_s : QString());
    if (typed.isEmpty())
        QCOMPARE(k.screen->tScores(), before);
    // The subject panel keeps the chosen subject: details and scores never belong to two people.
    QCOMPARE(k.control<QLineEdit>("Text15")->text(), u"12"_s);
}

void ScoringTest::scoresThatCannotBeStoredAreReported()
{
    OpenKeyingScreen k;
    // Answers on file for a code nobody is registered under.
    storeTestAnswers(k.f.store, u"5"_s, items(u"3"_s));
    k.choose(u"5"_s);
    // Raw scores are still computed, 12 × 3 = 36 per factor, but with no registered subject an
    // error is shown and every T stays empty.
    QCOMPARE(k.screen->rawScores(), QStringList(5, u"36"_s));
    QCOMPARE(k.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(k.screen->tScores(), QStringList(5, QString()));

    registerTestSubject(k.f.store, testSubject(u"6"_s));
    storeTestAnswers(k.f.store, u"6"_s, items(u"3"_s));
    // From here on, writes to IDE fail, so storing subject 6's scores fails: a critical error, no
    // success notice, nothing stored, yet T scores of 36 + 200 = 236 from the F columns still
    // show.
    velmar::test::failWritesTo(k.f.store, StoreFile::Subjects, u"IDE"_s);
    k.f.dialogs.shown.clear();
    k.choose(u"6"_s);
    QCOMPARE(k.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(k.f.dialogs.last()->icon, Dialogs::Icon::Critical);
    for (const auto &shown : k.f.dialogs.shown)
        QVERIFY(shown.text != u"اطلاعات با موفقيت محاسبه و ذخيره شد"_s);
    QCOMPARE(rawStored(k.f.store, u"6"_s), QStringList(5, QString()));
    QCOMPARE(k.screen->tScores(), QStringList(5, u"236"_s)); // the rest of the path goes on
}

void ScoringTest::damagedAnswersAreAnErrorNotNoSubject()
{
    OpenKeyingScreen k;
    registerTestSubject(k.f.store, testSubject(u"12"_s));
    storeTestAnswers(k.f.store, u"12"_s, items(u"2"_s));
    k.choose(u"12"_s);
    // Keeps the scoring shown before the Answer table is damaged, to compare after the failed
    // second choice.
    const SubjectScoring before = k.screen->chosen();
    // With the Answer table damaged, choosing the same code must give a critical read failure, not
    // the no-such-subject refusal, and must leave the earlier scores and panel in place.
    velmar::test::damageTable(k.f.store, StoreFile::Subjects, u"Answer"_s);

    k.f.dialogs.shown.clear();
    k.choose(u"12"_s);
    QCOMPARE(k.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(k.f.dialogs.last()->icon, Dialogs::Icon::Critical);
    QVERIFY(k.f.dialogs.last()->text.startsWith(Messages::readFailed()));
    QCOMPARE(k.screen->tScores(), before.t);
    QVERIFY(k.control("Frame3")->isVisible());
}

void ScoringTest::subjectPanelSavesAndReportsFailure()
{
    OpenKeyingScreen k;
    registerTestSubject(k.f.store, testSubject(u"12"_s));
    storeTestAnswers(k.f.store, u"12"_s, items(u"2"_s));
    k.choose(u"12"_s);
    // Combo1 holds marital status and starts at the registered value.
    auto *marital = k.control<QComboBox>("Combo1");
    QCOMPARE(marital->currentText(), u"متأهل"_s);
    marital->setCurrentIndex(marital->findText(u"بيوه"_s));
    // QComboBox emits activated only for user choices, not for setCurrentIndex, so the test emits
    // it to run the screen's handler.
    Q_EMIT marital->activated(marital->currentIndex());
    // Command8 saves the panel's details into the subject's IDE row.
    k.control<QPushButton>("Command8")->click();
    QCOMPARE(k.f.dialogs.last()->text, u"ذخيره شد"_s);
    RecordSet subject(k.f.store, u"IDE"_s);
    subject.select(u"Code"_s, u"12"_s);
    QCOMPARE(subject.get(u"Taahol"_s), u"بيوه"_s);

    // With IDE writes failing, saving reports an error and the typed text stays in Text7 rather
    // than being reset from the store.
    velmar::test::failWritesTo(k.f.store, StoreFile::Subjects, u"IDE"_s);
    auto *education = k.control<QLineEdit>("Text7");
    education->selectAll();
    QTest::keyClicks(education, u"PhD"_s);
    k.control<QPushButton>("Command8")->click();
    QCOMPARE(k.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(education->text(), u"PhD"_s);
}

void ScoringTest::helpPanelAndExit()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    registerTestSubject(f.store, testSubject(u"1"_s));
    // Command3 hides the main window and opens the keying screen; while the main window is hidden,
    // closing it is quiet.
    f.control<QPushButton>("Command3")->click();
    QVERIFY(f.window->isHidden());
    QCOMPARE(f.window->onClose(), MainWindow::OnClose::CloseQuietly);
    KeyingScreen *keying = nullptr;
    // The keying screen is its own top-level widget, found as the visible KeyingScreen among all
    // top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<KeyingScreen *>(w); candidate && candidate->isVisible())
            keying = candidate;
    QVERIFY(keying);

    QWidget *help = keying->findChild<QWidget *>(u"Frame2"_s);
    QVERIFY(help->isHidden());
    keying->findChild<QPushButton *>(u"Command2"_s)->click();
    QVERIFY(help->isVisible());
    auto *text = keying->findChild<QPlainTextEdit *>(u"Text4"_s);
    // The help text is helpLines joined by newlines, plus one trailing newline.
    QCOMPARE(text->toPlainText(), KeyingScreen::helpLines().join(u'\n') + u'\n');
    // Green whatever the skin, and every line flush right: all lines end at one right edge.
    const QImage shot = text->viewport()->grab().toImage();
    QList<int> lineEnds;
    int green = 0, end = -1, blankRows = 0;
    // Scans the viewport row by row, tracking the rightmost green pixel of the current text line
    // to find where each line ends.
    for (int y = 0; y < shot.height(); ++y) {
        int rowEnd = -1;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel counts as green text when green is above 140 and red and blue are both below
            // 100.
            if (c.green() > 140 && c.red() < 100 && c.blue() < 100) {
                ++green;
                rowEnd = x;
            }
        }
        if (rowEnd >= 0) {
            end = qMax(end, rowEnd);
            blankRows = 0;
        } else if (end >= 0 && ++blankRows > 4) { // the gap between two lines
            lineEnds << end;
            end = -1;
        }
    }
    QVERIFY(green > 500);
    QVERIFY(lineEnds.size() >= 4);
    // Every recorded line end must lie within 12 pixels of the first, so all lines are flush
    // right.
    for (int lineEnd : lineEnds)
        QVERIFY2(lineEnds.first() - lineEnd <= 12 && lineEnd - lineEnds.first() <= 12,
                 qPrintable(u"%1 / %2"_s.arg(lineEnd).arg(lineEnds.first())));
    QCOMPARE(KeyingScreen::helpLines().size(), 9);
    keying->findChild<QPushButton *>(u"Command7"_s)->click();
    QVERIFY(help->isHidden());

    // The QPointer becomes null once the screen is deleted; QTRY_VERIFY keeps the event loop
    // running so a deferred deletion can happen.
    QPointer<KeyingScreen> guard(keying);
    keying->findChild<QPushButton *>(u"Command4"_s)->click();
    QVERIFY(f.window->isVisible());
    QTRY_VERIFY(guard.isNull()); // unloaded
}

void ScoringTest::exportReadsBackAsStored_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("csv") << u"results.csv"_s;
    QTest::newRow("xlsx") << u"results.xlsx"_s;
}

void ScoringTest::exportReadsBackAsStored()
{
    QFETCH(QString, file);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    useTestNorms(store);
    registerTestSubject(store, testSubject(u"12"_s, u"مرد"_s));
    // A code with a comma and quotes, which the CSV must quote and escape.
    registerTestSubject(store, testSubject(u"a,\"b\""_s, u"زن"_s)); // a code that needs quoting
    registerTestSubject(store, testSubject(u"3"_s));
    QStringList answers = items(u"1"_s);
    answers[0] = QString();
    storeTestAnswers(store, u"12"_s, answers);
    storeTestAnswers(store, u"a,\"b\""_s, items(u"4"_s));
    const NormTable norms = NormTable::load(store);
    // Each subject's scores must be stored before the export reads them, including subject 3, who
    // has no answers.
    for (const QString &code : {u"12"_s, u"a,\"b\""_s, u"3"_s})
        QCOMPARE(scoreSubject(store, norms, code).rawStore, SubjectScoring::RawStore::Stored);

    const QString path = folder.filePath(file);
    QString error;
    QVERIFY2(ResultsExport::write(store, path, &error), qPrintable(error));

    // Read back by an independent reader: Python's csv module or openpyxl.
    const QString script = file.endsWith(u".csv")
        ? u"import csv,json,sys\nwith open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
          u"    print(json.dumps(list(csv.reader(f))))\n"_s
        : u"import json,sys,openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\nws = wb.worksheets[0]\n"
          u"print(json.dumps([[c if c is not None else '' for c in r] for r in ws.iter_rows(values_only=True)]))\n"
          u"print(json.dumps([ws.sheet_view.rightToLeft, ws.freeze_panes, wb.sheetnames]))\n"_s;
    QProcess python;
    // Needs python3 at /usr/bin, and openpyxl for the xlsx row; a minute is allowed for it to
    // finish.
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, script, path});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    const QList<QByteArray> printed = python.readAllStandardOutput().split('\n');
    // The first printed line holds the rows; for the xlsx, the second holds the sheet settings.
    const QJsonArray rows = QJsonDocument::fromJson(printed.first()).array();
    const bool xlsx = file.endsWith(u".xlsx");
    if (xlsx) // right to left, the header row kept in view, the dictionary beside the data
        QCOMPARE(QJsonDocument::fromJson(printed.at(1)).array(),
                 QJsonArray({true, u"A2"_s, QJsonArray({u"Sheet1"_s, u"راهنماي ستون ها"_s})}));

    QList<QStringList> expected{ResultsExport::header()};
    QVERIFY(ResultsExport::forEachRow(store, [&expected](const QStringList &row) { expected << row; }, &error));
    // The header row plus the three subjects.
    QCOMPARE(rows.size(), 4);
    for (int r = 0; r < rows.size(); ++r) {
        QStringList got;
        const QJsonArray cells = rows.at(r).toArray();
        for (int c = 0; c < cells.size(); ++c) {
            // In the .xlsx, a number column's cells are numbers (age, raw and T scores); the code
            // stays a text.
            got << (cells.at(c).isDouble() ? QString::number(cells.at(c).toDouble()) : cells.at(c).toString());
            // Columns 3, 70 and 75 are spot checks that age, raw N and T of N are numeric cells in
            // the .xlsx whenever they are not empty.
            if (xlsx && r > 0 && (c == 3 || c == 70 || c == 75) && !got.last().isEmpty())
                QVERIFY2(cells.at(c).isDouble(), qPrintable(u"column %1 of row %2 is text"_s.arg(c).arg(r)));
        }
        if (xlsx && r > 0)
            QVERIFY(cells.at(0).isString());
        // Pads a row when the reader returns fewer cells than the expected row.
        while (got.size() < expected.at(r).size())
            got << QString(); // trailing empty cells
        QCOMPARE(got, expected.at(r));
    }
    // What was expected is what is stored.
    QCOMPARE(expected.at(1).first(), u"12"_s);
    QCOMPARE(expected.at(1).at(10), QString()); // item 1 unanswered
    QCOMPARE(expected.at(1).at(70), u"13"_s);   // N: stored 11 before blanks counted neutral
    QCOMPARE(expected.at(1).at(75), u"113"_s);  // T of N, men's column
    QCOMPARE(expected.at(2).at(0), u"a,\"b\""_s);
    QCOMPARE(expected.at(2).at(76), QString()); // raw 48 has no row in the test norms
    // No answers: every factor's raw and T cells withheld, empty.
    for (int column = 70; column < 80; ++column)
        QCOMPARE(expected.at(3).at(column), QString());
    // The indicators of the answers as stored, and the norms' source on every row.
    const QStringList header = expected.first();
    // Subject 12 has one blank in all, and that blank is in N.
    QCOMPARE(expected.at(1).at(header.indexOf(u"Unanswered"_s)), u"1"_s);
    QCOMPARE(expected.at(1).at(header.indexOf(u"UnansweredN"_s)), u"1"_s);
    QCOMPARE(expected.at(3).at(header.indexOf(u"ValidityFlags"_s)), u"unanswered;N;E;O;A;C"_s);
    // The last column of every data row is the note naming the norms' source.
    for (const QStringList &row : expected.mid(1))
        QCOMPARE(row.last(), NormTable::load(store).source().note());
}

void ScoringTest::exportThatCannotBeWrittenLeavesNoFile()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerTestSubject(store, testSubject(u"1"_s));
    // Each format, written into a folder that does not exist, fails with an error and must not
    // create that folder.
    for (const QString &name : {u"missing/x.csv"_s, u"missing/x.xlsx"_s, u"missing/x.sav"_s, u"missing/x.dta"_s}) {
        QString error;
        QVERIFY(!ResultsExport::write(store, folder.filePath(name), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QDir(folder.filePath(u"missing"_s)).exists());
    }
    // A disk that fills up half-way replaces nothing.
    for (const QString &name : {u"old.sav"_s, u"old.dta"_s}) {
        folder.write(name, "keep me");
        QString error;
        {
            // The size limit lasts only for this block; afterwards the old file must still read
            // keep me, so a failed write left it untouched.
            const FileSizeLimit full(1024);
            QVERIFY(!ResultsExport::write(store, folder.filePath(name), &error));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(folder.read(name), QByteArray("keep me"));
    }
    // A text stored before lengths were limited, longer than a format holds in a cell, is written
    // cut at that limit and counted; the other rows are written whole.
    QString error;
    registerTestSubject(store, testSubject(u"2"_s));
    // Sets subject 1's FName to the given number of two-byte letters, exports to name, and returns
    // how many cells were cut, or −1 if the write failed.
    const auto exportWithName = [&](int letters, const QString &name) {
        QSqlQuery longName(store.connection(StoreFile::Subjects));
        longName.prepare(u"UPDATE IDE SET FName = ? WHERE Code = '1'"_s);
        longName.addBindValue(QString(letters, u'م')); // two bytes each
        // QVERIFY returns void, so it runs inside a void lambda; in this int-returning lambda it
        // could not compile.
        [&] { QVERIFY(longName.exec()); }();
        ResultsExport::Outcome outcome;
        const bool written = ResultsExport::write(store, folder.filePath(name), &error, {}, &outcome);
        return written ? outcome.cut : -1;
    };
    // 1022 letters are 2044 bytes and fit a .dta string; 1023 letters are 2046 bytes and are cut.
    // 16384 letters are 32768 bytes, one byte past the .sav limit.
    QCOMPARE(exportWithName(1022, u"fits.dta"_s), 0);   // 2044 bytes: a Stata string holds 2045
    QCOMPARE(exportWithName(1023, u"long.dta"_s), 1);
    QCOMPARE(exportWithName(1023, u"long.sav"_s), 0);   // SPSS holds 32,767 bytes
    QCOMPARE(exportWithName(16384, u"longer.sav"_s), 1);
    QCOMPARE(exportWithName(32767, u"fits.xlsx"_s), 0); // an .xlsx cell holds 32,767 characters
    QCOMPARE(exportWithName(50000, u"long.xlsx"_s), 1);
    QCOMPARE(exportWithName(50000, u"long.csv"_s), 0);  // a .csv holds any length
    // The CSV holds the whole 50000-letter name exactly once.
    QCOMPARE(folder.read(u"long.csv"_s).count(QString(50000, u'م').toUtf8()), 1);
    // Cut between characters, never inside one.
    const QByteArray mixed = u"aمb"_s.toUtf8();
    QCOMPARE(ResultsExport::utf8Prefix(mixed, 2, 10), QByteArrayView("a"));
    QCOMPARE(ResultsExport::utf8Prefix(mixed, 3, 10), QByteArrayView(mixed.first(3)));
    QCOMPARE(ResultsExport::utf8Prefix(mixed, 10, 2), QByteArrayView(mixed.first(3)));
    // A read that fails half-way replaces nothing.
    folder.write(u"old.csv"_s, "keep me");
    // With Answer dropped, reading rows fails; the old files must keep their content.
    QSqlQuery(store.connection(StoreFile::Subjects)).exec(u"DROP TABLE Answer"_s);
    for (const QString &name : {u"old.csv"_s, u"old.sav"_s}) {
        QVERIFY(!ResultsExport::write(store, folder.filePath(name), &error));
        QCOMPARE(folder.read(name), QByteArray("keep me"));
    }
}

void ScoringTest::statisticsFilesReadBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reader");
    QTest::newRow("sav, through PSPP") << u"results.sav"_s << u"read_sav.py"_s;
    QTest::newRow("dta, through pandas") << u"results.DTA"_s << u"read_dta.py"_s;
}

// Every variable named, labelled and typed as a researcher needs it, and every value the CSV
// export's own.
void ScoringTest::statisticsFilesReadBack()
{
    QFETCH(QString, file);
    QFETCH(QString, reader);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    useTestNorms(store);
    registerTestSubject(store, testSubject(u"12"_s, u"مرد"_s));
    registerTestSubject(store, testSubject(u"a,\"b\""_s, u"زن"_s));
    registerTestSubject(store, testSubject(u"3"_s));
    QStringList answers = items(u"1"_s);
    answers[0] = QString(); // unanswered: missing, as in the CSV
    // Item 5 holds x, which is neither empty nor a number.
    answers[4] = u"x"_s;    // no answer at all: missing, and counted
    storeTestAnswers(store, u"12"_s, answers);
    storeTestAnswers(store, u"a,\"b\""_s, items(u"4"_s));
    const NormTable norms = NormTable::load(store);
    for (const QString &code : {u"12"_s, u"a,\"b\""_s, u"3"_s})
        scoreSubject(store, norms, code);
    // Details no registration would take, as an older file or an import may hold them.
    const auto setDetails = [&store](const QString &code, const QString &age, const QString &sex, const QString &date) {
        QSqlQuery q(store.connection(StoreFile::Subjects));
        q.prepare(u"UPDATE IDE SET Sen = ?, Jens = ?, Date = ? WHERE Code = ?"_s);
        for (const QString &value : {age, sex, date, code})
            q.addBindValue(value);
        QVERIFY(q.exec());
    };
    setDetails(u"a,\"b\""_s, u"34.5"_s, u"زن"_s, u"1403/12/30"_s); // the leap day
    setDetails(u"3"_s, u"سي"_s, u"نامعلوم"_s, u"نامعلوم"_s);
    // Expected RegDate per code: subject 3's date text reads as no date, so it is null.
    const QHash<QString, QJsonValue> regDate = {
        {u"12"_s, u"2024-03-25"_s}, {u"a,\"b\""_s, u"2025-03-20"_s}, {u"3"_s, QJsonValue()}};

    const QString path = folder.filePath(file);
    QString error;
    ResultsExport::Outcome outcome;
    QVERIFY2(ResultsExport::write(store, path, &error, {}, &outcome), qPrintable(error));
    // Unreadable values are counted per variable: subject 3's age, sex and date, and item 5's x,
    // counted once in each of Q5 and R5.
    const QList<QPair<QString, int>> unreadable = {
        {u"Sen"_s, 1}, {u"Jens"_s, 1}, {u"RegDate"_s, 1}, {u"Q5"_s, 1}, {u"R5"_s, 1}};
    QCOMPARE(outcome.unreadable, unreadable);

    // The variables in their order, each from its column of the export.
    const QStringList header = ResultsExport::header();
    QList<QPair<QString, QString>> expected;
    // Expected order of variables: the first ten columns, RegDate from Date, Q1 to Q60 and R1 to
    // R60 from the item columns, the raw scores, T_ plus each factor from its T column, then the
    // columns after TC.
    for (const QString &column : header.mid(0, 10))
        expected.append({column, column});
    expected.append({u"RegDate"_s, u"Date"_s});
    for (const QChar letter : {u'Q', u'R'})
        for (int item = 1; item <= 60; ++item)
            expected.append({letter + QString::number(item), QString::number(item)});
    for (const QString &factor : {u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s})
        expected.append({factor, factor});
    for (const QString &factor : {u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s})
        expected.append({u"T_"_s + factor, u'T' + factor});
    for (const QString &column : header.mid(header.indexOf(u"TC"_s) + 1))
        expected.append({column, column});
    QList<QPair<QString, QString>> made;
    for (const StatisticsFiles::Variable &v : StatisticsFiles::variables())
        made.append({v.name, v.column});
    QCOMPARE(made, expected);

    QProcess python;
    // The reader script prints one JSON object with names, labels, rows and value labels, plus
    // format, missing-value or label-set details depending on the format.
    python.start(u"/usr/bin/python3"_s, {QStringLiteral(VELMAR_STATISTICS_READERS "/") + reader, path});
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    QStringList names;
    for (const QJsonValue &name : read[u"names"_s].toArray())
        names << name.toString();
    QCOMPARE(names.size(), expected.size());
    for (qsizetype v = 0; v < names.size(); ++v) {
        QCOMPARE(names.at(v), expected.at(v).first);
        QCOMPARE(read[u"labels"_s][names.at(v)].toString(), StatisticsFiles::variables().at(v).label);
    }
    QCOMPARE(read[u"labels"_s][u"LName"_s].toString(), u"نام خانوادگي"_s);
    QCOMPARE(read[u"labels"_s][u"N"_s].toString(), u"روان نژندي (N)"_s);

    // Values: texts as the CSV has them, numbers as their number, the rest as the variable reads it.
    const auto codeIn = [](const QStringList &texts, const QString &text) {
        const qsizetype at = texts.indexOf(text);
        return at < 0 ? QJsonValue() : QJsonValue(double(at + 1));
    };
    QList<QStringList> csv;
    QVERIFY(ResultsExport::forEachRow(store, [&csv](const QStringList &row) { csv << row; }, &error));
    const QJsonArray rows = read[u"rows"_s].toArray();
    QCOMPARE(rows.size(), csv.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray got = rows.at(r).toArray();
        for (qsizetype v = 0; v < names.size(); ++v) {
            const QString &name = names.at(v);
            // Each variable's expected value comes from the CSV cell of its source column.
            const QString text = csv.at(r).at(header.indexOf(expected.at(v).second));
            bool number = false;
            const double value = text.toDouble(&number);
            // By default a cell that parses as a number is expected as that number, and any other
            // cell as missing.
            QJsonValue want = number ? QJsonValue(value) : QJsonValue();
            if (StatisticsFiles::variables().at(v).text)
                want = text;
            else if (name == u"Jens")
                want = codeIn(Registration::sexTexts(), text);
            else if (name == u"Taahol")
                want = codeIn(Registration::maritalStatusTexts(), text);
            else if (name == u"RegDate")
                want = regDate.value(csv.at(r).first());
            else if (name.startsWith(u'R') && number)
                want = Keying::choiceFor(name.mid(1).toInt(), int(value)).value_or(0);
            // A 0 in an R variable is no choice from 1 to 5, so it is expected as missing.
            if (want == QJsonValue(0) && name.startsWith(u'R'))
                want = QJsonValue(); // no answer 1..5 for that value
            const QString seen = QString::fromUtf8(QJsonDocument(QJsonArray{got.at(v)}).toJson(QJsonDocument::Compact));
            QVERIFY2(got.at(v) == want, qPrintable(u"row %1, %2: %3 read as %4"_s.arg(r).arg(name, text, seen)));
        }
    }
    // What was expected is what is stored.
    QCOMPARE(rows.at(0).toArray().at(names.indexOf(u"R2"_s)).toDouble(), 2.0); // stored 1, given 2
    QCOMPARE(rows.at(0).toArray().at(names.indexOf(u"R3"_s)).toDouble(), 4.0); // reverse keyed: stored 1, given 4
    QCOMPARE(rows.at(1).toArray().at(names.indexOf(u"Sen"_s)).toDouble(), 34.5);
    QCOMPARE(rows.at(1).toArray().at(names.indexOf(u"FName"_s)).toString(), u"مريم"_s);

    // Value labels: sex, marital status and the answers as given, in Persian.
    QJsonObject labelSets;
    // Label sets map the codes 1, 2, 3 and so on to the texts in list order.
    const auto codes = [](const QStringList &texts) {
        QJsonObject labels;
        for (qsizetype i = 0; i < texts.size(); ++i)
            labels[QString::number(i + 1)] = texts.at(i);
        return labels;
    };
    labelSets[u"Jens"_s] = codes(Registration::sexTexts());
    labelSets[u"Taahol"_s] = codes(Registration::maritalStatusTexts());
    labelSets[u"Response"_s] = codes(Messages::answerWords());
    // Each answer word must appear in the answer sheet's instruction next to its number, so the
    // labels match what subjects read.
    for (qsizetype i = 0; i < 5; ++i) { // as the answer sheet's instruction words them
        const QString given = u"گزينه %1 عدد %2"_s.arg(Messages::answerWords().at(i)).arg(i + 1);
        QVERIFY2(Messages::answerSheetInstruction().contains(given), qPrintable(given));
    }
    const QJsonObject valueLabels = read[u"valueLabels"_s].toObject();
    for (const QString &name : valueLabels.keys()) {
        // Jens and Taahol use their own sets; every other labelled variable must be an R item
        // using the response set.
        const QString set = name == u"Jens" || name == u"Taahol" ? name : u"Response"_s;
        QVERIFY2(name == set || (name.startsWith(u'R') && name.mid(1).toInt() > 0), qPrintable(name));
        const QJsonObject labels = valueLabels[name].toObject();
        for (const QString &code : labels.keys())
            QCOMPARE(labels[code], labelSets[set][code]);
    }
    // Only the .dta reader reports shared label sets; for .sav each variable carries its own
    // labels.
    if (read.contains(u"labelSets"_s)) { // Stata: the sets as held; pandas labels only the codes present
        QCOMPARE(read[u"labelSets"_s].toObject(), labelSets);
        QCOMPARE(valueLabels[u"Jens"_s][u"2"_s].toString(), u"زن"_s);
    } else { // SPSS: every variable's own labels, and a blank text declared missing
        // 62 labelled variables: Jens, Taahol and the 60 R items.
        QCOMPARE(valueLabels.size(), 2 + 60);
        QCOMPARE(valueLabels[u"Jens"_s].toObject(), labelSets[u"Jens"_s].toObject());
        QCOMPARE(valueLabels[u"R60"_s].toObject(), labelSets[u"Response"_s].toObject());
        QCOMPARE(read[u"formats"_s][u"RegDate"_s].toString(), u"SDATE10"_s);
        QVERIFY(!read[u"missing"_s][u"FName"_s].toString().isEmpty());
    }
}

// A Selection's conditions choose the subjects exported; their values are bound, never SQL.
// A .sav string past 255 bytes is stored in parts, each a variable of the file with a name of
// its own; a 100,000-character text from an older file is cut where the parts would begin to
// share names (another part's, or another variable's: Tahsil's 21st part would be TAHSIL), so
// PSPP reads every variable under the name the program gave it.
void ScoringTest::longTextsInASavFileKeepTheirVariablesApart()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerTestSubject(store, testSubject(u"1"_s));
    QSqlQuery q(store.connection(StoreFile::Subjects));
    // Without a WHERE clause, the update sets both fields on every row; only subject 1 exists.
    q.prepare(u"UPDATE IDE SET FName = ?, Tahsil = ?"_s);
    q.addBindValue(QString(100000, u'م')); // two bytes each
    q.addBindValue(QString(100000, u'ت'));
    QVERIFY(q.exec());
    const QString path = folder.filePath(u"long.sav"_s);
    QString error;
    ResultsExport::Outcome outcome;
    QVERIFY2(ResultsExport::write(store, path, &error, {}, &outcome), qPrintable(error));
    // Both long texts are cut, so two cells count.
    QCOMPARE(outcome.cut, 2);

    QProcess python;
    python.start(u"/usr/bin/python3"_s, {QStringLiteral(VELMAR_STATISTICS_READERS "/read_sav.py"), path});
    QVERIFY(python.waitForFinished(120000));
    const QString warnings = QString::fromUtf8(python.readAllStandardError());
    // Any warning the reader prints on standard error fails the test, even when it exits with 0.
    QVERIFY2(python.exitCode() == 0 && warnings.isEmpty(), qPrintable(warnings));
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QStringList names;
    for (const QJsonValue &name : read[u"names"_s].toArray())
        names << name.toString();
    QStringList expected;
    for (const StatisticsFiles::Variable &v : StatisticsFiles::variables())
        expected << v.name;
    QCOMPARE(names, expected);
    const QJsonArray row = read[u"rows"_s].toArray().first().toArray();
    // FName keeps 37 parts of 252 bytes, 37 × 252 / 2 = 4662 letters; Tahsil keeps 21 × 252 / 2 =
    // 2646.
    QCOMPARE(row.at(names.indexOf(u"FName"_s)).toString(), QString(37 * 252 / 2, u'م'));  // 37 parts
    QCOMPARE(row.at(names.indexOf(u"Tahsil"_s)).toString(), QString(21 * 252 / 2, u'ت')); // 21 parts
}

void ScoringTest::exportSelectionBindsItsValues()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    // Groups A, B, C and B, so two subjects share group B.
    for (const auto &[code, group] : {std::pair{u"1"_s, u"A"_s}, std::pair{u"2"_s, u"B"_s}, std::pair{u"3"_s, u"C"_s},
                                      std::pair{u"4"_s, u"B"_s}})
        registerTestSubject(store, testSubject(code, u"زن"_s, group));
    const auto exported = [&store](const QString &group) {
        ResultsExport::Selection selection;
        // The condition's SQL text holds a ? placeholder and the group is bound to it; COLLATE
        // NOCASE lets b match B.
        selection.conditions << ResultsExport::Selection::Condition{u"i.\"Group\" = ? COLLATE NOCASE"_s, group};
        QStringList codes;
        QString error;
        if (!ResultsExport::forEachRow(store, [&codes](const QStringList &row) { codes << row.first(); }, &error,
                                       selection))
            codes << u"failed: "_s + error;
        return codes;
    };
    QCOMPARE(exported(u"b"_s), (QStringList{u"2"_s, u"4"_s}));
    // A value containing quotes is compared as one whole text, so it matches no group and exports
    // nothing.
    QCOMPARE(exported(u"B' OR '1'='1"_s), QStringList());

    ResultsExport::Selection groupC;
    groupC.conditions << ResultsExport::Selection::Condition{u"i.\"Group\" = ?"_s, u"C"_s};
    QString error;
    QVERIFY2(ResultsExport::write(store, folder.filePath(u"c.csv"_s), &error, groupC), qPrintable(error));
    const QList<QByteArray> lines = folder.read(u"c.csv"_s).split('\n');
    // Splitting on newline leaves the header, one subject's row and the empty text after the final
    // line end.
    QCOMPARE(lines.size(), 3); // header, one subject, the empty rest after the last line end
    QVERIFY(lines.at(1).startsWith("3,"));
}

void ScoringTest::csvFormulaCells_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("written");
    // Text starting with =, +, @, -, a tab or a carriage return gets a leading apostrophe; a cell
    // that also holds a carriage return or a comma is then quoted as a whole.
    QTest::newRow("=1+2") << u"FName"_s << u"=1+2"_s << "'=1+2"_ba;
    QTest::newRow("+1") << u"LName"_s << u"+1"_s << "'+1"_ba;
    QTest::newRow("@SUM(1)") << u"Tahsil"_s << u"@SUM(1)"_s << "'@SUM(1)"_ba;
    QTest::newRow("-5 as text") << u"Code"_s << u"-5"_s << "'-5"_ba;
    QTest::newRow("a tab first") << u"Taahol"_s << u"\t1"_s << "'\t1"_ba;
    QTest::newRow("a carriage return first, quoted") << u"Group"_s << u"\r1"_s << "\"'\r1\""_ba;
    QTest::newRow("=cmd, quoted") << u"Date"_s << u"=cmd|' /C calc'!A0,x"_s << "\"'=cmd|' /C calc'!A0,x\""_ba;
    // In the numeric column Sen, -5 is written unchanged, while in the text column Code it gets
    // the apostrophe; an = after the first character changes nothing.
    QTest::newRow("-5 as a number") << u"Sen"_s << u"-5"_s << "-5"_ba;
    QTest::newRow("= inside") << u"FName"_s << u"a=b"_s << "a=b"_ba;
}

// A text cell a spreadsheet program would run as a formula opens as text; numbers stay numbers.
void ScoringTest::csvFormulaCells()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QByteArray, written);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerTestSubject(store, testSubject(u"1"_s));
    QSqlQuery q(store.connection(StoreFile::Subjects));
    // The field name comes from the data table and is placed in quotes as a column name; the value
    // itself is bound.
    q.prepare(u"UPDATE IDE SET \"%1\" = ?"_s.arg(field));
    q.addBindValue(stored);
    QVERIFY(q.exec());
    QString error;
    QVERIFY2(ResultsExport::write(store, folder.filePath(u"out.csv"_s), &error), qPrintable(error));
    const QByteArray csv = folder.read(u"out.csv"_s);
    const qsizetype column = ResultsExport::header().indexOf(field);
    QVERIFY(column >= 0);
    // Skips the header through its first CRLF, leaving the subject's row.
    const QByteArray row = csv.mid(csv.indexOf("\r\n") + 2);
    // The cells before it hold no separator.
    qsizetype at = 0;
    // Steps past one comma per earlier cell, which holds only because those cells contain no
    // comma.
    for (qsizetype c = 0; c < column; ++c)
        at = row.indexOf(',', at) + 1;
    // The expected text must be followed by a comma, so each field tested must not be the last
    // column.
    QVERIFY2(row.mid(at).startsWith(written + ','), row.mid(at, 40).constData());
}

VELMAR_GUI_TEST_MAIN(ScoringTest)
#include "tst_scoring.moc"
