#pragma once

#include "core/store/SharedDatabase.h"
#include "screens/kit/AppContext.h"
#include "screens/kit/ScreenKit.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmar {

// The shared database's password, asked for after a connection that failed with message; empty
// when the user gives none. The program and the panel ask at most kSharedPasswordTries times
// in a row, and keep what is typed in memory only.
inline constexpr int kSharedPasswordTries = 3;
QString askSharedDatabasePassword(Dialogs &dialogs, QWidget *owner, const QString &message);

// The shared database panel (FrameDatabase, "پايگاه داده مشترک"): the server, port, database
// and user of the clinic's shared database, a connection test, and database.ini written or
// removed. A password the server asks for is typed when asked and kept in memory only; the
// choice takes effect at the program's next start.
class SharedDatabasePanel : public ScreenKit::LazyPanel
{
    Q_OBJECT
public:
    SharedDatabasePanel(AppContext &context, QWidget *mainWindow);

    void testConnection();
    void save();
    void useOwnFiles();
    // The clinic's certificate authority, for «بررسي گواهي», chosen in a file dialog.
    void chooseCertificate();

    // The choices of encryption, in their list's order, with the sslmode each writes.
    static QList<std::pair<QString, QString>> encryptionChoices();

private:
    void buildContents() override;
    // Shows the address database.ini holds, at each opening.
    void opened() override;
    // The address in the boxes, or nullopt after telling the user what is wrong with it.
    std::optional<SharedAddress> typedAddress();
    // Connects as the boxes say, asking for a password when the server wants one; None on success.
    SharedProblem probe(const SharedAddress &address, QString *message);
    void say(const QString &text, bool failure);
    // The certificate row is for «بررسي گواهي» alone; «بدون رمزنگاري» is warned of.
    void encryptionChosen();

    AppContext &m_ctx;
    QLineEdit *m_host = nullptr;     // TxtDbHost
    QLineEdit *m_port = nullptr;     // TxtDbPort
    QLineEdit *m_database = nullptr; // TxtDbName
    QLineEdit *m_user = nullptr;     // TxtDbUser
    QComboBox *m_encryption = nullptr; // CboDbTls
    QLineEdit *m_certificate = nullptr; // TxtDbCa
    QPushButton *m_chooseCertificate = nullptr; // CmdDbCa
    QLabel *m_status = nullptr;      // LblDbStatus
    QString m_password;              // memory only
};

} // namespace velmar
