#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "screens/scoring/ClinicStatisticsScreen.h"
#include "TestSubjects.h"

#include "app/ExitPrompt.h"
#include "core/scoring/Factors.h"
#include "core/settings/Contrast.h"
#include "core/store/RecordSet.h"
#include "screens/capture/AnswerSheetScreen.h"
#include "screens/capture/SpreadsheetImportScreen.h"
#include "screens/capture/TestScreen.h"
#include "screens/kit/ApplySkin.h"
#include "screens/kit/QtDialogs.h"
#include "screens/kit/ScreenReader.h"
#include "screens/online/About.h"
#include "screens/online/IntroductionScreen.h"
#include "screens/online/Progress.h"
#include "screens/online/UpdateScreen.h"
#include "screens/reports/ChartScreen.h"
#include "screens/scoring/KeyingScreen.h"
#include "screens/store/BackupScreen.h"
#include "screens/subjects/LookupScreen.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QRadioButton>

#include <memory>

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

class AccessibilityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyFocusableControlIsNamed_data();
    void everyFocusableControlIsNamed();
    void everyControlShowsWhenItHasFocus_data();
    void everyControlShowsWhenItHasFocus();
    void optionGroupNamesTheQuestionOnScreen();
    void chartReadsItsValuesAndWarnings();
    void tabShowsMenuHintsAndLeavesTheInterpretation();
    void sidePanelTakesTheFocusAndGivesItBack_data();
    void sidePanelTakesTheFocusAndGivesItBack();
    void tabGoesInReadingOrder_data();
    void tabGoesInReadingOrder();
    void underAScreenReaderNothingChangesOrVanishesOnItsOwn();
    void keyboardAloneRegistersTakesTheTestAndComesBackFromTheExitPrompt();
};

namespace {

// What a screen reader speaks as a control's name through Qt's AT-SPI bridge: the captions that
// label it, then its own name where that says more; a list's own name there is its current
// entry, never what the list is for.
QString readName(QAccessibleInterface *node)
{
    QStringList spoken;
    for (const auto &[label, relation] : node->relations(QAccessible::Label))
        if (label)
            spoken << label->text(QAccessible::Name);
    if (node->role() != QAccessible::ComboBox && !spoken.contains(node->text(QAccessible::Name)))
        spoken << node->text(QAccessible::Name);
    return spoken.join(u' ');
}

// Every shown control that takes focus, walked as a screen reader walks the tree, without a
// Persian name.
void collectUnnamed(QAccessibleInterface *node, const QString &path, QStringList &unnamed)
{
    if (!node || !node->isValid())
        return;
    const QAccessible::State state = node->state();
    if (state.invisible || state.offscreen)
        return;
    QString here = path;
    if (QObject *object = node->object())
        here += u'/' + (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                       : object->objectName());
    // A name a Persian speaker understands: at least one Persian letter in it.
    static const QRegularExpression persian(u"[\\x{0600}-\\x{06FF}]"_s);
    // A table's cells are read by their contents, codes and Latin group letters too.
    const bool cell = node->role() == QAccessible::Cell;
    if (state.focusable && !state.disabled && !cell && !persian.match(readName(node)).hasMatch())
        unnamed << here + u" ["_s + node->text(QAccessible::Name) + u']';
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), here, unnamed);
}

QStringList unnamedControls(QWidget *screen)
{
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(screen), QString(), unnamed);
    return unnamed;
}

// A scored subject, whose keying screen, chart and couple chart all show their values.
struct ScoredFixture : MainWindowFixture {
    ScoredFixture()
    {
        window->startUp();
        registerTestSubject(store, testSubject(u"1"_s));
        storeTestAnswers(store, u"1"_s, QStringList(60, u"3"_s));
    }
};

