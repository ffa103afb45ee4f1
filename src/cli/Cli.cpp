#include "Cli.h"

#include "store/DataStore.h"
#include "store/ProgramFolder.h"
#include "store/RecordSet.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace velmar {

namespace {

const char *const kUsage =
    "usage: velmar-cli [--data DIR] COMMAND ...\n"
    "  list [--json]    the registered subjects in stored order (code, first and last name, group)\n";

struct Invocation {
    QString folder;
    QString command;
    QStringList rest;
};

int usage(QTextStream &err, const QString &problem = {})
{
    if (!problem.isEmpty())
        err << problem << '\n';
    err << QString::fromLatin1(kUsage);
    return CliUsage;
}

int listSubjects(DataStore &store, const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool json = false;
    for (const QString &arg : args) {
        if (arg == u"--json")
            json = true;
        else
            return usage(err, QStringLiteral("list: unexpected argument %1").arg(arg));
    }
    RecordSet subjects(store, QStringLiteral("IDE"));
    QJsonArray rows;
    for (bool more = !subjects.atEnd(); more; more = subjects.moveNext()) {
        const QString code = subjects.get(QStringLiteral("Code"));
        const QString first = subjects.get(QStringLiteral("FName"));
        const QString last = subjects.get(QStringLiteral("LName"));
        const QString group = subjects.get(QStringLiteral("Group"));
        if (json)
            rows.append(QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("first"), first},
                                    {QStringLiteral("last"), last},
                                    {QStringLiteral("group"), group}});
        else
            out << code << '\t' << first << '\t' << last << '\t' << group << '\n';
    }
    if (json)
        out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << '\n';
    return CliDone;
}

} // namespace

int runCli(const QStringList &arguments, const QString &defaultFolder, QTextStream &out, QTextStream &err)
{
    Invocation call{defaultFolder, {}, {}};
    QStringList args = arguments;
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option == u"--data" && !args.isEmpty())
            call.folder = args.takeFirst();
        else if (option == u"--help")
            return usage(err);
        else
            return usage(err, QStringLiteral("unknown option %1").arg(option));
    }
    if (args.isEmpty())
        return usage(err);
    call.command = args.takeFirst();
    call.rest = args;

    using Command = int (*)(DataStore &, const QStringList &, QTextStream &, QTextStream &);
    const QHash<QString, Command> commands = {{QStringLiteral("list"), &listSubjects}};
    const Command command = commands.value(call.command);
    if (!command)
        return usage(err, QStringLiteral("unknown command %1").arg(call.command));

    DataStore store(call.folder);
    QString problem;
    if (!prepareProgramFolder(store, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    return command(store, call.rest, out, err);
}

} // namespace velmar
