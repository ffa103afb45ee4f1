#pragma once

#include <QSqlDatabase>
#include <QString>

namespace velmar::SqlDialect {

// The record layer speaks to SQLite files and to a shared PostgreSQL database; these are the
// few places where the SQL differs. Everything else is written once for both.
bool isPostgres(const QSqlDatabase &db);

// The advisory lock every writing transaction on the shared database holds shared, and a
// restore holds alone: a restore waits for no writer and no writer writes into its middle.
inline constexpr qint64 kWriteLock = 0x56454C4D4152; // "VELMAR"
// Whether this program has a transaction open on a PostgreSQL connection (its driver answers a
// second BEGIN with a mere warning, so a nested one must not be begun, nor its COMMIT sent).
bool inTransaction(const QSqlDatabase &db);
void setInTransaction(const QSqlDatabase &db, bool open);

// An expression's key under SQLite's NOCASE rule (ASCII letters folded, every other character
// and every blank significant, then compared byte by byte), for ORDER BY and comparisons.
// PostgreSQL has the rule as the function velmar_nocase, which the shared schema defines and
// indexes.
QString noCase(const QSqlDatabase &db, const QString &expression);
// "expression = ?" under that rule.
QString equalsNoCase(const QSqlDatabase &db, const QString &expression);
// foldedColumnSql with the engine's own character function.
QString folded(const QSqlDatabase &db, const QString &column);
// A table of the norms file: attached as "norms" beside the subjects on SQLite, in the one
// shared database on PostgreSQL.
QString normsTable(const QSqlDatabase &db, const QString &table);
QString subjectsTable(const QSqlDatabase &db, const QString &table);

} // namespace velmar::SqlDialect
