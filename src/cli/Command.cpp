/*
 * Writes a command's error to err and returns the exit status for its kind: usage errors return 2
 * with a pointer to the help, refusals return 1, and data files not read or written return 3.
 */
#include "cli/Command.h"

#include "base/Messages.h"

#include <QTextStream>

namespace velmar {

int usage(QTextStream &err, const QString &problem, const QString &command)
{
    err << problem << '\n';
    // Without a command name, only the general help is pointed to.
    if (command.isEmpty())
        err << "Try 'velmar-cli --help'.\n";
    else
        err << "Try 'velmar-cli " << command << " --help' or 'velmar-cli --help'.\n";
    return CliUsage;
}

int usage(Call &call, const QString &problem)
{
    return usage(call.err, problem, call.command);
}

int refuse(QTextStream &err, const QString &message)
{
    err << message << '\n';
    return CliRefused;
}

int reportUnwritten(Call &call, const QString &path, const QString &error)
{
    call.err << Messages::fileNotWritten(path) << '\n' << error << '\n';
    return CliDataError;
}

int dataError(Call &call, const QString &message, const QString &detail)
{
    call.err << Messages::withDetail(message, detail) << '\n';
    return CliDataError;
}

} // namespace velmar
