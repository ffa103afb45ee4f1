// velmar-cli-full: every command, those whose code only it links included (the
// commands/*Full.cpp files); velmar-cli hands it those.
#include "base/FontMap.h"
#include "cli/Cli.h"
#include "cli/commands/FullCommands.h"

#include <QGuiApplication>

namespace {

// Fonts and a platform plugin only for the commands that draw; they never show a window.
std::unique_ptr<QCoreApplication> application(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (velmar::drawsWithFonts(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto app = std::make_unique<QGuiApplication>(argc, argv);
        velmar::installFontSubstitutions();
        return app;
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<velmar::CommandHandler> handlers;
    for (const auto group : {velmar::answerFileHandlers, velmar::exportHandlers, velmar::reportHandlers,
                             velmar::onlineHandlers})
        for (const velmar::CommandHandler &handler : group())
            handlers.push_back(handler);
    return velmar::cliMain(argc, argv, {.application = &application, .handlers = handlers});
}
