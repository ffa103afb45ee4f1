/*
 * Tests the main window, its side panels, the exit prompt and the dialog wrappers. Each window
 * test builds a MainWindowFixture over a temporary folder, calls startUp, and then reads the
 * fixture's recorded dialogs, opened addresses and end status. Tests with a `_data` partner get
 * their rows from it and read them with QFETCH. Modal boxes are driven by ModalStep objects, each
 * given a delay and a callback that receives the open modal or null. A second ModalStep with a
 * long delay closes any box that is left open, so a failing case ends instead of hanging.
 */
#include "app/ExitPrompt.h"
#include "base/FontMap.h"
#include "base/Twips.h"
#include "core/settings/ClinicDetails.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ModalStep.h"
#include "ProcessChecks.h"
#include "screens/capture/TestScreen.h"
#include "screens/kit/QtDialogs.h"
#include "screens/kit/ScreenKit.h"
#include "screens/online/About.h"
#include "screens/online/IntroductionScreen.h"
#include "screens/online/Progress.h"
#include "screens/online/UpdateScreen.h"
#include "screens/scoring/KeyingScreen.h"
#include "screens/settings/SettingsPanels.h"
#include "screens/store/BackupScreen.h"
#include "screens/subjects/LookupScreen.h"
#include "screens/subjects/RegistrationPanel.h"
#include "TestSubjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QtTest>

#include <cstdlib>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ModalStep;
using velmar::test::kTestAddresses;
using velmar::test::TestFolder;

// Each private slot is one Qt Test case, and cases run in the order they are declared here. A slot
// whose name ends in `_data` supplies the rows for the slot of the same name without that suffix.
class ShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These first cases need no window: they only load the web-address settings and compare the
    // results.
    void webAddressesAreBuiltFromTheSettings_data();
    void webAddressesAreBuiltFromTheSettings();
    void webAddressSettingsIgnoreWhatIsNotAnAddress();
    void defaultAddressesUseReservedExampleNames();

    // From here on each case builds its own fixture, so no window state carries over from one case
    // to the next.
    void startUpShowsTheMainWindow();
    void menuButtonsStandInOrder();
    void hintShownThenCleared();
    void secondCopyIsRefusedBeforeAnyData();
    void foreignDataFileStopsTheStart();
    void linkControlsOpenTheirAddresses_data();
    void linkControlsOpenTheirAddresses();
    void enterPressesAFocusedMenuButton();
    void closePanelsHidesTheSidePanels();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void closingPromptsUnlessItClosesQuietly_data();
    void closingPromptsUnlessItClosesQuietly();
    void exitPromptConfirmsOrBringsTheMainWindowBack();
    void exitPromptWithBackupOpensTheBackupScreen();
    void contactBlockAndLogoAreLoaded();
    void sidePanelsAreMadeWhenFirstShown();
    void panelSavedBeforeItWasOpenedChangesNothing();
    void fontNamesMapToTheFacesQtWouldChoose_data();
    void fontNamesMapToTheFacesQtWouldChoose();
    void windowIconIsTheProgramsOwn();
    void helpAndVersionWithoutADisplay_data();
    void helpAndVersionWithoutADisplay();

    // These cases call QtDialogs directly and answer its modal boxes through ModalStep callbacks.
    void autoClosingMessageClosesItself();
    void newVersionPanelWaitsForTheSidePanel();
    void captionColonStandsAfterTheWords_data();
    void captionColonStandsAfterTheWords();
    void destructiveQuestionDefaultsToNo_data();
    void destructiveQuestionDefaultsToNo();
    void inputBoxIsWideEnoughForItsTitle_data();
    void inputBoxIsWideEnoughForItsTitle();
};

// Writes the shared test addresses into a temporary folder, loads them, and turns each built
// address into a string row beside its expected text. The expected values show that page, file and
// installer addresses are joined onto the site address from the settings.
void ShellTest::webAddressesAreBuiltFromTheSettings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    // The folder only lives until this function returns, but the rows hold finished strings rather
    // than the loaded object, so nothing later reads the folder.
    TestFolder folder;
    folder.write(WebAddresses::settingsFileName(), kTestAddresses);
    const WebAddresses web = WebAddresses::load(folder.path());
    QTest::newRow("discussions") << web.discussionsPage().toString() << QStringLiteral("http://site.test/discussions.html");
    QTest::newRow("software list") << web.softwareList().toString() << QStringLiteral("http://site.test/Soft/soft-list2.pdf");
    QTest::newRow("site") << web.siteHome().toString() << QStringLiteral("http://site.test");
    QTest::newRow("shop") << web.shopHome().toString() << QStringLiteral("http://shop.test");
    QTest::newRow("channel") << web.channel().toString() << QStringLiteral("https://channel.test/velmar");
    QTest::newRow("version file") << web.versionFile().toString() << QStringLiteral("http://site.test/Soft/TARVO/LastVersion.txt");
    QTest::newRow("installer") << web.installer().toString() << QStringLiteral("http://site.test/Soft/TARVO/setup-TARVO.exe");
    QTest::newRow("template") << web.spreadsheetTemplate().toString() << QStringLiteral("http://site.test/Soft/TARVO/VELMAR-Excel.zip");
    QTest::newRow("handle") << web.channelHandle() << QStringLiteral("@test_channel");
}

