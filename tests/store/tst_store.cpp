/*
 * Tests the storage layer: opening and creating the data files, reading and writing rows through
 * RecordSet, transactions, the norm table history, choosing and creating the program folder,
 * whole-file replacement through SafeFile, and number parsing. Each test makes its own TestFolder
 * and opens a fresh DataStore on it, so no test sees another's data. Failures are forced from
 * outside the code under test: failWritesTo and allowWritesTo switch write failure on and off for
 * one table, and FileSizeLimit caps how large a file may grow while it lives. Tests that must
 * watch the program stop rerun the test binary with an environment variable set and inspect that
 * crash.
 */
#include "base/LeadingNumber.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"
#include "core/store/ProgramFolder.h"
#include "core/store/RecordSet.h"
#include "core/store/SafeFile.h"
#include "core/store/Schema.h"
#include "FileSizeLimit.h"
#include "ProcessChecks.h"
#include "TestFolder.h"
#include "TestSubjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::FileSizeLimit;
using velmar::test::TestFolder;
using velmar::test::crashOfOwnRerun;
using velmar::test::allowWritesTo;
using velmar::test::failWritesTo;

namespace {

// Adds one IDE row with the given Code and Group and commits it at once. A failed commit is
// recorded as a test failure carrying the set's own error text.
void addSubject(DataStore &store, const QString &code, const QString &group = QStringLiteral("A"))
{
    RecordSet subjects(store, QStringLiteral("IDE"));
    subjects.add();
    subjects.set(QStringLiteral("Code"), code);
    subjects.set(QStringLiteral("Group"), group);
    QVERIFY2(subjects.commit(), qPrintable(subjects.lastError()));
}

// Walks the set from moveFirst for as long as moveNext reports another row, collecting Code. An
// empty set gives an empty list because moveFirst returns false.
QStringList codesInOrder(RecordSet &set)
{
    QStringList codes;
    for (bool more = set.moveFirst(); more; more = set.moveNext())
        codes << set.get(QStringLiteral("Code"));
    return codes;
}



// Every entry of a folder, recursively, relative to it.
QStringList entriesOf(const QString &folder)
{
    QStringList names;
    // Hidden and system entries are included, and subfolders are searched, so leftover temporary
    // files, journals, dot files and broken symbolic links all show up. Sorting makes comparisons
    // independent of directory order.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

// Each private slot runs as one test. A slot ending in _data supplies named rows that the slot of
// the same name reads with QFETCH.
class StoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAreStoredAndSelectedLiterally_data();
    void valuesAreStoredAndSelectedLiterally();
    void selectionIgnoresAsciiCaseOnly();
    void rowsComeInStoredOrder();
    void twoRecordSetsOnOneTable();
    void pendingEditsAndCommit();
    void failedCommitIsReportedAndKeepsTheEdits();
    void transactionWritesAllOrNothing();
    void failedCommitReportsTheDatabasesOwnError();
    void unknownNamesStopTheProgram_data();
    void unknownNamesStopTheProgram();

    void firstStartCreatesWhatIsMissing();
    void shippedRowsAreComplete_data();
    void shippedRowsAreComplete();
    void shippedItemTextsUseTheProgramsLetters();
    void shippedNormsFollowTheFormula();
    void foreignFileIsRefusedUntouched_data();
    void foreignFileIsRefusedUntouched();
    void journalLeftByACrashIsRolledBack();
    void normTableChangesAreAllOrNothing_data();
    void normTableChangesAreAllOrNothing();
    void historyShowsTheTableInUseAfterChangesBehindItsBack();
    void programFolderFollowsOneRule_data();
    void programFolderFollowsOneRule();
    void missingProgramFolderIsMadeOwnerOnly();

    void safeFilePlacesOnlyWholeFiles_data();
    void safeFilePlacesOnlyWholeFiles();
    void safeFileNeverReplacesWhenAskedNotTo();

    void wholeNumber_data();
    void wholeNumber();
};

// Values that would change a query's meaning if pasted into SQL text: quotes, a tautology, a
// second statement, surrounding blanks, non-Latin text, and LIKE or glob wildcards.
void StoreTest::valuesAreStoredAndSelectedLiterally_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("sql text") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("statement") << QStringLiteral("1; DROP TABLE IDE; --");
    QTest::newRow("double quote") << QStringLiteral("\"7\"");
    QTest::newRow("blanks kept") << QStringLiteral(" 12 ");
    QTest::newRow("persian") << QStringLiteral("كد ۱۲");
    QTest::newRow("wildcards") << QStringLiteral("%_*");
}

// The value is stored between "12" and "1", so a wildcard or injected clause that matched loosely
// would select more than one row. refresh brings back the whole table, and a count of 3 shows the
// value neither deleted nor added a row.
void StoreTest::valuesAreStoredAndSelectedLiterally()
{
    QFETCH(QString, code);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    addSubject(store, QStringLiteral("12"));
    addSubject(store, code);
    addSubject(store, QStringLiteral("1"));

    RecordSet subjects(store, QStringLiteral("IDE"));
    subjects.select(QStringLiteral("Code"), code);
    QCOMPARE(subjects.count(), 1);
    QCOMPARE(subjects.get(QStringLiteral("Code")), code);
    subjects.refresh();
    QCOMPARE(subjects.count(), 3); // nothing dropped or added by the value
}

