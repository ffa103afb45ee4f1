/*
 * Holds the selection helpers shared by export and other commands: readSelection turns --from,
 * --to and --group into a ResultsExport selection, and tellUndated reports subjects dropped for an
 * unreadable registration date. It also lists export's table row, whose handler lives in
 * velmar-cli-full.
 */
#include "cli/commands/Commands.h"

#include "base/PersianCalendar.h"

#include <QTextStream>

namespace velmar {

int readSelection(Call &call, const QString &command, ResultsExport::Selection *selection)
{
    // Each option is paired with the selection field it fills; an absent option leaves its field
    // untouched.
    for (const auto &[option, day] : {std::pair{"--from", &selection->from}, std::pair{"--to", &selection->to}}) {
        if (!call.options.contains(QString::fromLatin1(option)))
            continue;
        const QString text = call.options.value(QString::fromLatin1(option));
        *day = readPersianDate(text);
        // A text readPersianDate cannot read returns a usage status that repeats the option and
        // the text given.
        if (!*day)
            return usage(call, QStringLiteral("%1: %2 takes a Persian date as 1403/01/06: %3")
                                       .arg(command, QString::fromLatin1(option), text));
    }
    // An empty --group is treated like no --group; otherwise an inGroup condition is appended to
    // the existing conditions.
    if (const QString group = call.options.value(QStringLiteral("--group")); !group.isEmpty())
        selection->conditions << ResultsExport::Selection::inGroup(group);
    return CliDone;
}

void tellUndated(Call &call, int undated)
{
    // Nothing is printed for zero.
    if (undated > 0)
        call.err << QStringLiteral("%1 آزمودني که تاريخ ثبت آنها خوانده نشد کنار گذاشته شدند").arg(undated) << '\n';
}

// export is run by velmar-cli-full (ExportsFull.cpp), which velmar-cli hands it to.
std::vector<Command> exportCommands()
{
    using namespace Qt::StringLiterals;
    // The row needs FileFormats and has no run, so velmar-cli only lists export and hands it on.
    return {
        {.name = u"export"_s,
         .forms = {{"export FILE [--from DATE] [--to DATE] [--group G]",
                    "every subject's details, answers, raw and T scores, validity\n"
                    "indicators and the norms' source (.csv or .xlsx); only those\n"
                    "registered from/to a Persian date (1403/01/06, both included), or\n"
                    "of one group. FILE.sav (SPSS, PSPP) or FILE.dta (Stata) holds the\n"
                    "same rows with Persian variable and value labels, numbers as\n"
                    "numbers, answers also as given (R1..R60) and the registration\n"
                    "day as a date (RegDate); texts that are no number are counted on\n"
                    "stderr and written as system-missing"},
                   {"export --dictionary FILE.csv|FILE.xlsx", "names every variable of every export format: its .csv/.xlsx\n"
                                                             "column, its .sav/.dta variable and what it holds"}},
         .needs = Needs::FileFormats,
         .valueOptions = {u"--from"_s, u"--to"_s, u"--group"_s, u"--dictionary"_s}},
    };
}

} // namespace velmar
