/*
 * Opens one SQLite file through Qt's QSQLITE driver, under a connection name unique in the
 * process, as a URI with mode=rw and a busy timeout. open adds the connection lazily, runs an
 * optional caller's check, then sets DELETE journaling and FULL sync. close removes the connection
 * again. Transaction takes the write lock in its constructor and rolls back in its destructor
 * unless commit was called.
 */
#include "DatabaseFile.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace velmar {

namespace {
QString nextConnectionName()
{
    // A relaxed atomic is enough because only distinct numbers matter: the first file gets
    // velmar-0 and the next velmar-1, even when they are made on different threads.
    static QAtomicInt counter;
    return QStringLiteral("velmar-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

QString sqliteUri(const QString &path)
{
    // mode=rw opens an existing file for reading and writing and fails when the file is missing,
    // instead of creating an empty database.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
}

QString sqliteOpenOptions()
{
    return QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
}

QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
    // Doubling each embedded quote keeps the text a single identifier: a"b becomes "a""b".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

DatabaseFile::DatabaseFile(const QString &path)
    : m_path(path)
    , m_connectionName(nextConnectionName())
{
}

DatabaseFile::~DatabaseFile()
{
    close();
}

bool DatabaseFile::open(QString *error, const Check &check)
{
    // A second open reuses the connection already added under this name. Passing false keeps
    // database() from opening it, so the open below runs with the options set here.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (db.isOpen())
        return true;
    db.setDatabaseName(sqliteUri(m_path));
    db.setConnectOptions(sqliteOpenOptions());
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (check && !check(db, error)) {
        db.close();
        return false;
    }
    QSqlQuery pragma(db);
    for (const char *statement : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
        if (!pragma.exec(QString::fromLatin1(statement))) {
            if (error)
                *error = pragma.lastError().text();
            db.close();
            return false;
        }
    }
    return true;
}

void DatabaseFile::close()
{
    // Calling close before open, or a second time, does nothing.
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The handle is destroyed at the end of this block, before removeDatabase; otherwise Qt
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase DatabaseFile::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

Transaction::Transaction(const QSqlDatabase &db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a second writer waits out the busy timeout here
    // instead of failing when its first write meets ours.
    QSqlQuery begin(m_db);
    m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        m_error = begin.lastError().text();
}

Transaction::~Transaction()
{
    if (m_active)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

bool Transaction::commit()
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("no transaction is active");
        return false;
    }
    // Cleared before COMMIT runs, so the destructor never issues a second rollback after any
    // commit attempt. A failed commit is handled by the rollback just below.
    m_active = false;
    QSqlQuery commit(m_db);
    if (commit.exec(QStringLiteral("COMMIT")))
        return true;
    m_error = commit.lastError().text();
    // A busy commit leaves the transaction open; an I/O error has rolled it back already, and
    // the rollback's own complaint about that would hide the real cause.
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    return false;
}

QString Transaction::lastError() const
{
    return m_error;
}

} // namespace velmar
