#include "core/store/DataStore.h"

#include "core/store/FirstRunData.h"
#include "core/store/NormHistory.h"
#include "core/store/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace velmar {

namespace {
QString unreadableFileMessage(const QString &path)
{
    return QStringLiteral("فايل «%1» فايل اطلاعات اين برنامه نيست يا آسيب ديده است و خوانده نمي شود. "
                          "برنامه اجرا نمي شود و اين فايل دست نخورده باقي مي ماند.\n%2")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
}

// Held by another process past the wait (a restore copying it, say), or a read that failed: the
// file is not said to be damaged.
QString unavailableFileMessage(const QString &path)
{
    return QStringLiteral("فايل «%1» اکنون باز نشد: برنامه ديگري آن را در اختيار دارد (مثلاً بازيابي نسخه پشتيبان) "
                          "يا خواندن آن از ديسک ناموفق بود. برنامه اجرا نمي شود؛ کمي بعد دوباره امتحان کنيد. "
                          "اين فايل دست نخورده باقي مي ماند.\n%2")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
}

QString uncreatableFileMessage(const QString &path)
{
    return QStringLiteral("فايل «%1» ساخته نشد؛ پوشه برنامه قابل نوشتن نيست. برنامه اجرا نمي شود.\n%2")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
}

std::size_t slot(StoreFile file)
{
    return static_cast<std::size_t>(file);
}

// The history of norm tables shows the table in use (a file of an older version, or one that
// changed behind the program's back, is set right). A failure is no reason not to start: scoring
// reads PPP, and the next change of the table records it first.
void reconcileNorms(const DataStore &store)
{
    QString error;
    if (!NormHistory::reconcile(store, &error))
        qWarning("cannot record the norm table in use in the history: %s", qPrintable(error));
}
} // namespace

DataStore::DataStore(const QString &programFolder)
    : m_folder(QDir::cleanPath(programFolder))
{
}

DataStore::~DataStore() = default;

QString DataStore::filePath(StoreFile file) const
{
    return QDir(m_folder).filePath(Schema::fileName(file));
}

QSqlDatabase DataStore::connection(StoreFile file) const
{
    if (m_shared && file != StoreFile::Scratch)
        return m_shared->connection();
    const auto &db = m_files[slot(file)];
    return db ? db->connection() : QSqlDatabase();
}

QSqlDatabase DataStore::subjectsWithNorms(QString *error) const
{
    if (m_shared)
        return m_shared->connection(); // one database holds both
    QSqlDatabase db = connection(StoreFile::Subjects);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list"))) {
        *error = q.lastError().text();
        return {};
    }
    while (q.next())
        if (q.value(1).toString() == u"norms")
            return db;
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS norms"));
    q.addBindValue(sqliteUri(filePath(StoreFile::Norms)));
    if (!q.exec() || !q.exec(QStringLiteral("PRAGMA norms.journal_mode=DELETE"))
        || !q.exec(QStringLiteral("PRAGMA norms.synchronous=FULL"))) {
        *error = q.lastError().text();
        return {};
    }
    return db;
}

void DataStore::chooseDatabase(const QString &url)
{
    m_chosenUrl = url;
}

QString DataStore::databaseUrl() const
{
    return m_chosenUrl ? *m_chosenUrl : readDatabaseIni(m_folder);
}

bool DataStore::openShared(const QString &url)
{
    const std::optional<SharedAddress> address = parseDatabaseUrl(url, &m_error);
    if (!address) {
        m_sharedProblem = SharedProblem::BadAddress;
        return false;
    }
    if (!openFile(StoreFile::Scratch))
        return false;
    auto shared = std::make_unique<SharedConnection>();
    if (!shared->open(*address, m_password) || !shared->checkSchema()) {
        m_sharedProblem = shared->problem();
        m_error = shared->message();
        return false;
    }
    m_shared = std::move(shared);
    return true;
}

bool DataStore::open()
{
    if (m_open)
        return true;
    m_error.clear();
    m_sharedProblem = SharedProblem::None;
    if (const QString url = databaseUrl(); !url.isEmpty()) {
        if (!openShared(url)) {
            close();
            return false;
        }
        m_open = true;
        reconcileNorms(*this);
        return true;
    }
    for (StoreFile file : kAllStoreFiles) {
        if (!openFile(file)) {
            for (auto &db : m_files)
                db.reset();
            return false;
        }
    }
    m_open = true;
    reconcileNorms(*this);
    return true;
}

void DataStore::close()
{
    m_shared.reset();
    for (auto &db : m_files)
        db.reset();
    m_open = false;
}

bool DataStore::openFile(StoreFile file)
{
    const QString path = filePath(file);
    QString detail;
    // A dangling symbolic link counts as a file: it is checked, and refused, like any other.
    if (!nameIsTaken(path) && !createShippedDatabase(file, path, &detail)) {
        m_error = uncreatableFileMessage(path);
        qWarning("cannot create %s: %s", qPrintable(path), qPrintable(detail));
        return false;
    }
    // Checked even when just built: another start may have placed its file first. The check
    // runs on the file's own connection, opened read-write so that a journal left by a crash
    // is rolled back before anything is read, and before journal mode and syncing are set.
    auto db = std::make_unique<DatabaseFile>(path);
    if (!db->open(&detail, [file](const QSqlDatabase &connection, QString *error) {
            return hasOurSchema(file, connection, error);
        })) {
        const bool refused = db->failure() == DatabaseFile::Failure::Refused;
        m_error = refused ? unreadableFileMessage(path) : unavailableFileMessage(path);
        qWarning("%s %s: %s", refused ? "refusing" : "cannot open", qPrintable(path), qPrintable(detail));
        return false;
    }
    // A file of an older version gets the tables added since; one that cannot is still used.
    if (!createLaterTables(file, db->connection(), &detail))
        qWarning("cannot add the newer tables to %s: %s", qPrintable(path), qPrintable(detail));
    m_files[slot(file)] = std::move(db);
    return true;
}

} // namespace velmar
