/*
 * Keeps two tables in step: the history of norm tables in the subjects file and PPP with its
 * NormSource in the norms file. The helpers in the anonymous namespace work on one connection, and
 * Places tells them where each table is. own() names them on a connection that holds the tables
 * itself, and attached() on the subjects connection with the norms file attached. The public
 * functions either read through a store connection or change things through inOneTransaction. That
 * wrapper reads PPP, records it in the history, re-reads the history and only then runs the
 * change, all before one commit.
 */
#include "core/store/NormHistory.h"

#include "base/PersianCalendar.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/Schema.h"
#include "core/store/SqlDialect.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace velmar {

namespace {

// Where the three tables are on one connection: the subjects connection with the norms file
// attached, one file's own connection, or the shared database.
struct Places {
    // The NormHistory table, named as the connection needs it.
    QString history;
    QString ppp;
    QString source;
    QString catalog; // where SQLite lists the norms file's tables (NormSource is made by the first import)
};

// Names for a connection that holds the tables itself: quoted names and the plain catalog.
Places own()
{
    return {quotedIdentifier(Tables::NormHistory), quotedIdentifier(Tables::PPP), quotedIdentifier(Tables::NormSource),
            QStringLiteral("sqlite_master")};
}

// History in the subjects file; PPP and NormSource in the file attached as "norms", whose catalog
// is that schema's sqlite_master.
Places attached(const QSqlDatabase &db)
{
    return {SqlDialect::subjectsTable(db, Tables::NormHistory), SqlDialect::normsTable(db, Tables::PPP),
            SqlDialect::normsTable(db, Tables::NormSource), QStringLiteral("norms.sqlite_master")};
}

// Copies the query's error text and returns false, so callers can write "return failed(q, error)"
// or "ok || failed(q, error)"; error must not be null.
bool failed(const QSqlQuery &q, QString *error)
{
    *error = q.lastError().text();
    return false;
}

// Each name quoted, joined by bare commas, ready to go inside a column list.
QString quotedFields(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << quotedIdentifier(f);
    return quoted.join(u',');
}

// Booleans are stored as the text '1' or '0', matching the comparisons with "1" and '1' in the
// reads and in markOn.
QString yes(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Each raw score's T scores as the look-up finds them: the first row of a code wins.
QMap<QString, QStringList> lookups(const QList<QStringList> &rows)
{
    QMap<QString, QStringList> found;
    // Empty rows are skipped and later rows of a code ignored: rows {5,50} then {5,60} give 5 →
    // {50}. Keys are the code text, so "05" and "5" are different codes.
    for (const QStringList &row : rows)
        if (!row.isEmpty() && !found.contains(row.first()))
            found.insert(row.first(), row.mid(1));
    return found;
}

// Starts from the shipped, provisional table. Only a NormSource row turns it into a clinic's table
// with that row's text. An existing but empty NormSource leaves it provisional under the shipped
// name.
bool readInUseOn(const QSqlDatabase &db, const Places &at, StoredNormTable *table, QString *error)
{
    *table = {NormHistory::shippedSource(), true, {}};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool hasSource = SqlDialect::isPostgres(db); // the shared schema always has it
    if (!hasSource) {
        // On SQLite, NormSource may not exist yet, so the catalog is asked before reading it.
        q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE type = 'table' AND name = ?").arg(at.catalog));
        q.addBindValue(Tables::NormSource);
        if (!q.exec())
            return failed(q, error);
        hasSource = q.next();
    }
    // Unquoted, as the shared schema made it.
    if (hasSource) {
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1").arg(Fields::Source, at.source)))
            return failed(q, error);
        // Only the first source row by rowid counts.
        if (q.next())
            *table = {q.value(0).toString(), false, {}};
    }
    const QStringList fields = NormHistory::normFields();
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quotedFields(fields), at.ppp)))
        return failed(q, error);
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < fields.size(); ++c)
            row << q.value(c).toString();
        table->rows << row;
    }
    // next() returns false both at the end and on an error; the error state tells the two apart.
    return !q.lastError().isValid() || failed(q, error);
}

