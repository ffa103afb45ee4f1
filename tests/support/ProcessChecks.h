#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace velmar::test {

// What a program run to its end returned and printed.
struct Run {
    QProcess::ExitStatus exit;
    int status;
    QString out;
    QString err;
};

inline Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(60000))
        return {QProcess::CrashExit, -1, {}, process.errorString()};
    if (!process.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(program));
    return {process.exitStatus(), process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The dynamic section of an executable (readelf -d): the libraries it names as needed.
inline QString dynamicSection(const QString &executable)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), executable});
    readelf.waitForFinished(60000);
    return QString::fromUtf8(readelf.readAllStandardOutput());
}

// What the running test function, at its current data row, prints when this test program runs
// it again on its own with `variable` set (the function does the fatal part when it sees it);
// empty unless that run crashed.
inline QString crashOfOwnRerun(const char *variable)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("%1:%2").arg(QString::fromLatin1(QTest::currentTestFunction()),
                                             QString::fromLatin1(QTest::currentDataTag()))});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::CrashExit)
        return {};
    return QString::fromUtf8(child.readAllStandardError() + child.readAllStandardOutput());
}

} // namespace velmar::test
