/*
 * Builds, checks and extends the program's SQLite files. createShippedDatabase builds a new file
 * under a temporary name, creates the tables and indexes the Schema lists, and fills in shipped
 * rows from the program's resources, all in one transaction; it then moves the file into place.
 * hasOurSchema accepts a file only when every required table and field is present, ignoring case;
 * a table marked addedLater may be absent. createLaterTables then adds any such table under the
 * write lock. isOurDatabase runs the same check on a throwaway connection of its own.
 */
#include "core/store/FirstRunData.h"

#include "base/ItemCount.h"
#include "core/store/DatabaseFile.h"
#include "core/store/NormHistory.h"
#include "core/store/SafeFile.h"

#include <algorithm>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

namespace velmar {

namespace {

// Blank lines and lines starting with '#' are dropped. A resource that cannot be opened gives an
// empty list with error set.
QStringList resourceLines(const QString &resource, QString *error)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("missing resource %1").arg(resource);
        return {};
    }
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

// Values are bound as text in the order given, one placeholder per column, so values must follow
// the order of columns. Table and column names are quoted, because names such as "Group" and "1"
// need it.
bool insertRow(QSqlDatabase &db, const QString &table, const QStringList &columns,
               const QStringList &values, QString *error)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quotedIdentifier(c);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quotedIdentifier(table), quoted.join(u','),
                       QStringList(columns.size(), QStringLiteral("?")).join(u',')));
    for (const QString &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// QU: "ID<tab>text", 60 lines.
bool insertItemTexts(QSqlDatabase &db, QString *error)
{
    // After comments and blanks are dropped, the count must equal kItemCount exactly; any other
    // count fails before a single row is written.
    const QStringList lines = resourceLines(QStringLiteral(":/firstrun/items.tsv"), error);
    if (lines.size() != kItemCount) {
        *error = QStringLiteral("items.tsv holds %1 items").arg(lines.size());
        return false;
    }
    for (const QString &line : lines) {
        // Only the first tab separates ID from text: a line holding a second tab splits into three
        // parts and is refused.
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 2) {
            *error = QStringLiteral("bad items.tsv line: %1").arg(line);
            return false;
        }
        if (!insertRow(db, Tables::QU, {Fields::ID, Fields::QUS},
                       parts, error))
            return false;
    }
    return true;
}

// The shipped norm table, a CSV whose header names PPP's fields: into PPP, or into the history
// as its first table, in use.
bool insertNormTable(QSqlDatabase &db, const QString &table, QString *error)
{
    const QStringList lines = resourceLines(QStringLiteral(":/firstrun/norms.csv"), error);
    if (lines.size() < 2) {
        *error = QStringLiteral("norms.csv is empty");
        return false;
    }
    // For the history, NormHistory::entryFields() goes in front of the CSV header, and the five
    // values in first go in front of every row. Fields and values are matched by position, so
    // every shipped norm row enters the history with the same leading values.
    QStringList header = lines.first().split(u',');
    QStringList first;
    if (table == Tables::NormHistory) {
        header = NormHistory::entryFields() + header;
        first = {QStringLiteral("1"), NormHistory::shippedSource(), QStringLiteral("1"), QStringLiteral(""), QStringLiteral("1")};
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList values = first + lines.at(i).split(u',');
        // Fields are split on bare commas with no quoting, so a value that contains a comma
        // changes the count and the line is refused.
        if (values.size() != header.size()) {
            *error = QStringLiteral("bad norms.csv line: %1").arg(lines.at(i));
            return false;
        }
        if (!insertRow(db, table, header, values, error))
            return false;
    }
    return true;
}

} // namespace

// Runs inside the caller's transaction; a false return leaves that transaction for the caller to
// roll back.
bool insertShippedRows(StoreFile file, QSqlDatabase &db, QString *error)
{
    switch (file) {
    case StoreFile::Subjects:
        return insertItemTexts(db, error) && insertNormTable(db, Tables::NormHistory, error);
    case StoreFile::Norms:
        return insertNormTable(db, Tables::PPP, error);
    case StoreFile::Settings: {
        // One settings row: key 1, texts empty, logo not printed.
        const TableSchema &theme = Schema::table(Tables::Theme);
        QStringList values;
        // Every column of the Theme table gets a value: ID "1", Check1 "0", and an empty string
        // for all others.
        for (const QString &c : theme.columns)
            values << (c == Fields::ID ? QStringLiteral("1") : c == Fields::Check1 ? QStringLiteral("0") : QStringLiteral(""));
        return insertRow(db, theme.name, theme.columns, values, error);
    }
    case StoreFile::Scratch: {
        // Scratch starts with exactly one Answer1 row, an empty string in every item column.
        const QStringList columns = Schema::itemColumns();
        return insertRow(db, Tables::Answer1, columns,
                         QStringList(columns.size(), QStringLiteral("")), error);
    }
    }
    // Reached only by a StoreFile value that none of the cases name.
    return false;
}

bool createIndexes(StoreFile file, const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    for (const TableSchema &table : Schema::tables(file)) {
        // Not unique: two rows may share a code, and the first one wins.
        for (const QString &c : table.indexed) {
            // COLLATE NOCASE lets lookups that ignore case use the index. IF NOT EXISTS lets
            // createLaterTables call this again on a file that already has indexes on its older
            // tables.
            if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3 COLLATE NOCASE)")
                            .arg(quotedIdentifier(table.name + u'_' + c), quotedIdentifier(table.name),
                                 quotedIdentifier(c)))) {
                *error = q.lastError().text();
                return false;
            }
        }
    }
    return true;
}

