#include "ProgramFolder.h"

#include "Backup.h"
#include "DataStore.h"
#include "SafeFile.h"
#include "settings/SkinFiles.h"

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

bool prepareProgramFolder(DataStore &store, QString *message)
{
    // Owner-only from the first byte for every file this process makes, SQLite's own included:
    // its super-journal of a two-file commit and its temporary files do not follow the
    // database's mode, and they hold clinical data as well.
    ::umask(077);
    // What a write killed half-way left behind; a live writer's file is locked and kept.
    for (const QString &folder : {store.programFolder(), Backup::folder(store.programFolder()),
                                  QDir(store.programFolder()).filePath(QStringLiteral("skin"))})
        sweepTemporaryFiles(folder);
    if (!store.open()) {
        *message = store.errorMessage();
        return false;
    }
    QString detail;
    if (!SkinFiles(store.programFolder()).ensureShipped(&detail)) {
        qWarning("cannot create the skin files: %s", qPrintable(detail));
        *message = QStringLiteral("پوشه «skin» در پوشه برنامه ساخته نشد؛ پوشه برنامه قابل نوشتن نيست. "
                                  "برنامه اجرا نمي شود.\n%1")
                       .arg(QDir::toNativeSeparators(QDir(store.programFolder()).filePath(QStringLiteral("skin"))));
        return false;
    }
    return true;
}

} // namespace velmar
