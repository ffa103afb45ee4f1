/*
 * Drives the installer download screen. The cmdUpdate button, read through its caption, either
 * starts a FileDownloader fetch from the hidden address into the program folder or cancels the
 * running one. Progress signals set a teal bar and a percentage label, and a one-second timer
 * rewrites the last percentage. A complete download on an open screen disables the button and
 * fetches the installer's signature. signatureArrived removes a file that fails verification; a
 * verified file is announced, made owner-executable and started, and the program then ends.
 * m_closed, set by reject(), makes both completion handlers remove the file and say nothing.
 */
#include "screens/online/Progress.h"

#include "base/Messages.h"
#include "base/WebAddresses.h"
#include "core/online/AboutCredits.h"
#include "core/online/FileDownloader.h"
#include "core/online/HttpFetch.h"
#include "core/online/InstallerSignature.h"
#include "core/online/OnlineAccess.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/ScreenKit.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace velmar {

namespace {

using ScreenKit::Place;

constexpr Place kBarBox{285, 540, 6700, 810};   // Pic1
// The bar sits 30 twips below the top of Pic1 and is 705 twips high, inside Pic1's 810.
constexpr int kBarTop = 30, kBarHeight = 705;   // I1, inside Pic1
// For example, 50 % gives 50 × 67 = 3350 twips, and 100 % gives exactly the 6700-twip width of
// Pic1.
constexpr int kBarTwipsPerPercent = 67;         // 100 % fills the 6700 twips of Pic1

void fixedBackground(QWidget *widget, const QColor &colour)
{
    // A widget's own style sheet wins over the skin's; its text is fixed with it.
    widget->setStyleSheet(QStringLiteral("background-color: %1; color: black;").arg(colour.name()));
}

// The English messages of the downloader break their lines with carriage returns.
QString shownLines(QString message)
{
    // Every CR becomes LF, so a CR LF pair turns into two line breaks and leaves a blank line.
    return message.replace(u'\r', u'\n');
}

} // namespace

