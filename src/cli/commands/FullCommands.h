#pragma once

#include "cli/commands/Commands.h"

namespace velmar {

// The handlers of the commands that draw, go online or read and write workbooks and statistics
// files: only velmar-cli-full links these files (FullMain.cpp joins them), and velmar-cli hands
// their commands over. Each group's rows stay in its own file (Commands.h).
std::vector<CommandHandler> answerFileHandlers(); // import, template
std::vector<CommandHandler> exportHandlers();     // export
std::vector<CommandHandler> reportHandlers();     // group-list, chart, couple-chart, report, docx, stats FILE.pdf
std::vector<CommandHandler> onlineHandlers();     // check-update, download

} // namespace velmar
