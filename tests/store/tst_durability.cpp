// The data files under crashes, several copies at once and a full disk, driven end to end
// through velmar-cli.
#include "core/store/Backup.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"
#include "core/store/SingleInstanceGuard.h"
#include "core/subjects/Registration.h"
#include "ProcessChecks.h"
#include "TestFolder.h"
#include "TestSubjects.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <memory>
#include <cstring>
#include <sys/mount.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::Run;
using velmar::test::TestFolder;
using velmar::test::run;

namespace {

Run cli(const QString &folder, const QStringList &arguments)
{
    return run(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, folder} + arguments);
}

QStringList registration(const QString &first)
{
    return {u"register"_s, u"--first"_s, first, u"--last"_s, u"کريمي"_s, u"--sex"_s, u"زن"_s, u"--age"_s, u"40"_s,
            u"--marital"_s, u"مجرد"_s, u"--education"_s, u"ديپلم"_s, u"--group"_s, u"C"_s,
            u"--date"_s, u"1403/01/06"_s, u"--time"_s, u"09:05:07"_s};
}

const QString kTaken = u"فردديگري با اين کد ثبت شده"_s;

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
            QFile::setPermissions(target, it.fileInfo().permissions());
        } else if (!QFile::copy(source, target))
            qFatal("cannot copy %s", qPrintable(source));
    }
}

// Every row of every table of the four files, as text: the state a command leaves behind.
QString snapshot(const QString &folder)
{
    DataStore store(folder);
    if (!store.open())
        return u"cannot open: "_s + store.errorMessage();
    QString text;
    for (StoreFile file : kAllStoreFiles) {
        for (const TableSchema &table : Schema::tables(file)) {
            text += table.name + u'\n';
            for (const QStringList &row : RecordSet(store, table.name).rows(table.columns))
                text += row.join(u'|') + u'\n';
        }
    }
    return text;
}

// What the next start must find after a crash: a folder that opens, files that pass SQLite's
// own check, no temporary file left, and nothing that group or others can read.
void checkFolderAfterCrash(const QString &folder)
{
    const Run next = cli(folder, {u"list"_s});
    QVERIFY2(next.status == 0, qPrintable(next.err));
    QDirIterator temporary(folder, {u"*.new-*"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!temporary.hasNext(), qPrintable(temporary.hasNext() ? temporary.next() : QString()));
    DataStore store(folder);
    QVERIFY(store.open());
    for (StoreFile file : kAllStoreFiles) {
        QSqlQuery q(store.connection(file));
        QVERIFY(q.exec(u"PRAGMA integrity_check"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"ok"_s);
    }
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    while (it.hasNext()) {
        it.next();
        QVERIFY2(!(it.fileInfo().permissions() & others), qPrintable(it.filePath()));
    }
}

// How many times a command calls each sync, run once under strace without injecting anything.
QHash<QString, int> syncCalls(const QString &folder, const QStringList &arguments, const QString &trace)
{
    run(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, trace, u"-e"_s, u"trace=fsync,fdatasync"_s,
                                 QStringLiteral(VELMAR_CLI_PATH), u"--data"_s, folder}
                         + arguments);
    QHash<QString, int> calls;
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    static const QRegularExpression call(u"\\b(fsync|fdatasync)\\("_s);
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const auto match = call.match(QString::fromUtf8(line)); match.hasMatch())
            ++calls[match.captured(1)];
    return calls;
}

// A small file system of its own, so that a disk really fills up; gone with the object.
class SmallDisk
{
public:
    SmallDisk(const QString &path, const QByteArray &size)
        : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        const QByteArray options = "size=" + size + ",mode=0700";
        if (::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const QString &error() const { return m_error; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    QString m_error;
};

} // namespace

class DurabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killAtEverySync_data();
    void killAtEverySync();
    void fourFirstStartsAtOnce();
    void twoWritersRegisterOneCode();
    void twoCopiesProposeCodesAtOnce();
    void twoWritersRegisterMany();
    void restoreLetsAWriterInTheGapWriteIntoTheRestoredFile();
    void restoreWhileTwoWritersRunLosesNothing();
    void connectionOnTheReplacedFileLeavesTheRestoredFilesJournal();
    void storeOpenedDuringARestoreIsNeverCalledDamaged();
    void restoreIsRefusedWhileTheProgramIsOpen();
    void temporaryFilesOfLiveWritersAreKept();
    void killedWriteOutsideTheFolderIsSweptByTheNext_data();
    void killedWriteOutsideTheFolderIsSweptByTheNext();
    void twoExportsIntoOneFolderAtOnce();
    void fullDiskLeavesNoFile_data();
    void fullDiskLeavesNoFile();
};

