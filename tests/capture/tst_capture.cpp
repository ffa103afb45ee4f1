#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "TestSubjects.h"
#include "capture/FrmTest.h"
#include "capture/KeyingTables.h"
#include "store/RecordSet.h"
#include "subjects/Registration.h"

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

QString stored(DataStore &store, const QString &code, int item)
{
    RecordSet answers(store, u"Answer"_s);
    answers.select(u"Code"_s, code);
    return answers.get(QString::number(item));
}

int answersRows(DataStore &store, const QString &code)
{
    RecordSet answers(store, u"Answer"_s);
    answers.select(u"Code"_s, code);
    return answers.count();
}

// A test screen on one registered subject, as the main menu hands it over.
struct TestScreen {
    MainWindowFixture f;
    std::unique_ptr<FrmTest> screen;

    explicit TestScreen(const QString &code = u"7"_s)
    {
        if (!f.window->startUp())
            qFatal("start-up failed");
        registerTestSubject(f.store, testSubject(code));
        screen = std::make_unique<FrmTest>(f.context);
        screen->prepareFor(code);
        screen->show();
    }
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        return velmar::test::findControl<T>(screen.get(), name);
    }
    QLineEdit *counter() const { return control<QLineEdit>("Text6"); }
    QString itemOnScreen() const { return control<QGroupBox>("Frame2")->title(); }
    void click(const char *name) const { control<QAbstractButton>(name)->click(); }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &shown : f.dialogs.shown)
            texts << shown.text;
        return texts;
    }
};

} // namespace

class CaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyingTables_data();
    void keyingTables();

    void counterRule_data();
    void counterRule();
    void interruptedTestShowsStoredAnswers();
    void oddStoredValuesAndMissingTexts();
    void failedAnswersCommitIsReportedAndKept();
    void closeBoxSavesAsSaveAndExit();

    void runTestButton_data();
    void runTestButton();
};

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
    QCOMPARE(Keying::keyedAnswer(item, choice), std::optional<int>(keyed));
    QCOMPARE(Keying::choiceFor(item, keyed), std::optional<int>(choice));
    QCOMPARE(Keying::reverseKeyedItems().size(), 27);
    QCOMPARE(Keying::keyedAnswer(item, 0), std::nullopt);
    QCOMPARE(Keying::keyedAnswer(item, 6), std::nullopt);
    QCOMPARE(Keying::choiceFor(item, 5), std::nullopt);
}

void CaptureTest::counterRule_data()
{
    // A script of steps after Start, then what the screen and the database show.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("storedItem1");

    QTest::newRow("back on item 1 rests at 0") << QStringList{u"back"_s} << u"0"_s << u"1"_s << QStringList{} << QString();
    QTest::newRow("second back starts again") << QStringList{u"back"_s, u"back"_s} << u"1"_s << u"1"_s
                                              << QStringList{u"شروع"_s} << QString();
    QTest::newRow("option while resting at 0") << QStringList{u"back"_s, u"option1"_s, u"next"_s} << u"1"_s << u"1"_s
                                               << QStringList{} << u"4"_s;
    QTest::newRow("next on 60") << QStringList{u"option5"_s, u"over60"_s, u"next"_s} << u"60"_s << u"60"_s
                                << QStringList{u"پايان"_s} << u"0"_s;
    QTest::newRow("typed 75") << QStringList{u"option3"_s, u"over7"_s, u"type5"_s} << u"60"_s << u"60"_s
                              << QStringList{u"پايان"_s} << u"2"_s;
    QTest::newRow("resting at 0 keeps the item") << QStringList{u"over3"_s, u"over0"_s} << u"0"_s << u"3"_s
                                                 << QStringList{} << QString();
    QTest::newRow("erased") << QStringList{u"over0"_s, u"clear"_s} << u"1"_s << u"1"_s << QStringList{} << QString();
    QTest::newRow("05") << QStringList{u"over05"_s} << u"05"_s << u"5"_s << QStringList{} << QString();
    QTest::newRow("typing commits nothing") << QStringList{u"option2"_s, u"over9"_s} << u"9"_s << u"9"_s
                                            << QStringList{} << QString();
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
    TestScreen t;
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
    if (item == u"5") { // the text row with ID 5, not "05"
        RecordSet items(t.f.store, u"QU"_s);
        items.select(u"ID"_s, u"5"_s);
        QCOMPARE(t.control<QLabel>("SkinLbl5")->text(), items.get(u"QUS"_s));
    }
}

void CaptureTest::interruptedTestShowsStoredAnswers()
{
    TestScreen t;
    t.click("Command1");
    t.click("Option1"); // item 1, reverse keyed
    t.click("CmdNext");
    t.click("Option1"); // item 2, forward keyed
    t.click("CmdNext");
    t.click("Option3"); // item 3
    t.click("Command5");
    QVERIFY(!t.screen->isVisible());
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"4"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 2), u"0"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 3), u"2"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 4), QString());

    // Continued later: each answered item shows its option, and showing it changes nothing.
    FrmTest again(t.f.context);
    again.prepareFor(u"7"_s);
    again.show();
    again.findChild<QPushButton *>(u"Command1"_s)->click();
    const auto checked = [&again] {
        for (int option = 1; option <= 5; ++option)
            if (again.findChild<QRadioButton *>(u"Option%1"_s.arg(option))->isChecked())
                return option;
        return 0;
    };
    QCOMPARE(checked(), 1);
    again.findChild<QPushButton *>(u"CmdNext"_s)->click();
    QCOMPARE(checked(), 1);
    again.findChild<QPushButton *>(u"CmdNext"_s)->click();
    QCOMPARE(checked(), 3);
    again.findChild<QPushButton *>(u"CmdNext"_s)->click();
    QCOMPARE(checked(), 0); // unanswered
    again.findChild<QPushButton *>(u"Command5"_s)->click();
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"4"_s);
    QCOMPARE(stored(t.f.store, u"7"_s, 2), u"0"_s);
}

