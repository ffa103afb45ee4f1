/*
 * A fixed window that copies the data store to a backup file and restores it from one. The small
 * buttons choose a target or a source path, and BACKUP and REASTOR run their copy through
 * copying(). That disables every button, shows the progress bar and sets m_busy, so closeEvent
 * refuses to close during a copy. A backup may be encrypted with a passphrase typed twice. A
 * restore tries first without one, asks for one only when the file needs it, and may ask which
 * norm table to keep. A finished backup or restore, and any accepted close, ends the program with
 * code 0.
 */
#include "screens/store/BackupScreen.h"

#include "base/Clock.h"
#include "base/ClockTexts.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/store/Backup.h"
#include "core/scoring/NormTable.h"
#include "core/store/DataStore.h"
#include "screens/kit/BackupFileDialog.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmar {

namespace {

using ScreenKit::Kind;

// The two paths, the encryption box, the date, clock and backup date.
const QList<ScreenKit::Control> &pathControls()
{
    // Built once. The constructor takes these widgets by position (0 target, 1 source, 2
    // encryption box, 3 date, 4 clock, 5 load date), so reordering the rows breaks its casts.
    static const QList<ScreenKit::Control> rows = {
        {Kind::LineEdit, "Text1", {}, {360, 480, 4815, 375}},
        {Kind::LineEdit, "Text2", {}, {360, 1680, 4815, 375}},
        {Kind::CheckBox, "EncryptBackup", QStringLiteral("رمزگذاري نسخه پشتيبان"), {360, 855, 4815, 375}},
        {Kind::Label, "Label1", {}, {2760, 60, 1200, 375}},
        {Kind::Label, "Label2", {}, {1620, 60, 1000, 375}},
        {Kind::Label, "Label3", {}, {2040, 1230, 1500, 375}}, // under the encryption box
    };
    return rows;
}

// The help over the screen: its text and its close button.
const QList<ScreenKit::Control> &helpControls()
{
    // The last field names the parent: Text4 and Command2 sit inside Frame1.
    static const QList<ScreenKit::Control> rows = {
        {Kind::Frame, "Frame1", {}, {720, 0, 5535, 2835}}, // inside the window
        {Kind::TextBox, "Text4", {}, {0, 60, 5535, 2160}, "Frame1"},
        {Kind::Button, "Command2", QStringLiteral("بستن"), {2100, 2280, 1335, 495}, "Frame1"},
    };
    return rows;
}

} // namespace

QStringList BackupScreen::helpLines()
{
    // Joined with newlines into the help box; each string is one line of it.
    return {QStringLiteral("اين قسمت از برنامه جهت پشتيبان گيري و "),
            QStringLiteral("برگرداندن برنامه به حالت قبلي باستفاده از فايل پشتيبان "),
            QStringLiteral("روش کار به اين صورت مي باشد که ابتدا بايد "),
            QStringLiteral("روي دکمه کنار بکاپ کليک کرده دريچه اي باز مي شود "),
            QStringLiteral("بعد محلي که بکاپ را مي خواهيم ذخيره نماييم "),
            QStringLiteral("مشخص مي کنيم و روي دکمه ذخيره کليک مي "),
            QStringLiteral("کنيم دريچه بسته ميشود بعد رويدکمه بکاپ "),
            QStringLiteral("کليک مي کنيم تا پيغام نسخه پشتيبان تهيه "),
            QStringLiteral("گرديد نمايان گردد  سعي کنيد هر ازگاهي از برنامه خود "),
            QStringLiteral("بکاپ گيري کرده تا در صورتي که برنامه دچار مشکل کردد و "),
            QStringLiteral("يا نياز به تعويض ويندوز داشتيد پس از نصب "),
            QStringLiteral("مجدد برنامه بتوانيد اطلاعات خود را به حالت قبل "),
            QStringLiteral("برگردانيد توجه: در صورتيکه نياز به تعويض ويندوز "),
            QStringLiteral("داريد فايل پشتيبان از برنامه خود تهيه نموده و "),
            QStringLiteral("آنرا  در محلي غير از درايوي که ويندوز را در آن "),
            QStringLiteral("نصب مي کنيد ذخيره نماييد و پس از نصب ويندوز "),
            QStringLiteral("آنرا بازيابي نماييد"),
            QStringLiteral("روش بازيابي کردن اطلاعات"),
            QStringLiteral("ابتدا روي دکمه کنار رستور کليک کرده دريچه "),
            QStringLiteral("اي باز مي شود آخرين فايل پشتيباني را که ذخيره "),
            QStringLiteral("نموده ايد انتخاب کرده روي اوپن کليک کرده سپس "),
            QStringLiteral("روي دکمه رستور کليک نماييد دريچه اي باز "),
            QStringLiteral("مي شود که آيا ميخواهيد اطلاعات را بازيابي کنيد "),
            QStringLiteral("روي بله کليک کنيد تا پيغام بازيابي اطلاعات "),
            QStringLiteral("انجام شد نمايان گردد"),
            QStringLiteral("موفق و پيروز باشيد")};
}

