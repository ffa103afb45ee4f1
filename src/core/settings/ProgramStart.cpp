#include "core/settings/ProgramStart.h"

#include "core/settings/SkinFiles.h"
#include "core/store/Backup.h"
#include "core/store/DataStore.h"
#include "core/store/SafeFile.h"

#include <QDir>

#include <sys/stat.h>

namespace velmar {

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
