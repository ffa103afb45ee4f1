#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmar::test {

// A temporary program folder of its own for one test.
class TestFolder
{
public:
    TestFolder();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace velmar::test
