#pragma once

#include <QStringList>

class QTextStream;

namespace velmar {

// Exit statuses of velmar-cli.
enum CliStatus { CliDone = 0, CliRefused = 1, CliUsage = 2, CliDataError = 3 };

// Runs one velmar-cli command line (without the program name). Without --data, the program
// folder follows the program's rule from the executable's folder (chooseProgramFolder).
int runCli(const QStringList &arguments, const QString &executableFolder, QTextStream &out, QTextStream &err);

} // namespace velmar
