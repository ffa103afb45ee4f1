#include "cli/Cli.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Fonts and a platform plugin only for the commands that draw; they never show a window.
    const auto app = velmar::cliApplication(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return velmar::runCli(arguments, QCoreApplication::applicationDirPath(), out, err);
}