BackupScreen::BackupScreen(AppContext &context, QWidget *parent)
    : QWidget(parent, ScreenKit::kFixedWindowFlags)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("Frmbackup"));
    setWindowTitle(caption());
    // This size and every control rectangle here are given in the units that Twips converts.
    setFixedSize(Twips::size(7485, 3000));
    setFont(ScreenKit::captionFont());

    const QList<QWidget *> made = ScreenKit::addControls(this, pathControls());
    m_target = static_cast<QLineEdit *>(made.at(0));
    m_source = static_cast<QLineEdit *>(made.at(1));
    for (QLineEdit *path : {m_target, m_source})
        path->setLayoutDirection(Qt::LeftToRight); // a path reads left to right
    m_target->setAccessibleName(QStringLiteral("محل نسخه پشتيبان"));
    m_source->setAccessibleName(QStringLiteral("نسخه پشتيبان براي بازيابي"));
    // A backup carried away holds every client's name and answers: it may be encrypted.
    m_encrypt = static_cast<QCheckBox *>(made.at(2));
    m_date = static_cast<QLabel *>(made.at(3));
    m_clock = static_cast<QLabel *>(made.at(4));
    m_loadDate = static_cast<QLabel *>(made.at(5));
    for (QLabel *label : {m_date, m_clock, m_loadDate})
        label->setAlignment(Qt::AlignCenter);

    // The order matters: indexes 0 to 3 get the screen-reader names below, last() is the exit
    // button for Escape, and copying() disables the whole list.
    m_buttons = ScreenKit::addButtons<BackupScreen>(
        this, this,
        {{"b1", QStringLiteral("---"), {5280, 480, 495, 375}, &BackupScreen::chooseBackupTarget},
         {"VisualButtonEx2", QStringLiteral("BACKUP"), {5880, 360, 1335, 615}, &BackupScreen::backUp},
         {"b2", QStringLiteral("---"), {5280, 1680, 495, 375}, &BackupScreen::chooseRestoreSource},
         {"VisualButtonEx3", QStringLiteral("REASTOR"), {5895, 1560, 1335, 615}, &BackupScreen::restore},
         {"Command3", QStringLiteral("راهنما"), {5880, 2460, 1335, 420}, &BackupScreen::showHelp},
         {"Command1", QStringLiteral("خروج"), {2460, 2220, 1335, 495}, &BackupScreen::leave}});
    // The two small buttons show dots only, the two large ones Latin words; a screen reader says
    // what they do, in Persian.
    m_buttons.at(0)->setAccessibleName(QStringLiteral("انتخاب محل نسخه پشتيبان"));
    m_buttons.at(1)->setAccessibleName(QStringLiteral("تهيه نسخه پشتيبان"));
    m_buttons.at(2)->setAccessibleName(QStringLiteral("انتخاب نسخه پشتيبان براي بازيابي"));
    m_buttons.at(3)->setAccessibleName(QStringLiteral("بازيابي اطلاعات"));
    // Escape presses the exit button. During a copy that button is disabled, so click() does
    // nothing.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, m_buttons.last(),
            &QPushButton::click);

    // A long copy shows how far it has come.
    m_progress = ScreenKit::place(new QProgressBar(this), {Kind::Frame, "CopyProgress", {}, {360, 2790, 5280, 150}});
    m_progress->setTextVisible(false);
    m_progress->hide();

    const QList<QWidget *> help = ScreenKit::addControls(this, helpControls());
    m_help = static_cast<QFrame *>(help.at(0));
    m_help->setAutoFillBackground(true);
    m_help->hide();
    ScreenKit::coverWhileShown(m_help);
    auto *text = static_cast<QPlainTextEdit *>(help.at(1));
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScreenKit::rightToLeftText(text);
    // Ends with a newline after the last line as well.
    text->setPlainText(helpLines().join(u'\n') + u'\n');
    auto *close = static_cast<QPushButton *>(help.at(2));
    connect(close, &QPushButton::clicked, m_help, &QWidget::hide);

    // Load.
    ScreenKit::placeScreen(*this, m_ctx.programFolder);
    // The date is read once, at opening. m_loadDate keeps it for the proposed backup name, while
    // the clock label is refreshed every second.
    const QDateTime now = m_ctx.clock.now();
    m_date->setText(PersianDate(now.date(), 4));
    m_loadDate->setText(m_date->text());
    showClock();
    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("Timer1"));
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &BackupScreen::showClock);
    m_clockTimer->start();
}

