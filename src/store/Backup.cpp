#include "Backup.h"

#include "DataStore.h"
#include "DatabaseFile.h"
#include "FirstRunData.h"
#include "SafeFile.h"
#include "subjects/ClockTexts.h"
#include "subjects/PersianCalendar.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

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

} // namespace Backup

namespace {

// The copy loop itself: chunks of 4,048 bytes from an open source into a new file.
bool copyChunks(QFile &in, const QString &to, const Backup::Progress &progress, QString *error)
{
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = out.errorString();
        return false;
    }
    const qint64 length = in.size();
    qint64 position = 0;
    while (position < length) {
        const qint64 chunk = qMin(Backup::kChunk, length - position);
        const QByteArray data = in.read(chunk);
        if (data.size() != chunk) {
            *error = in.errorString().isEmpty() ? QStringLiteral("%1 is shorter than it was").arg(in.fileName())
                                                : in.errorString();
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
    out.close();
    if (out.error() != QFileDevice::NoError) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// Copies into a new temporary file beside `beside`; empty on failure.
QString copyBeside(const QString &source, const QString &beside, const Backup::Progress &progress, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return {};
    }
    const QString temporary = createTemporaryBeside(beside, error);
    if (temporary.isEmpty())
        return {};
    if (!copyChunks(in, temporary, progress, error)) {
        QFile::remove(temporary);
        return {};
    }
    return temporary;
}

// SQLite's own check of every page's structure.
bool isSound(const QString &path, QString *error)
{
    DatabaseFile file(path);
    if (!file.open(error))
        return false;
    QSqlQuery check(file.connection());
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()) {
        *error = check.lastError().text();
        return false;
    }
    if (check.value(0).toString() != u"ok") {
        *error = check.value(0).toString();
        return false;
    }
    return true;
}

// A name in the folder that nothing has yet: the proposal, or the proposal with " (2)", " (3)" …
QString freeName(const QString &folder, const QString &name)
{
    const QString stem = name.chopped(QStringLiteral(".mdbB").size());
    QString candidate = QDir(folder).filePath(name);
    for (int n = 2; nameIsTaken(candidate); ++n)
        candidate = QDir(folder).filePath(QStringLiteral("%1 (%2).mdbB").arg(stem).arg(n));
    return candidate;
}

} // namespace

bool CopyFileInChunks(const QString &source, const QString &destination, const Backup::Progress &progress,
                      QString *error)
{
    const QString temporary = copyBeside(source, destination, progress, error);
    return !temporary.isEmpty() && moveIntoPlace(temporary, destination, Placement::Replace, error) == Placed::Done;
}

bool backupDatabase(const DataStore &store, const QString &target, const Backup::Progress &progress, QString *error)
{
    const QString path = store.filePath(StoreFile::Subjects);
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
    const bool copied = CopyFileInChunks(path, target, progress, error);
    read.finish();
    read.exec(QStringLiteral("COMMIT"));
    return copied;
}

RestoreResult restoreDatabase(DataStore &store, const QString &source, const QDateTime &now,
                              const Backup::Progress &progress)
{
    using Outcome = RestoreResult::Outcome;
    RestoreResult result;
    const QString path = store.filePath(StoreFile::Subjects);

    // What will be put in place is checked, not the chosen file, which is never written to.
    const QString copy = copyBeside(source, path, progress, &result.error);
    if (copy.isEmpty())
        return result;
    if (!isOurDatabase(StoreFile::Subjects, copy, &result.error) || !isSound(copy, &result.error)) {
        QFile::remove(copy);
        result.outcome = Outcome::Refused;
        return result;
    }

    // The database being replaced stays at hand, so restoring the wrong backup can be undone.
    if (!Backup::ensureFolder(store.programFolder(), &result.error)) {
        QFile::remove(copy);
        return result;
    }
    const QString kept = freeName(Backup::folder(store.programFolder()),
                                  Backup::proposedName(now, Backup::beforeRestoreNote()));
    if (!backupDatabase(store, kept, progress, &result.error)) {
        QFile::remove(copy);
        return result;
    }

    // Nothing may go on reading the old file; a writer still busy with it is waited for.
    store.close();
    DatabaseFile lock(path);
    std::optional<QSqlQuery> exclusive;
    if (lock.open(&result.error)) {
        exclusive.emplace(lock.connection());
        if (!exclusive->exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            result.error = exclusive->lastError().text();
            exclusive.reset();
        }
    }
    if (!exclusive) {
        QFile::remove(copy);
        return result;
    }
    const bool placed = moveIntoPlace(copy, path, Placement::Replace, &result.error) == Placed::Done;
    exclusive->exec(QStringLiteral("ROLLBACK"));
    exclusive.reset();
    if (!placed)
        return result;
    result.outcome = Outcome::Restored;
    result.keptAs = kept;
    return result;
}

} // namespace velmar