// Group "b" finds the stored "B" because case is ignored. Code "A7" finds "a7" but not "A7 ", and
// the Group check confirms the row found is the one stored as "a7".
void StoreTest::selectionIgnoresAsciiCaseOnly()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    addSubject(store, QStringLiteral("a7"), QStringLiteral("B"));
    addSubject(store, QStringLiteral("A7 "), QStringLiteral("C"));

    RecordSet subjects(store, QStringLiteral("IDE"));
    subjects.select(QStringLiteral("Group"), QStringLiteral("b"));
    QCOMPARE(subjects.count(), 1);
    subjects.select(QStringLiteral("Code"), QStringLiteral("A7"));
    QCOMPARE(subjects.count(), 1); // the blank is significant
    QCOMPARE(subjects.get(QStringLiteral("Group")), QStringLiteral("B"));
    subjects.select(QStringLiteral("Code"), QString());
    QCOMPARE(subjects.count(), 2); // an empty selection clears the restriction
}

// Codes are inserted as 3, 1, 2, 1 and must come back in that order, not sorted. Once Code "1" is
// selected, set, commit and remove act on the current row, which is the earlier of the two "1"
// rows. Finding no FName "first" afterwards proves that the edited row is the one that was
// deleted.
void StoreTest::rowsComeInStoredOrder()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    for (const char *code : {"3", "1", "2", "1"})
        addSubject(store, QString::fromLatin1(code));

    RecordSet subjects(store, QStringLiteral("IDE"));
    QCOMPARE(codesInOrder(subjects), (QStringList{u"3"_s, u"1"_s, u"2"_s, u"1"_s}));

    // The first of two rows with one code wins; deleting it leaves the other.
    subjects.select(QStringLiteral("Code"), QStringLiteral("1"));
    QCOMPARE(subjects.count(), 2);
    subjects.set(QStringLiteral("FName"), QStringLiteral("first"));
    QVERIFY(subjects.commit());
    QVERIFY(subjects.remove());
    subjects.refresh();
    QCOMPARE(codesInOrder(subjects), (QStringList{u"3"_s, u"2"_s, u"1"_s}));
    subjects.select(QStringLiteral("FName"), QStringLiteral("first"));
    QCOMPARE(subjects.count(), 0);
}

// Two sets on one table do not share state. The reader does not see the writer's uncommitted row,
// and it sees the committed row only after refresh. After the writer deletes that row, the reader
// is still positioned on it.
void StoreTest::twoRecordSetsOnOneTable()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet writer(store, QStringLiteral("IDE"));
    RecordSet reader(store, QStringLiteral("IDE"));
    reader.select(QStringLiteral("Code"), QStringLiteral("5"));
    QCOMPARE(reader.count(), 0);

    writer.add();
    writer.set(QStringLiteral("Code"), QStringLiteral("5"));
    QCOMPARE(reader.count(), 0); // pending until commit
    QVERIFY(writer.commit());

    reader.refresh();
    QCOMPARE(reader.count(), 1);
    QCOMPARE(reader.get(QStringLiteral("Code")), QStringLiteral("5"));

    // An edit to a row that another set has deleted is a failed write, not a silent one.
    QVERIFY(writer.remove());
    reader.set(QStringLiteral("FName"), QStringLiteral("x"));
    QVERIFY(!reader.commit());
    QVERIFY(reader.hasPendingChanges());
}

// Row ID 7 of QU comes from the shipped data, and its text is kept so the discarded edit can be
// checked against it. An edit is readable through get before commit. refresh drops both the edit
// and the selection, which is why the row is selected again.
void StoreTest::pendingEditsAndCommit()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet questions(store, QStringLiteral("QU"));
    questions.select(QStringLiteral("ID"), QStringLiteral("7"));
    const QString shipped = questions.get(QStringLiteral("QUS"));

    // Field names are not case-sensitive.
    QVERIFY(questions.set(QStringLiteral("QUs"), QStringLiteral("ويرايش شده")));
    QCOMPARE(questions.get(QStringLiteral("QUS")), QStringLiteral("ويرايش شده"));
    questions.refresh(); // drops the unsaved edit
    questions.select(QStringLiteral("ID"), QStringLiteral("7"));
    QCOMPARE(questions.get(QStringLiteral("QUS")), shipped);

    questions.set(QStringLiteral("QUS"), QStringLiteral("متن تازه"));
    QVERIFY(questions.commit());
    RecordSet other(store, QStringLiteral("QU"));
    other.select(QStringLiteral("ID"), QStringLiteral("7"));
    QCOMPARE(other.get(QStringLiteral("QUS")), QStringLiteral("متن تازه"));
}

