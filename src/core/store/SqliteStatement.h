#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QList>
#include <QString>

#include <memory>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace velmar {

// SQLite's own handle under a Qt connection; null when the connection is closed.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// A statement run on a connection's own SQLite handle, for reads of many rows (exports, the name
// lists): each cell is read as the UTF-8 bytes SQLite holds, with no QVariant or QString on the
// way. Values are bound, never written into the SQL. On a PostgreSQL connection the same reads
// run through the driver's forward-only query, a row at a time (its single-row mode), each cell
// given as UTF-8; one such read at a time per connection.
class SqliteStatement
{
public:
    SqliteStatement(const QSqlDatabase &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds parameter number (from 1) to a copy of the text.
    void bind(int number, const QString &text);
    void bind(int number, qint64 value);

    // The next row; false at the end and on a failure, which failed() tells apart.
    bool next();
    // Starts again from the first row, keeping what is bound.
    void rewind();

    // A cell of the current row: SQL NULL reads as empty. Valid until the next step; a NUL
    // byte always follows it, so it may be handed on as a C string.
    QByteArrayView text(int column) const;
    qint64 integer(int column) const;

    // Whether preparing or a step failed (a damaged file, an I/O error); the end of the rows
    // is not a failure.
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

private:
    void fail(int code);
    bool nextOnPostgres();
    void endOnPostgres();

    sqlite3_stmt *m_statement = nullptr;
    // PostgreSQL: the driver's query, and the current row's cells.
    std::unique_ptr<QSqlQuery> m_postgres;
    QList<QByteArray> m_cells;
    bool m_sent = false;
    QString m_error;
};

// Reads that must see the file in one state, such as a count and then the rows counted: from
// the first read to the end, the shared lock stays held, so no other process commits in between.
// Within a transaction already open on the connection, that one serves. On PostgreSQL, one
// REPEATABLE READ transaction gives the same single view.
class ReadTransaction
{
public:
    explicit ReadTransaction(const QSqlDatabase &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite3 *m_handle = nullptr; // set while this transaction is ours to end
    QSqlDatabase m_postgres;     // set while this transaction is ours to end
};

} // namespace velmar
