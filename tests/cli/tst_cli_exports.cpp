#include "base/Messages.h"
#include "core/exports/StatisticsFiles.h"
#include "core/store/DataStore.h"
#include "CliFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;

namespace {

// Registers one subject per (date, group), codes 1, 2, …, then stores each date as given, as
// an older program or a hand edit left it ("1403/1/20", "نامعلوم"): registration itself takes
// form 0 only.
void registerWithStoredDates(const TestFolder &folder, const QList<QPair<QString, QString>> &subjects)
{
    const QStringList data{u"--data"_s, folder.path()};
    for (const auto &[date, group] : subjects) {
        QStringList registration = subject(u"علي"_s);
        registration[registration.indexOf(u"--group"_s) + 1] = group;
        QCOMPARE(cli(data + registration).status, 0);
    }
    DataStore store(folder.path());
    QVERIFY(store.open());
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        QSqlQuery q(store.connection(StoreFile::Subjects));
        q.prepare(u"UPDATE IDE SET Date = ? WHERE Code = ?"_s);
        q.addBindValue(subjects.at(i).first);
        q.addBindValue(QString::number(i + 1));
        QVERIFY(q.exec());
    }
}

} // namespace

// export: its rows, filters and dictionary, read back as researchers read them.
class CliExportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportFilters_data();
    void exportFilters();
    void exportDictionaryNamesEveryColumn();
    void exportStatisticsFiles();
    void exportTextsThatAreNoUtf8_data();
    void exportTextsThatAreNoUtf8();
};

void CliExportsTest::exportFilters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("undated"); // subjects left out for a date that cannot be read
    QTest::newRow("none") << QStringList() << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s} << 0;
    QTest::newRow("from, inclusive") << QStringList{u"--from"_s, u"1403/1/6"_s} << QStringList{u"1"_s, u"2"_s, u"4"_s} << 1;
    QTest::newRow("to, inclusive") << QStringList{u"--to"_s, u"1403/01/20"_s} << QStringList{u"1"_s, u"2"_s, u"3"_s} << 1;
    // As text "1403/1/20" sorts before "1403/1/9".
    QTest::newRow("by day, not by text") << QStringList{u"--from"_s, u"1403/1/1"_s, u"--to"_s, u"1403/1/9"_s}
                                         << QStringList{u"1"_s} << 1;
    QTest::newRow("persian digits") << QStringList{u"--from"_s, u"۱۴۰۳/۱/۷"_s, u"--to"_s, u"۱۴۰۳/۱/۳۱"_s}
                                    << QStringList{u"2"_s} << 1;
    QTest::newRow("group") << QStringList{u"--group"_s, u"A"_s} << QStringList{u"1"_s, u"3"_s, u"5"_s} << 0;
    QTest::newRow("group and dates") << QStringList{u"--group"_s, u"A"_s, u"--from"_s, u"1403/1/1"_s}
                                     << QStringList{u"1"_s} << 1;
}

// Read back as a researcher would, with Python's csv module.
void CliExportsTest::exportFilters()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, codes);
    QFETCH(int, undated);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    const QList<QPair<QString, QString>> subjects = {{u"1403/01/06"_s, u"A"_s}, {u"1403/1/20"_s, u"B"_s},
                                                     {u"1402/12/29"_s, u"A"_s}, {u"1403/2/1"_s, u"B"_s},
                                                     {u"نامعلوم"_s, u"A"_s}};
    registerWithStoredDates(folder, subjects);
    const QString path = folder.filePath(u"out.csv"_s);
    const Run run = cli(data + QStringList{u"export"_s, path} + options);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err.contains(u"کنار گذاشته شدند"_s), undated > 0);
    if (undated > 0)
        QVERIFY(run.err.startsWith(QString::number(undated) + u' '));

    QProcess python;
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
        QCOMPARE(row[u"Unanswered"_s].toString(), u"60"_s); // no answers given
    }
    QCOMPARE(got, codes);
}

