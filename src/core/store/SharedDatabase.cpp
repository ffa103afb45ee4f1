#include "core/store/SharedDatabase.h"

#include "base/SettingsFile.h"
#include "core/store/DataStore.h"
#include "core/store/DatabaseFile.h"
#include "core/store/FirstRunData.h"
#include "core/store/NormHistory.h"
#include "core/store/SafeFile.h"
#include "core/store/SharedBackup.h"
#include "core/store/Schema.h"
#include "core/store/StatementCache.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace velmar {

namespace {

const QString kIniName = QStringLiteral("database.ini");
// Holds the schema version: checkSchema and upgradeSharedDatabase read max(version), and the
// upgrade rewrites every row.
const QString kVersionTable = QStringLiteral("velmar_schema");

QString passwordMessage()
{
    return QStringLiteral("نشاني پايگاه داده نبايد رمز عبور داشته باشد و برنامه رمزي را نگه نمي دارد. "
                          "رمز عبور را در متغير PGPASSWORD يا در فايل ‎~/.pgpass کاربر بگذاريد، "
                          "يا هنگام اتصال در برنامه وارد کنيد.");
}

QString badUrlMessage(const QString &url)
{
    return QStringLiteral("نشاني پايگاه داده «%1» درست نيست؛ شکل آن postgresql://HOST:PORT/DBNAME است.").arg(url);
}

// Shared tables: every one of the subjects, settings and norms files, and the norms' source.
QList<TableSchema> sharedTables()
{
    // Order matters to creation and copying: subjects, then settings, then norms tables, then
    // NormSource. NormSource has no indexed column and is not marked addedLater.
    QList<TableSchema> tables;
    for (StoreFile file : {StoreFile::Subjects, StoreFile::Settings, StoreFile::Norms})
        tables << Schema::tables(file);
    // Unquoted field, as the norms import names it.
    tables << TableSchema{Tables::NormSource, {QStringLiteral("source")}, {}};
    return tables;
}

// Tables whose code names one subject: unique under the NOCASE rule, so that two workstations
// can never store one code.
bool codeIsUnique(const QString &table)
{
    // Exact-name match. PPP also indexes Code but stays non-unique, and QU and Theme index ID, so
    // none of their indexes is unique.
    return table == Tables::IDE || table == Tables::Answer || table == Tables::Otherr
           || table == Tables::InterpretationNorms;
}

QString nextName()
{
    // The atomic counter gives every SharedConnection its own Qt connection name, even across
    // threads: "velmar-shared-0", "velmar-shared-1", …
    static QAtomicInt counter;
    return QStringLiteral("velmar-shared-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool run(QSqlQuery &q, const QString &sql, QString *error)
{
    // The error text is written only on failure, so callers can chain calls with || and return at
    // the first false.
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// A shared table with its indexes. The identity gives the stored order that rowid gives in
// SQLite, under the same name.
bool createSharedTable(QSqlQuery &q, const TableSchema &table, QString *message)
{
    // rowid is generated by the server and is the primary key, so a copy's ORDER BY rowid works
    // alike on both sides.
    QStringList fields{QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")};
    // COLLATE "C" compares bytes; NormSource's column stays unquoted, so PostgreSQL stores it
    // folded to lower case.
    for (const QString &c : table.columns)
        fields << (table.name == Tables::NormSource ? c : quotedIdentifier(c)) + QStringLiteral(" text COLLATE \"C\"");
    if (!run(q, QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedIdentifier(table.name), fields.join(QStringLiteral(", "))),
             message))
        return false;
    for (const QString &c : table.indexed) {
        // Indexes are named TABLE_COLUMN, e.g. "IDE_Code". They are built on
        // velmar_nocase(column), so only lookups through that function use them, and that function
        // must already exist.
        const bool unique = c == Fields::Code && codeIsUnique(table.name);
        if (!run(q,
                 QStringLiteral("CREATE %1INDEX %2 ON %3 (velmar_nocase(%4))")
                     .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quotedIdentifier(table.name + u'_' + c),
                          quotedIdentifier(table.name), quotedIdentifier(c)),
                 message))
            return false;
    }
    return true;
}

} // namespace

QString SharedAddress::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(host);
    // Port and path are left out when unset: parseDatabaseUrl gives -1 for a missing port, and an
    // empty database means libpq falls back to the environment.
    if (port > 0)
        url.setPort(port);
    url.setUserName(user);
    if (!database.isEmpty())
        url.setPath(u'/' + database);
    QStringList parameters;
    if (!sslMode.isEmpty())
        parameters << QStringLiteral("sslmode=") + sslMode;
    // A path may hold '&', '=', '#' or '%': each is written encoded.
    if (!sslRootCert.isEmpty())
        parameters << QStringLiteral("sslrootcert=") + QString::fromLatin1(QUrl::toPercentEncoding(sslRootCert, "/"));
    // The query is set in StrictMode, which keeps the percent-encoding already done, e.g.
    // "/etc/ca&x.pem" stays "/etc/ca%26x.pem".
    if (!parameters.isEmpty())
        url.setQuery(parameters.join(u'&'), QUrl::StrictMode);
    QString text = url.toString(QUrl::FullyEncoded);
    // QUrl writes "postgresql:" for an empty authority; libpq's form keeps the slashes.
    if (!text.startsWith(QStringLiteral("postgresql://")))
        text.replace(0, int(qstrlen("postgresql:")), QStringLiteral("postgresql://"));
    return text;
}

std::optional<SharedAddress> parseDatabaseUrl(const QString &text, QString *message)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is accepted in either case, but the text after it must literally begin "://":
    // "postgresql:/db" is refused, and so is any fragment.
    if (!url.isValid() || (scheme != u"postgresql" && scheme != u"postgres")
        || !trimmed.mid(scheme.size()).startsWith(QStringLiteral("://")) || url.hasFragment()) {
        *message = badUrlMessage(trimmed);
        return std::nullopt;
    }
    const QString authority = trimmed.mid(scheme.size() + 3).section(u'/', 0, 0).section(u'?', 0, 0);
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0 && authority.left(at).contains(u':')) {
        *message = passwordMessage();
        return std::nullopt;
    }
    SharedAddress address;
    address.host = url.host();
    // -1 when no port is given; url() writes only a positive port.
    address.port = url.port(-1);
    address.user = url.userName(QUrl::FullyDecoded);
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    // The path without its leading slash must be one name: "/clinic/x" is refused, and an empty
    // path leaves the database unset.
    if (address.database.contains(u'/')) {
        *message = badUrlMessage(trimmed);
        return std::nullopt;
    }
    const QUrlQuery query(url);
    // Only sslrootcert, which must pass acceptableRootCertificate, and sslmode with one of the six
    // libpq modes are allowed. password or any other key refuses the whole address, and when
    // sslmode repeats, the last one wins.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"password") {
            *message = passwordMessage();
            return std::nullopt;
        }
        if (key == u"sslrootcert") {
            if (!acceptableRootCertificate(value, message))
                return std::nullopt;
            address.sslRootCert = value;
            continue;
        }
        static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                          QStringLiteral("prefer"), QStringLiteral("require"),
                                          QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (key != u"sslmode" || !modes.contains(value)) {
            *message = QStringLiteral("«%1» در نشاني پايگاه داده پذيرفته نيست؛ تنها sslmode با يکي از %2، "
                                      "و sslrootcert با مسير فايل گواهي.")
                           .arg(key + u'=' + value, modes.join(QStringLiteral("، ")));
            return std::nullopt;
        }
        address.sslMode = value;
    }
    return address;
}

