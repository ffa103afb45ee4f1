#include "core/store/BackupCheck.h"

#include "base/ItemCount.h"
#include "base/LeadingNumber.h"
#include "base/TextLimits.h"
#include "core/store/DatabaseFile.h"
#include "core/store/FirstRunData.h"
#include "core/store/Schema.h"
#include "core/store/SqliteStatement.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <optional>

namespace velmar {

namespace {

// A schema described by what SQLite makes of it, not by the text it was written in.
struct SchemaShape {
    // Sorted so that the order of rows in sqlite_schema plays no part; views and triggers stay
    // here too, so any extra one makes the shape differ.
    QStringList entries;              // every table and its columns, sorted
    // Kept apart from entries so that a file may lack an index the program has, but may not have
    // one it lacks or one defined differently.
    QMap<QString, QString> indexes;   // name → table, columns, collation, order, uniqueness
};

// Runs sql with values bound by position and appends each result row to rows as its fields joined
// by '|', with NULL written as "<null>". It appends rather than replaces, which lets one list
// gather the rows of several queries. A failure found during stepping is caught by the lastError
// check after the loop.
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

// A table's CREATE statement as tokens: identifiers without their quotes, words in lower case,
// one blank between tokens; string literals as written. Two statements that SQLite reads alike
// but for quoting, case and spacing give the same text.
QString normalisedDefinition(const QString &sql)
{
    // Alternatives in order: double-quoted, backquoted and bracketed identifiers, single-quoted
    // literals, words, then any other single non-blank character. For example, CREATE TABLE "Foo"
    // ( [Bar] TEXT ) becomes create table foo ( bar text ).
    static const QRegularExpression token(
        QStringLiteral(R"("(?:[^"]|"")*"|`(?:[^`]|``)*`|\[[^\]]*\]|'(?:[^']|'')*'|[A-Za-z_0-9$]+|\S)"));
    QStringList tokens;
    for (auto it = token.globalMatch(sql); it.hasNext();) {
        QString t = it.next().captured();
        const QChar first = t.front();
        // A doubled quote inside a quoted identifier stands for one quote, so "a""b" becomes a"b
        // before lower-casing.
        if (first == u'"' || first == u'`')
            t = t.mid(1, t.size() - 2).replace(QString(2, first), QString(first)).toLower();
        else if (first == u'[')
            t = t.mid(1, t.size() - 2).toLower();
        else if (first != u'\'')
            t = t.toLower();
        tokens << t;
    }
    return tokens.join(u' ');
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
        const QString &table = parts.at(1);
        // Its definition as written, which alone shows a CHECK or a column's collation.
        QStringList definition;
        if (!collect(q, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?"), {table},
                     &definition, error))
            return std::nullopt;
        shape.entries << table + QStringLiteral(" as ") + normalisedDefinition(definition.join(u' '));
        QStringList kind;
        // type, wr and strict separate an ordinary rowid table from a virtual, shadow, WITHOUT
        // ROWID or STRICT one.
        if (!collect(q, QStringLiteral("SELECT type, wr, strict FROM pragma_table_list(?) WHERE schema = 'main'"), {table},
                     &kind, error))
            return std::nullopt;
        shape.entries << table + QStringLiteral(" is ") + kind.join(u';');
        // Columns and foreign keys are read only for ordinary tables. A virtual table is already
        // told apart by its kind.
        if (kind.value(0).startsWith(u"table|")) {
            QStringList details;
            // The xinfo form also lists hidden columns, and upper(type) makes "text" and "TEXT"
            // compare equal.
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
            // Keyed by the index's lower-cased name. The value carries its table, uniqueness,
            // origin, partiality and each key column with its collation and order.
            shape.indexes.insert(name, table + u' ' + index + u' ' + columns.join(u';'));
        }
    }
    shape.entries.sort();
    return shape;
}

// What a cell of the subjects file may hold, as the program writes it.
enum class Cell { AnyText, Code, ShortText, Answer, RawScore };

// Chooses the rule for a column. Code anywhere is Code, every other column of the answer table is
// Answer, and in the IDE table the five raw-score columns are RawScore and every other column
// except Tafsirr is ShortText. Everything else is AnyText.
Cell ruleOf(const TableSchema &table, const QString &column)
{
    if (column == Fields::Code)
        return Cell::Code;
    if (table.name == Tables::Answer)
        return Cell::Answer;
    if (table.name != Tables::IDE || column == Fields::Tafsirr)
        return Cell::AnyText;
    for (const QString &raw : {Fields::N, Fields::E, Fields::O, Fields::A, Fields::C})
        if (column == raw)
            return Cell::RawScore;
    return Cell::ShortText;
}

// Accepts empty text, or one or two digits without a leading zero whose value is at most highest.
// With highest 48, "7" and "48" pass, while "07", "49" and "100" fail.
bool holdsWhole(QByteArrayView text, int highest)
{
    if (text.isEmpty())
        return true;
    if (text.size() > 2 || (text.size() == 2 && text.front() == '0'))
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= highest;
}

bool withinChars(QByteArrayView utf8, qsizetype limit)
{
    // A UTF-8 text has at least as many bytes as UTF-16 units. If the byte count is within limit,
    // the text is accepted without decoding, and only longer byte strings are decoded and
    // measured.
    return utf8.size() <= limit || QString::fromUtf8(utf8).size() <= limit; // bytes at least chars
}

// Rows of one table against the rules of its cells, counted by the rule they break.
struct Breaches {
    qint64 answers = 0, rawScores = 0, texts = 0;
};

// Selects typeof and the value of every column, so each cell sits at index 2c (its type) and 2c+1
// (its text). A row counts at most once per rule, however many of its cells break it.
bool countBreaches(const QSqlDatabase &db, const TableSchema &table, Breaches *breaches, QString *error)
{
    QStringList cells;
    for (const QString &column : table.columns)
        cells << QStringLiteral("typeof(%1), %1").arg(quotedIdentifier(column));
    SqliteStatement rows(db, QStringLiteral("SELECT %1 FROM %2").arg(cells.join(u','), quotedIdentifier(table.name)));
    constexpr int kMaxAnswer = 4;
    constexpr int kMaxRawScore = 48; // a factor's 12 items at 4
    while (rows.next()) {
        bool answer = true, raw = true, text = true;
        for (int c = 0; c < table.columns.size(); ++c) {
            const QByteArrayView type = rows.text(2 * c);
            const QByteArrayView value = rows.text(2 * c + 1);
            // Only text and NULL are accepted in any cell. An integer, real or blob, or invalid
            // UTF-8, marks the row's text as wrong, and no further rule is applied to that cell.
            if ((type != "text" && type != "null") || !value.isValidUtf8()) {
                text = false;
                continue;
            }
            switch (ruleOf(table, table.columns.at(c))) {
            case Cell::AnyText: break;
            case Cell::Code: text = text && withinChars(value, TextLimits::kCodeChars); break;
            case Cell::ShortText: text = text && withinChars(value, TextLimits::kTextChars); break;
            // The extra size check limits an answer to a single digit from 0 to 4, or to empty.
            case Cell::Answer: answer = answer && holdsWhole(value, kMaxAnswer) && value.size() <= 1; break;
            case Cell::RawScore: raw = raw && holdsWhole(value, kMaxRawScore); break;
            }
        }
        breaches->answers += !answer;
        breaches->rawScores += !raw;
        breaches->texts += !text;
    }
    if (rows.failed()) {
        *error = rows.error();
        return false;
    }
    return true;
}

// The item table holds the items 1..60 once each, each a text.
std::optional<bool> holdsEveryItemOnce(const QSqlDatabase &db, QString *error)
{
    // Every id must be the canonical decimal form of a number from 1 to kItemCount, so "01" or "
    // 1" is refused, and each question text must be stored as text.
    SqliteStatement rows(db, QStringLiteral("SELECT %1, typeof(%2) FROM %3")
                                 .arg(quotedIdentifier(Fields::ID), quotedIdentifier(Fields::QUS), quotedIdentifier(Tables::QU)));
    QSet<QByteArray> seen;
    bool well = true;
    while (rows.next()) {
        const QByteArray id = rows.text(0).toByteArray();
        bool number = false;
        const int item = id.toInt(&number);
        well = well && number && QByteArray::number(item) == id && item >= 1 && item <= kItemCount
               && !seen.contains(id) && rows.text(1) == "text";
        seen.insert(id);
    }
    if (rows.failed()) {
        *error = rows.error();
        return std::nullopt;
    }
    // With every id in range and none repeated, a set of size kItemCount means each item is
    // present exactly once.
    return well && seen.size() == kItemCount;
}

// The rows a backup holds that the program never writes, counted by what is wrong with them, in
// Persian; empty when every row is as the program writes it.
std::optional<QString> contentProblems(const QSqlDatabase &db, QString *error)
{
    Breaches breaches;
    for (const TableSchema &table : Schema::tables(StoreFile::Subjects)) {
        // A table added later may be missing from an older backup. When no row is found and the
        // lookup did not fail, the table is skipped rather than reported.
        if (table.addedLater) { // an older backup lacks it
            SqliteStatement exists(db, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"));
            exists.bind(1, table.name);
            if (!exists.next()) {
                if (!exists.failed())
                    continue;
                *error = exists.error();
                return std::nullopt;
            }
        }
        if (!countBreaches(db, table, &breaches, error))
            return std::nullopt;
    }
    const std::optional<bool> items = holdsEveryItemOnce(db, error);
    if (!items)
        return std::nullopt;
    QStringList problems;
    if (breaches.answers)
        problems << QStringLiteral("پاسخ نادرست در %1 رديف").arg(persianDigits(QString::number(breaches.answers)));
    if (breaches.rawScores)
        problems << QStringLiteral("نمره خام نادرست در %1 رديف").arg(persianDigits(QString::number(breaches.rawScores)));
    if (breaches.texts)
        problems << QStringLiteral("متن نادرست يا بلندتر از اندازه در %1 رديف").arg(persianDigits(QString::number(breaches.texts)));
    if (!*items)
        problems << QStringLiteral("متن سؤال ها کامل نيست: سؤال هاي ۱ تا %1 هر کدام يک بار").arg(persianNumber(kItemCount));
    // The problems are joined with a Persian comma. An empty string means success, which is
    // different from nullopt, which means a query failed.
    return problems.join(QStringLiteral("، "));
}

// A connection that reads the file's schema without trusting it: nothing in it runs.
class UntrustedReader
{
public:
    // Wraps a DatabaseFile. open() must succeed before connection() is used for any query.
    explicit UntrustedReader(const QString &path)
        : m_file(path)
    {
    }
    bool open(QString *error)
    {
        if (!m_file.open(error))
            return false;
        QSqlQuery q(m_file.connection());
        // With trusted_schema off, SQLite refuses to run functions with side effects that the
        // file's own schema (views, triggers, defaults) would call.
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
    // A named connection, so that it does not touch the program's default connection.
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
        // The older shape is obtained by dropping the tables marked addedLater from the same
        // in-memory database that has just been measured.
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

bool hasDatabaseHeader(const QByteArray &head, qint64 fileSize, QString *error)
{
    // SQLite's header is 100 bytes and starts with the 16-byte string "SQLite format 3" followed
    // by a NUL byte.
    if (head.size() < kDatabaseHeaderSize || !head.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
        *error = QStringLiteral("not an SQLite database");
        return false;
    }
    const quint32 field = qFromBigEndian<quint16>(head.constData() + 16);
    // Offset 16 holds the page size as a big-endian 16-bit value, with 1 standing for 65,536. The
    // value must be a power of two of at least 512.
    const quint32 pageSize = field == 1 ? 65536 : field;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        *error = QStringLiteral("page size %1 in the header").arg(field);
        return false;
    }
    // The page count is valid while the change counter equals its "valid for" number.
    const quint32 pages = qFromBigEndian<quint32>(head.constData() + 28);
    // Offset 24 is the change counter and offset 92 the "version-valid-for" number. When they are
    // equal, the page count at offset 28 is in-header and reliable. For example, 10 pages of 4,096
    // bytes requires a file of exactly 40,960 bytes.
    const bool counted = qFromBigEndian<quint32>(head.constData() + 92) == qFromBigEndian<quint32>(head.constData() + 24);
    if (!counted || pages == 0 || qint64(pages) * pageSize != fileSize) {
        *error = QStringLiteral("%1 bytes where the header counts %2 pages of %3").arg(fileSize).arg(pages).arg(pageSize);
        return false;
    }
    return true;
}

bool isSoundSubjectsDatabase(const QString &path, QString *error)
{
    // The reference shapes are built again on every call, from an in-memory database.
    const auto shapes = ourShapes(error);
    if (!shapes)
        return false;
    UntrustedReader reader(path);
    if (!reader.open(error))
        return false;
    const std::optional<SchemaShape> theirs = shapeOf(reader.connection(), error);
    if (!theirs)
        return false;
    // The entries must match one reference exactly, so tables, columns, kinds and definitions must
    // all be the same.
    if (theirs->entries != shapes->first.entries && theirs->entries != shapes->second.entries) {
        *error = QStringLiteral("its tables are not those of the program");
        return false;
    }
    // The indexes are checked against the current reference only, which holds every index the
    // program makes. The file may omit some, but any index it has must be described identically.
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
    // integrity_check returns the single row "ok" when it finds nothing. Otherwise the first line
    // of what it reports is taken as the error.
    if (check.value(0).toString() != u"ok") {
        *error = check.value(0).toString();
        return false;
    }
    const std::optional<QString> problems = contentProblems(reader.connection(), error);
    if (!problems)
        return false;
    *error = *problems;
    return problems->isEmpty();
}

bool completeSubjectsFile(const QString &path, QString *error)
{
    DatabaseFile file(path);
    // Opens the file normally, not through an UntrustedReader, so it is meant for a file that has
    // already passed isSoundSubjectsDatabase.
    return file.open(error) && createLaterTables(StoreFile::Subjects, file.connection(), error)
           && createIndexes(StoreFile::Subjects, file.connection(), error);
}

} // namespace velmar