void ShellTest::webAddressesAreBuiltFromTheSettings()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(address, expected);
}

void ShellTest::webAddressSettingsIgnoreWhatIsNotAnAddress()
{
    TestFolder folder;
    // The file holds three entries: a file-scheme address, text that is not an address, and a
    // handle. Loading falls back to the defaults for the first two and takes the handle exactly as
    // written.
    folder.write(WebAddresses::settingsFileName(), "site=file:///etc\nshop=not an address\nchannelHandle=@mine\n");
    const WebAddresses defaults;
    const WebAddresses web = WebAddresses::load(folder.path());
    QCOMPARE(web.site(), defaults.site());
    QCOMPARE(web.shop(), defaults.shop());
    QCOMPARE(web.channelHandle(), QStringLiteral("@mine"));
    // A new TestFolder has no settings file, so loading from it must give the default site.
    QCOMPARE(WebAddresses::load(TestFolder().path()).site(), defaults.site()); // no file: defaults
}

void ShellTest::defaultAddressesUseReservedExampleNames()
{
    // No default may lead a clinic to someone else's site or channel.
    const WebAddresses defaults;
    // Every default address must have a host ending in ".example". The failure message prints the
    // address that breaks the rule.
    for (const QUrl &address : {defaults.siteHome(), defaults.shopHome(), defaults.channel(), defaults.discussionsPage(),
                                defaults.softwareList(), defaults.versionFile(), defaults.installer(),
                                defaults.spreadsheetTemplate()})
        QVERIFY2(address.host().endsWith(u".example"_s), qPrintable(address.toString()));
    // The handle is a plain string, not a URL, so it is checked with the same ending on its whole
    // text.
    QVERIFY2(defaults.channelHandle().endsWith(u".example"_s), qPrintable(defaults.channelHandle()));
}

// How far from the left edge the character at index starts, on a right-to-left line.
static qreal drawnFromLeft(const QString &text, int index)
{
    // Lays the text out as one right-to-left line in the application font. The very wide line
    // keeps it from wrapping, and cursorToX then gives the x position of the cursor just before
    // the character at index.
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.cursorToX(index);
}

void ShellTest::startUpShowsTheMainWindow()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("VELMAR"));
    QCOMPARE(f.control<QLabel>("SkinLabel9")->text(), QStringLiteral("VELMAR - V: 2.45"));
    QCOMPARE(f.control<QLabel>("SkinLabel10")->text(), QStringLiteral("ورژن نرم افزار شما"));
    QCOMPARE(f.window->onClose(), MainWindow::OnClose::AskToLeave);
    // The start-up position and size are fixed values that the window must take exactly.
    QCOMPARE(f.window->pos(), QPoint(156, 51));
    QCOMPARE(f.window->size(), QSize(706, 563));
    // The handle is kept left to right, so that its "@" stays in front when shown.
    const QString channelHint = f.control<QLabel>("SkinLabel21_10")->text();
    QCOMPARE(channelHint,
             QStringLiteral("جهت اطلاع از بروزرساني نرم افزارها، در کانال تلگرام ما عضو شويد \u200E@test_channel\u200E"));
    // If the handle were reordered right to left, the "@" would be drawn right of the character
    // after it, so its x would not be smaller.
    const int at = channelHint.indexOf(u'@');
    QVERIFY2(drawnFromLeft(channelHint, at) < drawnFromLeft(channelHint, at + 1), "the @ is drawn after the handle");

    // The QVERIFY checks that the timer exists before reading isActive, because findChild returns
    // null when no child has that name.
    auto *timer = f.window->findChild<QTimer *>(QStringLiteral("Timer3"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 10000);

    // The new-version panel starts hidden. newVersionPanelWaitsForTheSidePanel covers when it
    // appears.
    QWidget *newVersion = f.control("Frame2");
    QVERIFY(newVersion->isHidden());
    QCOMPARE(newVersion->geometry(), QRect(175, 52, 356, 253));
    QCOMPARE(f.control("Frame1")->geometry(), QRect(48, 48, 461, 198));
    QVERIFY(!f.window->styleSheet().isEmpty()); // skin 1 applied
    // A normal start shows no dialog at all.
    QVERIFY(f.dialogs.shown.isEmpty());
}

