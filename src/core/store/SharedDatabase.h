#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmar {

class DataStore;

// Where a clinic's shared PostgreSQL database is, as database.ini or --database gives it:
// postgresql://[user@][host][:port][/dbname][?sslmode=…[&sslrootcert=…]]. Empty parts are left to libpq, which
// takes them from PGHOST, PGPORT, PGUSER and PGDATABASE; the password never comes from here
// (PGPASSWORD, ~/.pgpass, or typed into the program and kept in memory).
struct SharedAddress {
    QString host;
    int port = -1; // -1: libpq's default
    QString database;
    QString user;
    QString sslMode;
    QString sslRootCert; // the clinic's certificate authority, for sslmode=verify-full

    QString url() const;
};

// The address in url; nullopt with a Persian message for one that is not a postgresql:// URL,
// holds a password, or names a parameter other than sslmode and sslrootcert (the absolute path
// of a regular file).
std::optional<SharedAddress> parseDatabaseUrl(const QString &url, QString *message);
// Whether path can be handed to libpq as sslrootcert; the Persian reason when not.
bool acceptableRootCertificate(const QString &path, QString *message);

// database.ini in a data folder: its url= line, or empty (no file: the folder's own files).
QString databaseIniPath(const QString &folder);
QString readDatabaseIni(const QString &folder);
bool writeDatabaseIni(const QString &folder, const SharedAddress &address, QString *error);
// Back to the folder's own files.
bool removeDatabaseIni(const QString &folder, QString *error);

// The version of the shared schema this program makes and reads.
// 2: the history of norm tables and the norm table of each saved interpretation.
inline constexpr int kSharedSchemaVersion = 2;

enum class SharedProblem {
    None,
    BadAddress,
    Unreachable,
    PasswordNeeded,
    PasswordRefused,
    NoDatabase,
    NotOurs,
    OlderSchema,
    NewerSchema,
};

// One named connection to the shared database (Qt's QPSQL driver).
class SharedConnection
{
public:
    SharedConnection();
    ~SharedConnection();
    SharedConnection(const SharedConnection &) = delete;
    SharedConnection &operator=(const SharedConnection &) = delete;

    // Connects; false with problem() and message() (Persian) when the server cannot be reached
    // or refuses the user or password.
    bool open(const SharedAddress &address, const QString &password);
    // Whether the database holds this program's tables at this program's schema version.
    bool checkSchema();
    void close();

    QSqlDatabase connection() const;
    SharedProblem problem() const { return m_problem; }
    const QString &message() const { return m_message; }

private:
    bool fail(SharedProblem problem, const QString &message);

    QString m_name;
    QString m_database;
    SharedProblem m_problem = SharedProblem::None;
    QString m_message;
};

// Connects to the database at address and checks it is ours at this schema version; None, or
// why not with the Persian message. For the settings panel's connection test.
// The server wants a password the environment did not give, or refused the one given.
inline bool wantsPassword(SharedProblem problem)
{
    return problem == SharedProblem::PasswordNeeded || problem == SharedProblem::PasswordRefused;
}

SharedProblem probeSharedDatabase(const SharedAddress &address, const QString &password, QString *message);

// What the main window tells of the shared database this workstation works on.
struct SharedStation {
    QString host;          // as the address names it, else PGHOST, else localhost
    QString database;      // the server's own name for it
    bool mayWrite = true;  // the role may add, change and delete subjects and answers
};
// Asked of the server (has_table_privilege); false with its text when it cannot tell.
bool askSharedStation(const DataStore &store, SharedStation *station, QString *error);
// A station on the shared database whose role only reads: its screens offer no writing. False on
// the folder's own files, and when the server cannot tell (a write then fails and says so).
bool onlyReads(const DataStore &store);

// Makes the shared schema with its shipped rows (item texts, norms, one clinic row) in one
// transaction. Refused (refused set) when the database holds any of its tables already.
bool initSharedDatabase(const QSqlDatabase &db, bool *refused, QString *message);

// A shared database made by the version before brought to this schema in one transaction: the
// tables added since, with the table in use as the first of the history of norm tables.
// Refused (refused set) while another workstation is writing, or when the database is at
// another version.
bool upgradeSharedDatabase(const QSqlDatabase &db, bool *refused, QString *message);

// A workstation's data into an initialised shared database that has no subjects yet, in one
// transaction, replacing the rows initSharedDatabase shipped. Codes that occur twice (ASCII case
// ignored) in the subjects, answers or interpretations stop it before anything is written.
struct SharedCopy {
    enum class Status { Copied, Refused, Failed } status = Status::Failed;
    QString message;
    QStringList duplicateCodes;
    qint64 subjects = 0;
};
SharedCopy copyIntoSharedDatabase(const DataStore &from, const QSqlDatabase &to);

} // namespace velmar
