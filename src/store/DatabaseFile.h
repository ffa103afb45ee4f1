#pragma once

#include "Schema.h"

#include <QSqlDatabase>
#include <QString>

namespace velmar {

// One SQLite file with its own named connection. Journal mode DELETE and synchronous FULL,
// so after every commit the file is complete on disk and can be copied whole.
class DatabaseFile
{
public:
    explicit DatabaseFile(const QString &path);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile &) = delete;
    DatabaseFile &operator=(const DatabaseFile &) = delete;

    bool open(QString *error);
    void close();
    QSqlDatabase connection() const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_connectionName;
};

// A transaction on one connection; rolled back unless committed.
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
};

// Double-quoted SQL identifier (field names such as "Group" and "1" need it).
QString quotedIdentifier(const QString &name);

} // namespace velmar
