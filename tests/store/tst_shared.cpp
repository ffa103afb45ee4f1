#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/store/SharedDatabase.h"
#include "core/subjects/NameListModel.h"
#include "core/subjects/Registration.h"
#include "core/subjects/SubjectTableModel.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "ProcessChecks.h"
#include "ScratchPostgres.h"
#include "TestFolder.h"
#include "TestSubjects.h"
#include "screens/capture/TestScreen.h"
#include "screens/reports/ChartScreen.h"
#include "screens/scoring/KeyingScreen.h"
#include "screens/settings/SharedDatabasePanel.h"
#include "screens/subjects/LookupScreen.h"

#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::Run;
using velmar::test::ScratchPostgres;
using velmar::test::TestFolder;
using velmar::test::run;

namespace {

// A command given no --data keeps its workstation files in a scratch folder, never beside the
// built program (its portable folder).
Run cli(const QStringList &arguments)
{
    static const TestFolder anyWorkstation;
    if (arguments.contains(u"--data"_s))
        return run(QStringLiteral(VELMAR_CLI_PATH), arguments);
    return run(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, anyWorkstation.path()} + arguments);
}

QStringList subject(const QString &first, const QString &group = u"C"_s)
{
    return {u"register"_s, u"--first"_s, first, u"--last"_s, u"کريمي"_s, u"--sex"_s, u"مرد"_s, u"--age"_s, u"40"_s,
            u"--marital"_s, u"مجرد"_s, u"--education"_s, u"ديپلم"_s, u"--group"_s, group,
            u"--date"_s, u"1403/01/06"_s, u"--time"_s, u"09:05:07"_s};
}

const QString kSheet = u"123451234512345123451234512345123451234512345123451234512345"_s;

} // namespace

class SharedDatabaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addresses_data();
    void addresses();
    void initOnceAndCheckTheSchema();
    void commandsOnTheSharedDatabase();
    void lookupListsReadAsFromTheFiles();
    void fourWorkstationsRegisterAtOnce();
    void backupRestoresIntoAWorkstationAndBack();
    void copiedFolderExportsTheSameCsv();
    void copyRefusesDuplicateCodesAndAFilledDatabase();
    void normTablesTravelWithBackupsAndAnOlderSchemaIsUpgraded();
    void desktopProgramOnTheSharedDatabase();
    void certificatePathSurvivesTheAddress();
    void encryptionChosenInThePanel();
    void stationShownAndARoleThatOnlyReads();
    void startUpOffersAWayBack();
    void twoReceptionistsOneCode();
    void chartOfASubjectDeletedElsewhere();
    void noticesRefreshOpenScreens();
};

void SharedDatabaseTest::addresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("refusal"); // a word of the message

    QTest::newRow("all parts") << u"postgresql://clinic@server.local:5433/velmar?sslmode=require"_s << true
                               << u"server.local"_s << 5433 << u"velmar"_s << u"clinic"_s << QString();
    QTest::newRow("all from the environment") << u"postgresql://"_s << true << QString() << -1 << QString() << QString()
                                              << QString();
    QTest::newRow("database only") << u"postgres:///velmar"_s << true << QString() << -1 << u"velmar"_s << QString()
                                   << QString();
    QTest::newRow("password") << u"postgresql://clinic:secret@server/velmar"_s << false << QString() << 0 << QString()
                              << QString() << u"PGPASSWORD"_s;
    QTest::newRow("empty password") << u"postgresql://clinic:@server/velmar"_s << false << QString() << 0 << QString()
                                    << QString() << u"pgpass"_s;
    QTest::newRow("password parameter") << u"postgresql://server/velmar?password=secret"_s << false << QString() << 0
                                        << QString() << QString() << u"PGPASSWORD"_s;
    QTest::newRow("other parameter") << u"postgresql://server/velmar?options=-c%20x"_s << false << QString() << 0
                                     << QString() << QString() << u"sslmode"_s;
    QTest::newRow("unknown ssl mode") << u"postgresql://server/velmar?sslmode=maybe"_s << false << QString() << 0
                                      << QString() << QString() << u"sslmode"_s;
    QTest::newRow("other scheme") << u"mysql://server/velmar"_s << false << QString() << 0 << QString() << QString()
                                  << u"postgresql://HOST"_s;
    QTest::newRow("no slashes") << u"postgresql:velmar"_s << false << QString() << 0 << QString() << QString()
                                << u"postgresql://HOST"_s;
    // The clinic's certificate authority: the path of a regular file, and no other parameter.
    const QString regularFile = QCoreApplication::applicationFilePath();
    QTest::newRow("certificate authority") << u"postgresql://server/velmar?sslmode=verify-full&sslrootcert="_s + regularFile
                                           << true << u"server"_s << -1 << u"velmar"_s << QString() << QString();
    QTest::newRow("certificate folder") << u"postgresql://server/velmar?sslmode=verify-full&sslrootcert=/tmp"_s << false
                                        << QString() << 0 << QString() << QString() << u"sslrootcert"_s;
    QTest::newRow("relative certificate") << u"postgresql://server/velmar?sslrootcert=ca.crt"_s << false << QString() << 0
                                          << QString() << QString() << u"sslrootcert"_s;
    QTest::newRow("missing certificate") << u"postgresql://server/velmar?sslrootcert=/nonexistent/ca.crt"_s << false
                                         << QString() << 0 << QString() << QString() << u"sslrootcert"_s;
    QTest::newRow("certificate and another") << u"postgresql://server/velmar?sslrootcert="_s + regularFile
                                                    + u"&sslkey=/tmp/key"_s
                                             << false << QString() << 0 << QString() << QString() << u"sslmode"_s;
}

void SharedDatabaseTest::addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QString message;
    const std::optional<SharedAddress> address = parseDatabaseUrl(url, &message);
    QCOMPARE(address.has_value(), accepted);
    if (!accepted) {
        QFETCH(QString, refusal);
        QVERIFY2(message.contains(refusal), qPrintable(message));
        // The same refusal from velmar-cli, before anything is opened or made.
        TestFolder folder;
        const Run refused = cli({u"--data"_s, folder.path(), u"--database"_s, url, u"list"_s});
        QCOMPARE(refused.status, 1);
        QCOMPARE(refused.err.trimmed(), message);
        QVERIFY(!QFile::exists(folder.filePath(u"DBTARVO.mdb"_s)));
        return;
    }
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QCOMPARE(address->host, host);
    QCOMPARE(address->port, port);
    QCOMPARE(address->database, database);
    QCOMPARE(address->user, user);
    // What database.ini holds reads back as the same address.
    const std::optional<SharedAddress> again = parseDatabaseUrl(address->url(), &message);
    QVERIFY2(again, qPrintable(address->url()));
    QCOMPARE(again->url(), address->url());
}

