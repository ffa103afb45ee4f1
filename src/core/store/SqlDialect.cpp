/*
 * Chooses, per connection, the SQL text that differs between SQLite and PostgreSQL, and keeps on
 * the driver a flag telling whether this program has a transaction open.
 */
#include "core/store/SqlDialect.h"

#include "base/LetterFolding.h"
#include "core/store/DatabaseFile.h"

#include <QSqlDriver>
#include <QVariant>

namespace velmar::SqlDialect {

bool isPostgres(const QSqlDatabase &db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

namespace {
// A dynamic property on the driver, so every copy of the same connection sees it; with no driver
// it reads as false.
constexpr char kOpenTransaction[] = "velmarTransaction";
}

bool inTransaction(const QSqlDatabase &db)
{
    return db.driver() && db.driver()->property(kOpenTransaction).toBool();
}

void setInTransaction(const QSqlDatabase &db, bool open)
{
    if (db.driver())
        db.driver()->setProperty(kOpenTransaction, open);
}

QString noCase(const QSqlDatabase &db, const QString &expression)
{
    // For example, name gives velmar_nocase(name) on PostgreSQL and name COLLATE NOCASE on SQLite.
    return isPostgres(db) ? QStringLiteral("velmar_nocase(%1)").arg(expression)
                          : expression + QStringLiteral(" COLLATE NOCASE");
}

QString equalsNoCase(const QSqlDatabase &db, const QString &expression)
{
    return isPostgres(db) ? QStringLiteral("velmar_nocase(%1) = velmar_nocase(?)").arg(expression)
                          : expression + QStringLiteral(" = ? COLLATE NOCASE");
}

QString folded(const QSqlDatabase &db, const QString &column)
{
    return foldedColumnSql(column, isPostgres(db) ? QStringLiteral("chr") : QStringLiteral("char"));
}

QString normsTable(const QSqlDatabase &db, const QString &table)
{
    // SQLite qualifies the table with its attached schema's name; PostgreSQL leaves the quoted
    // name bare.
    return isPostgres(db) ? quotedIdentifier(table) : QStringLiteral("norms.") + quotedIdentifier(table);
}

QString subjectsTable(const QSqlDatabase &db, const QString &table)
{
    return isPostgres(db) ? quotedIdentifier(table) : QStringLiteral("main.") + quotedIdentifier(table);
}

} // namespace velmar::SqlDialect