// The screen named, built and shown as its user finds it, then with the buttons named after it
// pressed ("FrmkLID/Command2": the keying screen with its help open).
std::unique_ptr<QWidget> openScreen(const QString &path, ScoredFixture &f)
{
    const QString name = path.section(u'/', 0, 0);
    const QStringList pressed = path.split(u'/').mid(1);
    const auto keyed = [&f] {
        auto keying = std::make_unique<KeyingScreen>(f.context);
        f.dialogs.inputs.enqueue(u"1"_s);
        keying->chooseSubject();
        return keying;
    };
    std::unique_ptr<QWidget> screen;
    if (name == u"Frm1") {
        // The main window, with the side panel that the named buttons open.
        f.window->show();
        for (const QString &button : pressed)
            findControl<QPushButton>(f.window, qPrintable(button))->click();
        return nullptr;
    } else if (name == u"FrmTest") {
        auto test = std::make_unique<TestScreen>(f.context, f.window);
        test->prepareFor(u"1"_s);
        test->show();
        findControl<QPushButton>(test.get(), "Command1")->click(); // start
        screen = std::move(test);
    } else if (name == u"Frmpas2") {
        auto sheet = std::make_unique<AnswerSheetScreen>(f.context, f.window);
        sheet->show();
        findControl<QLineEdit>(sheet.get(), "Text4")->setText(u"1"_s);
        sheet->chooseSubject(); // its sixty boxes show
        screen = std::move(sheet);
    } else if (name == u"FrmFile") {
        screen = std::make_unique<SpreadsheetImportScreen>(f.context, f.window);
    } else if (name == u"FrmCode") {
        screen = std::make_unique<LookupScreen>(f.context);
    } else if (name == u"FrmkLID") {
        screen = keyed();
    } else if (name == u"FrmNemudar1") {
        const auto keying = keyed();
        auto chart = std::make_unique<SubjectChartScreen>(f.context, keying->chosen());
        chart->show();
        chart->showInterpretationPanel();
        screen = std::move(chart);
    } else if (name == u"FrmNemudarzooj") {
        const auto keying = keyed();
        screen = std::make_unique<CoupleChartScreen>(f.context, keying->chosen(), keying->chosen());
    } else if (name == u"exitpro") {
        screen = std::make_unique<ExitPrompt>();
    } else if (name == u"Frmbackup") {
        screen = std::make_unique<BackupScreen>(f.context);
    } else if (name.startsWith(u"FrmAmar")) {
        screen = std::make_unique<ClinicStatisticsScreen>(f.context, f.window);
    } else if (name == u"About") {
        screen = std::make_unique<About>(f.context, f.window);
    } else if (name == u"Frmravansanji") {
        screen = std::make_unique<IntroductionScreen>(f.context, f.window);
    } else if (name == u"FrmUpdate") {
        screen = std::make_unique<UpdateScreen>(f.context, f.window);
    } else if (name == u"Progress") {
        screen = std::make_unique<Progress>(f.context, f.window);
    }
    if (screen) {
        screen->show();
        for (const QString &button : pressed)
            findControl<QPushButton>(screen.get(), qPrintable(button))->click();
    }
    return screen;
}

} // namespace

