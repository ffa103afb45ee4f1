/*
 * Runs the built velmar-cli as a separate process and checks its exit status, stdout and stderr.
 * Where output alone is not enough, the results are read back through DataStore and RecordSet or
 * through outside readers: pdftotext, pdfinfo, pandoc and Python scripts. Each case makes a fresh
 * TestFolder and passes it with --data, registers subjects with the arguments from subject(), keys
 * answer sheets, then runs the command under test. Across the file, status 0 means done, 1 a
 * refused request, 2 a usage error and 3 a data or file error. Each *_data slot fills rows that
 * the slot of the same name reads with QFETCH.
 */
#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/capture/KeyingTables.h"
#include "core/exports/StatisticsFiles.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "ProcessChecks.h"
#include "TestFolder.h"
#include "TestSubjects.h"
#include "WorkbookFixtures.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::Run;
using velmar::test::TestFolder;
using velmar::test::run;

namespace {

// Each call starts a new process. Calls share nothing except the files in the folder given with
// --data. The returned Run carries the exit status and the captured stdout and stderr as text.
Run cli(const QStringList &arguments)
{
    return run(QStringLiteral(VELMAR_CLI_PATH), arguments);
}

} // namespace

// QtTest runs every private slot below as a test. A slot ending in _data only fills a table, and
// the slot of the same name runs once for each of its rows.
class CliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listOnAnEmptyFolderCreatesTheFiles();
    void listShowsSubjectsInStoredOrder();
    void refusals_data();
    void refusals();
    void helpAndVersionOnStdout();
    void commandHelp_data();
    void commandHelp();
    void usageErrorsAreShort_data();
    void usageErrorsAreShort();
    void optionValueAfterAnEqualsSign_data();
    void optionValueAfterAnEqualsSign();
    void persianDate_data();
    void persianDate();
    void registerProposesAndRefusesATakenCode();
    void registerChecksAsThePanelDoes_data();
    void registerChecksAsThePanelDoes();
    void argumentsAndLetterForms();
    void answersStoredThroughTheKeyingTables();
    void scoreAsTheKeyingScreenDoes();
    void listFiltersDeleteAndGroupList();
    void persianDigitsInArguments();
    void backupAndRestore();
    void fifoIsRefusedAtOnce_data();
    void fifoIsRefusedAtOnce();
    void chartFiles_data();
    void chartFiles();
    void interpretation();
    void reportAndDocument();
    void quietWithoutARuntimeFolder();
    void pdfTextReadsAsWritten_data();
    void pdfTextReadsAsWritten();
    void clinicNorms_data();
    void clinicNorms();
    void normHistoryListsAndPutsATableInUseAgain();
    void restoreElsewhereAsksWhichNormTable();
    void validityInTheJson();
    void exportFilters_data();
    void exportFilters();
    void exportDictionaryNamesEveryColumn();
    void exportStatisticsFiles();
    void exportTextsThatAreNoUtf8_data();
    void exportTextsThatAreNoUtf8();
    void damagedTablesAreADataError_data();
    void damagedTablesAreADataError();
    void importAndTemplate_data();
    void importAndTemplate();
    void drawingAndOnlineCommandsRunInTheFullCompanion();
};

void CliTest::listOnAnEmptyFolderCreatesTheFiles()
{
    TestFolder folder;
    // The folder is empty, and listing it is enough to create the store. The empty JSON array
    // shows that no subject was invented along the way.
    const Run run = cli({QStringLiteral("--data"), folder.path(), QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.trimmed(), QStringLiteral("[]"));

    // The store is opened only after the process has exited, so it is read exactly as velmar-cli
    // left it.
    DataStore store(folder.path());
    QVERIFY(store.open());
    // QU gets 60 rows, as many as the characters of the answer sheets used throughout. PPP gets 49
    // rows, one per raw score from 0 to 48: each factor has 12 of the 60 items, and each item
    // counts 0 to 4.
    QCOMPARE(RecordSet(store, QStringLiteral("QU")).count(), 60);
    QCOMPARE(RecordSet(store, QStringLiteral("PPP")).count(), 49);
}

void CliTest::listShowsSubjectsInStoredOrder()
{
    TestFolder folder;
    {
        // The rows are written straight into IDE, without register, so any codes can be chosen.
        // "12" is stored before "3", an order that sorting by number would reverse.
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet subjects(store, QStringLiteral("IDE"));
        // The quotes in the second first name check that JSON escapes them and that the plain
        // listing prints them unchanged.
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
    // The plain form is one line per subject: code, first name, last name and group, separated by
    // tabs, in the same order as the JSON.
    QCOMPARE(run.out, QStringLiteral("12\tمريم\tاحمدي\tB\n3\tAli \"Q\"\tKarimi\tA\n"));
}

void CliTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A non-empty value here is written as DBTARVO.mdb before the run, so the folder already holds
    // a subjects file whose content is no database.
    QTest::addColumn<QByteArray>("foreignSubjectsFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << QStringLiteral("Usage:");
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << QByteArray() << 2 << QStringLiteral("unknown command");
    QTest::newRow("unknown list option") << QStringList{u"list"_s, u"--xml"_s} << QByteArray() << 2 << QStringLiteral("--xml");
    QTest::newRow("empty --data") << QStringList{u"--data"_s, u""_s, u"list"_s} << QByteArray() << 2
                                  << QStringLiteral("--data needs a folder");
    // A data file velmar-cli cannot open is status 3. This sets it apart from the argument
    // mistakes above, which are status 2.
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
    // --data and the folder always come first, so each row tests only what follows the folder.
    const Run run = cli(QStringList{QStringLiteral("--data"), folder.path()} + arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refusal prints nothing to stdout; everything it has to say goes to stderr.
    QCOMPARE(run.out, QString());
    // The unreadable file must come back byte for byte as it was written. A refused run neither
    // rewrites it nor replaces it with a new store.
    if (!foreignSubjectsFile.isEmpty())
        QCOMPARE(folder.read(QStringLiteral("DBTARVO.mdb")), foreignSubjectsFile);
}

// help2man makes the manual page from --help and --version: both on stdout, status 0.
void CliTest::helpAndVersionOnStdout()
{
    Run run = cli({u"--help"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(u"Usage: velmar-cli [--data DIR] [--database URL] COMMAND ..."_s), qPrintable(run.out));
    QVERIFY(run.out.contains(u"  check-update"_s));
    // --help is not an error, so the usage must not also appear on stderr, where a missing command
    // puts it.
    QVERIFY2(!run.err.contains(u"Usage:"_s), qPrintable(run.err));

    run = cli({u"--version"_s});
    QCOMPARE(run.status, 0);
    // Compared exactly, including the single newline at the end.
    QCOMPARE(run.out, u"velmar-cli 2.45\n"_s);
}

void CliTest::persianDate_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // Each row gives the Gregorian date and options that follow "date". Rows with status 2 expect
    // an empty stdout, because usage errors print only to stderr.
    QTest::newRow("format 3") << QStringList{u"2024-03-25"_s, u"--format"_s, u"3"_s} << 0 << u"دوشنبه 6 فروردين 1403\n"_s;
    QTest::newRow("default format") << QStringList{u"2025-03-20"_s} << 0 << u"1403/12/30\n"_s;
    // Format 5 is outside the allowed 0 to 4, and 2024-02-30 is no day. Both are usage errors (2),
    // not refusals (1).
    QTest::newRow("format 5") << QStringList{u"2024-03-25"_s, u"--format"_s, u"5"_s} << 2 << QString();
    QTest::newRow("not a day") << QStringList{u"2024-02-30"_s} << 2 << QString();
}

void CliTest::persianDate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    TestFolder folder;
    // A folder is given only so that the check below can show date leaves it untouched.
    const Run run = cli(QStringList{u"--data"_s, folder.path(), u"date"_s} + arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    QVERIFY(QDir(folder.path()).isEmpty()); // a date needs no data files
}

namespace {
// The same details every time, so registered subjects differ only in first name and in whatever
// one option a case replaces. Cases change a value by finding its option with indexOf and writing
// the element after it.
QStringList subject(const QString &first)
{
    return {u"register"_s, u"--first"_s, first, u"--last"_s, u"کريمي"_s, u"--sex"_s, u"مرد"_s, u"--age"_s, u"40"_s,
            u"--marital"_s, u"مجرد"_s, u"--education"_s, u"ديپلم"_s, u"--group"_s, u"C"_s,
            u"--date"_s, u"1403/01/06"_s, u"--time"_s, u"09:05:07"_s};
}

// Registers one subject per (date, group), codes 1, 2, …, then stores each date as given, as
// an older program or a hand edit left it ("1403/1/20", "نامعلوم"): registration itself takes
// form 0 only.
void registerWithStoredDates(const TestFolder &folder, const QList<QPair<QString, QString>> &subjects)
{
    const QStringList data{u"--data"_s, folder.path()};
    for (const auto &[date, group] : subjects) {
        QStringList registration = subject(u"علي"_s);
        // The value sits one element after its option, so only the group changes.
        registration[registration.indexOf(u"--group"_s) + 1] = group;
        // In an empty folder register numbers from 1. The pair at index i therefore gets code i +
        // 1, which the UPDATE loop below relies on.
        QCOMPARE(cli(data + registration).status, 0);
    }
    DataStore store(folder.path());
    QVERIFY(store.open());
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        // The Date column is written as raw text through SQL, so forms that register would refuse
        // end up stored as they are.
        QSqlQuery q(store.connection(StoreFile::Subjects));
        q.prepare(u"UPDATE IDE SET Date = ? WHERE Code = ?"_s);
        q.addBindValue(subjects.at(i).first);
        q.addBindValue(QString::number(i + 1));
        QVERIFY(q.exec());
    }
}
} // namespace

void CliTest::commandHelp_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage"); // its first usage line, after the program and --data
    // Each pair is a command and part of its first usage line. The slot checks the command's own
    // help and the whole --help for it, so the two texts must agree.
    const QList<std::pair<const char *, const char *>> commands = {
        {"date", "date [YYYY-MM-DD] [--format 0..4]"},
        {"register", "register --first F"},
        {"answers", "answers CODE [SHEET]"},
        {"import", "import CODE WORKBOOK"},
        {"template", "template FILE.xlsx"},
        {"score", "score CODE [--json]"},
        {"export", "export FILE [--from DATE]"},
        {"list", "list [--group G | --first F | --last L] [--json]"},
        {"delete", "delete CODE --yes"},
        {"group-list", "group-list FILE.pdf [--group G]"},
        {"backup", "backup [FILE]"},
        {"chart", "chart CODE FILE [--look screen|print]"},
        {"couple-chart", "couple-chart CODE1 CODE2 FILE"},
        {"report", "report CODE FILE.pdf | report --couple CODE1 CODE2 FILE.pdf"},
        {"docx", "docx CODE FILE.docx"},
        {"norms", "norms import FILE.csv --source TEXT"},
        {"stats", "stats [--group G]"},
        {"interpret", "interpret CODE [--saved | --save]"},
        {"restore", "restore FILE --yes [--passphrase-file P]"},
        {"check-update", "check-update [--json]"},
        {"download", "download URL FILE"},
    };
    // The command name is also the row name, so a failing row names its command.
    for (const auto &[command, usage] : commands)
        QTest::newRow(command) << QString::fromLatin1(command) << QString::fromLatin1(usage);
}

// COMMAND --help: that command's usage and what it does, on stdout with status 0, wherever
// --help stands among its arguments, and nothing run (no folder made, no handing over).
void CliTest::commandHelp()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    TestFolder folder;
    // This subfolder does not exist yet. If either call ran the command instead of printing help,
    // the folder could be created, and the check after the loop forbids that.
    const QString data = folder.filePath(u"data"_s);
    // The second form puts --help after a positional argument and a --data option, so help must be
    // found wherever it stands, not only right after the command.
    for (const QStringList &arguments : {QStringList{command, u"--help"_s},
                                         QStringList{u"--data"_s, data, command, u"1"_s, u"--help"_s}}) {
        const Run run = cli(arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        const QString firstLine = run.out.section(u'\n', 0, 0);
        QVERIFY2(firstLine.startsWith(u"Usage: velmar-cli "_s) && firstLine.contains(usage), qPrintable(run.out));
        // At least two newlines: the usage line plus at least one line that says what the command
        // does.
        QVERIFY2(run.out.count(u'\n') >= 2, qPrintable(run.out)); // and what it does
        // The whole help indents each command's usage with two spaces, so that prefix is required.
        QVERIFY(cli({u"--help"_s}).out.contains(u"  "_s + usage)); // as the whole help lists it
    }
    // This is checked after both calls, so neither form may have created the --data folder.
    QVERIFY(!QFileInfo::exists(data));
}

void CliTest::usageErrorsAreShort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem"); // the first line
    QTest::addColumn<QString>("pointer"); // the last line names where the usage is told
    // Errors found before any command is known point only to the general help. Errors inside a
    // command point to that command's help first, built by forCommand.
    const QString general = u"Try 'velmar-cli --help'."_s;
    const auto forCommand = [](const char *name) {
        return u"Try 'velmar-cli %1 --help' or 'velmar-cli --help'."_s.arg(QString::fromLatin1(name));
    };
    QTest::newRow("no command") << QStringList{} << u"Usage: velmar-cli [--data DIR] [--database URL] COMMAND ..."_s << general;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << u"unknown command frobnicate"_s << general;
    QTest::newRow("unknown leading option") << QStringList{u"--xml"_s, u"list"_s} << u"unknown option --xml"_s << general;
    QTest::newRow("--data= empty") << QStringList{u"--data="_s, u"list"_s} << u"--data needs a folder"_s << general;
    QTest::newRow("unknown option") << QStringList{u"list"_s, u"--xml"_s} << u"list: unknown option --xml"_s
                                    << forCommand("list");
    QTest::newRow("value missing") << QStringList{u"list"_s, u"--group"_s} << u"list: --group needs a value"_s
                                   << forCommand("list");
    QTest::newRow("value to a flag") << QStringList{u"score"_s, u"1"_s, u"--json=yes"_s}
                                     << u"score: --json takes no value"_s << forCommand("score");
    // A missing positional argument is reported as the command's argument pattern after its name,
    // not as a sentence.
    QTest::newRow("arguments") << QStringList{u"answers"_s} << u"answers: CODE [SHEET]"_s << forCommand("answers");
    QTest::newRow("unconfirmed") << QStringList{u"delete"_s, u"1"_s}
                                 << u"delete: deleting cannot be undone; confirm with --yes"_s << forCommand("delete");
    QTest::newRow("bad value") << QStringList{u"date"_s, u"--format=9"_s} << u"date: --format takes 0 to 4"_s
                               << forCommand("date");
    QTest::newRow("--database= empty") << QStringList{u"--database="_s, u"list"_s} << u"--database needs a URL"_s
                                       << general;
    QTest::newRow("database, no such step") << QStringList{u"database"_s, u"drop"_s}
                                            << u"database: init | upgrade (with --database URL or the folder's database.ini) | copy URL"_s
                                            << forCommand("database");
    // .bmp is not one of the accepted suffixes, so the message repeats chart's argument pattern
    // with the allowed types.
    QTest::newRow("drawing command") << QStringList{u"chart"_s, u"1"_s, u"c.bmp"_s}
                                     << u"chart: CODE FILE.png|.pdf|.svg [--look screen|print]"_s << forCommand("chart");
}

