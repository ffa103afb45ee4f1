/*
 * Runs the version check behind the update screen. Command1 calls checkForUpdate(): offline, it
 * only reports; otherwise it shows a wait caption and cursor, disables the button and starts a
 * VersionCheck on the version file. checkEnded() accepts the dialog when a newer version exists,
 * reports the other outcomes, and returns the screen to rest through restore(). reject() sets
 * m_abandoned and aborts the check, so a result that arrives late is dropped.
 */
#include "screens/online/UpdateScreen.h"

#include "base/AppVersion.h"
#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "core/online/OnlineAccess.h"
#include "core/online/UpdateCheck.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QLabel>
#include <QPushButton>

namespace velmar {

UpdateScreen::UpdateScreen(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ctx(context)
    , m_check(new VersionCheck(this))
{
    // The connection is made before any check can start.
    connect(m_check, &VersionCheck::finished, this, &UpdateScreen::checkEnded);
    setObjectName(QStringLiteral("FrmUpdate"));
    setModal(true);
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
    const QList<QPushButton *> buttons = ScreenKit::addButtons<UpdateScreen>(
        this, this,
        {{"Command1", QStringLiteral("بررسي آپديت جديد"), {2520, 2160, 2235, 555}, &UpdateScreen::checkForUpdate},
         {"Command2", QStringLiteral("خروج"), {240, 2160, 1455, 555}, &UpdateScreen::reject}});
    // Command1 is the first entry listed; restore() and checkForUpdate() toggle it through this
    // pointer.
    m_checkButton = buttons.first();
    // Command2 is the cancel button: Esc presses it through reject().

    ScreenKit::placeScreen(*this, m_ctx.programFolder, {4085, 2745});
}

UpdateScreen::~UpdateScreen() = default;

QString UpdateScreen::restingCaption()
{
    return AppVersion::label();
}

void UpdateScreen::checkForUpdate()
{
    if (!m_ctx.online.connected()) {
        m_ctx.dialogs.message(this, QStringLiteral("ارتباط شما با اينترنت برقرار نمي باشد "),
                              Messages::messageTitle(), Dialogs::Icon::Information);
        // This resets the caption, the cursor and the button, the same way the end of a check
        // does.
        restore();
        return;
    }
    setWindowTitle(QStringLiteral("Please wait..."));
    setCursor(Qt::WaitCursor);
    // The window stays live while the file comes; a second click waits for this one.
    m_checkButton->setEnabled(false);
    // The flag is cleared on every start, so a close during an earlier check does not drop this
    // result.
    m_abandoned = false;
    m_check->start(m_ctx.web.versionFile(), m_ctx.online.silenceLimitMs);
}

void UpdateScreen::checkEnded(const VersionCheckResult &result)
{
    if (m_abandoned)
        return; // the screen was closed meanwhile
    switch (result.outcome) {
    // A newer version closes the screen as Accepted, once the rest state is back.
    case VersionCheckResult::Outcome::Newer:
        restore();
        accept();
        return;
    case VersionCheckResult::Outcome::NotNewer:
        m_ctx.dialogs.message(this, Messages::latestVersionInstalled(), Messages::messageTitle(),
                              Dialogs::Icon::Information);
        break;
    case VersionCheckResult::Outcome::Unread:
        m_ctx.dialogs.message(this, Messages::withDetail(Messages::versionFileUnread(), result.error),
                              Messages::errorTitle(), Dialogs::Icon::Warning);
        break;
    }
    // Reached after the NotNewer and Unread messages, once the user has dismissed them.
    restore();
}

void UpdateScreen::restore()
{
    setWindowTitle(restingCaption());
    unsetCursor();
    m_checkButton->setEnabled(true);
}

void UpdateScreen::reject()
{
    // The flag is set before abort(), so a finished signal raised while aborting is ignored.
    m_abandoned = true;
    m_check->abort();
    QDialog::reject();
}

} // namespace velmar
