/*
 * Tests the `norms` commands end to end through the command-line tool. clinicNorms exports the
 * shipped table and raises every T score by 7 to make a clinic table. It then applies one change
 * per data row and imports the result. A refused import must leave `norms show` printing the
 * shipped table unchanged; an accepted one must label the table with its source, and scoring must
 * read T scores from it. normHistoryListsAndPutsATableInUseAgain imports two more tables, then
 * switches between the three with `norms use`, checking the history list, its JSON form and the
 * scores after each switch.
 */
#include "base/LeadingNumber.h"
#include "base/PersianCalendar.h"
#include "CliFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;
using velmar::test::tOfN;
using velmar::test::writeNorms;

// norms: the clinic's own tables and their history.
class CliNormsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clinicNorms_data();
    void clinicNorms();
    void normHistoryListsAndPutsATableInUseAgain();
};

void CliNormsTest::clinicNorms_data()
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
    // The lines appended are only spaces, so nothing but their bulk sets this file apart from a
    // good table.
    QTest::newRow("a file over 1 MB") << u"large"_s << 1;
}

void CliNormsTest::clinicNorms()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    const QString shipped = folder.filePath(u"shipped.csv"_s);
    // The shipped table is exported first so each case starts from it; a refused import is checked
    // against this same file.
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"export"_s, shipped}).status, 0);
    QStringList lines = QString::fromUtf8(folder.read(u"shipped.csv"_s)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // A header and 49 rows, the row count the history later reports for every table.
    QCOMPARE(lines.size(), 50);
    // The clinic's table: every T score 7 more than the shipped one, in Persian digits for code 3.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cells = lines.at(i).split(u',');
        for (qsizetype c = 1; c < cells.size(); ++c)
            cells[c] = QString::number(cells.at(c).toInt() + 7);
        if (cells.first() == u"3")
            cells.first() = u"۳"_s;
        lines[i] = cells.join(u',');
    }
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
    // Joined with LF although the export wrote CRLF, so the import must accept either line end.
    folder.write(u"clinic.csv"_s, lines.join(u'\n').toUtf8());

    const Run import = cli(data + QStringList{u"norms"_s, u"import"_s, folder.filePath(u"clinic.csv"_s), u"--source"_s,
                                              u"هنجاريابي کلينيک آرامش، 1402"_s});
    QCOMPARE(import.status, status);
    const Run shown = cli(data + QStringList{u"norms"_s, u"show"_s});
    QCOMPARE(shown.status, 0);
    // On refusal the error names it, and `show` still prints the provisional label followed by the
    // shipped table; line ends are made LF on both sides before comparing.
    if (status != 0) {
        QVERIFY(import.err.contains(u"جدول هنجار پذيرفته نشد"_s));
        QVERIFY(shown.out.startsWith(u"هنجار موقت: "_s)); // nothing changed
        QCOMPARE(shown.out.section(u'\n', 1).replace(u"\r\n"_s, u"\n"_s),
                 QString::fromUtf8(folder.read(u"shipped.csv"_s)).replace(u"\r\n"_s, u"\n"_s));
        return;
    }
    QVERIFY(shown.out.startsWith(u"هنجار: هنجاريابي کلينيک آرامش، 1402\n"_s));
    if (change.startsWith(u"cell:")) { // stored in ASCII digits
        QVERIFY(shown.out.contains(u'\n' + lines.at(7).section(u',', 0, 9).replace(u"۳"_s, u"3"_s) + u',' + asciiDigits(change.mid(5)) + u"\r\n"_s));
        return;
    }
    // Scoring uses the clinic's table and says whose it is.
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // Sixty answers of 3 give a raw score whose T score must come from the clinic table.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    const QJsonObject scored =
        QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s}).out.toUtf8()).object();
    QCOMPARE(scored.value(u"norms"_s).toString(), u"هنجار: هنجاريابي کلينيک آرامش، 1402"_s);
    const QString rawN = scored.value(u"raw"_s).toObject().value(u"N"_s).toString();
    const QString shippedN = lines.at(rawN.toInt() + 1).split(u',').at(1); // already raised by 7
    QCOMPARE(scored.value(u"t"_s).toObject().value(u"N"_s).toString(), shippedN);
}

