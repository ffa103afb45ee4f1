/*
 * Deletes one subject's rows from the IDE, Answer and Otherr tables over a connection that reaches
 * both subjects and norms data. The transaction is committed only after all three deletes have
 * succeeded.
 */
#include "core/subjects/SubjectDeletion.h"

#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/Schema.h"
#include "core/store/SqlDialect.h"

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
    for (const QString &name : {SqlDialect::subjectsTable(db, Tables::IDE), SqlDialect::subjectsTable(db, Tables::Answer),
                                SqlDialect::normsTable(db, Tables::Otherr)}) {
        QSqlQuery q(db);
        // The subquery picks the lowest rowid whose code matches without regard to case, so at
        // most one row per table goes even when several rows share the code.
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = "
                                 "(SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1)")
                      .arg(name, SqlDialect::equalsNoCase(db, quotedIdentifier(Fields::Code))));
        q.addBindValue(code);
        if (!q.exec()) {
            *error = q.lastError().text();
            return DeletionResult::Failed;
        }
        // Only an IDE miss means the subject is absent; it returns before the other tables are
        // touched and without a commit.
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
