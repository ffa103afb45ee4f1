/*
 * Exercises the subject commands of the command-line program (date, register, list, delete and
 * group-list), each test in its own temporary folder. Some tests seed the IDE table directly
 * through DataStore and RecordSet and read it back with the program. Others drive the program and
 * then reopen the store to see what it wrote. Data-driven tests pair argument lists with the
 * expected exit status: 0 for success, 1 for a refused request, 2 for rejected arguments, and 3
 * for a PDF path whose folder does not exist.
 */
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "CliFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;

// date, register, list and delete.
class CliSubjectsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listOnAnEmptyFolderCreatesTheFiles();
    void listShowsSubjectsInStoredOrder();
    void persianDate_data();
    void persianDate();
    void registerProposesAndRefusesATakenCode();
    void registerChecksAsThePanelDoes_data();
    void registerChecksAsThePanelDoes();
    void listFiltersDeleteAndGroupList();
};

void CliSubjectsTest::listOnAnEmptyFolderCreatesTheFiles()
{
    TestFolder folder;
    // Even an empty list creates the data files: afterwards the store holds 60 rows in QU and 49
    // in PPP.
    const Run run = cli({QStringLiteral("--data"), folder.path(), QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.trimmed(), QStringLiteral("[]"));

    DataStore store(folder.path());
    QVERIFY(store.open());
    QCOMPARE(RecordSet(store, QStringLiteral("QU")).count(), 60);
    QCOMPARE(RecordSet(store, QStringLiteral("PPP")).count(), 49);
}

void CliSubjectsTest::listShowsSubjectsInStoredOrder()
{
    TestFolder folder;
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet subjects(store, QStringLiteral("IDE"));
        // Rows are added as code 12, then code 3, so stored order differs from numeric order; the
        // quoted first name checks that JSON escaping round-trips.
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
    // Without --json, each subject is one line of code, first name, last name and group joined by
    // tabs, in stored order, with quotes printed as they are.
    QCOMPARE(run.out, QStringLiteral("12\tمريم\tاحمدي\tB\n3\tAli \"Q\"\tKarimi\tA\n"));
}

void CliSubjectsTest::persianDate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // Format 3 spells out weekday, day, month name and year; the default format is year/month/day
    // with two-digit fields. An unknown format and 30 February both exit 2 with nothing on
    // standard output.
    QTest::newRow("format 3") << QStringList{u"2024-03-25"_s, u"--format"_s, u"3"_s} << 0 << u"دوشنبه 6 فروردين 1403\n"_s;
    QTest::newRow("default format") << QStringList{u"2025-03-20"_s} << 0 << u"1403/12/30\n"_s;
    QTest::newRow("format 5") << QStringList{u"2024-03-25"_s, u"--format"_s, u"5"_s} << 2 << QString();
    QTest::newRow("not a day") << QStringList{u"2024-02-30"_s} << 2 << QString();
}

void CliSubjectsTest::persianDate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    TestFolder folder;
    const Run run = cli(QStringList{u"--data"_s, folder.path(), u"date"_s} + arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    // The folder must stay empty, so date must not create the data files that list creates.
    QVERIFY(QDir(folder.path()).isEmpty()); // a date needs no data files
}

void CliSubjectsTest::registerProposesAndRefusesATakenCode()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    Run run = cli(data + subject(u"علي"_s));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"1\n"_s); // nobody registered yet: numbering starts at 1
    run = cli(data + subject(u"رضا"_s));
    QCOMPARE(run.out, u"2\n"_s);

    // Code 2 is already taken, so the request is refused with the panel's message, and the list
    // that follows shows that nothing was added.
    run = cli(data + subject(u"حسن"_s) + QStringList{u"--code"_s, u"2"_s});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردديگري با اين کد ثبت شده"_s);

    run = cli(data + QStringList{u"list"_s});
    QCOMPARE(run.out, u"1\tعلي\tکريمي\tC\n2\tرضا\tکريمي\tC\n"_s);
    DataStore store(folder.path());
    QVERIFY(store.open());
    // Each registration also adds a row to Answer, so the two successful ones leave exactly two
    // rows.
    RecordSet answers(store, u"Answer"_s);
    QCOMPARE(answers.count(), 2);
}

void CliSubjectsTest::registerChecksAsThePanelDoes_data()
{
    QTest::addColumn<QStringList>("changes"); // option, value, …
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // status 0: the marital status stored
    // The first failing check wins, with the panel's own message.
    QTest::newRow("first of two") << QStringList{u"--first"_s, QString(), u"--age"_s, u"7a"_s} << 1
                                  << u"نام آزمودني را وارد کنيد"_s;
    // Each length is one past its limit: 21 characters for the code and 101 for the last name.
    QTest::newRow("code of 21") << QStringList{u"--code"_s, QString(21, u'1')} << 1 << u"کد آزمودني حداکثر 20 نويسه است"_s;
    QTest::newRow("name of 101") << QStringList{u"--last"_s, QString(101, u'م')} << 1
                                 << u"نام خانوادگي آزمودني حداکثر 100 نويسه است"_s;
    QTest::newRow("date a word") << QStringList{u"--date"_s, u"foo"_s} << 1 << u"تاريخ نادرست است"_s;
    QTest::newRow("date in month 13") << QStringList{u"--date"_s, u"1403/13/01"_s} << 1 << u"تاريخ نادرست است"_s;
    QTest::newRow("time past 23") << QStringList{u"--time"_s, u"24:00:00"_s} << 1 << u"ساعت نادرست است (HH:MM:SS)"_s;
    QTest::newRow("time without seconds") << QStringList{u"--time"_s, u"9:05"_s} << 1 << u"ساعت نادرست است (HH:MM:SS)"_s;
    // The value is typed with one form of yeh and must be stored with the form used in the
    // expected text.
    QTest::newRow("marital typed on a Persian keyboard") << QStringList{u"--marital"_s, u"بیوه"_s} << 0 << u"بيوه"_s;
}

