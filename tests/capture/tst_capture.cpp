/*
 * GUI tests for answer capture: the keying tables that turn a chosen option into a stored answer
 * (forward and reverse items), the one-item-at-a-time test screen and its item counter, the main
 * window's run-test button, and the answer-sheet screen where digits are typed into 60 boxes. The
 * OpenTestScreen and SheetScreen fixtures each start a MainWindowFixture, register subjects, then
 * build and show their screen. Tests drive controls by object name, read results back from the
 * "Answer" table through RecordSet, and read the messages that the scripted dialogs recorded.
 * Write failures are switched on and off with failWritesTo and allowWritesTo to test how the
 * screens keep unsaved entries.
 */
#include "core/capture/KeyingTables.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "screens/capture/AnswerSheetScreen.h"
#include "screens/capture/SpreadsheetImportScreen.h"
#include "screens/capture/TestScreen.h"
#include "TestSubjects.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>

#include <optional>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ModalStep;
using velmar::test::ScriptedDialogs;
using velmar::test::registerTestSubject;
using velmar::test::testSubject;

namespace {

// Reads one item's stored answer from the "Answer" row selected by subject code; the column name
// is the item number as text. Tests compare the result with QString() to mean the item is
// unanswered.
QString stored(DataStore &store, const QString &code, int item)
{
    RecordSet answers(store, u"Answer"_s);
    answers.select(u"Code"_s, code);
    return answers.get(QString::number(item));
}

// Counts the "Answer" rows for a code; runTestButton uses it to show that opening the test twice
// leaves exactly one row.
int answersRows(DataStore &store, const QString &code)
{
    RecordSet answers(store, u"Answer"_s);
    answers.select(u"Code"_s, code);
    return answers.count();
}

// A test screen on one registered subject, as the main menu hands it over.
struct OpenTestScreen {
    // Declared before screen, so the screen is destroyed first, while the fixture's context and
    // store it was built on still exist.
    MainWindowFixture f;
    std::unique_ptr<TestScreen> screen;

    // Start-up failure calls qFatal because a constructor cannot use QVERIFY. The subject is
    // registered before prepareFor(code), so the screen is prepared on a subject already in the
    // store.
    explicit OpenTestScreen(const QString &code = u"7"_s)
    {
        if (!f.window->startUp())
            qFatal("start-up failed");
        registerTestSubject(f.store, testSubject(code));
        screen = std::make_unique<TestScreen>(f.context);
        screen->prepareFor(code);
        screen->show();
    }
    // Looks a child up by object name under the screen; the default type QWidget suits checks of
    // visibility or focus only.
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        return velmar::test::findControl<T>(screen.get(), name);
    }
    // Text6 holds the item counter and Frame2's title shows the item actually displayed; the
    // counter tests compare the two because they can differ (for example, "0" while item 3 is
    // shown).
    QLineEdit *counter() const { return control<QLineEdit>("Text6"); }
    QString itemOnScreen() const { return control<QGroupBox>("Frame2")->title(); }
    void click(const char *name) const { control<QAbstractButton>(name)->click(); }
    // Texts of every dialog the scripted dialogs recorded, in the order shown, so a test can
    // compare the full message sequence.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &shown : f.dialogs.shown)
            texts << shown.text;
        return texts;
    }
};

// The answer-sheet screen over subjects 7 (no answers) and 8 (every answer stored "4", item 6
// holding "7", which is no keyed answer), driven by a script of steps.
struct SheetScreen {
    MainWindowFixture f;
    std::unique_ptr<AnswerSheetScreen> screen;

