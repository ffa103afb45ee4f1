/*
 * Opens each of the program's screens as its user would find it, walks its accessibility tree, and
 * fails with the path of every visible, enabled, focusable control whose accessible name is blank.
 * The data function gives one row per screen name. openScreen turns that name into a built and
 * shown widget, or shows the main window itself for Frm1. collectUnnamed then recurses through the
 * QAccessibleInterface children and joins object names, or class names, into a slash-separated
 * path. Each row makes its own ScoredFixture, so before any screen opens the main window has
 * started up and subject 1 has sixty stored answers of 3.
 */
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "TestSubjects.h"

#include "capture/FrmFile.h"
#include "capture/FrmTest.h"
#include "capture/Frmpas2.h"
#include "online/About.h"
#include "online/FrmUpdate.h"
#include "online/Frmravansanji.h"
#include "online/Progress.h"
#include "reports/ChartScreen.h"
#include "scoring/FrmkLID.h"
#include "shell/ExitPrompt.h"
#include "store/Frmbackup.h"
#include "subjects/FrmCode.h"

#include <QAccessible>
#include <QPushButton>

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
};

namespace {

// Every shown control that takes focus, walked as a screen reader walks the tree, without a name.
void collectUnnamed(QAccessibleInterface *node, const QString &path, QStringList &unnamed)
{
    // A null child interface or one that is no longer valid ends that branch of the walk.
    if (!node || !node->isValid())
        return;
    const QAccessible::State state = node->state();
    // Returning here skips the whole subtree, so nothing inside a hidden or offscreen container is
    // reported.
    if (state.invisible || state.offscreen)
        return;
    // A node with no QObject adds nothing to the path and shares its parent's; an object with an
    // empty objectName is shown by its class name instead.
    QString here = path;
    if (QObject *object = node->object())
        here += u'/' + (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                       : object->objectName());
    // A name made only of whitespace counts as missing; disabled or unfocusable nodes are not
    // checked, though their children still are.
    if (state.focusable && !state.disabled && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << here;
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), here, unnamed);
}

QStringList unnamedControls(QWidget *screen)
{
    QStringList unnamed;
    // The walk starts from an empty path, so every reported path begins with a slash.
    collectUnnamed(QAccessible::queryAccessibleInterface(screen), QString(), unnamed);
    return unnamed;
}

// A scored subject, whose keying screen, chart and couple chart all show their values.
struct ScoredFixture : MainWindowFixture {
    ScoredFixture()
    {
        // The window starts up before subject 1 is registered, and the subject gets sixty answers
        // of 3 so the keying and chart screens have scores to show.
        window->startUp();
        registerTestSubject(store, testSubject(u"1"_s));
        storeTestAnswers(store, u"1"_s, QStringList(60, u"3"_s));
    }
};

// The screen named, built and shown as its user finds it.
std::unique_ptr<QWidget> openScreen(const QString &name, ScoredFixture &f)
{
    // Queues the input 1 before chooseSubject runs, so the keying screen ends with subject 1
    // chosen; the chart screens take their subject from it, and the couple chart gets the same
    // subject on both sides.
    const auto keyed = [&f] {
        auto keying = std::make_unique<FrmkLID>(f.context);
        f.dialogs.inputs.enqueue(u"1"_s);
        keying->chooseSubject();
        return keying;
    };
    std::unique_ptr<QWidget> screen;
    // The main window is checked in place: it is shown and null is returned, and the test then
    // falls back to f.window.
    if (name == u"Frm1") {
        f.window->show();
        return nullptr;
    } else if (name == u"FrmTest") {
        auto test = std::make_unique<FrmTest>(f.context, f.window);
        test->prepareFor(u"1"_s);
        test->show();
        // Clicking Command1 moves the test screen past its opening state, so the controls shown
        // while answering are the ones checked.
        findControl<QPushButton>(test.get(), "Command1")->click(); // start
        screen = std::move(test);
    } else if (name == u"Frmpas2") {
        auto sheet = std::make_unique<Frmpas2>(f.context, f.window);
        sheet->show();
        screen = std::move(sheet);
    } else if (name == u"FrmFile") {
        screen = std::make_unique<FrmFile>(f.context, f.window);
    } else if (name == u"FrmCode") {
        screen = std::make_unique<FrmCode>(f.context);
    } else if (name == u"FrmkLID") {
        screen = keyed();
    } else if (name == u"FrmNemudar1") {
        const auto keying = keyed();
        auto chart = std::make_unique<FrmNemudar1>(f.context, keying->chosen());
        chart->show();
        // The interpretation panel is opened so its controls are part of the walk as well.
        chart->showInterpretationPanel();
        screen = std::move(chart);
    } else if (name == u"FrmNemudarzooj") {
        const auto keying = keyed();
        screen = std::make_unique<FrmNemudarzooj>(f.context, keying->chosen(), keying->chosen());
    } else if (name == u"exitpro") {
        screen = std::make_unique<ExitPrompt>();
    } else if (name == u"Frmbackup") {
        screen = std::make_unique<Frmbackup>(f.context);
    } else if (name == u"About") {
        screen = std::make_unique<About>(f.context, f.window);
    } else if (name == u"Frmravansanji") {
        screen = std::make_unique<Frmravansanji>(f.context, f.window);
    } else if (name == u"FrmUpdate") {
        screen = std::make_unique<FrmUpdate>(f.context, f.window);
    } else if (name == u"Progress") {
        screen = std::make_unique<Progress>(f.context, f.window);
    }
    // Branches that only construct their screen depend on this show(); it reaches every screen
    // except the main window.
    if (screen)
        screen->show();
    return screen;
}

} // namespace

void AccessibilityTest::everyFocusableControlIsNamed_data()
{
    QTest::addColumn<QString>("screen");
    // Each row is named after its screen, so a failure message says which screen has the unnamed
    // controls.
    for (const char *screen : {"Frm1", "FrmTest", "Frmpas2", "FrmFile", "FrmCode", "FrmkLID", "FrmNemudar1",
                               "FrmNemudarzooj", "exitpro", "Frmbackup", "About", "Frmravansanji", "FrmUpdate",
                               "Progress"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

// A screen reader finds a name on every control it can reach.
void AccessibilityTest::everyFocusableControlIsNamed()
{
    QFETCH(QString, screen);
    ScoredFixture f;
    const std::unique_ptr<QWidget> opened = openScreen(screen, f);
    // For Frm1 openScreen returns null, and the main window shown by it is checked instead.
    QWidget *shown = opened ? opened.get() : f.window;
    QVERIFY(shown->isVisible());
    // Runs pending events before the walk, so what show() and the clicks above posted is delivered
    // first.
    QCoreApplication::processEvents();
    const QStringList unnamed = unnamedControls(shown);
    // The failure message puts each unnamed control's path on its own line.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
}

VELMAR_GUI_TEST_MAIN(AccessibilityTest)

#include "tst_accessibility.moc"