// A usage error: status 2, what is wrong and where to read the usage, in at most three lines
// on stderr; never the whole help.
void CliTest::usageErrorsAreShort()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    QFETCH(QString, pointer);
    TestFolder folder;
    // Rows whose first argument starts with "--" run exactly as given, so the faulty leading
    // option, or the empty --data= or --database=, is the first thing the program reads. Every
    // other row gets a valid --data in front. That includes the empty row, which then has a folder
    // but no command.
    const bool leadingProblem = !arguments.isEmpty() && arguments.first().startsWith(u"--");
    const Run run = cli(leadingProblem ? arguments : QStringList{u"--data"_s, folder.path()} + arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    // SkipEmptyParts drops the empty piece after the final newline, so a three-line message counts
    // as three.
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() <= 3, qPrintable(run.err));
    // The problem is on the first line and the pointer on the last. In a two-line message these
    // are simply its two lines.
    QCOMPARE(lines.first(), problem);
    QCOMPARE(lines.last(), pointer);
}

void CliTest::optionValueAfterAnEqualsSign_data()
{
    QTest::addColumn<QStringList>("spaced");
    QTest::addColumn<QStringList>("joined");
    QTest::newRow("date --format") << QStringList{u"date"_s, u"2024-03-20"_s, u"--format"_s, u"2"_s}
                                   << QStringList{u"date"_s, u"2024-03-20"_s, u"--format=2"_s};
    QTest::newRow("list --group") << QStringList{u"list"_s, u"--group"_s, u"C"_s, u"--json"_s}
                                  << QStringList{u"list"_s, u"--group=C"_s, u"--json"_s};
    // An empty value after "=" must count as given, just like an empty argument after the option.
    QTest::newRow("list --first, an empty value") << QStringList{u"list"_s, u"--first"_s, u""_s}
                                                  << QStringList{u"list"_s, u"--first="_s};
    // Only the first "=" separates option from value, so "--last=a=b" carries the value "a=b".
    QTest::newRow("a value with an equals sign") << QStringList{u"list"_s, u"--last"_s, u"a=b"_s}
                                                 << QStringList{u"list"_s, u"--last=a=b"_s};
    // The bare name b.mdb is turned into a path inside the test folder by inFolder before the run.
    QTest::newRow("backup --at") << QStringList{u"backup"_s, u"--at"_s, u"2024-03-20T10:30"_s, u"b.mdb"_s}
                                 << QStringList{u"backup"_s, u"--at=2024-03-20T10:30"_s, u"b.mdb"_s};
}

// --option=VALUE wherever --option VALUE is taken, --data included: the same output and status.
void CliTest::optionValueAfterAnEqualsSign()
{
    QFETCH(QStringList, spaced);
    QFETCH(QStringList, joined);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // The second subject is registered entirely in the joined form, --data= included, with the
    // last name "a=b". The "a=b" rows therefore match someone and compare non-empty output.
    QCOMPARE(cli({u"--data="_s + folder.path(), u"register"_s, u"--first=رضا"_s, u"--last=a=b"_s, u"--sex=زن"_s,
                  u"--age=30"_s, u"--marital=متأهل"_s, u"--education=ليسانس"_s, u"--group=C"_s})
                 .status,
             0);
    // Rewrites only the exact argument "b.mdb", so both backup runs name the same file inside the
    // test folder.
    const auto inFolder = [&folder](QStringList arguments) {
        for (QString &argument : arguments)
            if (argument == u"b.mdb")
                argument = folder.filePath(argument);
        return arguments;
    };
    const Run first = cli(data + inFolder(spaced));
    const Run second = cli(data + inFolder(joined));
    // Only the spaced form must succeed. The joined form is then held to the same status, stdout
    // and stderr.
    QCOMPARE(first.status, 0);
    QCOMPARE(second.status, first.status);
    QCOMPARE(second.out, first.out);
    QCOMPARE(second.err, first.err);
}

void CliTest::registerProposesAndRefusesATakenCode()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    Run run = cli(data + subject(u"علي"_s));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"1\n"_s); // nobody registered yet: numbering starts at 1
    run = cli(data + subject(u"رضا"_s));
    QCOMPARE(run.out, u"2\n"_s);

    // Asking for code 2, which is already taken, is a refusal: status 1, with the message on
    // stderr.
    run = cli(data + subject(u"حسن"_s) + QStringList{u"--code"_s, u"2"_s});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردديگري با اين کد ثبت شده"_s);

    run = cli(data + QStringList{u"list"_s});
    // Only the two accepted registrations are listed, so the refused one left no subject row.
    QCOMPARE(run.out, u"1\tعلي\tکريمي\tC\n2\tرضا\tکريمي\tC\n"_s);
    DataStore store(folder.path());
    QVERIFY(store.open());
    // Register also adds one Answer row per subject. There are exactly two, so the refused
    // registration added none.
    RecordSet answers(store, u"Answer"_s);
    QCOMPARE(answers.count(), 2);
}

void CliTest::registerChecksAsThePanelDoes_data()
{
    // Option and new value in pairs, written over subject()'s arguments before the run.
    QTest::addColumn<QStringList>("changes"); // option, value, …
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // status 0: the marital status stored
    // The first failing check wins, with the panel's own message.
    QTest::newRow("first of two") << QStringList{u"--first"_s, QString(), u"--age"_s, u"7a"_s} << 1
                                  << u"نام آزمودني را وارد کنيد"_s;
    // 21 characters, one more than the 20 a code may have. It goes through the --code the slot
    // appends.
    QTest::newRow("code of 21") << QStringList{u"--code"_s, QString(21, u'1')} << 1 << u"کد آزمودني حداکثر 20 نويسه است"_s;
    // 101 characters, one past the last name's limit of 100.
    QTest::newRow("name of 101") << QStringList{u"--last"_s, QString(101, u'م')} << 1
                                 << u"نام خانوادگي آزمودني حداکثر 100 نويسه است"_s;
    QTest::newRow("date a word") << QStringList{u"--date"_s, u"foo"_s} << 1 << u"تاريخ نادرست است"_s;
    QTest::newRow("date in month 13") << QStringList{u"--date"_s, u"1403/13/01"_s} << 1 << u"تاريخ نادرست است"_s;
    // 24:00:00 is past the last hour, and the row after it lacks seconds. Both fail the HH:MM:SS
    // check with the same message.
    QTest::newRow("time past 23") << QStringList{u"--time"_s, u"24:00:00"_s} << 1 << u"ساعت نادرست است (HH:MM:SS)"_s;
    QTest::newRow("time without seconds") << QStringList{u"--time"_s, u"9:05"_s} << 1 << u"ساعت نادرست است (HH:MM:SS)"_s;
    // The typed value and the expected stored value differ only in the form of the yeh. Status 0
    // then leads to a comparison with the Taahol column.
    QTest::newRow("marital typed on a Persian keyboard") << QStringList{u"--marital"_s, u"بیوه"_s} << 0 << u"بيوه"_s;
}

void CliTest::registerChecksAsThePanelDoes()
{
    QFETCH(QStringList, changes);
    QFETCH(int, status);
    QFETCH(QString, message);
    TestFolder folder;
    QStringList arguments = subject(u"علي"_s);
    // A fixed --code 9 is appended, so the "code of 21" row has a value to overwrite and the other
    // rows register under a known code.
    arguments << u"--code"_s << u"9"_s;
    // Walks the pairs two at a time; the i + 1 bound skips a trailing option that has no value.
    // Every option named in a row must already be in the list, because indexOf returning -1 would
    // overwrite element 0, "register".
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
        arguments[arguments.indexOf(changes.at(i)) + 1] = changes.at(i + 1);
    const Run run = cli(QStringList{u"--data"_s, folder.path()} + arguments);
    QCOMPARE(run.status, status);
    // A refusal must not print a code to stdout. After the refusal the case has nothing stored to
    // check.
    if (status != 0) {
        QCOMPARE(run.err.trimmed(), message);
        QCOMPARE(run.out, QString());
        return;
    }
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet subjects(store, u"IDE"_s);
    // Only one subject exists, so the RecordSet's current row is the one just registered.
    QCOMPARE(subjects.get(u"Taahol"_s), message);
}