void CaptureTest::oddStoredValuesAndMissingTexts()
{
    TestScreen t;
    {
        RecordSet answers(t.f.store, u"Answer"_s);
        answers.select(u"Code"_s, u"7"_s);
        answers.set(u"1"_s, u"1"_s);
        answers.set(u"2"_s, u"7"_s);
        QVERIFY(answers.commit());
        RecordSet items(t.f.store, u"QU"_s);
        items.select(u"ID"_s, u"3"_s);
        QVERIFY(items.remove());
    }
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
    TestScreen t;
    velmar::test::failWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    t.click("Command1");
    t.click("Option5");
    t.click("CmdNext");
    QCOMPARE(t.f.dialogs.last()->title, u"خطا"_s);
    QCOMPARE(t.counter()->text(), u"1"_s); // stays where it was
    t.click("Command5");
    QVERIFY(t.screen->isVisible()); // nothing thrown away with the window
    QCOMPARE(stored(t.f.store, u"7"_s, 1), QString());

    velmar::test::allowWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    t.click("Command5");
    QVERIFY(!t.screen->isVisible());
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"0"_s);
}

void CaptureTest::closeBoxSavesAsSaveAndExit()
{
    TestScreen t;
    t.click("Command1");
    t.click("Option5"); // item 1, reverse keyed: 0
    auto *age = t.control<QLineEdit>("Text5");
    age->selectAll();
    QTest::keyClicks(age, u"41"_s);

    // While the answers cannot be written, the close box keeps the window and what was given.
    velmar::test::failWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    QVERIFY(!t.screen->close());
    QVERIFY(t.screen->isVisible());
    QCOMPARE(t.f.dialogs.last()->title, u"خطا"_s);

    velmar::test::allowWritesTo(t.f.store, StoreFile::Subjects, u"Answer"_s);
    QVERIFY(t.screen->close());
    QCOMPARE(stored(t.f.store, u"7"_s, 1), u"0"_s);
    RecordSet subject(t.f.store, u"IDE"_s);
    subject.select(u"Code"_s, u"7"_s);
    QCOMPARE(subject.get(u"Sen"_s), u"41"_s);
}

void CaptureTest::runTestButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opens");
    QTest::newRow("cancelled or empty") << QString() << u"شما بايد شماره آزمودني مورد نظر را وارد كنيد"_s << false;
    QTest::newRow("unknown") << u"9"_s << u"فردي با اين مشخصات وجود ندارد"_s << false;
    QTest::newRow("persian digits and blanks around a known code") << u" ۱"_s << QString() << true;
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
    QSqlQuery(f.store.connection(StoreFile::Subjects)).exec(u"DELETE FROM Answer"_s);
    runTest->click();
    QVERIFY(f.dialogs.shown.isEmpty());

    registerTestSubject(f.store, testSubject(u"1"_s));
    f.dialogs.inputs.enqueue(typed);
    bool sawOpeningView = false;
    std::optional<ModalStep> takeTest; // only where the screen is expected to open
    if (opens)
        takeTest.emplace(0, [&](QWidget *modal) {
            auto *screen = qobject_cast<FrmTest *>(modal);
            if (!screen)
                return;
            sawOpeningView = screen->findChild<QWidget *>(u"SkinLabel3"_s)->isVisible()
                             && !screen->findChild<QWidget *>(u"Frame1"_s)->isVisible();
            screen->findChild<QPushButton *>(u"Command1"_s)->click();
            screen->findChild<QRadioButton *>(u"Option2"_s)->click();
            screen->findChild<QPushButton *>(u"Command5"_s)->click();
        });
    runTest->click();

    QCOMPARE(f.dialogs.shown.first().kind, ScriptedDialogs::Kind::Input);
    QCOMPARE(f.dialogs.shown.first().text, u" Plese Insert Code "_s);
    QCOMPARE(f.dialogs.shown.first().title, u"Enter Code "_s);
    QCOMPARE(sawOpeningView, opens);
    if (!opens) {
        QCOMPARE(f.dialogs.last()->text, message);
        QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);
        return;
    }
    QVERIFY(takeTest->ran());
    const QString code = subjectCode(typed);
    QCOMPARE(answersRows(f.store, code), 1);
    QCOMPARE(stored(f.store, code, 1), u"3"_s);

    // Back in the opening view; a second run adds no second row.
    auto *screen = f.window->findChild<FrmTest *>();
    QVERIFY(screen->findChild<QWidget *>(u"SkinLabel4"_s)->isVisibleTo(screen));
    QVERIFY(screen->findChild<QWidget *>(u"Command1"_s)->isVisibleTo(screen));
    QVERIFY(!screen->findChild<QWidget *>(u"CmdNext"_s)->isVisibleTo(screen));
    QCOMPARE(screen->findChild<QLineEdit *>(u"Text6"_s)->text(), u"0"_s);
    f.dialogs.inputs.enqueue(typed);
    const ModalStep closeAgain(0, [](QWidget *modal) {
        if (modal)
            modal->close();
    });
    runTest->click();
    QVERIFY(closeAgain.ran());
    QCOMPARE(answersRows(f.store, code), 1);
}

VELMAR_GUI_TEST_MAIN(CaptureTest)
#include "tst_capture.moc"