// After failWritesTo, writes to IDE in the subjects file fail with an error containing "disk
// full". The failed edit stays readable in the set. A fresh set then shows that neither the FName
// edit nor the added row with Code 2 reached the file.
void StoreTest::failedCommitIsReportedAndKeepsTheEdits()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    addSubject(store, QStringLiteral("1"));
    failWritesTo(store, StoreFile::Subjects, QStringLiteral("IDE"));

    RecordSet subjects(store, QStringLiteral("IDE"));
    subjects.set(QStringLiteral("FName"), QStringLiteral("علي"));
    QVERIFY(!subjects.commit());
    QVERIFY(subjects.lastError().contains(QStringLiteral("disk full")));
    QCOMPARE(subjects.get(QStringLiteral("FName")), QStringLiteral("علي"));

    subjects.add();
    subjects.set(QStringLiteral("Code"), QStringLiteral("2"));
    QVERIFY(!subjects.commit());
    RecordSet check(store, QStringLiteral("IDE"));
    QCOMPARE(codesInOrder(check), QStringList{u"1"_s});
    QCOMPARE(check.get(QStringLiteral("FName")), QString());
}

// The Transaction spans both sets on the subjects connection. The IDE commit succeeds inside it,
// but the Answer commit fails. The transaction is destroyed at the closing brace without being
// committed, so the IDE row is gone as well. The check set is made only after the block.
void StoreTest::transactionWritesAllOrNothing()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    failWritesTo(store, StoreFile::Subjects, QStringLiteral("Answer"));
    {
        Transaction transaction(store.connection(StoreFile::Subjects));
        RecordSet subjects(store, QStringLiteral("IDE"));
        subjects.add();
        subjects.set(QStringLiteral("Code"), QStringLiteral("9"));
        QVERIFY(subjects.commit());
        RecordSet answers(store, QStringLiteral("Answer"));
        answers.add();
        answers.set(QStringLiteral("Code"), QStringLiteral("9"));
        QVERIFY(!answers.commit());
        // Leaving without commit rolls the subject row back too.
    }
    RecordSet subjects(store, QStringLiteral("IDE"));
    QCOMPARE(subjects.count(), 0);
}

// The size limit is taken only after the edits are made and equals the file's current size, so the
// 20000-character value cannot fit when commitTogether writes. The error must be SQLite's own
// "disk I/O error", with no message about a rollback. The limit ends with the block, so adding a
// subject afterwards shows the connection still works.
void StoreTest::failedCommitReportsTheDatabasesOwnError()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    const QString path = store.filePath(StoreFile::Subjects);
    QString error;
    {
        Transaction transaction(store.connection(StoreFile::Subjects));
        RecordSet subjects(store, QStringLiteral("IDE"));
        subjects.add();
        subjects.set(QStringLiteral("Code"), QStringLiteral("1"));
        subjects.set(QStringLiteral("Tafsirr"), QString(20000, u'x'));
        // The file cannot grow: the commit's own write fails, and SQLite rolls back by itself.
        const FileSizeLimit full(QFileInfo(path).size());
        QVERIFY(!commitTogether(transaction, {&subjects}, &error));
    }
    QVERIFY2(error.contains(QStringLiteral("disk I/O error")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("rollback")), qPrintable(error));

    RecordSet check(store, QStringLiteral("IDE"));
    QCOMPARE(check.count(), 0);
    addSubject(store, QStringLiteral("2")); // the connection goes on working
}

// The first store is destroyed in its own block before the files are inspected. Every file in
// kAllStoreFiles must exist with no group or other read or write bits.
void StoreTest::firstStartCreatesWhatIsMissing()
{
    TestFolder folder;
    {
        DataStore store(folder.path());
        QVERIFY2(store.open(), qPrintable(store.errorMessage()));
    }
    for (StoreFile file : kAllStoreFiles) {
        const QFileInfo info(folder.filePath(Schema::fileName(file)));
        QVERIFY2(info.exists(), qPrintable(info.fileName()));
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }
    // Built under temporary names: nothing else is left in the folder.
    QStringList expected;
    for (StoreFile file : kAllStoreFiles)
        expected << Schema::fileName(file);
    expected.sort();
    // The folder must hold exactly the store files, with no temporary or journal files left
    // behind.
    QCOMPARE(entriesOf(folder.path()), expected);

    // The settings row and the scratch row.
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet theme(store, QStringLiteral("Theme"));
    // A new settings table has exactly one row: ID "1", Check1 "0" and an empty Name. Answer1 also
    // starts with one row, and IDE starts empty.
    QCOMPARE(theme.count(), 1);
    QCOMPARE(theme.get(QStringLiteral("ID")), QStringLiteral("1"));
    QCOMPARE(theme.get(QStringLiteral("Check1")), QStringLiteral("0"));
    QCOMPARE(theme.get(QStringLiteral("Name")), QString());
    QCOMPARE(RecordSet(store, QStringLiteral("Answer1")).count(), 1);
    QCOMPARE(RecordSet(store, QStringLiteral("IDE")).count(), 0);

    // A second start keeps what is there.
    RecordSet subjects(store, QStringLiteral("IDE"));
    subjects.add();
    subjects.set(QStringLiteral("Code"), QStringLiteral("1"));
    QVERIFY(subjects.commit());
    // A second DataStore opened on the same folder must still see the row committed through the
    // first, so open does not rebuild files that already exist.
    DataStore again(folder.path());
    QVERIFY(again.open());
    QCOMPARE(RecordSet(again, QStringLiteral("IDE")).count(), 1);
}

