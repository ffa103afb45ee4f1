/*
 * Declares the help rows for check-update and download. Both need the network and no data store.
 * Neither row names a handler, so running them depends on onlineHandlers in OnlineFull.cpp. The
 * help text states the exit statuses the handlers give: 3 for an unreadable version file, and 130
 * or 143 for a download stopped by a signal.
 */
#include "cli/commands/Commands.h"

namespace velmar {

// Run by velmar-cli-full (OnlineFull.cpp), which velmar-cli hands them to.
std::vector<Command> onlineCommands()
{
    using namespace Qt::StringLiterals;
    return {
        {.name = u"check-update"_s,
         .forms = {{"check-update [--json]", "whether the maker's site holds a newer version (3: the version\n"
                                             "file cannot be fetched)"}},
         .needs = Needs::Network,
         .needsData = false,
         .flagOptions = {u"--json"_s}},
        {.name = u"download"_s,
         .forms = {{"download URL FILE", "downloads URL into FILE, progress on stderr; FILE appears only\n"
                                         "when whole. A download that is cut, that gets fewer than 1,024\n"
                                         "bytes in 30 s, or that an interrupt or SIGTERM stops (130 or\n"
                                         "143) leaves no FILE; when the server names the file by an ETag\n"
                                         "or a date, what came (with a .validator) as FILE.part-… is kept\n"
                                         "so that the next download can resume"}},
         .needs = Needs::Network,
         .needsData = false},
    };
}

} // namespace velmar
