/*
 * Qt Test suite that drives the settings panels of the main window through MainWindowFixture,
 * which holds the window, the data store, a scratch folder and scripted dialogs. Each test types
 * into or clicks named controls, then checks what the store or folder now holds, what the dialogs
 * said and, after `navigator.load()` and `startUp()`, what a later start shows. Data-driven pairs
 * (`x_data` then `x`) pin the pure rules: contact block, question and skin number clamping, and
 * colour contrast. The last group walks every screen under each shipped skin and hands it to a
 * measure callback. Faults then gathers each contrast or geometry fault once, with the skins it
 * appeared under.
 */
#include "app/ExitPrompt.h"
#include "base/Messages.h"
#include "core/settings/ClinicDetails.h"
#include "core/settings/Contrast.h"
#include "core/settings/QuestionNumber.h"
#include "core/settings/SkinFiles.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "screens/capture/AnswerSheetScreen.h"
#include "screens/capture/SpreadsheetImportScreen.h"
#include "screens/capture/TestScreen.h"
#include "screens/kit/ApplySkin.h"
#include "screens/kit/ScreenKit.h"
#include "screens/online/About.h"
#include "screens/online/IntroductionScreen.h"
#include "screens/online/Progress.h"
#include "screens/online/UpdateScreen.h"
#include "screens/reports/ChartScreen.h"
#include "screens/scoring/ClinicStatisticsScreen.h"
#include "screens/scoring/KeyingScreen.h"
#include "screens/settings/SettingsPanels.h"
#include "screens/store/BackupScreen.h"
#include "screens/subjects/LookupScreen.h"
#include "TestSubjects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include <functional>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ScriptedDialogs;
using velmar::test::TestFolder;
using velmar::test::registerTestSubject;
using velmar::test::testSubject;

namespace {

// Reads one field through a fresh RecordSet on the Theme table, so a check sees what the store
// holds rather than what a widget still shows.
QString storedTheme(DataStore &store, const QString &field)
{
    return RecordSet(store, u"Theme"_s).get(field);
}

// Looks the push button up by object name through the fixture and clicks it synchronously, so its
// handler has run when the call returns.
void click(const MainWindowFixture &f, const char *button)
{
    f.control<QPushButton>(button)->click();
}

// Renders the widget as it is drawn now, style sheet included, for pixel checks.
QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

// Each slot builds its own fixture, so no state carries from one test to the next; QtTest runs a
// slot once per row added by its `_data` partner.
class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contactBlock_data();
    void contactBlock();
    void clinicDetailsSavedAndShownAfterRestart();
    void sharedDatabasePanel();
    void clinicDetailsCancelAndFailedSave();
    void missingSettingsRowIsMadeOrTheFailureSaid();
    void logoSwitchStoresAtOnce();
    void chosenLogoSurvivesRestart();
    void logoDialogCancelledBeforeAnyChoice();

    void questionNumberRule_data();
    void questionNumberRule();
    void questionEditorNextPreviousAndTyping();
    void savedQuestionIsWhatTheTestShows();

    void skinNumber_data();
    void skinNumber();
    void themePanelWritesAndApplies();
    void skinChangesWhatIsDrawn();
    void shippedSkinsAreWrittenOnFirstStart();
    void readableOn_data();
    void readableOn();
    void everyTextReadsUnderEverySkin();
    void geometryCheckNamesEachFault();
    void everyControlFitsUnderEverySkin();
};

// The six lines are joined by dropping the empty ones and ending each kept line with CRLF; with
// only index 1 and index 5 filled, the block is "@clinic\r\n021-555\r\n", and six empty lines give
// an empty string.
void SettingsTest::contactBlock_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("block");
    QTest::newRow("handle and phone") << QStringList{QString(), u"@clinic"_s, QString(), QString(), QString(), u"021-555"_s}
                                      << u"@clinic\r\n021-555\r\n"_s;
    QTest::newRow("all empty") << QStringList(6, QString()) << QString();
    QTest::newRow("all six") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s} << u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n"_s;
}

void SettingsTest::contactBlock()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, block);
    QCOMPARE(velmar::contactBlock(lines), block);
}

