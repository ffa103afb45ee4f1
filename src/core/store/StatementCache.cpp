#include "core/store/StatementCache.h"

#include "core/store/SqlDialect.h"

#include <QHash>
#include <QSqlQuery>

#include <memory>

namespace velmar::StatementCache {

namespace {

using Statements = QHash<QString, std::shared_ptr<QSqlQuery>>;

// Connections live on the thread that made them, as Qt requires, and so do their statements.
QHash<QString, Statements> &byConnection()
{
    static thread_local QHash<QString, Statements> kept;
    return kept;
}

} // namespace

QSqlQuery &prepared(const QSqlDatabase &db, const QString &sql)
{
    std::shared_ptr<QSqlQuery> &kept = byConnection()[db.connectionName()][sql];
    if (!kept) {
        kept = std::make_shared<QSqlQuery>(db);
        // Forward-only on PostgreSQL's driver reads in single-row mode, which leaves a kept
        // statement holding the connection; these read a row or a count, so whole is as cheap.
        kept->setForwardOnly(!SqlDialect::isPostgres(db));
        kept->prepare(sql);
    }
    return *kept;
}

void forget(const QSqlDatabase &db, const QString &sql)
{
    if (auto it = byConnection().find(db.connectionName()); it != byConnection().end())
        it->remove(sql);
}

void forgetConnection(const QString &connectionName)
{
    byConnection().remove(connectionName);
}

} // namespace velmar::StatementCache