void SharedDatabaseTest::initOnceAndCheckTheSchema()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    TestFolder folder;

    // Not made yet: not our database, and nothing is made in the folder's place.
    DataStore early(folder.path());
    early.chooseDatabase(database.url());
    QVERIFY(!early.open());
    QCOMPARE(early.sharedProblem(), SharedProblem::NotOurs);
    QVERIFY(early.errorMessage().contains(u"database init"_s));

    Run made = cli({u"--database"_s, database.url(), u"database"_s, u"init"_s});
    QCOMPARE(made.status, 0);
    made = cli({u"--database"_s, database.url(), u"database"_s, u"init"_s});
    QCOMPARE(made.status, 1); // never twice
    QVERIFY(!made.err.isEmpty());

    // database.ini chooses it for the program and the CLI alike.
    QString error;
    QVERIFY(writeDatabaseIni(folder.path(), *parseDatabaseUrl(database.url(), &error), &error));
    {
        DataStore store(folder.path());
        QVERIFY2(store.open(), qPrintable(store.errorMessage()));
        QVERIFY(store.isShared());
        QCOMPARE(RecordSet(store, u"QU"_s).count(), 60);
        QCOMPARE(RecordSet(store, u"PPP"_s).count(), 49);
        QCOMPARE(RecordSet(store, u"Theme"_s).count(), 1);
        // The scratch table stays in the folder.
        QVERIFY(QFile::exists(folder.filePath(u"Logo.skn"_s)));
        QVERIFY(!QFile::exists(folder.filePath(u"DBTARVO.mdb"_s)));
    }

    // An older schema is named as such; no silent migration.
    QVERIFY(database.exec(u"UPDATE velmar_schema SET version = 0"_s));
    DataStore older(folder.path());
    QVERIFY(!older.open());
    QCOMPARE(older.sharedProblem(), SharedProblem::OlderSchema);
    const Run refused = cli({u"--data"_s, folder.path(), u"list"_s});
    QCOMPARE(refused.status, 3);
    QVERIFY2(refused.err.contains(u"قديمي"_s), qPrintable(refused.err));

    // A server that is not there.
    DataStore away(folder.path());
    away.chooseDatabase(u"postgresql://127.0.0.1:1/velmar"_s);
    QVERIFY(!away.open());
    QCOMPARE(away.sharedProblem(), SharedProblem::Unreachable);
}

void SharedDatabaseTest::commandsOnTheSharedDatabase()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    TestFolder folder;
    const QStringList shared{u"--data"_s, folder.path(), u"--database"_s, database.url()};
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);

    QCOMPARE(cli(shared + subject(u"علي"_s)).out, u"1\n"_s);
    QCOMPARE(cli(shared + subject(u"رضا"_s) + QStringList{u"--code"_s, u"a1"_s}).out, u"a1\n"_s);
    // Codes are one under ASCII case, as in the files.
    Run run = cli(shared + subject(u"حسن"_s) + QStringList{u"--code"_s, u"A1"_s});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردديگري با اين کد ثبت شده"_s);
    QCOMPARE(cli(shared + subject(u"سارا"_s, u"B"_s)).out, u"2\n"_s);

    // Stored order, and the group compared as the lookup screen does.
    run = cli(shared + QStringList{u"list"_s});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.trimmed().split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith(u"1\t"_s));
    QVERIFY(lines.at(1).startsWith(u"a1\t"_s));
    QVERIFY(lines.at(2).startsWith(u"2\t"_s));
    QCOMPARE(cli(shared + QStringList{u"list"_s, u"--group"_s, u"b"_s}).out.trimmed().split(u'\n').size(), 1);

    QCOMPARE(cli(shared + QStringList{u"answers"_s, u"A1"_s, kSheet}).status, 0);
    QCOMPARE(cli(shared + QStringList{u"answers"_s, u"a1"_s}).out.trimmed(), kSheet);
    run = cli(shared + QStringList{u"score"_s, u"a1"_s, u"--json"_s});
    QCOMPARE(run.status, 0);
    // The same scores as on the folder's own files.
    TestFolder local;
    const QStringList own{u"--data"_s, local.path()};
    cli(own + subject(u"رضا"_s) + QStringList{u"--code"_s, u"a1"_s});
    cli(own + QStringList{u"answers"_s, u"a1"_s, kSheet});
    QCOMPARE(run.out, cli(own + QStringList{u"score"_s, u"a1"_s, u"--json"_s}).out);

    // The clinic's own norms, one transaction with their source, read back by every workstation.
    QFile norms(folder.filePath(u"norms.csv"_s));
    QVERIFY(norms.open(QIODevice::WriteOnly));
    norms.write("Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF\n");
    for (int raw = 0; raw <= 48; ++raw)
        norms.write(QByteArray::number(raw) + QByteArray(",").append(QByteArray::number(10 + raw)).repeated(10) + "\n");
    norms.close();
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"import"_s, norms.fileName(), u"--source"_s, u"مرکز"_s}).status, 0);
    TestFolder other;
    run = cli({u"--data"_s, other.path(), u"--database"_s, database.url(), u"norms"_s, u"show"_s});
    QVERIFY2(run.out.contains(u"مرکز"_s) && run.out.contains(u"58"_s), qPrintable(run.out));

    QCOMPARE(cli(shared + QStringList{u"interpret"_s, u"a1"_s, u"--save"_s}).status, 0);
    QCOMPARE(cli(shared + QStringList{u"delete"_s, u"A1"_s, u"--yes"_s}).status, 0);
    DataStore store(folder.path());
    store.chooseDatabase(database.url());
    QVERIFY2(store.open(), qPrintable(store.errorMessage()));
    for (const QString &table : {u"Answer"_s, u"Otherr"_s}) {
        RecordSet rows(store, table);
        rows.select(u"Code"_s, u"a1"_s);
        QCOMPARE(rows.count(), 0); // deleted together with the subject
    }
    QCOMPARE(RecordSet(store, u"IDE"_s).count(), 2);

}

