#pragma once

#include "core/store/NormHistory.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace velmar {

class DataStore;

// Backups of the subjects database: plain byte-for-byte copies with the extension ".mdbB".
namespace Backup {

inline constexpr qint64 kChunk = 4048;

// Called after each chunk with the bytes copied so far and in all: a window repaints and shows
// how far a long copy has come.
using Progress = std::function<void(qint64 copied, qint64 total)>;

// "ZEP60" "در تاريخ" date " ساعت)" clock ")" ".mdbB"; a note (such as the one a restore gives
// the database it replaces) stands right after "ZEP60".
QString proposedName(const QString &persianDate, const QString &clock, const QString &note = {});
// The proposed name for this moment: the Persian date in its dotted form, the clock as "h.mm".
QString proposedName(const QDateTime &at, const QString &note = {});

// The program folder's "Back" folder, made owner-only when missing.
QString folder(const QString &programFolder);
bool ensureFolder(const QString &programFolder, QString *error);

// The note in the name of the copy a restore keeps of the database it replaces.
QString beforeRestoreNote();

// Whether the file at path is an encrypted backup (by its first bytes; a file that cannot be
// read, or is no regular file, is not).
bool isEncrypted(const QString &path);


} // namespace Backup

// Copies source to destination byte for byte in chunks of 4,048 bytes, calling progress after
// each. The bytes go to a temporary file beside the destination, which is synced and renamed into
// place: the destination then has exactly the source's bytes and length, and a failure leaves
// whatever stood there as it was. False, with the reason, on any failure; a full disk is said so
// in Persian, naming the folder.
bool CopyFileInChunks(const QString &source, const QString &destination, const Backup::Progress &progress,
                      QString *error);

// Copies the subjects database to target while a read lock keeps every writer out, after a
// journal left by a crash has been rolled back: the copy is always a consistent database. With a
// passphrase the copy is encrypted (BackupCipher); without one it is the database byte for byte.
bool backupDatabase(const DataStore &store, const QString &target, const Backup::Progress &progress, QString *error,
                    const QByteArray &passphrase = {});

struct RestoreResult {
    enum class Outcome {
        Restored,
        Refused,          // the chosen file is not a sound subjects database of ours: nothing was changed
        Failed,           // a copy or the move failed: the database is as it was
        InUse,            // another process kept the database locked: nothing was changed
        PassphraseNeeded, // an encrypted backup and no passphrase: nothing was read past its header
        NotDecrypted,     // an encrypted backup that a wrong passphrase or a changed byte keeps shut
        NormsUndecided,   // the backup's norm table differs from the one in use, and none was chosen: nothing was changed
    };
    Outcome outcome = Outcome::Failed;
    QString keptAs; // Restored: the copy of the replaced database in the "Back" folder
    QString error;
    // Restored, and the backup's norm table was chosen but could not be put in use: the table in
    // use stays, and this says why.
    QString normsError;
};

// Which norm table scores the restored data when the backup's differs from the one in use.
enum class RestoreNorms { Backup, Keep };

struct RestoreOptions {
    QByteArray passphrase; // for an encrypted backup
    // Called while the database is locked, between the safety copy and the swap (tests put a
    // writer there).
    std::function<void()> whileLocked;
    // Asked when the norm table in use when the backup was made differs from the one in use
    // now; no answer (or no function) stops the restore before anything is changed.
    std::function<std::optional<RestoreNorms>(const StoredNormTable &backup, const StoredNormTable &inUse)> chooseNorms;
};

// Puts a backup in place of the subjects database. The chosen file (a regular file with an
// SQLite header, or an encrypted backup decrypted with the passphrase) is copied beside the
// database and checked there (isSoundSubjectsDatabase); tables and indexes it lacks are made. Then the
// store's connections are closed and, under one exclusive lock, the current database is kept in
// the "Back" folder under the name proposed at `now` (noted as replaced by a restore, " (2)" …
// when taken) and the copy moves in: no write can land in between. Writers that waited write
// into the restored file. The store stays closed: nothing may go on reading the replaced file.
// On the shared database the same checks and safety copy come first; then the subjects file's
// tables are replaced in one transaction, refused (InUse) while another workstation is
// writing, and the store stays open.
// The backup's history of norm tables comes with it, and keeps the table in use now. When the
// table in use then (a well-formed one) differs from the one in use now, chooseNorms decides:
// the backup's is put in PPP (after the swap; on the shared database in the same transaction),
// or the one in use now stays, marked in use in the restored history. A backup from before the
// history gets one holding the table in use.
RestoreResult restoreDatabase(DataStore &store, const QString &source, const QDateTime &now,
                              const Backup::Progress &progress, const RestoreOptions &options = {});

} // namespace velmar