void DurabilityTest::killAtEverySync_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("firstStart");
    const QString sheet = u"12345"_s.repeated(12);
    QTest::newRow("first start") << QStringList{u"list"_s} << true;
    QTest::newRow("register") << registration(u"رضا"_s) << false;
    QTest::newRow("answers") << QStringList{u"answers"_s, u"2"_s, sheet} << false;
    QTest::newRow("score") << QStringList{u"score"_s, u"2"_s} << false;
    QTest::newRow("delete") << QStringList{u"delete"_s, u"1"_s, u"--yes"_s} << false; // two files at once
    // A backup taken after the first registration; temporary copies at every step.
    QTest::newRow("restore") << QStringList{u"restore"_s, u"@backup"_s, u"--yes"_s} << false;
}

void DurabilityTest::killAtEverySync()
{
    QFETCH(QStringList, command);
    QFETCH(bool, firstStart);
    if (run(u"strace"_s, {u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"true"_s}).status != 0)
        QSKIP("strace cannot trace here (not installed, or ptrace not permitted), so no kill can be injected");

    TestFolder work;
    // Acknowledged before the command: two subjects, with answers, raw scores of the first and
    // a saved interpretation each.
    const QString base = work.filePath(u"base"_s);
    QDir().mkpath(base);
    if (!firstStart) {
        for (const QString &name : {u"علي"_s, u"مريم"_s}) {
            QCOMPARE(cli(base, registration(name)).status, 0);
            if (command.first() == u"restore" && name == u"علي")
                QCOMPARE(cli(base, {u"backup"_s, work.filePath(u"backup.mdbB"_s)}).status, 0);
        }
        command.replaceInStrings(u"@backup"_s, work.filePath(u"backup.mdbB"_s));
        QCOMPARE(cli(base, {u"answers"_s, u"1"_s, u"5"_s.repeated(60)}).status, 0);
        QCOMPARE(cli(base, {u"answers"_s, u"2"_s, u"1"_s.repeated(60)}).status, 0);
        QCOMPARE(cli(base, {u"score"_s, u"1"_s}).status, 0);
        DataStore store(base);
        QVERIFY(store.open());
        RecordSet saved(store, u"Otherr"_s);
        for (const QString &code : {u"1"_s, u"2"_s}) {
            saved.add();
            saved.set(u"Code"_s, code);
            saved.set(u"Tafsirr"_s, u"تفسير "_s + code);
            QVERIFY(saved.commit());
        }
    }
    // The two states a crash may leave: the command undone, or done whole.
    const QString before = work.filePath(u"before"_s);
    copyFolder(base, before);
    const QString undone = snapshot(before);
    const QString after = work.filePath(u"after"_s);
    copyFolder(base, after);
    const QHash<QString, int> calls = syncCalls(after, command, work.filePath(u"trace"_s));
    const QString done = snapshot(after);
    QVERIFY(done != undone || firstStart);
    QVERIFY2(calls.value(u"fdatasync"_s) + calls.value(u"fsync"_s) > 0, "no sync seen: strace output unreadable");

    int point = 0;
    for (const QString &syscall : {u"fdatasync"_s, u"fsync"_s}) {
        for (int n = 1; n <= calls.value(syscall); ++n) {
            // A first start syncs each of the 49 skin files alike, after the data files: a few do.
            if (firstStart && syscall == u"fsync" && n > 12 && n % 16 != 0)
                continue;
            const QString folder = work.filePath(u"kill-%1"_s.arg(++point));
            copyFolder(base, folder);
            const Run killed = run(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                                           u"trace=fsync,fdatasync"_s, u"-e"_s,
                                                           u"inject=%1:signal=SIGKILL:when=%2"_s.arg(syscall).arg(n),
                                                           QStringLiteral(VELMAR_CLI_PATH), u"--data"_s, folder}
                                                    + command);
            const QByteArray where = u"%1 number %2"_s.arg(syscall).arg(n).toUtf8();
            QVERIFY2(killed.exit == QProcess::CrashExit || killed.status == 128 + SIGKILL, where.constData());
            checkFolderAfterCrash(folder);
            if (QTest::currentTestFailed())
                QFAIL(where.constData());
            const QString found = snapshot(folder);
            QVERIFY2(found == undone || found == done, where.constData());
            QDir(folder).removeRecursively();
        }
    }
}