void SharedDatabaseTest::lookupListsReadAsFromTheFiles()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);

    // The same registrations on the files and on the shared database; the lookup screen's grid
    // and name lists read the same from both.
    const auto snapshot = [](DataStore &store) {
        const QStringList names{u"Ali"_s, u"مريم"_s, u"ali"_s, u"مي\u200Cنا"_s, u"ميکا"_s, u"علي"_s, u"علی"_s};
        for (int i = 0; i < 300; ++i) {
            SubjectDetails details = velmar::test::testSubject(QString(), i % 3 ? u"زن"_s : u"مرد"_s,
                                                               i % 4 ? u"B"_s : u"C"_s);
            details.firstName = names.at(i % names.size());
            const RegistrationResult result = registerSubject(store, details, CodeSource::ProposeNext);
            if (!result.stored())
                return QStringList{u"not stored: "_s + result.error};
        }
        QStringList seen;
        RecordSet subjects(store, u"IDE"_s);
        subjects.selectFolded(u"Group"_s, u"c"_s);
        SubjectTableModel grid;
        grid.show(subjects);
        seen << QString::number(grid.rowCount());
        for (int row : {0, 1, grid.rowCount() / 2, grid.rowCount() - 1})
            seen << grid.data(grid.index(row, 0), Qt::DisplayRole).toString()
                        + grid.data(grid.index(row, 1), Qt::DisplayRole).toString();
        NameListModel firstNames(store, u"FName"_s);
        QString error;
        if (!firstNames.load(&error))
            return QStringList{error};
        for (int row = 0; row < firstNames.rowCount(); ++row)
            seen << firstNames.data(firstNames.index(row, 0), Qt::DisplayRole).toString();
        subjects.selectFolded(u"FName"_s, u"علي"_s); // yeh forms folded, as the lookup screen types them
        seen << QString::number(subjects.count());
        return seen;
    };
    TestFolder files, folder;
    DataStore own(files.path());
    QVERIFY(own.open());
    DataStore shared(folder.path());
    shared.chooseDatabase(database.url());
    QVERIFY2(shared.open(), qPrintable(shared.errorMessage()));
    const QStringList fromFiles = snapshot(own);
    QVERIFY2(fromFiles.size() > 6, qPrintable(fromFiles.join(u' ')));
    QCOMPARE(snapshot(shared), fromFiles);
}

void SharedDatabaseTest::fourWorkstationsRegisterAtOnce()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);

    // Four workstations, each its own folder, each registering in a loop with no code given.
    constexpr int kWorkstations = 4;
    constexpr int kEach = 15;
    std::vector<TestFolder> folders(kWorkstations);
    const QString script = u"cli=$0 data=$1 url=$2; shift 2; for i in $(seq %1); do "
                           "\"$cli\" --data \"$data\" --database \"$url\" \"$@\" || exit 1; done"_s.arg(kEach);
    QList<QProcess *> loops;
    for (const TestFolder &folder : folders) {
        auto *loop = new QProcess(this);
        loop->start(u"sh"_s, QStringList{u"-c"_s, script, QStringLiteral(VELMAR_CLI_PATH), folder.path(), database.url()}
                                 + subject(u"علي"_s));
        loops << loop;
    }
    for (QProcess *loop : std::as_const(loops))
        loop->waitForFinished(300000);
    QStringList codes;
    for (QProcess *loop : std::as_const(loops)) {
        QCOMPARE(loop->state(), QProcess::NotRunning);
        QVERIFY2(loop->exitCode() == 0, loop->readAllStandardError().constData());
        codes += QString::fromUtf8(loop->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    QCOMPARE(codes.size(), kWorkstations * kEach);
    QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()).size(), kWorkstations * kEach); // none twice
    DataStore store(folders.front().path());
    store.chooseDatabase(database.url());
    QVERIFY2(store.open(), qPrintable(store.errorMessage()));
    QCOMPARE(RecordSet(store, u"IDE"_s).count(), kWorkstations * kEach); // none lost
    QCOMPARE(RecordSet(store, u"Answer"_s).count(), kWorkstations * kEach);
}

void SharedDatabaseTest::backupRestoresIntoAWorkstationAndBack()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    TestFolder folder;
    const QStringList shared{u"--data"_s, folder.path(), u"--database"_s, database.url()};
    QCOMPARE(cli(shared + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(shared + subject(u"مي‌نا"_s) + QStringList{u"--code"_s, u"b7"_s}).status, 0);
    QCOMPARE(cli(shared + QStringList{u"answers"_s, u"b7"_s, kSheet}).status, 0);
    const QString listed = cli(shared + QStringList{u"list"_s, u"--json"_s}).out;

    // A workstation's subjects file: it passes the checks of a restore into a fresh folder.
    const QString plain = folder.filePath(u"shared.mdbB"_s);
    Run run = cli(shared + QStringList{u"backup"_s, plain});
    QCOMPARE(run.status, 0);
    TestFolder fresh;
    const QStringList own{u"--data"_s, fresh.path()};
    run = cli(own + QStringList{u"restore"_s, plain, u"--yes"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(own + QStringList{u"list"_s, u"--json"_s}).out, listed);
    QCOMPARE(cli(own + QStringList{u"answers"_s, u"b7"_s}).out.trimmed(), kSheet);

    // Encrypted, and back into the shared database over a later registration.
    folder.write(u"pass"_s, "a long clinic passphrase\n");
    const QString encrypted = folder.filePath(u"encrypted.mdbB"_s);
    QCOMPARE(cli(shared + QStringList{u"backup"_s, encrypted, u"--encrypt"_s, u"--passphrase-file"_s, folder.filePath(u"pass"_s)})
                 .status,
             0);
    QCOMPARE(cli(shared + subject(u"سارا"_s)).status, 0);
    run = cli(shared + QStringList{u"restore"_s, encrypted, u"--yes"_s, u"--passphrase-file"_s, folder.filePath(u"pass"_s)});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(shared + QStringList{u"list"_s, u"--json"_s}).out, listed);
    // What it replaced is kept in Back, three subjects.
    const QString kept = run.out.trimmed().section(u'\n', -1);
    QVERIFY2(QFile::exists(kept) && kept.startsWith(folder.filePath(u"Back"_s)), qPrintable(kept));
    TestFolder safety;
    QCOMPARE(cli({u"--data"_s, safety.path(), u"restore"_s, kept, u"--yes"_s}).status, 0);
    QCOMPARE(cli({u"--data"_s, safety.path(), u"list"_s}).out.trimmed().split(u'\n').size(), 3);

    // Refused while another workstation is writing; nothing replaced.
    DataStore writer(fresh.path());
    writer.chooseDatabase(database.url());
    QVERIFY2(writer.open(), qPrintable(writer.errorMessage()));
    {
        Transaction writing(writer.connection(StoreFile::Subjects));
        QVERIFY(writing.isActive());
        run = cli(shared + QStringList{u"restore"_s, kept, u"--yes"_s});
        QCOMPARE(run.status, 1);
    }
    QCOMPARE(cli(shared + QStringList{u"list"_s, u"--json"_s}).out, listed);
}