    // Same start-up order as OpenTestScreen: start the window, register both subjects, store
    // subject 8's answers, and only then build the screen.
    SheetScreen()
    {
        if (!f.window->startUp())
            qFatal("start-up failed");
        registerTestSubject(f.store, testSubject(u"7"_s));
        registerTestSubject(f.store, testSubject(u"8"_s));
        // Index 5 is item 6, because the list is zero-based while items run from 1 to 60.
        QStringList answers(60, u"4"_s);
        answers[5] = u"7"_s;
        velmar::test::storeTestAnswers(f.store, u"8"_s, answers);
        screen = std::make_unique<AnswerSheetScreen>(f.context);
        screen->show();
    }
    // Boxes are named Txt1_1 to Txt1_60, one per item.
    QLineEdit *entry(int item) const
    {
        return velmar::test::findControl<QLineEdit>(screen.get(), qPrintable(u"Txt1_%1"_s.arg(item)));
    }
    // Returns 0 when the focus is in none of the 60 boxes, for example in the code box; the script
    // table also uses 0 for "focus not checked".
    int focusedItem() const
    {
        for (int item = 1; item <= 60; ++item)
            if (screen->focusWidget() == entry(item))
                return item;
        return 0;
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &shown : f.dialogs.shown)
            texts << shown.text;
        return texts;
    }
    // The grid as shown: a digit or "-" for each box.
    QString shown() const
    {
        QString text;
        for (int item = 1; item <= 60; ++item)
            text += entry(item)->text().isEmpty() ? u"-"_s : entry(item)->text();
        return text;
    }
    // Runs one step of the script language used by answerSheetScript: "code:X" retypes the code
    // box, "choose"/"save"/"exit" click their buttons, "enter" presses Return in the code box,
    // "focus:N" focuses box N, "type:S" types S, and "key:Name" presses a named key.
    void run(const QString &step)
    {
        // The text after the first colon (up to any second colon); for "code: " it is a single
        // blank, which tests an empty code.
        const QString arg = step.section(u':', 1);
        auto *code = velmar::test::findControl<QLineEdit>(screen.get(), "Text4");
        if (step.startsWith(u"code:")) {
            code->clear();
            velmar::test::typeText(code, arg);
        } else if (step == u"choose" || step == u"save" || step == u"exit") {
            const char *button = step == u"choose" ? "Command3" : step == u"save" ? "Command1" : "Command2";
            velmar::test::findControl<QPushButton>(screen.get(), button)->click();
        } else if (step == u"enter") {
            QTest::keyClick(code, Qt::Key_Return);
        } else if (step.startsWith(u"focus:")) {
            entry(arg.toInt())->setFocus();
        } else if (step.startsWith(u"type:")) {
            // Each character is sent to whatever has the focus at that moment, so digits follow
            // the focus as the screen moves it from box to box.
            for (const QChar c : arg)
                velmar::test::typeText(screen->focusWidget(), QString(c));
        } else if (step.startsWith(u"key:")) {
            // Any name other than the four listed, including "Down", becomes Key_Down.
            const Qt::Key key = arg == u"Backspace" ? Qt::Key_Backspace
                                : arg == u"Delete"  ? Qt::Key_Delete
                                : arg == u"Enter"   ? Qt::Key_Return
                                : arg == u"Up"      ? Qt::Key_Up
                                                    : Qt::Key_Down;
            QTest::keyClick(screen->focusWidget(), key);
        } else {
            // An unrecognised step aborts the run rather than being skipped, so a typo in a data
            // row cannot pass silently.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
};

} // namespace

// Each test slot with a _data partner runs once per row that partner adds.
class CaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyingTables_data();
    void keyingTables();

    void counterRule_data();
    void counterRule();
    void interruptedTestShowsStoredAnswers();
    void arrowKeysChooseAsAClickDoes_data();
    void arrowKeysChooseAsAClickDoes();
    void oddStoredValuesAndMissingTexts();
    void failedAnswersCommitIsReportedAndKept();
    void closeBoxSavesAsSaveAndExit();

    void runTestButton_data();
    void runTestButton();

    void answerSheetScript_data();
    void answerSheetScript();
    void answerSheetWritesThatFailKeepTheEntries();
    void menuOpensAnswerSheetAndImport();
};

// Forward items store the option minus one (option 1 gives 0, option 5 gives 4); reverse items
// store five minus the option (option 1 gives 4, option 5 gives 0). Items 1 and 59 cover the
// reverse items and items 2 and 60 the forward ones, at both ends of the range.
void CaptureTest::keyingTables_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("keyed");
    for (int choice = 1; choice <= 5; ++choice) {
        QTest::addRow("forward item 2, option %d", choice) << 2 << choice << choice - 1;
        QTest::addRow("reverse item 1, option %d", choice) << 1 << choice << 5 - choice;
        QTest::addRow("reverse item 59, option %d", choice) << 59 << choice << 5 - choice;
        QTest::addRow("forward item 60, option %d", choice) << 60 << choice << choice - 1;
    }
}

void CaptureTest::keyingTables()
{
    QFETCH(int, item);
    QFETCH(int, choice);
    QFETCH(int, keyed);
    // keyedAnswer and choiceFor must be inverses: item 1, option 2 gives 3, and choiceFor(1, 3)
    // gives option 2 back.
    QCOMPARE(Keying::keyedAnswer(item, choice), std::optional<int>(keyed));
    QCOMPARE(Keying::choiceFor(item, keyed), std::optional<int>(choice));
    QCOMPARE(Keying::reverseKeyedItems().size(), 27);
    // Options outside 1 to 5 have no keyed answer, and no option is keyed as 5, because keyed
    // answers run from 0 to 4.
    QCOMPARE(Keying::keyedAnswer(item, 0), std::nullopt);
    QCOMPARE(Keying::keyedAnswer(item, 6), std::nullopt);
    QCOMPARE(Keying::choiceFor(item, 5), std::nullopt);
}