// "--" ends the options anywhere; an answer sheet may begin with "--" (two items unanswered).
// Names are found whatever letter forms were typed.
void CliTest::argumentsAndLetterForms()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // Two dashes and 58 threes make a full 60-item sheet whose first two items are unanswered.
    const QString sheet = u"--"_s + QString(58, u'3');
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, sheet}).status, 0);
    // A bare "--" after the command, or before it, only ends the options. Both calls print the
    // stored sheet, which begins with the two dashes.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"--"_s, u"1"_s}).out, sheet + u'\n');
    QCOMPARE(cli(data + QStringList{u"--"_s, u"answers"_s, u"1"_s}).out, sheet + u'\n');
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, u"--x"_s}).status, 2); // still an unknown option

    // Each typed name uses other letter forms than the stored one. The filter still finds subject
    // 1, and the output shows the spelling as stored.
    for (const auto &[option, typed] : {std::pair{u"--first"_s, u"علی"_s}, std::pair{u"--last"_s, u"كريمی"_s}}) {
        const Run run = cli(data + QStringList{u"list"_s, option, typed});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"1\tعلي\tکريمي\tC\n"_s); // as stored
    }
}

void CliTest::answersStoredThroughTheKeyingTables()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    {
        // An old row with a value the import could leave behind.
        DataStore store(folder.path());
        QVERIFY(store.open());
        // Column "60" of subject 1's answer row gets "9", which no sheet character keys to.
        RecordSet answers(store, u"Answer"_s);
        answers.select(u"Code"_s, u"1"_s);
        answers.set(u"60"_s, u"9"_s);
        QVERIFY(answers.commit());
    }
    // Reading does not refuse the bad value: empty items show as "-" and the unreadable 60th as
    // "?".
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, QString(59, u'-') + u"?\n"_s);

    // Item 1 is 1, item 2 is 5, item 3 is left blank with "-", item 4 is 0, and the remaining 56
    // items are 3.
    const QString sheet = u"15-0"_s + QString(56, u'3');
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, sheet}).status, 0);
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet answers(store, u"Answer"_s);
        answers.select(u"Code"_s, u"1"_s);
        QCOMPARE(answers.count(), 1);
        // The stored values are keyed, not the typed digits. The 5 on forward-keyed item 2 and the
        // 1 on reverse-keyed item 1 both become 4.
        QCOMPARE(answers.get(u"1"_s), u"4"_s); // reverse keyed
        QCOMPARE(answers.get(u"2"_s), u"4"_s); // forward keyed
        QCOMPARE(answers.get(u"3"_s), QString());
        QCOMPARE(answers.get(u"4"_s), QString()); // 0 on the sheet: no answer
    }
    // A "0" and a "-" both read back as "-", so item 4's 0 looks the same as item 3's blank.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, u"15--"_s + QString(56, u'3') + u"\n"_s);

    // A 6 in the last place is out of range, and the next sheet is one character short. Both are
    // refused, and the read below shows the stored sheet unchanged.
    Run run = cli(data + QStringList{u"answers"_s, u"1"_s, QString(59, u'1') + u"6"_s});
    QCOMPARE(run.status, 1);
    QVERIFY(!run.err.isEmpty());
    run = cli(data + QStringList{u"answers"_s, u"1"_s, QString(59, u'1')});
    QCOMPARE(run.status, 1);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, u"15--"_s + QString(56, u'3') + u"\n"_s);

    // Code 8 was never registered, so there is no one to store answers for.
    run = cli(data + QStringList{u"answers"_s, u"8"_s, QString(60, u'1')});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردي با اين مشخصات وجود ندارد"_s);
}

void CliTest::scoreAsTheKeyingScreenDoes()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QString sheet = QString(60, u'5');
    // Index 2 is item 3 and index 16 is item 17. One is blank and one is 0, and both are reported
    // as unanswered.
    sheet[2] = u'-';
    sheet[16] = u'0';
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, sheet}).status, 0);

    const Run run = cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s});
    QCOMPARE(run.status, 0);
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(result.value(u"code"_s).toString(), u"1"_s);
    QCOMPARE(result.value(u"unanswered"_s).toArray(), (QJsonArray{3, 17}));
    // Item 17 (E) and 3 (O) are empty and count the neutral 2; forward items count 4, reverse
    // items 0.
    const QJsonObject raw = result.value(u"raw"_s).toObject();
    // One sum per factor, in the order N, E, O, A, C used by letters below.
    int expected[5] = {};
    // Items go to factors in turn by (item - 1) % 5, so each factor gets 12 items. Item 3 falls to
    // index 2 (O) and item 17 to index 1 (E), as the comment above says.
    for (int item = 1; item <= 60; ++item)
        expected[(item - 1) % 5] += item == 3 || item == 17 ? 2 : velmar::Keying::isReverseKeyed(item) ? 0 : 4;
    const char *letters[] = {"N", "E", "O", "A", "C"};
    for (int f = 0; f < 5; ++f)
        QCOMPARE(raw.value(QString::fromLatin1(letters[f])).toString(), QString::number(expected[f]));

    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet stored(store, u"IDE"_s);
    QCOMPARE(stored.get(u"N"_s), QString::number(expected[0])); // written as the screen writes it
    RecordSet norms(store, u"PPP"_s);
    // The PPP row whose Code equals N's raw score holds the T score in NM. The JSON must match
    // that cell, not a fixed number.
    norms.select(u"Code"_s, QString::number(expected[0]));
    QCOMPARE(result.value(u"t"_s).toObject().value(u"N"_s).toString(), norms.get(u"NM"_s));
    QVERIFY(result.value(u"description"_s).toString().startsWith(u"كد آزمودني: 1  -  نام و نام خانوادگي: علي کريمي"_s));

    // An empty code and an unregistered code are both refusals with status 1 and a message on
    // stderr.
    for (const QString &code : {QString(), u"9"_s}) {
        const Run refused = cli(data + QStringList{u"score"_s, code});
        QCOMPARE(refused.status, 1);
        QVERIFY(!refused.err.isEmpty());
    }
}

void CliTest::listFiltersDeleteAndGroupList()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    // replaceInStrings swaps the group value "C"; no other argument of subject() contains a Latin
    // C. The three registrations get codes 1 (B), 2 (A) and 3 (B).
    for (const char *group : {"B", "A", "B"})
        QCOMPARE(cli(data + subject(u"علي"_s).replaceInStrings(u"C"_s, QString::fromLatin1(group))).status, 0);
    // Runs list with the given filter and keeps the first tab-separated field, the code, of each
    // line.
    const auto codes = [&](const QStringList &filter) {
        QStringList found;
        for (const QString &line : cli(data + QStringList{u"list"_s} + filter).out.split(u'\n', Qt::SkipEmptyParts))
            found << line.section(u'\t', 0, 0);
        return found;
    };
    // The lower-case "b" still selects group B, so the group filter ignores letter case.
    QCOMPARE(codes({u"--group"_s, u"b"_s}), (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(codes({u"--last"_s, u"کريمي"_s}), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(codes({u"--group"_s, QString()}), (QStringList{u"1"_s, u"2"_s, u"3"_s})); // empty: no filter
    // Two different filters in one call are a usage error.
    QCOMPARE(cli(data + QStringList{u"list"_s, u"--group"_s, u"A"_s, u"--last"_s, u"x"_s}).status, 2);

    const QString pdf = folder.filePath(u"g.pdf"_s);
    QCOMPARE(cli(data + QStringList{u"group-list"_s, pdf, u"--group"_s, u"B"_s}).status, 0);
    QProcess pdftotext;
    // -layout keeps each table row on one line, so the group, code and row number can be matched
    // together on that line.
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(60000));
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The direction marks pdftotext inserts are removed before matching.
    text.remove(QRegularExpression(u"[\u200e\u200f\u202a-\u202e]"_s));
    // Group B's two subjects, codes 1 and 3, numbered 1 and 2; nobody else.
    QVERIFY2(text.contains(QRegularExpression(u"\\bB\\s+1\\s+1\\s*$"_s, QRegularExpression::MultilineOption)), qPrintable(text));
    QVERIFY(text.contains(QRegularExpression(u"\\bB\\s+3\\s+2\\s*$"_s, QRegularExpression::MultilineOption)));
    // Subject 2 is in group A and must not appear in group B's list.
    QVERIFY(!text.contains(QRegularExpression(u"\\bA\\s+2\\s+\\d+\\s*$"_s, QRegularExpression::MultilineOption)));
    QVERIFY(!QFile::exists(folder.filePath(u"missing/x.pdf"_s)));
    // The parent folder is missing, so the PDF cannot be written: status 3, the file error, not a
    // refusal.
    QCOMPARE(cli(data + QStringList{u"group-list"_s, folder.filePath(u"missing/x.pdf"_s)}).status, 3);

    Run run = cli(data + QStringList{u"delete"_s, u"2"_s});
    QCOMPARE(run.status, 2); // not without --yes
    run = cli(data + QStringList{u"delete"_s, u"9"_s, u"--yes"_s});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردي با اين کد وجود ندارد"_s);
    // An empty code is refused (status 1), not reported as a usage error.
    run = cli(data + QStringList{u"delete"_s, QString(), u"--yes"_s});
    QCOMPARE(run.status, 1);
    run = cli(data + QStringList{u"delete"_s, u"2"_s, u"--yes"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(codes({}), (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s}).status, 1); // its answers went with it
}

// Generates main() without a GUI application. The moc file is included here because CliTest, with
// Q_OBJECT, is declared in this .cpp.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"

// Codes and numbers typed on a Persian keyboard are the ASCII digits they stand for.
void CliTest::persianDigitsInArguments()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QStringList arguments = subject(u"علي"_s);
    // The age and, below, the code are typed in Persian digits, and the code also has a leading
    // space. Register prints it back as plain ASCII "12".
    arguments[arguments.indexOf(u"--age"_s) + 1] = u"۳۴"_s;
    const Run registered = cli(data + arguments + QStringList{u"--code"_s, u" ۱۲"_s});
    QCOMPARE(registered.status, 0);
    QCOMPARE(registered.out.trimmed(), u"12"_s);
    // All 60 answers are the Persian digit three.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"۱۲"_s, QString(60, u'۳')}).status, 0);
    // The score call uses yet another digit set, Arabic-Indic U+0661 and U+0662, for the same code
    // 12.
    const Run scored = cli(data + QStringList{u"score"_s, u"\u0661\u0662"_s, u"--json"_s});
    QCOMPARE(scored.status, 0);
    // The description text shows the Persian-digit age in ASCII digits.
    QVERIFY2(scored.out.contains(u"سن: 34"_s), qPrintable(scored.out));
    QCOMPARE(QJsonDocument::fromJson(scored.out.toUtf8()).object().value(u"code"_s).toString(), u"12"_s);
}

void CliTest::backupAndRestore()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // --at fixes the time written into the backup's name, so the path it prints can be compared
    // exactly.
    const Run backup = cli(data + QStringList{u"backup"_s, u"--at"_s, u"2024-03-25T09:05"_s});
    QCOMPARE(backup.status, 0);
    const QString written = backup.out.trimmed();
    // The backup goes into the Back subfolder, named from the Persian date and time set with --at.
    QCOMPARE(written, QDir(folder.filePath(u"Back"_s)).filePath(u"ZEP60در تاريخ1403.1.6 ساعت)9.05).mdbB"_s));
    QVERIFY(QFile::exists(written));
    // A second subject registered after the backup lets the restore show that it brings back the
    // earlier state.
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);

    // A file with the backup suffix but unrelated content is refused with status 1, and stderr
    // names it as a backup problem.
    folder.write(u"notes.mdbB"_s, "not a backup");
    const Run refused = cli(data + QStringList{u"restore"_s, folder.filePath(u"notes.mdbB"_s), u"--yes"_s});
    QCOMPARE(refused.status, 1);
    QVERIFY(refused.err.contains(u"نسخه پشتيبان"_s));
    QCOMPARE(cli(data + QStringList{u"restore"_s, written}).status, 2); // unconfirmed

    const Run restored = cli(data + QStringList{u"restore"_s, written, u"--yes"_s});
    QCOMPARE(restored.status, 0);
    // The restore prints a confirmation first and a path last, and that path must exist.
    const QStringList lines = restored.out.trimmed().split(u'\n');
    QCOMPARE(lines.first(), u"بازيابي اطلاعات انجام شد"_s);
    QVERIFY(QFile::exists(lines.last()));
    QCOMPARE(cli(data + QStringList{u"list"_s}).out.count(u'\n'), 1); // the second registration is undone

    // Encrypted: the passphrase from standard input or a file, never an argument.
    QProcess encrypt;
    // "--passphrase-file -" reads the passphrase from standard input, which is fed below and then
    // closed so the read ends.
    encrypt.start(QStringLiteral(VELMAR_CLI_PATH), data + QStringList{u"backup"_s, folder.filePath(u"carried.mdbB"_s),
                                                                      u"--encrypt"_s, u"--passphrase-file"_s, u"-"_s});
    encrypt.write("راز کلينيک\n");
    encrypt.closeWriteChannel();
    QVERIFY(encrypt.waitForFinished(60000));
    QCOMPARE(encrypt.exitCode(), 0);
    // The registered first name must not appear anywhere in the encrypted file's bytes.
    QVERIFY(!folder.read(u"carried.mdbB"_s).contains(u"علي"_s.toUtf8()));
    const QString restoreEncrypted[] = {u"restore"_s, folder.filePath(u"carried.mdbB"_s), u"--yes"_s};
    const QStringList restoring = data + QStringList(std::begin(restoreEncrypted), std::end(restoreEncrypted));
    // Restoring an encrypted backup without a passphrase is a usage error, status 2, and stderr
    // asks for one.
    const Run needed = cli(restoring);
    QCOMPARE(needed.status, 2);
    QVERIFY2(needed.err.contains(u"رمز"_s), qPrintable(needed.err));
    folder.write(u"wrong.txt"_s, "راز\n");
    // A wrong passphrase is a refusal (status 1), not a usage error.
    QCOMPARE(cli(restoring + QStringList{u"--passphrase-file"_s, folder.filePath(u"wrong.txt"_s)}).status, 1);
    // The same passphrase written with a CRLF ending restores, so the line ending is not taken as
    // part of it.
    folder.write(u"right.txt"_s, "راز کلينيک\r\n");
    QCOMPARE(cli(restoring + QStringList{u"--passphrase-file"_s, folder.filePath(u"right.txt"_s)}).status, 0);
    QCOMPARE(cli(data + QStringList{u"backup"_s, u"--encrypt"_s}).status, 2); // no passphrase named
}

