#include "core/store/SqliteStatement.h"

#include "core/store/SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdlib>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace velmar {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Qt 6.4's string hash (256-bit AES) returns without clearing the upper halves of the vector
// registers, and the C library's own routines on such processors never clear them either: from
// the first QHash look-up on, every SSE instruction in the process (SQLite, stdio, zlib) pays a
// transition penalty, a third of the time of an .xlsx export. A bulk read clears them per row.
__attribute__((target("avx"))) void clearUpperHalves()
{
    _mm256_zeroupper();
}

void leaveVectorStateClean()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        clearUpperHalves();
}
#else
void leaveVectorStateClean()
{
}
#endif

} // namespace

// Debian's driver and this library share the system's libsqlite3, so the handle is ours to use
// on this thread.
namespace {

// libpq as Qt's PostgreSQL driver loaded it: found in the process, never linked, so that a
// program on the folder's own files never loads it (nor the TLS and Kerberos libraries behind it).
struct LibPq {
    decltype(&PQsendQueryParams) sendQueryParams = nullptr;
    decltype(&PQsetSingleRowMode) setSingleRowMode = nullptr;
    decltype(&PQgetResult) getResult = nullptr;
    decltype(&PQresultStatus) resultStatus = nullptr;
    decltype(&PQresultErrorMessage) resultErrorMessage = nullptr;
    decltype(&PQerrorMessage) errorMessage = nullptr;
    decltype(&PQgetvalue) getValue = nullptr;
    decltype(&PQgetlength) getLength = nullptr;
    decltype(&PQclear) clear = nullptr;
};

const LibPq *libPq()
{
    static const LibPq *const found = []() -> const LibPq * {
        void *library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return nullptr;
        static LibPq pq;
        const auto find = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            return function != nullptr;
        };
        if (find(pq.sendQueryParams, "PQsendQueryParams") && find(pq.setSingleRowMode, "PQsetSingleRowMode")
            && find(pq.getResult, "PQgetResult") && find(pq.resultStatus, "PQresultStatus")
            && find(pq.resultErrorMessage, "PQresultErrorMessage") && find(pq.errorMessage, "PQerrorMessage")
            && find(pq.getValue, "PQgetvalue") && find(pq.getLength, "PQgetlength") && find(pq.clear, "PQclear"))
            return &pq;
        return nullptr;
    }();
    return found;
}

// The libpq connection under Qt's PostgreSQL driver; null when closed.
PGconn *postgresHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver() || !libPq())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// "?" parameters numbered as PostgreSQL wants them ($1, $2 …), none inside a quoted literal.
QByteArray numberedParameters(const QString &sql)
{
    QString numbered;
    bool quoted = false;
    int number = 0;
    for (const QChar c : sql) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u'?' && !quoted)
            numbered += u'$' + QString::number(++number);
        else
            numbered += c;
    }
    return numbered.toUtf8();
}

} // namespace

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
        m_postgres = postgresHandle(db);
        m_postgresSql = numberedParameters(sql);
        if (!m_postgres)
            m_error = QStringLiteral("the database is not open");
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
    if (m_postgres) {
        m_parameters.resize(std::max(m_parameters.size(), qsizetype(number)));
        m_parameters[number - 1] = text.toUtf8();
    }
    if (!m_statement)
        return;
    const QByteArray utf8 = text.toUtf8();
    if (const int code = sqlite3_bind_text(m_statement, number, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        fail(code);
}

void SqliteStatement::bind(int number, qint64 value)
{
    if (m_postgres) {
        m_parameters.resize(std::max(m_parameters.size(), qsizetype(number)));
        m_parameters[number - 1] = QByteArray::number(value);
    }
    if (!m_statement)
        return;
    if (const int code = sqlite3_bind_int64(m_statement, number, value); code != SQLITE_OK)
        fail(code);
}

bool SqliteStatement::nextOnPostgres()
{
    libPq()->clear(m_row);
    m_row = nullptr;
    if (!m_sent) {
        m_sent = true;
        m_ended = false;
        std::vector<const char *> values;
        for (const QByteArray &value : std::as_const(m_parameters))
            values.push_back(value.constData());
        if (!libPq()->sendQueryParams(m_postgres, m_postgresSql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0)
            || !libPq()->setSingleRowMode(m_postgres)) {
            m_error = QString::fromUtf8(libPq()->errorMessage(m_postgres));
            endOnPostgres();
            return false;
        }
    }
    if (m_ended)
        return false;
    PGresult *result = libPq()->getResult(m_postgres);
    switch (libPq()->resultStatus(result)) {
    case PGRES_SINGLE_TUPLE:
        m_row = result;
        return true;
    case PGRES_TUPLES_OK:
        break;
    default:
        m_error = QString::fromUtf8(result ? libPq()->resultErrorMessage(result) : libPq()->errorMessage(m_postgres));
        break;
    }
    libPq()->clear(result);
    endOnPostgres();
    return false;
}

// Reads what is left of the result, so that the connection takes the next command.
void SqliteStatement::endOnPostgres()
{
    if (!m_postgres)
        return;
    libPq()->clear(m_row);
    m_row = nullptr;
    if (m_sent && !m_ended)
        while (PGresult *rest = libPq()->getResult(m_postgres))
            libPq()->clear(rest);
    m_ended = true;
}

bool SqliteStatement::next()
{
    if (m_postgres)
        return !failed() && nextOnPostgres();
    if (!m_statement || failed())
        return false;
    leaveVectorStateClean();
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
        return m_row ? QByteArrayView(libPq()->getValue(m_row, 0, column), libPq()->getLength(m_row, 0, column)) : QByteArrayView("", 0);
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!data)
        return QByteArrayView("", 0);
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteStatement::integer(int column) const
{
    if (m_postgres)
        return m_row ? std::strtoll(libPq()->getValue(m_row, 0, column), nullptr, 10) : 0;
    return sqlite3_column_int64(m_statement, column);
}

} // namespace velmar
