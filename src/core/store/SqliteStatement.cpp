#include "core/store/SqliteStatement.h"

#include "core/store/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>


namespace velmar {

// Debian's driver and this library share the system's libsqlite3, so the handle is ours to use
// on this thread. The driver's handle is told by its type's name, as QSqlDriver::handle() says.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

SqliteStatement::SqliteStatement(const QSqlDatabase &db, const QString &sql)
{
    if (SqlDialect::isPostgres(db)) {
        if (!db.isOpen()) {
            m_error = QStringLiteral("the database is not open");
            return;
        }
        // Forward only, Qt's driver reads in single-row mode: a row at a time, as here.
        m_postgres = std::make_unique<QSqlQuery>(db);
        m_postgres->setForwardOnly(true);
        if (!m_postgres->prepare(sql))
            m_error = m_postgres->lastError().text();
        return;
    }
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        m_error = QStringLiteral("the database is not open");
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (const int code = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr);
        code != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
    endOnPostgres();
}

void SqliteStatement::fail(int code)
{
    sqlite3 *handle = m_statement ? sqlite3_db_handle(m_statement) : nullptr;
    m_error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(code));
}

void SqliteStatement::bind(int number, const QString &text)
{
    if (m_postgres)
        m_postgres->bindValue(number - 1, text);
    if (!m_statement)
        return;
    const QByteArray utf8 = text.toUtf8();
    if (const int code = sqlite3_bind_text(m_statement, number, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        fail(code);
}

void SqliteStatement::bind(int number, qint64 value)
{
    if (m_postgres)
        m_postgres->bindValue(number - 1, value);
    if (!m_statement)
        return;
    if (const int code = sqlite3_bind_int64(m_statement, number, value); code != SQLITE_OK)
        fail(code);
}

bool SqliteStatement::nextOnPostgres()
{
    if (!m_sent) {
        m_sent = true;
        if (!m_postgres->exec()) {
            m_error = m_postgres->lastError().text();
            return false;
        }
    }
    if (!m_postgres->next()) {
        if (m_postgres->lastError().isValid())
            m_error = m_postgres->lastError().text();
        endOnPostgres();
        return false;
    }
    // Each cell as UTF-8, kept until the next row (a QByteArray ends in a NUL byte).
    const int columns = m_postgres->record().count();
    m_cells.resize(columns);
    for (int c = 0; c < columns; ++c)
        m_cells[c] = m_postgres->value(c).toString().toUtf8();
    return true;
}

// Ends the read, so that the connection takes the next command.
void SqliteStatement::endOnPostgres()
{
    if (m_postgres)
        m_postgres->finish();
    m_cells.clear();
}

bool SqliteStatement::next()
{
    if (m_postgres)
        return !failed() && nextOnPostgres();
    if (!m_statement || failed())
        return false;
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code != SQLITE_DONE)
        fail(code);
    return false;
}

void SqliteStatement::rewind()
{
    if (m_postgres) {
        endOnPostgres();
        m_sent = false;
    }
    if (m_statement)
        sqlite3_reset(m_statement);
}

ReadTransaction::ReadTransaction(const QSqlDatabase &db)
{
    if (SqlDialect::isPostgres(db)) {
        if (SqlDialect::inTransaction(db))
            return;
        QSqlQuery begin(db);
        if (begin.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))) {
            m_postgres = db;
            SqlDialect::setInTransaction(db, true);
        }
        return;
    }
    sqlite3 *handle = sqliteHandle(db);
    // A deferred BEGIN takes no lock yet, so it cannot wait or fail for another process.
    if (handle && sqlite3_get_autocommit(handle) && sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_handle = handle;
}

ReadTransaction::~ReadTransaction()
{
    if (m_postgres.isValid()) {
        QSqlQuery(m_postgres).exec(QStringLiteral("COMMIT"));
        SqlDialect::setInTransaction(m_postgres, false);
    }
    // Ending it lets the shared lock go.
    if (m_handle && !sqlite3_get_autocommit(m_handle)
        && sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

QByteArrayView SqliteStatement::text(int column) const
{
    if (m_postgres) // NUL-terminated; SQL NULL reads as empty
        return column < m_cells.size() ? QByteArrayView(m_cells.at(column)) : QByteArrayView("", 0);
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!data)
        return QByteArrayView("", 0);
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteStatement::integer(int column) const
{
    if (m_postgres)
        return column < m_cells.size() ? m_cells.at(column).toLongLong() : 0;
    return sqlite3_column_int64(m_statement, column);
}

} // namespace velmar