// A file named on the command line that is a FIFO is refused at once, never waited on.
void CliTest::fifoIsRefusedAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    // "@fifo" is replaced with the pipe's path by the slot below.
    QTest::newRow("import") << QStringList{u"import"_s, u"1"_s, u"@fifo"_s};
    QTest::newRow("norms import") << QStringList{u"norms"_s, u"import"_s, u"@fifo"_s, u"--source"_s, u"x"_s};
    QTest::newRow("restore") << QStringList{u"restore"_s, u"@fifo"_s, u"--yes"_s};
    QTest::newRow("passphrase") << QStringList{u"backup"_s, u"--encrypt"_s, u"--passphrase-file"_s, u"@fifo"_s};
}

void CliTest::fifoIsRefusedAtOnce()
{
    QFETCH(QStringList, arguments);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    const QString fifo = folder.filePath(u"pipe"_s);
    // A named pipe with no writer. Opening it for reading blocks until a writer appears, so the
    // command must look at the file's type before reading it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Run run = cli(data + arguments.replaceInStrings(u"@fifo"_s, fifo));
    QVERIFY2(run.status == 1 || run.status == 2, qPrintable(run.err)); // refused, said on stderr
    QVERIFY(!run.err.isEmpty());
}

void CliTest::chartFiles_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The chart has a fixed size; with or without "--look screen" the PNG is 593 by 529.
    QTest::newRow("chart png") << QStringList{u"chart"_s, u"1"_s} << u"p.png"_s << QSize(593, 529);
    QTest::newRow("chart, screen look") << QStringList{u"chart"_s, u"1"_s, u"--look"_s, u"screen"_s} << u"s.png"_s
                                        << QSize(593, 529);
    // Both partners' warnings in full, each on its lines: the chart moves down by as much.
    QTest::newRow("couple png") << QStringList{u"couple-chart"_s, u"1"_s, u"2"_s} << u"c.png"_s << QSize(665, 547);
    // The PDF and SVG carry the same sizes as the PNGs, checked as page points and as the viewBox.
    QTest::newRow("chart pdf") << QStringList{u"chart"_s, u"1"_s} << u"p.pdf"_s << QSize(593, 529);
    QTest::newRow("couple svg") << QStringList{u"couple-chart"_s, u"1"_s, u"2"_s} << u"c.svg"_s << QSize(665, 547);
}

void CliTest::chartFiles()
{
    QFETCH(QStringList, command);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);
    // Subject 1 answers every item 4 and subject 2 every item 2, so both have scores for the
    // couple chart.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'4')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s, QString(60, u'2')}).status, 0);
    const QString path = folder.filePath(file);
    // The file path goes after the codes: two leading elements for chart, three for couple-chart.
    // Options come after the path. For example {chart, 1, --look, screen} runs as chart 1 PATH
    // --look screen.
    const Run run = cli(data + command.mid(0, command.first() == u"chart" ? 2 : 3) + QStringList{path}
                        + command.mid(command.first() == u"chart" ? 2 : 3));
    QCOMPARE(run.status, 0);
    if (file.endsWith(u".png")) {
        QCOMPARE(QImage(path).size(), size);
    } else if (file.endsWith(u".svg")) {
        const QString svg = QString::fromUtf8(folder.read(file));
        // The viewBox gives the size in pixels, the same numbers as the PNG.
        QVERIFY(svg.contains(u"viewBox=\"0 0 %1 %2\""_s.arg(size.width()).arg(size.height())));
        // Every face named is followed by one the package installs and a generic family.
        static const QRegularExpression family(u"font-family=\"([^\"]*)\""_s);
        for (auto it = family.globalMatch(svg); it.hasNext();) {
            const QString faces = it.next().captured(1);
            QVERIFY2(faces.endsWith(u", sans-serif"_s), qPrintable(faces));
            QVERIFY2(faces.contains(u"DejaVu Sans"_s, Qt::CaseInsensitive) || faces.startsWith(u"'Sans Serif'"_s),
                     qPrintable(faces));
        }
    } else {
        QProcess info;
        info.start(u"pdfinfo"_s, {path});
        QVERIFY(info.waitForFinished(30000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        // 593 × 529 pixels at 96 dpi: 444.75 × 396.75 points.
        QVERIFY2(out.contains(u"445 x 397 pts"_s) || out.contains(u"444.75 x 396.75 pts"_s), qPrintable(out));
    }
    // An unregistered code is refused (1), and a .bmp target is a usage error (2). In neither case
    // is a file left behind.
    QCOMPARE(cli(data + QStringList{u"chart"_s, u"9"_s, folder.filePath(u"x.png"_s)}).status, 1);
    QCOMPARE(cli(data + QStringList{u"chart"_s, u"1"_s, folder.filePath(u"x.bmp"_s)}).status, 2);
    QVERIFY(!QFile::exists(folder.filePath(u"x.png"_s)));
}

void CliTest::interpretation()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'5')}).status, 0);
    const Run built = cli(data + QStringList{u"interpret"_s, u"1"_s});
    QCOMPARE(built.status, 0);
    // A careless protocol's interpretation opens with its caveat; the saved text keeps it.
    QVERIFY2(built.out.startsWith(u"اين پاسخ نامه ممكن است معتبر نباشد؛ هشدار اعتبار پاسخ ها: موافقت بيش از اندازه، "
                                  u"پاسخ يکسان طولاني\r\n\r\nاز لحاظ عصبيت: \r\n"_s),
             qPrintable(built.out.left(200)));
    QVERIFY(built.out.endsWith(u"\n"_s) && !built.out.endsWith(u"\r\n"_s)); // one LF after the text
    // Before anything is saved, --saved prints only a newline. After --save, --saved prints
    // exactly the text that interpret built, and --save itself prints that text too.
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--saved"_s}).out, u"\n"_s); // nothing saved yet
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).out, built.out);
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--saved"_s}).out, built.out);
}

// Persian text as readers give it back: presentation forms decomposed (NFKC), the Arabic and
// Persian yeh and kaf taken as one (a PDF's glyphs cannot tell them apart), blanks simplified.
QString folded(QString text)
{
    text = text.normalized(QString::NormalizationForm_KC);
    text.replace(QChar(0x064A), QChar(0x06CC));
    text.replace(QChar(0x0643), QChar(0x06A9));
    // simplified() trims and collapses every run of whitespace to one space, so line breaks from
    // the page layout compare as single spaces.
    return text.simplified();
}

// A program's output as its text, folded, bidi marks removed.
QString plainText(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout or a non-zero exit returns a marked error text rather than an empty string, so the
    // contains() checks that follow fail and show the error.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Besides the marks removed for the group list, this also drops the isolate controls U+2066 to
    // U+2069.
    text.remove(QRegularExpression(u"[\u200E\u200F\u202A-\u202E\u2066-\u2069]"_s));
    return folded(text);
}

// A root shell has no XDG_RUNTIME_DIR: the commands, drawing ones included, say nothing of it.
void CliTest::quietWithoutARuntimeFolder()
{
    TestFolder folder;
    // group-list writes a PDF, so a drawing command is covered. In the empty folder, list also has
    // to create the store without complaint.
    for (const QStringList &command : {QStringList{u"list"_s}, QStringList{u"group-list"_s, folder.filePath(u"g.pdf"_s)}}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only XDG_RUNTIME_DIR is taken away; the rest of the test's environment is passed on.
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, folder.path()} + command);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // Any warning about the missing runtime folder would land on stderr, which must stay
        // empty.
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    }
}

void CliTest::pdfTextReadsAsWritten_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("written"); // patterns the text must match, as written
    const QString name = u"مي\u200Cنا"_s;
    // The marital status must appear as a separate word, not only as the start of the last name
    // chosen below, which begins with it.
    const QString marital = u"(?<![\\p{L}\\x{200C}])مطلقه(?![\\p{L}\\x{200C}])"_s; // the word, not «مطلقه‌اي»
    QTest::newRow("report with its interpretation")
        << QStringList{u"report"_s, u"1"_s}
        << QStringList{name, u"مطلقه\u200Cاي"_s, marital, u"بسيار بالا"_s, u"از لحاظ عصبيت"_s,
                       u"گرفتار حالات نوروتيک يا عصبي مي شوند"_s};
    QTest::newRow("couple report") << QStringList{u"report"_s, u"--couple"_s, u"1"_s, u"2"_s}
                                   << QStringList{name, u"علي کريمي"_s, marital, u"بسيار بالا"_s};
    // The group list prints no names, so only a column heading and the marital status are looked
    // for.
    QTest::newRow("group list") << QStringList{u"group-list"_s} << QStringList{u"تحصيلات"_s, marital}; // no names
    QTest::newRow("chart") << QStringList{u"chart"_s, u"1"_s} << QStringList{name, u"بسيار بالا"_s};
    QTest::newRow("statistics") << QStringList{u"stats"_s}
                                << QStringList{u"آمار و هنجار مرکز"_s, u"و پايايي .آلفاي کرونباخ."_s};
}

