/*
 * Lets the user view, test, save or remove the shared database address that database.ini in the
 * program folder holds. The boxes are built lazily, and opened() refills them from the file at
 * each opening. Test and save both read the boxes through typedAddress, which checks them and
 * makes the address read back the same through parseDatabaseUrl, and then through probe, which
 * connects and may ask for a password. save writes database.ini only after a probe succeeds, and
 * useOwnFiles removes it. m_password is shared by every probe, and say reports each outcome in the
 * status label, with an error box for failures.
 */
#include "screens/settings/SharedDatabasePanel.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PanelNames.h"
#include "screens/kit/Dialogs.h"
#include "screens/kit/DigitKeyFilter.h"
#include "screens/kit/ScreenKit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar {

namespace {
// Serves as the panel's heading, the password box's title and the title of the unencrypted-save
// question.
const QString kTitle = QStringLiteral("پايگاه داده مشترک");
const QString kRestart = QStringLiteral("از شروع بعدي برنامه به کار مي رود.");
// These are the sslmode values themselves: each list item carries one as its data, and
// typedAddress and encryptionChosen compare against them.
const QString kRequire = QStringLiteral("require"), kVerify = QStringLiteral("verify-full"),
              kDisable = QStringLiteral("disable");
// Shown in two places: in the status label when «بدون رمزنگاري» is chosen, and again in the
// question asked before such an address is saved.
QString plainTextWarning()
{
    return QStringLiteral("بدون رمزنگاري، نام کاربر، رمز عبور و اطلاعات مراجعان خوانا از شبکه مي گذرند؛ "
                          "تنها در شبکه اي که جز رايانه هاي درمانگاه در آن نيست.");
}
} // namespace

// The order is relied on elsewhere: opened() picks rows 0, 1 and 2 by position, and useOwnFiles
// goes back to row 0, the required mode.
QList<std::pair<QString, QString>> SharedDatabasePanel::encryptionChoices()
{
    return {{QStringLiteral("الزامي"), kRequire}, {QStringLiteral("بررسي گواهي"), kVerify},
            {QStringLiteral("بدون رمزنگاري"), kDisable}};
}

SharedDatabasePanel::SharedDatabasePanel(AppContext &context, QWidget *mainWindow)
    : LazyPanel(mainWindow)
    , m_ctx(context)
{
    // Only placed and hidden here; its controls are made in buildContents.
    ScreenKit::place(this, {ScreenKit::Kind::Panel, PanelNames::kSharedDatabase, {}, {1635, 640, 6680, 5700}});
    setAutoFillBackground(true); // over the main window's captions
    hide();
}