// Step words: back and next click their buttons, clear empties the counter, optionN clicks option
// N, typeX appends X with key clicks, and overX selects the whole counter and types X over it.
void CaptureTest::counterRule_data()
{
    // A script of steps after Start, then what the screen and the database show.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("storedItem1");

    QTest::newRow("back on item 1 rests at 0") << QStringList{u"back"_s} << u"0"_s << u"1"_s << QStringList{} << QString();
    // A second back while resting at 0 restarts at item 1 and shows one message.
    QTest::newRow("second back starts again") << QStringList{u"back"_s, u"back"_s} << u"1"_s << u"1"_s
                                              << QStringList{u"شروع"_s} << QString();
    // Option 1 on item 1, which is reverse keyed, stores 4 once next commits it.
    QTest::newRow("option while resting at 0") << QStringList{u"back"_s, u"option1"_s, u"next"_s} << u"1"_s << u"1"_s
                                               << QStringList{} << u"4"_s;
    // Option 5 on reverse item 1 stores 0; next from item 60 leaves the counter on 60 and shows
    // the closing message.
    QTest::newRow("next on 60") << QStringList{u"option5"_s, u"over60"_s, u"next"_s} << u"60"_s << u"60"_s
                                << QStringList{u"پايان"_s} << u"0"_s;
    // Over-typing 7 and appending 5 makes 75, beyond the last item, so the counter settles on 60;
    // option 3 stored 2 for item 1.
    QTest::newRow("typed 75") << QStringList{u"option3"_s, u"over7"_s, u"type5"_s} << u"60"_s << u"60"_s
                              << QStringList{u"پايان"_s} << u"2"_s;
    QTest::newRow("resting at 0 keeps the item") << QStringList{u"over3"_s, u"over0"_s} << u"0"_s << u"3"_s
                                                 << QStringList{} << QString();
    QTest::newRow("erased") << QStringList{u"over0"_s, u"clear"_s} << u"1"_s << u"1"_s << QStringList{} << QString();
    // The counter keeps the typed text "05" while item 5 is shown.
    QTest::newRow("05") << QStringList{u"over05"_s} << u"05"_s << u"5"_s << QStringList{} << QString();
    QTest::newRow("typing commits nothing") << QStringList{u"option2"_s, u"over9"_s} << u"9"_s << u"9"_s
                                            << QStringList{} << QString();
    // Persian digits typed into the counter are shown as Latin digits.
    QTest::newRow("persian digits") << QStringList{u"over۱۲"_s} << u"12"_s << u"12"_s << QStringList{} << QString();
    QTest::newRow("a letter is refused") << QStringList{u"typex"_s} << u"1"_s << u"1"_s
                                         << QStringList{u"شما بايد عدد وارد كنيد"_s} << QString();
}

void CaptureTest::counterRule()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, counter);
    QFETCH(QString, item);
    QFETCH(QStringList, messages);
    QFETCH(QString, storedItem1);
    OpenTestScreen t;
    // Command1 starts the test, which puts the counter on item 1 before any step runs.
    t.click("Command1");
    QCOMPARE(t.counter()->text(), u"1"_s);
    for (const QString &step : steps) {
        if (step == u"back")
            t.click("CmdBack");
        else if (step == u"next")
            t.click("CmdNext");
        else if (step == u"clear")
            t.counter()->clear();
        else if (step.startsWith(u"option"))
            t.click(qPrintable(u"Option"_s + step.mid(6)));
        else if (step.startsWith(u"type"))
            QTest::keyClicks(t.counter(), step.mid(4));
        else if (step.startsWith(u"over")) { // typed over the whole counter
            t.counter()->selectAll();
            velmar::test::typeText(t.counter(), step.mid(4));
        }
    }
    QCOMPARE(t.counter()->text(), counter);
    QCOMPARE(t.itemOnScreen(), item);
    QCOMPARE(t.messages(), messages);
    QCOMPARE(stored(t.f.store, u"7"_s, 1), storedItem1);
    // Checks that the text shown for "05" is the "QU" row whose ID is 5, not a lookup by the typed
    // text.
    if (item == u"5") { // the text row with ID 5, not "05"
        RecordSet items(t.f.store, u"QU"_s);
        items.select(u"ID"_s, u"5"_s);
        QCOMPARE(t.control<QLabel>("SkinLbl5")->text(), items.get(u"QUS"_s));
    }
}

