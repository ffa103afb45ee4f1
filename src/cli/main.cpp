// velmar-cli: the commands that need neither Qt's GUI nor its network library nor the libraries
// of file formats run here; the others are handed to velmar-cli-full (FullMain.cpp).
#include "cli/Cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// velmar-cli-full beside this program (the build and a portable copy), else where the package
// installs it, found from this program's folder so that no path is compiled in.
QString fullCliPath()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("velmar-cli-full"));
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral(VELMAR_CLI_FULL_FROM_BIN)));
    return QFileInfo(beside).isExecutable() || !QFileInfo(installed).isExecutable() ? beside : installed;
}

// Replaces this process with velmar-cli-full on the same arguments; returns only when that
// cannot be started, with the reason on err and the data error status.
int runFullCli(QTextStream &err)
{
    const QString full = fullCliPath();
    QList<QByteArray> words{QFile::encodeName(full)};
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        words << arguments.at(i).toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    err << QStringLiteral("velmar-cli-full cannot be started: %1\n%2").arg(QString::fromLocal8Bit(std::strerror(errno)), full)
        << '\n';
    return velmar::CliDataError;
}

} // namespace

int main(int argc, char *argv[])
{
    return velmar::cliMain(argc, argv, {.handOver = &runFullCli});
}
