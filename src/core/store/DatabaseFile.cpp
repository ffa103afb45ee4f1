#include "core/store/DatabaseFile.h"

#include "core/store/MovedFileVfs.h"
#include "core/store/SqlDialect.h"
#include "core/store/SqliteStatement.h"
#include "core/store/StatementCache.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

namespace velmar {

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("velmar-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Journal mode DELETE and full syncing, on the main file and every attached one. An invalid error
// when both are set.
QSqlError configure(const QSqlDatabase &db, const QString &schema)
{
    QSqlQuery pragma(db);
    for (const char *setting : {"journal_mode=DELETE", "synchronous=FULL"})
        if (!pragma.exec(QStringLiteral("PRAGMA %1.%2").arg(schema, QString::fromLatin1(setting))))
            return pragma.lastError();
    return {};
}

// Whether a failure says nothing about the file itself: another process held it past the busy
// timeout, or reading it failed.
bool isTransient(const QSqlError &error)
{
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}

// How many replacements of a file by restores a connection follows before it gives up: each one
// is a restore that ended while it waited, never a loop of its own.
constexpr int kReplacementsFollowed = 50;

QString replacedAgainAndAgain()
{
    return QStringLiteral("the database file was replaced again and again");
}

// True when the file this connection has open is no longer the one at its path: a restore put
// another file in place while the connection waited for its lock.
bool fileHasMoved(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    int moved = 0;
    return handle && sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

// Opens the connection again on the file now at its path, with the files it had attached.
bool reopen(QSqlDatabase &db, QString *error)
{
    QList<std::pair<QString, QString>> attached;
    QSqlQuery list(db);
    if (list.exec(QStringLiteral("PRAGMA database_list")))
        while (list.next())
            if (list.value(1).toString() != u"main" && list.value(1).toString() != u"temp")
                attached.append({list.value(1).toString(), list.value(2).toString()});
    list = QSqlQuery();
    StatementCache::forgetConnection(db.connectionName()); // prepared on the file that moved away
    db.close();
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    if (const QSqlError notSet = configure(db, QStringLiteral("main")); notSet.isValid()) {
        *error = notSet.text();
        return false;
    }
    for (const auto &[schema, path] : std::as_const(attached)) {
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(quotedIdentifier(schema)));
        attach.addBindValue(sqliteUri(path));
        if (!attach.exec()) {
            *error = attach.lastError().text();
            return false;
        }
        if (const QSqlError notSet = configure(db, quotedIdentifier(schema)); notSet.isValid()) {
            *error = notSet.text();
            return false;
        }
    }
    return true;
}
} // namespace

QString sqliteUri(const QString &path)
{
    QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
    if (const char *vfs = movedFileVfs())
        uri += QStringLiteral("&vfs=") + QLatin1StringView(vfs);
    return uri;
}

QString sqliteOpenOptions()
{
    return QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
}

QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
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
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (db.isOpen())
        return true;
    db.setDatabaseName(sqliteUri(m_path));
    db.setConnectOptions(sqliteOpenOptions());
    m_failure = Failure::Refused;
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        db.close();
        return false;
    };
    for (int replaced = 0;; ++replaced) {
        if (!db.open())
            return failed(db.lastError().text());
        // The check reads the file under one read lock, taken (and a journal left by a crash
        // rolled back) by the first read: only that read can wait for another process.
        QSqlError unread;
        QString refused;
        bool ours = false;
        {
            QSqlQuery read(db);
            if (read.exec(QStringLiteral("BEGIN")) && read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
                && read.next()) {
                ours = !check || check(db, &refused);
                read.finish();
                read.exec(QStringLiteral("COMMIT"));
            } else {
                unread = read.lastError();
            }
        }
        if (unread.isValid()) {
            if (isTransient(unread))
                m_failure = Failure::Unavailable;
            return failed(unread.text());
        }
        if (!ours)
            return failed(refused);
        if (const QSqlError notSet = configure(db, QStringLiteral("main")); notSet.isValid()) {
            if (isTransient(notSet))
                m_failure = Failure::Unavailable;
            return failed(notSet.text());
        }
        if (!fileHasMoved(db))
            return true;
        // A restore put another file in place while this one waited: that one is opened instead.
        db.close();
        if (replaced == kReplacementsFollowed) {
            m_failure = Failure::Unavailable;
            return failed(replacedAgainAndAgain());
        }
    }
}

void DatabaseFile::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    StatementCache::forgetConnection(m_connectionName);
    {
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
    if (SqlDialect::isPostgres(m_db)) {
        // READ COMMITTED: the unique index on the code (and a retry by the caller) keeps two
        // workstations from storing one code. The write lock is shared by all writers; only a
        // restore holds it alone.
        QSqlQuery begin(m_db);
        m_active = !SqlDialect::inTransaction(m_db) && begin.exec(QStringLiteral("BEGIN"))
                   && begin.exec(QStringLiteral("SELECT pg_advisory_xact_lock_shared(%1)").arg(SqlDialect::kWriteLock));
        if (!m_active) {
            m_error = begin.lastError().isValid() ? begin.lastError().text() : QStringLiteral("a transaction is already open");
            if (begin.lastError().isValid())
                begin.exec(QStringLiteral("ROLLBACK"));
        } else {
            SqlDialect::setInTransaction(m_db, true);
        }
        return;
    }
    // IMMEDIATE takes the write lock now, so a second writer waits out the busy timeout here
    // instead of failing when its first write meets ours. A writer that waited for a restore
    // holds the lock of the replaced file when it gets it: it opens the connection again on the
    // restored one and waits there.
    for (int replaced = 0;; ++replaced) {
        QSqlQuery begin(m_db);
        m_active = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_active) {
            m_error = begin.lastError().text();
            return;
        }
        if (!fileHasMoved(m_db))
            return;
        begin.exec(QStringLiteral("ROLLBACK"));
        m_active = false;
        begin = QSqlQuery();
        if (replaced == kReplacementsFollowed) {
            m_error = replacedAgainAndAgain();
            return;
        }
        if (!reopen(m_db, &m_error))
            return;
    }
}

Transaction::~Transaction()
{
    if (m_active)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    if (m_active && SqlDialect::isPostgres(m_db))
        SqlDialect::setInTransaction(m_db, false);
}

bool Transaction::commit()
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("no transaction is active");
        return false;
    }
    m_active = false;
    QSqlQuery commit(m_db);
    if (SqlDialect::isPostgres(m_db)) {
        SqlDialect::setInTransaction(m_db, false);
        // A transaction that met an error answers COMMIT with a rollback, not an error: a
        // statement first tells an aborted one.
        if (commit.exec(QStringLiteral("SELECT 1")) && commit.exec(QStringLiteral("COMMIT")))
            return true;
    } else if (commit.exec(QStringLiteral("COMMIT"))) {
        return true;
    }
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
