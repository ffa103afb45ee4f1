/*
 * Exercises command-line backup and restore through the cli helper, plus one direct QProcess run
 * where a passphrase must arrive on standard input. The first test makes a plain backup at a fixed
 * moment and checks that a non-backup file and a missing --yes are refused. It then restores the
 * backup over a later registration and round-trips an encrypted backup. The second test builds a
 * backup in one data folder with its own imported norm table and restores it into fresh folders.
 * It checks the question asked when the tables differ, each --norms answer, the norm history left
 * behind, and copies edited with SQLite to lack or alter that history.
 */
#include "CliFixture.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::cli;
using velmar::test::Run;
using velmar::test::subject;
using velmar::test::TestFolder;
using velmar::test::tOfN;
using velmar::test::writeNorms;

// backup and restore.
class CliBackupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backupAndRestore();
    void restoreElsewhereAsksWhichNormTable();
};

void CliBackupTest::backupAndRestore()
{
    TestFolder folder;
    const QStringList data{u"--data"_s, folder.path()};
    QCOMPARE(cli(data + subject(u"علي"_s)).status, 0);
    // --at fixes the moment the file name is built from, so the expected name below can be spelled
    // out exactly.
    const Run backup = cli(data + QStringList{u"backup"_s, u"--at"_s, u"2024-03-25T09:05"_s});
    QCOMPARE(backup.status, 0);
    const QString written = backup.out.trimmed();
    QCOMPARE(written, QDir(folder.filePath(u"Back"_s)).filePath(u"ZEP60در تاريخ1403.1.6 ساعت)9.05).mdbB"_s));
    QVERIFY(QFile::exists(written));
    // Registered after the backup, so a successful restore must remove it; the list count below
    // checks that.
    QCOMPARE(cli(data + subject(u"رضا"_s)).status, 0);

    // Has the backup extension but not backup content, so it is refused with status 1 even though
    // --yes is given.
    folder.write(u"notes.mdbB"_s, "not a backup");
    const Run refused = cli(data + QStringList{u"restore"_s, folder.filePath(u"notes.mdbB"_s), u"--yes"_s});
    QCOMPARE(refused.status, 1);
    QVERIFY(refused.err.contains(u"نسخه پشتيبان"_s));
    QCOMPARE(cli(data + QStringList{u"restore"_s, written}).status, 2); // unconfirmed

    const Run restored = cli(data + QStringList{u"restore"_s, written, u"--yes"_s});
    QCOMPARE(restored.status, 0);
    // The first line is the completion message, and the last line names a file that must exist.
    const QStringList lines = restored.out.trimmed().split(u'\n');
    QCOMPARE(lines.first(), u"بازيابي اطلاعات انجام شد"_s);
    QVERIFY(QFile::exists(lines.last()));
    QCOMPARE(cli(data + QStringList{u"list"_s}).out.count(u'\n'), 1); // the second registration is undone

    // Encrypted: the passphrase from standard input or a file, never an argument.
    QProcess encrypt;
    // Run directly rather than through cli so the passphrase can be written to standard input,
    // which the '-' after --passphrase-file names.
    encrypt.start(QStringLiteral(VELMAR_CLI_PATH), data + QStringList{u"backup"_s, folder.filePath(u"carried.mdbB"_s),
                                                                      u"--encrypt"_s, u"--passphrase-file"_s, u"-"_s});
    encrypt.write("راز کلينيک\n");
    encrypt.closeWriteChannel();
    QVERIFY(encrypt.waitForFinished(60000));
    QCOMPARE(encrypt.exitCode(), 0);
    // Encryption means the subject's name must not appear as UTF-8 bytes anywhere in the file.
    QVERIFY(!folder.read(u"carried.mdbB"_s).contains(u"علي"_s.toUtf8()));
    const QString restoreEncrypted[] = {u"restore"_s, folder.filePath(u"carried.mdbB"_s), u"--yes"_s};
    const QStringList restoring = data + QStringList(std::begin(restoreEncrypted), std::end(restoreEncrypted));
    const Run needed = cli(restoring);
    // Without a passphrase the encrypted restore stops at status 2 rather than failing with 1.
    QCOMPARE(needed.status, 2);
    QVERIFY2(needed.err.contains(u"رمز"_s), qPrintable(needed.err));
    folder.write(u"wrong.txt"_s, "راز\n");
    // The wrong passphrase is a prefix of the right one and gives status 1. The right one passes
    // even with a CRLF ending, so the line ending is dropped when the file is read.
    QCOMPARE(cli(restoring + QStringList{u"--passphrase-file"_s, folder.filePath(u"wrong.txt"_s)}).status, 1);
    folder.write(u"right.txt"_s, "راز کلينيک\r\n");
    QCOMPARE(cli(restoring + QStringList{u"--passphrase-file"_s, folder.filePath(u"right.txt"_s)}).status, 0);
    QCOMPARE(cli(data + QStringList{u"backup"_s, u"--encrypt"_s}).status, 2); // no passphrase named
}