bool acceptableRootCertificate(const QString &path, QString *message)
{
    // Qt's driver turns every ';' of its options into a blank, and libpq's own words end at a
    // line break: such a path would reach libpq as another one.
    const bool plain = std::none_of(path.cbegin(), path.cend(),
                                    [](QChar c) { return c == u';' || c.category() == QChar::Other_Control; });
    const QFileInfo file(path);
    // The path must have no ';' or control character, be absolute and name an existing regular
    // file: "certs/ca.pem" is refused as relative.
    if (plain && file.isAbsolute() && file.isFile())
        return true;
    *message = QStringLiteral("فايل گواهي «%1» پيدا نشد يا فايل معمولي نيست؛ sslrootcert بايد مسير کامل فايل گواهي "
                              "مرکز صدور گواهي درمانگاه باشد.")
                   .arg(path);
    return false;
}

QString databaseIniPath(const QString &folder)
{
    return QDir(folder).filePath(kIniName);
}

QString readDatabaseIni(const QString &folder)
{
    // The value of the first "url" key read; an empty string when no such key is read.
    for (const auto &[key, value] : readSettingsFile(databaseIniPath(folder)))
        if (key == u"url")
            return value;
    return {};
}

bool writeDatabaseIni(const QString &folder, const SharedAddress &address, QString *error)
{
    SafeFile file(databaseIniPath(folder));
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // The write's result is not checked here: SafeFile keeps its first failure, and commit() then
    // refuses.
    file.write(QStringLiteral("# The clinic's shared database; the password is never kept here.\nurl=%1\n")
                   .arg(address.url())
                   .toUtf8());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool removeDatabaseIni(const QString &folder, QString *error)
{
    QFile file(databaseIniPath(folder));
    // A file that is already absent counts as removed.
    if (!file.exists() || file.remove())
        return true;
    *error = file.errorString();
    return false;
}

SharedProblem probeSharedDatabase(const SharedAddress &address, const QString &password, QString *message)
{
    // A throwaway connection: the problem and message come from whichever of open() or
    // checkSchema() failed, and the destructor closes it.
    SharedConnection shared;
    if (shared.open(address, password) && shared.checkSchema())
        return SharedProblem::None;
    *message = shared.message();
    return shared.problem();
}

bool askSharedStation(const DataStore &store, SharedStation *station, QString *error)
{
    QString ignored;
    // A bad or empty stored address just leaves both parts to the environment; its error text is
    // dropped.
    const std::optional<SharedAddress> address = parseDatabaseUrl(store.databaseUrl(), &ignored);
    station->host = address && !address->host.isEmpty() ? address->host : qEnvironmentVariable("PGHOST");
    // libpq's default host, and also what a socket directory path such as "/run/postgresql"
    // reports as.
    if (station->host.isEmpty() || station->host.startsWith(u'/'))
        station->host = QStringLiteral("localhost"); // libpq's default, or a socket on this computer
    station->database = address && !address->database.isEmpty() ? address->database : qEnvironmentVariable("PGDATABASE");
    QSqlQuery q(store.connection(StoreFile::Subjects));
    q.setForwardOnly(true);
    // Adding, changing and deleting subjects and their answers: what a station that only reads
    // must not be offered.
    q.prepare(QStringLiteral("SELECT current_database(), bool_and(has_table_privilege(t, p)) "
                             "FROM unnest(ARRAY[?, ?]) AS t, unnest(ARRAY['INSERT', 'UPDATE', 'DELETE']) AS p"));
    // has_table_privilege parses its text as an identifier, so the names are passed quoted to keep
    // their case. The cross join covers two tables times three privileges, and bool_and is true
    // only when all six are granted.
    q.addBindValue(quotedIdentifier(Tables::IDE));
    q.addBindValue(quotedIdentifier(Tables::Answer));
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    // On success the server's own database name replaces the guess from the address or PGDATABASE.
    station->database = q.value(0).toString();
    station->mayWrite = q.value(1).toBool();
    return true;
}

bool onlyReads(const DataStore &store)
{
    SharedStation station;
    QString error;
    // False when the store is not shared or the privilege query fails; true only for a shared
    // station known to lack a write privilege.
    return store.isShared() && askSharedStation(store, &station, &error) && !station.mayWrite;
}

SharedConnection::SharedConnection()
    : m_name(nextName())
{
}

SharedConnection::~SharedConnection()
{
    close();
}

void SharedConnection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    // Cached statements are dropped before the connection closes.
    StatementCache::forgetConnection(m_name);
    {
        // The handle lives only inside the braces, so no copy is alive when removeDatabase runs;
        // Qt warns when a removed connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase SharedConnection::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

bool SharedConnection::fail(SharedProblem problem, const QString &message)
{
    // Records the outcome for problem() and message(); it returns false so callers can end with
    // return fail(...).
    m_problem = problem;
    m_message = message;
    return false;
}

bool SharedConnection::open(const SharedAddress &address, const QString &password)
{
    // Reopening first drops any earlier connection under the same name, then clears the last
    // outcome.
    close();
    m_problem = SharedProblem::None;
    m_message.clear();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    // addDatabase returns an invalid handle when the QPSQL plugin cannot be loaded.
    if (!db.isValid())
        return fail(SharedProblem::Unreachable,
                    QStringLiteral("راه انداز PostgreSQL براي Qt (بسته libqt6sql6-psql) نصب نيست."));
    // Empty parts stay unset, so libpq fills them from the environment.
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setPassword(password);
    // connect_timeout is in seconds; the options are joined with ';', which the driver passes on
    // to libpq.
    QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=velmar")};
    if (!address.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + address.sslMode;
    if (!address.sslRootCert.isEmpty()) {
        // Quoted as libpq reads a value, so that a blank or a quote in the path stays in it.
        QString quoted = address.sslRootCert;
        // Backslashes are doubled and quotes escaped, e.g. /a b/c'd.pem becomes 'a b/c\'d.pem'.
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options << QStringLiteral("sslrootcert='%1'").arg(quoted);
    }
    db.setConnectOptions(options.join(u';'));
    // Used only in messages; PGDATABASE stands in when the address names no database.
    m_database = address.database.isEmpty() ? qEnvironmentVariable("PGDATABASE") : address.database;
    if (db.open())
        return true;
    // The kind of failure is told from libpq's text. "no password supplied" is checked first, then
    // a refused password, then a missing database; anything else counts as unreachable.
    const QString detail = db.lastError().databaseText().trimmed();
    if (detail.contains(QStringLiteral("no password supplied")))
        return fail(SharedProblem::PasswordNeeded, QStringLiteral("سرور پايگاه داده مشترک رمز عبور مي خواهد."));
    if (detail.contains(QStringLiteral("password authentication failed")))
        return fail(SharedProblem::PasswordRefused,
                    QStringLiteral("نام کاربر يا رمز عبور را سرور پايگاه داده مشترک نپذيرفت.\n%1").arg(detail));
    if (detail.contains(QStringLiteral("database")) && detail.contains(QStringLiteral("does not exist")))
        return fail(SharedProblem::NoDatabase,
                    QStringLiteral("پايگاه داده «%1» روي سرور نيست.\n%2").arg(m_database, detail));
    return fail(SharedProblem::Unreachable,
                QStringLiteral("به سرور پايگاه داده مشترک وصل نشد؛ نشاني، درگاه و شبکه را بررسي کنيد.\n%1").arg(detail));
}

bool SharedConnection::checkSchema()
{
    QSqlDatabase db = connection();
    const QString notOurs =
        QStringLiteral("پايگاه داده «%1» پايگاه داده اين برنامه نيست يا آماده نشده است "
                       "(velmar-cli --database URL database init).")
            .arg(m_database);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Every table and column of the current schema, upper-cased on both sides so that case is
    // ignored: quoted "IDE" and NormSource's lower-case "source" both match.
    if (!q.exec(QStringLiteral("SELECT upper(table_name), upper(column_name) FROM information_schema.columns "
                               "WHERE table_schema = current_schema()")))
        return fail(SharedProblem::Unreachable, q.lastError().text());
    QHash<QString, QSet<QString>> found;
    while (q.next())
        found[q.value(0).toString()].insert(q.value(1).toString());
    if (!found.contains(kVersionTable.toUpper()))
        return fail(SharedProblem::NotOurs, notOurs);
    // An empty version table gives NULL, which toInt turns into 0, so it reads as an older schema.
    if (!q.exec(QStringLiteral("SELECT max(version) FROM %1").arg(kVersionTable)) || !q.next())
        return fail(SharedProblem::NotOurs, notOurs);
    const int version = q.value(0).toInt();
    if (version < kSharedSchemaVersion)
        return fail(SharedProblem::OlderSchema,
                    QStringLiteral("پايگاه داده مشترک با نسخه قديمي تري از برنامه ساخته شده است (طرح %1؛ "
                                   "اين برنامه طرح %2 را مي خواهد) و بايد پيش از استفاده به روز شود "
                                   "(velmar-cli --database URL database upgrade).")
                        .arg(version)
                        .arg(kSharedSchemaVersion));
    if (version > kSharedSchemaVersion)
        return fail(SharedProblem::NewerSchema,
                    QStringLiteral("پايگاه داده مشترک با نسخه تازه تري از برنامه ساخته شده است (طرح %1)؛ "
                                   "اين برنامه را به روز کنيد.")
                        .arg(version));
    // Every shared table and each of its columns must be present; extra tables and columns are
    // allowed.
    for (const TableSchema &table : sharedTables()) {
        const auto columns = found.constFind(table.name.toUpper());
        if (columns == found.cend())
            return fail(SharedProblem::NotOurs, notOurs);
        for (const QString &c : table.columns)
            if (!columns->contains(c.toUpper()))
                return fail(SharedProblem::NotOurs, notOurs);
    }
    return true;
}

bool initSharedDatabase(const QSqlDatabase &connection, bool *refused, QString *message)
{
    *refused = false;
    QSqlDatabase db = connection;
    QSqlQuery q(db);
    // The version table and every shared table: if any one of them is already there, nothing is
    // created.
    QStringList names{kVersionTable};
    for (const TableSchema &table : sharedTables())
        names << table.name;
    q.prepare(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                             "AND upper(table_name) = ANY (string_to_array(?, ','))"));
    // The names go in as one comma-joined parameter that string_to_array splits; none of the names
    // holds a comma.
    q.addBindValue(names.join(u',').toUpper());
    if (!q.exec() || !q.next()) {
        *message = q.lastError().text();
        return false;
    }
    // Refused is set only for this case, so the caller can tell a database already prepared from a
    // failure.
    if (q.value(0).toInt() > 0) {
        *refused = true;
        *message = QStringLiteral("اين پايگاه داده از پيش جدول هاي برنامه را دارد و دوباره آماده نمي شود؛ چيزي تغيير نکرد.");
        return false;
    }
    // Everything from here to commit() happens in one transaction. The function is IMMUTABLE so
    // that index expressions may use it; for example, "ALI" and "ali" both become "ali", so a
    // unique index on Code takes only one of them.
    Transaction transaction(db);
    if (!transaction.isActive()) {
        *message = transaction.lastError();
        return false;
    }
    // SQLite's NOCASE: ASCII letters folded, every other character kept, compared byte by byte
    // (the columns' collation is "C"). A collation would not do: ICU's case-insensitive ones
    // fold every script and pass over the zero-width non-joiner that Persian names carry.
    if (!run(q,
             QStringLiteral("CREATE FUNCTION velmar_nocase(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                            "PARALLEL SAFE RETURN translate($1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
                            "'abcdefghijklmnopqrstuvwxyz')"),
             message)
        || !run(q, QStringLiteral("CREATE TABLE %1 (version integer NOT NULL)").arg(kVersionTable), message)
        || !run(q, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(kVersionTable).arg(kSharedSchemaVersion), message))
        return false;
    // The tables come after velmar_nocase, which their indexes call.
    for (const TableSchema &table : sharedTables())
        if (!createSharedTable(q, table, message))
            return false;
    // Shipped rows for the subjects, settings and norms files; NormSource gets none.
    for (StoreFile file : {StoreFile::Subjects, StoreFile::Settings, StoreFile::Norms})
        if (!insertShippedRows(file, db, message))
            return false;
    if (!transaction.commit()) {
        *message = transaction.lastError();
        return false;
    }
    return true;
}

bool upgradeSharedDatabase(const QSqlDatabase &connection, bool *refused, QString *message)
{
    *refused = false;
    const QSqlDatabase &db = connection;
    Transaction transaction(db);
    if (!transaction.isActive()) {
        *message = transaction.lastError();
        return false;
    }
    bool busy = false;
    // The lock is held until commit or rollback, so no other workstation writes while the schema
    // changes. A failed lock query leaves refused false.
    if (!lockOutSharedWriters(db, &busy, message)) {
        *refused = busy;
        if (busy)
            *message = QStringLiteral("ايستگاه ديگري در حال نوشتن در پايگاه داده مشترک است؛ پايگاه داده به روز نشد. "
                                      "پس از پايان کار آن دوباره امتحان کنيد.");
        return false;
    }
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT max(version) FROM %1").arg(kVersionTable), message) || !q.next()) {
        *message = q.lastError().text();
        return false;
    }
    const int version = q.value(0).toInt();
    // Only schema 1 is upgraded. The current version and any other number are refused, with
    // nothing changed.
    if (version != 1) {
        *refused = true;
        *message = version == kSharedSchemaVersion
                       ? QStringLiteral("پايگاه داده مشترک به روز است (طرح %1)؛ چيزي تغيير نکرد.").arg(version)
                       : QStringLiteral("پايگاه داده مشترک طرح %1 را دارد و اين برنامه آن را به روز نمي کند؛ چيزي تغيير نکرد.")
                             .arg(version);
        return false;
    }
    // From 1 to 2: the history of norm tables, holding the table in use, and the norm table of
    // each saved interpretation.
    for (const TableSchema &table : sharedTables())
        if (table.addedLater && !createSharedTable(q, table, message))
            return false;
    StoredNormTable inUse;
    if (!NormHistory::readInUse(db, &inUse, message) || !NormHistory::recordInUse(db, inUse, QString(), message)
        || !run(q, QStringLiteral("UPDATE %1 SET version = %2").arg(kVersionTable).arg(kSharedSchemaVersion), message))
        return false;
    if (!transaction.commit()) {
        *message = transaction.lastError();
        return false;
    }
    return true;
}

namespace {

// Codes held by more than one row of a table, ASCII case ignored.
bool duplicateCodes(const QSqlDatabase &db, const QString &table, QStringList *codes, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // SQLite's NOCASE folds only ASCII letters, the same rule velmar_nocase gives the shared
    // unique indexes. Groups come in the order their first row was stored.
    if (!q.exec(QStringLiteral("SELECT min(%1) FROM %2 GROUP BY %1 COLLATE NOCASE HAVING count(*) > 1 ORDER BY min(rowid)")
                    .arg(quotedIdentifier(Fields::Code), quotedIdentifier(table)))) {
        *error = q.lastError().text();
        return false;
    }
    // Codes found in an earlier table are not listed twice.
    while (q.next())
        if (!codes->contains(q.value(0).toString()))
            *codes << q.value(0).toString();
    return true;
}

// Every row of a table in stored order into the same table of the shared database.
bool copyTable(const QSqlDatabase &from, QSqlDatabase &to, const QString &table, const QStringList &columns,
               QString *error)
{
    // NormSource's column is named unquoted on both sides, as the norms import and
    // createSharedTable name it.
    QStringList quoted;
    for (const QString &c : columns)
        quoted << (table == Tables::NormSource ? c : quotedIdentifier(c));
    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quoted.join(u','), quotedIdentifier(table)))) {
        *error = read.lastError().text();
        return false;
    }
    QSqlQuery write(to);
    // The shared table is emptied first, so the rows init put there, such as the shipped ones, are
    // replaced rather than added to.
    if (!run(write, QStringLiteral("DELETE FROM %1").arg(quotedIdentifier(table)), error))
        return false;
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quotedIdentifier(table), quoted.join(u','),
                                QStringList(columns.size(), QStringLiteral("?")).join(u',')))) {
        *error = write.lastError().text();
        return false;
    }
    while (read.next()) {
        for (int c = 0; c < columns.size(); ++c)
            write.bindValue(c, read.value(c).isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(read.value(c).toString()));
        if (!write.exec()) {
            *error = write.lastError().text();
            return false;
        }
    }
    if (read.lastError().isValid()) {
        *error = read.lastError().text();
        return false;
    }
    return true;
}

