#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

class QTextStream;

namespace velmar {

class DataStore;

// Exit statuses of velmar-cli.
enum CliStatus { CliDone = 0, CliRefused = 1, CliUsage = 2, CliDataError = 3 };

// One run of a command: what the command line gave it and where it writes.
struct Call {
    QString command;  // its name
    QString folder;   // the program folder
    QString database; // --database: the shared database's URL; empty: database.ini or the files
    DataStore *store; // null for commands that need no data
    QStringList positional;
    QHash<QString, QString> options; // "--option" → its value, the last one given
    QSet<QString> flags;             // "--option" of the options without a value
    QTextStream &out;
    QTextStream &err;
};

// A usage error: what is wrong, and where the usage is told; no more.
int usage(QTextStream &err, const QString &problem, const QString &command = {});
int usage(Call &call, const QString &problem);
int refuse(QTextStream &err, const QString &message);
int reportUnwritten(Call &call, const QString &path, const QString &error);
// A data file that could not be read or written: the message, the database's own text, status 3.
int dataError(Call &call, const QString &message, const QString &detail);

// What a command needs beyond velmar-cli, which loads neither Qt's GUI nor its network library
// nor the libraries of file formats (libzip, libxlsxwriter, ReadStat, and the crypto library they
// bring): velmar-cli-full runs the commands that go online, read or write workbooks and statistics
// files, or draw, drawing in a GUI application that never shows a window.
enum class Needs {
    Core,
    Network,
    FileFormats,
    Fonts,
    FontsForPdf, // fonts only when an argument names a .pdf file (stats' report)
};

// One way of calling a command, as --help tells it.
struct Form {
    const char *usage; // the command line, wrapped by the help text
    const char *does;  // its lines as --help shows them, each indented by 22
};

using Handler = int (*)(Call &);

// A row of the command table (commands() in Cli.cpp), from which --help, COMMAND --help, the
// options read and the hand-over to velmar-cli-full are made.
struct Command {
    QString name;
    std::vector<Form> forms;
    // Null for the commands only velmar-cli-full links (the commands/*Full.cpp files): velmar-cli
    // hands them over, and velmar-cli-full gives the handler (CommandHandler).
    Handler run = nullptr;
    Needs needs = Needs::Core;
    bool needsData = true;
    QStringList valueOptions = {}; // options followed by a value
    QStringList flagOptions = {};
    // An argument of as many characters as the inventory has items is an answer sheet wherever it
    // stands, even one that begins with "--" (its first two items unanswered).
    bool takesSheets = false;
    // Holds the program's single-instance guard for the whole run: refused while the program is
    // open on the folder. Other commands run beside the program and beside each other.
    bool excludesProgram = false;
};

// The handler of a command whose code only velmar-cli-full links; it takes the place of the
// table's (stats: the same statistics, with the report that draws).
struct CommandHandler {
    QString command;
    Handler run;
};

} // namespace velmar
