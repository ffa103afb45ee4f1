#pragma once

#include <QStringList>

#include <memory>

class QCoreApplication;
class QTextStream;

namespace velmar {

// Exit statuses of velmar-cli.
enum CliStatus { CliDone = 0, CliRefused = 1, CliUsage = 2, CliDataError = 3 };

// Runs one velmar-cli command line (without the program name). Without --data, the program
// folder follows the program's rule from the executable's folder (chooseProgramFolder).
int runCli(const QStringList &arguments, const QString &executableFolder, QTextStream &out, QTextStream &err);

// The application for the command line: a GUI one (never showing a window) for the commands
// that draw with fonts (reports, charts, documents), a core one for all others. velmar-cli loads
// neither Qt's GUI nor its network library, so that a command starts at once; velmar-cli-full,
// built beside it from the same sources, runs every command, and runCli hands it those that
// draw or go online.
std::unique_ptr<QCoreApplication> cliApplication(int &argc, char **argv);

} // namespace velmar
