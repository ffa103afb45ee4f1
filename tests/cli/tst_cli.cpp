#include "core/store/DataStore.h"
#include "CliFixture.h"
#include "TestSubjects.h"

#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;

// The command line itself, whatever the command: --help and each command's usage, usage errors,
// options and arguments, refusals, and the hand-over to velmar-cli-full.
class CliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusals_data();
    void refusals();
    void helpAndVersionOnStdout();
    void commandHelp_data();
    void commandHelp();
    void usageErrorsAreShort_data();
    void usageErrorsAreShort();
    void optionValueAfterAnEqualsSign_data();
    void optionValueAfterAnEqualsSign();
    void argumentsAndLetterForms();
    void persianDigitsInArguments();
    void fifoIsRefusedAtOnce_data();
    void fifoIsRefusedAtOnce();
    void damagedTablesAreADataError_data();
    void damagedTablesAreADataError();
    void quietWithoutARuntimeFolder();
    void drawingAndOnlineCommandsRunInTheFullCompanion();
};

void CliTest::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("foreignSubjectsFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << QStringLiteral("Usage:");
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << QByteArray() << 2 << QStringLiteral("unknown command");
    QTest::newRow("unknown list option") << QStringList{u"list"_s, u"--xml"_s} << QByteArray() << 2 << QStringLiteral("--xml");
    QTest::newRow("empty --data") << QStringList{u"--data"_s, u""_s, u"list"_s} << QByteArray() << 2
                                  << QStringLiteral("--data needs a folder");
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

// help2man makes the manual page from --help and --version: both on stdout, status 0.
void CliTest::helpAndVersionOnStdout()
{
    Run run = cli({u"--help"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(u"Usage: velmar-cli [--data DIR] [--database URL] COMMAND ..."_s), qPrintable(run.out));
    QVERIFY(run.out.contains(u"  check-update"_s));
    QVERIFY2(!run.err.contains(u"Usage:"_s), qPrintable(run.err));

    run = cli({u"--version"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"velmar-cli 2.45\n"_s);
}

void CliTest::commandHelp_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage"); // its first usage line, after the program and --data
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
    const QString data = folder.filePath(u"data"_s);
    for (const QStringList &arguments : {QStringList{command, u"--help"_s},
                                         QStringList{u"--data"_s, data, command, u"1"_s, u"--help"_s}}) {
        const Run run = cli(arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        const QString firstLine = run.out.section(u'\n', 0, 0);
        QVERIFY2(firstLine.startsWith(u"Usage: velmar-cli "_s) && firstLine.contains(usage), qPrintable(run.out));
        QVERIFY2(run.out.count(u'\n') >= 2, qPrintable(run.out)); // and what it does
        QVERIFY(cli({u"--help"_s}).out.contains(u"  "_s + usage)); // as the whole help lists it
    }
    QVERIFY(!QFileInfo::exists(data));
}

void CliTest::usageErrorsAreShort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem"); // the first line
    QTest::addColumn<QString>("pointer"); // the last line names where the usage is told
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
    // The first mistake is told, as the arguments stand.
    QTest::newRow("unknown, then a value to a flag") << QStringList{u"list"_s, u"--xml"_s, u"--json=1"_s}
                                                     << u"list: unknown option --xml"_s << forCommand("list");
    QTest::newRow("a value to a flag, then unknown") << QStringList{u"list"_s, u"--json=1"_s, u"--xml"_s}
                                                     << u"list: --json takes no value"_s << forCommand("list");
    QTest::newRow("one dash: an argument") << QStringList{u"norms"_s, u"use"_s, u"-1"_s}
                                           << u"norms use: N, a number that norms history lists"_s << forCommand("norms");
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
    const bool leadingProblem = !arguments.isEmpty() && arguments.first().startsWith(u"--");
    const Run run = cli(leadingProblem ? arguments : QStringList{u"--data"_s, folder.path()} + arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() <= 3, qPrintable(run.err));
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
    QTest::newRow("list --first, an empty value") << QStringList{u"list"_s, u"--first"_s, u""_s}
                                                  << QStringList{u"list"_s, u"--first="_s};
    QTest::newRow("a value with an equals sign") << QStringList{u"list"_s, u"--last"_s, u"a=b"_s}
                                                 << QStringList{u"list"_s, u"--last=a=b"_s};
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
    QCOMPARE(cli({u"--data="_s + folder.path(), u"register"_s, u"--first=رضا"_s, u"--last=a=b"_s, u"--sex=زن"_s,
                  u"--age=30"_s, u"--marital=متأهل"_s, u"--education=ليسانس"_s, u"--group=C"_s})
                 .status,
             0);
    const auto inFolder = [&folder](QStringList arguments) {
        for (QString &argument : arguments)
            if (argument == u"b.mdb")
                argument = folder.filePath(argument);
        return arguments;
    };
    const Run first = cli(data + inFolder(spaced));
    const Run second = cli(data + inFolder(joined));
    QCOMPARE(first.status, 0);
    QCOMPARE(second.status, first.status);
    QCOMPARE(second.out, first.out);
    QCOMPARE(second.err, first.err);
}

// "--" ends the options anywhere; an answer sheet may begin with "--" (two items unanswered).
// Names are found whatever letter forms were typed.
void CliTest::argumentsAndLetterForms()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    const QString sheet = u"--"_s + QString(58, u'3');
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, sheet}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"--"_s, u"1"_s}).out, sheet + u'\n');
    QCOMPARE(cli(data + QStringList{u"--"_s, u"answers"_s, u"1"_s}).out, sheet + u'\n');
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, u"--x"_s}).status, 2); // still an unknown option

    for (const auto &[option, typed] : {std::pair{u"--first"_s, u"علی"_s}, std::pair{u"--last"_s, u"كريمی"_s}}) {
        const Run run = cli(data + QStringList{u"list"_s, option, typed});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"1\tعلي\tکريمي\tC\n"_s); // as stored
    }

    // A word with one dash is an argument, never an option; an option's value is the next word,
    // whatever it begins with.
    QCOMPARE(cli(data + subject(u"رضا"_s) + QStringList{u"--code"_s, u"-7"_s}).out, u"-7\n"_s);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"-7"_s, sheet}).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"-7"_s}).out, sheet + u'\n');
    const Run run = cli(data + QStringList{u"list"_s, u"--group"_s, u"--json"_s}); // no group of that name
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString());
}