namespace {

// A clinic's table: every T score the raw score plus shift.
StoredNormTable clinicTable(const QString &source, int shift)
{
    // The table has 49 rows, for raw scores 0 to 48. Each row holds the raw score followed by ten
    // copies of raw plus shift: with shift 10, raw 5 gives "5" and then ten "15". The table is not
    // provisional. The 49 rows are the count that appears in history lines.
    StoredNormTable table{source, false, {}};
    for (int raw = 0; raw <= 48; ++raw)
        table.rows << (QStringList{QString::number(raw)} + QStringList(10, QString::number(raw + shift)));
    return table;
}

// The history as "number source rows" lines, the one in use marked with a star.
QStringList historyOf(const DataStore &store)
{
    // Each entry is printed as number, a star if it is in use, source and row count, for example
    // "2* الف 49". If the history cannot be read, a single "unread: " line with the error is
    // returned, so any comparison fails and shows why.
    QList<NormHistory::Entry> entries;
    QString error;
    if (!NormHistory::list(store, &entries, &error))
        return {u"unread: "_s + error};
    QStringList lines;
    for (const NormHistory::Entry &e : std::as_const(entries))
        lines << u"%1%2 %3 %4"_s.arg(e.number).arg(e.inUse ? u"*"_s : QString(), e.table.source).arg(e.table.rows.size());
    return lines;
}

StoredNormTable inUse(const DataStore &store)
{
    // If reading fails, a warning is logged and a default table is returned, so a following sameAs
    // check fails.
    StoredNormTable table;
    QString error;
    if (!NormHistory::readInUse(store, &table, &error))
        qWarning("%s", qPrintable(error));
    return table;
}

} // namespace

// The history lives in the subjects file, the table in use in the norms file: a change that
// fails on either side changes neither.
void StoreTest::normTableChangesAreAllOrNothing_data()
{
    // Rows combine the two operations, importing a new table or putting table 1 back in use, with
    // a failure in either file: PPP in the norms file or NormHistory in the subjects file. Row
    // names read like "import, PPP unwritable".
    QTest::addColumn<StoreFile>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("importing"); // else putting table 1 in use again
    for (const bool importing : {true, false}) {
        const char *what = importing ? "import" : "use";
        QTest::addRow("%s, PPP unwritable", what) << StoreFile::Norms << u"PPP"_s << importing;
        QTest::addRow("%s, history unwritable", what) << StoreFile::Subjects << u"NormHistory"_s << importing;
    }
}

// A fresh store's history holds only the shipped table: number 1, in use, 49 rows. Importing the
// shift-10 table numbers it 2 and puts it in use. Under each injected failure, the operation must
// report "disk full" and leave both the history and the table in use as they were.
void StoreTest::normTableChangesAreAllOrNothing()
{
    QFETCH(StoreFile, file);
    QFETCH(QString, table);
    QFETCH(bool, importing);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    QCOMPARE(historyOf(store), QStringList{u"1* جدول همراه برنامه 49"_s}); // the shipped table, from the first start
    int number = 0;
    QString error;
    QVERIFY2(NormHistory::putInUse(store, clinicTable(u"الف"_s, 10), QDateTime(QDate(2024, 3, 25), QTime(9, 5)), &number,
                                   &error),
             qPrintable(error));
    QCOMPARE(number, 2);
    const QStringList history = historyOf(store);
    QCOMPARE(history, (QStringList{u"1 جدول همراه برنامه 49"_s, u"2* الف 49"_s}));
    QVERIFY(inUse(store).sameAs(clinicTable(u"الف"_s, 10)));

    failWritesTo(store, file, table);
    if (importing)
        QVERIFY(!NormHistory::putInUse(store, clinicTable(u"ب"_s, 20), QDateTime::currentDateTime(), &number, &error));
    else
        QCOMPARE(NormHistory::use(store, 1, &error), NormHistory::Use::Failed);
    QVERIFY2(error.contains(u"disk full"_s), qPrintable(error));
    allowWritesTo(store, file, table);
    QCOMPARE(historyOf(store), history);
    QVERIFY(inUse(store).sameAs(clinicTable(u"الف"_s, 10)));

    // Written at last: both sides at once.
    if (importing) {
        QVERIFY(NormHistory::putInUse(store, clinicTable(u"ب"_s, 20), QDateTime::currentDateTime(), &number, &error));
        QCOMPARE(historyOf(store), (QStringList{history.first(), u"2 الف 49"_s, u"3* ب 49"_s}));
    } else {
        QCOMPARE(NormHistory::use(store, 1, &error), NormHistory::Use::Done);
        QCOMPARE(historyOf(store), (QStringList{u"1* جدول همراه برنامه 49"_s, u"2 الف 49"_s}));
        QVERIFY(inUse(store).provisional);
    }
    // A number with no history entry is reported as NoSuchTable rather than as a failure.
    QCOMPARE(NormHistory::use(store, 9, &error), NormHistory::Use::NoSuchTable);
}

