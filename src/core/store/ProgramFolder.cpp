#include "core/store/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    if (QFileInfo(target).isDir())
        return true;
    *message = QStringLiteral("پوشه داده هاي برنامه ساخته نشد؛ برنامه اجرا نمي شود.\n%1")
                   .arg(QDir::toNativeSeparators(target));
    return false;
}

} // namespace velmar