void DurabilityTest::fourFirstStartsAtOnce()
{
    for (int round = 0; round < 6; ++round) {
        TestFolder folder;
        std::array<QProcess, 4> starts;
        for (QProcess &start : starts)
            start.start(QStringLiteral(VELMAR_CLI_PATH), {u"--data"_s, folder.path(), u"list"_s});
        for (QProcess &start : starts) {
            QVERIFY(start.waitForFinished(60000));
            QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
        }
        DataStore store(folder.path());
        QVERIFY(store.open());
        QCOMPARE(RecordSet(store, u"QU"_s).count(), 60);
        QCOMPARE(RecordSet(store, u"PPP"_s).count(), 49);
        QCOMPARE(RecordSet(store, u"Theme"_s).count(), 1);
        QCOMPARE(RecordSet(store, u"Answer1"_s).count(), 1);
        // The losers discarded their own files.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{u"DBTARVO.mdb"_s, u"Logo.skn"_s, u"Theme.skn"_s, u"ThemeB.skn"_s}));
    }
}

void DurabilityTest::twoWritersRegisterOneCode()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), {u"list"_s}).status, 0);
    for (int round = 1; round <= 8; ++round) {
        const QString code = QString::number(round);
        std::array<QProcess, 2> writers;
        for (QProcess &writer : writers)
            writer.start(QStringLiteral(VELMAR_CLI_PATH),
                         QStringList{u"--data"_s, folder.path()} + registration(u"علي"_s) + QStringList{u"--code"_s, code});
        QList<int> statuses;
        QStringList refusals;
        for (QProcess &writer : writers) {
            QVERIFY(writer.waitForFinished(60000));
            statuses << writer.exitCode();
            if (writer.exitCode() != 0)
                refusals << QString::fromUtf8(writer.readAllStandardError()).trimmed();
        }
        std::sort(statuses.begin(), statuses.end());
        QCOMPARE(statuses, (QList<int>{0, 1}));
        QCOMPARE(refusals, QStringList{kTaken}); // refused as taken, never "database is locked"
    }
    DataStore store(folder.path());
    QVERIFY(store.open());
    RecordSet subjects(store, u"IDE"_s);
    RecordSet answers(store, u"Answer"_s);
    for (int round = 1; round <= 8; ++round) {
        subjects.select(u"Code"_s, QString::number(round));
        answers.select(u"Code"_s, QString::number(round));
        QCOMPARE(subjects.count(), 1);
        QCOMPARE(answers.count(), 1);
    }
}

void DurabilityTest::twoCopiesProposeCodesAtOnce()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), {u"list"_s}).status, 0);
    QStringList codes;
    for (int round = 0; round < 8; ++round) {
        std::array<QProcess, 2> writers;
        for (QProcess &writer : writers)
            writer.start(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, folder.path()} + registration(u"علي"_s));
        for (QProcess &writer : writers) {
            QVERIFY(writer.waitForFinished(60000));
            QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
            codes << QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
        }
    }
    codes.sort();
    codes.removeDuplicates();
    QCOMPARE(codes.size(), 16); // each proposal was free when it was stored
}

