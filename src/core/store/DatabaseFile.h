#pragma once

#include "core/store/Schema.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace velmar {

// How long a connection waits for another process's lock before giving up.
inline constexpr int kBusyTimeoutMs = 5000;

// The URI that opens an existing SQLite file read-write and never creates one.
QString sqliteUri(const QString &path);
// Connection options for such a URI, with the busy timeout.
QString sqliteOpenOptions();

// One SQLite file with its own named connection. Journal mode DELETE and synchronous FULL,
// so after every commit the file is complete on disk and can be copied whole.
class DatabaseFile
{
public:
    explicit DatabaseFile(const QString &path);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile &) = delete;
    DatabaseFile &operator=(const DatabaseFile &) = delete;

    // Looks at a file just opened, before anything is set on it; false refuses it.
    using Check = std::function<bool(const QSqlDatabase &db, QString *error)>;

    // Opens the existing file (never creates it), runs check if given, then sets journal mode
    // DELETE and synchronous FULL. A file a restore replaced while this waited for its lock is
    // left for the one now at the path, which is opened and checked in its turn.
    bool open(QString *error, const Check &check = {});
    // Why the last open() failed: Refused when the file is no SQLite file of ours or a damaged
    // one (the check's answer, or SQLite's); Unavailable when another process held it past the
    // busy timeout or a read failed, which shows nothing wrong with the file itself.
    enum class Failure { Refused, Unavailable };
    Failure failure() const { return m_failure; }
    void close();
    QSqlDatabase connection() const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_connectionName;
    Failure m_failure = Failure::Refused;
};

// A write transaction on one connection, begun with BEGIN IMMEDIATE; rolled back unless
// committed. lastError() is SQLite's own text for a failed begin or commit.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    QString lastError() const;

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// Double-quoted SQL identifier (field names such as "Group" and "1" need it).
QString quotedIdentifier(const QString &name);

} // namespace velmar
