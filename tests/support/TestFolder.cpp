/*
 * Keeps one temporary directory and reads and writes files in it by relative name; a write makes
 * missing subfolders and stops the run when it fails.
 */
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmar::test {

TestFolder::TestFolder()
{
    Q_ASSERT(m_dir.isValid());
}

void TestFolder::write(const QString &name, const QByteArray &content) const
{
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile file(filePath(name));
    // A missing or unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace velmar::test
