/*
 * Deletes one subject, matched by code without regard to case, from main.IDE, main.Answer and
 * norms.Otherr, all inside one transaction on a connection that reaches both schemas. It reports
 * NotFound when main.IDE holds no such code, Failed with the error text on any database failure,
 * and Deleted once the commit succeeds.
 */
#include "SubjectDeletion.h"

#include "store/DataStore.h"
#include "store/DatabaseFile.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velmar {

DeletionResult deleteSubject(const DataStore &store, const QString &code, QString *error)
{
    QSqlDatabase db = store.subjectsWithNorms(error);
    if (!db.isValid())
        return DeletionResult::Failed;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return DeletionResult::Failed;
    }
    bool first = true;
    for (const char *table : {"main.IDE", "main.Answer", "norms.Otherr"}) {
        const QString name = QString::fromLatin1(table);
        QSqlQuery q(db);
        // Only the lowest-rowid match per table is removed, so duplicate codes leave later rows in
        // place; the table name comes from the fixed list, because a bind value cannot name a
        // table.
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = "
                                 "(SELECT rowid FROM %1 WHERE Code = ? COLLATE NOCASE ORDER BY rowid LIMIT 1)")
                      .arg(name));
        q.addBindValue(code);
        if (!q.exec()) {
            *error = q.lastError().text();
            return DeletionResult::Failed;
        }
        // Only main.IDE decides NotFound; an absent row in the later tables still lets the
        // deletion commit.
        if (first && q.numRowsAffected() == 0)
            return DeletionResult::NotFound;
        first = false;
    }
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return DeletionResult::Failed;
    }
    return DeletionResult::Deleted;
}

} // namespace velmar