Progress::Progress(AppContext &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ctx(context)
    , m_downloader(new FileDownloader(this))
    , m_signatureFetch(new HttpFetch(this))
{
    setObjectName(QStringLiteral("Progress"));
    setModal(true);
    setWindowTitle(caption());
    setFixedSize(Twips::size(8400, 3135));
    setFont(ScreenKit::captionFont());
    // The same silence limit is also passed to the signature fetch in downloadEnded().
    m_downloader->setSilenceLimit(m_ctx.online.silenceLimitMs);

    QLabel *title = ScreenKit::label(this, "SkinLabel3", QStringLiteral("VELMAR- 60"), {2115, 75, 4170, 450});
    title->setAlignment(Qt::AlignCenter);

    auto *box = ScreenKit::add<QFrame>(this, {ScreenKit::Kind::Frame, "Pic1", {}, kBarBox});
    fixedBackground(box, Qt::white);
    // As a child of Pic1, the bar's geometry is measured from the box's corner.
    m_bar = new QFrame(box);
    m_bar->setObjectName(QStringLiteral("I1"));
    fixedBackground(m_bar, QColor(0, 128, 128));

    m_percentage = ScreenKit::label(this, "SkinLabel4", QString(), {7035, 720, 1245, 450});
    m_percentage->setAlignment(Qt::AlignCenter);
    // The percentage is laid out left to right, whatever direction the dialog uses.
    m_percentage->setLayoutDirection(Qt::LeftToRight);

    const AboutCredits credits = AboutCredits::load(m_ctx.programFolder);
    ScreenKit::label(this, "SkinLabel1", AboutCredits::siteLine(m_ctx.web), {330, 1395, 3435, 420})
        ->setAlignment(Qt::AlignCenter);
    ScreenKit::label(this, "SkinLabel5", credits.emailLine(), {3915, 1395, 4215, 420})->setAlignment(Qt::AlignCenter);

    // The address stays out of sight, as does its caption.
    ScreenKit::label(this, "Label1", QStringLiteral("Address File :"), {285, 2640, 1455, 315})->hide();
    // destination() and each download read the address back from this box's text.
    m_address = new QLineEdit(m_ctx.web.installer().toString(), this);
    m_address->setObjectName(QStringLiteral("Text"));
    m_address->hide();

    const QList<QPushButton *> buttons = ScreenKit::addButtons<Progress>(
        this, this,
        {{"Command1", QStringLiteral("بستن"), {1965, 1935, 1815, 465}, &Progress::reject},
         {"cmdUpdate", downloadCaption(), {4545, 1935, 1815, 465}, &Progress::downloadOrCancel}});
    // Index 0 is Command1 and index 1 is cmdUpdate, the second entry listed.
    fixedBackground(buttons.at(0), QColor(255, 192, 192));
    fixedBackground(buttons.at(1), QColor(209, 255, 198));
    m_download = buttons.at(1);
    // As the default button with the focus, cmdUpdate is pressed by Enter.
    m_download->setDefault(true);
    m_download->setFocus();

    connect(m_downloader, &FileDownloader::DownloadProgress, this, &Progress::showProgress);
    connect(m_downloader, &FileDownloader::DownloadErrors, this, &Progress::showError);
    connect(m_downloader, &FileDownloader::finished, this, &Progress::downloadEnded);
    connect(m_signatureFetch, &HttpFetch::finished, this, &Progress::signatureArrived);

    // Load.
    ScreenKit::placeScreen(*this, m_ctx.programFolder, {2400, 3220});
    // The bar starts at zero width and hidden; showProgress() widens it and shows it once the
    // width is above 0.
    m_bar->setGeometry(Twips::rect(0, kBarTop, 0, kBarHeight));
    m_bar->hide();
    m_refresh = new QTimer(this);
    m_refresh->setObjectName(QStringLiteral("Timer1"));
    m_refresh->setInterval(1000);
    // Before any progress arrives, m_lastPercent is empty and the label shows only "%".
    connect(m_refresh, &QTimer::timeout, this, [this] { m_percentage->setText(m_lastPercent + u'%'); });
    m_refresh->start();
}

Progress::~Progress() = default;

QString Progress::destination() const
{
    // For example, an address ending in setup.exe gives the program folder followed by
    // "/setup.exe".
    return m_ctx.programFolder + u'/' + GetFileName(m_address->text());
}

void Progress::downloadOrCancel()
{
    // The caption holds the state: any caption other than the download caption means a download is
    // running, so the click cancels it.
    if (m_download->text() != downloadCaption()) {
        m_downloader->Cancel();
        m_download->setText(downloadCaption());
        return;
    }
    if (m_downloader->isRunning())
        return; // a cancelled download has not ended yet
    m_download->setText(cancelCaption());
    // The caption changes before the download starts, so the next click cancels.
    m_downloader->DownloadFile(m_address->text(), destination());
}

void Progress::showProgress(const QString &percent)
{
    m_lastPercent = percent;
    // Text that is not a number converts to 0, which hides the bar; "42" gives 42 × 67 = 2814
    // twips.
    const int width = percent.toInt() * kBarTwipsPerPercent;
    m_bar->setGeometry(Twips::rect(0, kBarTop, width, kBarHeight));
    m_bar->setVisible(width > 0);
    m_percentage->setText(percent + u'%');
}

void Progress::showError(const QString &message)
{
    m_ctx.dialogs.message(this, shownLines(message), QStringLiteral("Error"), Dialogs::Icon::Critical);
    // After the message, the button goes back to the download caption and the downloader is
    // cancelled.
    m_download->setText(downloadCaption());
    m_downloader->Cancel();
}

void Progress::downloadEnded(bool complete)
{
    m_download->setText(downloadCaption());
    if (complete && m_closed)
        QFile::remove(destination()); // never checked, never to be started
    // An incomplete download, or one that ends after the screen closed, goes no further.
    if (!complete || m_closed)
        return;
    // Nothing is announced or started that the maker did not sign.
    m_download->setEnabled(false);
    // The fetch is capped at kSignatureBytes. The disabled button stops a second download while
    // the signature is on its way.
    m_signatureFetch->start(InstallerSignature::signatureAddress(QUrl(m_address->text())), m_ctx.online.silenceLimitMs,
                            InstallerSignature::kSignatureBytes);
}

void Progress::signatureArrived()
{
    // The button comes back whatever the outcome, so the user can download again.
    m_download->setEnabled(true);
    const QString installer = destination();
    QString problem;
    bool verified = false;
    // If the signature fetch fails, no verification is tried; the problem text names the signature
    // address and the fetch error.
    if (!m_signatureFetch->succeeded())
        problem = QStringLiteral("the signature %1 could not be fetched: %2")
                      .arg(InstallerSignature::signatureAddress(QUrl(m_address->text())).toString(),
                           m_signatureFetch->error());
    else
        verified = InstallerSignature::verify(installer, m_signatureFetch->body(), m_ctx.online.installerKey, &problem);
    // The installer is removed whenever verification fails, and also after a close, even when it
    // verified.
    if (!verified || m_closed) {
        QFile::remove(installer);
        if (m_closed)
            return; // closed while the signature came: nothing to say, nothing to start
        m_ctx.dialogs.message(
            this,
            Messages::withDetail(QStringLiteral("فايل نصب دانلود شده تأييد نشد و اجرا نشد: امضاي سازنده نرم افزار روي آن "
                                                "نيست يا فايل در راه تغيير کرده است. فايل پاک شد."),
                                 problem),
            Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    m_ctx.dialogs.message(this, QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "), QStringLiteral("Success"),
                          Dialogs::Icon::Information);
    // Only the owner can read, write and execute the file, so the installer can be started.
    QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // If the installer cannot be started, the file stays in the program folder and the program
    // keeps running.
    if (!m_ctx.dialogs.startProgram(installer, {})) {
        m_ctx.dialogs.message(this, QStringLiteral("برنامه نصب اجرا نشد؛ مي توانيد آن را از پوشه برنامه اجرا کنيد."),
                              Messages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
    // The program ends with code 0 once the installer has been started.
    m_ctx.dialogs.endProgram(0);
}

void Progress::reject()
{
    // This flag is set before cancelling, so downloadEnded() and signatureArrived() see the close
    // when they run later.
    m_closed = true;
    m_downloader->Cancel();
    m_signatureFetch->abort();
    QDialog::reject();
}

} // namespace velmar
