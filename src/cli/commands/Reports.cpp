/*
 * Declares the help rows for group-list, chart, couple-chart, report and docx. Each needs fonts
 * and names no handler; reportHandlers in ReportsFull.cpp supplies them. --look is a value option
 * for the two chart commands. --couple is a flag for report and docx that switches them from one
 * subject to two.
 */
#include "cli/commands/Commands.h"

namespace velmar {

// Drawn by velmar-cli-full (ReportsFull.cpp), which velmar-cli hands them to.
std::vector<Command> reportCommands()
{
    using namespace Qt::StringLiterals;
    return {
        {.name = u"group-list"_s,
         .forms = {{"group-list FILE.pdf [--group G]", "the numbered list of all subjects, or of one group, as PDF"}},
         .needs = Needs::Fonts,
         .valueOptions = {u"--group"_s}},
        {.name = u"chart"_s,
         .forms = {{"chart CODE FILE [--look screen|print]",
                    "the subject scored as score does, its profile chart as .png, .pdf\n"
                    "or .svg"}},
         .needs = Needs::Fonts,
         .valueOptions = {u"--look"_s}},
        {.name = u"couple-chart"_s,
         .forms = {{"couple-chart CODE1 CODE2 FILE [--look screen|print]",
                    "two subjects' profiles on one chart, the first black, the second\n"
                    "green"}},
         .needs = Needs::Fonts,
         .valueOptions = {u"--look"_s}},
        {.name = u"report"_s,
         .forms = {{"report CODE FILE.pdf | report --couple CODE1 CODE2 FILE.pdf",
                    "the one-page report as the chart screen prints it"}},
         .needs = Needs::Fonts,
         .flagOptions = {u"--couple"_s}},
        {.name = u"docx"_s,
         .forms = {{"docx CODE FILE.docx | docx --couple CODE1 CODE2 FILE.docx",
                    "the Word document as the chart screen exports it"}},
         .needs = Needs::Fonts,
         .flagOptions = {u"--couple"_s}},
    };
}

} // namespace velmar