void AccessibilityTest::everyFocusableControlIsNamed_data()
{
    QTest::addColumn<QString>("screen");
    for (const char *screen : {"Frm1", "Frm1/Command1", "Frm1/Command9", "Frm1/Command9/Command67",
                               "Frm1/Command9/Cmndedit", "Frm1/Command9/Command68", "Frm1/Command9/CmdShared", "FrmTest", "Frmpas2", "FrmFile", "FrmCode", "FrmkLID", "FrmNemudar1",
                               "FrmNemudarzooj", "exitpro", "Frmbackup", "FrmAmar", "FrmAmar/CmdNorms", "About", "Frmravansanji",
                               "FrmUpdate", "Progress"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

// A screen reader finds a name on every control it can reach.
void AccessibilityTest::everyFocusableControlIsNamed()
{
    QFETCH(QString, screen);
    ScoredFixture f;
    const std::unique_ptr<QWidget> opened = openScreen(screen, f);
    QWidget *shown = opened ? opened.get() : f.window;
    QVERIFY(shown->isVisible());
    QCoreApplication::processEvents();
    const QStringList unnamed = unnamedControls(shown);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
}

namespace {

// The controls Tab reaches, in its order: from the window round to where it began.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    window->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QWidget *first = window->focusWidget();
    for (int presses = 0; first && first != window && presses < 300; ++presses) {
        QWidget *at = window->focusWidget();
        if (!stops.contains(at))
            stops << at;
        else if (at == first)
            break;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    return stops;
}

// What the window shows where a control stands, a few pixels around it included (a focus frame
// may stand just outside): whatever is over it, as its user sees it. The window's outermost
// pixels are left out: a frame there passes for the window's border.
QImage shownAt(QWidget *window, QWidget *control)
{
    QCoreApplication::processEvents();
    const QRect place = QRect(control->mapTo(window, QPoint()), control->size()).adjusted(-3, -3, 3, 3)
                        & window->rect().adjusted(3, 3, -3, -3);
    return window->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
}

// Focus shows when enough of what the window shows changes plainly: lighter or darker at a
// contrast of 2:1 or more, or another colour (a channel 80 of 255 away), over as many pixels as
// an eighth of the control's outline.
bool focusShows(const QImage &before, const QImage &after, const QSize &control)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QColor was = before.pixelColor(x, y), is = after.pixelColor(x, y);
            changed += Contrast::ratio(was, is) >= 2.0
                       || std::max({std::abs(was.red() - is.red()), std::abs(was.green() - is.green()),
                                    std::abs(was.blue() - is.blue())})
                              >= 80;
        }
    return changed >= (control.width() + control.height()) / 4;
}

// Every control Tab reaches, shown without focus and with it: it must show plainly where the
// keyboard is, in what the window shows (a control under another shows nothing).
QStringList controlsWithoutVisibleFocus(QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {u"the window never became active"_s};
    window->setAttribute(Qt::WA_KeyboardFocusChange); // as after the user's first Tab
    QStringList hidden;
    const QList<QWidget *> stops = tabStops(window);
    if (stops.isEmpty())
        return {u"Tab reaches no control"_s};
    for (QWidget *control : stops) {
        window->setFocus(Qt::OtherFocusReason);
        const QImage before = shownAt(window, control);
        control->setFocus(Qt::TabFocusReason);
        if (!focusShows(before, shownAt(window, control), control->size()))
            hidden << control->objectName() + u" ("_s + QString::fromLatin1(control->metaObject()->className()) + u')';
    }
    return hidden;
}

} // namespace

void AccessibilityTest::everyControlShowsWhenItHasFocus_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("skin");
    // A light skin and a dark one: shipped skins colour the focus border themselves and are each
    // checked for its contrast when made (tools/make_skins.py).
    for (const char *skin : {"1", "10"}) {
        // The keying screen also with its help open, the chart also with its interpretation closed.
        for (const char *screen : {"Frm1", "Frm1/Command1", "Frm1/Command9", "Frm1/Command9/Command67",
                                   "Frm1/Command9/Cmndedit", "Frm1/Command9/Command68", "Frm1/Command9/CmdShared", "FrmTest", "Frmpas2", "FrmFile",
                                   "FrmCode", "FrmkLID", "FrmkLID/Command2", "FrmNemudar1", "FrmNemudar1/Command2",
                                   "FrmNemudarzooj", "exitpro", "Frmbackup", "FrmAmar", "FrmAmar/CmdNorms", "About", "Frmravansanji", "FrmUpdate"})
            QTest::addRow("%s, skin %s", screen, skin) << QString::fromLatin1(screen) << QString::fromLatin1(skin);
    }
    // A skin file copied before skins coloured their focus border still shows it.
    for (const char *screen : {"Frm1/Command1", "FrmkLID"})
        QTest::addRow("%s, older skin file", screen) << QString::fromLatin1(screen) << u"older"_s;
}

void AccessibilityTest::everyControlShowsWhenItHasFocus()
{
    QFETCH(QString, screen);
    QFETCH(QString, skin);
    ScoredFixture f;
    if (skin == u"older") {
        QFile shipped(u":/skins/1.skn"_s);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        static const QRegularExpression focusRules(u"[^}]*:focus[^{]*\\{[^}]*\\}"_s);
        f.folder.write(u"skin/1.skn"_s, QString::fromUtf8(shipped.readAll()).remove(focusRules).toUtf8());
        skin = u"1"_s;
    }
    f.folder.write(u"skin/skin.txt"_s, skin.toUtf8() + '\n');
    applyCurrentSkin(*f.window, f.context.programFolder);
    const std::unique_ptr<QWidget> opened = openScreen(screen, f);
    QWidget *shown = opened ? opened.get() : f.window;
    const QStringList hidden = controlsWithoutVisibleFocus(shown);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u'\n')));
}