void DurabilityTest::twoWritersRegisterMany()
{
    TestFolder folder;
    {
        DataStore store(folder.path());
        QVERIFY(store.open());
    }
    // Two connections, as two copies of the program have, registering as fast as they can.
    constexpr int kEach = 100;
    std::array<QStringList, 2> failures;
    std::array<QStringList, 2> codes;
    std::array<std::unique_ptr<QThread>, 2> writers;
    for (int w = 0; w < 2; ++w) {
        writers[w].reset(QThread::create([&, w] {
            DataStore store(folder.path());
            if (!store.open()) {
                failures[w] << store.errorMessage();
                return;
            }
            SubjectDetails details{{}, u"مريم"_s, u"احمدي"_s, u"زن"_s, u"34"_s, u"متأهل"_s, u"کارشناسي"_s, u"B"_s,
                                   u"1403/01/06"_s, u"09:05:07"_s};
            for (int i = 0; i < kEach; ++i) {
                const RegistrationResult result = registerSubject(store, details, CodeSource::ProposeNext);
                if (result.stored())
                    codes[w] << result.code;
                else
                    failures[w] << (result.problem ? result.problem->message : result.error);
            }
        }));
        writers[w]->start();
    }
    for (auto &writer : writers)
        QVERIFY(writer->wait(120000));
    QCOMPARE(failures[0] + failures[1], QStringList{}); // none failed with "database is locked"
    QStringList all = codes[0] + codes[1];
    all.removeDuplicates();
    QCOMPARE(all.size(), 2 * kEach);
    DataStore store(folder.path());
    QVERIFY(store.open());
    QCOMPARE(RecordSet(store, u"IDE"_s).count(), 2 * kEach);
    QCOMPARE(RecordSet(store, u"Answer"_s).count(), 2 * kEach);
}