void CaptureTest::interruptedTestShowsStoredAnswers()
{
    OpenTestScreen t;
    t.click("Command1");
    t.click("Option1"); // item 1, reverse keyed
    t.click("CmdNext");
    t.click("Option1"); // item 2, forward keyed
    t.click("CmdNext");
    t.click("Option3"); // item 3
    // Command5 saves and closes; the hidden screen shows it left.
    t.click("Command5");
    QVERIFY(!t.screen->isVisible());
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"4"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 2), u"0"_s);
    // Option 3 stores 2 whichever way the item is keyed: 3 − 1 and 5 − 3 both give 2.
    QCOMPARE(stored(t.f.store, u"7"_s, 3), u"2"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 4), QString());

    // Continued later: each answered item shows its option, and showing it changes nothing.
    TestScreen again(t.f.context);
    again.prepareFor(u"7"_s);
    again.show();
    again.findChild<QPushButton *>(u"Command1"_s)->click();
    // Returns the checked option from 1 to 5, or 0 when none is checked.
    const auto checked = [&again] {
        for (int option = 1; option <= 5; ++option)
            if (again.findChild<QRadioButton *>(u"Option%1"_s.arg(option))->isChecked())
                return option;
        return 0;
    };
    QCOMPARE(checked(), 1);
    again.findChild<QPushButton *>(u"CmdNext"_s)->click();
    // Item 2 is forward keyed and stored 0, which maps back to option 1.
    QCOMPARE(checked(), 1);
    again.findChild<QPushButton *>(u"CmdNext"_s)->click();
    QCOMPARE(checked(), 3);
    again.findChild<QPushButton *>(u"CmdNext"_s)->click();
    QCOMPARE(checked(), 0); // unanswered
    again.findChild<QPushButton *>(u"Command5"_s)->click();
    // Saving again after only viewing the answers leaves the stored values unchanged.
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"4"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 2), u"0"_s);
}

void CaptureTest::arrowKeysChooseAsAClickDoes_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("chosen"); // the option that ends chosen
    const int up = Qt::Key_Up, down = Qt::Key_Down;
    // From Option1 with nothing chosen, one Down chooses option 2 on item 1.
    QTest::newRow("down from the first, nothing chosen") << 1 << QList<int>{down} << 2;
    QTest::newRow("down twice") << 2 << QList<int>{down, down} << 3;
    // Up at the first option stays on option 1 and chooses it.
    QTest::newRow("up at the first") << 2 << QList<int>{up} << 1;
    // Down stops at option 5 instead of wrapping round.
    QTest::newRow("down past the last") << 1 << QList<int>{down, down, down, down, down} << 5;
    QTest::newRow("down, down, up") << 2 << QList<int>{down, down, up} << 2;
}

// Up and Down choose, storing what a click on the option stores; Return (Next) then keeps it.
// Return on an item with nothing chosen moves on and leaves it unanswered.
void CaptureTest::arrowKeysChooseAsAClickDoes()
{
    QFETCH(int, item);
    QFETCH(QList<int>, keys);
    QFETCH(int, chosen);
    OpenTestScreen t;
    // Focus and key clicks are checked through focusWidget, so the window is activated and the
    // test waits until it is active before clicking anything.
    t.screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t.screen.get()));
    t.click("Command1");
    QCOMPARE(t.screen->focusWidget(), t.control("Option1")); // nothing chosen yet
    // Return with nothing chosen moves on to item 2 and leaves item 1 unanswered; the check on
    // item 1 further down relies on this.
    if (item == 2)
        QTest::keyClick(t.screen->focusWidget(), Qt::Key_Return);
    QCOMPARE(t.itemOnScreen(), QString::number(item));
    for (int key : keys)
        QTest::keyClick(t.screen->focusWidget(), Qt::Key(key));
    QCOMPARE(t.screen->focusWidget(), t.control(qPrintable(u"Option%1"_s.arg(chosen))));
    QVERIFY(t.control<QRadioButton>(qPrintable(u"Option%1"_s.arg(chosen)))->isChecked());
    // The data keep chosen between 1 and 5, so keyedAnswer has a value; for item 1 with option 2
    // it gives 5 − 2 = 3, which Text12 must show.
    const QString keyed = QString::number(*Keying::keyedAnswer(item, chosen));
    QCOMPARE(t.control<QLineEdit>("Text12")->text(), keyed);
    QTest::keyClick(t.screen->focusWidget(), Qt::Key_Return);
    QCOMPARE(t.itemOnScreen(), QString::number(item + 1));
    QCOMPARE(stored(t.f.store, u"7"_s, item), keyed);
    // Item 1 holds an answer only when it was the item answered; in the item 2 rows it was
    // skipped.
    QCOMPARE(stored(t.f.store, u"7"_s, 1), item == 1 ? keyed : QString());
    QVERIFY(t.messages().isEmpty());
}

