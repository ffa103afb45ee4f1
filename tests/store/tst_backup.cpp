/*
 * Tests the store's backup and restore: the chunked file copy, the proposed backup name, restoring
 * with its checks and the copy it keeps of the replaced database, passphrase encryption, and the
 * backup screen and file dialog that drive them. Most tests build a DataStore in a TestFolder and
 * write a backup with backupDatabase. Many then alter that file through a separate QSQLITE
 * connection or as raw bytes before calling restoreDatabase. The checks cover the outcome, the
 * live database's bytes and the files left in the folder. Screen tests queue answers, inputs and
 * file names on the MainWindowFixture's scripted dialogs before each click, then read the shown
 * list and endedWith to see what the screen did.
 */
#include "base/Messages.h"
#include "core/store/Backup.h"
#include "core/store/BackupCipher.h"
#include "core/store/DatabaseFile.h"
#include "core/store/NormHistory.h"
#include "core/store/RecordSet.h"
#include "FileSizeLimit.h"
#include "GuiTestMain.h"
#include "MainWindowFixture.h"
#include "screens/kit/BackupFileDialog.h"
#include "screens/store/BackupScreen.h"
#include "TestSubjects.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::MainWindowFixture;
using velmar::test::ScriptedDialogs;
using velmar::test::TestFolder;
using velmar::test::registerTestSubject;
using velmar::test::testSubject;

namespace {

// Passphrase of non-ASCII UTF-8 bytes, used to encrypt the refusal rows marked encrypted; other
// tests write the same text inline.
const QByteArray kPassphrase = "راز کلينيک";

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes rather than failing the test here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sha256(const QString &path)
{
    // Hashes the whole contents, so an unreadable file hashes the same as an empty one.
    return QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed QVERIFY or QCOMPARE in this void helper returns only from the helper; the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Files in a folder other than the ones named: what a copy left behind.
QStringList leftovers(const QString &folder, const QStringList &expected)
{
    // QDir::Hidden makes hidden files count, and directories are never listed, so a subfolder such
    // as Back is not a leftover.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}

QStringList codes(const DataStore &store)
{
    QStringList list;
    // Reads only the Code column of IDE; each row's first cell is its code, in the order RecordSet
    // returns the rows.
    for (const QStringList &row : RecordSet(store, u"IDE"_s).rows({u"Code"_s}))
        list << row.first();
    return list;
}

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyIsByteForByteInChunks_data();
    void copyIsByteForByteInChunks();
    void failedCopyLeavesNothingBehind();
    void proposedName_data();
    void proposedName();

    void restoreBringsTheBackupBackAndKeepsTheReplaced();
    void restoreRefusesWhatIsNotOurs_data();
    void restoreRefusesWhatIsNotOurs();
    void restoreRefusalCountsWhatIsWrong();
    void restoreTakesOurTablesHoweverQuoted();

    void encryptedBackupOpensOnlyWithItsPassphrase_data();
    void encryptedBackupOpensOnlyWithItsPassphrase();

    void screenBacksUpAndEndsTheProgram();
    void screenEncryptsAndAsksForThePassphrase();
    void restoreDialogShowsWholeNamesAndMarksEncrypted();
    void screenRestoresAndRefuses();
    void screenAsksWhichNormTable();
};

void BackupTest::copyIsByteForByteInChunks_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QList<qint64>>("chunks"); // the first chunks' sizes
    QTest::addColumn<qsizetype>("before");     // a file already at the destination; -1 none
    QTest::newRow("empty") << qsizetype(0) << QList<qint64>{} << qsizetype(-1);
    // A 4048-byte file is expected to arrive in one chunk of 4048.
    QTest::newRow("one chunk") << qsizetype(4048) << QList<qint64>{4048} << qsizetype(-1);
    // One byte more than a chunk gives a second chunk of 1.
    QTest::newRow("one chunk and a byte") << qsizetype(4049) << QList<qint64>{4048, 1} << qsizetype(-1);
    // The destination starts longer than the source, so the copy must also cut it down to
    // 3,145,735 bytes; only the first two chunk sizes are checked.
    QTest::newRow("a few MB over a longer file") << qsizetype(3 * 1024 * 1024 + 7) << QList<qint64>{4048, 4048}
                                                 << qsizetype(4 * 1024 * 1024);
    // With an empty chunks list, any number of progress calls passes; the 100-byte target must end
    // empty.
    QTest::newRow("empty over a file") << qsizetype(0) << QList<qint64>{} << qsizetype(100);
}

void BackupTest::copyIsByteForByteInChunks()
{
    QFETCH(qsizetype, size);
    QFETCH(QList<qint64>, chunks);
    QFETCH(qsizetype, before);
    TestFolder folder;
    const QString source = folder.filePath(u"source.mdb"_s);
    const QString target = folder.filePath(u"target.mdbB"_s);
    writeBytes(source, randomBytes(size));
    if (before >= 0)
        writeBytes(target, randomBytes(before));

    // Each progress call reports the running total copied; subtracting the previous total gives
    // that chunk's size. For 4049 bytes, totals of 4048 and 4049 make seen {4048, 1}.
    QList<qint64> seen;
    qint64 last = 0;
    QString error;
    QVERIFY2(CopyFileInChunks(source, target,
                              [&](qint64 copied, qint64 total) {
                                  // Every progress call must report the source's full size as the
                                  // total.
                                  QCOMPARE(total, qint64(size));
                                  seen << copied - last;
                                  last = copied;
                              },
                              &error),
             qPrintable(error));
    QCOMPARE(QFileInfo(target).size(), qint64(size));
    QCOMPARE(sha256(target), sha256(source));
    // Only as many chunks as the row lists are compared, so the sizes of later chunks are free.
    QCOMPARE(seen.mid(0, chunks.size()), chunks);
    // No temporary or partial file may remain beside the source and the target.
    QCOMPARE(leftovers(folder.path(), {u"source.mdb"_s, u"target.mdbB"_s}), QStringList());
}

void BackupTest::failedCopyLeavesNothingBehind()
{
    TestFolder folder;
    const QString source = folder.filePath(u"source.mdb"_s);
    writeBytes(source, randomBytes(10000));
    const QString old = folder.filePath(u"old.mdbB"_s);
    writeBytes(old, "an older backup");
    QString error;
    {
        // A disk that fills half-way through the copy.
        const velmar::test::FileSizeLimit full(6000);
        // The limit holds only inside this scope, and the 10,000-byte copy fails under it.
        QVERIFY(!CopyFileInChunks(source, old, {}, &error));
    }
    QVERIFY(!error.isEmpty());
    // A failed copy leaves the older backup at the destination byte for byte as it was.
    QCOMPARE(contents(old), QByteArray("an older backup"));
    QCOMPARE(leftovers(folder.path(), {u"source.mdb"_s, u"old.mdbB"_s}), QStringList());

    // A missing source fails as well, and leaves neither x.mdbB nor any partial file behind.
    QVERIFY(!CopyFileInChunks(folder.filePath(u"missing.mdb"_s), folder.filePath(u"x.mdbB"_s), {}, &error));
    QCOMPARE(leftovers(folder.path(), {u"source.mdb"_s, u"old.mdbB"_s}), QStringList());
}

void BackupTest::proposedName_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("name");
    // The hour has no leading zero (9.05) while the minutes always have two digits (14.05).
    QTest::newRow("09:05") << QTime(9, 5) << u"ZEP60در تاريخ1403.1.6 ساعت)9.05).mdbB"_s;
    QTest::newRow("14:05") << QTime(14, 5) << u"ZEP60در تاريخ1403.1.6 ساعت)14.05).mdbB"_s;
}