namespace {

// Whether a process has the file open: the writer has reached the database.
bool holdsOpen(qint64 pid, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QDirIterator it(u"/proc/%1/fd"_s.arg(pid), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        if (QFileInfo(it.next()).symLinkTarget() == canonical)
            return true;
    return false;
}

// The codes of a subjects database file, read on a connection of its own.
QStringList codesIn(const QString &path)
{
    DatabaseFile file(path);
    QString error;
    QStringList codes;
    if (!file.open(&error))
        return codes;
    QSqlQuery q(file.connection());
    q.exec(u"SELECT Code FROM IDE"_s);
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

} // namespace

void DurabilityTest::restoreLetsAWriterInTheGapWriteIntoTheRestoredFile()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), registration(u"علي"_s) + QStringList{u"--code"_s, u"1"_s}).status, 0);
    const QString backup = folder.filePath(u"backup.mdbB"_s);
    QCOMPARE(cli(folder.path(), {u"backup"_s, backup}).status, 0);
    QCOMPARE(cli(folder.path(), registration(u"مريم"_s) + QStringList{u"--code"_s, u"2"_s}).status, 0);

    DataStore store(folder.path());
    QVERIFY(store.open());
    QProcess writer;
    RestoreOptions options;
    options.whileLocked = [&] {
        // The writer starts while the old file is locked, opens it and waits for its lock.
        writer.start(QStringLiteral(VELMAR_CLI_PATH), QStringList{u"--data"_s, folder.path()}
                                                          + registration(u"رضا"_s) + QStringList{u"--code"_s, u"3"_s});
        QVERIFY(writer.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(writer.processId(), store.filePath(StoreFile::Subjects)), 30000);
        QThread::msleep(300);
    };
    const RestoreResult result = restoreDatabase(store, backup, QDateTime::currentDateTime(), {}, options);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Restored);
    QVERIFY(writer.waitForFinished(60000));
    QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());

    // Written after the swap, into the restored database; the safety copy has what was before.
    QCOMPARE(codesIn(store.filePath(StoreFile::Subjects)), (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(codesIn(result.keptAs), (QStringList{u"1"_s, u"2"_s}));
}

void DurabilityTest::restoreWhileTwoWritersRunLosesNothing()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), registration(u"علي"_s) + QStringList{u"--code"_s, u"1"_s}).status, 0);
    const QString backup = folder.filePath(u"backup.mdbB"_s);
    QCOMPARE(cli(folder.path(), {u"backup"_s, backup}).status, 0);

    // Each writer registers its own codes one after the other and prints those acknowledged.
    constexpr int kEach = 25;
    std::array<QProcess, 2> writers;
    for (int w = 0; w < 2; ++w) {
        QStringList arguments = registration(u"رضا"_s);
        for (QString &a : arguments)
            a = u"'"_s + a + u"'"_s;
        const QString loop = u"for i in $(seq %1 %2); do \"$0\" --data \"$1\" %3 --code $i && echo $i; done"_s
                                 .arg((w + 1) * 1000 + 1)
                                 .arg((w + 1) * 1000 + kEach)
                                 .arg(arguments.join(u' '));
        writers[w].start(u"bash"_s, {u"-c"_s, loop, QStringLiteral(VELMAR_CLI_PATH), folder.path()});
        QVERIFY(writers[w].waitForStarted(60000));
    }
    DataStore store(folder.path());
    const QDateTime now = QDateTime::currentDateTime();
    int restores = 0;
    while (writers[0].state() == QProcess::Running || writers[1].state() == QProcess::Running) {
        const RestoreResult result = restoreDatabase(store, backup, now, {});
        QVERIFY2(result.outcome == RestoreResult::Outcome::Restored, qPrintable(result.error));
        ++restores;
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
    QStringList acknowledged;
    for (QProcess &writer : writers) {
        QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(60000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromUtf8(writer.readAllStandardError());
        QVERIFY2(!errors.contains(u"readonly"_s), qPrintable(errors));
        acknowledged += QString::fromUtf8(writer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    QVERIFY(restores > 2);
    QVERIFY(acknowledged.size() > kEach);

    // Every acknowledged registration is in the restored database or in a copy a restore kept.
    QSet<QString> found;
    for (const QString &code : codesIn(store.filePath(StoreFile::Subjects)))
        found.insert(code);
    for (const QFileInfo &kept : QDir(Backup::folder(folder.path())).entryInfoList(QDir::Files))
        for (const QString &code : codesIn(kept.filePath()))
            found.insert(code);
    for (const QString &code : std::as_const(acknowledged))
        QVERIFY2(found.contains(code), qPrintable(u"lost: "_s + code));
}

// A connection opened on the file a restore then replaced finds, at its path, the journal of a
// writer of the restored file. Taken for its own, it would be played back into the replaced file
// and removed: that writer's commit would fail although it landed, and the replaced file would
// read as damaged. It is left alone, and the connection writes into the restored file.
void DurabilityTest::connectionOnTheReplacedFileLeavesTheRestoredFilesJournal()
{
    TestFolder folder;
    DataStore stale(folder.path());
    QVERIFY(stale.open());
    velmar::test::registerTestSubject(stale, velmar::test::testSubject(u"1"_s));
    const QString backup = folder.filePath(u"backup.mdbB"_s);
    QString error;
    QVERIFY2(backupDatabase(stale, backup, {}, &error), qPrintable(error));
    velmar::test::registerTestSubject(stale, velmar::test::testSubject(u"2"_s));

    DataStore restoring(folder.path());
    const RestoreResult restored = restoreDatabase(restoring, backup, QDateTime::currentDateTime(), {});
    QCOMPARE(restored.outcome, RestoreResult::Outcome::Restored);

    const QString path = stale.filePath(StoreFile::Subjects);
    DataStore writer(folder.path());
    QVERIFY(writer.open());
    {
        // A cache too small to hold its change: the journal is synced, as it is in every commit
        // before the file is written, and the file written before the commit.
        QVERIFY(QSqlQuery(writer.connection(StoreFile::Subjects)).exec(u"PRAGMA cache_size=1"_s));
        Transaction transaction(writer.connection(StoreFile::Subjects));
        QVERIFY(transaction.isActive());
        RecordSet subjects(writer, u"IDE"_s);
        subjects.add();
        subjects.set(u"Code"_s, u"3"_s);
        subjects.set(u"FName"_s, QString(100000, u'x'));
        QVERIFY(subjects.commit());
        QVERIFY(QFile::exists(path + u"-journal"_s));
        // A read on the replaced file, which takes its lock anew.
        QCOMPARE(RecordSet(stale, u"IDE"_s).count(), 2);
        QVERIFY(QFile::exists(path + u"-journal"_s));
        QVERIFY2(transaction.commit(), qPrintable(transaction.lastError()));
    }
    velmar::test::registerTestSubject(stale, velmar::test::testSubject(u"4"_s));
    QCOMPARE(codesIn(path), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    QCOMPARE(codesIn(restored.keptAs), (QStringList{u"1"_s, u"2"_s}));
}

// A store opened while a restore holds the file's lock waits for it, and opens the restored file;
// one that waits past the busy timeout says the file is in use, not that it is damaged.
void DurabilityTest::storeOpenedDuringARestoreIsNeverCalledDamaged()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), registration(u"علي"_s) + QStringList{u"--code"_s, u"1"_s}).status, 0);
    const QString backup = folder.filePath(u"backup.mdbB"_s);
    QCOMPARE(cli(folder.path(), {u"backup"_s, backup}).status, 0);
    QCOMPARE(cli(folder.path(), registration(u"مريم"_s) + QStringList{u"--code"_s, u"2"_s}).status, 0);

    DataStore store(folder.path());
    QVERIFY(store.open());
    QProcess reader;
    QString heldUp;
    RestoreOptions options;
    options.whileLocked = [&] {
        // This process's own store waits out the busy timeout: the lock is held right here.
        DataStore waiting(folder.path());
        QVERIFY(!waiting.open());
        heldUp = waiting.errorMessage();
        // Another process opens the file that is about to be replaced, and waits for its lock.
        reader.start(QStringLiteral(VELMAR_CLI_PATH), {u"--data"_s, folder.path(), u"list"_s});
        QVERIFY(reader.waitForStarted(60000));
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(reader.processId(), store.filePath(StoreFile::Subjects)), 30000);
    };
    const RestoreResult result = restoreDatabase(store, backup, QDateTime::currentDateTime(), {}, options);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Restored);
    QVERIFY2(heldUp.contains(u"اکنون باز نشد"_s) && !heldUp.contains(u"آسيب ديده"_s), qPrintable(heldUp));

    QVERIFY(reader.waitForFinished(60000));
    const QString errors = QString::fromUtf8(reader.readAllStandardError());
    QVERIFY2(reader.exitCode() == 0, qPrintable(errors));
    QVERIFY2(!errors.contains(u"آسيب ديده"_s), qPrintable(errors));
    // The restored file's subjects, not those of the file it replaced.
    const QStringList listed = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.first().startsWith(u"1\t"_s), qPrintable(listed.first()));
}

