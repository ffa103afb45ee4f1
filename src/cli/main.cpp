#include "cli/Cli.h"
#include "shell/FontMap.h"

#include <QGuiApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
#ifdef VELMAR_CLI_FULL
    // Only the commands that draw (reports, charts, documents) pay for fonts and a platform
    // plugin; they never show a window.
    if (velmar::cliCommandPaints(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        velmar::installFontSubstitutions();
    }
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
#ifndef VELMAR_CLI_FULL
    if (velmar::cliCommandNeedsFullCli(arguments))
        return velmar::runFullCli(argv, err);
#endif
    arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return velmar::runCli(arguments, QCoreApplication::applicationDirPath(), out, err);
}