// A subjects file from before the history gets it holding the table in use, with its source;
// a history that no longer shows the table in use (a norms file made anew) marks it again.
void StoreTest::historyShowsTheTableInUseAfterChangesBehindItsBack()
{
    // The first block imports a clinic table and then drops NormHistory and InterpretationNorms,
    // so the subjects file lacks both tables on the next open.
    TestFolder folder;
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        int number = 0;
        QString error;
        QVERIFY(NormHistory::putInUse(store, clinicTable(u"الف"_s, 10), QDateTime::currentDateTime(), &number, &error));
        QSqlQuery older(store.connection(StoreFile::Subjects));
        QVERIFY(older.exec(u"DROP TABLE NormHistory"_s) && older.exec(u"DROP TABLE InterpretationNorms"_s));
    }
    {
        // Reopening rebuilds the history from the table in use: one starred entry that keeps the
        // clinic source and rows, with a made time shown as "-". InterpretationNorms comes back
        // empty.
        DataStore store(folder.path());
        QVERIFY2(store.open(), qPrintable(store.errorMessage()));
        QCOMPARE(historyOf(store), QStringList{u"1* الف 49"_s});
        QList<NormHistory::Entry> entries;
        QString error;
        QVERIFY(NormHistory::list(store, &entries, &error));
        QCOMPARE(entries.first().madeText(), u"-"_s); // when it was made is not known
        QVERIFY(entries.first().table.sameAs(clinicTable(u"الف"_s, 10)));
        QCOMPARE(RecordSet(store, u"InterpretationNorms"_s).count(), 0);
    }
    // Deleting the norms file makes the next open create it again with the shipped table. The
    // history keeps entry 1 unstarred and appends the shipped table as 2, in use and provisional.
    QVERIFY(QFile::remove(folder.filePath(u"ThemeB.skn"_s)));
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        QCOMPARE(historyOf(store), (QStringList{u"1 الف 49"_s, u"2* جدول همراه برنامه 49"_s}));
        QVERIFY(inUse(store).provisional);
    }
    // A fourth open finds the history and the table in use in agreement, so no entry is added.
    DataStore again(folder.path());
    QVERIFY(again.open());
    QCOMPARE(historyOf(again).size(), 2); // nothing more to record
}

void StoreTest::programFolderFollowsOneRule_data()
{
    QTest::addColumn<QString>("executable"); // "build": this test's own folder, build/bin
    QTest::addColumn<QString>("marker");     // what stands beside the executable as velmar.portable
    QTest::addColumn<QString>("dataHome");   // XDG_DATA_HOME, or "<unset>"
    QTest::addColumn<QString>("dataOption"); // --data
    QTest::addColumn<QString>("expected");   // "<exe>": the executable's folder
    const QString home = u"/home/clinic"_s;
    const QString installed = u"/srv/data/velmar"_s;
    // Expected results, row by row: a marker file makes the executable's folder the data folder,
    // and so does the build tree. Otherwise an absolute XDG_DATA_HOME, with any trailing slash
    // dropped, gets "velmar" appended. An unset, empty or relative XDG_DATA_HOME falls back to
    // HOME/.local/share/velmar. A marker that is a folder does not count, and --data overrides
    // everything else.
    QTest::newRow("portable marker") << QString() << u"file"_s << u"/srv/data"_s << QString() << u"<exe>"_s;
    QTest::newRow("build tree") << u"build"_s << QString() << u"/srv/data"_s << QString() << u"<exe>"_s;
    QTest::newRow("installed") << QString() << QString() << u"/srv/data"_s << QString() << installed;
    QTest::newRow("installed, trailing slash") << QString() << QString() << u"/srv/data/"_s << QString() << installed;
    QTest::newRow("installed, XDG_DATA_HOME unset") << QString() << QString() << u"<unset>"_s << QString()
                                                    << home + u"/.local/share/velmar"_s;
    QTest::newRow("installed, XDG_DATA_HOME empty") << QString() << QString() << QString() << QString()
                                                    << home + u"/.local/share/velmar"_s;
    QTest::newRow("installed, XDG_DATA_HOME relative") << QString() << QString() << u"data"_s << QString()
                                                       << home + u"/.local/share/velmar"_s;
    QTest::newRow("marker that is a folder") << QString() << u"folder"_s << u"/srv/data"_s << QString() << installed;
    QTest::newRow("--data over portable") << QString() << u"file"_s << u"/srv/data"_s << u"/mnt/clinic"_s
                                          << u"/mnt/clinic"_s;
    QTest::newRow("--data over installed") << QString() << QString() << u"/srv/data"_s << u"/mnt/clinic"_s
                                           << u"/mnt/clinic"_s;
}

// The TestFolder is the executable folder unless the row says "build", in which case the test
// binary's own folder is used. The environment starts empty, with only HOME and possibly
// XDG_DATA_HOME set, so the real environment of the run cannot affect the result.
void StoreTest::programFolderFollowsOneRule()
{
    QFETCH(QString, executable);
    QFETCH(QString, marker);
    QFETCH(QString, dataHome);
    QFETCH(QString, dataOption);
    QFETCH(QString, expected);
    TestFolder folder;
    QString executableFolder = folder.path();
    if (executable == u"build")
        executableFolder = QCoreApplication::applicationDirPath();
    if (marker == u"file")
        folder.write(portableMarkerName(), QByteArray());
    else if (marker == u"folder")
        QVERIFY(QDir(folder.path()).mkdir(portableMarkerName()));

    QProcessEnvironment environment;
    environment.insert(u"HOME"_s, u"/home/clinic"_s);
    if (dataHome != u"<unset>")
        environment.insert(u"XDG_DATA_HOME"_s, dataHome);
    expected.replace(u"<exe>"_s, executableFolder);
    QCOMPARE(chooseProgramFolder(executableFolder, dataOption, environment), expected);
}