// The history's tables in their order; with inUseOnly, those marked in use.
bool readHistoryOn(const QSqlDatabase &db, const QString &history, bool inUseOnly, QList<NormHistory::Entry> *entries,
                   QString *error)
{
    // Each history row carries one PPP row plus its entry's fields. Rows sharing a Number make one
    // Entry.
    entries->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid")
                    .arg(quotedFields(NormHistory::entryFields() + NormHistory::normFields()), history,
                         inUseOnly ? QStringLiteral(" WHERE %1 = '1'").arg(quotedIdentifier(Fields::InUse)) : QString())))
        return failed(q, error);
    // Maps Number text to an index in entries. An entry's source, provisional, made and in-use
    // flags come from its first row by rowid, and entries keep the order of their first rows.
    QHash<QString, qsizetype> byNumber;
    const int first = int(NormHistory::entryFields().size());
    const int last = first + int(NormHistory::normFields().size());
    while (q.next()) {
        const QString number = q.value(0).toString();
        auto it = byNumber.constFind(number);
        if (it == byNumber.cend()) {
            NormHistory::Entry entry;
            // Number text that is not an integer becomes 0.
            entry.number = number.toInt();
            entry.table = {q.value(1).toString(), q.value(2).toString() == u"1", {}};
            entry.made = q.value(3).toString();
            entry.inUse = q.value(4).toString() == u"1";
            it = byNumber.insert(number, entries->size());
            entries->append(entry);
        }
        QStringList row;
        for (int c = first; c < last; ++c)
            row << q.value(c).toString();
        (*entries)[*it].table.rows << row;
    }
    return !q.lastError().isValid() || failed(q, error);
}

// Highest number plus one, so an empty history starts at 1 and numbers 1 and 3 give 4. No entry
// made here is numbered 0, which markOn uses to mark none.
int nextNumber(const QList<NormHistory::Entry> &entries)
{
    int highest = 0;
    for (const NormHistory::Entry &e : entries)
        highest = std::max(highest, e.number);
    return highest + 1;
}

// One INSERT per norm row, each repeating the entry's fields with InUse '0'; markOn sets the mark
// afterwards. A table without rows inserts nothing and still returns true.
bool appendEntry(const QSqlDatabase &db, const QString &history, int number, const StoredNormTable &table,
                 const QString &made, QString *error)
{
    const QStringList fields = NormHistory::entryFields() + NormHistory::normFields();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(history, quotedFields(fields), QStringList(fields.size(), QStringLiteral("?")).join(u','))))
        return failed(q, error);
    for (const QStringList &row : table.rows) {
        int c = 0;
        for (const QString &value : QStringList{QString::number(number), table.source, yes(table.provisional), made,
                                                QStringLiteral("0")} + row)
            q.bindValue(c++, value);
        if (!q.exec())
            return failed(q, error);
    }
    return true;
}

// One UPDATE over every row: '1' where Number matches, '0' everywhere else, so at most one number
// ends up marked. Number 0 clears every mark when no entry is numbered 0.
bool markOn(const QSqlDatabase &db, const QString &history, int number, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = CASE WHEN %3 = ? THEN '1' ELSE '0' END")
                  .arg(history, quotedIdentifier(Fields::InUse), quotedIdentifier(Fields::Number)));
    q.addBindValue(QString::number(number));
    return q.exec() || failed(q, error);
}

// table marked in use in the history: already so, the latest entry like it, or a new entry (made
// at `made`, empty when not known).
bool recordOn(const QSqlDatabase &db, const QString &history, const StoredNormTable &table, const QString &made,
              QString *error)
{
    QList<NormHistory::Entry> entries;
    if (!readHistoryOn(db, history, false, &entries, error))
        return false;
    const auto marked = std::count_if(entries.cbegin(), entries.cend(), [](const NormHistory::Entry &e) { return e.inUse; });
    const auto active = std::find_if(entries.cbegin(), entries.cend(), [](const NormHistory::Entry &e) { return e.inUse; });
    // Right only when exactly one entry is marked and it matches. Two marks, or one on another
    // table, fall through and are rewritten.
    if (marked == 1 && active->table.sameAs(table))
        return true;
    // Searches from the end, so the latest entry like the table wins over an earlier copy.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (it->table.sameAs(table))
            return markOn(db, history, it->number, error);
    // An empty table cannot become an entry, because appendEntry would write no rows.
    if (table.rows.isEmpty())
        return markOn(db, history, 0, error); // an empty PPP: no table of the history is in use
    const int number = nextNumber(entries);
    // A null made is written as empty text rather than NULL.
    return appendEntry(db, history, number, table, made.isNull() ? QStringLiteral("") : made, error)
           && markOn(db, history, number, error);
}