void DurabilityTest::restoreIsRefusedWhileTheProgramIsOpen()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), registration(u"علي"_s)).status, 0);
    const QString backup = folder.filePath(u"backup.mdbB"_s);
    QCOMPARE(cli(folder.path(), {u"backup"_s, backup}).status, 0);
    QCOMPARE(cli(folder.path(), registration(u"مريم"_s)).status, 0);
    const QByteArray before = snapshot(folder.path()).toUtf8();

    SingleInstanceGuard program(folder.path());
    QVERIFY(program.acquire());
    const Run refused = cli(folder.path(), {u"restore"_s, backup, u"--yes"_s});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(u"تمامي فرم ها را ببندبد به جز فرم اصلي و اين پنجره"_s), qPrintable(refused.err));
    QCOMPARE(snapshot(folder.path()).toUtf8(), before);
    // The other commands run beside the program.
    QCOMPARE(cli(folder.path(), {u"list"_s}).status, 0);
    QCOMPARE(cli(folder.path(), {u"backup"_s}).status, 0);
}

void DurabilityTest::temporaryFilesOfLiveWritersAreKept()
{
    TestFolder folder;
    QCOMPARE(cli(folder.path(), {u"list"_s}).status, 0);
    const QDir back(Backup::folder(folder.path()));
    QVERIFY(QDir().mkpath(back.path()));
    const auto touch = [](const QString &path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    // Left by killed writers: removed. Held by a live one (another process's lock): kept.
    touch(folder.filePath(u"DBTARVO.mdb.new-aB3dE9"_s));
    touch(folder.filePath(u"DBTARVO.mdb.new-aB3dE9-journal"_s));
    touch(back.filePath(u"ZEP60.mdbB.new-Qw12Er"_s));
    touch(back.filePath(u"live.mdbB.new-Zx98Cv"_s));
    touch(back.filePath(u"live.mdbB.new-Zx98Cv-journal"_s));
    // Not ours, or not of our form: never touched.
    touch(folder.filePath(u"notes.new-abc"_s));
    touch(folder.filePath(u"DBTARVO.mdb-journal.bak"_s));
    QProcess holder;
    holder.start(u"flock"_s, {back.filePath(u"live.mdbB.new-Zx98Cv"_s), u"sleep"_s, u"30"_s});
    QVERIFY(holder.waitForStarted(60000));
    QThread::msleep(300);

    QCOMPARE(cli(folder.path(), {u"list"_s}).status, 0);
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(QDir(folder.path()).entryList({u"*.new-*"_s, u"*.bak"_s}, QDir::Files),
             (QStringList{u"DBTARVO.mdb-journal.bak"_s, u"notes.new-abc"_s}));
    QCOMPARE(back.entryList(QDir::Files), (QStringList{u"live.mdbB.new-Zx98Cv"_s, u"live.mdbB.new-Zx98Cv-journal"_s}));
}

void DurabilityTest::killedWriteOutsideTheFolderIsSweptByTheNext_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("csv export") << u"export"_s << u"out.csv"_s;
    QTest::newRow("xlsx export") << u"export"_s << u"out.xlsx"_s; // libxlsxwriter opens the file itself
    QTest::newRow("backup") << u"backup"_s << u"out.mdbB"_s;
}