void BackupScreen::showClock()
{
    m_clock->setText(backupClockText(m_ctx.clock.now().time()));
}

void BackupScreen::showHelp()
{
    m_help->show();
    m_help->raise();
}

// The backup folder is created first if needed; if it cannot be, a warning is shown and no dialog
// opens.
void BackupScreen::chooseBackupTarget()
{
    QString error;
    if (!Backup::ensureFolder(m_ctx.programFolder, &error)) {
        m_ctx.dialogs.message(this, error, QStringLiteral("Error"), Dialogs::Icon::Warning);
        return;
    }
    // Refreshed so that the proposed name carries the current second, not the time of the last
    // tick.
    showClock();
    const QString proposal = Backup::proposedName(m_loadDate->text(), m_clock->text());
    const QString chosen = m_ctx.dialogs.saveFileName(
        this, QString(), QDir(Backup::folder(m_ctx.programFolder)).filePath(proposal), BackupFileDialog::allFilter());
    if (!chosen.isEmpty())
        m_target->setText(chosen);
}

void BackupScreen::chooseRestoreSource()
{
    QString error;
    if (!Backup::ensureFolder(m_ctx.programFolder, &error)) {
        m_ctx.dialogs.message(this, error, QStringLiteral("Error"), Dialogs::Icon::Warning);
        return;
    }
    // Opens in the backup folder; a cancelled dialog changes nothing.
    const QString chosen = m_ctx.dialogs.openBackupFileName(this, Backup::folder(m_ctx.programFolder));
    if (!chosen.isEmpty())
        m_source->setText(chosen);
}

// Returns whatever copy returns: a bool for a backup and a RestoreResult for a restore.
template<typename Copy>
auto BackupScreen::copying(Copy copy)
{
    // One copy at a time: a click during a copy must not start a second one.
    m_busy = true;
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    // Scales to 0–1000, for example 250 bytes of 1000 gives 250; a total of 0 shows the bar full.
    // processEvents lets other clicks and close requests through, which is why the buttons are
    // disabled and m_busy is set.
    const auto progress = [this](qint64 copied, qint64 total) {
        m_progress->setMaximum(1000);
        m_progress->setValue(total > 0 ? int(copied * 1000 / total) : 1000);
        QCoreApplication::processEvents(); // the window repaints and its clock runs
    };
    auto result = copy(progress);
    m_progress->hide();
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(true);
    m_busy = false;
    return result;
}

void BackupScreen::showCopyFailure(const QString &error)
{
    m_ctx.dialogs.message(this, Messages::backupFailed() + u'\n' + error, QString(),
                          Dialogs::Icon::Critical);
}

