#pragma once

#include <QStringList>

class QTextStream;

namespace velmar {

// Exit statuses of velmar-cli.
enum CliStatus { CliDone = 0, CliRefused = 1, CliUsage = 2, CliDataError = 3 };

// Runs one velmar-cli command line (without the program name). defaultFolder is the program
// folder used when --data is not given.
int runCli(const QStringList &arguments, const QString &defaultFolder, QTextStream &out, QTextStream &err);

// Whether the command line (without the program name) names a command that draws with fonts:
// reports, charts, documents. Only those need a GUI application.
bool cliCommandPaints(const QStringList &arguments);

} // namespace velmar