// Command9 opens the settings panel Frame8; CmdShared replaces it with FrameDatabase, whose status
// label first reports that the folder uses its own data files.
void SettingsTest::sharedDatabasePanel()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    click(f, "Command9");
    click(f, "CmdShared");
    QVERIFY(f.control("FrameDatabase")->isVisible());
    QVERIFY(f.control("Frame8")->isHidden());
    QVERIFY(f.control<QLabel>("LblDbStatus")->text().contains(u"فايل هاي اطلاعات خودش"_s));
    const QString ini = f.folder.filePath(u"database.ini"_s);

    // A port out of range and a server that is not there: said, and nothing written.
    f.control<QLineEdit>("TxtDbHost")->setText(u"127.0.0.1"_s);
    // 70000 is above the highest TCP port, so the save is refused with a message naming 65535
    // before anything is written.
    f.control<QLineEdit>("TxtDbPort")->setText(u"70000"_s);
    f.control<QLineEdit>("TxtDbName")->setText(u"velmar"_s);
    click(f, "CmdDbSave");
    QVERIFY2(f.dialogs.last()->text.contains(u"65535"_s), qPrintable(f.dialogs.last()->text));
    QVERIFY(!QFile::exists(ini));
    // Port 1 passes the range check, but the test connection is expected to fail; the save after
    // it must also refuse and leave no database.ini.
    f.control<QLineEdit>("TxtDbPort")->setText(u"1"_s);
    click(f, "CmdDbTest");
    QVERIFY2(f.dialogs.last()->text.contains(u"وصل نشد"_s), qPrintable(f.dialogs.last()->text));
    click(f, "CmdDbSave");
    QVERIFY(f.dialogs.last()->text.contains(u"database.ini نوشته نشد"_s));
    QVERIFY(!QFile::exists(ini));

    // A folder pointed at a shared database shows its address; back to its own files.
    f.folder.write(u"database.ini"_s, "url=postgresql://clinic@server.local:5433/velmar\n");
    click(f, "CmdDbClose");
    click(f, "Command9");
    click(f, "CmdShared");
    QCOMPARE(f.control<QLineEdit>("TxtDbHost")->text(), u"server.local"_s);
    QCOMPARE(f.control<QLineEdit>("TxtDbPort")->text(), u"5433"_s);
    QCOMPARE(f.control<QLineEdit>("TxtDbName")->text(), u"velmar"_s);
    QCOMPARE(f.control<QLineEdit>("TxtDbUser")->text(), u"clinic"_s);
    // Going back to local files removes database.ini instead of leaving a stale address behind.
    click(f, "CmdDbLocal");
    QVERIFY(!QFile::exists(ini));
}

// Command67 opens the clinic details panel Frame9 and hides Frame8, so only one panel is shown at
// a time.
void SettingsTest::clinicDetailsSavedAndShownAfterRestart()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    click(f, "Command9");
    QVERIFY(f.control("Frame8")->isVisible());
    click(f, "Command67");
    QVERIFY(f.control("Frame9")->isVisible());
    QVERIFY(f.control("Frame8")->isHidden());

    auto *name = f.control<QLineEdit>("Text31");
    name->setText(u"کلينيک آرامش"_s);
    QCOMPARE(f.control<QLabel>("SkinLabel1")->text(), u"کلينيک آرامش"_s); // follows at once
    f.control<QLineEdit>("Text30")->setText(u"تهران، خيابان وليعصر"_s);
    f.control<QLineEdit>("Text29")->setText(u"@arameshclinic"_s);
    f.control<QLineEdit>("Text28")->setText(u"021-5555"_s);
    // Command64 saves all four boxes; success shows an auto-closing message and closes the panel.
    click(f, "Command64");
    QCOMPARE(f.dialogs.last()->text, u"تغييرات با موفقيت ذخيره شد"_s);
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);
    QVERIFY(f.control("Frame9")->isHidden());
    // Only Text29 and Text28 make up the contact block, each followed by CRLF; the address is
    // stored in its own Theme field, spelled "Adress".
    QCOMPARE(loadClinicData(f.store, f.folder.path()).contactBlock, u"@arameshclinic\r\n021-5555\r\n"_s);
    QCOMPARE(storedTheme(f.store, u"Adress"_s), u"تهران، خيابان وليعصر"_s);

    // A later start shows them again.
    f.window = f.navigator.load();
    // The navigator builds a new window over the same store and folder, so startUp must refill the
    // name label from the stored row.
    QVERIFY(f.window->startUp());
    QCOMPARE(f.control<QLabel>("SkinLabel1")->text(), u"کلينيک آرامش"_s);
    const ClinicData clinic = loadClinicData(f.store, f.folder.path());
    QCOMPARE(clinic.name, u"کلينيک آرامش"_s);
    QCOMPARE(clinic.address, u"تهران، خيابان وليعصر"_s);
    QCOMPARE(clinic.contactBlock, u"@arameshclinic\r\n021-5555\r\n"_s);
}

// A clinic name saved while nothing can be written: the error is said, never the success, and the
// panel stays open with what was typed.
void saveThatFailsIsSaid(MainWindowFixture &f)
{
    f.control<QLineEdit>("Text31")->setText(u"کلينيک"_s);
    click(f, "Command64");
    QCOMPARE(f.dialogs.last()->title, u"خطا"_s);
    // Every dialog shown so far is checked, not only the last, so a success message shown before
    // the error still fails the test.
    for (const auto &shown : f.dialogs.shown)
        QVERIFY(shown.text != u"تغييرات با موفقيت ذخيره شد"_s);
    QVERIFY(f.control("Frame9")->isVisible());
    QCOMPARE(f.control<QLineEdit>("Text31")->text(), u"کلينيک"_s);
}

