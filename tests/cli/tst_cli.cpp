#include "TestFolder.h"
#include "store/DataStore.h"
#include "store/RecordSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::TestFolder;

namespace {

struct Run {
    int status;
    QString out;
    QString err;
};

Run cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMAR_CLI_PATH), arguments);
    if (!process.waitForFinished(60000))
        qFatal("velmar-cli did not finish");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listOnAnEmptyFolderCreatesTheFiles();
    void listShowsSubjectsInStoredOrder();
    void refusals_data();
    void refusals();
};

void CliTest::listOnAnEmptyFolderCreatesTheFiles()
{
    TestFolder folder;
    const Run run = cli({QStringLiteral("--data"), folder.path(), QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.trimmed(), QStringLiteral("[]"));

    DataStore store(folder.path());
    QVERIFY(store.open());
    QCOMPARE(RecordSet(store, QStringLiteral("QU")).count(), 60);
    QCOMPARE(RecordSet(store, QStringLiteral("PPP")).count(), 49);
}

void CliTest::listShowsSubjectsInStoredOrder()
{
    TestFolder folder;
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet subjects(store, QStringLiteral("IDE"));
        const QStringList rows[] = {{u"12"_s, u"مريم"_s, u"احمدي"_s, u"B"_s}, {u"3"_s, u"Ali \"Q\""_s, u"Karimi"_s, u"A"_s}};
        for (const QStringList &row : rows) {
            subjects.add();
            subjects.set(QStringLiteral("Code"), row[0]);
            subjects.set(QStringLiteral("FName"), row[1]);
            subjects.set(QStringLiteral("LName"), row[2]);
            subjects.set(QStringLiteral("Group"), row[3]);
            QVERIFY(subjects.commit());
        }
    }
    Run run = cli({QStringLiteral("--data"), folder.path(), QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(run.status, 0);
    const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).toObject(), (QJsonObject{{u"code"_s, u"12"_s}, {u"first"_s, u"مريم"_s}, {u"last"_s, u"احمدي"_s}, {u"group"_s, u"B"_s}}));
    QCOMPARE(list.at(1).toObject().value(QStringLiteral("first")).toString(), QStringLiteral("Ali \"Q\""));

    run = cli({QStringLiteral("--data"), folder.path(), QStringLiteral("list")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QStringLiteral("12\tمريم\tاحمدي\tB\n3\tAli \"Q\"\tKarimi\tA\n"));
}

void CliTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("foreignSubjectsFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << QStringLiteral("usage");
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << QByteArray() << 2 << QStringLiteral("unknown command");
    QTest::newRow("unknown list option") << QStringList{u"list"_s, u"--xml"_s} << QByteArray() << 2 << QStringLiteral("--xml");
    QTest::newRow("foreign data file") << QStringList{u"list"_s} << QByteArray("not a database") << 3
                                       << QStringLiteral("DBTARVO.mdb");
}

void CliTest::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, foreignSubjectsFile);
    QFETCH(int, status);
    QFETCH(QString, message);
    TestFolder folder;
    if (!foreignSubjectsFile.isEmpty())
        folder.write(QStringLiteral("DBTARVO.mdb"), foreignSubjectsFile);
    const Run run = cli(QStringList{QStringLiteral("--data"), folder.path()} + arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    if (!foreignSubjectsFile.isEmpty())
        QCOMPARE(folder.read(QStringLiteral("DBTARVO.mdb")), foreignSubjectsFile);
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