void SharedDatabaseTest::copiedFolderExportsTheSameCsv()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);

    TestFolder folder;
    const QStringList own{u"--data"_s, folder.path()};
    const QStringList names{u"علي"_s, u"سارا"_s, u"مي‌نا"_s, u"Ali"_s};
    for (const QString &name : names)
        QCOMPARE(cli(own + subject(name, name == u"سارا"_s ? u"B"_s : u"C"_s)).status, 0);
    QCOMPARE(cli(own + QStringList{u"answers"_s, u"2"_s, kSheet}).status, 0);
    QCOMPARE(cli(own + QStringList{u"answers"_s, u"3"_s, QString(kSheet).replace(u'3', u'-')}).status, 0);
    QCOMPARE(cli(own + QStringList{u"interpret"_s, u"2"_s, u"--save"_s}).status, 0);
    QFile norms(folder.filePath(u"norms.csv"_s));
    QVERIFY(norms.open(QIODevice::WriteOnly));
    norms.write("Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF\n");
    for (int raw = 0; raw <= 48; ++raw)
        norms.write(QByteArray::number(raw) + QByteArray(",").append(QByteArray::number(20 + raw)).repeated(10) + "\n");
    norms.close();
    QCOMPARE(cli(own + QStringList{u"norms"_s, u"import"_s, norms.fileName(), u"--source"_s, u"مرکز"_s}).status, 0);

    const Run copied = cli(own + QStringList{u"database"_s, u"copy"_s, database.url()});
    QCOMPARE(copied.status, 0);
    QCOMPARE(copied.out, u"4 subjects copied\n"_s);

    const QStringList shared{u"--data"_s, folder.path(), u"--database"_s, database.url()};
    for (const QStringList &options : {QStringList{}, QStringList{u"--group"_s, u"c"_s}}) {
        const QString fromFiles = folder.filePath(u"files.csv"_s), fromShared = folder.filePath(u"shared.csv"_s);
        QCOMPARE(cli(own + QStringList{u"export"_s, fromFiles} + options).status, 0);
        QCOMPARE(cli(shared + QStringList{u"export"_s, fromShared} + options).status, 0);
        QCOMPARE(folder.read(u"shared.csv"_s), folder.read(u"files.csv"_s));
    }
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"show"_s}).out, cli(own + QStringList{u"norms"_s, u"show"_s}).out);
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"history"_s}).out, cli(own + QStringList{u"norms"_s, u"history"_s}).out);
    QCOMPARE(cli(shared + QStringList{u"interpret"_s, u"2"_s, u"--saved"_s}).out,
             cli(own + QStringList{u"interpret"_s, u"2"_s, u"--saved"_s}).out);
    QCOMPARE(cli(shared + QStringList{u"list"_s, u"--json"_s}).out, cli(own + QStringList{u"list"_s, u"--json"_s}).out);
}

void SharedDatabaseTest::copyRefusesDuplicateCodesAndAFilledDatabase()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);

    TestFolder folder;
    const QStringList own{u"--data"_s, folder.path()};
    QCOMPARE(cli(own + subject(u"علي"_s) + QStringList{u"--code"_s, u"x7"_s}).status, 0);
    QCOMPARE(cli(own + subject(u"رضا"_s)).status, 0);
    {
        // An older program's file may hold one code twice.
        DataStore store(folder.path());
        QVERIFY(store.open());
        QSqlQuery q(store.connection(StoreFile::Subjects));
        QVERIFY(q.exec(u"INSERT INTO IDE (Code, FName) VALUES ('X7', 'دوم')"_s));
    }
    Run run = cli(own + QStringList{u"database"_s, u"copy"_s, database.url()});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"x7"_s, Qt::CaseInsensitive), qPrintable(run.err));
    const QStringList shared{u"--data"_s, folder.path(), u"--database"_s, database.url()};
    QCOMPARE(cli(shared + QStringList{u"list"_s}).out, QString()); // nothing copied

    // Into a database that has subjects already: refused, nothing changed.
    QCOMPARE(cli(shared + subject(u"سارا"_s)).status, 0);
    TestFolder clean;
    QCOMPARE(cli(QStringList{u"--data"_s, clean.path()} + subject(u"رضا"_s)).status, 0);
    run = cli({u"--data"_s, clean.path(), u"database"_s, u"copy"_s, database.url()});
    QCOMPARE(run.status, 1);
    QCOMPARE(cli(shared + QStringList{u"list"_s}).out.trimmed().split(u'\n').size(), 1);

    // Into a database never made ready.
    ScratchPostgres empty;
    QVERIFY(empty.ok());
    run = cli({u"--data"_s, clean.path(), u"database"_s, u"copy"_s, empty.url()});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(u"database init"_s), qPrintable(run.err));
}