void CaptureTest::oddStoredValuesAndMissingTexts()
{
    OpenTestScreen t;
    {
        RecordSet answers(t.f.store, u"Answer"_s);
        answers.select(u"Code"_s, u"7"_s);
        // Item 1 is reverse keyed, so stored 1 maps back to option 4 (5 − 4 = 1).
        answers.set(u"1"_s, u"1"_s);
        // No option maps to 7, so showing item 2 must leave both the options and the stored value
        // as they were.
        answers.set(u"2"_s, u"7"_s);
        QVERIFY(answers.commit());
        RecordSet items(t.f.store, u"QU"_s);
        items.select(u"ID"_s, u"3"_s);
        // Removing "QU" row 3 makes item 3 have no text, so its label must come out empty.
        QVERIFY(items.remove());
    }
    // Prepared again so the screen reads the answers and texts changed above.
    t.screen->prepareFor(u"7"_s);
    t.click("Command1");
    QVERIFY(t.control<QRadioButton>("Option4")->isChecked()); // item 1 reverse: 1 is option 4
    t.click("CmdNext");
    QVERIFY(t.control<QRadioButton>("Option4")->isChecked()); // "7": options left as they were
    QCOMPARE(stored(t.f.store, u"7"_s, 2), u"7"_s);
    t.click("CmdNext");
    QCOMPARE(t.itemOnScreen(), u"3"_s);
    QCOMPARE(t.control<QLabel>("SkinLbl5")->text(), QString());
}

void CaptureTest::failedAnswersCommitIsReportedAndKept()
{
    OpenTestScreen t;
    // From here every write to the "Answer" table fails until allowWritesTo.
    velmar::test::failWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    t.click("Command1");
    t.click("Option5");
    // Next commits item 1; the failed commit raises an error dialog and keeps the counter on item
    // 1.
    t.click("CmdNext");
    QCOMPARE(t.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(t.counter()->text(), u"1"_s); // stays where it was
    // Save-and-exit while writes fail keeps the window open, so the unsaved answer is not lost.
    t.click("Command5");
    QVERIFY(t.screen->isVisible()); // nothing thrown away with the window
    QCOMPARE(stored(t.f.store, u"7"_s, 1), QString());

    velmar::test::allowWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    t.click("Command5");
    QVERIFY(!t.screen->isVisible());
    // After writes are allowed, the same button stores option 5 on reverse item 1 as 0 and closes.
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"0"_s);
}

void CaptureTest::closeBoxSavesAsSaveAndExit()
{
    OpenTestScreen t;
    t.click("Command1");
    t.click("Option5"); // item 1, reverse keyed: 0
    // Text5 is the age box; its value is written to the subject's "Sen" column when the window
    // closes.
    auto *age = t.control<QLineEdit>("Text5");
    age->selectAll();
    QTest::keyClicks(age, u"41"_s);

    // While the answers cannot be written, the close box keeps the window and what was given.
    velmar::test::failWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    // close() returns false when the close is refused.
    QVERIFY(!t.screen->close());
    QVERIFY(t.screen->isVisible());
    QCOMPARE(t.f.dialogs.last()->title, u"خطا"_s);

    velmar::test::allowWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    QVERIFY(t.screen->close());
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"0"_s);
    RecordSet subject(t.f.store, u"IDE"_s);
    subject.select(u"Code"_s, u"7"_s);
    // The age is stored in the subject's row of "IDE" along with the answers.
    QCOMPARE(subject.get(u"Sen"_s), u"41"_s);
}

void CaptureTest::runTestButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opens");
    // An empty input stands for both a cancelled and an empty dialog; both get the same message
    // and no screen.
    QTest::newRow("cancelled or empty") << QString() << u"شما بايد شماره آزمودني مورد نظر را وارد كنيد"_s << false;
    QTest::newRow("unknown") << u"9"_s << u"فردي با اين مشخصات وجود ندارد"_s << false;
    // Blanks around the code and Persian digits are accepted: " ۱" finds subject 1.
    QTest::newRow("persian digits and blanks around a known code") << u" ۱"_s << QString() << true;
    // Subject 2's answers row was deleted in the test body, so this row checks that opening the
    // screen creates the row again.
    QTest::newRow("known, answers row missing") << u"2"_s << QString() << true;
    QTest::newRow("known, answers row present") << u"1"_s << QString() << true;
}