// Codes and numbers typed on a Persian keyboard are the ASCII digits they stand for.
void CliTest::persianDigitsInArguments()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QStringList arguments = subject(u"علي"_s);
    arguments[arguments.indexOf(u"--age"_s) + 1] = u"۳۴"_s;
    const Run registered = cli(data + arguments + QStringList{u"--code"_s, u" ۱۲"_s});
    QCOMPARE(registered.status, 0);
    QCOMPARE(registered.out.trimmed(), u"12"_s);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"۱۲"_s, QString(60, u'۳')}).status, 0);
    const Run scored = cli(data + QStringList{u"score"_s, u"\u0661\u0662"_s, u"--json"_s});
    QCOMPARE(scored.status, 0);
    QVERIFY2(scored.out.contains(u"سن: 34"_s), qPrintable(scored.out));
    QCOMPARE(QJsonDocument::fromJson(scored.out.toUtf8()).object().value(u"code"_s).toString(), u"12"_s);
}

// A file named on the command line that is a FIFO is refused at once, never waited on.
void CliTest::fifoIsRefusedAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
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
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Run run = cli(data + arguments.replaceInStrings(u"@fifo"_s, fifo));
    QVERIFY2(run.status == 1 || run.status == 2, qPrintable(run.err)); // refused, said on stderr
    QVERIFY(!run.err.isEmpty());
}

void CliTest::damagedTablesAreADataError_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("command");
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
        velmar::test::damageTable(store, StoreFile::Subjects, table);
    }
    if (command.first() == u"group-list")
        command[1] = folder.filePath(command[1]);
    const Run run = cli(data + command);
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.contains(u"خوانده نشد"_s), qPrintable(run.err));
    QVERIFY(!QFile::exists(folder.filePath(u"x.pdf"_s)));
}

// A root shell has no XDG_RUNTIME_DIR: the commands, drawing ones included, say nothing of it.
void CliTest::quietWithoutARuntimeFolder()
{
    TestFolder folder;
    for (const QStringList &command : {QStringList{u"list"_s}, QStringList{u"group-list"_s, folder.filePath(u"g.pdf"_s)}}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, folder.path()} + command);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    }
}

// velmar-cli loads neither Qt's GUI nor its network library, so that it starts at once; the
// commands that need them run in velmar-cli-full beside it (chartFiles, reportAndDocument and
// the others above pass through it).
void CliTest::drawingAndOnlineCommandsRunInTheFullCompanion()
{
    const QString needed = velmar::test::dynamicSection(QStringLiteral(VELMAR_CLI_PATH));
    QVERIFY2(needed.contains(u"libQt6Core"_s), qPrintable(needed));
    for (const QString &heavy : {u"libQt6Gui"_s, u"libQt6Network"_s, u"libQt6Svg"_s})
        QVERIFY2(!needed.contains(heavy), qPrintable(heavy));

    // Alone in a folder it still runs its own commands, and says why it cannot run the others.
    TestFolder folder;
    const QString alone = folder.filePath(u"velmar-cli"_s);
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_CLI_PATH), alone));
    const QStringList data{u"--data"_s, folder.path()};
    for (const QStringList &command : {QStringList{u"chart"_s, u"1"_s, folder.filePath(u"c.png"_s)},
                                       QStringList{u"download"_s, u"http://127.0.0.1:9/x"_s, folder.filePath(u"x"_s)}}) {
        QProcess process;
        process.start(alone, data + command);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 3);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"velmar-cli-full"_s));
    }
    QProcess help; // a drawing command's usage is its own
    help.start(alone, {u"chart"_s, u"--help"_s});
    QVERIFY(help.waitForFinished(60000));
    QCOMPARE(help.exitCode(), 0);
    QVERIFY(help.readAllStandardOutput().startsWith("Usage: velmar-cli [--data DIR] chart CODE FILE"));
    QProcess list;
    list.start(alone, data + QStringList{u"list"_s});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 0);
    QVERIFY(!QFile::exists(folder.filePath(u"c.png"_s)));
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
