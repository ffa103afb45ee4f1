#include "core/store/Backup.h"

#include "base/ClockTexts.h"
#include "base/PersianCalendar.h"
#include "core/store/BackupCheck.h"
#include "core/store/BackupCipher.h"
#include "core/store/ChosenFile.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/FirstRunData.h"
#include "core/store/SafeFile.h"
#include "core/store/SharedBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>

namespace velmar {

namespace Backup {

QString proposedName(const QString &persianDate, const QString &clock, const QString &note)
{
    return QStringLiteral("ZEP60") + note + QStringLiteral("در تاريخ") + persianDate + QStringLiteral(" ساعت)") + clock
           + QStringLiteral(")") + QStringLiteral(".mdbB");
}

QString proposedName(const QDateTime &at, const QString &note)
{
    return proposedName(PersianDate(at.date(), 4), backupClockText(at.time()), note);
}

QString folder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Back"));
}

bool ensureFolder(const QString &programFolder, QString *error)
{
    const QString path = folder(programFolder);
    if (QFileInfo(path).isDir())
        return true;
    // Backups hold clinical data: the folder is its owner's alone.
    if (!QDir().mkpath(path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QString beforeRestoreNote()
{
    return QStringLiteral(" قبل از بازيابي ");
}

bool isEncrypted(const QString &path)
{
    QFile file;
    QString ignored;
    return openChosenFile(file, path, -1, &ignored) == ChosenFileOpen::Opened
           && BackupCipher::isEncrypted(file.read(kDatabaseHeaderSize));
}

} // namespace Backup

namespace {

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

QString diskFullMessage(const QString &path)
{
    return QStringLiteral("ديسک پر است: در پوشه «%1» جايي براي نوشتن نمانده است.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// The copy loop itself: length bytes from in to out in chunks of 4,048.
bool copyChunks(QIODevice &in, qint64 length, QIODevice &out, const Backup::Progress &progress, QString *error)
{
    qint64 position = 0;
    while (position < length) {
        const qint64 chunk = qMin(Backup::kChunk, length - position);
        const QByteArray data = in.read(chunk);
        if (data.size() != chunk) {
            const auto *file = qobject_cast<const QFileDevice *>(&in);
            *error = file && file->error() != QFileDevice::NoError ? file->errorString()
                                                                   : QStringLiteral("the file is shorter than it was");
            return false;
        }
        if (out.write(data) != chunk) {
            *error = out.errorString();
            return false;
        }
        position += chunk;
        if (progress)
            progress(position, length);
    }
    return true;
}

// Writes destination whole or not at all with what fill puts in it. errorNumber: the system's
// number of a failed write or move (EEXIST when KeepExisting met a taken name).
bool writeWhole(const QString &destination, Placement placement,
                const std::function<bool(QIODevice &out, QString *error)> &fill, QString *error, int *errorNumber = nullptr)
{
    SafeFile out(destination);
    const bool written = out.open() && fill(out, error) && out.commit(placement);
    if (errorNumber)
        *errorNumber = out.errorNumber();
    if (!written && out.errorNumber() != 0)
        *error = isDiskFull(out.errorNumber()) ? diskFullMessage(destination) : out.errorString();
    return written;
}

// The copy a restore keeps of the database it replaces: never over an earlier one.
QString keepSafetyCopy(QFile &current, const QString &folder, const QString &name, const Backup::Progress &progress,
                       QString *error)
{
    const QString stem = name.chopped(QStringLiteral(".mdbB").size());
    for (int n = 1; n < 10000; ++n) {
        QString candidate = QDir(folder).filePath(n == 1 ? name : QStringLiteral("%1 (%2).mdbB").arg(stem).arg(n));
        if (nameIsTaken(candidate))
            continue;
        int errorNumber = 0;
        const bool kept = current.seek(0) && writeWhole(candidate, Placement::KeepExisting, [&](QIODevice &out, QString *e) {
            return copyChunks(current, current.size(), out, progress, e);
        }, error, &errorNumber);
        if (kept)
            return candidate;
        if (errorNumber != EEXIST) // another restore took the name in between: the next one
            return {};
    }
    *error = QStringLiteral("no free name for the safety copy in %1").arg(QDir::toNativeSeparators(folder));
    return {};
}

// The chosen backup, decrypted when it is encrypted, in a new file beside the database.
RestoreResult::Outcome copyChosen(QFile &chosen, bool encrypted, const QByteArray &passphrase,
                                  const TemporaryFile &copy, const Backup::Progress &progress, QString *error)
{
    using Outcome = RestoreResult::Outcome;
    QFile out(copy.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = out.errorString();
        return Outcome::Failed;
    }
    Outcome outcome = Outcome::Restored;
    if (!encrypted) {
        if (!copyChunks(chosen, chosen.size(), out, progress, error))
            outcome = Outcome::Failed;
    } else {
        switch (BackupCipher::decrypt(chosen, chosen.size(), out, passphrase, progress, error)) {
        case BackupCipher::Decrypted::Done:
            break;
        case BackupCipher::Decrypted::Refused:
            return Outcome::NotDecrypted;
        case BackupCipher::Decrypted::Failed:
            outcome = Outcome::Failed;
            break;
        }
    }
    out.close();
    if (out.error() == QFileDevice::ResourceError)
        *error = diskFullMessage(copy.path());
    return out.error() != QFileDevice::NoError ? Outcome::Failed : outcome;
}

// Which norm table will score the restored data, settled in the checked copy before anything is
// replaced: the backup's, when its table in use differs from the one in use now and the caller
// chooses it (returned in backupTable, to be put in PPP); else the table in use now, marked in
// use in the copy's history (a backup from before the history gets one holding it).
RestoreResult::Outcome settleNorms(const DataStore &store, const QString &copy, const RestoreOptions &options,
                                   std::optional<StoredNormTable> *backupTable, QString *error)
{
    using Outcome = RestoreResult::Outcome;
    // The table in use, and when it was made as the history to be replaced says; read from the
    // files themselves, as the store may be closed (by an earlier restore).
    StoredNormTable inUse;
    std::optional<NormHistory::Entry> current;
    if (store.isShared()) {
        if (!NormHistory::readInUse(store, &inUse, error)
            || !NormHistory::entryInUse(store.connection(StoreFile::Subjects), &current, error))
            return Outcome::Failed;
    } else {
        DatabaseFile norms(store.filePath(StoreFile::Norms));
        DatabaseFile subjects(store.filePath(StoreFile::Subjects));
        if (!norms.open(error) || !NormHistory::readInUse(norms.connection(), &inUse, error) || !subjects.open(error)
            || !NormHistory::entryInUse(subjects.connection(), &current, error))
            return Outcome::Failed;
    }
    const QString made = current && current->table.sameAs(inUse) ? current->made : QString();
    DatabaseFile file(copy);
    if (!file.open(error))
        return Outcome::Failed;
    Transaction transaction(file.connection());
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return Outcome::Failed;
    }
    std::optional<NormHistory::Entry> theirs;
    if (!NormHistory::entryInUse(file.connection(), &theirs, error))
        return Outcome::Failed;
    // A table that no import would take is never offered: the table in use stays.
    if (theirs && theirs->table.isWellFormed() && !theirs->table.sameAs(inUse)) {
        const std::optional<RestoreNorms> choice = options.chooseNorms ? options.chooseNorms(theirs->table, inUse)
                                                                       : std::nullopt;
        if (!choice)
            return Outcome::NormsUndecided;
        if (*choice == RestoreNorms::Backup)
            *backupTable = theirs->table;
    }
    // The table in use now is kept in the restored history either way, so that it can be put in
    // use again.
    const bool written = NormHistory::recordInUse(file.connection(), inUse, made, error)
              && (!*backupTable || NormHistory::markInUse(file.connection(), theirs->number, error));
    if (!written)
        return Outcome::Failed;
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return Outcome::Failed;
    }
    return Outcome::Restored;
}

// The shared database's subjects replaced by a checked file's, in one transaction that no
// workstation writes into: refused while one is writing, and a safety backup of what is replaced
// kept in Back first, as on a workstation. The backup's norm table, when chosen, is put in use in
// the same transaction.
RestoreResult::Outcome restoreIntoShared(DataStore &store, const TemporaryFile &copy, const QDateTime &now,
                                         const Backup::Progress &progress, const RestoreOptions &options,
                                         const std::optional<StoredNormTable> &backupTable, RestoreResult *result)
{
    using Outcome = RestoreResult::Outcome;
    const QSqlDatabase shared = store.connection(StoreFile::Subjects);
    Transaction transaction(shared);
    if (!transaction.isActive()) {
        result->error = transaction.lastError();
        return Outcome::Failed;
    }
    bool busy = false;
    if (!lockOutSharedWriters(shared, &busy, &result->error))
        return busy ? Outcome::InUse : Outcome::Failed;
    TemporaryFile current;
    if (!current.create(copy.path(), &result->error) || !writeSharedSubjectsFile(shared, current.path(), &result->error))
        return Outcome::Failed;
    QFile currentFile(current.path());
    if (!currentFile.open(QIODevice::ReadOnly)) {
        result->error = currentFile.errorString();
        return Outcome::Failed;
    }
    const QString kept = keepSafetyCopy(currentFile, Backup::folder(store.programFolder()),
                                        Backup::proposedName(now, Backup::beforeRestoreNote()), progress, &result->error);
    if (kept.isEmpty())
        return Outcome::Failed;
    if (options.whileLocked)
        options.whileLocked();
    if (!replaceSharedSubjects(shared, copy.path(), &result->error)
        || (backupTable && !NormHistory::writeInUse(shared, *backupTable, &result->error)))
        return Outcome::Failed;
    if (!transaction.commit()) {
        result->error = transaction.lastError();
        return Outcome::Failed;
    }
    result->keptAs = kept;
    return Outcome::Restored;
}

// The norm table into PPP and its source, in one transaction on the norms file.
bool putInNormsFile(const QString &path, const StoredNormTable &table, QString *error)
{
    DatabaseFile norms(path);
    if (!norms.open(error))
        return false;
    Transaction transaction(norms.connection());
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    if (!NormHistory::writeInUse(norms.connection(), table, error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

bool isBusy(const QSqlError &error)
{
    return error.nativeErrorCode() == u"5" || error.nativeErrorCode() == u"6"; // SQLITE_BUSY, SQLITE_LOCKED
}

} // namespace

bool CopyFileInChunks(const QString &source, const QString &destination, const Backup::Progress &progress,
                      QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    return writeWhole(destination, Placement::Replace, [&](QIODevice &out, QString *e) {
        return copyChunks(in, in.size(), out, progress, e);
    }, error);
}

bool backupDatabase(const DataStore &store, const QString &target, const Backup::Progress &progress, QString *error,
                    const QByteArray &passphrase)
{
    const auto write = [&](QFile &in) {
        return writeWhole(target, Placement::Replace, [&](QIODevice &out, QString *e) {
            return passphrase.isEmpty() ? copyChunks(in, in.size(), out, progress, e)
                                        : BackupCipher::encrypt(in, in.size(), out, passphrase, progress, e);
        }, error);
    };
    if (store.isShared()) {
        // The shared rows as a workstation's subjects file, then written as that file would be.
        TemporaryFile snapshot;
        if (!snapshot.create(target, error)
            || !writeSharedSubjectsFile(store.connection(StoreFile::Subjects), snapshot.path(), error))
            return false;
        QFile in(snapshot.path());
        if (!in.open(QIODevice::ReadOnly)) {
            *error = in.errorString();
            return false;
        }
        return write(in);
    }
    const QString path = store.filePath(StoreFile::Subjects);
    // Declared first, closed last: closing another descriptor of the file would drop SQLite's lock.
    QFile in(path);
    DatabaseFile reader(path);
    if (!reader.open(error))
        return false;
    // A read transaction: opening it rolls back a journal a crash left behind, and until it ends
    // no writer, in this process or another, can change the file.
    QSqlQuery read(reader.connection());
    if (!read.exec(QStringLiteral("BEGIN")) || !read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
        || !read.next()) {
        *error = read.lastError().text();
        return false;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    const bool copied = write(in);
    read.finish();
    read.exec(QStringLiteral("COMMIT"));
    return copied;
}

namespace {

// The chosen file copied beside the database (decrypted) and checked there: what will be put in
// place is checked, not the chosen file. The chosen file is never written to; a FIFO, a device or
// a file of another kind is refused by its header before a byte of it is copied.
RestoreResult::Outcome checkedCopy(const QString &source, TemporaryFile &copy, const QString &path,
                                   const RestoreOptions &options, const Backup::Progress &progress, QString *error)
{
    using Outcome = RestoreResult::Outcome;
    QFile chosen;
    switch (openChosenFile(chosen, source, -1, error)) {
    case ChosenFileOpen::Opened:
        break;
    case ChosenFileOpen::NotAFile:
    case ChosenFileOpen::TooLarge:
        return Outcome::Refused;
    case ChosenFileOpen::CannotOpen:
        return Outcome::Failed;
    }
    const QByteArray head = chosen.peek(kDatabaseHeaderSize);
    const bool encrypted = BackupCipher::isEncrypted(head);
    if (encrypted && options.passphrase.isEmpty())
        return Outcome::PassphraseNeeded;
    if (!encrypted && !hasDatabaseHeader(head, chosen.size(), error))
        return Outcome::Refused;
    if (!copy.create(path, error))
        return Outcome::Failed;
    if (const Outcome copied = copyChosen(chosen, encrypted, options.passphrase, copy, progress, error);
        copied != Outcome::Restored)
        return copied;
    if (encrypted) {
        QFile decrypted(copy.path());
        if (!decrypted.open(QIODevice::ReadOnly)
            || !hasDatabaseHeader(decrypted.read(kDatabaseHeaderSize), decrypted.size(), error))
            return Outcome::Refused;
    }
    if (!isSoundSubjectsDatabase(copy.path(), error))
        return Outcome::Refused;
    return completeSubjectsFile(copy.path(), error) ? Outcome::Restored : Outcome::Failed;
}

// One exclusive lock from the safety copy to the swap: a write lands before it (and is in the
// safety copy) or waits and lands in the restored file. Nothing may go on reading the old file.
RestoreResult::Outcome swapIntoPlace(DataStore &store, TemporaryFile &copy, const QDateTime &now,
                                     const Backup::Progress &progress, const RestoreOptions &options, RestoreResult *result)
{
    using Outcome = RestoreResult::Outcome;
    const QString path = store.filePath(StoreFile::Subjects);
    store.close();
    QFile current(path); // closed after the lock's connection: closing it would drop the lock
    DatabaseFile lock(path);
    if (!lock.open(&result->error))
        return Outcome::Failed;
    QSqlQuery exclusive(lock.connection());
    if (!exclusive.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        result->error = exclusive.lastError().text();
        return isBusy(exclusive.lastError()) ? Outcome::InUse : Outcome::Failed;
    }
    if (!current.open(QIODevice::ReadOnly)) {
        result->error = current.errorString();
        return Outcome::Failed;
    }
    const QString kept = keepSafetyCopy(current, Backup::folder(store.programFolder()),
                                        Backup::proposedName(now, Backup::beforeRestoreNote()), progress, &result->error);
    if (kept.isEmpty())
        return Outcome::Failed;
    if (options.whileLocked)
        options.whileLocked();
    const bool placed = copy.moveTo(path, Placement::Replace, &result->error) == Placed::Done;
    exclusive.exec(QStringLiteral("ROLLBACK"));
    if (!placed)
        return Outcome::Failed;
    result->keptAs = kept;
    return Outcome::Restored;
}

} // namespace

RestoreResult restoreDatabase(DataStore &store, const QString &source, const QDateTime &now,
                              const Backup::Progress &progress, const RestoreOptions &options)
{
    using Outcome = RestoreResult::Outcome;
    RestoreResult result;
    const auto ended = [&result](Outcome outcome) {
        result.outcome = outcome;
        return result;
    };
    TemporaryFile copy;
    if (const Outcome checked = checkedCopy(source, copy, store.filePath(StoreFile::Subjects), options, progress, &result.error);
        checked != Outcome::Restored)
        return ended(checked);
    if (!Backup::ensureFolder(store.programFolder(), &result.error))
        return ended(Outcome::Failed);
    std::optional<StoredNormTable> backupTable;
    if (const Outcome settled = settleNorms(store, copy.path(), options, &backupTable, &result.error);
        settled != Outcome::Restored)
        return ended(settled);
    if (store.isShared())
        return ended(restoreIntoShared(store, copy, now, progress, options, backupTable, &result));
    if (const Outcome swapped = swapIntoPlace(store, copy, now, progress, options, &result); swapped != Outcome::Restored)
        return ended(swapped);
    // A file of its own cannot be swapped in one step with the norms file: the backup's table goes
    // into PPP just after. Should that fail, the table in use stays, and the next opening of the
    // store marks it in use in the restored history.
    if (backupTable)
        putInNormsFile(store.filePath(StoreFile::Norms), *backupTable, &result.normsError);
    return ended(Outcome::Restored);
}

} // namespace velmar