namespace {

QString spokenName(QWidget *control)
{
    return readName(QAccessible::queryAccessibleInterface(control));
}

// A key pressed as the keyboard presses it: into the control of the window that has focus
// (a window need not be the active one on every platform the tests run on).
void press(QWidget *window, int key, const QString &text = {})
{
    QWidget *focused = window->focusWidget();
    QVERIFY2(focused, "nothing has keyboard focus");
    if (text.isEmpty())
        QTest::keyClick(focused, Qt::Key(key));
    else
        typeText(focused, text);
}

template<typename Screen>
Screen *findTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *screen = qobject_cast<Screen *>(w); screen && screen->isVisible())
            return screen;
    return nullptr;
}

QString focusedName(QWidget *window)
{
    QWidget *focused = window->focusWidget();
    return focused ? focused->objectName() : QString();
}

} // namespace

// Start and each Next put focus on the options, whose group a screen reader speaks as the item
// and its question.
void AccessibilityTest::optionGroupNamesTheQuestionOnScreen()
{
    ScoredFixture f;
    TestScreen test(f.context, f.window);
    test.prepareFor(u"1"_s);
    test.show();
    test.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&test));
    findControl<QPushButton>(&test, "Command1")->click();
    auto *options = findControl<QGroupBox>(&test, "Frame2");
    const auto questionOnScreen = [&test] { return findControl<QLabel>(&test, "SkinLbl5")->text(); };
    QVERIFY(!questionOnScreen().isEmpty());
    QCOMPARE(spokenName(options), u"سؤال 1: "_s + questionOnScreen());
    QCOMPARE(QApplication::focusWidget()->parentWidget(), options);

    findControl<QPushButton>(&test, "CmdNext")->click();
    QCOMPARE(spokenName(options), u"سؤال 2: "_s + questionOnScreen());
    QCOMPARE(QApplication::focusWidget()->parentWidget(), options);
    findControl<QPushButton>(&test, "CmdBack")->click();
    QCOMPARE(spokenName(options), u"سؤال 1: "_s + questionOnScreen());
    // The stored answer is where focus lands.
    auto *focused = qobject_cast<QRadioButton *>(QApplication::focusWidget());
    QVERIFY(focused && focused->isChecked());
}

// The painted chart gives a screen reader every factor's raw and T score and the warnings.
void AccessibilityTest::chartReadsItsValuesAndWarnings()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    registerTestSubject(f.store, testSubject(u"1"_s));
    QStringList answers(60, u"2"_s);
    for (int item = 1; item <= 10; ++item) // ten blanks, two a factor: flagged, every factor scored
        answers[item - 1] = QString();
    storeTestAnswers(f.store, u"1"_s, answers);
    KeyingScreen keying(f.context);
    f.dialogs.inputs.enqueue(u"1"_s);
    keying.chooseSubject();
    SubjectChartScreen chart(f.context, keying.chosen());
    chart.show();
    QWidget *view = findControl(&chart, "Chart");
    QVERIFY(view->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(view);
    QVERIFY(spoken->text(QAccessible::Name).startsWith(u"نمودار نيمرخ "_s));
    const QString description = spoken->text(QAccessible::Description);
    const ProfileChart &shown = chart.chart();
    QVERIFY(!shown.warnings.isEmpty());
    for (Factor factor : kFactors) {
        const int i = int(factor);
        QVERIFY(!shown.profile.value(i).isEmpty());
        const QString values = u"%1: نمره خام %2، نمره T %3"_s.arg(factorName(factor), shown.lowerRow.value(i), shown.profile.value(i));
        QVERIFY2(description.contains(values), qPrintable(description));
    }
    for (const QString &warning : shown.warnings)
        QVERIFY2(description.contains(warning), qPrintable(description));
}