// A backup restored on another machine brings its norm tables; when the one it was scored by is
// not the one in use, the restore asks (exit 2 without --norms, nothing changed) and does as told.
// A backup from before the history restores as ever.
void CliBackupTest::restoreElsewhereAsksWhichNormTable()
{
    TestFolder clinic;
    const QStringList there{u"--data"_s, clinic.path()};
    QCOMPARE(cli(there + subject(u"علي"_s)).status, 0);
    // A full sheet and an imported table give subject 1 a result scored by the clinic's own table,
    // which tOfN captures for comparison after restores.
    QCOMPARE(cli(there + QStringList{u"answers"_s, u"1"_s, QString(60, u'3')}).status, 0);
    QCOMPARE(cli(there + QStringList{u"norms"_s, u"import"_s, writeNorms(clinic, u"own.csv"_s, 100), u"--source"_s,
                                     u"هنجار مرکز"_s})
                 .status,
             0);
    const QString clinicNorms = cli(there + QStringList{u"norms"_s, u"show"_s}).out;
    const QString clinicT = tOfN(there, u"1"_s);
    const QString backup = clinic.filePath(u"carried.mdbB"_s);
    QCOMPARE(cli(there + QStringList{u"backup"_s, backup}).status, 0);

    TestFolder fresh;
    const QStringList here{u"--data"_s, fresh.path()};
    const QString shippedNorms = cli(here + QStringList{u"norms"_s, u"show"_s}).out;
    // Raw bytes of the fresh store before the refused restore, kept to show below that the
    // question changed nothing.
    const QByteArray before = fresh.read(u"DBTARVO.mdb"_s);
    Run run = cli(here + QStringList{u"restore"_s, backup, u"--yes"_s});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(u"«هنجار: هنجار مرکز»"_s) && run.err.contains(u"«هنجار موقت: جدول همراه برنامه»"_s)
                 && run.err.contains(u"--norms backup"_s),
             qPrintable(run.err));
    QCOMPARE(fresh.read(u"DBTARVO.mdb"_s), before);
    // The Back folder is also absent or empty, so the refused restore left no file there.
    QVERIFY(!QDir(fresh.filePath(u"Back"_s)).exists() || QDir(fresh.filePath(u"Back"_s)).isEmpty());
    QCOMPARE(cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"theirs"_s}).status, 2);

    // Kept: the restored clients are scored by the table in use, the backup's stays listed.
    run = cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"keep"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"show"_s}).out, shippedNorms);
    QStringList listed = cli(here + QStringList{u"norms"_s, u"history"_s}).out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 2);
    // The shipped table stays in use as history row 1, marked '*', while the backup's clinic table
    // is listed as row 2 without the mark.
    QVERIFY(listed.at(0).startsWith(u"1\t*\t-\t49\tهنجار موقت"_s));
    QVERIFY(listed.at(1).startsWith(u"2\t-\t"_s) && listed.at(1).endsWith(u"هنجار: هنجار مرکز"_s));

    // The backup's: scored as on the clinic's machine, and no question once they agree.
    run = cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"backup"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"show"_s}).out, clinicNorms);
    QCOMPARE(tOfN(here, u"1"_s), clinicT);
    // Once the table in use matches the backup's, a plain restore needs no --norms answer.
    QCOMPARE(cli(here + QStringList{u"restore"_s, backup, u"--yes"_s}).status, 0);

    // A table this machine took meanwhile stays listed when the backup's is chosen over it.
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"import"_s, writeNorms(fresh, u"local.csv"_s, 50), u"--source"_s,
                                    u"اين رايانه"_s})
                 .status,
             0);
    QCOMPARE(cli(here + QStringList{u"restore"_s, backup, u"--yes"_s, u"--norms"_s, u"backup"_s}).status, 0);
    QCOMPARE(cli(here + QStringList{u"norms"_s, u"show"_s}).out, clinicNorms);
    listed = cli(here + QStringList{u"norms"_s, u"history"_s}).out.split(u'\n', Qt::SkipEmptyParts);
    // Three tables now: the clinic's in use as row 2, and the locally imported one kept as row 3.
    QCOMPARE(listed.size(), 3);
    QVERIFY(listed.at(1).startsWith(u"2\t*\t"_s));
    QVERIFY(listed.at(2).startsWith(u"3\t-\t"_s) && listed.at(2).endsWith(u"\t49\tهنجار: اين رايانه"_s));
    QVERIFY2(!listed.at(2).contains(u"\t-\t49"_s), qPrintable(listed.at(2))); // with the date it was made

    // From before the history, or with a table in use that no import would take: restored
    // without a question, scored by the table in use, which the history holds.
    const auto changed = [&clinic, &backup](const QString &name, const QStringList &statements) {
        // Copies the backup under a new name and edits the copy through SQLite, warning on any
        // failed statement; the file name doubles as the connection name, so each copy gets its
        // own connection.
        const QString path = clinic.filePath(name);
        QFile::copy(backup, path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(path);
            if (db.open())
                for (const QString &statement : statements)
                    if (!QSqlQuery(db).exec(statement))
                        qWarning("%s", qPrintable(statement));
            // The handle is closed and leaves its scope before removeDatabase, which Qt requires
            // to have no live handle on the connection.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return path;
    };
    // One copy lacks both the history and the norm tables; the other sets NM to 'x' on the in-use
    // history row with Code 3.
    for (const QString &changedBackup :
         {changed(u"older.mdbB"_s, {u"DROP TABLE NormHistory"_s, u"DROP TABLE InterpretationNorms"_s}),
          changed(u"odd.mdbB"_s, {u"UPDATE NormHistory SET NM = 'x' WHERE InUse = '1' AND Code = '3'"_s})}) {
        // Each copy is restored into its own empty folder with no --norms, and must end on the
        // shipped table with the one subject.
        TestFolder third;
        const QStringList other{u"--data"_s, third.path()};
        run = cli(other + QStringList{u"restore"_s, changedBackup, u"--yes"_s});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(cli(other + QStringList{u"norms"_s, u"show"_s}).out, shippedNorms);
        QVERIFY(cli(other + QStringList{u"norms"_s, u"history"_s}).out.startsWith(u"1\t*\t-\t49\tهنجار موقت: جدول همراه برنامه\n"_s));
        QCOMPARE(cli(other + QStringList{u"list"_s}).out.count(u'\n'), 1);
    }
}

QTEST_GUILESS_MAIN(CliBackupTest)
#include "tst_cli_backup.moc"