// Every table imported or derived is kept with its source and date; an earlier one is put in
// use again and scoring follows it, the history growing by nothing.
void CliNormsTest::normHistoryListsAndPutsATableInUseAgain()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    // The T score under the shipped table, kept to compare with after switching back to it.
    const QString shippedT = tOfN(data, u"1"_s);
    const QString shipped = cli(data + QStringList{u"norms"_s, u"show"_s}).out;
    // The table imported last is put in use, so N's T score becomes raw+150 rather than raw+100.
    for (const auto &[source, shift] : {std::pair{u"مرکز الف"_s, 100}, std::pair{u"مرکز ب"_s, 150}})
        QCOMPARE(cli(data + QStringList{u"norms"_s, u"import"_s, writeNorms(folder, source + u".csv"_s, shift), u"--source"_s,
                                        source})
                     .status,
                 0);
    const QString raw = QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, u"1"_s, u"--json"_s}).out.toUtf8())
                            .object()[u"raw"_s][u"N"_s]
                            .toString();
    QCOMPARE(tOfN(data, u"1"_s), QString::number(raw.toInt() + 150));

    const auto history = [&data] { return cli(data + QStringList{u"norms"_s, u"history"_s}).out.split(u'\n', Qt::SkipEmptyParts); };
    const QStringList listed = history();
    QCOMPARE(listed.size(), 3);
    // Fields are tab-separated: number, in-use mark, date made, row count and label; the shipped
    // table has "-" for both mark and date.
    QCOMPARE(listed.at(0), u"1\t-\t-\t49\tهنجار موقت: جدول همراه برنامه"_s);
    const QRegularExpression made(u"^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$"_s);
    for (const auto &[line, expected] : {std::pair{1, u"2\t-\t%1\t49\tهنجار: مرکز الف"_s}, std::pair{2, u"3\t*\t%1\t49\tهنجار: مرکز ب"_s}}) {
        const QString date = listed.at(line).section(u'\t', 2, 2);
        // The date must look like "yyyy/MM/dd HH:mm" and share its year-and-month prefix (the
        // first 8 characters) with today's Persian date.
        QVERIFY2(made.match(date).hasMatch() && date.startsWith(PersianDate(QDate::currentDate(), 0).left(8)), qPrintable(date));
        QCOMPARE(listed.at(line), expected.arg(date));
    }
    const QJsonArray json = QJsonDocument::fromJson(cli(data + QStringList{u"norms"_s, u"history"_s, u"--json"_s}).out.toUtf8()).array();
    QCOMPARE(json.size(), 3);
    // In JSON the date is null, the source is given without the label's prefix, and the shipped
    // table is marked provisional.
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
    // Only the "*" mark moves; the rows and their numbers stay as they are.
    QVERIFY(now.at(1).startsWith(u"2\t*\t"_s) && now.at(2).startsWith(u"3\t-\t"_s));
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"use"_s, u"1"_s}).status, 0);
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"show"_s}).out, shipped);
    QCOMPARE(tOfN(data, u"1"_s), shippedT);

    // No such table; no number: nothing changes.
    used = cli(data + QStringList{u"norms"_s, u"use"_s, u"4"_s});
    QCOMPARE(used.status, 1);
    QVERIFY2(used.err.contains(u"جدول هنجار شماره 4"_s), qPrintable(used.err));
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"use"_s, u"x"_s}).status, 2);
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"use"_s}).status, 2);
    QCOMPARE(cli(data + QStringList{u"norms"_s, u"show"_s, u"--json"_s}).status, 2);
    QCOMPARE(history().size(), 3);
    // After every `use` call the history still holds three tables, with the shipped one marked in
    // use.
    QVERIFY(history().at(0).startsWith(u"1\t*\t"_s));
}

QTEST_GUILESS_MAIN(CliNormsTest)
#include "tst_cli_norms.moc"