void BackupTest::proposedName()
{
    QFETCH(QTime, time);
    QFETCH(QString, name);
    // The date is fixed here, so only the time differs between the rows.
    QCOMPARE(Backup::proposedName(QDateTime(QDate(2024, 3, 25), time)), name);
}

void BackupTest::restoreBringsTheBackupBackAndKeepsTheReplaced()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerTestSubject(store, testSubject(u"1"_s));
    const QString backup = folder.filePath(u"old.mdbB"_s);
    QString error;
    // The backup holds subject 1 only.
    QVERIFY2(backupDatabase(store, backup, {}, &error), qPrintable(error));
    // The new backup must be readable neither by the group nor by others.
    QCOMPARE(QFileInfo(backup).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Subject 2 is added after the backup, so the live data is 1 and 2 while the backup is 1
    // alone.
    registerTestSubject(store, testSubject(u"2"_s));
    // A backup from a version that had no index on last names yet.
    {
        // The scope closes this connection before the restore reads the file.
        DatabaseFile older(backup);
        QVERIFY(older.open(&error));
        QVERIFY(QSqlQuery(older.connection()).exec(u"DROP INDEX IDE_LName"_s));
    }

    const QDateTime now(QDate(2024, 3, 25), QTime(9, 5));
    const RestoreResult result = restoreDatabase(store, backup, now, {});
    QCOMPARE(result.outcome, RestoreResult::Outcome::Restored);
    // After a restore the store is left closed, and the test reopens it by hand further down.
    QVERIFY(!store.isOpen()); // nothing goes on reading the replaced file
    {
        DatabaseFile restored(store.filePath(StoreFile::Subjects));
        QVERIFY(restored.open(&error));
        QSqlQuery index(restored.connection());
        // The index dropped from the backup above is back after the restore: sqlite_schema has one
        // entry of that name.
        QVERIFY(index.exec(u"SELECT count(*) FROM sqlite_schema WHERE name = 'IDE_LName'"_s) && index.next());
        QCOMPARE(index.value(0).toInt(), 1); // made again
    }

    // A second restore in the same minute keeps its own copy beside the first.
    const RestoreResult again = restoreDatabase(store, backup, now, {});
    // A second restore at the same time keeps its copy under the first kept name's complete base
    // name plus " (2).mdbB".
    QCOMPARE(again.outcome, RestoreResult::Outcome::Restored);
    QCOMPARE(QFileInfo(again.keptAs).fileName(), QFileInfo(result.keptAs).completeBaseName() + u" (2).mdbB"_s);

    // The replaced database is kept in Back, owner-only, under a name that says so.
    QCOMPARE(QFileInfo(result.keptAs).absolutePath(), QFileInfo(Backup::folder(folder.path())).absoluteFilePath());
    QVERIFY(QFileInfo(result.keptAs).fileName().contains(u"قبل از بازيابي"_s));
    // The Back folder allows no read for the group or others and no execute for others.
    QCOMPARE(QFileInfo(Backup::folder(folder.path())).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
    // The kept copy is read by placing it as the subjects file of a second store in kept; it holds
    // 1 and 2, the data that was live before the restore.
    DataStore kept(QDir(folder.path()).filePath(u"kept"_s));
    QDir().mkpath(kept.programFolder());
    QVERIFY(QFile::copy(result.keptAs, kept.filePath(StoreFile::Subjects)));
    QVERIFY(kept.open());
    QCOMPARE(codes(kept), (QStringList{u"1"_s, u"2"_s}));

    QVERIFY(store.open());
    // The reopened live store holds only subject 1, which came from the backup.
    QCOMPARE(codes(store), QStringList{u"1"_s});
    // Only the store's own files and the chosen backup stay in the folder; the kept copies are
    // inside Back, which entryList does not list.
    QCOMPARE(leftovers(folder.path(), {u"DBTARVO.mdb"_s, u"Theme.skn"_s, u"ThemeB.skn"_s, u"Logo.skn"_s,
                                       u"old.mdbB"_s}),
             QStringList());
}

void BackupTest::restoreRefusesWhatIsNotOurs_data()
{
    // A kind is either a keyword for a bad file built below, or SQL statements separated by
    // newlines that are run on a plain backup; the prefix encrypted means the result is then
    // encrypted with kPassphrase.
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << u"text"_s;
    QTest::newRow("truncated backup") << u"truncated"_s;
    QTest::newRow("another program's database") << u"foreign"_s;
    QTest::newRow("the norms file") << u"norms"_s;
    QTest::newRow("damaged pages") << u"damaged"_s;
    // Ours in name, harmful once in place.
    QTest::newRow("trigger on IDE") << u"CREATE TRIGGER t AFTER INSERT ON IDE BEGIN UPDATE IDE SET FName = 'x'; END"_s;
    // Two statements in one trigger body, both deleting data once a row is removed from Answer.
    QTest::newRow("trigger on delete")
        << u"CREATE TRIGGER t AFTER DELETE ON Answer BEGIN DELETE FROM IDE; DELETE FROM Answer; END"_s;
    QTest::newRow("view") << u"CREATE VIEW v AS SELECT Code FROM IDE"_s;
    QTest::newRow("extra table") << u"CREATE TABLE Notes (Text TEXT)"_s;
    QTest::newRow("index on another column") << u"CREATE INDEX IDE_Sen ON IDE (Sen)"_s;
    // Two statements: the IDE_Code index is dropped and made again on the same column without its
    // collation.
    QTest::newRow("our index without its collation") << u"DROP INDEX IDE_Code\nCREATE INDEX IDE_Code ON IDE (Code)"_s;
    QTest::newRow("extra column") << u"ALTER TABLE IDE ADD COLUMN Extra TEXT"_s;
    // The same columns as IDE, but stored as a table WITHOUT ROWID.
    QTest::newRow("WITHOUT ROWID")
        << u"DROP TABLE IDE\nCREATE TABLE IDE (Code TEXT PRIMARY KEY, FName TEXT, LName TEXT, Sen TEXT, Jens TEXT, "
           "Taahol TEXT, Tahsil TEXT, Date TEXT, Time TEXT, \"Group\" TEXT, N TEXT, E TEXT, O TEXT, A TEXT, C TEXT, "
           "Tafsirr TEXT) WITHOUT ROWID"_s;
    // These four keywords build files at the byte level: a bad page size in the header, a named
    // pipe, a 2 GiB file of zeros, and a real backup followed by 2 GiB of zeros.
    QTest::newRow("page size field") << u"page size"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("sparse 2 GB") << u"sparse"_s;
    QTest::newRow("a backup with a sparse 2 GB tail") << u"sparse tail"_s;
    // Tables of ours whose definitions would make every later registration fail.
    const auto ide = [](const QString &code, const QString &after = {}) {
        // Rebuilds IDE with the first column written as given, and an optional table constraint
        // after the last column.
        return u"DROP TABLE IDE\nCREATE TABLE IDE (%1, FName TEXT, LName TEXT, Sen TEXT, Jens TEXT, Taahol TEXT, "
               "Tahsil TEXT, Date TEXT, Time TEXT, \"Group\" TEXT, N TEXT, E TEXT, O TEXT, A TEXT, C TEXT, Tafsirr TEXT%2)"_s
            .arg(code, after);
    };
    QTest::newRow("CHECK on the code") << ide(u"Code TEXT CHECK(length(Code) < 20)"_s);
    QTest::newRow("CHECK of the table") << ide(u"Code TEXT"_s, u", CHECK(Code IS NULL)"_s);
    QTest::newRow("COLLATE on the code") << ide(u"Code TEXT COLLATE NOCASE"_s);
    // Cells the program never writes.
    QTest::newRow("an empty item table") << u"DELETE FROM QU"_s;
    QTest::newRow("an item twice") << u"UPDATE QU SET ID = '1' WHERE ID = '2'"_s;
    QTest::newRow("answer 9") << u"INSERT INTO Answer (Code, \"1\") VALUES ('1', '9')"_s;
    QTest::newRow("answer 3.5") << u"INSERT INTO Answer (Code, \"7\") VALUES ('1', '3.5')"_s;
    QTest::newRow("raw score 30.5") << u"UPDATE IDE SET N = '30.5' WHERE Code IN ('1', '2', '3')"_s;
    QTest::newRow("raw score 49") << u"UPDATE IDE SET C = '49' WHERE Code = '1'"_s;
    // hex(zeroblob(50000)) is 100,000 zero characters, and replacing each one with x makes a first
    // name 100,000 characters long.
    QTest::newRow("a 100,000-character name") << u"UPDATE IDE SET FName = replace(hex(zeroblob(50000)), '0', 'x')"_s;
    // A code of 21 digits.
    QTest::newRow("a code of 21") << u"UPDATE IDE SET Code = '123456789012345678901' WHERE Code = '1'"_s;
    // The bytes 41 ff 42 cast to TEXT, so the first name is not valid UTF-8.
    QTest::newRow("a name that is no UTF-8") << u"UPDATE IDE SET FName = CAST(x'41ff42' AS TEXT) WHERE Code = '1'"_s;
    QTest::newRow("a blob") << u"UPDATE IDE SET LName = x'00ff' WHERE Code = '1'"_s;
    // Encrypted, the same checks after decryption.
    QTest::newRow("encrypted: CHECK on the code") << u"encrypted "_s + ide(u"Code TEXT CHECK(length(Code) < 20)"_s);
    // The same answer of 9, this time only visible after decryption.
    QTest::newRow("encrypted: answer 9") << u"encrypted INSERT INTO Answer (Code, \"1\") VALUES ('1', '9')"_s;
}

// The refusal counts the rows by the rule they break.
void BackupTest::restoreRefusalCountsWhatIsWrong()
{
    // Three Answer rows carry a 9 and one IDE row carries inf as its N, and the refusal is
    // expected to count them as 3 rows and 1 row, in Persian digits.
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    QString error;
    const QString chosen = folder.filePath(u"chosen.mdbB"_s);
    QVERIFY(backupDatabase(store, chosen, {}, &error));
    {
        // A connection of its own name, closed and removed before the restore so the file is not
        // held open.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"counted"_s);
        db.setDatabaseName(chosen);
        QVERIFY(db.open());
        // Each of the codes 1, 2 and 3 gets the answer 9 in column 1, which is one bad row per
        // code.
        for (const char *code : {"1", "2", "3"})
            QVERIFY(QSqlQuery(db).exec(u"INSERT INTO Answer (Code, \"1\", \"2\") VALUES ('%1', '9', '5')"_s.arg(QLatin1String(code))));
        // A raw score of inf for code 1 is the single bad raw-score row.
        QVERIFY(QSqlQuery(db).exec(u"INSERT INTO IDE (Code, N) VALUES ('1', 'inf')"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"counted"_s);
    const RestoreResult result = restoreDatabase(store, chosen, QDateTime::currentDateTime(), {});
    QCOMPARE(result.outcome, RestoreResult::Outcome::Refused);
    QCOMPARE(result.error, u"پاسخ نادرست در ۳ رديف، نمره خام نادرست در ۱ رديف"_s);
}

// Written as another tool would write the same tables (other quoting, case and spacing), a
// backup is still ours.
void BackupTest::restoreTakesOurTablesHoweverQuoted()
{
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    QString error;
    const QString chosen = folder.filePath(u"chosen.mdbB"_s);
    QVERIFY(backupDatabase(store, chosen, {}, &error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"requoted"_s);
        db.setDatabaseName(chosen);
        QVERIFY(db.open());
        // Rebuilds IDE with its columns named in brackets, backticks and double quotes, in lower
        // case and with uneven spacing; the restore must still find it to be the program's table.
        for (const QString &statement :
             {u"DROP TABLE IDE"_s,
              u"create table [IDE] ( `Code` text,FName TEXT , \"LName\" Text, Sen TEXT, Jens TEXT, Taahol TEXT, Tahsil TEXT, "
              "Date TEXT, Time TEXT, [Group] TEXT, N TEXT, E TEXT, O TEXT, A TEXT, C TEXT, Tafsirr TEXT )"_s})
            QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"requoted"_s);
    const RestoreResult result = restoreDatabase(store, chosen, QDateTime::currentDateTime(), {});
    QVERIFY2(result.outcome == RestoreResult::Outcome::Restored, qPrintable(result.error));
}

void BackupTest::restoreRefusesWhatIsNotOurs()
{
    QFETCH(QString, kind);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    {
        // Enough subjects to fill many pages, in one transaction.
        Transaction transaction(store.connection(StoreFile::Subjects));
        RecordSet subjects(store, u"IDE"_s);
        // Three hundred subjects fill many pages, so damage at the middle of a backup lands on
        // data; committing one transaction keeps the setup quick.
        for (int i = 1; i <= 300; ++i) {
            subjects.add();
            subjects.set(u"Code"_s, QString::number(i));
            subjects.set(u"FName"_s, u"نام آزمودني شماره %1"_s.arg(i));
            QVERIFY(subjects.commit());
        }
        QVERIFY(transaction.commit());
    }
    const QString chosen = folder.filePath(u"chosen.mdbB"_s);
    QString error;
    if (kind == u"text") {
        writeBytes(chosen, "not a database at all\n");
    } else if (kind == u"truncated" || kind == u"damaged") {
        QVERIFY(backupDatabase(store, chosen, {}, &error));
        QByteArray bytes = contents(chosen);
        if (kind == u"truncated")
            bytes.truncate(bytes.size() / 2);
        else
            bytes.replace(bytes.size() / 2, 8192, QByteArray(8192, '\xA5'));
        writeBytes(chosen, bytes);
    } else if (kind == u"norms") {
        // The norms file is a database of the program too, but it is not a subjects backup.
        QVERIFY(QFile::copy(store.filePath(StoreFile::Norms), chosen));
    } else if (kind == u"page size") {
        QVERIFY(backupDatabase(store, chosen, {}, &error));
        QByteArray bytes = contents(chosen);
        // Bytes 16 and 17 of a SQLite header hold the page size, high byte first, so 0x03 0x00
        // reads as 768.
        bytes[16] = '\x03'; // 768: no power of two
        bytes[17] = '\x00';
        writeBytes(chosen, bytes);
    } else if (kind == u"fifo") {
        // A named pipe stands at the chosen path; opening it for reading would block.
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    } else if (kind == u"sparse") {
        QFile sparse(chosen);
        // Resizing an empty file to 2 GiB makes a file of zeros without writing them.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(2LL * 1024 * 1024 * 1024));
    } else if (kind == u"sparse tail") {
        QVERIFY(backupDatabase(store, chosen, {}, &error));
        QFile sparse(chosen);
        // A real backup with 2 GiB of zeros appended after its end.
        QVERIFY(sparse.open(QIODevice::ReadWrite) && sparse.resize(sparse.size() + 2LL * 1024 * 1024 * 1024));
    } else if (const QString statements = QString(kind).remove(QRegularExpression(u"^encrypted "_s));
               statements.startsWith(u"CREATE") || statements.startsWith(u"DROP") || statements.startsWith(u"ALTER")
               || statements.startsWith(u"DELETE") || statements.startsWith(u"UPDATE") || statements.startsWith(u"INSERT")) {
        // Statement rows strip the prefix encrypted, apply each statement to a plain backup, and
        // then either encrypt it into the chosen path or rename it there.
        const QString plain = folder.filePath(u"plain.mdbB"_s);
        QVERIFY(backupDatabase(store, plain, {}, &error));
        const QString name = u"hostile"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(plain);
            QVERIFY(db.open());
            // Splitting on newlines runs multi-statement rows one statement at a time, and each
            // one must succeed.
            for (const QString &statement : statements.split(u'\n'))
                QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (kind.startsWith(u"encrypted")) {
            QFile in(plain), out(chosen);
            QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            // Encrypts the whole plain file into the chosen path with kPassphrase, so the restore
            // has to decrypt it before its checks can refuse.
            QVERIFY(BackupCipher::encrypt(in, in.size(), out, kPassphrase, {}, &error));
        } else {
            QVERIFY(QFile::rename(plain, chosen));
        }
        // After the rename the plain file is already gone, so the remove only matters for
        // encrypted rows.
        QFile::remove(plain);
    } else {
        // Only the kind foreign reaches here: a new database whose only table is an IDE with a
        // single column.
        const QString name = u"fixture"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(chosen);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE IDE (Code TEXT)"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Snapshots the live subjects file so the test can prove the refusal left it byte for byte
    // unchanged.
    const QByteArray database = contents(store.filePath(StoreFile::Subjects));
    const bool small = kind != u"fifo" && !kind.startsWith(u"sparse"); // read none: one blocks, the others are huge
    const QByteArray chosenBefore = small ? contents(chosen) : QByteArray();

    RestoreOptions options;
    if (kind.startsWith(u"encrypted"))
        options.passphrase = kPassphrase;
    const RestoreResult result = restoreDatabase(store, chosen, QDateTime::currentDateTime(), {}, options);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Refused);
    // A refusal leaves the store open, its file and all 300 subjects untouched, and the chosen
    // file unchanged where it was read.
    QVERIFY(store.isOpen());
    QCOMPARE(contents(store.filePath(StoreFile::Subjects)), database);
    if (small)
        QCOMPARE(contents(chosen), chosenBefore);
    QCOMPARE(codes(store).size(), 300);
    // Back is made only when something is replaced, so after a refusal it must not exist at all.
    QVERIFY(!QDir(Backup::folder(folder.path())).exists()); // nothing kept: nothing replaced
    QCOMPARE(leftovers(folder.path(), {u"DBTARVO.mdb"_s, u"Theme.skn"_s, u"ThemeB.skn"_s, u"Logo.skn"_s,
                                       u"chosen.mdbB"_s}),
             QStringList());
}

void BackupTest::encryptedBackupOpensOnlyWithItsPassphrase_data()
{
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<QString>("change");
    // Every row with a change, and the row with a wrong passphrase, must end as NotDecrypted; no
    // passphrase gives PassphraseNeeded instead.
    QTest::addColumn<RestoreResult::Outcome>("outcome");
    using Outcome = RestoreResult::Outcome;
    QTest::newRow("its passphrase") << "راز کلينيک"_ba << QString() << Outcome::Restored;
    QTest::newRow("no passphrase") << QByteArray() << QString() << Outcome::PassphraseNeeded;
    QTest::newRow("a wrong passphrase") << "راز کلينيک!"_ba << QString() << Outcome::NotDecrypted;
    // flip followed by a number flips the byte at that offset, and flip middle flips the byte at
    // half the file's size.
    QTest::newRow("a byte of the salt") << "راز کلينيک"_ba << u"flip 30"_s << Outcome::NotDecrypted;
    QTest::newRow("a byte of the limits") << "راز کلينيک"_ba << u"flip 9"_s << Outcome::NotDecrypted;
    QTest::newRow("a byte in the middle") << "راز کلينيک"_ba << u"flip middle"_s << Outcome::NotDecrypted;
    // cut removes the last 20 bytes, and add appends one zero byte.
    QTest::newRow("cut short") << "راز کلينيک"_ba << u"cut"_s << Outcome::NotDecrypted;
    QTest::newRow("a byte added") << "راز کلينيک"_ba << u"add"_s << Outcome::NotDecrypted;
}

void BackupTest::encryptedBackupOpensOnlyWithItsPassphrase()
{
    QFETCH(QByteArray, passphrase);
    QFETCH(QString, change);
    QFETCH(RestoreResult::Outcome, outcome);
    TestFolder folder;
    DataStore store(folder.path());
    QVERIFY(store.open());
    registerTestSubject(store, testSubject(u"1"_s));
    const QString backup = folder.filePath(u"carried.mdbB"_s);
    QString error;
    // The fifth argument encrypts the backup with this passphrase.
    QVERIFY2(backupDatabase(store, backup, {}, &error, "راز کلينيک"_ba), qPrintable(error));
    QByteArray bytes = contents(backup);
    // No client's name in clear, and nothing of SQLite's either.
    QVERIFY(!bytes.contains(testSubject(u"1"_s).lastName.toUtf8()));
    QVERIFY(!bytes.contains("SQLite format 3"));
    if (change.startsWith(u"flip")) {
        // For flip 30, mid(5) leaves 30, so the byte at offset 30 is changed; XOR with 0x01 flips
        // its lowest bit.
        const qsizetype at = change.endsWith(u"middle") ? bytes.size() / 2 : change.mid(5).toInt();
        bytes[at] = char(bytes[at] ^ 0x01);
    } else if (change == u"cut") {
        bytes.chop(20);
    } else if (change == u"add") {
        bytes.append('\0');
    }
    writeBytes(backup, bytes);
    // Subject 2 is added after the backup, so a successful restore shows up as subject 1 alone.
    registerTestSubject(store, testSubject(u"2"_s));
    const QByteArray database = contents(store.filePath(StoreFile::Subjects));

    // The options carry only the row's passphrase; an empty one asks the restore to decide without
    // any.
    const RestoreResult result = restoreDatabase(store, backup, QDateTime::currentDateTime(), {}, {passphrase, {}, {}});
    QCOMPARE(result.outcome, outcome);
    // After a successful restore the store is closed and must be reopened before it can be read.
    if (outcome == RestoreResult::Outcome::Restored) {
        QVERIFY(store.open());
        QCOMPARE(codes(store), QStringList{u"1"_s});
        return;
    }
    // Any failure leaves the live file unchanged, makes no Back folder and leaves no stray file.
    QCOMPARE(contents(store.filePath(StoreFile::Subjects)), database);
    QVERIFY(!QDir(Backup::folder(folder.path())).exists());
    QCOMPARE(leftovers(folder.path(), {u"DBTARVO.mdb"_s, u"Theme.skn"_s, u"ThemeB.skn"_s, u"Logo.skn"_s,
                                       u"carried.mdbB"_s}),
             QStringList());
}

void BackupTest::screenBacksUpAndEndsTheProgram()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    registerTestSubject(f.store, testSubject(u"1"_s));
    BackupScreen screen(f.context);
    screen.show();
    // The labels show the date and time in the same forms the proposed name uses.
    QCOMPARE(screen.findChild<QLabel *>(u"Label3"_s)->text(), u"1403.1.6"_s);
    QCOMPARE(screen.findChild<QLabel *>(u"Label2"_s)->text(), u"9.05"_s);

    // Nothing to write to yet.
    screen.findChild<QPushButton *>(u"VisualButtonEx2"_s)->click();
    // With Text1 empty, the back-up button only reports an error, under an error title.
    QCOMPARE(f.dialogs.last()->text, u"لطفا مسير تهيه نسخه پشتيبان را وارد کنيد"_s);
    QCOMPARE(f.dialogs.last()->title, u"خطا"_s);

    // The dialog opens on the proposed name in Back, which is made for it.
    const QString target = QDir(Backup::folder(f.folder.path())).filePath(u"ZEP60در تاريخ1403.1.6 ساعت)9.05).mdbB"_s);
    // The browse button b1 takes the queued name and puts it into Text1; the save dialog itself
    // starts on the proposed name inside Back.
    f.dialogs.fileNames.enqueue(target);
    screen.findChild<QPushButton *>(u"b1"_s)->click();
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(f.dialogs.last()->text, target);
    QCOMPARE(f.dialogs.last()->filter, u"Database Backup (*.mdbB)"_s);
    QCOMPARE(screen.findChild<QLineEdit *>(u"Text1"_s)->text(), target);

    // An existing backup is replaced only when the user says so.
    writeBytes(target, "older");
    // Answering No to replacing the existing file reports failure, keeps the old bytes, and does
    // not end the program.
    f.dialogs.answers.enqueue(Dialogs::Answer::No);
    screen.findChild<QPushButton *>(u"VisualButtonEx2"_s)->click();
    QCOMPARE(f.dialogs.last()->text, u"عدم موفقيت در تهيه نسخه پشتيبان"_s);
    QCOMPARE(contents(target), QByteArray("older"));
    QVERIFY(!f.dialogs.endedWith);

    // Answering Yes writes the backup, reports success and ends the program with code 0; the
    // backup equals the live subjects file.
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    screen.findChild<QPushButton *>(u"VisualButtonEx2"_s)->click();
    QCOMPARE(f.dialogs.last()->text, u"نسخه پشتيبان تهيه گرديد"_s);
    QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
    QCOMPARE(sha256(target), sha256(f.store.filePath(StoreFile::Subjects)));
}

void BackupTest::screenRestoresAndRefuses()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    registerTestSubject(f.store, testSubject(u"1"_s));
    const QString backup = f.folder.filePath(u"first.mdbB"_s);
    QString error;
    QVERIFY(backupDatabase(f.store, backup, {}, &error));
    registerTestSubject(f.store, testSubject(u"2"_s));
    BackupScreen screen(f.context);
    auto *restore = screen.findChild<QPushButton *>(u"VisualButtonEx3"_s);

    restore->click();
    // Restoring with no path only asks for one.
    QCOMPARE(f.dialogs.last()->text, u"لطفا مسير فايل مربوطه را وارد کنيد"_s);

    const QString text = f.folder.filePath(u"notes.mdbB"_s);
    writeBytes(text, "not a backup");
    screen.findChild<QLineEdit *>(u"Text2"_s)->setText(text);
    // Answering No to the restore question reports failure and touches nothing.
    f.dialogs.answers.enqueue(Dialogs::Answer::No);
    restore->click();
    QCOMPARE(f.dialogs.last()->text, u"عدم موفقيت در بازيابي اطلاعات "_s);
    // Replacing the data is no default: Enter and Esc answer No. The question says what becomes
    // of the data in use.
    const ScriptedDialogs::Shown question = f.dialogs.shown.at(f.dialogs.shown.size() - 2);
    // The question is the second-to-last dialog shown, since the failure message comes after it.
    QCOMPARE(question.buttons, Dialogs::Buttons::YesNoSafe);
    QVERIFY(question.text.startsWith(u"آيا ميخواهيد اطلاعات را بازيابي کنيد؟"_s));
    // The question names the Back folder as a native path wrapped for left-to-right display.
    QVERIFY2(question.text.contains(u"جايگزين مي شود"_s)
                 && question.text.contains(Messages::leftToRight(QDir::toNativeSeparators(Backup::folder(f.folder.path())))),
             qPrintable(question.text));
    // Answering Yes on a text file gives an error that starts with the not-a-backup message, and
    // the program keeps running.
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    restore->click();
    QCOMPARE(f.dialogs.last()->title, u"خطا"_s);
    QVERIFY(f.dialogs.last()->text.startsWith(Messages::notABackup()));
    QVERIFY(!f.dialogs.endedWith);

    // Browsing with b2 takes the queued backup; the dialog used is the backup kind and it opens in
    // Back.
    f.dialogs.fileNames.enqueue(backup);
    screen.findChild<QPushButton *>(u"b2"_s)->click();
    QCOMPARE(f.dialogs.last()->kind, ScriptedDialogs::Kind::OpenBackup);
    QCOMPARE(f.dialogs.last()->text, Backup::folder(f.folder.path()));
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    restore->click();
    // Done, and where the replaced data now is: the copy in Back, which holds both subjects.
    const QStringList done = QString(f.dialogs.last()->text).remove(QChar(0x200E)).split(u'\n'); // the path's marks
    // After the marks are removed, the first line is the done message and the last line is the
    // path of the kept copy inside Back.
    QCOMPARE(done.first(), u"بازيابي اطلاعات انجام شد"_s);
    QCOMPARE(QFileInfo(done.last()).absolutePath(), QFileInfo(Backup::folder(f.folder.path())).absoluteFilePath());
    QVERIFY(QFileInfo(done.last()).fileName().contains(u"قبل از بازيابي"_s));
    QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
    // The program ends with code 0, and the reopened store holds subject 1 from the backup.
    QVERIFY(f.store.open());
    QCOMPARE(codes(f.store), QStringList{u"1"_s});
}

// A backup from a clinic with its own norms, restored on the screen of a fresh installation: the
// question names both tables and keeps the one in use unless told otherwise.
void BackupTest::screenAsksWhichNormTable()
{
    TestFolder clinic;
    const QString backup = clinic.filePath(u"clinic.mdbB"_s);
    // The clinic's own table has 49 rows, for raw scores 0 to 48, each followed by ten cells of
    // the score plus 100; raw 5 gives 5 and then ten cells of 105.
    StoredNormTable own{u"هنجار مرکز"_s, false, {}};
    for (int raw = 0; raw <= 48; ++raw)
        own.rows << (QStringList{QString::number(raw)} + QStringList(10, QString::number(raw + 100)));
    {
        DataStore store(clinic.path());
        QVERIFY(store.open());
        registerTestSubject(store, testSubject(u"1"_s));
        int number = 0;
        QString error;
        // The clinic's table is put in use and then backed up; the clinic's store closes at the
        // end of the scope.
        QVERIFY(NormHistory::putInUse(store, own, QDateTime::currentDateTime(), &number, &error));
        QVERIFY(backupDatabase(store, backup, {}, &error));
    }
    MainWindowFixture f;
    QVERIFY(f.store.open());
    // Reads the norm table in use through a second store on the fixture's folder; if reading fails
    // it warns and returns an empty table.
    const auto inUse = [&f] {
        DataStore store(f.folder.path());
        StoredNormTable table;
        QString error;
        if (!store.open() || !NormHistory::readInUse(store, &table, &error))
            qWarning("norms unread");
        return table;
    };
    // The first pass queues no answer to the norm question, so its default is taken; the second
    // pass answers Yes.
    for (const auto answer : {std::optional<Dialogs::Answer>(), std::optional(Dialogs::Answer::Yes)}) {
        f.dialogs.shown.clear();
        f.dialogs.endedWith.reset();
        QVERIFY(f.store.open());
        BackupScreen screen(f.context);
        screen.findChild<QLineEdit *>(u"Text2"_s)->setText(backup);
        // This first Yes answers the restore question itself.
        f.dialogs.answers.enqueue(Dialogs::Answer::Yes); // restore
        if (answer)
            f.dialogs.answers.enqueue(*answer); // else Enter: the default
        screen.findChild<QPushButton *>(u"VisualButtonEx3"_s)->click();
        // Three dialogs appear: the restore question, the norm question and the done message.
        QCOMPARE(f.dialogs.shown.size(), 3);
        const ScriptedDialogs::Shown &question = f.dialogs.shown.at(1);
        QCOMPARE(question.buttons, Dialogs::Buttons::YesNoSafe);
        QVERIFY2(question.text.contains(u"«هنجار: هنجار مرکز»"_s) && question.text.contains(u"«هنجار موقت: جدول همراه برنامه»"_s),
                 qPrintable(question.text));
        QVERIFY(f.dialogs.last()->text.startsWith(Messages::restored()));
        QCOMPARE(f.dialogs.endedWith, std::optional<int>(0));
        // Yes puts the backup's table in use; the default keeps the table already in use, which
        // here is the provisional one.
        QCOMPARE(inUse().sameAs(own), answer.has_value());
        if (!answer)
            QVERIFY(inUse().provisional);
    }
    // After both passes the store holds subject 1 from the backup.
    QVERIFY(f.store.open());
    QCOMPARE(codes(f.store), QStringList{u"1"_s});
}

void BackupTest::screenEncryptsAndAsksForThePassphrase()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    registerTestSubject(f.store, testSubject(u"1"_s));
    BackupScreen screen(f.context);
    const QString target = f.folder.filePath(u"carried.mdbB"_s);
    screen.findChild<QLineEdit *>(u"Text1"_s)->setText(target);
    // With encryption checked, the back-up button asks for the passphrase twice.
    screen.findChild<QCheckBox *>(u"EncryptBackup"_s)->setChecked(true);
    auto *backUp = screen.findChild<QPushButton *>(u"VisualButtonEx2"_s);

    // The repetition differs: nothing is written.
    f.dialogs.inputs << u"راز"_s << u"رار"_s;
    // The two entries differ, so the screen shows an error, writes no file and keeps the program
    // running.
    backUp->click();
    QCOMPARE(f.dialogs.last()->title, u"خطا"_s);
    QVERIFY(!QFile::exists(target));
    QVERIFY(!f.dialogs.endedWith);

    // Matching entries write the backup; the dialog before the success message is the password
    // prompt, and the last name does not appear in clear.
    f.dialogs.inputs << u"راز"_s << u"راز"_s;
    backUp->click();
    QCOMPARE(f.dialogs.shown.at(f.dialogs.shown.size() - 2).kind, ScriptedDialogs::Kind::Password);
    QCOMPARE(f.dialogs.last()->text, u"نسخه پشتيبان تهيه گرديد"_s);
    QVERIFY(!contents(target).contains(testSubject(u"1"_s).lastName.toUtf8()));

    // Subject 2 is added and endedWith is cleared, so the restore below is judged on its own.
    registerTestSubject(f.store, testSubject(u"2"_s));
    f.dialogs.endedWith.reset();
    screen.findChild<QLineEdit *>(u"Text2"_s)->setText(target);
    auto *restore = screen.findChild<QPushButton *>(u"VisualButtonEx3"_s);
    // Yes to the restore question and then a wrong passphrase give the wrong-passphrase message,
    // and the program keeps running.
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    f.dialogs.inputs << u"رار"_s;
    restore->click();
    QCOMPARE(f.dialogs.last()->text, Messages::wrongPassphrase()); // in Persian alone
    QVERIFY(!f.dialogs.endedWith);

    // The right passphrase restores the backup, leaving subject 1 alone.
    f.dialogs.answers.enqueue(Dialogs::Answer::Yes);
    f.dialogs.inputs << u"راز"_s;
    restore->click();
    QVERIFY(f.dialogs.last()->text.startsWith(Messages::restored()));
    QVERIFY(f.store.open());
    QCOMPARE(codes(f.store), QStringList{u"1"_s});
}