void BackupScreen::backUp()
{
    // An empty path, or a refused replacement of an existing file, ends here with a message and no
    // copy.
    const QString target = m_target->text();
    if (target.isEmpty()) {
        m_ctx.dialogs.message(this, QStringLiteral("لطفا مسير تهيه نسخه پشتيبان را وارد کنيد"), Messages::errorTitle(),
                              Dialogs::Icon::Warning);
        return;
    }
    if (QFileInfo::exists(target)
        && m_ctx.dialogs.message(this,
                                 QStringLiteral("فايل پشتيباني با اين نام قبلا ايجاد شده آيا ميخواهيد اين فايل را جايگزين کنيد؟"),
                                 QString(), Dialogs::Icon::None, Dialogs::Buttons::YesNoSafe)
               != Dialogs::Answer::Yes) {
        m_ctx.dialogs.message(this, QStringLiteral("عدم موفقيت در تهيه نسخه پشتيبان"), QString(),
                              Dialogs::Icon::Information);
        return;
    }
    QByteArray passphrase;
    if (m_encrypt->isChecked()) {
        // An empty passphrase means the entry was cancelled or the two entries differed;
        // newPassphrase has already said so where needed.
        passphrase = newPassphrase();
        if (passphrase.isEmpty())
            return;
    }
    QString error;
    const bool copied = copying([&](const Backup::Progress &progress) {
        return backupDatabase(m_ctx.store, target, progress, &error, passphrase);
    });
    if (!copied) {
        showCopyFailure(error);
        return;
    }
    m_ctx.dialogs.message(this, QStringLiteral("نسخه پشتيبان تهيه گرديد"));
    // After a backup the program ends.
    m_ctx.dialogs.endProgram(0);
}

void BackupScreen::restore()
{
    const QString source = m_source->text();
    if (source.isEmpty()) {
        m_ctx.dialogs.message(this, QStringLiteral("لطفا مسير فايل مربوطه را وارد کنيد"), Messages::errorTitle(),
                              Dialogs::Icon::Warning);
        return;
    }
    const QString question =
        QStringLiteral("آيا ميخواهيد اطلاعات را بازيابي کنيد؟\n\n"
                       "اطلاعات فعلي برنامه با اطلاعات اين نسخه پشتيبان جايگزين مي شود؛ پيش از آن، نسخه اي از "
                       "اطلاعات فعلي در پوشه «%1» نگه داشته مي شود.")
            .arg(Messages::leftToRight(QDir::toNativeSeparators(Backup::folder(m_ctx.programFolder))));
    if (m_ctx.dialogs.message(this, question, QString(), Dialogs::Icon::None, Dialogs::Buttons::YesNoSafe)
        != Dialogs::Answer::Yes) {
        m_ctx.dialogs.message(this, Messages::restoreNotDone());
        return;
    }
    // The first attempt has no passphrase. Only PassphraseNeeded leads to asking for one and
    // trying once more.
    RestoreResult result = restoreFrom(source, {});
    if (result.outcome == RestoreResult::Outcome::PassphraseNeeded) {
        const QString passphrase = m_ctx.dialogs.passwordBox(this, Messages::passphraseNeeded(), caption());
        if (passphrase.isEmpty()) {
            m_ctx.dialogs.message(this, Messages::restoreNotDone());
            return;
        }
        result = restoreFrom(source, passphrase.toUtf8());
    }
    switch (result.outcome) {
    case RestoreResult::Outcome::Refused:
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::notABackup(), result.error), Messages::errorTitle(),
                              Dialogs::Icon::Warning);
        return;
    case RestoreResult::Outcome::NotDecrypted:
    // A second PassphraseNeeded, after a passphrase was given, is reported the same way as a
    // passphrase that did not decrypt.
    case RestoreResult::Outcome::PassphraseNeeded:
        m_ctx.dialogs.message(this, Messages::wrongPassphrase(), Messages::errorTitle(), Dialogs::Icon::Warning);
        return;
    case RestoreResult::Outcome::NormsUndecided: // the question below always answers
        m_ctx.dialogs.message(this, Messages::restoreNotDone());
        return;
    case RestoreResult::Outcome::InUse:
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::databaseInUse(), result.error),
                              Messages::errorTitle(), Dialogs::Icon::Warning);
        return;
    case RestoreResult::Outcome::Failed:
        showCopyFailure(result.error);
        return;
    case RestoreResult::Outcome::Restored:
        break;
    }
    // keptAs is where the data in use before the restore was saved; the path is shown left to
    // right inside the Persian text.
    QString done = Messages::restoredKeptIn(Messages::leftToRight(QDir::toNativeSeparators(result.keptAs)));
    // A norm table that could not be used still counts as restored: its error is added and the box
    // becomes a warning.
    if (!result.normsError.isEmpty())
        done += u"\n\n"_s + Messages::withDetail(Messages::backupNormsNotUsed(), result.normsError);
    m_ctx.dialogs.message(this, done, QString(),
                          result.normsError.isEmpty() ? Dialogs::Icon::None : Dialogs::Icon::Warning);
    m_ctx.dialogs.endProgram(0);
}