void ShellTest::menuButtonsStandInOrder()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    // Lists the menu buttons from top to bottom, each with its caption. The loop below checks that
    // every one exists, has that caption, sits in Frame7 and is 119 by 37 pixels.
    const QList<QPair<const char *, QString>> expected = {
        {"Command1", QStringLiteral("ثبت نام آزمودني")}, {"Command2", QStringLiteral("اجراي تست")},
        {"Command3", QStringLiteral("کليد گذاري")},      {"Command4", QStringLiteral("نمايش کد آزمودني")},
        {"Command11", QStringLiteral("معرفي پرسشنامه")}, {"Cmdpasokh", QStringLiteral("پاسخنامه")},
        {"Command5", QStringLiteral("فايل آزمودني")},    {"Command9", QStringLiteral("تنظيمات")},
        {"Command12", QStringLiteral("درباره ما")},      {"Cmdupdate", QStringLiteral("بروز رساني")},
        {"Command6", QStringLiteral("خروج")},
    };
    // Starting at -1 lets the first button pass at y 0. After that each y must be strictly greater
    // than the one before, so the screen order has to match the list.
    int previousTop = -1;
    for (const auto &[name, caption] : expected) {
        auto *button = f.control<QPushButton>(name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("Frame7"));
        QCOMPARE(button->size(), QSize(119, 37));
        QVERIFY(button->y() > previousTop);
        previousTop = button->y();
    }
}

void ShellTest::hintShownThenCleared()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    // Hover hints only arrive once the window is really exposed, so the case waits for that before
    // moving the mouse.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    auto *hint = f.control<QLabel>("SkinLabel2");
    QVERIFY(hint->isHidden());

    auto *keying = f.control<QPushButton>("Command3");
    QTest::mouseMove(keying);
    // QTRY_VERIFY polls until the condition holds or the test times out, because the hint may be
    // shown through queued events.
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral(" جهت کليد گذاري روي اين دکمه کليک مي کنيد"));

    // A button without a hint leaves the bar as it is: the move is delivered before mouseMove
    // returns, and nothing it posts is left waiting.
    QTest::mouseMove(f.control("Command5"));
    QCoreApplication::processEvents();
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral(" جهت کليد گذاري روي اين دکمه کليک مي کنيد"));

    // The bare menu frame clears it.
    QTest::mouseMove(f.control("Frame7"), QPoint(5, 5));
    QTRY_VERIFY(hint->isHidden());
    QCOMPARE(hint->text(), QString());

    QTest::mouseMove(f.control("Command4"));
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral(" درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد"));
    // So does the bare window.
    QTest::mouseMove(f.window, QPoint(300, 120));
    QTRY_VERIFY(hint->isHidden());
}

void ShellTest::secondCopyIsRefusedBeforeAnyData()
{
    MainWindowFixture f;
    // Holds the single-instance guard on the fixture's folder, as a first running copy would.
    auto running = std::make_unique<SingleInstanceGuard>(f.folder.path());
    QVERIFY(running->acquire());

    // The refused start ends with status 0 after one information message. It happens before the
    // data file is created, which the next lines check.
    QVERIFY(!f.window->startUp());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.last()->text, QStringLiteral("برنامه در حال اجراست"));
    QCOMPARE(f.dialogs.last()->title, QStringLiteral("Warnnig"));
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Information);
    QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
    QVERIFY(!QFile::exists(f.folder.filePath(QStringLiteral("DBTARVO.mdb"))));

    // Once the first copy has gone, a start goes ahead.
    running.reset();
    QVERIFY(f.window->startUp());
}

void ShellTest::foreignDataFileStopsTheStart()
{
    MainWindowFixture f;
    // A non-database file under this name makes startUp fail with an error dialog that names the
    // file. The program ends with status 3 and the file's bytes are left as they were.
    f.folder.write(QStringLiteral("Theme.skn"), "not a database");
    QVERIFY(!f.window->startUp());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.last()->title, QStringLiteral("خطا"));
    QVERIFY(f.dialogs.last()->text.contains(QStringLiteral("Theme.skn")));
    QCOMPARE(f.dialogs.endedWith, std::optional<int>(3));
    QCOMPARE(f.folder.read(QStringLiteral("Theme.skn")), QByteArray("not a database"));
}

void ShellTest::linkControlsOpenTheirAddresses_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("addresses");
    // Each row gives a control's object name and the addresses one click must open, in order. The
    // banner row expects two addresses from a single click.
    QTest::newRow("help") << QStringLiteral("CmdHelp") << QStringList{u"http://site.test/discussions.html"_s};
    QTest::newRow("channel") << QStringLiteral("Cmandkanal") << QStringList{u"https://channel.test/velmar"_s};
    QTest::newRow("software list") << QStringLiteral("Command14") << QStringList{u"http://site.test/Soft/soft-list2.pdf"_s};
    QTest::newRow("banner") << QStringLiteral("Picture1") << QStringList{u"http://site.test"_s, u"http://shop.test"_s};
}

void ShellTest::linkControlsOpenTheirAddresses()
{
    QFETCH(QString, control);
    QFETCH(QStringList, addresses);
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    // The click goes through the real mouse path, so the window must be shown and exposed first.
    QTest::mouseClick(f.window->findChild<QWidget *>(control), Qt::LeftButton);
    QStringList opened;
    for (const QUrl &url : f.dialogs.openedAddresses)
        opened << url.toString();
    QCOMPARE(opened, addresses);
}

