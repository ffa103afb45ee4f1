#include "core/store/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace velmar {

namespace {

constexpr qsizetype kBufferSize = 64LL * 1024;

QString systemError(const QString &what, const QString &path, int error = errno)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

bool syncFd(int fd)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool syncFolderOf(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(QStringLiteral("cannot open folder"), folder);
        return false;
    }
    // Some file systems cannot sync a folder at all (EINVAL); there is nothing more to do there.
    const bool synced = syncFd(fd) || errno == EINVAL;
    const int failure = errno;
    ::close(fd);
    if (!synced)
        *error = systemError(QStringLiteral("cannot sync folder"), folder, failure);
    return synced;
}

bool syncFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(QStringLiteral("cannot open"), path);
        return false;
    }
    const bool synced = syncFd(fd);
    const int failure = errno;
    ::close(fd);
    if (!synced)
        *error = systemError(QStringLiteral("cannot sync"), path, failure);
    return synced;
}

// The move itself, without replacing an existing name. renameat2 does it in one step; where the
// file system lacks it, link() fails on a taken name just as well; where it lacks hard links too
// (FAT), a look before the rename is the best there is.
Placed moveWithoutReplacing(const QByteArray &from, const QByteArray &to, QString *error, const QString &path)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (errno == EEXIST)
        return Placed::NameTaken;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return Placed::Done;
        }
        if (errno == EEXIST)
            return Placed::NameTaken;
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
            if (nameIsTaken(path))
                return Placed::NameTaken;
            if (::rename(from.constData(), to.constData()) == 0)
                return Placed::Done;
        }
    }
    *error = systemError(QStringLiteral("cannot move a new file to"), path);
    return Placed::Failed;
}

Placed placeSynced(const QString &temporary, const QString &path, Placement placement, QString *error)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(path);
    Placed placed = Placed::Done;
    if (placement == Placement::KeepExisting) {
        placed = moveWithoutReplacing(from, to, error, path);
    } else if (::rename(from.constData(), to.constData()) != 0) {
        *error = systemError(QStringLiteral("cannot move a new file to"), path);
        placed = Placed::Failed;
    }
    if (placed != Placed::Done) {
        ::unlink(from.constData());
        return placed;
    }
    return syncFolderOf(path, error) ? Placed::Done : Placed::Failed;
}

const QByteArray kTemporaryMark = ".new-";
constexpr int kTemporaryTail = 6; // mkostemp's XXXXXX

bool isTemporaryTail(QByteArrayView tail)
{
    if (tail.size() != kTemporaryTail)
        return false;
    for (const char c : tail)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// The start of the temporary names of files named fileName: hidden, so that file dialogs and
// file managers do not list what a killed write left beside an export or a backup.
QByteArray temporaryPrefix(const QString &fileName)
{
    return '.' + QFile::encodeName(fileName) + kTemporaryMark;
}

// Any temporary name, hidden or in the visible form older versions made: "NAME.new-XXXXXX".
bool isTemporaryName(QByteArrayView name)
{
    const qsizetype mark = name.size() - kTemporaryTail - kTemporaryMark.size();
    return mark > 0 && name.sliced(mark, kTemporaryMark.size()) == kTemporaryMark
           && isTemporaryTail(name.sliced(mark + kTemporaryMark.size()));
}

// Removes path when it is our own regular file and no process holds its lock: a writer holds
// it from the moment the name leads to its file until the file is placed or removed.
void removeUnlocked(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.constData());
    ::close(fd);
}

// Removes the temporary files in folder whose names ours() takes that no live writer holds,
// then the journals SQLite left beside such names once their file is gone (a journal goes
// with its file).
void sweepFolder(const QString &folder, const std::function<bool(QByteArrayView)> &ours)
{
    const QByteArray path = QFile::encodeName(folder) + '/';
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    const QByteArrayView journal = "-journal";
    QList<QByteArray> files;
    QList<QByteArray> journals;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (ours(name))
            files << path + name.toByteArray();
        else if (name.endsWith(journal) && ours(name.chopped(journal.size())))
            journals << path + name.toByteArray();
    }
    ::closedir(dir);
    for (const QByteArray &file : std::as_const(files))
        removeUnlocked(file);
    for (const QByteArray &file : std::as_const(journals)) {
        struct stat info;
        if (::lstat(file.chopped(journal.size()).constData(), &info) != 0)
            removeUnlocked(file);
    }
}