void SharedDatabasePanel::buildContents()
{
    // Laid out by Qt: the title, each box after its caption, what the panel last found, and the
    // buttons along the foot, each as wide as its caption wants.
    using ScreenKit::Kind;
    auto *title = ScreenKit::add<QLabel>(this, {Kind::Label, "LblDbTitle", kTitle, {}});
    title->setAlignment(Qt::AlignCenter);
    // Each row makes one box and stores it through its member pointer, so m_host, m_port,
    // m_database and m_user are set by the loop below.
    const struct {
        const char *name;
        QString label;
        QLineEdit **box;
    } boxes[] = {
        {"TxtDbHost", QStringLiteral("سرور:"), &m_host},
        {"TxtDbPort", QStringLiteral("درگاه:"), &m_port},
        {"TxtDbName", QStringLiteral("پايگاه داده:"), &m_database},
        {"TxtDbUser", QStringLiteral("نام کاربر:"), &m_user},
    };
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    for (const auto &b : boxes) {
        auto *box = ScreenKit::add<QLineEdit>(this, {Kind::LineEdit, b.name, {}, {}});
        // Host names and user names are Latin: typed and shown left to right.
        box->setLayoutDirection(Qt::LeftToRight);
        // AlignAbsolute makes AlignLeft mean the left edge even though the window is laid out
        // right to left.
        box->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        auto *label = ScreenKit::add<QLabel>(this, {Kind::Label, "", b.label, {}});
        ScreenKit::nameAfter(label, box);
        form->addRow(label, box);
        *b.box = box;
    }
    // Five characters and digits only; the range 1 to 65535 is checked later, in typedAddress.
    m_port->setMaxLength(5);
    (new DigitKeyFilter(m_ctx.dialogs, this))->watch(m_port);
    m_host->setPlaceholderText(QStringLiteral("PGHOST"));
    m_port->setPlaceholderText(QStringLiteral("5432"));
    // Encryption: required by default; the server's certificate checked against the clinic's
    // authority; or none, warned of.
    m_encryption = ScreenKit::add<QComboBox>(this, {Kind::List, "CboDbTls", {}, {}});
    // Each caption keeps its sslmode as item data, which is what currentData() returns later.
    for (const auto &[caption, mode] : encryptionChoices())
        m_encryption->addItem(caption, mode);
    auto *encryptionLabel = ScreenKit::add<QLabel>(this, {Kind::Label, "", QStringLiteral("رمزنگاري:"), {}});
    ScreenKit::nameAfter(encryptionLabel, m_encryption);
    form->addRow(encryptionLabel, m_encryption);
    m_certificate = ScreenKit::add<QLineEdit>(this, {Kind::LineEdit, "TxtDbCa", {}, {}});
    m_certificate->setReadOnly(true); // chosen in the file dialog, so that it is a regular file
    m_certificate->setLayoutDirection(Qt::LeftToRight);
    m_certificate->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    auto *certificateLabel = ScreenKit::add<QLabel>(this, {Kind::Label, "", QStringLiteral("گواهي مرکز:"), {}});
    ScreenKit::nameAfter(certificateLabel, m_certificate);
    m_chooseCertificate = ScreenKit::addButtons<SharedDatabasePanel>(
        this, this, {{"CmdDbCa", QStringLiteral("انتخاب فايل"), {}, &SharedDatabasePanel::chooseCertificate}}).first();
    m_chooseCertificate->setAccessibleName(QStringLiteral("انتخاب فايل گواهي مرکز"));
    auto *certificateRow = new QHBoxLayout;
    certificateRow->addWidget(m_certificate, 1);
    certificateRow->addWidget(m_chooseCertificate);
    form->addRow(certificateLabel, certificateRow);
    // Connected only after the list is filled and the certificate row exists: the first addItem
    // moves the index from -1 to 0, and the slot touches m_certificate and m_chooseCertificate.
    connect(m_encryption, &QComboBox::currentIndexChanged, this, &SharedDatabasePanel::encryptionChosen);
    m_status = ScreenKit::add<QLabel>(this, {Kind::Label, "LblDbStatus", {}, {}});
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    const QList<QPushButton *> buttons = ScreenKit::addButtons<SharedDatabasePanel>(
        this, this,
        {{"CmdDbTest", QStringLiteral("آزمودن اتصال"), {}, &SharedDatabasePanel::testConnection},
         {"CmdDbSave", QStringLiteral("ذخيره"), {}, &SharedDatabasePanel::save},
         {"CmdDbLocal", QStringLiteral("فايل هاي محلي"), {}, &SharedDatabasePanel::useOwnFiles},
         {"CmdDbClose", QStringLiteral("بستن"), {}, &SharedDatabasePanel::hide}});
    auto *foot = new QHBoxLayout;
    for (QPushButton *button : buttons)
        foot->addWidget(button);

    auto *column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addLayout(form);
    // The status label takes the spare height, so a long message wraps within the panel.
    column->addWidget(m_status, 1);
    column->addLayout(foot);
}

// Only «بررسي گواهي» enables the certificate row. Choosing «بدون رمزنگاري» puts its warning in the
// status label, and the other modes leave the label as it was.
void SharedDatabasePanel::encryptionChosen()
{
    const QString mode = m_encryption->currentData().toString();
    m_certificate->setEnabled(mode == kVerify);
    m_chooseCertificate->setEnabled(mode == kVerify);
    if (mode == kDisable)
        m_status->setText(plainTextWarning());
}