void ShellTest::enterPressesAFocusedMenuButton()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    // Keys only reach the focused button once the window is active, so this waits for activation
    // rather than just exposure.
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    auto *settings = f.control<QPushButton>("Command9");
    settings->setFocus();
    QTest::keyClick(settings, Qt::Key_Return);
    // Return on the focused settings button opens Frame8, the same panel that clicking Command9
    // opens in closePanelsHidesTheSidePanels.
    QVERIFY(f.control("Frame8")->isVisible());
}

void ShellTest::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("screen");
    // "Frm1" matches none of the branches below, so that row checks the main window itself.
    for (const char *screen : {"Frm1", "FrmTest", "FrmkLID", "FrmCode", "FrmUpdate", "Progress", "About", "Frmravansanji"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

// At 96 dpi, in the skin's look: every caption has the room its text needs, and every control
// stands inside the panel that holds it.
void ShellTest::captionsFitTheirControls()
{
    QFETCH(QString, screen);
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    // Stores a test subject with code "1" before any screen is built.
    velmar::test::registerTestSubject(f.store, velmar::test::testSubject(u"1"_s));
    std::unique_ptr<QWidget> other;
    if (screen == u"FrmTest")
        other = std::make_unique<TestScreen>(f.context);
    else if (screen == u"FrmkLID")
        other = std::make_unique<KeyingScreen>(f.context);
    else if (screen == u"FrmCode")
        other = std::make_unique<LookupScreen>(f.context);
    else if (screen == u"FrmUpdate")
        other = std::make_unique<UpdateScreen>(f.context);
    else if (screen == u"Progress")
        other = std::make_unique<Progress>(f.context);
    else if (screen == u"About")
        other = std::make_unique<About>(f.context);
    else if (screen == u"Frmravansanji")
        other = std::make_unique<IntroductionScreen>(f.context);
    // Whichever screen was built is the one shown and scanned. When none was built, the main
    // window is scanned.
    QWidget *shown = other ? other.get() : f.window;
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QStringList problems;
    for (QWidget *w : shown->findChildren<QWidget *>()) {
        // Widgets that belong to another window are skipped, because their geometry is not
        // measured against this window's panels.
        if (w->window() != shown)
            continue; // list pop-ups and other windows of their own
        // Polishing applies the style sheet's font and spacing before anything is measured.
        w->ensurePolished();
        // Unnamed widgets are reported by class name so that every problem can be traced.
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // The child's geometry is in its parent's coordinates, so it must fit inside the parent
        // frame's rect. The shown window itself and scroll areas are left out of this check.
        if (auto *frame = qobject_cast<QFrame *>(w->parentWidget()); frame && frame != shown
            && !frame->inherits("QAbstractScrollArea") && !frame->rect().contains(w->geometry()))
            problems << u"%1 outside %2"_s.arg(name, frame->objectName());
        QString text;
        // The room is the content width. A button loses 8 pixels more: for example, a 119-pixel
        // contents rect leaves 111 pixels for the caption.
        int room = w->contentsRect().width();
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            text = button->text();
            room -= 8; // the skin's padding and border
        } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap()) {
            text = label->text();
        }
        // Each text is measured in the widget's own polished font, so bold or resized captions are
        // judged as drawn.
        if (!text.isEmpty() && w->fontMetrics().horizontalAdvance(text) > room)
            problems << u"%1 cuts \"%2\""_s.arg(name, text);
    }
    // Problems are collected over all widgets, so one failure lists every cut caption and every
    // stray control at once.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; ")));
}

void ShellTest::closePanelsHidesTheSidePanels()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.control<QPushButton>("Command9")->click();
    QVERIFY(f.control("Frame8")->isVisible());
    // Frame6 is shown directly and Command1 disabled, so ClosePanels has to undo both as well as
    // the settings panel opened by the click.
    f.control("Frame6")->show();
    f.control<QPushButton>("Command1")->setEnabled(false);

    f.window->ClosePanels();
    for (const char *panel : {"Frame6", "Frame10", "Frame8", "Frame9"})
        QVERIFY2(f.control(panel)->isHidden(), panel);
    QVERIFY(f.control<QPushButton>("Command1")->isEnabled());
}

// The exit prompt that is open, if any.
ExitPrompt *openExitPrompt()
{
    // Returns the first visible ExitPrompt among the top-level widgets, or null when none is open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *prompt = qobject_cast<ExitPrompt *>(w); prompt && prompt->isVisible())
            return prompt;
    return nullptr;
}

void ShellTest::closingPromptsUnlessItClosesQuietly_data()
{
    QTest::addColumn<MainWindow::OnClose>("onClose");
    QTest::addColumn<bool>("prompted");
    // The button top is given in twips and converted with Twips::point. With AskToLeave the exit
    // prompt stands at top 1500, and after CloseQuietly the exit button puts it at 2500.
    QTest::addColumn<int>("exitButtonTop"); // twips
    QTest::newRow("after start-up") << MainWindow::OnClose::AskToLeave << true << 1500;
    QTest::newRow("after keying or registration") << MainWindow::OnClose::CloseQuietly << false << 2500;
}