void SettingsTest::clinicDetailsCancelAndFailedSave()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    click(f, "Command9");
    click(f, "Command67");
    f.control<QLineEdit>("Text31")->setText(u"نام موقت"_s);
    // Cancel clears the typed name and the label that mirrored it, and nothing reaches the Theme
    // row.
    click(f, "Command7"); // cancel
    QCOMPARE(f.control<QLineEdit>("Text31")->text(), QString());
    QCOMPARE(f.control<QLabel>("SkinLabel1")->text(), QString());
    QCOMPARE(storedTheme(f.store, u"Name"_s), QString());

    // Later writes to the Theme table in the settings file fail, so reopening the panel and saving
    // must take the error path.
    velmar::test::failWritesTo(f.store, StoreFile::Settings, u"Theme"_s);
    click(f, "Command67");
    saveThatFailsIsSaid(f);
}

void SettingsTest::missingSettingsRowIsMadeOrTheFailureSaid()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    // This query stays bound to the settings connection, so rows can be removed while the window
    // runs.
    QSqlQuery settings(f.store.connection(StoreFile::Settings));
    QVERIFY(settings.exec(u"DELETE FROM Theme"_s));
    // With the Theme table empty before start, startUp must recreate exactly one row.
    QVERIFY(f.window->startUp()); // makes the row again
    f.window->show();
    QCOMPARE(RecordSet(f.store, u"Theme"_s).count(), 1);

    QVERIFY(settings.exec(u"DELETE FROM Theme"_s));
    // The row is removed again while the window runs; toggling the logo switch must still store
    // "1", so the switch's own write recreates the row.
    f.control<QCheckBox>("Check1")->setChecked(true);
    QCOMPARE(storedTheme(f.store, u"Check1"_s), u"1"_s);

    // When the row can be neither found nor made, the save says so.
    QVERIFY(settings.exec(u"DELETE FROM Theme"_s));
    // Now the row is missing and cannot be made, so the failing save must not be reported as a
    // success.
    velmar::test::failWritesTo(f.store, StoreFile::Settings, u"Theme"_s);
    click(f, "Command9");
    click(f, "Command67");
    saveThatFailsIsSaid(f);
}

void SettingsTest::logoSwitchStoresAtOnce()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    auto *logoSwitch = f.control<QCheckBox>("Check1");
    // The switch caption follows its state, and each toggle writes "1" or "0" to Check1 at once,
    // with no save button.
    QCOMPARE(logoSwitch->text(), u"آرم را نمايش ندهد"_s);
    logoSwitch->setChecked(true);
    QCOMPARE(logoSwitch->text(), u"آرم را نمايش دهد"_s);
    QCOMPARE(storedTheme(f.store, u"Check1"_s), u"1"_s);
    QVERIFY(loadClinicData(f.store, f.folder.path()).printLogo);
    logoSwitch->setChecked(false);
    QCOMPARE(logoSwitch->text(), u"آرم را نمايش ندهد"_s);
    QCOMPARE(storedTheme(f.store, u"Check1"_s), u"0"_s);

    logoSwitch->setChecked(true);
    // Left checked before the restart, the new window must read the switch back checked, with the
    // matching caption.
    f.window = f.navigator.load();
    QVERIFY(f.window->startUp());
    QVERIFY(f.control<QCheckBox>("Check1")->isChecked());
    QCOMPARE(f.control<QCheckBox>("Check1")->text(), u"آرم را نمايش دهد"_s);
    // None of the toggles or the restart may show any dialog.
    QVERIFY(f.dialogs.shown.isEmpty());
}

void SettingsTest::chosenLogoSurvivesRestart()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    // A solid red 64×32 JPEG serves as the clinic's chosen picture.
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const QString chosen = f.folder.filePath(u"clinic.jpg"_s);
    QVERIFY(picture.save(chosen, "JPEG"));

    // The scripted open-file dialog answers with the queued name, so it must be queued before
    // Command65 is clicked.
    f.dialogs.fileNames.enqueue(chosen);
    click(f, "Command9");
    click(f, "Command65");
    // The message text starts with a blank, and the comparison is exact.
    QCOMPARE(f.dialogs.last()->text, u" آرم ذخيره شد"_s);
    QCOMPARE(f.dialogs.last()->title, u"توجه"_s);
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Information);
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::Message); // stays until closed
    QVERIFY(f.folder.read(u"zepLLogo.jpg"_s).startsWith("BM")); // bitmap data under the .jpg name

    // The preview paints the logo over its whole inner area.
    auto *preview = f.control("Picture2");
    const QImage shown = grabbed(preview);
    // The thresholds leave room for JPEG colour drift and scaling while still telling red from the
    // empty preview.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY2(middle.red() > 150 && middle.green() < 90, qPrintable(middle.name()));

    f.window = f.navigator.load();
    QVERIFY(f.window->startUp());
    // After a restart the stored logo loads at the size of the chosen picture, not rescaled.
    QCOMPARE(loadClinicData(f.store, f.folder.path()).logo.size(), QSize(64, 32));
}