void SharedDatabasePanel::chooseCertificate()
{
    build();
    // The dialog starts in the folder of the file already chosen (for "/etc/ca/root.pem",
    // "/etc/ca"), or in the home folder when there is none.
    const QString chosen =
        m_ctx.dialogs.openFileName(window(), QStringLiteral("گواهي مرکز صدور گواهي درمانگاه"),
                                   m_certificate->text().isEmpty() ? QDir::homePath() : QFileInfo(m_certificate->text()).path(),
                                   QStringLiteral("گواهي (*.crt *.pem *.cer);;همه فايل ها (*)"));
    if (chosen.isEmpty())
        return;
    QString message;
    // A file that is refused leaves the previous choice in the box and is reported both in the
    // status label and in an error box.
    if (!acceptableRootCertificate(chosen, &message)) {
        say(message, true);
        return;
    }
    m_certificate->setText(chosen);
}

void SharedDatabasePanel::opened()
{
    QString message;
    const QString url = readDatabaseIni(m_ctx.programFolder);
    // A missing database.ini gives an empty url and blank boxes. An unreadable one also gives
    // blank boxes, but its parse message is shown as a failure.
    const std::optional<SharedAddress> address = url.isEmpty() ? std::nullopt : parseDatabaseUrl(url, &message);
    m_host->setText(address ? address->host : QString());
    m_port->setText(address && address->port > 0 ? QString::number(address->port) : QString());
    m_database->setText(address ? address->database : QString());
    m_user->setText(address ? address->user : QString());
    // A mode written by hand is shown as the nearest choice that is at least as safe.
    const QString mode = address ? address->sslMode : QString();
    // verify-full and verify-ca both show as row 1, and disable as row 2. Any other mode,
    // including an empty one, shows as row 0, the required mode.
    m_encryption->setCurrentIndex(mode == kDisable ? 2 : mode == kVerify || mode == u"verify-ca" ? 1 : 0);
    m_certificate->setText(address ? address->sslRootCert : QString());
    // Called directly because setCurrentIndex emits nothing when the index is already the one set.
    encryptionChosen();
    say(url.isEmpty() ? QStringLiteral("اين رايانه از فايل هاي اطلاعات خودش استفاده مي کند.")
        : address     ? QStringLiteral("اين رايانه به پايگاه داده مشترک وصل مي شود.")
                      : message,
        !url.isEmpty() && !address);
}

void SharedDatabasePanel::say(const QString &text, bool failure)
{
    m_status->setText(text);
    if (failure)
        m_ctx.dialogs.message(window(), text, Messages::errorTitle(), Dialogs::Icon::Critical);
}

std::optional<SharedAddress> SharedDatabasePanel::typedAddress()
{
    // Fields are trimmed. A blank port leaves typed.port as SharedAddress sets it, and a
    // certificate is taken only for verify-full.
    SharedAddress typed;
    typed.host = m_host->text().trimmed();
    typed.database = m_database->text().trimmed();
    typed.user = m_user->text().trimmed();
    const QString port = asciiDigits(m_port->text().trimmed());
    if (!port.isEmpty()) {
        bool ok = false;
        typed.port = port.toInt(&ok);
        // For example, "0" or "70000" is refused here, and so is text that does not convert to a
        // number.
        if (!ok || typed.port < 1 || typed.port > 65535) {
            say(QStringLiteral("درگاه بايد عددي از 1 تا 65535 باشد."), true);
            return std::nullopt;
        }
    }
    typed.sslMode = m_encryption->currentData().toString();
    if (typed.sslMode == kVerify) {
        typed.sslRootCert = m_certificate->text();
        if (typed.sslRootCert.isEmpty()) {
            say(QStringLiteral("براي بررسي گواهي، فايل گواهي مرکز صدور گواهي درمانگاه را انتخاب کنيد."), true);
            return std::nullopt;
        }
    }
    // What database.ini would hold must read back as what was typed (a host with a blank in it
    // would not).
    QString message;
    std::optional<SharedAddress> address = parseDatabaseUrl(typed.url(), &message);
    // The certificate is checked again only when the address will not parse, so that a file
    // deleted since it was chosen gets its own message.
    if (!address && !typed.sslRootCert.isEmpty() && !acceptableRootCertificate(typed.sslRootCert, &message)) {
        say(message, true); // gone since it was chosen
        return std::nullopt;
    }
    // The host is compared without regard to case, and the port and sslmode are not compared at
    // all.
    if (!address || address->host.compare(typed.host, Qt::CaseInsensitive) != 0 || address->database != typed.database
        || address->user != typed.user || address->sslRootCert != typed.sslRootCert) {
        say(QStringLiteral("نام سرور، پايگاه داده يا کاربر درست نيست."), true);
        return std::nullopt;
    }
    return address;
}