void ShellTest::closingPromptsUnlessItClosesQuietly()
{
    QFETCH(MainWindow::OnClose, onClose);
    QFETCH(bool, prompted);
    QFETCH(int, exitButtonTop);
    {
        MainWindowFixture f;
        QVERIFY(f.window->startUp());
        f.window->show();
        f.window->setOnClose(onClose);
        // The QPointer becomes null once the window is deleted. Deletion can come after close
        // returns, hence the polling below.
        QPointer<MainWindow> closed = f.window;
        f.window->close();
        ExitPrompt *prompt = openExitPrompt();
        QCOMPARE(prompt != nullptr, prompted);
        if (prompt) {
            QCOMPARE(prompt->pos(), Twips::point(5000, 1500));
            QTRY_VERIFY(closed.isNull()); // unloaded behind the prompt
            // The prompt outlives the main window, so the test deletes it itself.
            delete prompt;
        }
        // Closing by the window frame must not end the program in either row.
        QVERIFY(!f.dialogs.endedWith);
    }

    // The exit button always goes through the prompt, and the main window unloads behind it.
    MainWindowFixture g;
    QVERIFY(g.window->startUp());
    g.window->show();
    g.window->setOnClose(onClose);
    QPointer<MainWindow> unloaded = g.window;
    g.control<QPushButton>("Command6")->click();
    ExitPrompt *prompt = openExitPrompt();
    QVERIFY(prompt);
    // The prompt's top depends on the close mode even when it is opened from the exit button.
    QCOMPARE(prompt->pos(), Twips::point(5000, exitButtonTop));
    QTRY_VERIFY(unloaded.isNull());
    QVERIFY(!g.dialogs.endedWith);
    delete prompt;
}

void ShellTest::exitPromptConfirmsOrBringsTheMainWindowBack()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.control<QPushButton>("Command6")->click();
    ExitPrompt *prompt = openExitPrompt();
    QVERIFY(prompt);
    QVERIFY(QTest::qWaitForWindowExposed(prompt));

    // The tick box caption keeps alternating, the tick untouched.
    auto *backUp = prompt->findChild<QCheckBox *>(u"Check1"_s);
    // The two QTRY_COMPARE calls wait for each caption in turn, which proves the text alternates
    // rather than just having one of the two values.
    QTRY_COMPARE(backUp->text(), u"پشتيبان گيري"_s);
    QTRY_COMPARE(backUp->text(), u"تهيه نسخه پشتيبان"_s); // no leading blank
    QVERIFY(!backUp->isChecked());

    // Under the mouse a picture lights up and takes the click.
    auto *cancel = prompt->findChild<QAbstractButton *>(u"c1"_s);
    QVERIFY(!cancel->property("lit").toBool());
    // Sending Enter straight to the picture sets its "lit" property before sendEvent returns,
    // without moving the real mouse. The other picture, k1, must stay unlit.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(cancel, &enter);
    QVERIFY(cancel->property("lit").toBool());
    QVERIFY(!prompt->findChild<QAbstractButton *>(u"k1"_s)->property("lit").toBool());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling deletes the prompt, so it is watched through a QPointer.
    QPointer<ExitPrompt> cancelled = prompt;
    QTRY_VERIFY(cancelled.isNull());
    // The main window is back with its whole start-up.
    QVERIFY(f.navigator.mainWindow());
    QVERIFY(f.navigator.mainWindow()->isVisible());
    QCOMPARE(f.navigator.mainWindow()->onClose(), MainWindow::OnClose::AskToLeave);
    QVERIFY(!f.dialogs.endedWith);

    // Esc confirms: without the tick the program ends.
    f.navigator.mainWindow()->findChild<QPushButton *>(u"Command6"_s)->click();
    prompt = openExitPrompt();
    // With the backup box unticked, Esc confirms the exit and the program ends with status 0.
    QTest::keyClick(prompt, Qt::Key_Escape);
    QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
    delete prompt;
}

void ShellTest::exitPromptWithBackupOpensTheBackupScreen()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.control<QPushButton>("Command6")->click();
    ExitPrompt *prompt = openExitPrompt();
    QVERIFY(prompt);
    // Ticked, the same Esc does not end the program. It hides the prompt, leaves it in place, and
    // opens a visible BackupScreen.
    prompt->findChild<QCheckBox *>(u"Check1"_s)->setChecked(true);
    QTest::keyClick(prompt, Qt::Key_Escape);
    QVERIFY(!f.dialogs.endedWith);
    QVERIFY(prompt->isHidden());
    BackupScreen *backup = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<BackupScreen *>(w); candidate && candidate->isVisible())
            backup = candidate;
    QVERIFY(backup);
    backup->close(); // closing the backup screen ends the program
    QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
    delete prompt;
}

