#include "cli/CommandLine.h"

#include "base/ItemCount.h"
#include "cli/Command.h"

#include <QCommandLineParser>

namespace velmar {

namespace {

// Where an argument the parser would misread stands: NUL, which no argument holds (each word of
// argv ends at one), and its index, read by no rule of the parser as an option.
QString placeholder(qsizetype index)
{
    return QChar(u'\0') + QString::number(index);
}

// QCommandLineParser reads on past a mistake and then tells the last one, or every unknown option
// at once; the usage error has always told the first. It is found as the shortest start of the
// arguments that the parser refuses: what is wrong is then its last word.
QString firstProblem(QCommandLineParser &parser, const QString &command, const QStringList &words)
{
    for (qsizetype n = 1; n <= words.size(); ++n) {
        if (parser.parse(QStringList{QString()} + words.first(n)))
            continue;
        const QString &word = words.at(n - 1);
        if (!parser.unknownOptionNames().isEmpty())
            return QStringLiteral("%1: unknown option --%2").arg(command, parser.unknownOptionNames().constFirst());
        if (const qsizetype equals = word.indexOf(u'='); equals >= 0)
            return QStringLiteral("%1: %2 takes no value").arg(command, word.first(equals));
        if (n == words.size())
            return QStringLiteral("%1: %2 needs a value").arg(command, word);
        // An option whose value is the next word.
    }
    return parser.errorText();
}

} // namespace

Leading readLeading(QStringList args)
{
    Leading read;
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option == u"--")
            break; // the command follows
        if (option == u"--data" || option.startsWith(u"--data=")) {
            read.dataFolder = option == u"--data" ? (args.isEmpty() ? QString() : args.takeFirst()) : option.mid(7);
            if (read.dataFolder.isEmpty()) {
                read.problem = QStringLiteral("--data needs a folder");
                return read;
            }
        } else if (option == u"--database" || option.startsWith(u"--database=")) {
            read.database = option == u"--database" ? (args.isEmpty() ? QString() : args.takeFirst()) : option.mid(11);
            if (read.database.isEmpty()) {
                read.problem = QStringLiteral("--database needs a URL");
                return read;
            }
        } else if (option == u"--help") {
            read.ask = Leading::Ask::Help;
            return read;
        } else if (option == u"--version") {
            read.ask = Leading::Ask::Version;
            return read;
        } else {
            read.problem = QStringLiteral("unknown option %1").arg(option);
            return read;
        }
    }
    read.rest = args;
    return read;
}

bool asksCommandHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == u"--")
            return false;
        if (argument == u"--help")
            return true;
    }
    return false;
}

CommandArguments readCommandArguments(const Command &command, const QStringList &arguments)
{
    QCommandLineParser parser;
    for (const QString &option : command.valueOptions)
        parser.addOption(QCommandLineOption(option.mid(2), QString(), QStringLiteral("VALUE")));
    for (const QString &option : command.flagOptions)
        parser.addOption(QCommandLineOption(option.mid(2)));

    // Two of the project's rules that QCommandLineParser cannot say: a word with one leading dash
    // ("-", or a code or a file name such as "-7") is an argument, where the parser reads an
    // option, and an answer sheet is one wherever it stands, even one that begins with "--". Each
    // goes through the parser as a placeholder and comes back as given, an argument or a value.
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const bool sheet = command.takesSheets && argument.size() == kItemCount;
        const bool oneDash = argument.startsWith(u'-') && !argument.startsWith(u"--");
        words << (sheet || oneDash ? placeholder(i) : argument);
    }
    const auto given = [&arguments](const QString &word) {
        return word.startsWith(QChar(u'\0')) ? arguments.at(word.mid(1).toLongLong()) : word;
    };

    CommandArguments read;
    if (!parser.parse(QStringList{QString()} + words)) { // the program's name first, as in argv
        read.problem = firstProblem(parser, command.name, words);
        return read;
    }
    for (const QString &word : parser.positionalArguments())
        read.positional << given(word);
    for (const QString &name : parser.optionNames()) {
        const QString option = QStringLiteral("--") + name;
        if (command.valueOptions.contains(option))
            read.options.insert(option, given(parser.value(name)));
        else
            read.flags.insert(option);
    }
    return read;
}

} // namespace velmar
