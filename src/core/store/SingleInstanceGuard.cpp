/*
 * Keeps one lock file per program folder in the user's runtime folder, or the temp folder when
 * none is given, and takes it without waiting.
 */
#include "core/store/SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace velmar {

SingleInstanceGuard::SingleInstanceGuard(const QString &programFolder)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    // The canonical path makes two spellings of one folder share a lock; the first 16 hex digits
    // of its SHA-256 name the file.
    const QByteArray key = QCryptographicHash::hash(QDir(programFolder).canonicalPath().toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    m_lock = std::make_unique<QLockFile>(
        QDir(runtime).filePath(QStringLiteral("velmar-") + QString::fromLatin1(key) + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::acquire()
{
    // A repeat call after success answers true without locking again.
    return m_lock->isLocked() || m_lock->tryLock(0);
}

} // namespace velmar