void ShellTest::contactBlockAndLogoAreLoaded()
{
    MainWindowFixture f;
    {
        // The scope makes this DataStore go away before the window opens the same folder.
        DataStore store(f.folder.path());
        QVERIFY(store.open());
        RecordSet theme(store, QStringLiteral("Theme"));
        theme.set(QStringLiteral("Name"), QStringLiteral("کلينيک آرامش"));
        theme.set(QStringLiteral("T2"), QStringLiteral("@clinic"));
        theme.set(QStringLiteral("T6"), QStringLiteral("021-555"));
        QVERIFY(theme.commit());
    }
    // The logo file is read by content whatever its name says.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(f.folder.filePath(QStringLiteral("zepLLogo.jpg")), "PNG"));

    QVERIFY(f.window->startUp());
    QCOMPARE(f.control<QLabel>("SkinLabel1")->text(), QStringLiteral("کلينيک آرامش"));
    const ClinicData clinic = loadClinicData(f.store, f.folder.path());
    QCOMPARE(clinic.logo.size(), QSize(40, 20));
    // The contact block is built from T2 then T6, each followed by CR LF.
    QCOMPARE(clinic.contactBlock, QStringLiteral("@clinic\r\n021-555\r\n"));
}

// A start builds only what it shows: the side panels get their controls, and the settings panel
// its logo, when first shown.
void ShellTest::sidePanelsAreMadeWhenFirstShown()
{
    MainWindowFixture f;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(f.folder.filePath(QStringLiteral("zepLLogo.jpg")), "PNG"));
    QVERIFY(f.window->startUp());
    f.window->show();
    // Right after start-up these four frames have no child widgets at all.
    for (const char *panel : {"Frame10", "Frame9", "Frame1", "Frame6"})
        QVERIFY2(f.control(panel)->findChildren<QWidget *>().isEmpty(), panel);

    f.control<QPushButton>("Command1")->click();
    QVERIFY(f.control("Frame10")->isVisible());
    QCOMPARE(f.control<QLineEdit>("Text11")->parentWidget(), f.control("Frame10"));

    f.control<QPushButton>("Command9")->click();
    // The settings panel's preview is grabbed and its middle pixel must be strongly red with
    // little green. This allows for the red logo being scaled or blended when drawn.
    const QImage preview = f.control("Picture2")->grab().toImage();
    const QColor middle = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    QVERIFY2(middle.red() > 150 && middle.green() < 90, qPrintable(middle.name()));
}

// A caller that saves a side panel before it was ever opened meets no missing control, and the
// save writes nothing over what is stored: no subject from empty boxes, no emptied clinic details,
// no item text from an empty box.
void ShellTest::panelSavedBeforeItWasOpenedChangesNothing()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    QString error;
    // The clinic name is stored first, so the later check can see that the saves on unopened
    // panels did not empty it.
    QVERIFY2(ClinicSettings(f.store).save({{Fields::Name, u"کلينيک آرامش"_s}}, &error), qPrintable(error));
    // Reads QUS from the first QU record, which must already hold text for the comparison below to
    // mean anything.
    const QString firstItem = RecordSet(f.store, Tables::QU).get(Fields::QUS);
    QVERIFY(!firstItem.isEmpty());

    // Saving the never-opened registration panel must add no IDE record and must still report,
    // through a dialog, what is missing.
    f.window->findChild<RegistrationPanel *>(u"Frame10"_s)->save();
    QVERIFY(RecordSet(f.store, Tables::IDE).atEnd());
    QVERIFY(f.dialogs.last()); // what is missing was said
    f.window->findChild<ClinicDetailsPanel *>(u"Frame9"_s)->save();
    f.window->findChild<QuestionEditorPanel *>(u"Frame1"_s)->save();

    ClinicSettings stored(f.store);
    QVERIFY(stored.load());
    QCOMPARE(stored.value(Fields::Name), u"کلينيک آرامش"_s);
    QCOMPARE(RecordSet(f.store, Tables::QU).get(Fields::QUS), firstItem);
    // Saving does not open these panels either.
    for (const char *panel : {"Frame10", "Frame1"})
        QVERIFY2(f.control(panel)->isHidden(), panel);
}

void ShellTest::fontNamesMapToTheFacesQtWouldChoose_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("B Nazanin") << u"B Nazanin"_s << 12 << true;
    QTest::newRow("B Nazanin, application") << u"B Nazanin"_s << 11 << false;
    QTest::newRow("Arial") << u"Arial"_s << 16 << true;
    QTest::newRow("Tahoma") << u"Tahoma"_s << 9 << false;
    QTest::newRow("no such face") << u"Velmar No Such Face"_s << 10 << false;
}

// Looked up once, the installed faces are those Qt's substitutions lead to.
void ShellTest::fontNamesMapToTheFacesQtWouldChoose()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, bold);
    // The mapped font and a plain QFont of the same family are both resolved through QFontInfo, so
    // each compares the face actually chosen. The unknown family shows that the fallback matches
    // too.
    QFont mapped = mappedFont(family, points);
    mapped.setBold(bold);
    QFont substituted(family, points);
    substituted.setBold(bold);
    QCOMPARE(QFontInfo(mapped).family(), QFontInfo(substituted).family());
    QCOMPARE(QFontInfo(mapped).bold(), QFontInfo(substituted).bold());
    QCOMPARE(mapped.pointSize(), points);
    // Two further lookups must return the same families as the first one.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(mappedFont(family, points).families(), mapped.families()); // the same answer again
}

