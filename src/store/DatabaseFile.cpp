#include "DatabaseFile.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace velmar {

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("velmar-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

DatabaseFile::DatabaseFile(const QString &path)
    : m_path(path)
    , m_connectionName(nextConnectionName())
{
}

DatabaseFile::~DatabaseFile()
{
    close();
}

bool DatabaseFile::open(QString *error)
{
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (db.isOpen())
        return true;
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery pragma(db);
    for (const char *statement : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
        if (!pragma.exec(QString::fromLatin1(statement))) {
            if (error)
                *error = pragma.lastError().text();
            db.close();
            return false;
        }
    }
    return true;
}

void DatabaseFile::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase DatabaseFile::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

Transaction::Transaction(const QSqlDatabase &db)
    : m_db(db)
{
    m_active = m_db.transaction();
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (m_db.commit())
        return true;
    m_db.rollback();
    return false;
}

QString Transaction::lastError() const
{
    return m_db.lastError().text();
}

} // namespace velmar