void SettingsTest::logoDialogCancelledBeforeAnyChoice()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    // With no file name queued, the open-file dialog counts as cancelled: it is the only dialog,
    // and no logo file is written.
    click(f, "Command65");
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::OpenFile);
    QVERIFY(!QFile::exists(f.folder.filePath(u"zepLLogo.jpg"_s)));

    // A file that is no picture is refused and changes nothing.
    f.folder.write(u"notes.txt"_s, "not a picture");
    f.dialogs.fileNames.enqueue(f.folder.filePath(u"notes.txt"_s));
    click(f, "Command65");
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::Message);
    QVERIFY(f.dialogs.last()->text != u" آرم ذخيره شد"_s);
    QVERIFY(!QFile::exists(f.folder.filePath(u"zepLLogo.jpg"_s)));
}

// Only a bare number from 1 to 60 is kept: empty, zero, a leading zero such as "05", letters and a
// leading blank all become 1, and anything above 60 becomes 60.
void SettingsTest::questionNumberRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << QString() << u"1"_s;
    QTest::newRow("0") << u"0"_s << u"1"_s;
    QTest::newRow("05") << u"05"_s << u"1"_s;
    QTest::newRow("75") << u"75"_s << u"60"_s;
    QTest::newRow("61") << u"61"_s << u"60"_s;
    QTest::newRow("12") << u"12"_s << u"12"_s;
    QTest::newRow("letters") << u"abc"_s << u"1"_s;
    QTest::newRow("leading blank") << u" 7"_s << u"1"_s;
}

void SettingsTest::questionNumberRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QCOMPARE(clampedQuestionNumber(typed), number);
}

// Cmndedit opens the question editor Frame1; Text18 holds the item number and Text21 the text
// stored in QUS under that ID in the QU table.
void SettingsTest::questionEditorNextPreviousAndTyping()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    click(f, "Command9");
    click(f, "Cmndedit");
    QVERIFY(f.control("Frame1")->isVisible());
    QVERIFY(f.control("Frame8")->isHidden());
    auto *number = f.control<QLineEdit>("Text18");
    auto *text = f.control<QPlainTextEdit>("Text21");
    QCOMPARE(number->text(), u"1"_s);
    RecordSet items(f.store, u"QU"_s);
    items.select(u"ID"_s, u"1"_s);
    QCOMPARE(text->toPlainText(), items.get(u"QUS"_s));

    // Previous at the first item stays at 1, and next at 60 stays at 60, so both ends hold.
    click(f, "Command19"); // previous at 1
    QCOMPARE(number->text(), u"1"_s);
    number->selectAll();
    // keyClicks types "7" and then "5"; at "75" the box clamps to 60 while typing.
    QTest::keyClicks(number, u"75"_s);
    QCOMPARE(number->text(), u"60"_s);
    click(f, "Command18"); // next at 60
    QCOMPARE(number->text(), u"60"_s);
    items.select(u"ID"_s, u"60"_s);
    QCOMPARE(text->toPlainText(), items.get(u"QUS"_s));
    // A letter is refused with a message, and the number already in the box stays.
    QTest::keyClick(number, Qt::Key_X);
    QCOMPARE(f.dialogs.last()->text, u"شما بايد عدد وارد كنيد"_s);
    QCOMPARE(number->text(), u"60"_s);

    // Moving on from an edited text asks first; No drops the edit.
    text->setPlainText(u"ويرايش نشده"_s);
    // Answering No to the yes/no question moves on to 59 without writing the edited text to item
    // 60.
    f.dialogs.answers.enqueue(Dialogs::Answer::No);
    click(f, "Command19");
    QCOMPARE(f.dialogs.last()->buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(number->text(), u"59"_s);
    items.select(u"ID"_s, u"60"_s);
    QVERIFY(items.get(u"QUS"_s) != u"ويرايش نشده"_s);

    // Cancel after an edit leaves the stored text as it was.
    const QString stored59 = text->toPlainText();
    text->setPlainText(u"موقت"_s);
    // Command15 closes the editor; the edit typed before it must not reach item 59's stored text.
    click(f, "Command15");
    QVERIFY(f.control("Frame1")->isHidden());
    items.select(u"ID"_s, u"59"_s);
    QCOMPARE(items.get(u"QUS"_s), stored59);
}

void SettingsTest::savedQuestionIsWhatTheTestShows()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    click(f, "Command9");
    click(f, "Cmndedit");
    auto *number = f.control<QLineEdit>("Text18");
    number->selectAll();
    QTest::keyClicks(number, u"12"_s);
    f.control<QPlainTextEdit>("Text21")->setPlainText(u"در جمع ها معمولاً ساکت مي مانم"_s);
    // Saving shows exactly one dialog, the shared saved message, auto-closing.
    click(f, "Command16");
    QCOMPARE(f.dialogs.shown.size(), 1); // saving says so
    QCOMPARE(f.dialogs.last()->text, Messages::saved());
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::AutoClosing);

    // Subject 1 is registered so the test screen can be prepared for it; Command1 starts the test,
    // and typing 12 into the counter Text6 must show the text just saved.
    registerTestSubject(f.store, testSubject(u"1"_s));
    TestScreen test(f.context);
    test.prepareFor(u"1"_s);
    test.show();
    test.findChild<QPushButton *>(u"Command1"_s)->click();
    auto *counter = test.findChild<QLineEdit *>(u"Text6"_s);
    counter->selectAll();
    QTest::keyClicks(counter, u"12"_s);
    QCOMPARE(test.findChild<QLabel *>(u"SkinLbl5"_s)->text(), u"در جمع ها معمولاً ساکت مي مانم"_s);
}