namespace {

bool createTable(QSqlQuery &q, const TableSchema &table, QString *error)
{
    QStringList fields;
    for (const QString &c : table.columns)
        fields << quotedIdentifier(c) + QStringLiteral(" TEXT");
    // Every column is TEXT, with no key or constraint; what sets a file apart as ours is only its
    // table and field names.
    if (q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedIdentifier(table.name), fields.join(QStringLiteral(", ")))))
        return true;
    *error = q.lastError().text();
    return false;
}

// The names of the file's tables, in upper case.
bool tableNames(const QSqlDatabase &db, QSet<QString> *names, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Names are upper-cased so they compare with Schema's names regardless of case.
    if (!q.exec(QStringLiteral("SELECT upper(name) FROM sqlite_master WHERE type = 'table'"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        names->insert(q.value(0).toString());
    return true;
}

} // namespace

bool createTables(StoreFile file, QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    for (const TableSchema &table : Schema::tables(file))
        if (!createTable(q, table, error))
            return false;
    return createIndexes(file, db, error);
}

bool createLaterTables(StoreFile file, const QSqlDatabase &connection, QString *error)
{
    const QSqlDatabase &db = connection;
    QSet<QString> names;
    if (!tableNames(db, &names, error))
        return false;
    // The lambda holds names by reference, so after names is read again under the lock it answers
    // from that second read.
    const auto missing = [&names](const TableSchema &table) { return table.addedLater && !names.contains(table.name.toUpper()); };
    const QList<TableSchema> tables = Schema::tables(file);
    // A file that lacks no later table returns here without a transaction, so an ordinary start
    // takes no write lock.
    if (std::none_of(tables.cbegin(), tables.cend(), missing))
        return true; // nothing to write: no lock is taken
    // Another start may make them meanwhile: looked for again under the write lock.
    Transaction transaction(db);
    names.clear();
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    if (!tableNames(db, &names, error))
        return false;
    QSqlQuery q(db);
    for (const TableSchema &table : tables)
        if (missing(table) && !createTable(q, table, error))
            return false;
    if (!createIndexes(file, db, error))
        return false;
    // If any step above fails, the Transaction's destructor rolls back, and no table is left half
    // made.
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

bool createShippedDatabase(StoreFile file, const QString &path, QString *error)
{
    // Each start builds under its own name: several first starts at once never share a file.
    TemporaryFile building;
    if (!building.create(path, error))
        return false;
    bool built = false;
    {
        // The inner scope destroys the DatabaseFile, which closes its connection before the file
        // is moved. No check is passed to open: the file is still empty.
        DatabaseFile db(building.path());
        if (db.open(error)) {
            QSqlDatabase connection = db.connection();
            Transaction transaction(connection);
            if (!transaction.isActive()) {
                *error = transaction.lastError();
            } else if (createTables(file, connection, error) && insertShippedRows(file, connection, error)) {
                built = transaction.commit();
                if (!built)
                    *error = transaction.lastError();
            }
        }
    }
    if (!built)
        return false;
    // Another start that placed its file first wins; ours is discarded and theirs is checked
    // like any existing file.
    return building.moveTo(path, Placement::KeepExisting, error) != Placed::Failed;
}

bool hasOurSchema(StoreFile file, const QSqlDatabase &db, QString *error)
{
    // Every table with its fields, in one read.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT upper(m.name), upper(p.name) FROM sqlite_master m "
                               "JOIN pragma_table_info(m.name) p WHERE m.type = 'table'"))) {
        *error = q.lastError().text();
        return false;
    }
    QHash<QString, QSet<QString>> found;
    while (q.next())
        found[q.value(0).toString()].insert(q.value(1).toString());
    // next() also returns false when stepping fails, so the error is looked at after the loop;
    // otherwise a failed read would look like a short list.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    for (const TableSchema &table : Schema::tables(file)) {
        const auto columns = found.constFind(table.name.toUpper());
        // A table added in a later version may be missing from an older file; openFile creates it
        // after this check.
        if (columns == found.cend() && table.addedLater)
            continue; // a file from before it: made when opened
        if (columns == found.cend()) {
            *error = QStringLiteral("table %1 missing").arg(table.name);
            return false;
        }
        // Only required fields are checked. Extra fields, or tables that the Schema does not list,
        // do not refuse a file.
        for (const QString &c : table.columns) {
            if (!columns->contains(c.toUpper())) {
                *error = QStringLiteral("field %1.%2 missing").arg(table.name, c);
                return false;
            }
        }
    }
    return true;
}

bool isOurDatabase(StoreFile file, const QString &path, QString *error)
{
    // A fresh connection name on each call keeps calls from clashing in Qt's registry of named
    // connections.
    static QAtomicInt counter;
    const QString name = QStringLiteral("velmar-check-%1").arg(counter.fetchAndAddRelaxed(1));
    bool ours = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-write, so that SQLite rolls back a journal left by a crash before anything is
        // read (read-only, it cannot, and every later start would refuse the file); the URI
        // never creates a file.
        db.setDatabaseName(sqliteUri(path));
        db.setConnectOptions(sqliteOpenOptions());
        if (!db.open()) {
            *error = db.lastError().text();
            ours = false;
        } else {
            ours = hasOurSchema(file, db, error);
        }
        db.close();
    }
    // removeDatabase comes after the inner scope, so no QSqlDatabase handle still refers to the
    // connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    return ours;
}

} // namespace velmar