void CaptureTest::runTestButton()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, opens);
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    auto *runTest = f.control<QPushButton>("Command2");

    // With an empty answers table the button does nothing at all.
    registerTestSubject(f.store, testSubject(u"2"_s));
    // Empties the "Answer" table, including subject 2's row. With no answer rows the button must
    // show no dialog at all, not even the code prompt.
    QSqlQuery(f.store.connection(StoreFile::Subjects)).exec(u"DELETE FROM Answer"_s);
    runTest->click();
    QVERIFY(f.dialogs.shown.isEmpty());

    // Registered after the delete, so by now the answers table is no longer empty.
    registerTestSubject(f.store, testSubject(u"1"_s));
    // Queued reply that the scripted input dialog returns for the code prompt.
    f.dialogs.inputs.enqueue(typed);
    bool sawOpeningView = false;
    std::optional<ModalStep> takeTest; // only where the screen is expected to open
    if (opens)
        takeTest.emplace(0, [&](QWidget *modal) {
            auto *screen = qobject_cast<TestScreen *>(modal);
            // Other modal widgets are ignored, leaving sawOpeningView false.
            if (!screen)
                return;
            sawOpeningView = screen->findChild<QWidget *>(u"SkinLabel3"_s)->isVisible()
                             && !screen->findChild<QWidget *>(u"Frame1"_s)->isVisible();
            screen->findChild<QPushButton *>(u"Command1"_s)->click();
            screen->findChild<QRadioButton *>(u"Option2"_s)->click();
            screen->findChild<QPushButton *>(u"Command5"_s)->click();
        });
    runTest->click();

    // The code prompt is always the first dialog, whether or not the screen then opens.
    QCOMPARE(f.dialogs.shown.first().kind, ScriptedDialogs::Kind::Input);
    QCOMPARE(f.dialogs.shown.first().text, u" Plese Insert Code "_s);
    QCOMPARE(f.dialogs.shown.first().title, u"Enter Code "_s);
    QCOMPARE(sawOpeningView, opens);
    if (!opens) {
        QCOMPARE(f.dialogs.last()->text, message);
        // Refused codes end with an auto-closing message and no screen.
        QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);
        return;
    }
    QVERIFY(takeTest->ran());
    // subjectCode turns the typed text into the stored code, so " ۱" checks subject 1's row.
    const QString code = subjectCode(typed);
    QCOMPARE(answersRows(f.store, code), 1);
    // Option 2 on reverse item 1 is stored as 5 − 2 = 3.
    QCOMPARE(stored(f.store, code, 1), u"3"_s);

    // Back in the opening view; a second run adds no second row.
    auto *screen = f.window->findChild<TestScreen *>();
    QVERIFY(screen->findChild<QWidget *>(u"SkinLabel4"_s)->isVisibleTo(screen));
    QVERIFY(screen->findChild<QWidget *>(u"Command1"_s)->isVisibleTo(screen));
    QVERIFY(!screen->findChild<QWidget *>(u"CmdNext"_s)->isVisibleTo(screen));
    // Saving returns the screen to its opening view, with the counter reset to 0 and the Next
    // button hidden.
    QCOMPARE(screen->findChild<QLineEdit *>(u"Text6"_s)->text(), u"0"_s);
    f.dialogs.inputs.enqueue(typed);
    // The second run closes the screen unanswered; it must reuse the existing answers row.
    const ModalStep closeAgain(0, [](QWidget *modal) {
        if (modal)
            modal->close();
    });
    runTest->click();
    QVERIFY(closeAgain.ran());
    QCOMPARE(answersRows(f.store, code), 1);
}