// What pdftotext gives back is the text as written: base letters, not their shaped forms, and
// the zero-width non-joiner in its place (only the direction marks it adds are taken away).
// Every kind of PDF, with each kind of text in it: cells, wrapped paragraphs, headings, legends.
void CliTest::pdfTextReadsAsWritten()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, written);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    // The first name carries a zero-width non-joiner. The last name is changed to one that begins
    // with the marital word, and the marital status to that word itself.
    QStringList registration = subject(u"مي\u200Cنا"_s);
    registration.replaceInStrings(u"کريمي"_s, u"مطلقه\u200Cاي"_s).replaceInStrings(u"مجرد"_s, u"مطلقه"_s);
    QCOMPARE(cli(data + registration).status, 0);
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'4')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s, QString(60, u'2')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0);
    const QString pdf = folder.filePath(u"out.pdf"_s);
    const Run run = cli(data + command + QStringList{pdf});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {pdf, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(60000));
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Only the embedding and override marks are removed, so a zero-width non-joiner in the text
    // stays in place.
    text.remove(QRegularExpression(u"[\u202A-\u202E]"_s));
    // No character from Arabic Presentation Forms-A (U+FB50 to U+FDFF) or -B (U+FE70 to U+FEFF)
    // may appear: extraction must give base letters, not shaped glyphs.
    QVERIFY2(!text.contains(QRegularExpression(u"[\uFB50-\uFDFF\uFE70-\uFEFF]"_s)), qPrintable(text));
    for (const QString &pattern : written)
        QVERIFY2(text.contains(QRegularExpression(pattern)), qPrintable(pattern + u" in "_s + text));
}

void CliTest::reportAndDocument()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'4')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"2"_s, QString(60, u'2')}).status, 0);
    QCOMPARE(cli(data + QStringList{u"interpret"_s, u"1"_s, u"--save"_s}).status, 0);
    // Scored first so that each T score can be looked for in the printed report.
    const QJsonObject scored =
        QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s}).out.toUtf8()).object();

    // The report, read back by pdftotext.
    const QString pdf = folder.filePath(u"r.pdf"_s);
    QCOMPARE(cli(data + QStringList{u"report"_s, u"1"_s, pdf}).status, 0);
    const QString printed = plainText(u"pdftotext"_s, {pdf, u"-"_s});
    for (const QString &word : {u"علي"_s, u"کريمي"_s, u"عصبيت"_s, u"بيماراني"_s})
        QVERIFY2(printed.contains(folded(word)), qPrintable(word + u" in "_s + printed));
    // Every factor's T score must be printed somewhere in the report.
    for (const QJsonValue &t : scored.value(u"t"_s).toObject())
        QVERIFY2(printed.contains(t.toString()), qPrintable(t.toString()));

    // The document, read back by python-docx and pandoc.
    const QString docx = folder.filePath(u"d.docx"_s);
    QCOMPARE(cli(data + QStringList{u"docx"_s, u"1"_s, docx}).status, 0);
    const QString script = uR"(import sys, struct, docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
d = docx.Document(sys.argv[1])
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
ps = d.paragraphs
assert all(p.alignment == WD_ALIGN_PARAGRAPH.JUSTIFY for p in ps), 'justified'
assert all(p._p.pPr.find(W + 'bidi') is not None for p in ps), 'right to left'
# All 4s raise a validity warning: it opens the document in a dark red box, bold, at 12 pt, then
# the norm note, then the picture between two paragraph breaks.
warning = ps[0]
assert warning.text.startswith('هشدار'), 'the warning first'
assert all(side in [e.tag for e in warning._p.pPr.find(W + 'pBdr')] for side in (W + 'top', W + 'bottom', W + 'left', W + 'right')), 'boxed'
assert all(r.bold and r.font.color.rgb == docx.shared.RGBColor(0x8B, 0, 0) and r.font.size.pt >= 9 for r in warning.runs), 'bold dark red'
assert ps[1].text.startswith('هنجار'), 'the norm note'
assert ps[2].text == '' and ps[4].text == '', 'paragraph breaks'
assert len(ps[3]._p.findall('.//' + W + 'drawing')) == 1, 'picture after the notes'
assert len(d.inline_shapes) == 1
blob = d.part.related_parts[d.inline_shapes[0]._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
assert blob[1:4] == b'PNG'
print(struct.unpack('>II', blob[16:24]))
print(ps[5].text)
print(ps[6].text == '')
print(ps[7].text)
s = d.sections[0]
print(s.page_width.twips, s.page_height.twips, s.left_margin.twips, s.right_margin.twips, s.top_margin.twips)
print(d.inline_shapes[0]._inline.docPr.get('descr'))
print(d.styles.element.find(W + 'docDefaults').find('.//' + W + 'rFonts').get(W + 'cs'))
)"_s;
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, script, docx});
    QVERIFY(python.waitForFinished(60000));
    // A failed assert exits non-zero, and its message from stderr becomes the failure text.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    // In a PNG the IHDR holds width and height as big-endian 32-bit numbers at bytes 16 to 24. The
    // embedded picture is therefore the chart at 593 by 529.
    QCOMPARE(lines.at(0), u"(593, 529)"_s);
    QVERIFY2(lines.at(1).startsWith(u"كد آزمودني: 1  -  نام و نام خانوادگي: علي کريمي"_s), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), u"True"_s);
    // The third paragraph after the picture, following the empty one, opens the interpretation
    // with its validity caveat.
    QVERIFY2(lines.at(3).startsWith(u"اين پاسخ نامه ممكن است معتبر نباشد؛"_s), qPrintable(lines.at(3))); // all 4s
    // 11906 by 16838 twips is A4. Each margin of 540 twips is 0.375 inch.
    QCOMPARE(lines.at(4), u"11906 16838 540 540 540"_s); // A4, the printed report's margins
    QCOMPARE(lines.at(5), u"نمودار نيمرخ آزمودني 1"_s);
    QCOMPARE(lines.at(6), u"Nazli"_s); // installed with the package
    const QString converted = plainText(u"pandoc"_s, {u"-t"_s, u"plain"_s, docx});
    QVERIFY2(converted.contains(folded(u"از لحاظ عصبيت:"_s)), qPrintable(converted));
    // Making the document also leaves the chart as 1.bmp in the data folder.
    QVERIFY(QFile::exists(folder.filePath(u"1.bmp"_s)));

    // The couple's document holds the couple's details text.
    const QString couple = folder.filePath(u"c.docx"_s);
    // With --couple the document takes two codes and includes the second subject's details.
    QCOMPARE(cli(data + QStringList{u"docx"_s, u"--couple"_s, u"1"_s, u"2"_s, couple}).status, 0);
    QVERIFY(plainText(u"pandoc"_s, {u"-t"_s, u"plain"_s, couple}).contains(folded(u"مشخصات آزمودني دوم:"_s)));
    QCOMPARE(cli(data + QStringList{u"report"_s, u"--couple"_s, u"1"_s, u"2"_s, folder.filePath(u"c.pdf"_s)}).status, 0);
}

void CliTest::clinicNorms_data()
{
    QTest::addColumn<QString>("change"); // what is done to a good table before the import
    QTest::addColumn<int>("status");
    QTest::newRow("a good table") << QString() << 0;
    QTest::newRow("a raw score twice") << u"duplicate"_s << 1;
    QTest::newRow("a raw score missing") << u"missing"_s << 1;
    QTest::newRow("a cell that is no number") << u"word"_s << 1;
    QTest::newRow("another header") << u"header"_s << 1;
    // A T score is a whole number from -100 to 200, nothing else.
    const struct {
        const char *cell;
        int status;
    } cells[] = {{"nan", 1}, {"inf", 1}, {"-500", 1}, {"3.5", 1}, {"1e2", 1}, {"+50", 1}, {"", 1}, {"201", 1},
                 {"-101", 1}, {"۵۰", 0}, {"50", 0}, {"-16", 0}, {"200", 0}, {"-100", 0}};
    for (const auto &c : cells)
        QTest::addRow("T score '%s'", c.cell) << u"cell:"_s + QString::fromUtf8(c.cell) << c.status;
    QTest::newRow("a file over 1 MB") << u"large"_s << 1;
}

void CliTest::clinicNorms()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    const QString shipped = folder.filePath(u"shipped.csv"_s);
    // norms export writes the shipped table with CRLF line ends, so it is split on CRLF.
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"export"_s, shipped}).status, 0);
    QStringList lines = QString::fromUtf8(folder.read(u"shipped.csv"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // 50 lines: the header and raw scores 0 to 48.
    QCOMPARE(lines.size(), 50);
    // The clinic's table: every T score 7 more than the shipped one, in Persian digits for code 3.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Each T cell is raised by 7. Cell 0, the raw score, stays as it is.
        QStringList cells = lines.at(i).split(u',');
        for (qsizetype c = 1; c < cells.size(); ++c)
            cells[c] = QString::number(cells.at(c).toInt() + 7);
        // Writing code 3 in Persian digits checks that the import also reads such digits in the
        // code column.
        if (cells.first() == u"3")
            cells.first() = u"۳"_s;
        lines[i] = cells.join(u',');
    }
    // Line i holds raw score i - 1. "duplicate" copies raw 3's row over raw 4's, so 3 appears
    // twice and 4 is gone. "missing" drops raw 9's row. "word" and "cell:" replace only the last
    // cell of raw 6's row.
    if (change == u"duplicate")
        lines[5] = lines.at(4);
    else if (change == u"missing")
        lines.removeAt(10);
    else if (change == u"word")
        lines[7].replace(QRegularExpression(u",[^,]*$"_s), u",بالا"_s);
    else if (change == u"header")
        lines[0] = u"Code,NM,EM,OM,AM,CM"_s;
    else if (change.startsWith(u"cell:"))
        lines[7].replace(QRegularExpression(u",[^,]*$"_s), u","_s + change.mid(5));
    else if (change == u"large")
        lines << QStringList(30000, u"                                   "_s); // blank lines
    // The lines are joined with LF while the export used CRLF, so the import must take either. For
    // "large", 30000 lines of 35 blanks plus a newline add 1,080,000 bytes, past 1 MB (1,048,576)
    // without adding a row.
    folder.write(u"clinic.csv"_s, lines.join(u'\n').toUtf8());

    const Run import = cli(data + QStringList{u"norms"_s, u"import"_s, folder.filePath(u"clinic.csv"_s), u"--source"_s,
                                              u"هنجاريابي کلينيک آرامش، 1402"_s});
    QCOMPARE(import.status, status);
    const Run shown = cli(data + QStringList{u"norms"_s, u"show"_s});
    QCOMPARE(shown.status, 0);
    if (status != 0) {
        QVERIFY(import.err.contains(u"جدول هنجار پذيرفته نشد"_s));
        QVERIFY(shown.out.startsWith(u"هنجار موقت: "_s)); // nothing changed
        // Everything after show's first line is the table. It must equal the shipped export once
        // line ends are made the same.
        QCOMPARE(shown.out.section(u'\n', 1).replace(u"\r\n"_s, u"\n"_s),
                 QString::fromUtf8(folder.read(u"shipped.csv"_s)).replace(u"\r\n"_s, u"\n"_s));
        return;
    }
    QVERIFY(shown.out.startsWith(u"هنجار: هنجاريابي کلينيک آرامش، 1402\n"_s));
    if (change.startsWith(u"cell:")) { // stored in ASCII digits
        // The first ten cells of raw 6's row, then the new cell in ASCII digits and a CRLF, must
        // appear as a line of the stored table.
        QVERIFY(shown.out.contains(u'\n' + lines.at(7).section(u',', 0, 9).replace(u"۳"_s, u"3"_s) + u',' + asciiDigits(change.mid(5)) + u"\r\n"_s));
        return;
    }
    // Scoring uses the clinic's table and says whose it is.
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    const QJsonObject scored =
        QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s}).out.toUtf8()).object();
    QCOMPARE(scored.value(u"norms"_s).toString(), u"هنجار: هنجاريابي کلينيک آرامش، 1402"_s);
    const QString rawN = scored.value(u"raw"_s).toObject().value(u"N"_s).toString();
    // Line raw + 1 is that raw score's row, and column 1 is NM, already raised by 7, so it is the
    // T score scoring must give.
    const QString shippedN = lines.at(rawN.toInt() + 1).split(u',').at(1); // already raised by 7
    QCOMPARE(scored.value(u"t"_s).toObject().value(u"N"_s).toString(), shippedN);
}