namespace {

QString writeNorms(const TestFolder &folder, const QString &name, int shift)
{
    QFile norms(folder.filePath(name));
    if (!norms.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(name));
    norms.write("Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF\n");
    for (int raw = 0; raw <= 48; ++raw)
        norms.write(QByteArray::number(raw) + QByteArray(",").append(QByteArray::number(raw + shift)).repeated(10) + "\n");
    return norms.fileName();
}

QStringList lines(const Run &run)
{
    return run.out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// The history of norm tables on the shared database: every workstation sees and changes one
// history; backups carry it both ways, the backup's table put in use in the restore's own
// transaction; a database of the version before is told apart and upgraded, keeping its table.
void SharedDatabaseTest::normTablesTravelWithBackupsAndAnOlderSchemaIsUpgraded()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    TestFolder folder, other;
    const QStringList shared{u"--data"_s, folder.path(), u"--database"_s, database.url()};
    const QStringList elsewhere{u"--data"_s, other.path(), u"--database"_s, database.url()};
    QCOMPARE(cli(shared + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"import"_s, writeNorms(folder, u"a.csv"_s, 100), u"--source"_s, u"مرکز"_s})
                 .status,
             0);
    QStringList history = lines(cli(elsewhere + QStringList{u"norms"_s, u"history"_s}));
    QCOMPARE(history.size(), 2);
    QVERIFY(history.at(0).startsWith(u"1\t-\t-\t49\t"_s) && history.at(1).startsWith(u"2\t*\t"_s));
    QCOMPARE(cli(elsewhere + QStringList{u"norms"_s, u"use"_s, u"1"_s}).status, 0);
    QVERIFY(cli(shared + QStringList{u"norms"_s, u"show"_s}).out.startsWith(u"هنجار موقت: "_s));
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"use"_s, u"2"_s}).status, 0);
    QCOMPARE(cli(shared + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0);
    QCOMPARE(cli(shared + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0); // its record updated, not doubled
    const QString clinicNorms = cli(shared + QStringList{u"norms"_s, u"show"_s}).out;

    // Out to a fresh workstation: asked, and the shared table taken.
    const QString backup = folder.filePath(u"shared.mdbB"_s);
    QCOMPARE(cli(shared + QStringList{u"backup"_s, backup}).status, 0);
    TestFolder fresh;
    const QStringList own{u"--data"_s, fresh.path()};
    QCOMPARE(cli(own + QStringList{u"restore"_s, backup, u"--yes"_s}).status, 2);
    Run run = cli(own + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"backup"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(own + QStringList{u"norms"_s, u"show"_s}).out, clinicNorms);
    QCOMPARE(cli(own + QStringList{u"norms"_s, u"history"_s}).out, cli(shared + QStringList{u"norms"_s, u"history"_s}).out);

    // Back in, from a workstation that went on to a third table.
    QCOMPARE(cli(own + QStringList{u"norms"_s, u"import"_s, writeNorms(fresh, u"c.csv"_s, 50), u"--source"_s, u"سوم"_s})
                 .status,
             0);
    const QString third = cli(own + QStringList{u"norms"_s, u"show"_s}).out;
    const QString returned = fresh.filePath(u"returned.mdbB"_s);
    QCOMPARE(cli(own + QStringList{u"backup"_s, returned}).status, 0);
    QCOMPARE(cli(shared + QStringList{u"restore"_s, returned, u"--yes"_s}).status, 2);
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"show"_s}).out, clinicNorms); // nothing changed
    run = cli(shared + QStringList{u"restore"_s, returned, u"--yes"_s, u"--norms"_s, u"backup"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(elsewhere + QStringList{u"norms"_s, u"show"_s}).out, third);
    history = lines(cli(elsewhere + QStringList{u"norms"_s, u"history"_s}));
    QCOMPARE(history.size(), 3);
    QVERIFY(history.at(2).startsWith(u"3\t*\t"_s) && history.at(2).endsWith(u"هنجار: سوم"_s));

    // A database of the version before: refused with the way out, upgraded once.
    QVERIFY(database.exec(u"DROP TABLE \"NormHistory\", \"InterpretationNorms\""_s));
    QVERIFY(database.exec(u"UPDATE velmar_schema SET version = 1"_s));
    run = cli(shared + QStringList{u"list"_s});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(u"database upgrade"_s), qPrintable(run.err));
    run = cli({u"--database"_s, database.url(), u"database"_s, u"upgrade"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(lines(cli(shared + QStringList{u"norms"_s, u"history"_s})), QStringList{u"1\t*\t-\t49\tهنجار: سوم"_s});
    QCOMPARE(cli(shared + QStringList{u"norms"_s, u"show"_s}).out, third);
    QCOMPARE(cli(shared + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0);
    run = cli({u"--database"_s, database.url(), u"database"_s, u"upgrade"_s});
    QCOMPARE(run.status, 1); // current already
    QVERIFY(!run.err.isEmpty());
}

// The desktop program on a folder whose database.ini names the shared database: it lists what
// another workstation registered, and registers, gives the test, scores and prints there.
void SharedDatabaseTest::desktopProgramOnTheSharedDatabase()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    QCOMPARE(cli(QStringList{u"--database"_s, database.url()} + subject(u"رضا"_s)).out.trimmed(), u"1"_s);

    velmar::test::MainWindowFixture f;
    f.folder.write(u"database.ini"_s, "url=" + database.url().toUtf8() + '\n');
    QVERIFY(f.window->startUp());
    f.window->show();
    QVERIFY(f.store.isShared());
    QCOMPARE(LookupScreen(f.context).grid().rows().size(), 1);

    // Registration on the panel: the next code of the shared list.
    f.control<QPushButton>("Command1")->click();
    QCOMPARE(f.control<QLineEdit>("Text11")->text(), u"2"_s);
    f.control<QLineEdit>("Text6")->setText(u"مريم"_s);
    f.control<QLineEdit>("Text4")->setText(u"احمدي"_s);
    f.control<QLineEdit>("Text5")->setText(u"34"_s);
    f.control<QComboBox>("Combo1")->setCurrentText(u"متأهل"_s);
    f.control<QComboBox>("Combo2")->setCurrentText(u"زن"_s);
    f.control<QComboBox>("Combo3")->setCurrentText(u"B"_s);
    f.control<QLineEdit>("Text7")->setText(u"کارشناسي"_s);
    f.control<QPushButton>("Command8")->click();
    QCOMPARE(f.dialogs.last()->text, u"ذخيره شد"_s);
    QCOMPARE(cli({u"--database"_s, database.url(), u"list"_s}).out.count(u'\n'), 2);

    // The test, answered on its screen.
    {
        TestScreen test(f.context, f.window);
        test.prepareFor(u"2"_s);
        test.show();
        velmar::test::findControl<QPushButton>(&test, "Command1")->click();
        for (int item = 1; item <= 60; ++item) {
            velmar::test::findControl<QAbstractButton>(&test, "Option3")->click();
            velmar::test::findControl<QPushButton>(&test, "CmdNext")->click();
        }
    }
    const Run sheet = cli({u"--database"_s, database.url(), u"answers"_s, u"2"_s});
    QCOMPARE(sheet.out.trimmed().size(), 60);
    QVERIFY2(!sheet.out.contains(u'-'), qPrintable(sheet.out));

    // Scored on the keying screen, printed from the chart.
    KeyingScreen keying(f.context);
    f.dialogs.inputs.enqueue(u"2"_s);
    keying.chooseSubject();
    SubjectChartScreen chart(f.context, keying.chosen());
    chart.show();
    velmar::test::findControl<QPushButton>(&chart, "Cmdprint")->click();
    QCOMPARE(f.dialogs.shownReports.size(), 1);
    const Run scored = cli({u"--database"_s, database.url(), u"score"_s, u"2"_s, u"--json"_s});
    QCOMPARE(scored.status, 0);
    QVERIFY2(scored.out.contains(u"\"raw\""_s), qPrintable(scored.out));
}

namespace {

using velmar::test::MainWindowFixture;
using velmar::test::findControl;

void useSharedDatabase(MainWindowFixture &f, const QString &url)
{
    f.folder.write(u"database.ini"_s, "url=" + url.toUtf8() + '\n');
}

void fillRegistration(MainWindowFixture &f, const QString &first)
{
    f.control<QLineEdit>("Text6")->setText(first);
    f.control<QLineEdit>("Text4")->setText(u"احمدي"_s);
    f.control<QLineEdit>("Text5")->setText(u"34"_s);
    f.control<QComboBox>("Combo1")->setCurrentText(u"متأهل"_s);
    f.control<QComboBox>("Combo2")->setCurrentText(u"زن"_s);
    f.control<QComboBox>("Combo3")->setCurrentText(u"B"_s);
    f.control<QLineEdit>("Text7")->setText(u"کارشناسي"_s);
}

QStringList listedCodes(const QString &url)
{
    QStringList codes;
    for (const QString &line : cli({u"--database"_s, url, u"list"_s}).out.split(u'\n', Qt::SkipEmptyParts))
        codes << line.section(u'\t', 0, 0);
    return codes;
}

// Whether the store's own connection to the server is encrypted.
bool encrypted(const DataStore &store)
{
    QSqlQuery q(store.connection(StoreFile::Subjects));
    return q.exec(u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s) && q.next() && q.value(0).toBool();
}

bool openssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(u"openssl"_s, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A certificate authority of the clinic's own (NAME.crt and NAME.key in folder).
bool makeAuthority(const QString &folder, const QString &name)
{
    return openssl(folder, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                            u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN="_s + name, u"-keyout"_s, name + u".key"_s,
                            u"-out"_s, name + u".crt"_s});
}

} // namespace

void SharedDatabaseTest::certificatePathSurvivesTheAddress()
{
    // A path with the characters a URL gives meaning to reads back whole from database.ini.
    TestFolder folder;
    const QString name = u"مرکز & ca=1 #%+.crt"_s;
    folder.write(name, "certificate");
    SharedAddress address;
    address.host = u"server"_s;
    address.sslMode = u"verify-full"_s;
    address.sslRootCert = folder.filePath(name);
    QString message;
    const std::optional<SharedAddress> again = parseDatabaseUrl(address.url(), &message);
    QVERIFY2(again, qPrintable(message));
    QCOMPARE(again->sslRootCert, address.sslRootCert);
    QCOMPARE(again->sslMode, address.sslMode);
    QCOMPARE(again->url(), address.url());
    // Qt's driver makes a ';' of its options a blank: such a path would name another file.
    folder.write(u"a;b.crt"_s, "certificate");
    QVERIFY(!acceptableRootCertificate(folder.filePath(u"a;b.crt"_s), &message));
    QVERIFY(message.contains(u"sslrootcert"_s));
}

// The panel's three choices of encryption, against a server with a certificate of the clinic's
// own authority: required by default and really used; the certificate checked against the
// authority chosen (a wrong one refused, nothing written); none only once the user says so.
void SharedDatabaseTest::encryptionChosenInThePanel()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);

    TestFolder keys;
    QVERIFY(makeAuthority(keys.path(), u"clinic"_s) && makeAuthority(keys.path(), u"stranger"_s));
    keys.write(u"server.ext"_s, "subjectAltName=DNS:localhost\n");
    QVERIFY(openssl(keys.path(), {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                                  u"-nodes"_s, u"-subj"_s, u"/CN=localhost"_s, u"-keyout"_s, u"server.key"_s, u"-out"_s,
                                  u"server.csr"_s}));
    QVERIFY(openssl(keys.path(), {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"clinic.crt"_s, u"-CAkey"_s,
                                  u"clinic.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s,
                                  u"-out"_s, u"server.crt"_s}));
    // The server takes its certificate and key from its own folder, owned by its own user.
    QString dataDirectory;
    QVERIFY2(database.admin(u"SHOW data_directory"_s, &dataDirectory), qPrintable(database.error()));
    struct stat owner {};
    QVERIFY(::stat(QFile::encodeName(dataDirectory).constData(), &owner) == 0);
    for (const QString &file : {u"server.crt"_s, u"server.key"_s}) {
        const QString placed = dataDirectory + u"/velmar-test-"_s + file;
        QFile::remove(placed);
        QVERIFY(QFile::copy(keys.filePath(file), placed));
        QVERIFY(::chown(QFile::encodeName(placed).constData(), owner.st_uid, owner.st_gid) == 0);
        QVERIFY(QFile::setPermissions(placed, QFile::ReadOwner | QFile::WriteOwner));
    }
    const auto tlsOff = qScopeGuard([&database] {
        database.admin(u"ALTER SYSTEM RESET ssl"_s);
        database.admin(u"SELECT pg_reload_conf()"_s);
    });
    QVERIFY(database.admin(u"ALTER SYSTEM SET ssl_cert_file = '%1/velmar-test-server.crt'"_s.arg(dataDirectory)));
    QVERIFY(database.admin(u"ALTER SYSTEM SET ssl_key_file = '%1/velmar-test-server.key'"_s.arg(dataDirectory)));
    QVERIFY(database.admin(u"ALTER SYSTEM SET ssl = on"_s));
    QVERIFY(database.admin(u"SELECT pg_reload_conf()"_s));
    QString message;
    const SharedAddress required = *parseDatabaseUrl(database.url() + u"?sslmode=require"_s, &message);
    QTRY_VERIFY_WITH_TIMEOUT(probeSharedDatabase(required, {}, &message) == SharedProblem::None, 20000);

    MainWindowFixture f;
    QVERIFY(f.window->startUp());
    auto *panel = f.window->findChild<SharedDatabasePanel *>();
    panel->open();
    f.control<QLineEdit>("TxtDbName")->setText(database.name());
    auto *encryption = f.control<QComboBox>("CboDbTls");
    QCOMPARE(encryption->currentText(), u"الزامي"_s); // the default
    QVERIFY(!f.control<QPushButton>("CmdDbCa")->isEnabled());
    f.control<QPushButton>("CmdDbSave")->click();
    QCOMPARE(readDatabaseIni(f.folder.path()), database.url() + u"?sslmode=require"_s);
    {
        DataStore store(f.folder.path());
        QVERIFY2(store.open(), qPrintable(store.errorMessage()));
        QVERIFY(encrypted(store));
    }

    // The certificate checked: a folder is no certificate; a stranger's authority is refused by
    // the check and nothing is written; the clinic's passes.
    encryption->setCurrentIndex(1);
    QCOMPARE(encryption->currentText(), u"بررسي گواهي"_s);
    QVERIFY(f.control<QPushButton>("CmdDbCa")->isEnabled());
    f.dialogs.fileNames.enqueue(keys.path());
    f.control<QPushButton>("CmdDbCa")->click();
    QVERIFY(f.control<QLineEdit>("TxtDbCa")->text().isEmpty());
    QVERIFY2(f.dialogs.last()->text.contains(u"sslrootcert"_s), qPrintable(f.dialogs.last()->text));
    f.dialogs.fileNames.enqueue(keys.filePath(u"stranger.crt"_s));
    f.control<QPushButton>("CmdDbCa")->click();
    f.control<QPushButton>("CmdDbSave")->click();
    QCOMPARE(f.dialogs.last()->icon, Dialogs::Icon::Critical);
    QCOMPARE(readDatabaseIni(f.folder.path()), database.url() + u"?sslmode=require"_s);
    f.dialogs.fileNames.enqueue(keys.filePath(u"clinic.crt"_s));
    f.control<QPushButton>("CmdDbCa")->click();
    f.control<QPushButton>("CmdDbSave")->click();
    QCOMPARE(f.dialogs.last()->text, u"تغييرات با موفقيت ذخيره شد"_s);
    const std::optional<SharedAddress> verified = parseDatabaseUrl(readDatabaseIni(f.folder.path()), &message);
    QVERIFY2(verified, qPrintable(message));
    QCOMPARE(verified->sslMode, u"verify-full"_s);
    QCOMPARE(verified->sslRootCert, keys.filePath(u"clinic.crt"_s));
    {
        DataStore store(f.folder.path());
        QVERIFY2(store.open(), qPrintable(store.errorMessage()));
        QVERIFY(encrypted(store));
    }
    // Opened again, the panel shows what it wrote.
    panel->hide();
    panel->open();
    QCOMPARE(encryption->currentText(), u"بررسي گواهي"_s);
    QCOMPARE(f.control<QLineEdit>("TxtDbCa")->text(), keys.filePath(u"clinic.crt"_s));

    // None: warned, and written only once the user says so.
    encryption->setCurrentIndex(2);
    QVERIFY(f.control<QLabel>("LblDbStatus")->text().contains(u"بدون رمزنگاري"_s));
    f.control<QPushButton>("CmdDbSave")->click();
    QCOMPARE(f.dialogs.last()->buttons, Dialogs::Buttons::YesNoSafe);
    QCOMPARE(verified->url(), readDatabaseIni(f.folder.path()));
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    f.control<QPushButton>("CmdDbSave")->click();
    QCOMPARE(readDatabaseIni(f.folder.path()), database.url() + u"?sslmode=disable"_s);
    DataStore plain(f.folder.path());
    QVERIFY2(plain.open(), qPrintable(plain.errorMessage()));
    QVERIFY(!encrypted(plain));
}

