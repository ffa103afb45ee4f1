/*
 * Keeps a download's received bytes in a part file beside its destination, named from its address,
 * plus a validator file without which resumable() offers nothing. open() locks the part file and
 * cuts it to the offset to resume from. write() gathers small chunks in memory, and put() writes
 * them, counting the size and hinting writeback. keepValidator() stores what resumable() later
 * reads back. finish(), interrupt() or discard() ends each open: the file is moved into place,
 * kept for resuming, or removed. The first failure is recorded by fail() and every later write
 * refuses.
 */
#include "core/online/PartFile.h"

#include "core/store/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmar {

namespace {

// Chunks that together stay below this are gathered in memory; a chunk that would reach it is
// written straight to the file.
constexpr qsizetype kBufferBytes = 64LL * 1024;
// How much written data may wait in memory before the disk is asked to take it.
constexpr qint64 kWritebackBytes = 8LL * 1024 * 1024;
constexpr qint64 kMaxValidatorBytes = 1024;

} // namespace

PartFile::PartFile(const QString &destination, const QString &address)
    : m_destination(destination)
{
    // Each address gets its own part file for the same destination: "f.bin" becomes "f.bin.part-"
    // plus the first 16 hex digits of the address's SHA-256, and its validator takes that name
    // plus ".validator".
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_path = destination + QStringLiteral(".part-") + QString::fromLatin1(hash);
    m_validatorPath = m_path + QStringLiteral(".validator");
}

PartFile::~PartFile()
{
    // An open descriptor means neither finish() nor discard() ended this download, so it counts as
    // interrupted.
    if (m_fd >= 0)
        interrupt();
}

PartFile::Resume PartFile::resumable() const
{
    // Regular files only: a link planted under either name is not followed.
    const QFileInfo part(m_path);
    const QFileInfo validator(m_validatorPath);
    if (part.isSymLink() || !part.isFile() || part.size() <= 0 || validator.isSymLink() || !validator.isFile()
        || validator.size() > kMaxValidatorBytes)
        return {};
    QFile file(m_validatorPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray tag = file.readAll().trimmed();
    // A header value: no line breaks, nothing outside printable ASCII.
    for (const char c : tag) {
        if (uchar(c) < 0x20 || uchar(c) > 0x7e)
            return {};
    }
    if (tag.isEmpty())
        return {};
    // A 10000-byte part file gives from 5904; one of 3000 bytes gives 0, with its validator still
    // returned.
    return {qMax<qint64>(0, part.size() - kBackOffBytes), tag};
}

bool PartFile::open(qint64 from)
{
    close();
    m_errorNumber = 0;
    m_error.clear();
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
    // O_NOFOLLOW refuses a link at the part file's name. The mode 0600 applies only on creation;
    // fchmod below covers an existing file.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return fail(QStringLiteral("cannot open"), m_path);
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        // fail() reads errno before close() can change it. The file is left in place, since
        // another download holds it.
        fail(busy ? QStringLiteral("another download is writing") : QStringLiteral("cannot lock"), m_path);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    struct stat info;
    // A name that is not a regular file is refused. ftruncate drops everything past from, the
    // backed-off bytes included, so the file ends where the server's data will start.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fchmod(m_fd, 0600) != 0
        || ::ftruncate(m_fd, from) != 0 || ::lseek(m_fd, from, SEEK_SET) != from) {
        fail(QStringLiteral("cannot prepare"), m_path);
        discard();
        return false;
    }
    m_size = m_sentToDisk = from;
    return true;
}

bool PartFile::write(QByteArrayView bytes)
{
    if (m_fd < 0 || m_errorNumber)
        return false;
    // 60 KiB waiting plus a 10 KiB chunk reaches 70 KiB: the 60 KiB are written first, then the 10
    // KiB without copying.
    if (m_buffer.size() + bytes.size() < kBufferBytes) {
        m_buffer += bytes;
        return true;
    }
    // A buffer's worth: what waits goes first, then these bytes from where they are.
    return flush() && put(bytes);
}

bool PartFile::flush()
{
    // The buffer is emptied even when the write failed; the recorded error already stops later
    // writes.
    const bool written = put(m_buffer);
    m_buffer.clear();
    return written;
}

bool PartFile::put(QByteArrayView bytes)
{
    if (!writeAll(m_fd, bytes))
        return fail(QStringLiteral("cannot write"), m_path);
    m_size += bytes.size();
    // Handed on to the disk as the file grows, so that the sync that finishes it has little left
    // to wait for. Only a hint: the sync decides.
    if (m_size - m_sentToDisk >= kWritebackBytes) {
        ::sync_file_range(m_fd, m_sentToDisk, m_size - m_sentToDisk, SYNC_FILE_RANGE_WRITE);
        m_sentToDisk = m_size;
    }
    return true;
}

bool PartFile::keepValidator(const QByteArray &validator)
{
    // Cleared first, so a validator that fails to be stored leaves the download unresumable.
    m_resumable = false;
    // Any older validator is removed, so resumable() cannot pair it with these bytes; this is not
    // an error.
    if (validator.isEmpty() || validator.size() > kMaxValidatorBytes) {
        QFile::remove(m_validatorPath);
        return true;
    }
    SafeFile file(m_validatorPath);
    if (!file.open() || file.write(validator) != validator.size() || !file.commit()) {
        m_errorNumber = file.errorNumber();
        m_error = file.errorString();
        return false;
    }
    m_resumable = true;
    return true;
}

bool PartFile::finish()
{
    if (m_fd < 0 || m_errorNumber || !flush())
        return false;
    ::close(m_fd);
    m_fd = -1;
    QString error;
    if (moveIntoPlace(m_path, m_destination, Placement::Replace, &error) != Placed::Done) {
        m_errorNumber = errno ? errno : EIO;
        m_error = error;
        // Without its validator, the part file left behind is never offered for resuming.
        QFile::remove(m_validatorPath);
        return false;
    }
    QFile::remove(m_validatorPath);
    return true;
}

void PartFile::interrupt()
{
    // The file is kept only when a validator was stored, no write failed and the buffered bytes
    // reached the file; otherwise both files are removed.
    if (!m_resumable || m_errorNumber || !flush()) {
        discard();
        return;
    }
    close();
}

void PartFile::discard()
{
    close();
    QFile::remove(m_path);
    QFile::remove(m_validatorPath);
    m_resumable = false;
}

void PartFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}

bool PartFile::fail(const QString &what, const QString &path)
{
    if (!m_errorNumber) {
        // An errno of 0 is recorded as EIO, so a nonzero m_errorNumber marks every failure;
        // returning false lets callers write return fail(...).
        m_errorNumber = errno ? errno : EIO;
        m_error = QStringLiteral("%1 %2: %3")
                      .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(m_errorNumber)));
    }
    return false;
}

} // namespace velmar