void CaptureTest::answerSheetScript_data()
{
    QTest::addColumn<QStringList>("steps");
    // An empty value after "=" means the item must be stored empty.
    QTest::addColumn<QStringList>("committed"); // "code/item=stored", as the database holds it
    QTest::addColumn<QString>("shown");         // the start of the grid; empty: not checked
    QTest::addColumn<int>("focus");             // the box with the focus; 0: not checked
    QTest::addColumn<QStringList>("messages");
    const QString saved = u"تغييرات با موفقيت ذخيره گرديد"_s;
    const QString twenty = QString(20, u'1');

    // Sheet digits key like options: box 1 (reverse) 1 gives 4, box 2 (forward) 1 gives 0, box 3 3
    // gives 2, and 0 leaves the item empty; the focus ends on box 5.
    QTest::newRow("digits keyed as the test keys them, 0 empty")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:1130"_s, u"save"_s}
        << QStringList{u"7/1=4"_s, u"7/2=0"_s, u"7/3=2"_s, u"7/4="_s} << u"1130-"_s << 5 << QStringList{saved};
    // Box 1, reverse keyed, gets 5 and stores 0; box 2, forward keyed, gets 1 and stores 0.
    QTest::newRow("Enter in the code box chooses; Persian digits")
        << QStringList{u"code:۷"_s, u"enter"_s, u"type:۵۱"_s, u"save"_s} << QStringList{u"7/1=0"_s, u"7/2=0"_s}
        << u"51-"_s << 3 << QStringList{saved};
    // 6, 9, a letter and a blank are all refused, and Enter on an empty box leaves the focus on
    // box 1.
    QTest::newRow("refused keys change nothing")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:69x "_s, u"key:Enter"_s} << QStringList{u"7/1="_s} << u"-"_s << 1
        << QStringList{};
    QTest::newRow("5 into reverse box 12 stores 0, the next digit selected")
        << QStringList{u"code:8"_s, u"choose"_s, u"focus:12"_s, u"type:5"_s, u"save"_s} << QStringList{u"8/12=0"_s}
        << QString() << 13 << QStringList{saved};
    // Backspace on box 7 of subject 8 empties it and moves the focus to box 8.
    QTest::newRow("erasing box 7 empties its field and moves on")
        << QStringList{u"code:8"_s, u"choose"_s, u"focus:7"_s, u"key:Backspace"_s, u"save"_s} << QStringList{u"8/7="_s}
        << u"15155--"_s << 8 << QStringList{saved};
    // Box 60 is forward keyed: 4 is replaced by 2, which stores 1.
    QTest::newRow("box 60 keeps the focus; a digit replaces the last")
        << QStringList{u"code:7"_s, u"choose"_s, u"focus:60"_s, u"type:42"_s, u"save"_s} << QStringList{u"7/60=1"_s}
        << QString() << 60 << QStringList{saved};
    // Entries are written in batches of twenty, so the first nineteen are not yet in the database.
    QTest::newRow("nineteen entries stay pending")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:"_s + twenty.left(19)} << QStringList{u"7/1="_s, u"7/19="_s}
        << QString() << 20 << QStringList{};
    // Item 1 is reverse keyed and item 20 forward keyed, so digit 1 stores 4 and 0 respectively.
    QTest::newRow("the twentieth entry commits all twenty")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:"_s + twenty} << QStringList{u"7/1=4"_s, u"7/20=0"_s}
        << QString() << 21 << QStringList{};
    // Ten digits are saved, then ten more are typed; the count restarts at save, so items 11 to 20
    // remain pending.
    QTest::newRow("save starts the count again")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:"_s + twenty.left(10), u"save"_s, u"type:"_s + twenty.left(10)}
        << QStringList{u"7/10=0"_s, u"7/11="_s, u"7/20="_s} << QString() << 21 << QStringList{saved};
    QTest::newRow("stored answers show as sheet digits; no keyed answer shows empty")
        << QStringList{u"code:8"_s, u"choose"_s} << QStringList{u"8/6=7"_s} << u"15155-5"_s << 1 << QStringList{};
    // On reloading, the 0 typed in box 4 is stored empty and so shows empty.
    QTest::newRow("chosen again, the sheet shows as typed, zeros empty")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:51203"_s, u"save"_s, u"choose"_s} << QStringList{}
        << u"512-3-"_s << 1 << QStringList{saved};
    QTest::newRow("another subject: what was typed is written first")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:5"_s, u"code:8"_s, u"choose"_s} << QStringList{u"7/1=0"_s}
        << u"15155-"_s << 1 << QStringList{};
    QTest::newRow("exit writes what was typed")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:5"_s, u"exit"_s} << QStringList{u"7/1=0"_s} << QString() << 0
        << QStringList{};
    // The pending entry is written for subject 7; code 9 is refused and the grid stays on subject
    // 7.
    QTest::newRow("an unregistered code keeps the subject on the grid")
        << QStringList{u"code:7"_s, u"choose"_s, u"type:5"_s, u"code:9"_s, u"choose"_s} << QStringList{u"7/1=0"_s}
        << u"5-"_s << 0 << QStringList{u"فردي با اين مشخصات وجود ندارد"_s};
    // A blank code gives one message on choose and another on save.
    QTest::newRow("an empty code box")
        << QStringList{u"code: "_s, u"choose"_s, u"save"_s} << QStringList{} << QString() << 0
        << QStringList{u"شما بايد   مورد نظر را وارد كنيد "_s,
                       u"ابتدا کدآزمودني مورد نظر را وارد نموده سپس روي انتخاب آزمودني کليک كنيد"_s};
    QTest::newRow("Up and Down move between the boxes")
        << QStringList{u"code:7"_s, u"choose"_s, u"key:Down"_s, u"key:Down"_s, u"key:Up"_s} << QStringList{} << QString()
        << 2 << QStringList{};
}