// Killed as it moves its file into place, a write to a folder the program does not sweep at
// start leaves one hidden file; the next write of that name removes it, and nothing else.
void DurabilityTest::killedWriteOutsideTheFolderIsSweptByTheNext()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    if (run(u"strace"_s, {u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"true"_s}).status != 0)
        QSKIP("strace cannot trace here (not installed, or ptrace not permitted), so no kill can be injected");
    TestFolder work;
    const QString data = work.filePath(u"data"_s);
    QVERIFY(QDir().mkpath(data));
    QCOMPARE(cli(data, registration(u"علي"_s)).status, 0);
    const QDir target(work.filePath(u"target"_s));
    QVERIFY(QDir().mkpath(target.path()));
    const QStringList arguments{u"--data"_s, data, command, target.filePath(file)};

    const QString renames = u"rename,renameat,renameat2"_s;
    const Run killed = run(u"strace"_s, QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s,
                                                   u"trace="_s + renames, u"-e"_s,
                                                   u"inject=%1:signal=SIGKILL:when=1"_s.arg(renames),
                                                   QStringLiteral(VELMAR_CLI_PATH)}
                                            + arguments);
    QVERIFY(killed.exit == QProcess::CrashExit || killed.status == 128 + SIGKILL);
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList left = target.entryList(all);
    QCOMPARE(left.size(), 1);
    const QRegularExpression hidden(u"^\\."_s + QRegularExpression::escape(file) + u"\\.new-[A-Za-z0-9]{6}$"_s);
    QVERIFY2(hidden.match(left.first()).hasMatch(), qPrintable(left.first()));
    QCOMPARE(target.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{}); // nothing a file dialog lists

    // Beside it: a live writer's file of the same name (its lock held by another process), the
    // temporary file of another name, and the visible form older versions made. All are kept.
    const QString live = u"."_s + file + u".new-Zx98Cv"_s;
    const QStringList kept{live, u".notes.csv.new-aB3dE9"_s, file + u".new-Qw12Er"_s};
    for (const QString &name : kept) {
        QFile touched(target.filePath(name));
        QVERIFY(touched.open(QIODevice::WriteOnly));
    }
    QProcess holder;
    holder.start(u"flock"_s, {target.filePath(live), u"sleep"_s, u"30"_s});
    QVERIFY(holder.waitForStarted(60000));
    QTRY_VERIFY_WITH_TIMEOUT(run(u"flock"_s, {u"-n"_s, target.filePath(live), u"true"_s}).status != 0, 30000);

    const Run again = run(QStringLiteral(VELMAR_CLI_PATH), arguments);
    QVERIFY2(again.status == 0, qPrintable(again.err));
    holder.kill();
    holder.waitForFinished();
    QStringList expected = kept + QStringList{file};
    expected.sort();
    QCOMPARE(target.entryList(all, QDir::Name), expected);
}

