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

// velmar-cli loads neither Qt's GUI nor its network library, so that a command starts at once;
// velmar-cli-full, built beside it from the same sources, runs every command. Whether the
// command line names one that only velmar-cli-full has (drawing, or online):
bool cliCommandNeedsFullCli(const QStringList &arguments);
// Replaces this process with velmar-cli-full on the same arguments; returns only when that
// cannot be started, with the reason on err and the data error status.
int runFullCli(char *argv[], QTextStream &err);

} // namespace velmar
