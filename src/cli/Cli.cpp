#include "cli/Cli.h"

#include "base/AppVersion.h"
#include "base/Messages.h"
#include "cli/CommandLine.h"
#include "cli/commands/Commands.h"
#include "core/settings/ProgramStart.h"
#include "core/store/DataStore.h"
#include "core/store/ProgramFolder.h"
#include "core/store/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <iterator>

namespace velmar {

namespace {

// The text of --help before the commands, laid out for help2man as well (the manual page is made
// from it): "Usage:" and "or:" lines, sections ending in a colon, each description two blanks
// after its tag or on lines indented by 22. The commands follow, from their table.
const char *const kUsageHead =
    "Usage: velmar-cli [--data DIR] [--database URL] COMMAND ...\n"
    "  or:  velmar-cli COMMAND --help\n"
    "  or:  velmar-cli --help | --version\n"
    "\n"
    "Options:\n"
    "  --data DIR          the data folder to work on; by default the program's own: the\n"
    "                      folder of velmar-cli when it holds a file velmar.portable, else\n"
    "                      $XDG_DATA_HOME/velmar (~/.local/share/velmar), created on first use\n"
    "  --database URL      the clinic's shared PostgreSQL database\n"
    "                      (postgresql://[user@]host[:port]/dbname[?sslmode=...]) in place of\n"
    "                      the folder's database.ini; never with a password in it (PGPASSWORD\n"
    "                      or ~/.pgpass)\n"
    "  --help              prints this text; after a command, that command's usage\n"
    "  --version           prints the version\n"
    "Every option that takes a value takes it as --option VALUE or --option=VALUE.\n"
    "\n"
    "Commands:\n";

// Every command; each group's file adds its rows (Commands.h).
const std::vector<Command> &commands()
{
    static const std::vector<Command> table = [] {
        std::vector<Command> rows;
        for (const auto group : {subjectCommands, answerCommands, scoringCommands, exportCommands, reportCommands,
                                 backupCommands, onlineCommands, normsCommands, databaseCommands})
            std::ranges::move(group(), std::back_inserter(rows));
        return rows;
    }();
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

// The help text's entry of one form: the usage line wrapped before an option or a choice (an
// option stays with its value), its description after it, both indented by 22 past the first
// line (on the tag's line when the tag leaves room).
QString helpEntry(const Form &form)
{
    constexpr qsizetype kIndent = 22;
    constexpr qsizetype kWidth = 79;
    static const QRegularExpression breakable(QStringLiteral(" (?=[-[|])"));
    QStringList lines{QStringLiteral("  ")};
    for (const QString &word : QString::fromUtf8(form.usage).split(breakable)) {
        QString &line = lines.last();
        if (line.trimmed().isEmpty())
            line += word;
        else if (line.size() + 1 + word.size() <= kWidth)
            line += u' ' + word;
        else
            lines << QString(kIndent, u' ') + word;
    }
    QStringList does = QString::fromUtf8(form.does).split(u'\n');
    if (lines.size() == 1 && lines.first().size() + 2 <= kIndent)
        lines.first() = lines.first().leftJustified(kIndent) + does.takeFirst();
    for (const QString &line : std::as_const(does))
        lines << QString(kIndent, u' ') + line;
    return lines.join(u'\n') + u'\n';
}

// The order in which --help lists the commands; one not named here comes last.
constexpr QStringView kHelpOrder[] = {
    u"date",   u"register",   u"answers", u"import", u"template",     u"score",  u"export", u"list",
    u"delete", u"group-list", u"backup",  u"chart",  u"couple-chart", u"report", u"docx",   u"norms",
    u"stats",  u"interpret",  u"restore", u"database", u"check-update", u"download"};

QString helpText()
{
    std::vector<const Command *> listed;
    for (const QStringView name : kHelpOrder)
        if (const Command *command = findCommand(name.toString()))
            listed.push_back(command);
    for (const Command &command : commands())
        if (std::ranges::find(listed, &command) == listed.end())
            listed.push_back(&command);
    QString text = QString::fromLatin1(kUsageHead);
    for (const Command *command : listed)
        for (const Form &form : command->forms)
            text += helpEntry(form);
    return text;
}

// `velmar-cli COMMAND --help`: the command's usage and what it does.
QString commandHelp(const Command &command)
{
    QString text;
    const QString program = command.needsData ? QStringLiteral("velmar-cli [--data DIR] ") : QStringLiteral("velmar-cli ");
    for (const Form &form : command.forms) {
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("  or:  ")) + program
                + QString::fromUtf8(form.usage) + u'\n';
        for (const QString &line : QString::fromUtf8(form.does).split(u'\n'))
            text += QStringLiteral("    ") + line + u'\n';
    }
    return text;
}

// The command a command line runs, when it runs one (not its help); null otherwise.
const Command *commandToRun(const QStringList &arguments)
{
    const Leading read = readLeading(arguments);
    if (read.ask != Leading::Ask::Command || !read.problem.isEmpty() || read.rest.isEmpty())
        return nullptr;
    const QStringList commandArguments = read.rest.mid(1);
    return asksCommandHelp(commandArguments) ? nullptr : findCommand(read.rest.first());
}

bool needsFullCli(const QStringList &arguments)
{
    const Command *command = commandToRun(arguments);
    return command
           && (command->needs == Needs::Network || command->needs == Needs::FileFormats || drawsWithFonts(arguments));
}

// The program's own handler of the command where it has one, else the table's.
Handler handlerOf(const CliProgram &program, const Command &command)
{
    for (const CommandHandler &handler : program.handlers)
        if (handler.command == command.name)
            return handler.run;
    return command.run;
}

int runCli(const QStringList &arguments, const QString &executableFolder, const CliProgram &program, QTextStream &out,
           QTextStream &err)
{
    const Leading leading = readLeading(arguments);
    if (!leading.problem.isEmpty())
        return usage(err, leading.problem);
    switch (leading.ask) {
    case Leading::Ask::Help:
        // On stdout with status 0: help2man makes the manual page from it.
        out << helpText();
        return CliDone;
    case Leading::Ask::Version:
        out << QStringLiteral("velmar-cli %1.%2\n").arg(AppVersion::kMajor).arg(AppVersion::kMinor);
        return CliDone;
    case Leading::Ask::Command:
        break;
    }
    QStringList args = leading.rest;
    if (args.isEmpty())
        return usage(err, QStringLiteral("Usage: velmar-cli [--data DIR] [--database URL] COMMAND ..."));
    const QString name = args.takeFirst();
    const Command *command = findCommand(name);
    if (!command)
        return usage(err, QStringLiteral("unknown command %1").arg(name));
    if (asksCommandHelp(args)) {
        out << commandHelp(*command);
        return CliDone;
    }
    if (program.handOver && needsFullCli(arguments))
        return program.handOver(err);
    const Handler run = handlerOf(program, *command);
    Q_ASSERT(run);
    if (!leading.database.isEmpty())
        if (const int status = checkDatabaseOption(leading.database, err); status != CliDone)
            return status;

    const QString folder =
        chooseProgramFolder(executableFolder, leading.dataFolder, QProcessEnvironment::systemEnvironment());
    const CommandArguments read = readCommandArguments(*command, args);
    if (!read.problem.isEmpty())
        return usage(err, read.problem, name);
    Call call{name, folder, leading.database, nullptr, read.positional, read.options, read.flags, out, err};

    if (!command->needsData)
        return run(call);
    QString problem;
    if (!createProgramFolder(folder, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    SingleInstanceGuard guard(folder);
    if (command->excludesProgram && !guard.acquire())
        return refuse(err, Messages::databaseInUse());
    DataStore store(folder);
    if (!leading.database.isEmpty())
        store.chooseDatabase(leading.database);
    if (!prepareProgramFolder(store, &problem)) {
        err << problem << '\n';
        return CliDataError;
    }
    call.store = &store;
    return run(call);
}

QtMessageHandler g_qtHandler = nullptr;

// A root shell has no runtime folder; Qt falls back to one in /tmp, which is where the program's
// single-instance lock lives then too. Saying so on every run of a batch only hides real output.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    g_qtHandler(type, context, message);
}

} // namespace

bool drawsWithFonts(const QStringList &arguments)
{
    const Command *command = commandToRun(arguments);
    if (!command)
        return false;
    if (command->needs == Needs::FontsForPdf)
        return std::any_of(arguments.cbegin(), arguments.cend(),
                           [](const QString &a) { return a.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive); });
    return command->needs == Needs::Fonts;
}

int cliMain(int argc, char *argv[], const CliProgram &program)
{
    g_qtHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
    const auto app = program.application ? program.application(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return runCli(arguments, QCoreApplication::applicationDirPath(), program, out, err);
}

} // namespace velmar
