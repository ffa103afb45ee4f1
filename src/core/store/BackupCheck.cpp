#include "core/store/BackupCheck.h"

#include "core/store/DatabaseFile.h"
#include "core/store/FirstRunData.h"
#include "core/store/Schema.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <optional>

namespace velmar {

namespace {

// A schema described by what SQLite makes of it, not by the text it was written in.
struct SchemaShape {
    QStringList entries;              // every table and its columns, sorted
    QMap<QString, QString> indexes;   // name → table, columns, collation, order, uniqueness
};

bool collect(QSqlQuery &q, const QString &sql, const QList<QVariant> &values, QStringList *rows, QString *error)
{
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows->append(fields.join(u'|'));
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

std::optional<SchemaShape> shapeOf(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QStringList objects;
    if (!collect(q, QStringLiteral("SELECT type, lower(name), lower(tbl_name) FROM sqlite_schema"), {}, &objects, error))
        return std::nullopt;
    SchemaShape shape;
    for (const QString &object : std::as_const(objects)) {
        const QStringList parts = object.split(u'|');
        if (parts.at(0) == u"index")
            continue; // described with its table below
        shape.entries << object;
        if (parts.at(0) != u"table")
            continue;
        const QString table = parts.at(1);
        QStringList kind;
        if (!collect(q, QStringLiteral("SELECT type, wr, strict FROM pragma_table_list(?) WHERE schema = 'main'"), {table},
                     &kind, error))
            return std::nullopt;
        shape.entries << table + QStringLiteral(" is ") + kind.join(u';');
        if (kind.value(0).startsWith(u"table|")) {
            QStringList details;
            if (!collect(q,
                         QStringLiteral("SELECT cid, lower(name), upper(type), \"notnull\", dflt_value, pk, hidden "
                                        "FROM pragma_table_xinfo(?)"),
                         {table}, &details, error)
                || !collect(q, QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table}, &details, error))
                return std::nullopt;
            for (const QString &d : std::as_const(details))
                shape.entries << table + u'.' + d;
        }
        QStringList indexes;
        if (!collect(q, QStringLiteral("SELECT lower(name), \"unique\", origin, partial FROM pragma_index_list(?)"),
                     {table}, &indexes, error))
            return std::nullopt;
        for (const QString &index : std::as_const(indexes)) {
            const QString name = index.section(u'|', 0, 0);
            QStringList columns;
            if (!collect(q,
                         QStringLiteral("SELECT seqno, cid, lower(name), \"desc\", lower(coll), \"key\" "
                                        "FROM pragma_index_xinfo(?)"),
                         {name}, &columns, error))
                return std::nullopt;
            shape.indexes.insert(name, table + u' ' + index + u' ' + columns.join(u';'));
        }
    }
    shape.entries.sort();
    return shape;
}

// A connection that reads the file's schema without trusting it: nothing in it runs.
class UntrustedReader
{
public:
    explicit UntrustedReader(const QString &path)
        : m_file(path)
    {
    }
    bool open(QString *error)
    {
        if (!m_file.open(error))
            return false;
        QSqlQuery q(m_file.connection());
        if (!q.exec(QStringLiteral("PRAGMA trusted_schema=OFF"))) {
            *error = q.lastError().text();
            return false;
        }
        return true;
    }
    QSqlDatabase connection() const { return m_file.connection(); }

private:
    DatabaseFile m_file;
};

// The subjects file as this program makes it, and as the version before made it (without the
// tables added since): a backup may be either.
std::optional<std::pair<SchemaShape, SchemaShape>> ourShapes(QString *error)
{
    const QString name = QStringLiteral("velmar-reference-schema");
    std::optional<std::pair<SchemaShape, SchemaShape>> shapes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        std::optional<SchemaShape> now, before;
        if (!db.open())
            *error = db.lastError().text();
        else if (createTables(StoreFile::Subjects, db, error))
            now = shapeOf(db, error);
        if (now) {
            QSqlQuery drop(db);
            bool dropped = true;
            for (const TableSchema &table : Schema::tables(StoreFile::Subjects))
                if (table.addedLater && !drop.exec(QStringLiteral("DROP TABLE %1").arg(quotedIdentifier(table.name))))
                    dropped = false;
            if (!dropped)
                *error = drop.lastError().text();
            else
                before = shapeOf(db, error);
        }
        if (now && before)
            shapes = std::pair{*now, *before};
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return shapes;
}

} // namespace

bool hasDatabaseHeader(const QByteArray &head, QString *error)
{
    if (head.size() < kDatabaseHeaderSize || !head.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
        *error = QStringLiteral("not an SQLite database");
        return false;
    }
    const quint32 field = qFromBigEndian<quint16>(head.constData() + 16);
    const quint32 pageSize = field == 1 ? 65536 : field;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        *error = QStringLiteral("page size %1 in the header").arg(field);
        return false;
    }
    return true;
}

bool isSoundSubjectsDatabase(const QString &path, QString *error)
{
    const auto shapes = ourShapes(error);
    if (!shapes)
        return false;
    UntrustedReader reader(path);
    if (!reader.open(error))
        return false;
    const std::optional<SchemaShape> theirs = shapeOf(reader.connection(), error);
    if (!theirs)
        return false;
    if (theirs->entries != shapes->first.entries && theirs->entries != shapes->second.entries) {
        *error = QStringLiteral("its tables are not those of the program");
        return false;
    }
    const SchemaShape *ours = &shapes->first; // its indexes: those of the one or of the other
    for (auto it = theirs->indexes.cbegin(); it != theirs->indexes.cend(); ++it) {
        if (ours->indexes.value(it.key()) != it.value()) {
            *error = QStringLiteral("index %1 is not one of the program's").arg(it.key());
            return false;
        }
    }
    QSqlQuery check(reader.connection());
    if (!check.exec(QStringLiteral("PRAGMA integrity_check")) || !check.next()) {
        *error = check.lastError().text();
        return false;
    }
    if (check.value(0).toString() != u"ok") {
        *error = check.value(0).toString();
        return false;
    }
    return true;
}

bool completeSubjectsFile(const QString &path, QString *error)
{
    DatabaseFile file(path);
    return file.open(error) && createLaterTables(StoreFile::Subjects, file.connection(), error)
           && createIndexes(StoreFile::Subjects, file.connection(), error);
}

} // namespace velmar
