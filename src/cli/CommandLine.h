#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

namespace velmar {

struct Command;

// A command line (without the program name) up to its command: the options before it.
struct Leading {
    enum class Ask { Command, Help, Version };
    Ask ask = Ask::Command;
    QString dataFolder;
    QString database;
    QString problem;  // a usage error
    QStringList rest; // the command and its arguments
};

// Read by hand, not by QCommandLineParser: the options before the command end at its name, and
// --help or --version answers where it stands, before what follows is looked at; the parser
// reads the whole line first.
Leading readLeading(QStringList args);

// --help among a command's own arguments (not after "--").
bool asksCommandHelp(const QStringList &arguments);

// A command's own arguments (after its name), read by QCommandLineParser with the options its
// row names.
struct CommandArguments {
    QStringList positional;
    QHash<QString, QString> options; // "--option" → its value, the last one given
    QSet<QString> flags;
    QString problem; // a usage error: the first thing wrong, after the command's name; empty when read
};

CommandArguments readCommandArguments(const Command &command, const QStringList &arguments);

} // namespace velmar