bool hasTable(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    // A failed query counts as absent.
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

} // namespace

SharedCopy copyIntoSharedDatabase(const DataStore &from, const QSqlDatabase &connection)
{
    SharedCopy result;
    QSqlDatabase to = connection;
    QSqlQuery q(to);
    // The count runs before the transaction: the copy goes only into a shared database with no
    // subjects at all.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quotedIdentifier(Tables::IDE))) || !q.next()) {
        result.message = q.lastError().text();
        return result;
    }
    if (q.value(0).toLongLong() > 0) {
        result.status = SharedCopy::Status::Refused;
        result.message = QStringLiteral("پايگاه داده مشترک از پيش آزمودني دارد؛ داده ها فقط به پايگاه داده اي "
                                        "بي آزمودني کپي مي شوند. چيزي کپي نشد.");
        return result;
    }
    // The local IDE, Answer and Otherr tables are all checked before refusing, so the message
    // lists every repeated code at once; such repeats would break the shared unique indexes.
    for (const QString &table : {Tables::IDE, Tables::Answer, Tables::Otherr})
        if (!duplicateCodes(from.connection(Schema::fileOf(table)), table, &result.duplicateCodes, &result.message))
            return result;
    if (!result.duplicateCodes.isEmpty()) {
        result.status = SharedCopy::Status::Refused;
        result.message = QStringLiteral("اين کدها در داده هاي اين رايانه بيش از يک بار آمده اند؛ پيش از کپي "
                                        "يکي از هر کدام را حذف يا جابجا کنيد. چيزي کپي نشد:\n%1")
                             .arg(result.duplicateCodes.join(u'\n'));
        return result;
    }
    // An error from here on returns before commit(), with only the message set.
    Transaction transaction(to);
    if (!transaction.isActive()) {
        result.message = transaction.lastError();
        return result;
    }
    for (const TableSchema &table : sharedTables()) {
        // NormSource is read from the norms file, the file PPP belongs to.
        const QSqlDatabase source = from.connection(Schema::fileOf(table.name == Tables::NormSource ? Tables::PPP : table.name));
        // A local norms file without NormSource holds shipped norms, so the shared NormSource is
        // emptied rather than copied.
        if (table.name == Tables::NormSource && !hasTable(source, table.name)) {
            // Shipped norms: the shared database keeps none either.
            if (!run(q, QStringLiteral("DELETE FROM %1").arg(quotedIdentifier(table.name)), &result.message))
                return result;
            continue;
        }
        if (!copyTable(source, to, table.name, table.columns, &result.message))
            return result;
    }
    // The count is read inside the transaction, so it matches what the commit stores.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quotedIdentifier(Tables::IDE))) || !q.next()) {
        result.message = q.lastError().text();
        return result;
    }
    result.subjects = q.value(0).toLongLong();
    if (!transaction.commit()) {
        result.message = transaction.lastError();
        return result;
    }
    // Copied is set only after the commit has succeeded.
    result.status = SharedCopy::Status::Copied;
    return result;
}

} // namespace velmar