QString askSharedDatabasePassword(Dialogs &dialogs, QWidget *owner, const QString &message)
{
    // The failure message comes first, with the prompt on a new line beneath it.
    return dialogs.passwordBox(owner, message + QStringLiteral("\nرمز عبور پايگاه داده مشترک:"), kTitle);
}

SharedProblem SharedDatabasePanel::probe(const SharedAddress &address, QString *message)
{
    // The first attempt uses the password remembered from an earlier probe, which is empty until
    // one is typed.
    SharedProblem problem = probeSharedDatabase(address, m_password, message);
    // Each typed password replaces m_password even if the server rejects it. When the server keeps
    // asking, this makes the first probe plus three more, and then the last problem and message
    // are returned.
    for (int asked = 0; asked < kSharedPasswordTries && wantsPassword(problem); ++asked) {
        const QString password = askSharedDatabasePassword(m_ctx.dialogs, window(), *message);
        // Giving no password stops the asking; the problem from the previous attempt is returned.
        if (password.isEmpty())
            break;
        m_password = password;
        problem = probeSharedDatabase(address, m_password, message);
    }
    return problem;
}

void SharedDatabasePanel::testConnection()
{
    build();
    const std::optional<SharedAddress> address = typedAddress();
    if (!address)
        return;
    QString message;
    if (probe(*address, &message) != SharedProblem::None) {
        say(message, true);
        return;
    }
    say(QStringLiteral("اتصال برقرار است و پايگاه داده مشترک آماده است."), false);
}

void SharedDatabasePanel::save()
{
    build();
    const std::optional<SharedAddress> address = typedAddress();
    if (!address)
        return;
    // The order is: check the boxes, confirm an unencrypted choice, probe, and only then write the
    // file.
    if (address->sslMode == kDisable
        && m_ctx.dialogs.message(window(), plainTextWarning() + QStringLiteral("\nبدون رمزنگاري ذخيره شود؟"), kTitle,
                                 Dialogs::Icon::Warning, Dialogs::Buttons::YesNoSafe)
               != Dialogs::Answer::Yes)
        return;
    // Only a database that answers as ours is written down: a wrong one would stop the next start.
    QString message;
    if (probe(*address, &message) != SharedProblem::None) {
        say(Messages::withDetail(QStringLiteral("database.ini نوشته نشد:"), message), true);
        return;
    }
    QString error;
    if (!writeDatabaseIni(m_ctx.programFolder, *address, &error)) {
        say(Messages::withDetail(QStringLiteral("database.ini نوشته نشد."), error), true);
        return;
    }
    say(QStringLiteral("نشاني پايگاه داده مشترک ذخيره شد؛ ") + kRestart, false);
    m_ctx.dialogs.autoClosingMessage(window(), QStringLiteral("تغييرات با موفقيت ذخيره شد"));
}

void SharedDatabasePanel::useOwnFiles()
{
    build();
    QString error;
    // If removal fails, the boxes keep what they showed.
    if (!removeDatabaseIni(m_ctx.programFolder, &error)) {
        say(Messages::withDetail(QStringLiteral("database.ini پاک نشد."), error), true);
        return;
    }
    m_host->clear();
    m_port->clear();
    m_database->clear();
    m_user->clear();
    m_certificate->clear();
    // Back to the required mode. encryptionChosen is called directly to disable the certificate
    // row, since there is no signal when row 0 was already current.
    m_encryption->setCurrentIndex(0);
    encryptionChosen();
    say(QStringLiteral("اين رايانه فايل هاي اطلاعات خودش را به کار مي برد؛ ") + kRestart, false);
}

} // namespace velmar