void CliSubjectsTest::registerChecksAsThePanelDoes()
{
    QFETCH(QStringList, changes);
    QFETCH(int, status);
    QFETCH(QString, message);
    TestFolder folder;
    // Starts from the fixture's valid registration with code 9, then replaces the value after each
    // option named in changes; every such option must already appear in the fixture's arguments.
    QStringList arguments = subject(u"علي"_s);
    arguments << u"--code"_s << u"9"_s;
    // Steps over option/value pairs two at a time; an odd trailing element is ignored.
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
        arguments[arguments.indexOf(changes.at(i)) + 1] = changes.at(i + 1);
    const Run run = cli(QStringList{u"--data"_s, folder.path()} + arguments);
    QCOMPARE(run.status, status);
    // On failure, standard output must be empty and the trimmed standard error must match exactly.
    // On success, the stored Taahol field is compared with message instead.
    if (status != 0) {
        QCOMPARE(run.err.trimmed(), message);
        QCOMPARE(run.out, QString());
        return;
    }
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet subjects(store, u"IDE"_s);
    QCOMPARE(subjects.get(u"Taahol"_s), message);
}

void CliSubjectsTest::listFiltersDeleteAndGroupList()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    // Registers three subjects in groups B, A and B, so they get codes 1, 2 and 3;
    // replaceInStrings swaps C in every argument, which here only touches the fixture's group.
    for (const char *group : {"B", "A", "B"})
        QCOMPARE(cli(data + subject(u"علي"_s).replaceInStrings(u"C"_s, QString::fromLatin1(group))).status, 0);
    // Gathers the first tab-separated field, the code, of each list line for a given filter.
    const auto codes = [&](const QStringList &filter) {
        QStringList found;
        for (const QString &line : cli(data + QStringList{u"list"_s} + filter).out.split(u'\n', Qt::SkipEmptyParts))
            found << line.section(u'\t', 0, 0);
        return found;
    };
    // Lowercase b still selects group B. The last-name filter matches all three subjects. Giving
    // both --group and --last is rejected with status 2.
    QCOMPARE(codes({u"--group"_s, u"b"_s}), (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(codes({u"--last"_s, u"کريمي"_s}), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(codes({u"--group"_s, QString()}), (QStringList{u"1"_s, u"2"_s, u"3"_s})); // empty: no filter
    QCOMPARE(cli(data + QStringList{u"list"_s, u"--group"_s, u"A"_s, u"--last"_s, u"x"_s}).status, 2);

    const QString pdf = folder.filePath(u"g.pdf"_s);
    QCOMPARE(cli(data + QStringList{u"group-list"_s, pdf, u"--group"_s, u"B"_s}).status, 0);
    // Reads the PDF back with pdftotext -layout and strips the direction marks U+200E, U+200F and
    // U+202A to U+202E, so the regular expressions see plain columns.
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(60000));
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    text.remove(QRegularExpression(u"[\u200e\u200f\u202a-\u202e]"_s));
    // Group B's two subjects, codes 1 and 3, numbered 1 and 2; nobody else.
    QVERIFY2(text.contains(QRegularExpression(u"\\bB\\s+1\\s+1\\s*$"_s, QRegularExpression::MultilineOption)), qPrintable(text));
    QVERIFY(text.contains(QRegularExpression(u"\\bB\\s+3\\s+2\\s*$"_s, QRegularExpression::MultilineOption)));
    QVERIFY(!text.contains(QRegularExpression(u"\\bA\\s+2\\s+\\d+\\s*$"_s, QRegularExpression::MultilineOption)));
    // The path is first confirmed absent, so status 3 comes from a parent folder that does not
    // exist.
    QVERIFY(!QFile::exists(folder.filePath(u"missing/x.pdf"_s)));
    QCOMPARE(cli(data + QStringList{u"group-list"_s, folder.filePath(u"missing/x.pdf"_s)}).status, 3);

    // delete refuses without --yes; with it, an unknown or empty code exits 1, and only the last
    // call removes code 2, leaving codes 1 and 3.
    Run run = cli(data + QStringList{u"delete"_s, u"2"_s});
    QCOMPARE(run.status, 2); // not without --yes
    run = cli(data + QStringList{u"delete"_s, u"9"_s, u"--yes"_s});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردي با اين کد وجود ندارد"_s);
    run = cli(data + QStringList{u"delete"_s, QString(), u"--yes"_s});
    QCOMPARE(run.status, 1);
    run = cli(data + QStringList{u"delete"_s, u"2"_s, u"--yes"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(codes({}), (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s}).status, 1); // its answers went with it
}

QTEST_GUILESS_MAIN(CliSubjectsTest)
#include "tst_cli_subjects.moc"
