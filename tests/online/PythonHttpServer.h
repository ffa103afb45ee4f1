#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

namespace velmar::test {

// Python's http.server in a process of its own for one test (close_delimited_server.py): every
// address /N answers with N bytes that end where the server closes the connection.
class PythonHttpServer
{
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("python3")); }
    static bool available() { return !program().isEmpty(); }

    PythonHttpServer()
    {
        m_process.start(program(), {QStringLiteral(VELMAR_SOURCE_DIR "/tests/online/close_delimited_server.py")});
        QVERIFY2(m_process.waitForStarted(), qPrintable(m_process.errorString()));
        QVERIFY2(QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 10000),
                 m_process.readAllStandardError());
        m_port = m_process.readLine().trimmed().toUShort();
        QVERIFY2(m_port != 0, m_process.readAllStandardError());
    }
    ~PythonHttpServer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool running() const { return m_port != 0; }
    QString url(qint64 bytes) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(bytes); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace velmar::test