// Skin numbers clamp to 1..48, and a leading zero is accepted here, unlike question numbers; an
// emptied box gives no number, which value_or turns into an empty string.
void SettingsTest::skinNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number"); // empty: the box waits
    QTest::newRow("60") << u"60"_s << u"48"_s;
    QTest::newRow("0") << u"0"_s << u"1"_s;
    QTest::newRow("7") << u"7"_s << u"7"_s;
    QTest::newRow("07") << u"07"_s << u"7"_s;
    QTest::newRow("48") << u"48"_s << u"48"_s;
    QTest::newRow("emptied") << QString() << QString();
}

void SettingsTest::skinNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QCOMPARE(SkinFiles::clampedNumber(typed).value_or(QString()), number);
}

void SettingsTest::themePanelWritesAndApplies()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    click(f, "Command9");
    // Command68 opens Frame6 with Frame8 still shown, unlike the other panels, which replace it.
    click(f, "Command68");
    QVERIFY(f.control("Frame6")->isVisible());
    QVERIFY(f.control("Frame8")->isVisible());
    auto *number = f.control<QLineEdit>("Txtthema");
    QCOMPARE(number->text(), u"1"_s);

    const SkinFiles skins(f.folder.path());
    const auto typeOver = [number](const QString &text) {
        number->selectAll();
        QTest::keyClicks(number, text);
    };
    // Each accepted number is written to skin/skin.txt with a newline and applied at once, as the
    // skin's sheet wrapped by withFocusShown.
    typeOver(u"7"_s);
    QCOMPARE(f.folder.read(u"skin/skin.txt"_s), QByteArray("7\n"));
    QCOMPARE(f.window->styleSheet(), withFocusShown(skins.styleSheet(u"7"_s)));
    // Typing "6" then "0" first writes 6, then clamps 60 to 48.
    typeOver(u"60"_s);
    QCOMPARE(number->text(), u"48"_s);
    QCOMPARE(f.folder.read(u"skin/skin.txt"_s), QByteArray("48\n"));
    // Next at the last skin and back at the first both leave the number as it is.
    click(f, "Comdtnext");
    QCOMPARE(number->text(), u"48"_s);
    typeOver(u"1"_s);
    click(f, "Comdtback");
    QCOMPARE(number->text(), u"1"_s);
    QCOMPARE(f.folder.read(u"skin/skin.txt"_s), QByteArray("1\n"));

    // An emptied box waits: nothing written, the look kept.
    number->clear();
    QCOMPARE(f.folder.read(u"skin/skin.txt"_s), QByteArray("1\n"));
    // A letter in the emptied box is refused with a message; typing 7 afterwards is taken as
    // usual.
    QTest::keyClick(number, Qt::Key_A);
    QCOMPARE(f.dialogs.last()->text, u"شما بايد عدد وارد كنيد"_s);
    QTest::keyClicks(number, u"7"_s);
    QCOMPARE(f.folder.read(u"skin/skin.txt"_s), QByteArray("7\n"));

    // The next start uses skin 7.
    f.window = f.navigator.load();
    QVERIFY(f.window->startUp());
    QCOMPARE(f.window->styleSheet(), withFocusShown(skins.styleSheet(u"7"_s)));

    // A skin number without a skin file leaves the plain look and says nothing.
    f.folder.write(u"skin/skin.txt"_s, "99\n");
    // The dialog count before the restart, so that any new dialog is caught.
    const int shown = int(f.dialogs.shown.size());
    f.window = f.navigator.load();
    QVERIFY(f.window->startUp());
    QCOMPARE(f.window->styleSheet(), QString());
    QCOMPARE(f.dialogs.shown.size(), shown);
}

void SettingsTest::skinChangesWhatIsDrawn()
{
    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    f.window->show();
    const SkinFiles skins(f.folder.path());
    // Skins 1 and 9 are applied directly, without withFocusShown, to compare one background pixel
    // under each.
    f.window->setStyleSheet(skins.styleSheet(u"1"_s));
    const QImage light = grabbed(f.window);
    f.window->setStyleSheet(skins.styleSheet(u"9"_s));
    const QImage dark = grabbed(f.window);
    QCOMPARE(light.size(), dark.size());
    // The window's own background, away from every control.
    const QPoint bare(300, 250);
    const QColor a = light.pixelColor(bare), b = dark.pixelColor(bare);
    // Lightness runs 0..255, so a gap over 100 means the skin visibly changed the window's ground.
    QVERIFY2(qAbs(a.lightness() - b.lightness()) > 100, qPrintable(a.name() + u' ' + b.name()));
}