// Creating a path four levels deep must create every missing level with no group or other bits,
// not only the last one.
void StoreTest::missingProgramFolderIsMadeOwnerOnly()
{
    TestFolder folder;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // Every missing level, as on a first start with no ~/.local/share yet.
    const QString target = folder.filePath(u"home/.local/share/velmar"_s);
    QString message;
    QVERIFY2(createProgramFolder(target, &message), qPrintable(message));
    for (const QString &level : {u"home"_s, u"home/.local"_s, u"home/.local/share"_s, u"home/.local/share/velmar"_s}) {
        const QFileInfo info(folder.filePath(level));
        QVERIFY2(info.isDir(), qPrintable(level));
        QCOMPARE(info.permissions() & others, QFile::Permissions());
    }

    // A folder that is there, open to others (0755), is made owner-only, said once on stderr.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0755) == 0);
    QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(u"پوشه داده ها براي ديگران هم باز بود (0755)؛ اکنون فقط صاحب آن به آن "
                                                      u"دسترسي دارد (0700): "_s + target));
    QVERIFY(createProgramFolder(target, &message));
    QCOMPARE(QFileInfo(target).permissions() & others, QFile::Permissions());
    QTest::failOnWarning(QRegularExpression(u"."_s));
    QVERIFY(createProgramFolder(target, &message));

    // A file in its place is refused, untouched, with the path in the message.
    const QString taken = folder.filePath(u"taken"_s);
    folder.write(u"taken"_s, "clinic notes");
    QVERIFY(!createProgramFolder(taken, &message));
    QVERIFY2(message.contains(taken), qPrintable(message));
    QCOMPARE(folder.read(u"taken"_s), QByteArray("clinic notes"));
}

void StoreTest::shippedRowsAreComplete_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // QU must hold item texts for IDs 1 to 60, and PPP must hold norm rows for raw scores 0 to 48.
    QTest::newRow("item texts") << QStringLiteral("QU") << QStringLiteral("ID") << 1 << 60;
    QTest::newRow("norm table") << QStringLiteral("PPP") << QStringLiteral("Code") << 0 << 48;
}

// The row count must equal last - first + 1 (60 or 49). Each key must select exactly one row, and
// every schema column of that row must be non-empty. A failure names the table, key and field.
void StoreTest::shippedRowsAreComplete()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(int, first);
    QFETCH(int, last);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet rows(store, table);
    QCOMPARE(rows.count(), last - first + 1);
    const QStringList fields = Schema::table(table).columns;
    for (int k = first; k <= last; ++k) {
        rows.select(key, QString::number(k));
        QCOMPARE(rows.count(), 1);
        for (const QString &field : fields)
            QVERIFY2(!rows.get(field).isEmpty(), qPrintable(QStringLiteral("%1 %2 %3").arg(table).arg(k).arg(field)));
    }
}

void StoreTest::shippedItemTextsUseTheProgramsLetters()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet items(store, QStringLiteral("QU"));
    QSet<QString> distinct;
    // atEnd being false means the set starts on its first row, so the loop visits every row
    // without calling moveFirst. Counting 60 distinct texts shows that no two shipped items share
    // a text.
    for (bool more = !items.atEnd(); more; more = items.moveNext()) {
        const QString text = items.get(QStringLiteral("QUS"));
        QVERIFY2(!text.contains(QChar(0x06CC)) && !text.contains(QChar(0x0643)), qPrintable(text));
        distinct.insert(text);
    }
    QCOMPARE(distinct.size(), 60);
}

// Each T score must be within 0.5 of 50 + 10 * (raw - mean) / sd, with the same figure stored for
// M and F. For example, factor N at raw 19 gives 50 + 10 * (19 - 19.07) / 7.68 ≈ 49.91, so the
// stored value must be 50.
void StoreTest::shippedNormsFollowTheFormula()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet norms(store, QStringLiteral("PPP"));
    const struct {
        const char *factor;
        double mean, sd;
    } figures[] = {{"N", 19.07, 7.68}, {"E", 27.69, 5.85}, {"O", 27.03, 5.84}, {"A", 32.84, 4.97}, {"C", 34.57, 5.88}};
    for (int raw = 0; raw <= 48; ++raw) {
        norms.select(QStringLiteral("Code"), QString::number(raw));
        for (const auto &f : figures) {
            const QString factor = QString::fromLatin1(f.factor);
            const QString men = norms.get(factor + u'M');
            QCOMPARE(norms.get(factor + u'F'), men); // provisional: one figure for both sexes
            const double exact = 50 + 10 * (raw - f.mean) / f.sd;
            QVERIFY2(std::abs(men.toInt() - exact) <= 0.5, qPrintable(men));
        }
    }
}