// The main window says which shared database it works on; a role that may only read is told
// so, and no screen offers it a write.
void SharedDatabaseTest::stationShownAndARoleThatOnlyReads()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    const QString reader = u"velmar_reader_%1"_s.arg(QCoreApplication::applicationPid());
    QVERIFY2(database.admin(u"CREATE ROLE %1 LOGIN PASSWORD 'only reads'"_s.arg(reader)), qPrintable(database.error()));
    const auto dropReader = qScopeGuard([&database, reader] {
        database.exec(u"DROP OWNED BY %1"_s.arg(reader));
        database.admin(u"DROP ROLE %1"_s.arg(reader));
    });
    QVERIFY(database.exec(u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1"_s.arg(reader)));

    const QString shown = u"پايگاه داده مشترک: \u200E%1\u200E روي \u200Elocalhost\u200E"_s.arg(database.name());
    {
        MainWindowFixture f;
        useSharedDatabase(f, database.url());
        QVERIFY(f.window->startUp());
        QCOMPARE(f.window->windowTitle(), u"VELMAR — "_s + shown);
        QCOMPARE(f.control<QLabel>("LblShared")->text(), shown);
        QVERIFY(f.control<QLabel>("LblShared")->isVisibleTo(f.window));
        for (const QString &name : MainWindow::writeButtons())
            QVERIFY2(f.control<QPushButton>(name.toLatin1().constData())->isEnabled(), qPrintable(name));
    }
    MainWindowFixture f;
    useSharedDatabase(f, u"postgresql://%1@localhost/%2"_s.arg(reader, database.name()));
    f.dialogs.inputs.enqueue(u"only reads"_s); // should the server ask for the password
    QVERIFY(f.window->startUp());
    QCOMPARE(f.control<QLabel>("LblShared")->text(), shown + u" — فقط خواندني"_s);
    QVERIFY(f.window->windowTitle().endsWith(u"فقط خواندني"_s));
    for (const QString &name : MainWindow::writeButtons())
        QVERIFY2(!f.control<QPushButton>(name.toLatin1().constData())->isEnabled(), qPrintable(name));
    f.control<QPushButton>("Command9")->click(); // another panel opened: registration stays off
    QVERIFY(!f.control<QPushButton>("Command1")->isEnabled());
    LookupScreen lookup(f.context);
    QVERIFY(!findControl<QWidget>(&lookup, "Frame1")->isEnabled());
    KeyingScreen keying(f.context);
    QVERIFY(!findControl<QPushButton>(&keying, "Command8")->isEnabled());
}

// A shared database that is gone stops no start for good: trying again asks once more, and
// going back to this computer's own files removes database.ini once the user confirms.
void SharedDatabaseTest::startUpOffersAWayBack()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    QVERIFY(database.admin(u"DROP DATABASE %1 WITH (FORCE)"_s.arg(database.name())));
    const QStringList choices{u"تلاش دوباره"_s, u"استفاده از فايل هاي همين رايانه"_s, u"خروج"_s};
    const auto offers = [](const MainWindowFixture &f) {
        qsizetype count = 0;
        for (const auto &shown : f.dialogs.shown)
            count += shown.kind == velmar::test::ScriptedDialogs::Kind::Choice;
        return count;
    };
    {
        MainWindowFixture f;
        useSharedDatabase(f, database.url());
        f.dialogs.choices << 0 << 2; // try again, then leave
        QVERIFY(!f.window->startUp());
        QCOMPARE(offers(f), 2);
        QCOMPARE(f.dialogs.last()->choices, choices);
        QVERIFY2(f.dialogs.last()->text.contains(database.name()), qPrintable(f.dialogs.last()->text));
        QCOMPARE(f.dialogs.endedWith, 3);
        QVERIFY(QFile::exists(f.folder.filePath(u"database.ini"_s)));
    }
    MainWindowFixture f;
    useSharedDatabase(f, database.url());
    f.dialogs.choices << 1 << 1;
    f.dialogs.answers << Dialogs::Answer::No << Dialogs::Answer::Yes; // asked twice: kept, then removed
    QVERIFY(f.window->startUp());
    QCOMPARE(offers(f), 2);
    QVERIFY(!f.dialogs.endedWith);
    QVERIFY(!QFile::exists(f.folder.filePath(u"database.ini"_s)));
    QVERIFY(!f.store.isShared());
    QVERIFY(QFile::exists(f.folder.filePath(u"DBTARVO.mdb"_s)));
}