void SettingsTest::shippedSkinsAreWrittenOnFirstStart()
{
    MainWindowFixture f;
    // The skin files are written during the first startUp, so they are read only after it.
    QVERIFY(f.window->startUp());
    const SkinFiles skins(f.folder.path());
    QSet<QString> distinct;
    // Each numbered skin must have a sheet that styles buttons, and the set check fails if any two
    // numbers share identical text.
    for (int n = 1; n <= SkinFiles::kSkinCount; ++n) {
        const QString sheet = skins.styleSheet(QString::number(n));
        QVERIFY2(sheet.contains(u"QPushButton"_s), qPrintable(QString::number(n)));
        distinct.insert(sheet);
    }
    QCOMPARE(distinct.size(), SkinFiles::kSkinCount);
}

// Each pair except "already readable" starts below the readable ratio, so readableOn must change
// the colour.
void SettingsTest::readableOn_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::newRow("green on yellow") << QColor(0, 192, 0) << QColor(248, 244, 101);
    QTest::newRow("white on pale") << QColor(Qt::white) << QColor(190, 210, 232);
    QTest::newRow("blue on near black") << QColor(0, 0, 192) << QColor(16, 19, 24);
    QTest::newRow("already readable") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("grey on grey") << QColor(128, 128, 128) << QColor(118, 118, 118);
}

void SettingsTest::readableOn()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    // Whatever comes back must reach kReadable on that ground; a colour already readable must come
    // back unchanged.
    const QColor made = Contrast::readableOn(wanted, background);
    QVERIFY2(Contrast::ratio(made, background) >= Contrast::kReadable, qPrintable(made.name()));
    if (Contrast::ratio(wanted, background) >= Contrast::kReadable)
        QCOMPARE(made, wanted);
    // This pins the scale: black on white, the widest pair, is exactly 21:1.
    QCOMPARE(Contrast::ratio(Qt::black, Qt::white), 21.0);
}

namespace {

// The text a widget shows, empty when it shows none.
QString shownText(QWidget *w)
{
    // A label showing a pixmap counts as having no text, because no letters are drawn.
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *box = qobject_cast<QLineEdit *>(w))
        return box->text();
    if (auto *box = qobject_cast<QPlainTextEdit *>(w))
        return box->toPlainText();
    // An editable combo box returns nothing here, so its text is measured once, through its own
    // line edit.
    if (auto *box = qobject_cast<QComboBox *>(w))
        return box->isEditable() ? QString() : box->currentText(); // an editable one's line edit is measured
    return {};
}

// The colour most of a picture's inner part has: what the text stands on. Colours are counted in
// coarse steps, so that a gradient counts as the few colours it looks like rather than as many
// rows each rarer than the letters; the ground is the mean of the commonest step.
QColor groundOf(const QImage &image)
{
    // One bucket of similar colours: how many pixels fell in it and their full channel sums, used
    // for the mean.
    struct Step {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<QRgb, Step> steps;
    // Up to 3 pixels are cut from each side, but never more than a quarter of the shorter side, so
    // frames and borders stay out; an 8×8 cut loses 2 per side, and anything under 4 pixels loses
    // none.
    const int inset = qMin(3, qMin(image.width(), image.height()) / 4);
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < image.width() - inset; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Masking with 0xF0F0F0 keeps the top four bits of each channel and drops alpha, so
            // 0x12A5F7 and 0x1FAFF0 fall into the same bucket, 0x10A0F0.
            Step &step = steps[pixel & 0xF0F0F0];
            ++step.count;
            step.red += qRed(pixel);
            step.green += qGreen(pixel);
            step.blue += qBlue(pixel);
        }
    // Only a strictly larger count replaces the best so far, so among equal counts the one met
    // first in hash order wins.
    Step most;
    for (const Step &step : std::as_const(steps))
        if (step.count > most.count)
            most = step;
    // An image with no inner pixels yields an invalid colour.
    if (most.count == 0)
        return {};
    return QColor(int(most.red / most.count), int(most.green / most.count), int(most.blue / most.count));
}

// Every shown, enabled text of a screen against what is drawn behind it; the failures, named.
QStringList unreadable(QWidget *screen)
{
    QStringList found;
    // Cut from the whole window, so that what a transparent widget stands on is in the picture.
    QWidget *window = screen->window();
    // Converting to RGB32 makes every pixel opaque, so the ground is compared as drawn.
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<QWidget *> widgets = screen->findChildren<QWidget *>();
    // The screen itself is measured too, because its own text, such as a window label, counts.
    widgets.prepend(screen);
    for (QWidget *w : widgets) {
        // Hidden, disabled, tiny or blank widgets are skipped, because they show no text to read.
        if (!w->isVisible() || !w->isEnabled() || w->width() < 4 || w->height() < 4 || shownText(w).trimmed().isEmpty())
            continue;
        QWidget *surface = w;
        // A plain text edit paints its text on the viewport, so the ground is taken from the
        // viewport's area instead of the frame around it.
        if (auto *box = qobject_cast<QPlainTextEdit *>(w))
            surface = box->viewport();
        // The palette colour is taken after the style sheet has been applied, so it is the colour
        // the text is actually drawn in.
        const QColor text = w->palette().color(QPalette::Active, w->foregroundRole());
        // The surface's origin is mapped into window coordinates, and its own rectangle is cut
        // from the whole-window picture.
        const QColor ground = groundOf(whole.copy(QRect(surface->mapTo(window, QPoint()), surface->size())));
        const double ratio = Contrast::ratio(text, ground);
        // Each failure names window/widget, up to 20 characters of text, both colours and the
        // ratio to two decimals.
        if (ratio < Contrast::kReadable)
            found << u"%1/%2 «%3» %4 on %5 (%6)"_s.arg(window->objectName(), w->objectName(), shownText(w).left(20),
                                                      text.name(), ground.name())
                         .arg(ratio, 0, 'f', 2);
    }
    return found;
}