// Tab onto a menu button shows its hint, which is also its description; Tab leaves the
// interpretation box, where Ctrl+Tab types a tab.
void AccessibilityTest::tabShowsMenuHintsAndLeavesTheInterpretation()
{
    ScoredFixture f;
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    auto *hint = f.control<QLabel>("SkinLabel2");
    QWidget *runTest = f.control("Command2");
    QVERIFY(!hint->isVisible());
    f.control("Command1")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.control("Command1"), Qt::Key_Tab);
    QCOMPARE(f.window->focusWidget(), runTest);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text().trimmed(), runTest->accessibleDescription());
    QVERIFY(!runTest->accessibleDescription().isEmpty());

    auto chart = openScreen(u"FrmNemudar1"_s, f);
    chart->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(chart.get()));
    auto *box = findControl<QPlainTextEdit>(chart.get(), "Txttaf1");
    box->setFocus(Qt::TabFocusReason);
    const QString before = box->toPlainText();
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(box->toPlainText().count(u'\t'), before.count(u'\t') + 1);
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    QCOMPARE(box->toPlainText().count(u'\t'), before.count(u'\t') + 1);
}

void AccessibilityTest::sidePanelTakesTheFocusAndGivesItBack_data()
{
    QTest::addColumn<QStringList>("pressed"); // from the menu to the panel
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("menuButton");
    QTest::addColumn<QString>("clicked"); // where a mouse click on the menu button leaves focus
    QTest::newRow("registration") << QStringList{u"Command1"_s} << u"Text6"_s << u"Command10"_s << u"Command1"_s
                                  << u"Text6"_s; // the panel's own rule, for every user
    QTest::newRow("settings") << QStringList{u"Command9"_s} << u"Command68"_s << u"Command69"_s << u"Command9"_s
                              << u"Command9"_s;
    QTest::newRow("clinic details") << QStringList{u"Command9"_s, u"Command67"_s} << u"Text31"_s << u"Command7"_s
                                    << u"Command9"_s << u"Command9"_s;
    QTest::newRow("shared database") << QStringList{u"Command9"_s, u"CmdShared"_s} << u"TxtDbHost"_s
                                     << u"CmdDbClose"_s << u"Command9"_s << u"Command9"_s;
}

// A side panel opened from the menu by the keyboard takes the focus on its first control (not
// after every control of the window), and hands it back to its menu button when it closes; a
// mouse user's focus stays as it was.
void AccessibilityTest::sidePanelTakesTheFocusAndGivesItBack()
{
    QFETCH(QStringList, pressed);
    QFETCH(QString, first);
    QFETCH(QString, closing);
    QFETCH(QString, menuButton);
    QFETCH(QString, clicked);
    ScoredFixture f;
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    // A mouse click leaves the focus where it did before.
    QTest::mouseClick(f.control<QPushButton>(qPrintable(pressed.first())), Qt::LeftButton);
    QCOMPARE(focusedName(f.window), clicked);
    f.window->ClosePanels();

    f.window->setAttribute(Qt::WA_KeyboardFocusChange); // as after the user's first Tab
    for (const QString &button : pressed) {
        f.control(qPrintable(button))->setFocus(Qt::TabFocusReason);
        press(f.window, Qt::Key_Return);
    }
    QCOMPARE(focusedName(f.window), first);
    f.control(qPrintable(closing))->setFocus(Qt::TabFocusReason);
    press(f.window, Qt::Key_Return);
    QVERIFY(!f.control(qPrintable(closing))->isVisible());
    QCOMPARE(focusedName(f.window), menuButton);
}

void AccessibilityTest::tabGoesInReadingOrder_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("reached"); // the first stop first
    QTest::newRow("keying screen") << u"FrmkLID"_s
                                   << QStringList{u"Text15"_s, u"Combo2"_s, u"Text9"_s, u"Command8"_s, u"Command1"_s,
                                                  u"Command4"_s, u"TextC"_s, u"TextN"_s};
    QTest::newRow("chart") << u"FrmNemudar1/Command2"_s
                           << QStringList{u"Chart"_s, u"Cmdword"_s, u"ComdTAF"_s, u"Cmdprint"_s, u"Command4"_s};
    QTest::newRow("couple chart") << u"FrmNemudarzooj"_s
                                  << QStringList{u"Chart"_s, u"Cmdword"_s, u"Cmdprint"_s, u"Command4"_s};
}