namespace {

// A clinic's norm table in the import's format: every T score the raw score plus shift.
QString writeNorms(const TestFolder &folder, const QString &name, int shift)
{
    QByteArray csv = "Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF\n";
    // Each row is the raw score followed by ten equal T cells. With shift 100, raw 5 becomes "5"
    // followed by ten ",105".
    for (int raw = 0; raw <= 48; ++raw)
        csv += QByteArray::number(raw) + QByteArray(",").append(QByteArray::number(raw + shift)).repeated(10) + '\n';
    folder.write(name, csv);
    return folder.filePath(name);
}

// Runs score --json and takes N's T score. It gives an empty string when the output is no JSON or
// lacks the value.
QString tOfN(const QStringList &data, const QString &code)
{
    const QJsonObject scored = QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, code, u"--json"_s}).out.toUtf8()).object();
    return scored.value(u"t"_s).toObject().value(u"N"_s).toString();
}

} // namespace

// Every table imported or derived is kept with its source and date; an earlier one is put in
// use again and scoring follows it, the history growing by nothing.
void CliTest::normHistoryListsAndPutsATableInUseAgain()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    const QString shippedT = tOfN(data, u"1"_s);
    const QString shipped = cli(data + QStringList{u"norms"_s, u"show"_s}).out;
    // Two tables imported in turn, every T score raised by 100 and then by 150. Each import puts
    // its table in use, so the second one scores.
    for (const auto &[source, shift] : {std::pair{u"مرکز الف"_s, 100}, std::pair{u"مرکز ب"_s, 150}})
        QCOMPARE(cli(data + QStringList{u"norms"_s, u"import"_s, writeNorms(folder, source + u".csv"_s, shift), u"--source"_s,
                                        source})
                     .status,
                 0);
    const QString raw = QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s}).out.toUtf8())
                            .object()[u"raw"_s][u"N"_s]
                            .toString();
    // With the 150 table in use, N's T score is its raw score plus 150.
    QCOMPARE(tOfN(data, u"1"_s), QString::number(raw.toInt() + 150));

    const auto history = [&data] { return cli(data + QStringList{u"norms"_s, u"history"_s}).out.split(u'\n', Qt::SkipEmptyParts); };
    const QStringList listed = history();
    QCOMPARE(listed.size(), 3);
    // Fields are number, in-use mark, date made, row count and label. The shipped table has no
    // date, so its date shows "-".
    QCOMPARE(listed.at(0), u"1\t-\t-\t49\tهنجار موقت: جدول همراه برنامه"_s);
    const QRegularExpression made(u"^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$"_s);
    for (const auto &[line, expected] : {std::pair{1, u"2\t-\t%1\t49\tهنجار: مرکز الف"_s}, std::pair{2, u"3\t*\t%1\t49\tهنجار: مرکز ب"_s}}) {
        const QString date = listed.at(line).section(u'\t', 2, 2);
        // Apart from the pattern, only the first eight characters of today's format-0 Persian date
        // are required, the year and month.
        QVERIFY2(made.match(date).hasMatch() && date.startsWith(PersianDate(QDate::currentDate(), 0).left(8)), qPrintable(date));
        QCOMPARE(listed.at(line), expected.arg(date));
    }
    const QJsonArray json = QJsonDocument::fromJson(cli(data + QStringList{u"norms"_s, u"history"_s, u"--json"_s}).out.toUtf8()).array();
    QCOMPARE(json.size(), 3);
    // The JSON shows the shipped table's missing date as null, with a separate provisional flag.
    QCOMPARE(json.at(0).toObject(), (QJsonObject{{u"number"_s, 1}, {u"inUse"_s, false}, {u"made"_s, QJsonValue()},
                                                 {u"rows"_s, 49}, {u"source"_s, u"جدول همراه برنامه"_s},
                                                 {u"provisional"_s, true}}));
    QVERIFY(json.at(2).toObject().value(u"inUse"_s).toBool());

    // The first clinic table again, then the shipped one: the list stays as it is but for the mark.
    Run used = cli(data + QStringList{u"norms"_s, u"use"_s, u"۲"_s});
    QCOMPARE(used.status, 0);
    QCOMPARE(used.out, u"هنجار: مرکز الف\n"_s);
    QCOMPARE(tOfN(data, u"1"_s), QString::number(raw.toInt() + 100));
    QStringList now = history();
    QCOMPARE(now.size(), 3);
    // Only the mark moved; the numbers and order are as before.
    QVERIFY(now.at(1).startsWith(u"2\t*\t"_s) && now.at(2).startsWith(u"3\t-\t"_s));
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"use"_s, u"1"_s}).status, 0);
    // Putting table 1 back in use gives exactly the first show output and T score, so switching
    // tables brings back what was there.
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"show"_s}).out, shipped);
    QCOMPARE(tOfN(data, u"1"_s), shippedT);

    // No such table; no number: nothing changes.
    used = cli(data + QStringList{u"norms"_s, u"use"_s, u"4"_s});
    QCOMPARE(used.status, 1);
    QVERIFY2(used.err.contains(u"جدول هنجار شماره 4"_s), qPrintable(used.err));
    // A non-number and a missing number are usage errors, and show takes no --json. None of the
    // four calls changes the history.
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"use"_s, u"x"_s}).status, 2);
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"use"_s}).status, 2);
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"show"_s, u"--json"_s}).status, 2);
    QCOMPARE(history().size(), 3);
    QVERIFY(history().at(0).startsWith(u"1\t*\t"_s));
}

// A backup restored on another machine brings its norm tables; when the one it was scored by is
// not the one in use, the restore asks (exit 2 without --norms, nothing changed) and does as told.
// A backup from before the history restores as ever.
void CliTest::restoreElsewhereAsksWhichNormTable()
{
    TestFolder clinic;
    const QStringList there{u"--data"_s, clinic.path()};
    QCOMPARE(cli(there + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(there + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    QCOMPARE(cli(there + QStringList{u"norms"_s, u"import"_s, writeNorms(clinic, u"own.csv"_s, 100), u"--source"_s,
                                     u"هنجار مرکز"_s})
                 .status,
             0);
    const QString clinicNorms = cli(there + QStringList{u"norms"_s, u"show"_s}).out;
    const QString clinicT = tOfN(there, u"1"_s);
    // The backup is taken while the clinic's own table is in use.
    const QString backup = clinic.filePath(u"carried.mdbB"_s);
    QCOMPARE(cli(there + QStringList{u"backup"_s, backup}).status, 0);

    TestFolder fresh;
    const QStringList here{u"--data"_s, fresh.path()};
    // The fresh folder is created here and holds only the shipped table.
    const QString shippedNorms = cli(here + QStringList{u"norms"_s, u"show"_s}).out;
    // The subjects file as it stands before the refused restore, compared again afterwards.
    const QByteArray before = fresh.read(u"DBTARVO.mdb"_s);
    Run run = cli(here + QStringList{u"restore"_s, backup, u"--yes"_s});
    // The backup was scored by a different table from the one in use here, so restore stops with
    // status 2 and names both tables and the choice to make.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(u"«هنجار: هنجار مرکز»"_s) && run.err.contains(u"«هنجار موقت: جدول همراه برنامه»"_s)
                 && run.err.contains(u"--norms backup"_s),
             qPrintable(run.err));
    QCOMPARE(fresh.read(u"DBTARVO.mdb"_s), before);
    // The refused restore also wrote nothing into the Back folder.
    QVERIFY(!QDir(fresh.filePath(u"Back"_s)).exists() || QDir(fresh.filePath(u"Back"_s)).isEmpty());
    // "theirs" is not an accepted choice, so this too is a usage error.
    QCOMPARE(cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"theirs"_s}).status, 2);

    // Kept: the restored clients are scored by the table in use, the backup's stays listed.
    run = cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"keep"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"show"_s}).out, shippedNorms);
    QStringList listed = cli(here + QStringList{u"norms"_s, u"history"_s}).out.split(u'\n', Qt::SkipEmptyParts);
    // With keep, the shipped table stays in use and the backup's table is listed second, not in
    // use.
    QCOMPARE(listed.size(), 2);
    QVERIFY(listed.at(0).startsWith(u"1\t*\t-\t49\tهنجار موقت"_s));
    QVERIFY(listed.at(1).startsWith(u"2\t-\t"_s) && listed.at(1).endsWith(u"هنجار: هنجار مرکز"_s));

    // The backup's: scored as on the clinic's machine, and no question once they agree.
    run = cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"backup"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"show"_s}).out, clinicNorms);
    QCOMPARE(tOfN(here, u"1"_s), clinicT);
    // Once the table in use matches the backup's, restoring again asks nothing.
    QCOMPARE(cli(here + QStringList{u"restore"_s, backup, u"--yes"_s}).status, 0);

    // A table this machine took meanwhile stays listed when the backup's is chosen over it.
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"import"_s, writeNorms(fresh, u"local.csv"_s, 50), u"--source"_s,
                                    u"اين رايانه"_s})
                 .status,
             0);
    // A table imported here after the first restore is kept in the history when the backup's table
    // is chosen.
    QCOMPARE(cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"backup"_s}).status, 0);
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"show"_s}).out, clinicNorms);
    listed = cli(here + QStringList{u"norms"_s, u"history"_s}).out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 3);
    QVERIFY(listed.at(1).startsWith(u"2\t*\t"_s));
    QVERIFY(listed.at(2).startsWith(u"3\t-\t"_s) && listed.at(2).endsWith(u"\t49\tهنجار: اين رايانه"_s));
    QVERIFY2(!listed.at(2).contains(u"\t-\t49"_s), qPrintable(listed.at(2))); // with the date it was made

    // From before the history, or with a table in use that no import would take: restored
    // without a question, scored by the table in use, which the history holds.
    const auto changed = [&clinic, &backup](const QString &name, const QStringList &statements) {
        // Copies the backup under a new name and runs the statements on the copy as an SQLite
        // database. A failing statement only logs a warning.
        const QString path = clinic.filePath(name);
        QFile::copy(backup, path);
        {
            // The connection is named after the file, and db goes out of scope before
            // removeDatabase, as QSqlDatabase needs before a connection is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(path);
            if (db.open())
                for (const QString &statement : statements)
                    if (!QSqlQuery(db).exec(statement))
                        qWarning("%s", qPrintable(statement));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return path;
    };
    // One copy lacks the history tables altogether. The other has a cell in its in-use table that
    // is no number, one an import would refuse.
    for (const QString &changedBackup :
         {changed(u"older.mdbB"_s, {u"DROP TABLE NormHistory"_s, u"DROP TABLE InterpretationNorms"_s}),
          changed(u"odd.mdbB"_s, {u"UPDATE NormHistory SET NM = 'x' WHERE InUse = '1' AND Code = '3'"_s})}) {
        TestFolder third;
        const QStringList other{u"--data"_s, third.path()};
        run = cli(other + QStringList{u"restore"_s, changedBackup, u"--yes"_s});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(cli(other + QStringList{u"norms"_s, u"show"_s}).out, shippedNorms);
        QVERIFY(cli(other + QStringList{u"norms"_s, u"history"_s}).out.startsWith(u"1\t*\t-\t49\tهنجار موقت: جدول همراه برنامه\n"_s));
        // Both copies restore the single registered subject.
        QCOMPARE(cli(other + QStringList{u"list"_s}).out.count(u'\n'), 1);
    }
}

