/*
 * Copies the tables of a subjects file between the shared PostgreSQL database and a database file,
 * in both directions, each value as text with nulls kept. writeSharedSubjectsFile creates the
 * tables in a new file inside one write transaction and fills them under a read snapshot of the
 * shared side. replaceSharedSubjects empties each shared table and refills it from a file within
 * the caller's transaction. lockOutSharedWriters is meant to run first in that same transaction.
 */
#include "core/store/SharedBackup.h"

#include "core/store/DatabaseFile.h"
#include "core/store/FirstRunData.h"
#include "core/store/Schema.h"
#include "core/store/SqlDialect.h"
#include "core/store/SqliteStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velmar {

namespace {

// Every row of a table, in stored order, from one connection into the same table on another.
bool copyRows(const QSqlDatabase &from, const QSqlDatabase &to, const TableSchema &table, QString *error)
{
    // rowid is not among the copied columns, so the destination numbers the rows itself, in the
    // order they are inserted.
    QStringList fields;
    for (const QString &c : table.columns)
        fields << quotedIdentifier(c);
    QSqlQuery read(from);
    read.setForwardOnly(true);
    // ORDER BY rowid keeps the stored order: on the shared side rowid is the identity column that
    // stands for SQLite's own.
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(fields.join(u','), quotedIdentifier(table.name)))) {
        *error = read.lastError().text();
        return false;
    }
    QSqlQuery write(to);
    // One prepared insert with a placeholder per column, reused for every row.
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quotedIdentifier(table.name), fields.join(u','),
                                QStringList(fields.size(), QStringLiteral("?")).join(u',')))) {
        *error = write.lastError().text();
        return false;
    }
    while (read.next()) {
        // Every field is TEXT: a null is bound as a null string-typed value, so it stays NULL
        // instead of becoming empty text.
        for (int c = 0; c < fields.size(); ++c)
            write.bindValue(c, read.value(c).isNull() ? QVariant(QMetaType::fromType<QString>())
                                                      : QVariant(read.value(c).toString()));
        if (!write.exec()) {
            *error = write.lastError().text();
            return false;
        }
    }
    // next() returns false both at the end of the rows and on a read error; this check tells a
    // cut-short read from a complete one.
    if (read.lastError().isValid()) {
        *error = read.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool writeSharedSubjectsFile(const QSqlDatabase &shared, const QString &path, QString *error)
{
    DatabaseFile file(path);
    if (!file.open(error))
        return false;
    QSqlDatabase out = file.connection();
    // Every failure after this point returns before commit(), so the file never gets a committed
    // half copy.
    Transaction writing(out);
    if (!writing.isActive()) {
        *error = writing.lastError();
        return false;
    }
    if (!createTables(StoreFile::Subjects, out, error))
        return false;
    {
        // The braces limit the snapshot to the copying, so every table is read from one state of
        // the shared database.
        const ReadTransaction snapshot(shared);
        for (const TableSchema &table : Schema::tables(StoreFile::Subjects))
            if (!copyRows(shared, out, table, error))
                return false;
    }
    if (!writing.commit()) {
        *error = writing.lastError();
        return false;
    }
    return true;
}

bool lockOutSharedWriters(const QSqlDatabase &shared, bool *busy, QString *error)
{
    QSqlQuery q(shared);
    // pg_try_advisory_xact_lock returns at once instead of waiting: true if it took the lock
    // exclusively, false if another session holds it. A transaction-level lock is released at the
    // caller's commit or rollback.
    q.prepare(QStringLiteral("SELECT pg_try_advisory_xact_lock(?)"));
    q.addBindValue(SqlDialect::kWriteLock);
    // A failed query is not a busy lock: busy stays false, so callers can tell the two apart.
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        *busy = false;
        return false;
    }
    *busy = !q.value(0).toBool();
    if (*busy)
        *error = QStringLiteral("another workstation is writing to the shared database");
    return !*busy;
}

bool replaceSharedSubjects(const QSqlDatabase &shared, const QString &path, QString *error)
{
    DatabaseFile file(path);
    if (!file.open(error))
        return false;
    // No transaction is opened here: a failure halfway leaves some tables emptied, for the
    // caller's transaction to roll back.
    QSqlQuery q(shared);
    for (const TableSchema &table : Schema::tables(StoreFile::Subjects)) {
        if (!q.exec(QStringLiteral("DELETE FROM %1").arg(quotedIdentifier(table.name)))) {
            *error = q.lastError().text();
            return false;
        }
        if (!copyRows(file.connection(), shared, table, error))
            return false;
    }
    return true;
}

} // namespace velmar