// The window's icon at the sizes the window system is given, in its own colours (the top band
// of the chart is pink: red and blue swapped would make it violet).
void ShellTest::windowIconIsTheProgramsOwn()
{
    const QIcon icon = QApplication::windowIcon();
    // The icon must offer exactly these four sizes, in this order.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    // Samples one pixel from the top band of the 128-pixel image.
    const QColor topBand = icon.pixmap(QSize(128, 128)).toImage().pixelColor(64, 30);
    QCOMPARE(topBand, QColor(0xdc, 0x41, 0x93));
}

void ShellTest::helpAndVersionWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("printed");
    QTest::newRow("--help") << u"--help"_s << u"Usage: velmar [--help | --version]\n"_s;
    QTest::newRow("--version") << u"--version"_s << u"velmar 2.45\n"_s;
}

// Answered on stdout with status 0 before the program looks for a display: here there is none,
// nor any platform named, only PATH.
void ShellTest::helpAndVersionWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, printed);
    // The child process gets an environment holding only PATH, so it has no display or platform
    // setting to find.
    QProcessEnvironment bare;
    bare.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    QProcess program;
    program.setProcessEnvironment(bare);
    // The program's path comes from the VELMAR_PROGRAM_PATH macro. Each row passes one option.
    program.start(QStringLiteral(VELMAR_PROGRAM_PATH), {option});
    // waitForFinished gives up after 60 seconds and returns false, which fails the case.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(out.startsWith(printed), qPrintable(out));
    // Help text must also mention the other option.
    if (option == u"--help")
        QVERIFY(out.contains(u"--version"_s));
    // Nothing may be written to standard error.
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

void ShellTest::autoClosingMessageClosesItself()
{
    QString title;
    // hadIcon starts true, so it only turns false if a box was actually inspected without an icon.
    bool hadIcon = true;
    int buttons = 0;
    // After 200 ms this records the open message box's title, whether it has an icon, and how many
    // buttons it has.
    const ModalStep look(200, [&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            title = box->windowTitle();
            hadIcon = box->icon() != QMessageBox::NoIcon;
            buttons = box->buttons().size();
        }
    });
    // Should the box stay, this closes it so the test can fail instead of hanging; it dies
    // with this test when the box closes in time.
    bool forced = false;
    const ModalStep rescue(10000, [&](QWidget *modal) {
        if (modal) {
            forced = true;
            modal->close();
        }
    });
    QtDialogs dialogs;
    // The call returns once the box has closed itself. The rescue step must not have fired, or
    // forced would be true.
    dialogs.autoClosingMessage(nullptr, QStringLiteral("ذخيره شد"));
    QVERIFY(look.ran());
    QVERIFY(!forced);
    QCOMPARE(title, QStringLiteral("پيام"));
    QVERIFY(!hadIcon);
    QCOMPARE(buttons, 1);
}

// Found while the registration form is open, the new-version panel waits until the form
// closes, and never takes the focus from where the user types.
void ShellTest::newVersionPanelWaitsForTheSidePanel()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    QWidget *panel = f.control("Frame2");
    f.control<QPushButton>("Command1")->click();
    auto *code = f.control<QLineEdit>("Text11");
    // Focus is given to the code box and polled for, because focus can change only after the
    // window processes it.
    code->setFocus();
    QTRY_VERIFY(code->hasFocus());
    // Offered while the registration panel is open, the new-version panel stays hidden and the
    // code box keeps the focus.
    f.window->offerNewVersion();
    QVERIFY(panel->isHidden());
    QVERIFY(code->hasFocus());
    // Closing the side panels shows the deferred panel. Command13 hides it, and a second
    // ClosePanels does not bring it back.
    f.window->ClosePanels();
    QVERIFY(panel->isVisible());
    f.control<QPushButton>("Command13")->click();
    QVERIFY(panel->isHidden());
    f.window->ClosePanels(); // shown once only
    QVERIFY(panel->isHidden());

    // With no side panel open it shows at once, the focus staying where it was.
    QWidget *focused = QApplication::focusWidget();
    f.window->offerNewVersion();
    QVERIFY(panel->isVisible());
    QCOMPARE(QApplication::focusWidget(), focused);
}

void ShellTest::captionColonStandsAfterTheWords_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("colon first") << u":کدآزمودني"_s << u"کدآزمودني:"_s;
    QTest::newRow("blank, colon first") << u" :نام خانوادگي"_s << u"نام خانوادگي:"_s;
    QTest::newRow("colon, blank") << u": نام آزمودني"_s << u"نام آزمودني:"_s;
    QTest::newRow("already after") << u"نام:"_s << u"نام:"_s;
    QTest::newRow("no colon") << u" تهيه نسخه"_s << u" تهيه نسخه"_s;
}