void CliTest::validityInTheJson()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'2')}).status, 0); // one answer throughout
    const auto scored = [&data](const QString &code) {
        return QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, code, u"--json"_s}).out.toUtf8()).object();
    };
    const QJsonObject one = scored(u"1"_s);
    const QJsonObject validity = one.value(u"validity"_s).toObject();
    QCOMPARE(validity.value(u"unanswered"_s).toInt(), 0);
    QCOMPARE(validity.value(u"unansweredByFactor"_s).toObject().value(u"N"_s).toInt(), 0);
    QCOMPARE(validity.value(u"agree"_s).toInt(), 0);
    QCOMPARE(validity.value(u"disagree"_s).toInt(), 60);
    // Sixty identical answers that all count as disagreeing form one run as long as the sheet and
    // raise both flags.
    QCOMPARE(validity.value(u"longestRun"_s).toInt(), 60);
    QCOMPARE(validity.value(u"neutral"_s).toInt(), 0);
    QCOMPARE(validity.value(u"flags"_s).toArray(), (QJsonArray{u"naysaying"_s, u"longString"_s}));
    // Answered throughout, so no factor is withheld.
    QCOMPARE(one.value(u"withheld"_s).toArray(), QJsonArray());
    // No answers at all: raw and t as always, every factor named as withheld.
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);
    const QJsonObject blank = scored(u"2"_s);
    // Nothing answered: every factor is withheld, yet raw and T scores are still reported.
    QCOMPARE(blank.value(u"withheld"_s).toArray(), (QJsonArray{u"N"_s, u"E"_s, u"O"_s, u"A"_s, u"C"_s}));
    QCOMPARE(blank.value(u"raw"_s).toObject().value(u"C"_s).toString(), u"0"_s);
    QVERIFY(blank.value(u"t"_s).toObject().contains(u"C"_s));
}

void CliTest::exportFilters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("undated"); // subjects left out for a date that cannot be read
    // The subjects are codes 1 to 5 with the dates given in exportFilters; code 5's date cannot be
    // read. Without a date filter, nobody is left out.
    QTest::newRow("none") << QStringList() << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s} << 0;
    // From 1403/1/6: code 1, on that very day, is in; code 3 (1402/12/29) is out; code 5 is
    // dropped as undated.
    QTest::newRow("from, inclusive") << QStringList{u"--from"_s, u"1403/1/6"_s} << QStringList{u"1"_s, u"2"_s, u"4"_s} << 1;
    // Up to 1403/01/20: code 2, stored as 1403/1/20, is the same day and so included.
    QTest::newRow("to, inclusive") << QStringList{u"--to"_s, u"1403/01/20"_s} << QStringList{u"1"_s, u"2"_s, u"3"_s} << 1;
    // As text "1403/1/20" sorts before "1403/1/9".
    QTest::newRow("by day, not by text") << QStringList{u"--from"_s, u"1403/1/1"_s, u"--to"_s, u"1403/1/9"_s}
                                         << QStringList{u"1"_s} << 1;
    // Persian digits from the 7th to the 31st of the first month leave only code 2, registered on
    // the 20th.
    QTest::newRow("persian digits") << QStringList{u"--from"_s, u"۱۴۰۳/۱/۷"_s, u"--to"_s, u"۱۴۰۳/۱/۳۱"_s}
                                    << QStringList{u"2"_s} << 1;
    // With no date filter, code 5's unreadable date does not matter, so it stays in group A's
    // export.
    QTest::newRow("group") << QStringList{u"--group"_s, u"A"_s} << QStringList{u"1"_s, u"3"_s, u"5"_s} << 0;
    QTest::newRow("group and dates") << QStringList{u"--group"_s, u"A"_s, u"--from"_s, u"1403/1/1"_s}
                                     << QStringList{u"1"_s} << 1;
}

// Read back as a researcher would, with Python's csv module.
void CliTest::exportFilters()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, codes);
    QFETCH(int, undated);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    // Dates are stored in mixed forms, with and without leading zeros, through
    // registerWithStoredDates.
    const QList<QPair<QString, QString>> subjects = {{u"1403/01/06"_s, u"A"_s}, {u"1403/1/20"_s, u"B"_s},
                                                     {u"1402/12/29"_s, u"A"_s}, {u"1403/2/1"_s, u"B"_s},
                                                     {u"نامعلوم"_s, u"A"_s}};
    registerWithStoredDates(folder, subjects);
    const QString path = folder.filePath(u"out.csv"_s);
    const Run run = cli(data + QStringList{u"export"_s, path} + options);
    QCOMPARE(run.status, 0);
    // The left-out message appears only when somebody was dropped, and it starts with their count.
    QCOMPARE(run.err.contains(u"کنار گذاشته شدند"_s), undated > 0);
    if (undated > 0)
        QVERIFY(run.err.startsWith(QString::number(undated) + u' '));

    QProcess python;
    // utf-8-sig drops the byte-order mark, and DictReader turns each row into a dict keyed by the
    // header.
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s, u"import csv,json,sys\nwith open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           u"    print(json.dumps(list(csv.DictReader(f)), ensure_ascii=False))\n"_s,
                  path});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    QStringList got;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        got << row[u"Code"_s].toString();
        QCOMPARE(row[u"FName"_s].toString(), u"علي"_s); // Persian intact
        QCOMPARE(row[u"NormSource"_s].toString(), u"هنجار موقت: جدول همراه برنامه"_s);
        // Nobody answered, so each row counts all 60 items as unanswered.
        QCOMPARE(row[u"Unanswered"_s].toString(), u"60"_s); // no answers given
    }
    QCOMPARE(got, codes);
}

void CliTest::exportDictionaryNamesEveryColumn()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"export"_s, folder.filePath(u"out.csv"_s)}).status, 0);
    QCOMPARE(cli(data + QStringList{u"export"_s, u"--dictionary"_s, folder.filePath(u"dictionary.csv"_s)}).status, 0);
    // Both UTF-8 with a byte-order mark, as R's fileEncoding = "UTF-8-BOM" expects.
    const auto text = [&folder](const QString &name) {
        const QByteArray bytes = folder.read(name);
        // Returns an empty string when the byte-order mark is missing, so the checks that follow
        // fail.
        return bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : QString();
    };
    // The header is the first CRLF-ended line of out.csv.
    const QStringList header = text(u"out.csv"_s).section(u"\r\n"_s, 0, 0).split(u',');
    QVERIFY(text(u"dictionary.csv"_s).startsWith(u"Column,Variable,Description\r\n"_s));
    // One dictionary for every format: read by Python's csv module and by openpyxl alike, each
    // row a variable with its .csv/.xlsx name, its .sav/.dta name or both, and what it holds.
    QCOMPARE(cli(data + QStringList{u"export"_s, u"--dictionary"_s, folder.filePath(u"dictionary.xlsx"_s)}).status, 0);
    // Asserts that the .xlsx dictionary has the same rows as the .csv one, with empty cells read
    // as '', and prints every row except the header.
    const QString script = uR"(import csv, json, sys, openpyxl
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f))
sheet = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
cells = [[c or '' for c in r] for r in sheet.iter_rows(values_only=True)]
assert cells == rows, 'the .xlsx dictionary differs from the .csv one'
print(json.dumps(rows[1:]))
)"_s;
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, script, folder.filePath(u"dictionary.csv"_s), folder.filePath(u"dictionary.xlsx"_s)});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QStringList columns, variables;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonArray cells = row.toArray();
        // Every row must describe what it holds, whichever of its two names it has.
        QVERIFY(!cells.at(2).toString().isEmpty());
        if (!cells.at(0).toString().isEmpty())
            columns << cells.at(0).toString();
        if (!cells.at(1).toString().isEmpty())
            variables << cells.at(1).toString();
    }
    // The Column entries must list the CSV header exactly, in order.
    QCOMPARE(columns, header);
    QStringList every;
    for (const StatisticsFiles::Variable &v : StatisticsFiles::variables())
        every << v.name;
    variables.sort();
    every.sort();
    // Both lists are sorted, so order does not count but a missing or repeated variable shows.
    QCOMPARE(variables, every); // each once
    QVERIFY(header.endsWith(u"NormSource"_s));
    for (const QString &column : {u"Unanswered"_s, u"UnansweredC"_s, u"Agree"_s, u"Disagree"_s, u"LongestRun"_s, u"Neutral"_s, u"ValidityFlags"_s})
        QVERIFY2(header.contains(column), qPrintable(column));
    // A date that is no date is refused before anything is written.
    const Run refused = cli(data + QStringList{u"export"_s, folder.filePath(u"x.csv"_s), u"--from"_s, u"1403/13/1"_s});
    // The bad --from date, month 13, is a usage error, and the check after it shows no output file
    // was created.
    QCOMPARE(refused.status, 2);
    QVERIFY(!QFile::exists(folder.filePath(u"x.csv"_s)));
}

// The CSV export's rows and filters, read back by PSPP and pandas; what became missing is told.
void CliTest::exportStatisticsFiles()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    const QList<QPair<QString, QString>> subjects = {
        {u"1403/01/06"_s, u"A"_s}, {u"1403/1/20"_s, u"B"_s}, {u"1402/12/29"_s, u"A"_s}, {u"نامعلوم"_s, u"A"_s}};
    registerWithStoredDates(folder, subjects);
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        // The age is changed to a word, which cannot be read as a number and so becomes
        // system-missing in the .sav.
        QVERIFY(QSqlQuery(store.connection(StoreFile::Subjects)).exec(u"UPDATE IDE SET Sen = 'چهل' WHERE Code = '1'"_s));
    }
    // Runs a reader script and collects the first column, the code. If the second column is not
    // the stored first name, the lambda returns that value alone, so the comparison shows what
    // came back.
    const auto codes = [](const QString &reader, const QString &path) {
        QProcess python;
        python.start(u"/usr/bin/python3"_s, {QStringLiteral(VELMAR_STATISTICS_READERS "/") + reader, path});
        // The wait's result is not checked. A reader that fails or hangs gives an empty list,
        // which fails the comparison.
        python.waitForFinished(120000);
        QStringList read;
        for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput())[u"rows"_s].toArray()) {
            read << row[0].toString();
            if (row[1].toString() != u"علي") // Persian intact
                return QStringList{row[1].toString()};
        }
        return read;
    };
    // A lower-case group and a start date, so group and date filters act together.
    const QStringList filter{u"--group"_s, u"a"_s, u"--from"_s, u"1403/1/1"_s};
    Run run = cli(data + QStringList{u"export"_s, folder.filePath(u"out.sav"_s)} + filter);
    QCOMPARE(run.status, 0);
    // One line counts the subject left out for an unreadable date. The next counts the age value
    // written as system-missing.
    QCOMPARE(run.err, u"1 آزمودني که تاريخ ثبت آنها خوانده نشد کنار گذاشته شدند\n"
                      u"1 مقدار متغير Sen خوانده نشد و گمشده سيستمي (system-missing) نوشته شد\n"_s);
    // Only code 1 passes. Code 2 is group B, code 3 is A but dated 1402, and code 4 is A but
    // undated.
    QCOMPARE(codes(u"read_sav.py"_s, folder.filePath(u"out.sav"_s)), QStringList{u"1"_s});
    run = cli(data + QStringList{u"export"_s, folder.filePath(u"out.dta"_s)});
    QCOMPARE(run.status, 0);
    QCOMPARE(codes(u"read_dta.py"_s, folder.filePath(u"out.dta"_s)), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // Nothing half-written: status 3 and no file.
    run = cli(data + QStringList{u"export"_s, folder.filePath(u"missing/x.sav"_s)});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.startsWith(Messages::fileNotWritten(folder.filePath(u"missing/x.sav"_s))), qPrintable(run.err));
    // The failed export does not create the missing folder either.
    QVERIFY(!QFileInfo::exists(folder.filePath(u"missing"_s)));
    // The general help names the two statistics formats.
    QVERIFY(cli({u"--help"_s}).out.contains(u"FILE.sav (SPSS, PSPP) or FILE.dta (Stata)"_s));
}