// Replaces PPP's rows with the table's. A short row binds empty text for its missing columns.
bool writeOn(const QSqlDatabase &db, const Places &at, const StoredNormTable &table, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DELETE FROM %1").arg(at.ppp)))
        return failed(q, error);
    const QStringList fields = NormHistory::normFields();
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(at.ppp, quotedFields(fields), QStringList(fields.size(), QStringLiteral("?")).join(u','))))
        return failed(q, error);
    for (const QStringList &row : table.rows) {
        for (int c = 0; c < fields.size(); ++c)
            q.bindValue(c, row.value(c));
        if (!q.exec())
            return failed(q, error);
    }
    // The shipped table has no source row; NormSource is made by the first table of a clinic's.
    if (!SqlDialect::isPostgres(db)
        && !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT)").arg(at.source, Fields::Source)))
        return failed(q, error);
    // A provisional table leaves NormSource empty, which readInUseOn reads back as the shipped,
    // provisional table.
    if (!q.exec(QStringLiteral("DELETE FROM %1").arg(at.source)))
        return failed(q, error);
    if (table.provisional)
        return true;
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(at.source, Fields::Source));
    q.addBindValue(table.source);
    return q.exec() || failed(q, error);
}

// change in one transaction over the history and PPP, after the table in use is recorded (the
// table a change replaces is never lost, even when the last reconcile could not write).
template<typename Change>
bool inOneTransaction(const DataStore &store, QString *error, const Change &change)
{
    // The subjects connection with the norms file attached, so both files change under one
    // transaction.
    const QSqlDatabase db = store.subjectsWithNorms(error);
    if (!db.isValid())
        return false;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    const Places at = attached(db);
    StoredNormTable current;
    QList<NormHistory::Entry> entries;
    // The history is re-read after recordOn, so change sees any entry just added. putInUse numbers
    // the new table after it.
    if (!readInUseOn(db, at, &current, error) || !recordOn(db, at.history, current, QString(), error)
        || !readHistoryOn(db, at.history, false, &entries, error) || !change(db, at, entries))
        return false;
    // Any false before this returns without committing.
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

} // namespace

// A provisional table's source is not compared, since none is stored for it. Rows are compared by
// look-up, so the same codes in another order, or with a later duplicate, still match.
bool StoredNormTable::sameAs(const StoredNormTable &other) const
{
    return provisional == other.provisional && (provisional || source == other.source)
           && lookups(rows) == lookups(other.rows);
}

// A code must be written as QString::number writes it, so "05", "+5" and " 5" are refused. T
// scores pass the pattern and then the range: "-100" passes, while "250" matches the pattern but
// exceeds kHighestTScore.
bool StoredNormTable::isWellFormed() const
{
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,3}$"));
    const int columns = int(NormHistory::normFields().size());
    if (source.trimmed().isEmpty() || rows.size() != 49)
        return false;
    QList<bool> seen(49, false);
    for (const QStringList &row : rows) {
        bool number = false;
        const int code = row.value(0).toInt(&number);
        if (row.size() != columns || !number || row.first() != QString::number(code) || code < 0 || code > 48
            || seen.at(code))
            return false;
        seen[code] = true;
        for (int c = 1; c < columns; ++c)
            if (!whole.match(row.at(c)).hasMatch() || row.at(c).toInt() < kLowestTScore || row.at(c).toInt() > kHighestTScore)
                return false;
    }
    return true;
}