// The about screen's banner closed up into its sentence, as it stands after its first moments.
void settleBanner(About &about)
{
    // The timer is stopped so it cannot tick on its own, then its timeout is fired 1000 times at
    // once to reach the banner's settled state.
    auto *closeUp = about.findChild<QTimer *>(u"Timer3"_s);
    closeUp->stop();
    for (int tick = 0; tick < 1000; ++tick)
        QMetaObject::invokeMethod(closeUp, "timeout");
}

// Every screen of the program, under each of the shipped skins in turn, each shown and handed to
// measure with the skin's number: the main window with each side panel, each hint and the
// new-version panel, every screen it opens, the test and the answer sheet also with a subject's
// items, the backup screen and the keying screen (a flagged subject chosen) with their help, the
// charts, the statistics with their norm tables.
void walkEveryScreen(MainWindowFixture &f, const std::function<void(QWidget *screen, const QString &skin)> &measure)
{
    QVERIFY(f.window->startUp());
    f.window->show();
    // Subject 1 with sixty empty answers gives the test, the answer sheet and keying a subject to
    // show.
    registerTestSubject(f.store, testSubject(u"1"_s));
    velmar::test::storeTestAnswers(f.store, u"1"_s, QStringList(60, QString()));
    const SkinFiles skins(f.folder.path());
    for (int skin = 1; skin <= SkinFiles::kSkinCount; ++skin) {
        const QString number = QString::number(skin);
        // processEvents lets the freshly shown screen polish and lay out under the new skin before
        // it is measured.
        const auto shown = [&](QWidget *screen) {
            screen->show();
            QCoreApplication::processEvents();
            measure(screen, number);
        };
        QString error;
        // QVERIFY in this void helper only returns from the helper, so callers must check
        // QTest::currentTestFailed afterwards.
        QVERIFY2(skins.setCurrentNumber(number, &error), qPrintable(error));
        f.window->setStyleSheet(skins.styleSheet(number));
        // Each opener is reached from a closed state through the settings button, so only one
        // panel is measured at a time.
        for (const char *opener : {"Command1", "Command9", "Command67", "Cmndedit", "Command68", "CmdShared"}) {
            f.window->ClosePanels();
            click(f, "Command9");
            click(f, opener);
            shown(f.window);
        }
        f.window->ClosePanels();
        // Each menu button's hint, as the mouse over it shows it.
        for (const char *hinted : {"Command1", "Command2", "Command4", "Command9"}) {
            // An Enter event shows a button's hint just as the mouse moving over it would.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(f.control(hinted), &enter);
            shown(f.window);
        }
        f.window->offerNewVersion();
        shown(f.window);
        f.control("Frame2")->hide();

        // Screens are built on the stack inside the loop, so each skin measures newly made
        // screens, destroyed at the end of the pass.
        TestScreen test(f.context, f.window);
        test.prepareFor(u"1"_s);
        shown(&test);
        test.findChild<QPushButton *>(u"Command1"_s)->click(); // the first item
        shown(&test);
        AnswerSheetScreen sheet(f.context, f.window);
        shown(&sheet);
        sheet.findChild<QLineEdit *>(u"Text4"_s)->setText(u"1"_s);
        sheet.chooseSubject(); // its sixty boxes
        shown(&sheet);
        SpreadsheetImportScreen import(f.context, f.window);
        shown(&import);
        IntroductionScreen introduction(f.context, f.window);
        shown(&introduction);
        About about(f.context, f.window);
        settleBanner(about);
        shown(&about);
        UpdateScreen update(f.context, f.window);
        shown(&update);
        Progress download(f.context, f.window);
        shown(&download);
        LookupScreen lookup(f.context);
        shown(&lookup);
        BackupScreen backup(f.context);
        shown(&backup);
        backup.findChild<QPushButton *>(u"Command3"_s)->click(); // its help, over the rest
        shown(&backup);
        ExitPrompt prompt;
        shown(&prompt);
        KeyingScreen keying(f.context);
        keying.show();
        // chooseSubject asks for a subject number through the scripted input dialog, so the answer
        // is queued first.
        f.dialogs.inputs.enqueue(u"1"_s);
        keying.chooseSubject();
        shown(&keying);
        keying.findChild<QPushButton *>(u"Command2"_s)->click();
        shown(keying.findChild<QWidget *>(u"Frame2"_s)); // the help, over the rest
        SubjectChartScreen chart(f.context, keying.chosen());
        chart.showInterpretationPanel();
        chart.showNewInterpretation();
        shown(&chart);
        // The same subject on both sides is enough to fill the couple chart for measuring.
        CoupleChartScreen couple(f.context, keying.chosen(), keying.chosen());
        shown(&couple);
        ClinicStatisticsScreen statistics(f.context, f.window);
        shown(&statistics);
        statistics.showNormTables();
        shown(&statistics);
    }
}