void StoreTest::foreignFileIsRefusedUntouched_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    // File kinds used: a text file with a misleading header, an empty file, a dangling symbolic
    // link, SQLite files with unrelated tables or a Theme table lacking fields, and a foreign file
    // already in WAL mode.
    QTest::newRow("subjects not sqlite") << QStringLiteral("DBTARVO.mdb") << QStringLiteral("text");
    QTest::newRow("subjects empty file") << QStringLiteral("DBTARVO.mdb") << QStringLiteral("empty");
    QTest::newRow("norms other tables") << QStringLiteral("ThemeB.skn") << QStringLiteral("other");
    QTest::newRow("settings field missing") << QStringLiteral("Theme.skn") << QStringLiteral("field");
    QTest::newRow("subjects dangling link") << QStringLiteral("DBTARVO.mdb") << QStringLiteral("dangling");
    // Checked before journal mode is set: refused in its own write-ahead mode, not converted.
    QTest::newRow("norms foreign, write-ahead log") << QStringLiteral("ThemeB.skn") << QStringLiteral("wal");
}

// The dangling link points into a folder named "elsewhere" that does not exist.
void StoreTest::foreignFileIsRefusedUntouched()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    TestFolder folder;
    const QString path = folder.filePath(file);
    if (kind == u"text") {
        folder.write(file, "Standard Jet DB: not what it seems\n");
    } else if (kind == u"empty") {
        folder.write(file, {});
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(folder.filePath(u"elsewhere/"_s + file), path));
    } else {
        // The QSqlDatabase handle is confined to the inner block so it is destroyed before
        // removeDatabase; Qt warns if the connection is still in use when it is removed.
        const QString connection = QStringLiteral("fixture");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            if (kind == u"wal")
                QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            QVERIFY(q.exec(kind == u"field" ? QStringLiteral("CREATE TABLE Theme (Name TEXT, ID TEXT)")
                                            : QStringLiteral("CREATE TABLE notes (x TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    // The file's bytes are captured before the store tries to open it. Refusal must name the file,
    // leave those bytes identical, create no journal or WAL file, and never create the link's
    // target folder.
    const QByteArray before = folder.read(file);

    DataStore store(folder.path());
    QVERIFY(!store.open());
    QVERIFY2(store.errorMessage().contains(file), qPrintable(store.errorMessage()));
    QCOMPARE(folder.read(file), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(folder.filePath(u"elsewhere"_s))); // a link is not followed to write
}

void StoreTest::journalLeftByACrashIsRolledBack()
{
    TestFolder folder;
    const QString path = folder.filePath(u"DBTARVO.mdb"_s);
    QList<QStringList> before;
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
        before = RecordSet(store, u"QU"_s).rows({u"ID"_s, u"QUS"_s});
    }
    // A writer killed inside its transaction after it had changed the file: sqlite3 kills itself,
    // with a cache too small to keep the change from reaching the file.
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {path, u"PRAGMA cache_size=1"_s, u"BEGIN"_s,
                               u"UPDATE QU SET QUS = QUS || hex(randomblob(3000))"_s,
                               u".system kill -9 $PPID"_s});
    QVERIFY(sqlite.waitForFinished(60000));
    QCOMPARE(sqlite.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(path + u"-journal"_s));

    // Opening must roll the leftover journal back: the journal file disappears, the QU rows match
    // what they were before, and SQLite's integrity check reports "ok".
    DataStore store(folder.path());
    QVERIFY2(store.open(), qPrintable(store.errorMessage()));
    QVERIFY(!QFile::exists(path + u"-journal"_s));
    QCOMPARE(RecordSet(store, u"QU"_s).rows({u"ID"_s, u"QUS"_s}), before);
    QSqlQuery check(store.connection(StoreFile::Subjects));
    QVERIFY(check.exec(u"PRAGMA integrity_check"_s) && check.next());
    QCOMPARE(check.value(0).toString(), u"ok"_s);
}

void StoreTest::safeFilePlacesOnlyWholeFiles_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<bool>("commit");
    // Rows: a normal write and commit, a write that hits the size limit, and a file abandoned
    // without commit.
    QTest::newRow("written whole") << false << true;
    QTest::newRow("disk full") << true << true;
    QTest::newRow("left without commit") << false << false;
}