namespace NormHistory {

QString shippedSource()
{
    // How the table was made is told in tools/make_norms.py and the README.
    return QStringLiteral("جدول همراه برنامه");
}

// PPP's columns in schema order; every row read or written follows it.
QStringList normFields()
{
    return Schema::table(Tables::PPP).columns;
}

// The leading columns of the history, as many as it has beyond PPP's. This relies on the history
// schema listing its own fields first.
QStringList entryFields()
{
    const QStringList columns = Schema::table(Tables::NormHistory).columns;
    return columns.first(columns.size() - normFields().size());
}

// An empty or unparsable made gives "-".
QString Entry::madeText() const
{
    const QDateTime at = QDateTime::fromString(made, Qt::ISODate);
    if (!at.isValid())
        return QStringLiteral("-");
    return PersianDate(at.date(), 0) + u' ' + at.time().toString(QStringLiteral("HH:mm"));
}

// On the subjects file's own connection, every entry, marked or not.
bool list(const DataStore &store, QList<Entry> *entries, QString *error)
{
    return readHistoryOn(store.connection(StoreFile::Subjects), own().history, false, entries, error);
}

bool readInUse(const DataStore &store, StoredNormTable *table, QString *error)
{
    // The norms file's own connection, without the subjects file.
    return readInUse(store.connection(StoreFile::Norms), table, error);
}

bool readInUse(const QSqlDatabase &norms, StoredNormTable *table, QString *error)
{
    return readInUseOn(norms, own(), table, error);
}

bool numberInUse(const DataStore &store, int *number, QString *error)
{
    QSqlQuery q(store.connection(StoreFile::Subjects));
    q.setForwardOnly(true);
    // The first marked row by rowid decides; no marked row gives 0.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '1' ORDER BY rowid LIMIT 1")
                    .arg(quotedIdentifier(Fields::Number), own().history, quotedIdentifier(Fields::InUse))))
        return failed(q, error);
    *number = q.next() ? q.value(0).toInt() : 0;
    return true;
}

bool putInUse(const DataStore &store, const StoredNormTable &table, const QDateTime &made, int *number, QString *error)
{
    // A new entry is always added, even when an earlier entry holds the same table.
    return inOneTransaction(store, error, [&](const QSqlDatabase &db, const Places &at, const QList<Entry> &entries) {
        *number = nextNumber(entries);
        return appendEntry(db, at.history, *number, table, made.toString(Qt::ISODate), error)
               && markOn(db, at.history, *number, error) && writeOn(db, at, table, error);
    });
}

Use use(const DataStore &store, int number, QString *error)
{
    bool found = false;
    // found is set only inside the change, which tells a missing number from a failed write.
    const bool done = inOneTransaction(store, error, [&](const QSqlDatabase &db, const Places &at, const QList<Entry> &entries) {
        const auto entry = std::find_if(entries.cbegin(), entries.cend(), [number](const Entry &e) { return e.number == number; });
        found = entry != entries.cend();
        // Marks before writing PPP; both fail together since they share the transaction.
        return found && markOn(db, at.history, number, error) && writeOn(db, at, entry->table, error);
    });
    return done ? Use::Done : found ? Use::Failed : Use::NoSuchTable;
}

bool reconcile(const DataStore &store, QString *error)
{
    // Read first, without a lock: nearly always the history is right and nothing is written.
    StoredNormTable current;
    QList<Entry> marked;
    if (!readInUse(store, &current, error)
        || !readHistoryOn(store.connection(StoreFile::Subjects), own().history, true, &marked, error))
        return false;
    // The same test as recordOn's shortcut; only a mismatch opens a transaction.
    if (marked.size() == 1 && marked.first().table.sameAs(current))
        return true;
    // The change does nothing: the recording step inside inOneTransaction sets the history right.
    return inOneTransaction(store, error, [](const QSqlDatabase &, const Places &, const QList<Entry> &) { return true; });
}

// Reads within the caller's transaction on a connection holding the history.
bool entryInUse(const QSqlDatabase &db, std::optional<Entry> *entry, QString *error)
{
    QList<Entry> entries;
    if (!readHistoryOn(db, own().history, false, &entries, error))
        return false;
    entry->reset();
    if (entries.isEmpty())
        return true;
    // The first marked entry in history order; when none is marked, the highest number.
    const auto marked = std::find_if(entries.cbegin(), entries.cend(), [](const Entry &e) { return e.inUse; });
    *entry = marked != entries.cend() ? *marked
                                      : *std::max_element(entries.cbegin(), entries.cend(),
                                                          [](const Entry &a, const Entry &b) { return a.number < b.number; });
    return true;
}

// As recordOn: the history's own connection, in the caller's transaction.
bool recordInUse(const QSqlDatabase &db, const StoredNormTable &table, const QString &made, QString *error)
{
    return recordOn(db, own().history, table, made, error);
}

bool markInUse(const QSqlDatabase &db, int number, QString *error)
{
    return markOn(db, own().history, number, error);
}

// The norms connection's own PPP and NormSource, so on SQLite NormSource is created here if
// missing.
bool writeInUse(const QSqlDatabase &norms, const StoredNormTable &table, QString *error)
{
    return writeOn(norms, own(), table, error);
}

} // namespace NormHistory

} // namespace velmar
