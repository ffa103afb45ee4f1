#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

namespace velmar {

// Statements prepared once per connection and kept while it stays open, so that choosing a
// subject does not parse its SELECT and UPDATE anew each time. A use binds its values and runs
// to its end (exec, read, finish) before any other, so every record set on the connection
// shares one statement per SQL text. Kept by connection name, as Qt keeps its connections.
namespace StatementCache {

// The statement for this SQL on this connection, prepared on first use. A failed prepare
// stays failed until forgotten: its exec reports the error.
QSqlQuery &prepared(const QSqlDatabase &db, const QString &sql);
// Drops one statement, to be prepared again (after a failure, or a connection opened anew).
void forget(const QSqlDatabase &db, const QString &sql);
// Drops every statement of the connection: before it closes, so that none outlives it.
void forgetConnection(const QString &connectionName);

} // namespace StatementCache

} // namespace velmar