// Tab reads a screen as its words read: rows from the top, each right to left.
void AccessibilityTest::tabGoesInReadingOrder()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, reached);
    ScoredFixture f;
    const auto shown = openScreen(screen, f);
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));
    QWidget *first = findControl(shown.get(), qPrintable(reached.first()));
    first->setFocus(Qt::TabFocusReason);
    QStringList visited;
    QRect previous;
    for (QWidget *at = first; visited.size() < 30; at = shown->focusWidget()) {
        if (visited.contains(at->objectName()))
            break;
        visited << at->objectName();
        const QRect here(at->mapTo(shown.get(), QPoint()), at->size());
        if (previous.isValid()) {
            const bool sameRow = qAbs(here.center().y() - previous.center().y()) < here.height() / 2;
            QVERIFY2(sameRow ? here.right() < previous.left() : here.top() > previous.top(),
                     qPrintable(visited.join(u" → "_s)));
        }
        previous = here;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    qsizetype last = -1;
    for (const QString &name : reached) {
        const qsizetype at = visited.indexOf(name);
        QVERIFY2(at > last, qPrintable(visited.join(u" → "_s)));
        last = at;
    }
}

// While a screen reader listens, the exit prompt's captions stand still and a message that
// closes itself stays until dismissed.
void AccessibilityTest::underAScreenReaderNothingChangesOrVanishesOnItsOwn()
{
    ScreenReader::standIn() = true;
    const auto listening = qScopeGuard([] { ScreenReader::standIn().reset(); });
    ExitPrompt prompt;
    prompt.show();
    auto *backUp = findControl<QCheckBox>(&prompt, "Check1");
    // Every step the caption timers would take, taken at once: each time the captions stay.
    const QList<QTimer *> timers = prompt.findChildren<QTimer *>();
    QVERIFY(!timers.isEmpty());
    QStringList seen;
    for (int step = 0; step < 12; ++step) {
        for (QTimer *timer : timers)
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
        seen << backUp->text() << prompt.windowTitle();
    }
    seen.removeDuplicates();
    QCOMPARE(seen, QStringList({ExitPrompt::caption().trimmed(), ExitPrompt::caption()}));

    bool stayed = false;
    const ModalStep look(600, [&stayed](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            stayed = true;
            box->accept();
        }
    });
    QtDialogs().autoClosingMessage(nullptr, u"ذخيره شد"_s, 100);
    QVERIFY(look.ran());
    QVERIFY(stayed);
}

