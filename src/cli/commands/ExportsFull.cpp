/*
 * Runs export for velmar-cli-full, and exportHandlers registers it under that name. With
 * --dictionary it only writes the variable dictionary. Otherwise it checks the one FILE's suffix,
 * reads the selection through readSelection and writes the results. After a successful write it
 * reports on stderr the subjects left undated, texts cut or repaired, and unreadable cells per
 * variable.
 */
#include "cli/commands/FullCommands.h"

#include "core/exports/ResultsExport.h"
#include "core/exports/StatisticsFiles.h"

#include <QFileInfo>
#include <QTextStream>

namespace velmar {

namespace {

int exportResults(Call &call)
{
    const QString dictionary = call.options.value(QStringLiteral("--dictionary"));
    if (call.options.contains(QStringLiteral("--dictionary"))) {
        // --dictionary must stand alone: any positional argument or any other option, such as
        // --from, is a usage error.
        if (!call.positional.isEmpty() || call.options.size() != 1 || dictionary.isEmpty())
            return usage(call, QStringLiteral("export: --dictionary FILE.csv|FILE.xlsx, alone"));
        QString error;
        // The int cast makes both branches of the conditional int.
        return ResultsExport::writeDictionary(dictionary, &error) ? int(CliDone) : reportUnwritten(call, dictionary, error);
    }
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("export: FILE (.csv, .xlsx, .sav or .dta) [--from DATE] [--to DATE] [--group G]"));
    const QString path = call.positional.first();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is lowered before comparing, so .CSV counts as csv; .sav and .dta are accepted
    // through StatisticsFiles::formatOf.
    if (suffix != u"csv" && suffix != u"xlsx" && !StatisticsFiles::formatOf(path))
        return usage(call, QStringLiteral("export: the file must end in .csv, .xlsx, .sav or .dta"));
    ResultsExport::Selection selection;
    // Any nonzero status from readSelection is returned unchanged.
    if (const int status = readSelection(call, QStringLiteral("export"), &selection))
        return status;
    QString error;
    ResultsExport::Outcome outcome;
    if (!ResultsExport::write(*call.store, path, &error, selection, &outcome))
        return reportUnwritten(call, path, error);
    // The counts are reported only after a successful write, and the exit stays CliDone whatever
    // they are.
    tellUndated(call, outcome.undated);
    if (outcome.cut > 0)
        call.err << QStringLiteral("%1 متن بلندتر از گنجايش يک خانه در اين قالب فايل بود و کوتاه شده نوشته شد")
                        .arg(outcome.cut)
                 << '\n';
    if (outcome.repaired > 0)
        call.err << QStringLiteral("%1 متن ذخيره شده بايت هاي نادرست داشت (UTF-8 نادرست، يا U+FFFE و U+FFFF) و به جاي هر دنباله نادرست «\uFFFD» (U+FFFD) نوشته شد")
                        .arg(outcome.repaired)
                 << '\n';
    // One line per variable, with its unreadable-cell count as the first argument and the variable
    // name as the second.
    for (const auto &[variable, cells] : std::as_const(outcome.unreadable))
        call.err << QStringLiteral("%1 مقدار متغير %2 خوانده نشد و گمشده سيستمي (system-missing) نوشته شد")
                        .arg(cells)
                        .arg(variable)
                 << '\n';
    return CliDone;
}

} // namespace

std::vector<CommandHandler> exportHandlers()
{
    return {{QStringLiteral("export"), &exportResults}};
}

} // namespace velmar