void CliTest::exportTextsThatAreNoUtf8_data()
{
    QTest::addColumn<QString>("file");
    // A name ending in .py is a script in the readers' folder; anything else is passed to Python
    // with -c.
    QTest::addColumn<QString>("reader"); // a script of tests/scoring, or inline Python
    QTest::newRow("csv, Python's csv") << u"out.csv"_s
                                       << u"import csv,json,sys\nwith open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                          u"    print(json.dumps({'rows': list(csv.reader(f))[1:]}))\n"_s;
    QTest::newRow("xlsx, openpyxl") << u"out.xlsx"_s
                                    << u"import json,sys,openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                       u"print(json.dumps({'rows': [list(r) for r in ws.iter_rows(min_row=2, values_only=True)]}))\n"_s;
    QTest::newRow("sav, PSPP") << u"out.sav"_s << u"read_sav.py"_s;
    QTest::newRow("dta, pandas") << u"out.dta"_s << u"read_dta.py"_s;
}

// A text an older program stored with bytes that are no UTF-8 (or with U+FFFF) would make the
// whole .xlsx unreadable and carry the bytes into every other format: each such sequence is
// written as U+FFFD, the text read back whole around it, and stderr counts the texts.
void CliTest::exportTextsThatAreNoUtf8()
{
    QFETCH(QString, file);
    QFETCH(QString, reader);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        // "a", a lone 0xFF, "م", and a sequence cut short at the end; a lead byte before "b",
        // and U+FFFF, which is UTF-8 but no XML.
        QVERIFY(QSqlQuery(store.connection(StoreFile::Subjects))
                    .exec(u"UPDATE IDE SET FName = CAST(x'61FFD985C3' AS TEXT), Tahsil = CAST(x'E262EFBFBF' AS TEXT)"_s));
    }
    const QString path = folder.filePath(file);
    const Run run = cli(data + QStringList{u"export"_s, path});
    QCOMPARE(run.status, 0);
    // FName and Tahsil make two damaged texts, counted once each.
    QCOMPARE(run.err, u"2 متن ذخيره شده بايت هاي نادرست داشت (UTF-8 نادرست، يا U+FFFE و U+FFFF) و به جاي هر دنباله نادرست "
                      u"«\uFFFD» (U+FFFD) نوشته شد\n"_s);

    QProcess python;
    python.start(u"/usr/bin/python3"_s, reader.endsWith(u".py")
                                            ? QStringList{QStringLiteral(VELMAR_STATISTICS_READERS "/") + reader, path}
                                            : QStringList{u"-c"_s, reader, path});
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput())[u"rows"_s].toArray();
    // One subject, one row.
    QCOMPARE(rows.size(), 1);
    const QJsonArray row = rows.first().toArray();
    // Columns 1, 2 and 6 are FName, LName and Tahsil in the export's column order. Each damaged
    // sequence reads back as U+FFFD, with the valid letters kept around it.
    QCOMPARE(row.at(1).toString(), u"a\uFFFDم\uFFFD"_s); // FName
    QCOMPARE(row.at(2).toString(), u"کريمي"_s);          // LName, untouched
    QCOMPARE(row.at(6).toString(), u"\uFFFDb\uFFFD"_s);  // Tahsil
}

void CliTest::damagedTablesAreADataError_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("command");
    // Each row damages one table and runs a command that reads it.
    QTest::newRow("score, answers damaged") << u"Answer"_s << QStringList{u"score"_s, u"1"_s};
    QTest::newRow("score, subjects damaged") << u"IDE"_s << QStringList{u"score"_s, u"1"_s};
    QTest::newRow("answers, subjects damaged") << u"IDE"_s << QStringList{u"answers"_s, u"1"_s};
    QTest::newRow("list, subjects damaged") << u"IDE"_s << QStringList{u"list"_s};
    QTest::newRow("group list, subjects damaged") << u"IDE"_s << QStringList{u"group-list"_s, u"x.pdf"_s};
}

// A damaged page is an error (status 3), never "no such subject" or an empty list.
void CliTest::damagedTablesAreADataError()
{
    QFETCH(QString, table);
    QFETCH(QStringList, command);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        // Damages the named table inside the subjects store file.
        velmar::test::damageTable(store, StoreFile::Subjects, table);
    }
    // The PDF name is put inside the test folder, where the final check looks for it.
    if (command.first() == u"group-list")
        command[1] = folder.filePath(command[1]);
    const Run run = cli(data + command);
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(u"خوانده نشد"_s), qPrintable(run.err));
    // A failed group list leaves no partial PDF.
    QVERIFY(!QFile::exists(folder.filePath(u"x.pdf"_s)));
}

void CliTest::importAndTemplate_data()
{
    QTest::addColumn<QStringList>("arguments"); // FOLDER stands for the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("sheet"); // what `answers 1` shows afterwards
    // Sixty dashes, the sheet of a registered subject with no answers.
    const QString untouched = QString(60, u'-');
    // Row 2 of column C is item 1, so C2 to C4 are items 1 to 3. 5 is taken, 0 reads as "-", and
    // 7, outside 0 to 5, is stored empty and reported on stdout with its cell.
    QTest::newRow("read and saved; cells not taken listed")
        << QStringList{u"import"_s, u"۱"_s, u"FOLDER/filled.xlsx"_s} << 0
        << u"اين خانه ها پاسخ 0 تا 5 نداشتند؛ پاسخ اين سؤال ها خالي ذخيره مي شود:\nسؤال 3 (خانه C4): «7»\n"_s << QString()
        << u"5--"_s + QString(57, u'-');
    // The program's own empty template imports without a word and changes nothing.
    QTest::newRow("the program's own template, empty") << QStringList{u"import"_s, u"1"_s, u"FOLDER/template.xlsx"_s} << 0
                                                       << QString() << QString() << untouched;
    QTest::newRow("unregistered") << QStringList{u"import"_s, u"9"_s, u"FOLDER/filled.xlsx"_s} << 1 << QString()
                                  << u"فردي با اين مشخصات وجود ندارد\n"_s << untouched;
    // The marker in Z3 has a trailing space, so the workbook is rejected.
    QTest::newRow("wrong marker") << QStringList{u"import"_s, u"1"_s, u"FOLDER/wrong-marker.xlsx"_s} << 1 << QString()
                                  << u"Error A1\n فايل انتخاب شده قابل بارگذاري نيست \n"_s << untouched;
    // The subjects database is no workbook, so its import is refused.
    QTest::newRow("not a workbook")
        << QStringList{u"import"_s, u"1"_s, u"FOLDER/DBTARVO.mdb"_s} << 1 << QString()
        << u"Error A4\nاين فايل دستكاري شده و يا اشتباه انتخاب شده است\r\n لطفا فايل اصلي را از سايت دانلود كنيد \r\n\r\n"
           " آدرس سايت \r\n http://www.velmar.example \n"_s
        << untouched;
    // Usage errors are matched only on part of stderr, because the line pointing to the help
    // follows.
    QTest::newRow("import without a workbook") << QStringList{u"import"_s, u"1"_s} << 2 << QString()
                                               << u"import: CODE WORKBOOK"_s << untouched;
    QTest::newRow("template needs .xlsx") << QStringList{u"template"_s, u"FOLDER/t.csv"_s} << 2 << QString()
                                          << u"template: FILE.xlsx"_s << untouched;
}

void CliTest::importAndTemplate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, sheet);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // The template is written by the program itself and imported unchanged by the second row.
    QCOMPARE(cli(data + QStringList{u"template"_s, folder.filePath(u"template.xlsx"_s)}).status, 0);
    const QString site = u"www.velmar.example"_s; // the default site's template sheet
    // The filled workbook and the one with the wrong marker, both built on the default site's
    // template sheet.
    QVERIFY(velmar::test::writeWorkbooks(
        {velmar::test::workbookSpec(folder.filePath(u"filled.xlsx"_s), u"xlsx"_s, site,
                                    {{u"Z3"_s, u"VELMAR"_s}, {u"C2"_s, 5}, {u"C3"_s, 0}, {u"C4"_s, 7}}),
         velmar::test::workbookSpec(folder.filePath(u"wrong-marker.xlsx"_s), u"xlsx"_s, site, {{u"Z3"_s, u"VELMAR "_s}})}));

    // Replaces the FOLDER placeholder in each argument with the test folder's path.
    for (QString &argument : arguments)
        argument.replace(u"FOLDER"_s, folder.path());
    const Run run = cli(data + arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    if (status == 2)
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    else
        QCOMPARE(run.err, err);
    // Every row ends by reading subject 1's sheet, so a refused import is seen to leave it as it
    // was.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, sheet + u"\n"_s);
}

// velmar-cli loads neither Qt's GUI nor its network library, so that it starts at once; the
// commands that need them run in velmar-cli-full beside it (chartFiles, reportAndDocument and
// the others above pass through it).
void CliTest::drawingAndOnlineCommandsRunInTheFullCompanion()
{
    // The libraries velmar-cli asks to be loaded with. Qt Core must be among them, and Gui,
    // Network and Svg must not.
    const QString needed = velmar::test::dynamicSection(QStringLiteral(VELMAR_CLI_PATH));
    QVERIFY2(needed.contains(u"libQt6Core"_s), qPrintable(needed));
    for (const QString &heavy : {u"libQt6Gui"_s, u"libQt6Network"_s, u"libQt6Svg"_s})
        QVERIFY2(!needed.contains(heavy), qPrintable(heavy));

    // Alone in a folder it still runs its own commands, and says why it cannot run the others.
    TestFolder folder;
    const QString alone = folder.filePath(u"velmar-cli"_s);
    // The copy sits alone in the test folder, so velmar-cli-full is not found beside it.
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CLI_PATH), alone));
    const QStringList data{u"--data"_s, folder.path()};
    // A drawing command and an online command both end with status 3, and stderr names the
    // companion they need.
    for (const QStringList &command : {QStringList{u"chart"_s, u"1"_s, folder.filePath(u"c.png"_s)},
                                       QStringList{u"download"_s, u"http://127.0.0.1:9/x"_s, folder.filePath(u"x"_s)}}) {
        QProcess process;
        process.start(alone, data + command);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 3);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"velmar-cli-full"_s));
    }
    // chart --help is answered by velmar-cli itself, so it works even without the companion.
    QProcess help; // a drawing command's usage is its own
    help.start(alone, {u"chart"_s, u"--help"_s});
    QVERIFY(help.waitForFinished(60000));
    QCOMPARE(help.exitCode(), 0);
    QVERIFY(help.readAllStandardOutput().startsWith("Usage: velmar-cli [--data DIR] chart CODE FILE"));
    QProcess list;
    list.start(alone, data + QStringList{u"list"_s});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 0);
    // The failed chart call left no image behind.
    QVERIFY(!QFile::exists(folder.filePath(u"c.png"_s)));
}