// Without a mouse: register a client from the menu, answer two items, save and leave the test,
// then reach the exit prompt's cancel with Tab and get the main window back.
void AccessibilityTest::keyboardAloneRegistersTakesTheTestAndComesBackFromTheExitPrompt()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window));

    // The site banner is a link that Tab reaches.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.control("Picture1"))->role(), QAccessible::Link);
    QVERIFY(f.control("Picture1")->focusPolicy() & Qt::TabFocus);

    // Registration: Return on the menu button, then Tab from box to box.
    f.control("Command1")->setFocus(Qt::TabFocusReason);
    press(f.window, Qt::Key_Return);
    QCOMPARE(focusedName(f.window), u"Text6"_s);
    const QHash<QString, QString> typed = {{u"Text11"_s, u"1"_s}, {u"Text6"_s, u"مريم"_s}, {u"Text4"_s, u"احمدي"_s},
                                           {u"Text5"_s, u"34"_s},   {u"Text7"_s, u"کارشناسي"_s}};
    QSet<QString> visited;
    const auto allTyped = [&] {
        for (const QString &box : typed.keys())
            if (!visited.contains(box))
                return false;
        return true;
    };
    for (int tab = 0; tab < 40 && !(focusedName(f.window) == u"Command8" && allTyped()); ++tab) {
        const QString name = focusedName(f.window);
        if (!visited.contains(name)) {
            visited << name;
            if (typed.contains(name))
                press(f.window, 0, typed.value(name));
            else if (qobject_cast<QComboBox *>(f.window->focusWidget()))
                press(f.window, Qt::Key_Down);
        }
        press(f.window, Qt::Key_Tab);
    }
    QCOMPARE(focusedName(f.window), u"Command8"_s);
    for (const QString &box : typed.keys())
        QVERIFY2(visited.contains(box), qPrintable(box + u" not reached by Tab"_s));
    press(f.window, Qt::Key_Return);
    QVERIFY2(!f.control("Frame10")->isVisible(), f.dialogs.last() ? qPrintable(f.dialogs.last()->text) : "");
    const QString code = u"1"_s;

    // The test: Return on the menu button, the code typed into the input box (scripted), Return on
    // Start, Space on an option, Return for Next, an arrow and Space, Esc saves and leaves.
    f.control("Command2")->setFocus(Qt::TabFocusReason);
    f.dialogs.inputs.enqueue(code);
    QString firstItemName, secondItemName;
    const ModalStep takeTest(0, [&](QWidget *modal) {
        if (!qobject_cast<TestScreen *>(modal) || !QTest::qWaitForWindowActive(modal))
            return;
        QTest::keyClick(findControl(modal, "Command1"), Qt::Key_Return);
        firstItemName = modal->focusWidget()->parentWidget()->accessibleName();
        press(modal, Qt::Key_Space);
        press(modal, Qt::Key_Return);
        secondItemName = modal->focusWidget()->parentWidget()->accessibleName();
        press(modal, Qt::Key_Down);
        press(modal, Qt::Key_Space);
        press(modal, Qt::Key_Escape);
    });
    press(f.window, Qt::Key_Return);
    QVERIFY(takeTest.ran());
    QVERIFY2(firstItemName.startsWith(u"سؤال 1: "_s), qPrintable(firstItemName));
    QVERIFY2(secondItemName.startsWith(u"سؤال 2: "_s), qPrintable(secondItemName));
    RecordSet answers(f.store, u"Answer"_s);
    answers.select(u"Code"_s, code);
    QVERIFY(!answers.get(u"1"_s).isEmpty());
    QVERIFY(!answers.get(u"2"_s).isEmpty());

    // The exit prompt: Tab reaches the tick box, confirm and cancel; cancel brings the main
    // window back.
    f.control("Command6")->setFocus(Qt::TabFocusReason);
    press(f.window, Qt::Key_Return); // the main window unloads behind the prompt
    QWidget *prompt = findTopLevel<ExitPrompt>();
    QVERIFY(prompt);
    prompt->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(prompt));
    QStringList reached;
    for (int tab = 0; tab < 3; ++tab) {
        QVERIFY(prompt->focusWidget());
        reached << spokenName(prompt->focusWidget());
        if (focusedName(prompt) != u"c1"_s)
            press(prompt, Qt::Key_Tab);
    }
    QCOMPARE(reached, QStringList({findControl<QCheckBox>(prompt, "Check1")->text(), u"تأييد"_s, u"انصراف"_s}));
    QCOMPARE(focusedName(prompt), u"c1"_s);
    QPointer<QWidget> cancelled = prompt;
    press(prompt, Qt::Key_Return);
    QTRY_VERIFY(cancelled.isNull());
    QVERIFY(f.navigator.mainWindow() && f.navigator.mainWindow()->isVisible());
    QVERIFY(!f.dialogs.endedWith);
    // The window made anew puts focus back on the button that opened the prompt, and on the one
    // that opened the lookup screen, which unloads the window too.
    QCOMPARE(focusedName(f.navigator.mainWindow()), u"Command6"_s);
    f.navigator.mainWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.navigator.mainWindow()));
    findControl(f.navigator.mainWindow(), "Command4")->setFocus(Qt::TabFocusReason);
    press(f.navigator.mainWindow(), Qt::Key_Return);
    QWidget *lookup = nullptr;
    QTRY_VERIFY((lookup = findTopLevel<LookupScreen>()));
    lookup->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(lookup));
    QCOMPARE(focusedName(lookup), u"DataCombo6"_s); // it opens on its first input
    findControl(lookup, "Command6")->setFocus(Qt::TabFocusReason);
    press(lookup, Qt::Key_Return);
    QTRY_VERIFY(f.navigator.mainWindow() && f.navigator.mainWindow()->isVisible());
    QCOMPARE(focusedName(f.navigator.mainWindow()), u"Command4"_s);
}

VELMAR_GUI_TEST_MAIN(AccessibilityTest)

#include "tst_accessibility.moc"
