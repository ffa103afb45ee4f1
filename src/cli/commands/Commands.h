#pragma once

#include "cli/Command.h"
#include "core/exports/ResultsExport.h"

#include <vector>

namespace velmar {

class NormTable;
struct ClinicStatistics;
struct SubjectScoring;

// Each group's rows of the one command table: commands() in Cli.cpp joins them. The rows of the
// commands only velmar-cli-full runs are here too, without a handler, so that velmar-cli lists
// them and hands them over (their handlers: FullCommands.h).
std::vector<Command> subjectCommands();  // date, register, list, delete
std::vector<Command> answerCommands();   // answers, import, template
std::vector<Command> scoringCommands();  // score, interpret
std::vector<Command> exportCommands();   // export
std::vector<Command> reportCommands();   // group-list, chart, couple-chart, report, docx
std::vector<Command> backupCommands();   // backup, restore
std::vector<Command> onlineCommands();   // check-update, download
std::vector<Command> normsCommands();    // norms, stats
std::vector<Command> databaseCommands(); // database

// What more than one group does.

// --from, --to and --group as the export reads them; a usage status for a date that is none.
int readSelection(Call &call, const QString &command, ResultsExport::Selection *selection);
// On stderr, how many subjects were left out for a registration date that cannot be read.
void tellUndated(Call &call, int undated);

// Scores a subject as score does, for a chart or an interpretation; status 0 when it was scored.
int scoreFor(Call &call, const QString &typed, const NormTable &norms, SubjectScoring *scored);
// The subject's saved interpretation, as the chart screen binds it when it opens.
int savedInterpretation(Call &call, const QString &code, QString *text);

// stats without its report: the statistics printed; status 0 when they were.
int printStatistics(Call &call, ClinicStatistics *statistics);

// Refuses (CliRefused, the Persian reason on err) a --database value that is not a usable
// postgresql:// URL or that holds a password; CliDone otherwise.
int checkDatabaseOption(const QString &url, QTextStream &err);

} // namespace velmar