RestoreResult BackupScreen::restoreFrom(const QString &source, const QByteArray &passphrase)
{
    RestoreOptions options;
    options.passphrase = passphrase;
    // May be called by restoreDatabase during the copy, so its question appears while the progress
    // bar is shown.
    options.chooseNorms = [this](const StoredNormTable &backup, const StoredNormTable &inUse) {
        return chooseNorms(backup, inUse);
    };
    return copying([&](const Backup::Progress &progress) {
        return restoreDatabase(m_ctx.store, source, m_ctx.clock.now(), progress, options);
    });
}

std::optional<RestoreNorms> BackupScreen::chooseNorms(const StoredNormTable &backup, const StoredNormTable &inUse)
{
    // Yes changes every client's T scores: No, which keeps them, is the default.
    const QString question =
        QStringLiteral("اين نسخه پشتيبان با جدول هنجار ديگري کار مي کرد.\n\n"
                       "جدول هنجار نسخه پشتيبان: «%1»\n"
                       "جدول هنجار در حال استفاده: «%2»\n\n"
                       "جدول هنجار نسخه پشتيبان به کار رود؟ با «بله» نمره هاي T همه آزمودني ها از آن خوانده مي شود؛ "
                       "با «خير» جدول در حال استفاده مي ماند و جدول نسخه پشتيبان در فهرست جدول هاي هنجار مي ماند.")
            .arg(NormSource{backup.source, backup.provisional}.note(), NormSource{inUse.source, inUse.provisional}.note());
    // Only Yes chooses the backup's table; No or a closed box keeps the table in use. nullopt is
    // never returned from here.
    return m_ctx.dialogs.message(this, question, caption(), Dialogs::Icon::Question, Dialogs::Buttons::YesNoSafe)
                   == Dialogs::Answer::Yes
               ? RestoreNorms::Backup
               : RestoreNorms::Keep;
}

QByteArray BackupScreen::newPassphrase()
{
    // Empty means cancelled. A second entry that does not match gives a warning and an empty
    // result, so backUp stops.
    const QString first = m_ctx.dialogs.passwordBox(this, QStringLiteral("رمز نسخه پشتيبان را وارد کنيد:"), caption());
    if (first.isEmpty())
        return {};
    if (m_ctx.dialogs.passwordBox(this, QStringLiteral("رمز را دوباره وارد کنيد:"), caption()) != first) {
        m_ctx.dialogs.message(this, QStringLiteral("رمز و تکرار آن يکسان نيستند؛ نسخه پشتيبان تهيه نشد."),
                              Messages::errorTitle(), Dialogs::Icon::Warning);
        return {};
    }
    // The passphrase is passed on as its UTF-8 bytes, the same way restore converts the one typed
    // there.
    return first.toUtf8();
}

void BackupScreen::leave()
{
    // Goes through closeEvent, so leaving waits for a copy and ends the program.
    close();
}

void BackupScreen::closeEvent(QCloseEvent *event)
{
    // While a copy runs, closing is refused; any accepted close ends the program with code 0.
    if (m_busy) {
        event->ignore(); // the copy finishes first
        return;
    }
    event->accept();
    m_ctx.dialogs.endProgram(0);
}

} // namespace velmar
