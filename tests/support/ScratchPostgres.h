#pragma once

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QtTest>

namespace velmar::test {

// Tests on the shared database run only where a throwaway server is given: scripts/test.sh
// starts one with pg_virtualenv (which sets PGHOST, PGPORT, PGUSER and PGPASSWORD) and sets
// VELMAR_TEST_POSTGRES, so that a server in a developer's own environment is never touched.
#define REQUIRE_POSTGRES()                                                                                     \
    do {                                                                                                       \
        if (!qEnvironmentVariableIsSet("VELMAR_TEST_POSTGRES"))                                                \
            QSKIP("no PostgreSQL server given: run under pg_virtualenv with VELMAR_TEST_POSTGRES=1 "          \
                  "(scripts/test.sh does)");                                                                   \
    } while (false)

// The suite's main: as a screen test's, and when no server is given (every case skipped) the
// status ctest reads as "skipped" (SKIP_RETURN_CODE), never as passed.
inline constexpr int kSkippedStatus = 77;
#define VELMAR_POSTGRES_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char *argv[])                                                                           \
    {                                                                                                          \
        QApplication app(argc, argv);                                                                          \
        velmar::setUpPersianApplication(app);                                                                  \
        TestClass test;                                                                                        \
        const int status = QTest::qExec(&test, argc, argv);                                                    \
        return status == 0 && !qEnvironmentVariableIsSet("VELMAR_TEST_POSTGRES") ? velmar::test::kSkippedStatus \
                                                                                 : status;                     \
    }

// An empty database of its own on that server, dropped again at the end; its URL leaves host,
// port, user and password to the environment.
class ScratchPostgres
{
public:
    ScratchPostgres()
    {
        static QAtomicInt counter;
        m_name = QStringLiteral("velmar_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
        m_ok = admin(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_name));
    }
    ~ScratchPostgres() { admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)); }
    ScratchPostgres(const ScratchPostgres &) = delete;
    ScratchPostgres &operator=(const ScratchPostgres &) = delete;

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }
    const QString &name() const { return m_name; }
    QString url() const { return QStringLiteral("postgresql:///") + m_name; }

    // Runs statements on the database itself (a test's own changes behind the program's back,
    // another workstation's notices), from a connection of the test's own.
    bool exec(const QString &sql)
    {
        return on(m_name, sql);
    }
    // On the server as a whole (roles, settings); value gets the first cell of the answer.
    bool admin(const QString &sql, QString *value = nullptr) { return on(QStringLiteral("postgres"), sql, value); }

private:
    bool on(const QString &database, const QString &sql, QString *value = nullptr)
    {
        const QString connection = QStringLiteral("scratch-postgres-") + database;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::contains(connection)
                                  ? QSqlDatabase::database(connection, false)
                                  : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(sql);
                if (!ok)
                    m_error = q.lastError().text();
                else if (value)
                    *value = q.next() ? q.value(0).toString() : QString();
            } else {
                m_error = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    QString m_name;
    bool m_ok = false;
    QString m_error;
};

} // namespace velmar::test
