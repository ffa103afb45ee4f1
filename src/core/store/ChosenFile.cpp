/*
 * Opens a path the user named with POSIX calls, checks its type and size on the descriptor already
 * open, and only then gives that descriptor to the QFile, so nothing is read before the checks
 * pass.
 */
#include "core/store/ChosenFile.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmar {

ChosenFileOpen openChosenFile(QFile &file, const QString &path, qint64 maxBytes, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("%1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return ChosenFileOpen::CannotOpen;
    }
    struct stat status {};
    // The checks use fstat on the open descriptor rather than the path, so what is judged is the
    // very file opened, even if the path changes afterwards.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a regular file").arg(shown);
        return ChosenFileOpen::NotAFile;
    }
    if (maxBytes >= 0 && status.st_size > maxBytes) {
        ::close(fd);
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(shown).arg(maxBytes);
        return ChosenFileOpen::TooLarge;
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns the descriptor from here on; only a failed handover
    // closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return ChosenFileOpen::CannotOpen;
    }
    return ChosenFileOpen::Opened;
}

} // namespace velmar