// A unique hidden name beside path, created empty and owner-only (mkostemp makes it 0600),
// locked (flock, which SQLite's own fcntl locks never meet) for as long as the descriptor stays
// open. What killed writes to the same name left there goes first: outside the data folder,
// which every start sweeps, the next write there is the only time the program looks. A sweep
// that opened the new name before the lock was taken may have removed it: the name must still
// lead to the locked file, else another name is made.
int createUnique(const QString &path, QString *temporary, QString *error)
{
    const QFileInfo info(path);
    const QByteArray prefix = temporaryPrefix(info.fileName());
    sweepFolder(info.absolutePath(), [&prefix](QByteArrayView name) {
        return name.startsWith(prefix) && isTemporaryTail(name.sliced(prefix.size()));
    });
    const QByteArray pattern = QFile::encodeName(info.absolutePath()) + '/' + prefix + QByteArray(kTemporaryTail, 'X');
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            *error = systemError(QStringLiteral("cannot create a file beside"), path);
            return -1;
        }
        struct stat locked, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 && ::stat(name.constData(), &named) == 0
            && locked.st_ino == named.st_ino && locked.st_dev == named.st_dev) {
            *temporary = QFile::decodeName(name);
            return fd;
        }
        ::close(fd);
    }
    *error = QStringLiteral("cannot create a file beside %1").arg(QDir::toNativeSeparators(path));
    return -1;
}

} // namespace

bool nameIsTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

Placed moveIntoPlace(const QString &file, const QString &path, Placement placement, QString *error)
{
    if (!syncFile(file, error)) {
        QFile::remove(file);
        return Placed::Failed;
    }
    return placeSynced(file, path, placement, error);
}

TemporaryFile::~TemporaryFile()
{
    remove();
}

bool TemporaryFile::create(const QString &besidePath, QString *error)
{
    remove();
    m_lock = createUnique(besidePath, &m_path, error);
    return m_lock >= 0;
}

void TemporaryFile::remove()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral("-journal"));
    m_path.clear();
    // Closed only now: writers that opened the file themselves have closed it by then.
    ::close(std::exchange(m_lock, -1));
}

Placed TemporaryFile::moveTo(const QString &destination, Placement placement, QString *error)
{
    if (m_path.isEmpty()) {
        *error = QStringLiteral("no file to move to %1").arg(QDir::toNativeSeparators(destination));
        return Placed::Failed;
    }
    const Placed placed = moveIntoPlace(std::exchange(m_path, QString()), destination, placement, error);
    ::close(std::exchange(m_lock, -1));
    return placed;
}

void sweepTemporaryFiles(const QString &folder)
{
    sweepFolder(folder, [](QByteArrayView name) { return isTemporaryName(name); });
}

SafeFile::SafeFile(const QString &path)
    : m_path(path)
{
}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly))
        return false;
    QString error;
    m_fd = createUnique(m_path, &m_temporary, &error);
    if (m_fd < 0) {
        m_errorNumber = errno;
        setErrorString(error);
        return false;
    }
    m_failed = false;
    m_errorNumber = 0;
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    return QIODevice::open(WriteOnly | Unbuffered);
}

bool SafeFile::fail(const QString &what)
{
    if (!m_failed) {
        m_errorNumber = errno;
        setErrorString(systemError(what, m_path));
    }
    m_failed = true;
    return false;
}

bool SafeFile::flushBuffer()
{
    if (!writeAll(m_fd, m_buffer))
        return fail(QStringLiteral("cannot write"));
    m_buffer.clear();
    return true;
}

qint64 SafeFile::writeData(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return -1;
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferSize && !flushBuffer())
        return -1;
    return size;
}

bool SafeFile::commit(Placement placement)
{
    if (m_fd < 0)
        return false;
    if (!m_failed && flushBuffer() && !syncFd(m_fd))
        fail(QStringLiteral("cannot sync"));
    // The descriptor, and with it the lock that keeps a sweep away, is closed after the move.
    const int fd = std::exchange(m_fd, -1);
    QIODevice::close();
    const QString temporary = std::exchange(m_temporary, QString());
    if (m_failed) {
        QFile::remove(temporary);
        ::close(fd);
        return false;
    }
    QString error;
    const Placed placed = placeSynced(temporary, m_path, placement, &error);
    ::close(fd);
    if (placed == Placed::NameTaken)
        error = QStringLiteral("%1 exists already").arg(QDir::toNativeSeparators(m_path));
    if (placed != Placed::Done) {
        m_errorNumber = placed == Placed::NameTaken ? EEXIST : errno;
        setErrorString(error);
        return false;
    }
    return true;
}

void SafeFile::cancel()
{
    if (m_fd < 0)
        return;
    QFile::remove(std::exchange(m_temporary, QString()));
    ::close(std::exchange(m_fd, -1));
    m_buffer.clear();
    QIODevice::close();
}

} // namespace velmar