// Two registration panels propose one code: the second save proposes the next and says so;
// a code the user typed is changed only when they say so; a proposal another workstation takes
// while the panel is open is made anew.
void SharedDatabaseTest::twoReceptionistsOneCode()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    QCOMPARE(cli(QStringList{u"--database"_s, database.url()} + subject(u"رضا"_s)).out, u"1\n"_s);

    MainWindowFixture first, second;
    for (MainWindowFixture *f : {&first, &second}) {
        useSharedDatabase(*f, database.url());
        QVERIFY(f->window->startUp());
        f->window->show();
        f->control<QPushButton>("Command1")->click();
        QCOMPARE(f->control<QLineEdit>("Text11")->text(), u"2"_s);
    }
    fillRegistration(first, u"مريم"_s);
    first.control<QPushButton>("Command8")->click();
    QCOMPARE(first.dialogs.last()->text, u"ذخيره شد"_s);
    fillRegistration(second, u"سارا"_s);
    second.control<QPushButton>("Command8")->click();
    QCOMPARE(second.dialogs.last()->text, u"کد ۲ را همکار ديگري ثبت کرد؛ کد ۳ پيشنهاد شد"_s);
    QCOMPARE(second.control<QLineEdit>("Text11")->text(), u"3"_s);
    QCOMPARE(listedCodes(database.url()), (QStringList{u"1"_s, u"2"_s}));
    second.control<QPushButton>("Command8")->click();
    QCOMPARE(second.dialogs.last()->text, u"ذخيره شد"_s);
    QCOMPARE(listedCodes(database.url()), (QStringList{u"1"_s, u"2"_s, u"3"_s}));

    // A code typed by the user: asked, No by default, and kept; Yes takes the next free one.
    second.control<QPushButton>("Command1")->click();
    fillRegistration(second, u"نرگس"_s);
    second.control<QLineEdit>("Text11")->setText(u"2"_s);
    second.control<QPushButton>("Command8")->click();
    QCOMPARE(second.dialogs.last()->buttons, Dialogs::Buttons::YesNoSafe);
    QVERIFY2(second.dialogs.last()->text.contains(u"۲"_s) && second.dialogs.last()->text.contains(u"۴"_s),
             qPrintable(second.dialogs.last()->text));
    QCOMPARE(second.control<QLineEdit>("Text11")->text(), u"2"_s);
    QCOMPARE(listedCodes(database.url()).size(), 3);
    second.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    second.control<QPushButton>("Command8")->click();
    QCOMPARE(second.dialogs.last()->text, u"ذخيره شد"_s);
    QCOMPARE(listedCodes(database.url()), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    // Open meanwhile: another workstation registers the proposal and tells; it is made anew.
    first.control<QPushButton>("Command1")->click();
    QCOMPARE(first.control<QLineEdit>("Text11")->text(), u"5"_s);
    QCOMPARE(cli(QStringList{u"--database"_s, database.url()} + subject(u"علي"_s)).out, u"5\n"_s);
    QVERIFY(database.exec(u"NOTIFY velmar_changes, 'IDE 5'"_s));
    QTRY_COMPARE(first.control<QLineEdit>("Text11")->text(), u"6"_s);
    QCOMPARE(first.control<QLabel>("LblCodeNote")->text(), u"کد ۵ را همکار ديگري ثبت کرد؛ کد ۶ پيشنهاد شد"_s);
}

