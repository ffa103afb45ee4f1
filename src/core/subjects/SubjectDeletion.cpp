#include "core/subjects/SubjectDeletion.h"

#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/Schema.h"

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
    const std::pair<const char *, const QString &> tables[] = {
        {"main", Tables::IDE}, {"main", Tables::Answer}, {"norms", Tables::Otherr}};
    for (const auto &[file, table] : tables) {
        const QString name = QString::fromLatin1(file) + u'.' + quotedIdentifier(table);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = "
                                 "(SELECT rowid FROM %1 WHERE %2 = ? COLLATE NOCASE ORDER BY rowid LIMIT 1)")
                      .arg(name, quotedIdentifier(Fields::Code)));
        q.addBindValue(code);
        if (!q.exec()) {
            *error = q.lastError().text();
            return DeletionResult::Failed;
        }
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
