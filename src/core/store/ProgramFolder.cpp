#include "core/store/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmar {

QString chooseProgramFolder(const QString &executableFolder, const QString &dataOverride,
                            const QProcessEnvironment &environment)
{
    if (!dataOverride.isEmpty())
        return dataOverride;
    if (QFileInfo(QDir(executableFolder).filePath(portableMarkerName())).isFile())
        return executableFolder;
    // The base directory rules count a relative XDG_DATA_HOME as not set.
    QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (QDir::isRelativePath(dataHome)) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        dataHome = QDir(home).filePath(QStringLiteral(".local/share"));
    }
    return QDir::cleanPath(QDir(dataHome).filePath(QStringLiteral("velmar")));
}

namespace {

// A folder made by hand, by an older version or by another program may let others list the
// subject codes and backup names in it: it is made owner-only at every start, and stderr says
// so the one time it changes.
void makeOwnerOnly(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) {
        const mode_t before = info.st_mode & 07777;
        const mode_t after = before & 0700;
        const auto octal = [](mode_t mode) { return QStringLiteral("%1").arg(mode, 4, 8, QChar(u'0')); };
        // The owner can always change the mode where the file system keeps one; where it cannot
        // (FAT, a share mounted with fixed modes), there is nothing to say at every start.
        if (::fchmod(fd, after) == 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == after)
            qWarning("%s", qUtf8Printable(QStringLiteral("پوشه داده ها براي ديگران هم باز بود (%1)؛ اکنون فقط صاحب آن به "
                                                         "آن دسترسي دارد (%2): %3")
                                              .arg(octal(before), octal(after), QDir::toNativeSeparators(folder))));
    }
    ::close(fd);
}

} // namespace

bool createProgramFolder(const QString &folder, QString *message)
{
    const QString target = QFileInfo(folder).absoluteFilePath();
    QStringList missing;
    for (QString path = target; !QFileInfo::exists(path); path = QFileInfo(path).path())
        missing.prepend(path);
    // Owner-only whatever the umask: the folder holds clinical data, and the base directory
    // rules ask the same of the folders above it.
    for (const QString &path : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            qWarning("cannot create %s: %s", qPrintable(path), std::strerror(error));
            break;
        }
    }
    // Another start may have made it meanwhile; anything but a folder is refused.
    if (QFileInfo(target).isDir()) {
        makeOwnerOnly(target);
        return true;
    }
    *message = QStringLiteral("پوشه داده هاي برنامه ساخته نشد؛ برنامه اجرا نمي شود.\n%1")
                   .arg(QDir::toNativeSeparators(target));
    return false;
}

} // namespace velmar