// 300 lines of 1000 bytes make 300000 bytes, against a limit of 100000 in the disk-full row. The
// optional keeps the limit in force only for that row and only until the block ends, after
// SafeFile is destroyed.
void StoreTest::safeFilePlacesOnlyWholeFiles()
{
    QFETCH(bool, diskFull);
    QFETCH(bool, commit);
    TestFolder folder;
    folder.write(u"out.csv"_s, "old");
    const QByteArray line(1000, 'x');
    bool committed = false;
    QString error;
    {
        std::optional<FileSizeLimit> full;
        if (diskFull)
            full.emplace(100 * 1000);
        SafeFile file(folder.filePath(u"out.csv"_s));
        QVERIFY(file.open());
        for (int i = 0; i < 300; ++i)
            file.write(line); // results unchecked, as a report writer leaves them
        if (commit)
            committed = file.commit();
        error = file.errorString();
    }
    // Only a commit without the limit replaces the file. Otherwise "old" must remain, even though
    // the writes went unchecked. The folder must hold nothing but out.csv, with no temporary file
    // left. The limit surfaces as the system's "File too large" error. A placed file carries only
    // owner read and write bits.
    const bool placed = commit && !diskFull;
    QCOMPARE(committed, placed);
    QCOMPARE(folder.read(u"out.csv"_s), placed ? line.repeated(300) : QByteArray("old"));
    QCOMPARE(entriesOf(folder.path()), QStringList{u"out.csv"_s});
    if (diskFull)
        QVERIFY2(error.contains(u"File too large"_s), qPrintable(error));
    if (placed)
        QCOMPARE(QFileInfo(folder.filePath(u"out.csv"_s)).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
}

// With KeepExisting, commit must fail and leave the existing file's contents alone.
void StoreTest::safeFileNeverReplacesWhenAskedNotTo()
{
    TestFolder folder;
    folder.write(u"theirs"_s, "theirs");
    SafeFile file(folder.filePath(u"theirs"_s));
    QVERIFY(file.open());
    file.write("ours");
    QVERIFY(!file.commit(Placement::KeepExisting));
    QCOMPARE(folder.read(u"theirs"_s), QByteArray("theirs"));

    // A dangling link holds its name too.
    QVERIFY(QFile::link(folder.filePath(u"nowhere"_s), folder.filePath(u"link"_s)));
    QVERIFY(nameIsTaken(folder.filePath(u"link"_s)));
    QString error;
    // The temporary file is made beside the link. Moving it under the link's name with
    // KeepExisting must return NameTaken and remove the temporary file, so only "link" and
    // "theirs" remain. The link's target "nowhere" must not be created.
    TemporaryFile temporary;
    QVERIFY2(temporary.create(folder.filePath(u"link"_s), &error), qPrintable(error));
    QCOMPARE(temporary.moveTo(folder.filePath(u"link"_s), Placement::KeepExisting, &error), Placed::NameTaken);
    QCOMPARE(entriesOf(folder.path()), (QStringList{u"link"_s, u"theirs"_s}));
    QVERIFY(!QFile::exists(folder.filePath(u"nowhere"_s)));
}

void StoreTest::unknownNamesStopTheProgram_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("said");
    // One row names a table that does not exist. The other names a field missing from an existing
    // table. The last column is text expected in the stopped process's output.
    QTest::newRow("table") << u"IDEs"_s << QString() << u"no table IDEs"_s;
    QTest::newRow("field") << u"IDE"_s << u"Codes"_s << u"IDE has no field Codes"_s;
}

// A misspelt table or field is the program's fault: it stops, in every build, rather than read
// or write beside the data. The test runs itself again to watch that happen.
void StoreTest::unknownNamesStopTheProgram()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, said);
    // In the rerun, where the variable is set, the store is opened and the set is made and read
    // with the bad name; that run is expected to stop before returning. The parent run only checks
    // that the crash output it gets back contains the expected text.
    if (qEnvironmentVariableIsSet("VELMAR_UNKNOWN_NAME")) {
        TestFolder folder;
        DataStore store(folder.path());
        QVERIFY(store.open());
        RecordSet set(store, table);
        set.get(field);
        return;
    }
    QVERIFY2(crashOfOwnRerun("VELMAR_UNKNOWN_NAME").contains(said), qPrintable(said));
}

void StoreTest::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    // Accepted forms: surrounding blanks, a sign, a leading point, and ASCII, Persian or
    // Arabic-Indic digits with an ASCII point. Rejected forms: trailing text, a blank inside, two
    // points, a sign or point alone, an exponent, and letters.
    QTest::newRow("digits") << u"34"_s << true << 34.0;
    QTest::newRow("blanks around") << u" 7\t"_s << true << 7.0;
    QTest::newRow("sign and point") << u"-2.5"_s << true << -2.5;
    QTest::newRow("point first") << u"+.5"_s << true << 0.5;
    QTest::newRow("persian digits") << u"۳۴"_s << true << 34.0;
    QTest::newRow("arabic-indic digits") << u"٤٫"_s << false << 0.0; // the Arabic decimal separator is no point
    QTest::newRow("arabic-indic digits, point") << u"٤.٥"_s << true << 4.5;
    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("blanks") << u"  "_s << false << 0.0;
    QTest::newRow("leading number only") << u"12abc"_s << false << 0.0;
    QTest::newRow("blank inside") << u"1 2"_s << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
    QTest::newRow("sign alone") << u"-"_s << false << 0.0;
    QTest::newRow("point alone") << u"."_s << false << 0.0;
    QTest::newRow("exponent") << u"1e3"_s << false << 0.0;
    QTest::newRow("persian word") << u"مرد"_s << false << 0.0;
}

// The text is passed as UTF-8 bytes, so the non-ASCII digits reach the parser as multi-byte
// sequences. The value is compared only when the text is accepted.
void StoreTest::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const auto number = velmar::wholeNumber(text.toUtf8());
    QCOMPARE(number.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*number, value);
}

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationDirPath needs and runs every
// slot. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