// Each export's temporary file is locked from its first moment, so the other's sweep passes it
// by: both are written, and nothing is left beside the file.
void DurabilityTest::twoExportsIntoOneFolderAtOnce()
{
    TestFolder work;
    const QString data = work.filePath(u"data"_s);
    QVERIFY(QDir().mkpath(data));
    QCOMPARE(cli(data, registration(u"علي"_s)).status, 0);
    const QDir target(work.filePath(u"target"_s));
    QVERIFY(QDir().mkpath(target.path()));
    for (int round = 0; round < 8; ++round) {
        std::array<QProcess, 2> exports;
        for (QProcess &e : exports)
            e.start(QStringLiteral(VELMAR_CLI_PATH), {u"--data"_s, data, u"export"_s, target.filePath(u"out.csv"_s)});
        for (QProcess &e : exports) {
            QVERIFY(e.waitForFinished(60000));
            QVERIFY2(e.exitCode() == 0, e.readAllStandardError().constData());
        }
        QCOMPARE(target.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{u"out.csv"_s});
    }
}

void DurabilityTest::fullDiskLeavesNoFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("said");
    const QString unwritten = u"نوشته نشد"_s;
    for (bool existing : {false, true}) {
        const char *suffix = existing ? ", replacing a file" : "";
        QTest::addRow("csv%s", suffix) << u"out.csv"_s << QStringList{u"export"_s} << existing << unwritten;
        QTest::addRow("xlsx%s", suffix) << u"out.xlsx"_s << QStringList{u"export"_s} << existing << unwritten;
        QTest::addRow("pdf%s", suffix) << u"out.pdf"_s << QStringList{u"group-list"_s} << existing << unwritten;
        QTest::addRow("backup%s", suffix) << u"out.mdbB"_s << QStringList{u"backup"_s} << existing
                                          << u"ديسک پر است"_s;
    }
}

void DurabilityTest::fullDiskLeavesNoFile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, command);
    QFETCH(bool, existing);
    QFETCH(QString, said);
    TestFolder work;
    const QString data = work.filePath(u"data"_s);
    {
        QDir().mkpath(data);
        DataStore store(data);
        QVERIFY(store.open());
        Transaction transaction(store.connection(StoreFile::Subjects));
        RecordSet subjects(store, u"IDE"_s);
        RecordSet answers(store, u"Answer"_s);
        for (int i = 1; i <= 40; ++i) {
            subjects.add();
            answers.add();
            for (const auto &[field, value] : {std::pair{u"Code"_s, QString::number(i)}, {u"FName"_s, u"نام %1"_s.arg(i)},
                                               {u"LName"_s, u"خانواده %1"_s.arg(i)}, {u"Jens"_s, u"زن"_s},
                                               {u"Group"_s, u"A"_s}, {u"Tahsil"_s, u"کارشناسي ارشد روانشناسي"_s}})
                subjects.set(field, value);
            answers.set(u"Code"_s, QString::number(i));
            for (int item = 1; item <= 60; ++item)
                answers.set(QString::number(item), QString::number((i + item) % 5));
            QVERIFY(subjects.commit() && answers.commit());
        }
        QVERIFY(transaction.commit());
    }
    // The disk runs out within the file's last 4 KB: the failure then comes with the last
    // writes, which a writer that commits after a failed flush misses.
    const Run reference = cli(data, command + QStringList{QDir(data).filePath(file)});
    QCOMPARE(reference.status, 0);
    const qint64 size = QFileInfo(QDir(data).filePath(file)).size();
    const qint64 room = (size - 1) / 4096 * 4096 + (existing ? 4096 : 0);
    const QString full = work.filePath(u"disk"_s);
    const SmallDisk disk(full, QByteArray::number(room));
    if (!disk.mounted())
        QSKIP(qPrintable(u"a small file system cannot be mounted here (%1), so a disk cannot be filled"_s.arg(disk.error())));

    const QString path = QDir(full).filePath(file);
    const QByteArray old = "an earlier export";
    if (existing) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(old) == old.size());
    }
    const Run result = cli(data, command + QStringList{path});
    QCOMPARE(result.status, 3);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             existing ? QStringList{file} : QStringList{});
    if (existing) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), old);
    }
}

QTEST_GUILESS_MAIN(DurabilityTest)
#include "tst_durability.moc"