// What a walk found, each fault once with the skins it showed under.
class Faults
{
public:
    // A fault's first appearance fixes its place in the report; each skin is listed once per
    // fault, however often that fault is added under it.
    void add(const QString &skin, const QStringList &found)
    {
        for (const QString &fault : found) {
            if (!m_skins.contains(fault))
                m_order << fault;
            if (!m_skins[fault].contains(skin))
                m_skins[fault] << skin;
        }
    }
    bool isEmpty() const { return m_order.isEmpty(); }
    QString listed() const
    {
        QStringList lines;
        for (const QString &fault : m_order) {
            const QStringList &skins = m_skins.value(fault);
            // A fault seen under as many skins as there are is reported as every skin, not as a
            // long list of numbers.
            lines << fault + (skins.size() == SkinFiles::kSkinCount ? u" (every skin)"_s : u" (skins %1)"_s.arg(skins.join(u", "_s)));
        }
        // Every line goes to the log, while the failure message keeps only the first 60 and the
        // total count.
        for (const QString &line : std::as_const(lines))
            qInfo("%s", qPrintable(line));
        return lines.mid(0, 60).join(u'\n') + u"\n… %1 in all"_s.arg(lines.size());
    }

private:
    // Faults in the order first found; m_skins maps each fault to the skins it was seen under.
    QStringList m_order;
    QHash<QString, QStringList> m_skins;
};

} // namespace

// Every screen under every skin: each text reads at 4.5:1 or better on what is behind it.
void SettingsTest::everyTextReadsUnderEverySkin()
{
    MainWindowFixture f;
    Faults faults;
    walkEveryScreen(f, [&faults](QWidget *screen, const QString &skin) { faults.add(skin, unreadable(screen)); });
    // A failed step inside the walk has already failed the test, so the fault list is not reported
    // on top of it.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.listed()));
}

// The check on a window made here: a caption cut short, two buttons on each other and a box
// outside the window are each named once; a caption that fits and a panel over them by design
// are not.
void SettingsTest::geometryCheckNamesEachFault()
{
    QWidget window;
    window.setObjectName(u"Tiny"_s);
    window.resize(200, 100);
    const auto place = [&window](QWidget *control, const char *name, const QRect &at) {
        control->setParent(&window);
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(at);
    };
    // 20 pixels cannot hold this caption, while the 90-pixel label fits its short one.
    place(new QLabel(u"ثبت نام آزمودني"_s), "Cut", {5, 5, 20, 30});
    place(new QLabel(u"نام"_s), "Fits", {100, 5, 90, 30});
    // Under spans x 5..65, y 40..70, and Over spans x 40..100, y 50..80, so the two buttons
    // overlap.
    place(new QPushButton(u"الف"_s), "Under", {5, 40, 60, 30});
    place(new QPushButton(u"ب"_s), "Over", {40, 50, 60, 30});
    // 180 + 60 reaches 240, past the window's width of 200.
    place(new QLineEdit, "Outside", {180, 80, 60, 30});
    auto *panel = new QFrame;
    place(panel, "Panel", {0, 0, 200, 100});
    // The frame covers the whole window, but marked with the Over layer it counts as an overlap by
    // design.
    ScreenKit::setLayer(panel, ScreenKit::Layer::Over);
    window.show();
    const QStringList found = ScreenKit::geometryProblems(&window);
    const QString all = found.join(u'\n');
    // Exactly three faults, and they must come in this order: the cut caption, the box outside,
    // then the overlap.
    QCOMPARE(found.size(), 3);
    QVERIFY2(found.at(0).startsWith(u"Tiny/Cut «ثبت نام آزمودني»: text "_s), qPrintable(all));
    QVERIFY2(found.at(1).startsWith(u"Tiny/Outside: at 180,80 60×30, outside its window"_s), qPrintable(all));
    QVERIFY2(found.at(2).startsWith(u"Tiny/Under «الف» at 5,40 60×30 overlaps Over «ب»"_s), qPrintable(all));
}

// Every screen under every skin: each text fits its control, no two controls overlap but by
// design, and each lies inside what holds it.
void SettingsTest::everyControlFitsUnderEverySkin()
{
    MainWindowFixture f;
    Faults faults;
    // The geometry check receives each screen in the same walk as the contrast test, so both cover
    // the same screens and skins.
    walkEveryScreen(f, [&faults](QWidget *screen, const QString &skin) { faults.add(skin, ScreenKit::geometryProblems(screen)); });
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.listed()));
}

VELMAR_GUI_TEST_MAIN(SettingsTest)

#include "tst_settings.moc"