// The restore dialog shows the backups only, whole names (with the date and time they hold),
// each one's kind, and the encrypted ones alone under their own filter.
void BackupTest::restoreDialogShowsWholeNamesAndMarksEncrypted()
{
    MainWindowFixture f;
    QVERIFY(f.store.open());
    QString error;
    // Makes the Back folder the dialog opens in.
    QVERIFY(Backup::ensureFolder(f.folder.path(), &error));
    const QDir back(Backup::folder(f.folder.path()));
    const QDateTime at(QDate(2024, 3, 25), QTime(9, 5));
    // The plain backup's name is the kept-copy form with (12) added before the extension, which
    // makes it longer than the encrypted backup's name.
    const QString plain = Backup::proposedName(at, Backup::beforeRestoreNote()).replace(u".mdbB"_s, u" (12).mdbB"_s);
    const QString encrypted = Backup::proposedName(at);
    QVERIFY(backupDatabase(f.store, back.filePath(plain), {}, &error));
    QVERIFY(backupDatabase(f.store, back.filePath(encrypted), {}, &error, "راز"_ba));
    // A text file in the same folder must not be listed.
    writeBytes(back.filePath(u"notes.txt"_s), "x");
    QVERIFY(Backup::isEncrypted(back.filePath(encrypted)) && !Backup::isEncrypted(back.filePath(plain)));

    BackupFileDialog dialog(nullptr, back.path());
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(u"treeView"_s);
    QVERIFY(view && view->isVisible()); // the detail view
    // Lists each row's name (column 0) and kind (column 2), sorted so the order of rows does not
    // matter.
    const auto listed = [view] {
        QStringList rows;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            rows << view->model()->index(row, 0, view->rootIndex()).data().toString() + u" | "_s
                        + view->model()->index(row, 2, view->rootIndex()).data().toString();
        rows.sort();
        return rows;
    };
    // The QTRY macros retry while the view fills, and only the two backups are listed, each with
    // its own kind.
    QTRY_COMPARE(listed(), (QStringList{plain + u" | "_s + BackupFileDialog::plainKind(),
                                        encrypted + u" | "_s + BackupFileDialog::encryptedKind()}));
    // The name column holds the longer name whole, and the view shows the column whole.
    QTRY_VERIFY(view->columnWidth(0) >= view->fontMetrics().horizontalAdvance(plain));
    // The name column is no wider than the viewport, so the whole name shows without scrolling.
    QVERIFY2(view->columnWidth(0) <= view->viewport()->width(),
             qPrintable(u"%1 > %2"_s.arg(view->columnWidth(0)).arg(view->viewport()->width())));

    // The encrypted filter leaves only the encrypted backup, and the all filter brings both back
    // while the text file stays hidden.
    dialog.selectNameFilter(BackupFileDialog::encryptedFilter());
    QTRY_COMPARE(listed(), QStringList{encrypted + u" | "_s + BackupFileDialog::encryptedKind()});
    dialog.selectNameFilter(BackupFileDialog::allFilter());
    QTRY_COMPARE(listed().size(), 2);
}

VELMAR_GUI_TEST_MAIN(BackupTest)
#include "tst_backup.moc"