// A chart opened for a subject another workstation deleted meanwhile makes no row for it: it
// says so and closes.
void SharedDatabaseTest::chartOfASubjectDeletedElsewhere()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    const QStringList shared{u"--database"_s, database.url()};
    QCOMPARE(cli(shared + subject(u"رضا"_s)).status, 0);
    QCOMPARE(cli(shared + subject(u"سارا"_s)).status, 0);
    QCOMPARE(cli(shared + QStringList{u"answers"_s, u"2"_s, kSheet}).status, 0);

    MainWindowFixture f;
    useSharedDatabase(f, database.url());
    QVERIFY(f.window->startUp());
    KeyingScreen keying(f.context);
    f.dialogs.inputs.enqueue(u"2"_s);
    keying.chooseSubject();
    QCOMPARE(keying.chosenCode(), u"2"_s);
    QCOMPARE(cli(shared + QStringList{u"delete"_s, u"2"_s, u"--yes"_s}).status, 0); // at reception

    SubjectChartScreen chart(f.context, keying.chosen());
    chart.show();
    QTRY_VERIFY(!chart.isVisible());
    QCOMPARE(f.dialogs.last()->text, u"اين آزمودني در رايانه ديگري حذف شده است"_s);
    QCOMPARE(listedCodes(database.url()), QStringList{u"1"_s});
    for (const QString &table : {u"IDE"_s, u"Otherr"_s}) {
        RecordSet rows(f.store, table);
        rows.select(u"Code"_s, u"2"_s);
        QCOMPARE(rows.count(), 0);
    }
}

// Another workstation's notices refresh what is open here: the lookup list shows a subject
// registered there and greys one deleted there; the keying screen's subject takes a change of
// its details, and is greyed once deleted.
void SharedDatabaseTest::noticesRefreshOpenScreens()
{
    REQUIRE_POSTGRES();
    ScratchPostgres database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QCOMPARE(cli({u"--database"_s, database.url(), u"database"_s, u"init"_s}).status, 0);
    const QStringList shared{u"--database"_s, database.url()};
    for (const QString &name : {u"رضا"_s, u"سارا"_s, u"مريم"_s})
        QCOMPARE(cli(shared + subject(name)).status, 0);
    QCOMPARE(cli(shared + QStringList{u"answers"_s, u"2"_s, kSheet}).status, 0);

    MainWindowFixture f;
    useSharedDatabase(f, database.url());
    QVERIFY(f.window->startUp());
    LookupScreen lookup(f.context);
    lookup.show();
    const SubjectTableModel &grid = lookup.grid();
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), u"1"_s);

    QCOMPARE(cli(shared + subject(u"علي"_s)).status, 0);
    QVERIFY(database.exec(u"NOTIFY velmar_changes, 'IDE 4'"_s));
    QTRY_COMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.data(grid.index(3, 1), Qt::DisplayRole).toString(), u"علي"_s);

    QCOMPARE(cli(shared + QStringList{u"delete"_s, u"1"_s, u"--yes"_s}).status, 0);
    QVERIFY(database.exec(u"NOTIFY velmar_changes, 'IDE 1'"_s));
    QTRY_VERIFY(grid.isMarkedDeleted(0));
    QCOMPARE(grid.rowCount(), 4); // still in sight, greyed
    QCOMPARE(grid.data(grid.index(0, 3), Qt::DisplayRole).toString(), u"حذف شد"_s);
    const QAbstractItemModel *view = findControl<QTableView>(&lookup, "DataGrid1")->model();
    QCOMPARE(view->data(view->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(112, 112, 112));
    QVERIFY(!view->data(view->index(1, 1), Qt::ForegroundRole).isValid());
    QVERIFY(!grid.isMarkedDeleted(1));

    KeyingScreen keying(f.context);
    f.dialogs.inputs.enqueue(u"2"_s);
    keying.chooseSubject();
    keying.show();
    QVERIFY(database.exec(u"UPDATE \"IDE\" SET \"FName\" = 'نرگس' WHERE \"Code\" = '2'"_s));
    QVERIFY(database.exec(u"NOTIFY velmar_changes, 'IDE 2'"_s));
    QTRY_COMPARE(findControl<QLineEdit>(&keying, "Text3_3")->text(), u"نرگس"_s);
    QVERIFY(!findControl<QLabel>(&keying, "LblDeleted")->isVisibleTo(&keying));
    QCOMPARE(cli(shared + QStringList{u"delete"_s, u"2"_s, u"--yes"_s}).status, 0);
    QVERIFY(database.exec(u"NOTIFY velmar_changes, 'IDE 2'"_s));
    QTRY_VERIFY(!findControl<QWidget>(&keying, "Frame5")->isEnabled());
    QVERIFY(findControl<QLabel>(&keying, "LblDeleted")->isVisibleTo(&keying));
    QVERIFY(!findControl<QPushButton>(&keying, "Command5")->isEnabled());
}

VELMAR_POSTGRES_TEST_MAIN(SharedDatabaseTest)
#include "tst_shared.moc"
