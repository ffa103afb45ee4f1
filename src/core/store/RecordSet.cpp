/*
 * A table is read one row at a time by rowid. Each move runs a fresh single-row SELECT that
 * carries the selection's condition, and the statement is reused through StatementCache. After a
 * select or refresh, the first row is read only when position() is first asked, so a select right
 * after opening costs one read. Edits are kept in m_pending by column index until commit turns
 * them into an INSERT or UPDATE. The row count is cached until a restriction, commit or remove
 * drops it.
 */
#include "core/store/RecordSet.h"

#include "base/LetterFolding.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/SqlDialect.h"
#include "core/store/StatementCache.h"

#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>

namespace velmar {

RecordSet::RecordSet(const DataStore &store, const QString &table)
    : m_table(&Schema::table(table))
{
    // The constructor does no read: refresh only marks the first row as wanted.
    m_db = store.connection(Schema::fileOf(m_table->name));
    refresh();
}

int RecordSet::columnIndex(const QString &field) const
{
    // Callers name fields through Fields::, spelt as stored: found at once; another case of
    // the letters is found the slow way, as the engines compare names.
    if (const auto it = m_table->index.constFind(field); it != m_table->index.cend())
        return *it;
    // Stored names are found through the hash; any other letter case falls back to this linear
    // scan.
    for (qsizetype i = 0; i < m_table->columns.size(); ++i)
        if (m_table->columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    // A field that is not in the table is a fault of the program, never of the data: stop in
    // every build rather than read or write beside it.
    qFatal("%s has no field %s", qPrintable(m_table->name), qPrintable(field));
}

// bindFilter binds the filter's value before any extra condition's bound, so the filter condition
// must come first here to keep the placeholders in order.
QString RecordSet::whereClause(const QString &extra) const
{
    QStringList conditions;
    if (m_filterColumn >= 0) {
        const QString column = quotedIdentifier(m_table->columns.at(m_filterColumn));
        conditions << SqlDialect::equalsNoCase(m_db, m_filterFolded ? SqlDialect::folded(m_db, column) : column);
    }
    if (!extra.isEmpty())
        conditions << extra;
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// A folded filter compares folded text on both sides, so the value is folded the same way the
// column is in whereClause.
void RecordSet::bindFilter(QSqlQuery &query) const
{
    if (m_filterColumn >= 0)
        query.addBindValue(m_filterFolded ? foldLetters(m_filterValue) : m_filterValue);
}

// This is const because reads happen inside const methods; the error fields are mutable.
void RecordSet::readError(const QSqlQuery &query) const
{
    m_error = query.lastError().text();
    m_readFailed = true;
}

// This also clears m_firstWanted, so callers that want the lazy first read set it again
// afterwards.
void RecordSet::clearCurrent()
{
    m_firstWanted = false;
    m_rowid = -1;
    m_values.clear();
    m_pending.clear();
    m_adding = false;
}

QSqlQuery &RecordSet::statement(const QString &sql) const
{
    return StatementCache::prepared(m_db, sql);
}

namespace {

// "SELECT rowid, every column FROM table", made once per table.
const QString &selectEveryColumn(const TableSchema &table)
{
    // The cache is keyed by table name; an empty string means the SQL has not been built yet.
    static QHash<QString, QString> made;
    QString &sql = made[table.name];
    if (sql.isEmpty()) {
        QStringList fields;
        for (const QString &c : table.columns)
            fields << quotedIdentifier(c);
        sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(fields.join(u','), quotedIdentifier(table.name));
    }
    return sql;
}

} // namespace

// m_values is appended to, so every caller clears the current row first. When no row is found,
// m_rowid stays at the -1 that clearing left, and the set reads as at its end.
bool RecordSet::fetchRow(const QString &extraCondition, qint64 bound, bool last) const
{
    const QString sql = selectEveryColumn(*m_table) + whereClause(extraCondition)
                        + (last ? QStringLiteral(" ORDER BY rowid DESC LIMIT 1") : QStringLiteral(" ORDER BY rowid ASC LIMIT 1"));
    // A kept statement whose connection was opened again since (a restored file) is made anew once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery &q = statement(sql);
        bindFilter(q);
        if (!extraCondition.isEmpty())
            q.addBindValue(bound);
        if (!q.exec()) {
            // The first failure may only mean a stale kept statement: it is forgotten and prepared
            // once more before the failure counts.
            if (attempt == 0) {
                StatementCache::forget(m_db, sql);
                continue;
            }
            readError(q);
            StatementCache::forget(m_db, sql);
            return false;
        }
        const bool found = q.next();
        if (found) {
            m_rowid = q.value(0).toLongLong();
            m_values.reserve(m_table->columns.size());
            for (qsizetype i = 0; i < m_table->columns.size(); ++i)
                m_values << q.value(int(i) + 1).toString();
        } else if (q.lastError().isValid()) {
            readError(q);
        }
        q.finish(); // no read stays open on the file between calls
        return found;
    }
    return false;
}

bool RecordSet::loadRow(const QString &extraCondition, qint64 bound, bool last)
{
    clearCurrent();
    return fetchRow(extraCondition, bound, last);
}

// The flag is cleared before the read, so a failed read is not retried on every call: position()
// returns -1 and readFailed() reports it.
qint64 RecordSet::position() const
{
    if (m_firstWanted) {
        m_firstWanted = false;
        fetchRow(QString(), 0, false);
    }
    return m_rowid;
}

void RecordSet::select(const QString &column, const QString &value)
{
    restrict(column, value, false);
}

void RecordSet::selectFolded(const QString &column, const QString &value)
{
    restrict(column, value, true);
}

void RecordSet::restrict(const QString &column, const QString &value, bool folded)
{
    // An empty value never looks up the column, so refresh's empty column name never reaches
    // columnIndex's fatal stop.
    m_filterColumn = value.isEmpty() ? -1 : columnIndex(column);
    m_filterValue = value;
    m_filterFolded = folded;
    m_readFailed = false;
    invalidateCount();
    clearCurrent();
    // The flag is set after clearCurrent because clearCurrent resets it.
    m_firstWanted = true;
}

void RecordSet::refresh()
{
    select(QString(), QString());
}

int RecordSet::count() const
{
    // A failed count leaves the cache empty and returns 0, so the next call tries the read again.
    if (!m_count) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(quotedIdentifier(m_table->name), whereClause());
        QSqlQuery &q = statement(sql);
        bindFilter(q);
        const bool counted = q.exec() && q.next();
        if (counted)
            m_count = q.value(0).toInt();
        else
            readError(q);
        q.finish();
        if (!counted) {
            StatementCache::forget(m_db, sql); // prepared again at the next try
            return 0;
        }
    }
    return *m_count;
}

bool RecordSet::moveFirst()
{
    return loadRow(QString(), 0);
}

bool RecordSet::moveLast()
{
    return loadRow(QString(), 0, true);
}

bool RecordSet::moveNext()
{
    // position() is asked first so a lazily wanted row is read before its rowid is used. For
    // example, with rowids 3, 7 and 9 and the current row at 7, the next row is 9; from 9 nothing
    // is found and the set is at its end.
    if (position() < 0)
        return false;
    return loadRow(QStringLiteral("rowid > ?"), m_rowid);
}

QList<QStringList> RecordSet::rows(const QStringList &fields) const
{
    QStringList columns;
    for (const QString &field : fields) {
        columns << quotedIdentifier(m_table->columns.at(columnIndex(field)));
    }
    // A one-off statement, forward-only because every row is read once; a read error partway
    // through empties the whole result.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid")
                  .arg(columns.join(u','), quotedIdentifier(m_table->name), whereClause()));
    bindFilter(q);
    QList<QStringList> result;
    if (!q.exec()) {
        readError(q);
        return result;
    }
    while (q.next()) {
        QStringList row;
        row.reserve(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            row << q.value(c).toString();
        result << row;
    }
    if (q.lastError().isValid()) {
        readError(q);
        result.clear();
    }
    return result;
}

RecordSet::Page RecordSet::page(const QStringList &fields, std::optional<qint64> from, Direction direction, int skip,
                                int limit) const
{
    const bool forward = direction == Direction::Forward;
    QStringList columns{QStringLiteral("rowid")};
    for (const QString &field : fields)
        columns << quotedIdentifier(m_table->columns.at(columnIndex(field)));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Values are bound as filter, then from, then limit, then offset, matching the order of the
    // placeholders. For example, with rowids 10 to 50 in steps of 10, Backward from 50 with skip 0
    // and limit 3 reads 40, 30, 20, which is reversed below to 20, 30, 40; Forward with no from,
    // skip 2 and limit 2 gives 30, 40.
    q.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid %4 LIMIT ? OFFSET ?")
                  .arg(columns.join(u','), quotedIdentifier(m_table->name),
                       whereClause(!from ? QString() : forward ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?")),
                       forward ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    bindFilter(q);
    if (from)
        q.addBindValue(*from);
    q.addBindValue(limit);
    q.addBindValue(skip);
    Page page;
    if (!q.exec()) {
        readError(q);
        return page;
    }
    while (q.next()) {
        QStringList row;
        row.reserve(fields.size());
        // Column 0 is the rowid, so the fields start at 1.
        for (int c = 1; c <= fields.size(); ++c)
            row << q.value(c).toString();
        page.rowids << q.value(0).toLongLong();
        page.rows << row;
    }
    if (q.lastError().isValid()) {
        readError(q);
        return {};
    }
    if (!forward) {
        std::reverse(page.rowids.begin(), page.rowids.end());
        std::reverse(page.rows.begin(), page.rows.end());
    }
    return page;
}

QString RecordSet::get(const QString &field) const
{
    const int i = columnIndex(field);
    position();
    // A pending edit wins over the stored value. While adding, m_values is empty, so an unset
    // field reads as an empty string.
    if (auto it = m_pending.constFind(i); it != m_pending.cend())
        return *it;
    return i < m_values.size() ? m_values.at(i) : QString();
}

bool RecordSet::set(const QString &field, const QString &text)
{
    const int i = columnIndex(field);
    // The field is checked before the end test, so an unknown field stops the program even when
    // there is no current row.
    if (atEnd())
        return false;
    m_pending.insert(i, text);
    return true;
}

void RecordSet::add()
{
    clearCurrent();
    m_adding = true;
}

bool RecordSet::commit()
{
    if (!hasPendingChanges())
        return true;
    position();
    QString sql;
    QVariantList values;
    if (m_adding) {
        QStringList fields;
        for (const QString &c : m_table->columns)
            fields << quotedIdentifier(c);
        // PostgreSQL's driver has no last insert id: the row gives back its identity. A code
        // another workstation stored first gives back no row, and leaves the transaction usable.
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                  .arg(quotedIdentifier(m_table->name), fields.join(u','),
                       QStringList(fields.size(), QStringLiteral("?")).join(u','),
                       SqlDialect::isPostgres(m_db) ? QStringLiteral(" ON CONFLICT DO NOTHING RETURNING rowid") : QString());
        // Fields that were never set are inserted as empty strings, not NULL.
        for (qsizetype i = 0; i < m_table->columns.size(); ++i)
            values << m_pending.value(int(i), QStringLiteral(""));
    } else {
        QStringList assignments;
        QList<int> changed = m_pending.keys();
        // Sorting makes the same set of changed columns give the same SQL text, and so the same
        // kept statement; both loops use this one order.
        std::sort(changed.begin(), changed.end());
        for (int i : changed)
            assignments << quotedIdentifier(m_table->columns.at(i)) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quotedIdentifier(m_table->name), assignments.join(u','));
        for (int i : changed)
            values << m_pending.value(i);
        values << m_rowid;
    }
    QSqlQuery &q = statement(sql);
    for (const QVariant &value : values)
        q.addBindValue(value);
    const bool executed = q.exec();
    const auto finish = qScopeGuard([&q] { q.finish(); }); // read below, then done with
    // With ON CONFLICT DO NOTHING, a clash returns no row; that missing row is the only sign of a
    // conflict.
    m_conflict = executed && m_adding && SqlDialect::isPostgres(m_db) && !q.next();
    // An UPDATE that touches no row means another window deleted it.
    if (!executed || (!m_adding && q.numRowsAffected() == 0) || m_conflict) {
        // Pending edits are kept, so the caller can report the failure and nothing typed is lost.
        m_error = q.lastError().isValid() ? q.lastError().text()
                  : m_conflict            ? QStringLiteral("another workstation stored this code first")
                                          : QStringLiteral("the row was deleted by another window");
        return false;
    }
    if (m_adding) {
        m_rowid = SqlDialect::isPostgres(m_db) ? q.value(0).toLongLong() : q.lastInsertId().toLongLong();
        // The new row's values start out empty and are filled from the pending edits below.
        m_values = QStringList(m_table->columns.size(), QString());
        m_adding = false;
    }
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        m_values[it.key()] = it.value();
    m_pending.clear();
    invalidateCount();
    return true;
}

bool RecordSet::remove()
{
    // A row still being added has nothing stored yet, so it is simply dropped.
    if (m_adding) {
        clearCurrent();
        return true;
    }
    if (position() < 0)
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quotedIdentifier(m_table->name)));
    q.addBindValue(m_rowid);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    invalidateCount();
    const qint64 removed = m_rowid;
    // After a delete, the set moves to the row after the removed one, or to its end when there is
    // none.
    loadRow(QStringLiteral("rowid > ?"), removed);
    return true;
}

bool commitTogether(Transaction &transaction, std::initializer_list<RecordSet *> sets, QString *error)
{
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    // Sets are committed in the order given. The first failure stops the loop, and that set and
    // every later one keep their pending edits.
    for (RecordSet *set : sets) {
        if (!set->commit()) {
            *error = set->lastError();
            return false; // the transaction rolls back
        }
    }
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

} // namespace velmar