void CliExportsTest::exportDictionaryNamesEveryColumn()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"export"_s, folder.filePath(u"out.csv"_s)}).status, 0);
    QCOMPARE(cli(data + QStringList{u"export"_s, u"--dictionary"_s, folder.filePath(u"dictionary.csv"_s)}).status, 0);
    // Both UTF-8 with a byte-order mark, as R's fileEncoding = "UTF-8-BOM" expects.
    const auto text = [&folder](const QString &name) {
        const QByteArray bytes = folder.read(name);
        return bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : QString();
    };
    const QStringList header = text(u"out.csv"_s).section(u"\r\n"_s, 0, 0).split(u',');
    QVERIFY(text(u"dictionary.csv"_s).startsWith(u"Column,Variable,Description\r\n"_s));
    // One dictionary for every format: read by Python's csv module and by openpyxl alike, each
    // row a variable with its .csv/.xlsx name, its .sav/.dta name or both, and what it holds.
    QCOMPARE(cli(data + QStringList{u"export"_s, u"--dictionary"_s, folder.filePath(u"dictionary.xlsx"_s)}).status, 0);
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
        QVERIFY(!cells.at(2).toString().isEmpty());
        if (!cells.at(0).toString().isEmpty())
            columns << cells.at(0).toString();
        if (!cells.at(1).toString().isEmpty())
            variables << cells.at(1).toString();
    }
    QCOMPARE(columns, header);
    QStringList every;
    for (const StatisticsFiles::Variable &v : StatisticsFiles::variables())
        every << v.name;
    variables.sort();
    every.sort();
    QCOMPARE(variables, every); // each once
    QVERIFY(header.endsWith(u"NormSource"_s));
    for (const QString &column : {u"Unanswered"_s, u"UnansweredC"_s, u"Agree"_s, u"Disagree"_s, u"LongestRun"_s, u"Neutral"_s, u"ValidityFlags"_s})
        QVERIFY2(header.contains(column), qPrintable(column));
    // A date that is no date is refused before anything is written.
    const Run refused = cli(data + QStringList{u"export"_s, folder.filePath(u"x.csv"_s), u"--from"_s, u"1403/13/1"_s});
    QCOMPARE(refused.status, 2);
    QVERIFY(!QFile::exists(folder.filePath(u"x.csv"_s)));
}

// The CSV export's rows and filters, read back by PSPP and pandas; what became missing is told.
void CliExportsTest::exportStatisticsFiles()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    const QList<QPair<QString, QString>> subjects = {
        {u"1403/01/06"_s, u"A"_s}, {u"1403/1/20"_s, u"B"_s}, {u"1402/12/29"_s, u"A"_s}, {u"نامعلوم"_s, u"A"_s}};
    registerWithStoredDates(folder, subjects);
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        QVERIFY(QSqlQuery(store.connection(StoreFile::Subjects)).exec(u"UPDATE IDE SET Sen = 'چهل' WHERE Code = '1'"_s));
    }
    const auto codes = [](const QString &reader, const QString &path) {
        QProcess python;
        python.start(u"/usr/bin/python3"_s, {QStringLiteral(VELMAR_STATISTICS_READERS "/") + reader, path});
        python.waitForFinished(120000);
        QStringList read;
        for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput())[u"rows"_s].toArray()) {
            read << row[0].toString();
            if (row[1].toString() != u"علي") // Persian intact
                return QStringList{row[1].toString()};
        }
        return read;
    };
    const QStringList filter{u"--group"_s, u"a"_s, u"--from"_s, u"1403/1/1"_s};
    Run run = cli(data + QStringList{u"export"_s, folder.filePath(u"out.sav"_s)} + filter);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, u"1 آزمودني که تاريخ ثبت آنها خوانده نشد کنار گذاشته شدند\n"
                      u"1 مقدار متغير Sen خوانده نشد و گمشده سيستمي (system-missing) نوشته شد\n"_s);
    QCOMPARE(codes(u"read_sav.py"_s, folder.filePath(u"out.sav"_s)), QStringList{u"1"_s});
    run = cli(data + QStringList{u"export"_s, folder.filePath(u"out.dta"_s)});
    QCOMPARE(run.status, 0);
    QCOMPARE(codes(u"read_dta.py"_s, folder.filePath(u"out.dta"_s)), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // Nothing half-written: status 3 and no file.
    run = cli(data + QStringList{u"export"_s, folder.filePath(u"missing/x.sav"_s)});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.err.startsWith(Messages::fileNotWritten(folder.filePath(u"missing/x.sav"_s))), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(folder.filePath(u"missing"_s)));
    QVERIFY(cli({u"--help"_s}).out.contains(u"FILE.sav (SPSS, PSPP) or FILE.dta (Stata)"_s));
}

void CliExportsTest::exportTextsThatAreNoUtf8_data()
{
    QTest::addColumn<QString>("file");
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
void CliExportsTest::exportTextsThatAreNoUtf8()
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
    QCOMPARE(run.err, u"2 متن ذخيره شده بايت هاي نادرست داشت (UTF-8 نادرست، يا U+FFFE و U+FFFF) و به جاي هر دنباله نادرست "
                      u"«\uFFFD» (U+FFFD) نوشته شد\n"_s);

    QProcess python;
    python.start(u"/usr/bin/python3"_s, reader.endsWith(u".py")
                                            ? QStringList{QStringLiteral(VELMAR_STATISTICS_READERS "/") + reader, path}
                                            : QStringList{u"-c"_s, reader, path});
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput())[u"rows"_s].toArray();
    QCOMPARE(rows.size(), 1);
    const QJsonArray row = rows.first().toArray();
    QCOMPARE(row.at(1).toString(), u"a\uFFFDم\uFFFD"_s); // FName
    QCOMPARE(row.at(2).toString(), u"کريمي"_s);          // LName, untouched
    QCOMPARE(row.at(6).toString(), u"\uFFFDb\uFFFD"_s);  // Tahsil
}

QTEST_GUILESS_MAIN(CliExportsTest)
#include "tst_cli_exports.moc"