void CaptureTest::answerSheetScript()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, committed);
    QFETCH(QString, shown);
    QFETCH(int, focus);
    QFETCH(QStringList, messages);
    SheetScreen t;
    // Frame1 is hidden before any step runs.
    QVERIFY(!velmar::test::findControl<QWidget>(t.screen.get(), "Frame1")->isVisibleTo(t.screen.get()));
    for (const QString &step : steps)
        t.run(step);
    for (const QString &check : committed) {
        // "7/12=0" splits into code "7", item 12 and the expected stored value "0".
        const QString code = check.section(u'/', 0, 0);
        const int item = check.section(u'/', 1).section(u'=', 0, 0).toInt();
        QCOMPARE(stored(t.f.store, code, item), check.section(u'=', 1));
    }
    if (!shown.isEmpty())
        QCOMPARE(t.shown().left(shown.size()), shown);
    if (focus > 0) {
        QCOMPARE(t.focusedItem(), focus);
        QLineEdit *box = t.entry(focus);
        // The box's whole text is selected, so the next digit replaces it instead of appending.
        QCOMPARE(box->selectedText(), box->text()); // the next digit replaces it
    }
    QCOMPARE(t.messages(), messages);
}

void CaptureTest::answerSheetWritesThatFailKeepTheEntries()
{
    SheetScreen t;
    for (const QString &step : {u"code:7"_s, u"choose"_s})
        t.run(step);
    velmar::test::failWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    // Twenty digits reach the batch size, so a write is attempted and fails once.
    t.run(u"type:"_s + QString(20, u'2'));
    QCOMPARE(t.f.dialogs.shown.size(), 1);
    QCOMPARE(t.f.dialogs.last()->title, u"خطا"_s);

    // Neither another subject nor leaving throws the entries away.
    for (const QString &step : {u"code:8"_s, u"choose"_s, u"save"_s, u"exit"_s})
        t.run(step);
    // Choosing subject 8, saving, and exiting each try to write again and fail, giving three more
    // error dialogs for four in all.
    QCOMPARE(t.f.dialogs.shown.size(), 4);
    for (const auto &shown : t.f.dialogs.shown)
        QCOMPARE(shown.title, u"خطا"_s);
    QVERIFY(t.screen->isVisible());
    // The twenty entries stay on the grid for subject 7, followed by an empty box.
    QCOMPARE(t.shown().left(21), QString(20, u'2') + u"-"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 1), QString());

    velmar::test::allowWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    t.run(u"exit"_s);
    QVERIFY(!t.screen->isVisible());
    // Digit 2 gives 3 on reverse item 1 and 1 on forward item 20.
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"3"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 20), u"1"_s);

    // A database that keeps refusing: the second exit leaves, saying what was not stored.
    SheetScreen refused;
    for (const QString &step : {u"code:7"_s, u"choose"_s})
        refused.run(step);
    velmar::test::failWritesTo(refused.f.store, StoreFile::Subjects, u"Answer"_s);
    for (const QString &step : {u"type:5"_s, u"exit"_s})
        refused.run(step);
    QVERIFY(refused.screen->isVisible());
    // The second exit leaves even though the write still fails, and the last message says which
    // answers were not stored.
    refused.run(u"exit"_s);
    QVERIFY(!refused.screen->isVisible());
    QCOMPARE(refused.f.dialogs.last()->text, u"آخرين پاسخ هاي وارد شده ذخيره نشدند."_s);
    QCOMPARE(stored(refused.f.store, u"7"_s, 1), QString());
}

void CaptureTest::menuOpensAnswerSheetAndImport()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    // Command1 opens the registration panel, which contains both buttons clicked below.
    f.control<QPushButton>("Command1")->click(); // the registration panel open
    QStringList opened;
    for (const char *button : {"Cmdpasokh", "Command5"}) {
        // Records the object name of each modal that opens (or an empty name when there is none)
        // and closes it, so the click returns.
        const ModalStep look(0, [&](QWidget *modal) {
            opened << (modal ? modal->objectName() : QString());
            if (modal)
                modal->close();
        });
        f.control<QPushButton>(button)->click();
        QVERIFY(look.ran());
    }
    // Cmdpasokh opens the answer sheet and Command5 opens the import, in that order.
    QCOMPARE(opened, (QStringList{u"Frmpas2"_s, u"FrmFile"_s}));
    QVERIFY(!f.control("Frame10")->isVisible()); // the import closed the panels first
}

VELMAR_GUI_TEST_MAIN(CaptureTest)
#include "tst_capture.moc"
