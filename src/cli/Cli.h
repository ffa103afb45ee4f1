#pragma once

#include "cli/Command.h"

#include <QStringList>

#include <memory>
#include <vector>

class QCoreApplication;
class QTextStream;

namespace velmar {

// What makes velmar-cli and velmar-cli-full two programs over one shared part, built once (the
// command table, its parser and the commands both run). velmar-cli (main.cpp) loads neither Qt's
// GUI nor its network library, so that a command starts at once, and hands velmar-cli-full
// (FullMain.cpp) the commands that draw, go online or read and write workbooks and statistics
// files.
struct CliProgram {
    // The application a command line runs in; null: a core one.
    std::unique_ptr<QCoreApplication> (*application)(int &argc, char **argv) = nullptr;
    // The handlers of the commands whose code only this program links.
    std::vector<CommandHandler> handlers = {};
    // Replaces the process with velmar-cli-full for a command that needs it; returns only when
    // that cannot be started. Null in velmar-cli-full, which runs every command.
    int (*handOver)(QTextStream &err) = nullptr;
};

// The main function of both programs: runs one command line. Without --data, the program folder
// follows the program's rule from the executable's folder (chooseProgramFolder).
int cliMain(int argc, char *argv[], const CliProgram &program);

// Whether the command line (without the program name) runs a command that draws with fonts.
bool drawsWithFonts(const QStringList &arguments);

} // namespace velmar
