/*
 * A modal dialog that asks whether a newer version has been published. The check button first
 * tests the connection, then starts a VersionCheck and puts the window in a waiting state.
 * checkEnded handles the result: for a newer version it accepts the dialog, and otherwise it shows
 * a message and restores the window. Closing the dialog marks the check abandoned and aborts it,
 * so a late result is ignored.
 */
#include "FrmUpdate.h"

#include "OnlineAccess.h"
#include "UpdateCheck.h"
#include "shell/AppVersion.h"
#include "shell/Dialogs.h"
#include "shell/Messages.h"
#include "shell/ScreenKit.h"
#include "shell/WebAddresses.h"

#include <QLabel>
#include <QPushButton>

namespace velmar {

FrmUpdate::FrmUpdate(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ctx(context)
    , m_check(new VersionCheck(this))
{
    connect(m_check, &VersionCheck::finished, this, &FrmUpdate::checkEnded);
    setObjectName(QStringLiteral("FrmUpdate"));
    setModal(true);
    // Sizes and positions are given in twips and converted by the kit.
    setFixedSize(Twips::size(4995, 3090));
    setFont(ScreenKit::captionFont());
    setWindowTitle(restingCaption());

    QLabel *title = ScreenKit::label(this, "Label1", restingCaption(), {120, 120, 4755, 495});
    title->setAlignment(Qt::AlignCenter);
    QLabel *advice = ScreenKit::label(
        this, "Label2",
        QStringLiteral("جهت به روز رساني نرم افزار ابتدا اتصال به اينترنت را چک کنيد سپس روي دکمه آپديت کليک کنيد"),
        {240, 735, 4515, 1095});
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignCenter);
    // Buttons come back in the order given, so the first is the check button.
    const QList<QPushButton *> buttons = ScreenKit::addButtons<FrmUpdate>(
        this, this,
        {{"Command1", QStringLiteral("بررسي آپديت جديد"), {2520, 2160, 2235, 555}, &FrmUpdate::checkForUpdate},
         {"Command2", QStringLiteral("خروج"), {240, 2160, 1455, 555}, &FrmUpdate::reject}});
    m_checkButton = buttons.first();
    // Command2 is the cancel button: Esc presses it through reject().

    ScreenKit::placeScreen(*this, m_ctx.programFolder, {4085, 2745});
}

FrmUpdate::~FrmUpdate() = default;

QString FrmUpdate::restingCaption()
{
    return AppVersion::label();
}

void FrmUpdate::checkForUpdate()
{
    // With no connection nothing is fetched; the message shows and the controls are reset.
    if (!m_ctx.online.connected()) {
        m_ctx.dialogs.message(this, QStringLiteral("ارتباط شما با اينترنت برقرار نمي باشد "),
                              Messages::messageTitle(), Dialogs::Icon::Information);
        restore();
        return;
    }
    setWindowTitle(QStringLiteral("Please wait..."));
    setCursor(Qt::WaitCursor);
    // The window stays live while the file comes; a second click waits for this one.
    m_checkButton->setEnabled(false);
    // Cleared so the result of this run is handled even after an earlier abandoned one.
    m_abandoned = false;
    // The silence limit comes from the online settings, as for downloads.
    m_check->start(m_ctx.web.versionFile(), m_ctx.online.silenceLimitMs);
}

void FrmUpdate::checkEnded(const VersionCheckResult &result)
{
    if (m_abandoned)
        return; // the screen was closed meanwhile
    switch (result.outcome) {
    case VersionCheckResult::Outcome::Newer:
        restore();
        // Accepted tells the caller a newer version exists; the dialog does nothing more itself.
        accept();
        return;
    case VersionCheckResult::Outcome::NotNewer:
        m_ctx.dialogs.message(this, Messages::latestVersionInstalled(), Messages::messageTitle(),
                              Dialogs::Icon::Information);
        break;
    case VersionCheckResult::Outcome::Unread:
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::versionFileUnread(), result.error),
                              Messages::errorTitle(), Dialogs::Icon::Warning);
        // Unread carries the fetch's error text as the message's detail.
        break;
    }
    restore();
}

void FrmUpdate::restore()
{
    setWindowTitle(restingCaption());
    unsetCursor();
    // Undoes the waiting state checkForUpdate set.
    m_checkButton->setEnabled(true);
}

void FrmUpdate::reject()
{
    // Set before the abort, so a finished signal that the abort may cause is ignored.
    m_abandoned = true;
    m_check->abort();
    QDialog::reject();
}

} // namespace velmar
