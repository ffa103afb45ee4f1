/*
 * Checks how the command-line program stores, shows and imports a subject's 60-answer sheet, using
 * the cli helper, which reports exit status, standard output and standard error for each run.
 * Every test starts from an empty TestFolder passed with --data and registers one subject, which
 * later commands reach as code 1. The first test writes sheets with `answers` and reads the Answer
 * table directly through DataStore and RecordSet to see what was stored. The data-driven test
 * imports workbooks built by the fixtures or by `template`, then compares status, output and the
 * sheet shown afterwards.
 */
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "CliFixture.h"
#include "WorkbookFixtures.h"

#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;

// answers, and the answer template: import and template.
class CliAnswersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersStoredThroughTheKeyingTables();
    void importAndTemplate_data();
    void importAndTemplate();
};

void CliAnswersTest::answersStoredThroughTheKeyingTables()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    {
        // An old row with a value the import could leave behind.
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet answers(store, u"Answer"_s);
        answers.select(u"Code"_s, u"1"_s);
        // Question 60 is given a stored value that no sheet character produces, so the sheet read
        // back next is 59 dashes followed by a question mark.
        answers.set(u"60"_s, u"9"_s);
        QVERIFY(answers.commit());
    }
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, QString(59, u'-') + u"?\n"_s);

    // Four leading characters and 56 threes make 60 answers; question 3 is given as '-' and
    // question 4 as '0'.
    const QString sheet = u"15-0"_s + QString(56, u'3');
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s, sheet}).status, 0);
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet answers(store, u"Answer"_s);
        answers.select(u"Code"_s, u"1"_s);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(answers.get(u"1"_s), u"4"_s); // reverse keyed
        QCOMPARE(answers.get(u"2"_s), u"4"_s); // forward keyed
        QCOMPARE(answers.get(u"3"_s), QString());
        QCOMPARE(answers.get(u"4"_s), QString()); // 0 on the sheet: no answer
    }
    // Both '-' and '0' come back as '-' because neither stored a value, and the odd value in
    // question 60 is replaced by the '3' this sheet gave.
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, u"15--"_s + QString(56, u'3') + u"\n"_s);

    // A '6' in the last place and a sheet one character short are each refused with status 1, and
    // the check after them shows the earlier sheet kept.
    Run run = cli(data + QStringList{u"answers"_s, u"1"_s, QString(59, u'1') + u"6"_s});
    QCOMPARE(run.status, 1);
    QVERIFY(!run.err.isEmpty());
    run = cli(data + QStringList{u"answers"_s, u"1"_s, QString(59, u'1')});
    QCOMPARE(run.status, 1);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, u"15--"_s + QString(56, u'3') + u"\n"_s);

    // Code 8 was never registered, so even a well-formed sheet is refused, with the same message
    // the unregistered import row expects.
    run = cli(data + QStringList{u"answers"_s, u"8"_s, QString(60, u'1')});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), u"فردي با اين مشخصات وجود ندارد"_s);
}

void CliAnswersTest::importAndTemplate_data()
{
    QTest::addColumn<QStringList>("arguments"); // FOLDER stands for the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("sheet"); // what `answers 1` shows afterwards
    const QString untouched = QString(60, u'-');
    // The code is written as an Extended Arabic-Indic digit one and still reaches subject 1. Cells
    // C2 to C4 fill questions 1 to 3, the 0 and the 7 both end as '-', and the 7 in C4 is reported
    // on standard output.
    QTest::newRow("read and saved; cells not taken listed")
        << QStringList{u"import"_s, u"۱"_s, u"FOLDER/filled.xlsx"_s} << 0
        << u"اين خانه ها پاسخ 0 تا 5 نداشتند؛ پاسخ اين سؤال ها خالي ذخيره مي شود:\nسؤال 3 (خانه C4): «7»\n"_s << QString()
        << u"5--"_s + QString(57, u'-');
    QTest::newRow("the program's own template, empty") << QStringList{u"import"_s, u"1"_s, u"FOLDER/template.xlsx"_s} << 0
                                                       << QString() << QString() << untouched;
    QTest::newRow("unregistered") << QStringList{u"import"_s, u"9"_s, u"FOLDER/filled.xlsx"_s} << 1 << QString()
                                  << u"فردي با اين مشخصات وجود ندارد\n"_s << untouched;
    // This fixture's Z3 marker carries a trailing space, which is enough for the import to refuse
    // the file.
    QTest::newRow("wrong marker") << QStringList{u"import"_s, u"1"_s, u"FOLDER/wrong-marker.xlsx"_s} << 1 << QString()
                                  << u"Error A1\n فايل انتخاب شده قابل بارگذاري نيست \n"_s << untouched;
    QTest::newRow("not a workbook")
        << QStringList{u"import"_s, u"1"_s, u"FOLDER/DBTARVO.mdb"_s} << 1 << QString()
        << u"Error A4\nاين فايل دستكاري شده و يا اشتباه انتخاب شده است\r\n لطفا فايل اصلي را از سايت دانلود كنيد \r\n\r\n"
           " آدرس سايت \r\n http://www.velmar.example \n"_s
        << untouched;
    QTest::newRow("import without a workbook") << QStringList{u"import"_s, u"1"_s} << 2 << QString()
                                               << u"import: CODE WORKBOOK"_s << untouched;
    QTest::newRow("template needs .xlsx") << QStringList{u"template"_s, u"FOLDER/t.csv"_s} << 2 << QString()
                                          << u"template: FILE.xlsx"_s << untouched;
}

void CliAnswersTest::importAndTemplate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, sheet);
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // The program writes its own template here so the second row can import it; importing it
    // unfilled leaves the sheet untouched.
    QCOMPARE(cli(data + QStringList{u"template"_s, folder.filePath(u"template.xlsx"_s)}).status, 0);
    const QString site = u"www.velmar.example"_s; // the default site's template sheet
    // Both workbooks use the default site's sheet. filled.xlsx carries the marker and three answer
    // cells, while wrong-marker.xlsx holds only the marker.
    QVERIFY(velmar::test::writeWorkbooks(
        {velmar::test::workbookSpec(folder.filePath(u"filled.xlsx"_s), u"xlsx"_s, site,
                                    {{u"Z3"_s, u"VELMAR"_s}, {u"C2"_s, 5}, {u"C3"_s, 0}, {u"C4"_s, 7}}),
         velmar::test::workbookSpec(folder.filePath(u"wrong-marker.xlsx"_s), u"xlsx"_s, site, {{u"Z3"_s, u"VELMAR "_s}})}));

    // Rows are built before the folder exists, so FOLDER in each argument is replaced with its
    // path here.
    for (QString &argument : arguments)
        argument.replace(u"FOLDER"_s, folder.path());
    const Run run = cli(data + arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    // Usage errors may print more than the row gives, so status 2 needs only containment, while
    // every other status compares standard error exactly.
    if (status == 2)
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    else
        QCOMPARE(run.err, err);
    QCOMPARE(cli(data + QStringList{u"answers"_s, u"1"_s}).out, sheet + u"\n"_s);
}

QTEST_GUILESS_MAIN(CliAnswersTest)
#include "tst_cli_answers.moc"