// Shown right to left, a caption's colon stands at the words' left, as on the keying screen.
void ShellTest::captionColonStandsAfterTheWords()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    // captionText moves a leading colon, with any blanks beside it, to the end of the words. For
    // example, " :نام خانوادگي" loses its first blank and colon and gains a colon at the end. A
    // caption with no colon is returned unchanged, leading blank included.
    QCOMPARE(ScreenKit::captionText(caption), shown);
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    f.control<QPushButton>("Command1")->click();
    // The same moved form must appear on LabelText11 in the registration panel. This part is the
    // same for every row.
    QCOMPARE(f.control<QLabel>("LabelText11")->text(), u"کدآزمودني:"_s);
}

void ShellTest::destructiveQuestionDefaultsToNo_data()
{
    QTest::addColumn<int>("key");
    // Keys are stored as int in the data table and cast back to Qt::Key where they are pressed.
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("esc") << int(Qt::Key_Escape);
}

// Enter and Esc on a question whose Yes destroys something both answer No; no caption
// carries a mnemonic.
void ShellTest::destructiveQuestionDefaultsToNo()
{
    QFETCH(int, key);
    QString captions;
    // After 200 ms this collects every button caption of the question box, then presses the row's
    // key on it.
    const ModalStep press(200, [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons())
            captions += button->text();
        QTest::keyClick(box, Qt::Key(key));
    });
    bool forced = false;
    const ModalStep rescue(10000, [&](QWidget *modal) {
        if (modal) {
            forced = true;
            modal->close();
        }
    });
    QtDialogs dialogs;
    // The question uses YesNoSafe buttons. Both keys must give No, and no caption may hold "&",
    // which would mark a mnemonic.
    const auto answer = dialogs.message(nullptr, QStringLiteral("آيا براي حذف کردن مطمئن هستيد؟"), {},
                                        Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe);
    QVERIFY(press.ran());
    QVERIFY(!forced);
    QCOMPARE(answer, Dialogs::Answer::No);
    QVERIFY(!captions.isEmpty());
    QVERIFY2(!captions.contains(u'&'), qPrintable(captions));
}

void ShellTest::inputBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("keying's code") << u" کد آزمودني را وارد کنيد"_s << false << true;
    QTest::newRow("couple's second code") << u"  کد آزمودني دوم را وارد کنيد"_s << false << true;
    QTest::newRow("cancelled") << u" کد آزمودني را وارد کنيد"_s << false << false;
    QTest::newRow("passphrase") << u"رمز نسخه پشتيبان براي بازيابي اطلاعات"_s << true << true;
}

// A window manager cuts a title longer than its bar allows («کد آزم...د کنيد»): an input box is as
// wide as its title in the application's font made bold, as title bars set it, beside the room
// of the bar's icon and buttons; what is typed comes back, Cancel gives nothing.
void ShellTest::inputBoxIsWideEnoughForItsTitle()
{
    QFETCH(QString, title);
    QFETCH(bool, password);
    QFETCH(bool, accepted);
    int width = 0;
    // echo starts as NoEcho, which neither row expects, so a box that was never reached fails the
    // echo comparison.
    QLineEdit::EchoMode echo = QLineEdit::NoEcho;
    // With a delay of 0 the step fills the line edit with a fixed text, then accepts or rejects
    // according to the row.
    const ModalStep type(0, [&](QWidget *modal) {
        auto *box = qobject_cast<QInputDialog *>(modal);
        if (!box)
            return;
        width = box->width();
        echo = box->textEchoMode();
        box->findChild<QLineEdit *>()->setText(u"۱۲"_s);
        accepted ? box->accept() : box->reject();
    });
    const ModalStep rescue(10000, [](QWidget *modal) {
        if (modal)
            modal->close();
    });
    QtDialogs dialogs;
    // A password row goes through passwordBox and any other row through inputBox, both with the
    // same label text. A rejected box must return an empty string.
    const QString typed = password ? dialogs.passwordBox(nullptr, u" Enter Number "_s, title)
                                   : dialogs.inputBox(nullptr, u" Enter Number "_s, title, QString());
    QVERIFY(type.ran());
    QCOMPARE(typed, accepted ? u"۱۲"_s : QString());
    QCOMPARE(echo, password ? QLineEdit::Password : QLineEdit::Normal);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // At the least the icon and three buttons, each a square of the bar's height.
    const int room = 4 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // For example, a bold title 200 pixels wide with a 20-pixel bar needs a box at least 280
    // pixels wide.
    const int wanted = QFontMetrics(bold).horizontalAdvance(title) + room;
    QVERIFY2(width >= wanted, qPrintable(u"%1 px wide, %2 wanted"_s.arg(width).arg(wanted)));
}

// Builds the test program's main function for ShellTest. The moc include that follows supplies the
// Q_OBJECT code for a class declared in this .cpp file.
VELMAR_GUI_TEST_MAIN(ShellTest)

#include "tst_shell.moc"
