/*
 * Runs the norms and stats commands against the store that call carries. norms picks a subcommand
 * from its first positional word (import, show, export, history, use or derive), but first rejects
 * options that belong to another subcommand. derive and stats both draw the clinic's sample
 * through clinicSample, which reads the --group/--from/--to selection and then the sample itself.
 * printStatistics is shared: the statistics handler here only prints, while the velmar-cli-full
 * handler calls the same function and then writes the PDF from the ClinicStatistics it fills.
 * normsCommands supplies each command's help forms, options and handler.
 */
#include "cli/commands/Commands.h"

#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "core/scoring/NormTable.h"
#include "core/statistics/ClinicStatistics.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

namespace velmar {

namespace {

// The clinic's sample for stats and norms derive; a status when it cannot be had.
int clinicSample(Call &call, const QString &command, ClinicSample *sample)
{
    // readSelection is given the command name, and any nonzero status it returns is passed on
    // unchanged. Callers here and in printStatistics therefore test for nonzero and go on only on
    // CliDone.
    ResultsExport::Selection selection;
    if (const int status = readSelection(call, command, &selection))
        return status;
    QString error;
    if (!readClinicSample(*call.store, selection, sample, &error))
        return dataError(call, Messages::readFailed(), error);
    // sample->undated goes to tellUndated before success is returned, so both stats and norms
    // derive report it.
    tellUndated(call, sample->undated);
    return CliDone;
}

// velmar-cli hands stats FILE.pdf over: velmar-cli-full's handler writes the report as well.
int statistics(Call &call)
{
    // This local ClinicStatistics exists only because printStatistics needs somewhere to fill; the
    // handler drops it after printing.
    ClinicStatistics statistics;
    return printStatistics(call, &statistics);
}

int deriveClinicNorms(Call &call)
{
    // --source is trimmed, so a value of only spaces counts as missing and leads to the usage
    // message.
    const QString text = call.options.value(QStringLiteral("--source")).trimmed();
    bool whole = true;
    // Without --min, whole stays true and kDefaultNormMinimum is used. With it, the value must
    // parse as a whole number of 2 or more, so "--min 1" and "--min ten" both end in the usage
    // message.
    const int minimum = call.options.contains(QStringLiteral("--min"))
                            ? asciiDigits(call.options.value(QStringLiteral("--min"))).toInt(&whole)
                            : kDefaultNormMinimum;
    if (text.isEmpty() || !whole || minimum < 2)
        return usage(call, QStringLiteral("norms derive: --source TEXT [--min N, 2 or more] [--group G] [--from DATE] "
                                              "[--to DATE] [--dry-run FILE.csv]"));
    ClinicSample sample;
    if (const int status = clinicSample(call, QStringLiteral("norms derive"), &sample))
        return status;
    QString problem;
    // deriveNorms may refuse, for instance when a sex has too few subjects, and problem then holds
    // the reason that refuse prints.
    const std::optional<DerivedNorms> derived = deriveNorms(sample, minimum, &problem);
    if (!derived)
        return refuse(call.err, problem);
    // The source text is built once from the user's text and today's date. It is used both for the
    // dry-run print and for the stored table.
    const QString source = derived->source(text, QDate::currentDate());
    // --dry-run only writes the derived table to the named CSV and prints its source. Nothing is
    // loaded into the store, so the table in use stays as it was.
    if (call.options.contains(QStringLiteral("--dry-run"))) {
        const QString path = call.options.value(QStringLiteral("--dry-run"));
        QString error;
        if (!writeDerivedNorms(*derived, path, &error))
            return reportUnwritten(call, path, error);
        call.out << source << '\n';
        return CliDone;
    }
    bool refused = false;
    // refused tells apart a refusal the loader reports, which goes out through refuse, from a
    // storage failure, which is reported as norms not saved.
    if (!loadDerivedNorms(*call.store, *derived, source, QDateTime::currentDateTime(), &refused, &problem))
        return refused ? refuse(call.err, problem) : dataError(call, Messages::normsNotSaved(), problem);
    // The note printed is built with provisional set to false, from the source just stored.
    call.out << NormSource{source, false}.note() << '\n';
    return CliDone;
}

// The history of norm tables: number, "*" for the one in use (else "-"), when it was made, its
// rows and its source, a line each; or as JSON.
int normsHistory(Call &call)
{
    // A failed read of the history is reported before anything is printed, so no partial listing
    // appears.
    QList<NormHistory::Entry> entries;
    QString error;
    if (!NormHistory::list(*call.store, &entries, &error))
        return dataError(call, Messages::readFailed(), error);
    QJsonArray rows;
    for (const NormHistory::Entry &e : std::as_const(entries)) {
        const QString note = NormSource{e.table.source, e.table.provisional}.note();
        // In JSON mode an empty made time becomes null, and the rows are gathered to print as one
        // compact array after the loop. In text mode each entry is one tab-separated line.
        if (call.flags.contains(QStringLiteral("--json")))
            rows.append(QJsonObject{{QStringLiteral("number"), e.number},
                                    {QStringLiteral("inUse"), e.inUse},
                                    {QStringLiteral("made"), e.made.isEmpty() ? QJsonValue() : QJsonValue(e.made)},
                                    {QStringLiteral("rows"), int(e.table.rows.size())},
                                    {QStringLiteral("source"), e.table.source},
                                    {QStringLiteral("provisional"), e.table.provisional}});
        else
            call.out << e.number << '\t' << (e.inUse ? "*" : "-") << '\t' << e.madeText() << '\t' << e.table.rows.size()
                     << '\t' << note << '\n';
    }
    // The array is printed even when empty, so --json with no tables gives [].
    if (call.flags.contains(QStringLiteral("--json")))
        call.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << '\n';
    return CliDone;
}

int useNorms(Call &call)
{
    // The number must be a whole number of 1 or more; "0" or "x" ends in usage before the store is
    // touched.
    bool whole = false;
    const int number = asciiDigits(call.positional.at(1)).toInt(&whole);
    if (!whole || number < 1)
        return usage(call, QStringLiteral("norms use: N, a number that norms history lists"));
    QString error;
    // Only Done goes on. NoSuchTable is a refusal that names the number and leaves the table in
    // use untouched; Failed is a storage error.
    switch (NormHistory::use(*call.store, number, &error)) {
    case NormHistory::Use::NoSuchTable:
        return refuse(call.err, QStringLiteral("جدول هنجار شماره %1 در فهرست جدول هاي هنجار نيست؛ جدول در حال استفاده "
                                               "دست نخورد.")
                                    .arg(number));
    case NormHistory::Use::Failed:
        return dataError(call, Messages::normsNotSaved(), error);
    case NormHistory::Use::Done:
        break;
    }
    // The table is loaded again after the switch, so the note printed is that of the table now in
    // use.
    call.out << NormTable::load(*call.store).source().note() << '\n';
    return CliDone;
}

int norms(Call &call)
{
    const QString what = call.positional.value(0);
    // Options of derive are checked for every other subcommand first. "norms show --min 5"
    // therefore gets "norms: --min belongs to norms derive" instead of running.
    for (const char *option : {"--min", "--group", "--from", "--to", "--dry-run"})
        if (what != u"derive" && call.options.contains(QString::fromLatin1(option)))
            return usage(call, QStringLiteral("norms: %1 belongs to norms derive").arg(QString::fromLatin1(option)));
    // In the same way, --json is accepted only with history.
    if (what != u"history" && call.flags.contains(QStringLiteral("--json")))
        return usage(call, QStringLiteral("norms: --json belongs to norms history"));
    // Each subcommand matches only with its exact count of positionals, the subcommand word
    // included. Any other shape falls through to the combined usage message at the end.
    if (what == u"history" && call.positional.size() == 1)
        return normsHistory(call);
    if (what == u"use" && call.positional.size() == 2)
        return useNorms(call);
    if (what == u"import" && call.positional.size() == 2) {
        // The option table only parses --source, so import checks here that it was given.
        if (!call.options.contains(QStringLiteral("--source")))
            return usage(call, QStringLiteral("norms import: FILE.csv --source TEXT"));
        bool refused = false;
        QString problem;
        // On success import prints nothing and returns CliDone.
        if (importNorms(*call.store, call.positional.at(1), call.options.value(QStringLiteral("--source")),
                        QDateTime::currentDateTime(), &refused, &problem))
            return CliDone;
        return refused ? refuse(call.err, problem) : dataError(call, Messages::normsNotSaved(), problem);
    }
    if (what == u"export" && call.positional.size() == 2) {
        QString error;
        // int(CliDone) gives both branches of the conditional the type int.
        return exportNorms(*call.store, call.positional.at(1), &error) ? int(CliDone)
                                                                        : reportUnwritten(call, call.positional.at(1), error);
    }
    if (what == u"show" && call.positional.size() == 1) {
        const NormTable table = NormTable::load(*call.store);
        // A failed read of the table in use is reported before its note or rows are printed.
        if (table.readFailed())
            return dataError(call, Messages::readFailed(), table.error());
        call.out << table.source().note() << '\n';
        // show prints exactly what export would write. The table goes to norms.csv in a temporary
        // directory, which is removed when scratch goes out of scope, and the file is read back to
        // standard output.
        QTemporaryDir scratch;
        QString error;
        const QString path = scratch.filePath(QStringLiteral("norms.csv"));
        if (!exportNorms(*call.store, path, &error))
            return dataError(call, Messages::readFailed(), error);
        QFile written(path);
        written.open(QIODevice::ReadOnly);
        call.out << QString::fromUtf8(written.readAll());
        return CliDone;
    }
    // derive takes no positional beyond its name; deriveClinicNorms checks its options.
    if (what == u"derive" && call.positional.size() == 1)
        return deriveClinicNorms(call);
    return usage(call, QStringLiteral("norms: import FILE.csv --source TEXT | show | export FILE.csv | history | use N | "
                                      "derive --source TEXT"));
}

} // namespace

int printStatistics(Call &call, ClinicStatistics *statistics)
{
    // At most one positional is accepted, and if present its suffix must be pdf in any case.
    // "stats out.PDF" passes and "stats out.txt" ends in usage; the PDF itself is not written
    // here.
    const QString pdf = call.positional.value(0);
    if (call.positional.size() > 1 || (!pdf.isEmpty() && QFileInfo(pdf).suffix().toLower() != u"pdf"))
        return usage(call, QStringLiteral("stats: [--group G] [--from DATE] [--to DATE] [--json] [FILE.pdf]"));
    ClinicSample sample;
    // The sample uses the same selection options as norms derive.
    if (const int status = clinicSample(call, QStringLiteral("stats"), &sample))
        return status;
    *statistics = clinicStatistics(sample);
    // The figures are stored into *statistics before printing, so a caller can reuse them for the
    // PDF. --json prints them as one compact object; otherwise they go out as text.
    if (call.flags.contains(QStringLiteral("--json")))
        call.out << QString::fromUtf8(QJsonDocument(statisticsJson(*statistics)).toJson(QJsonDocument::Compact)) << '\n';
    else
        call.out << statisticsText(*statistics);
    return CliDone;
}

// Each row gives a command's name, help forms, handler and which options take a value or stand
// alone. norms parses the derive options as values for every subcommand, and norms() then rejects
// them outside derive. stats asks for FontsForPdf.
std::vector<Command> normsCommands()
{
    using namespace Qt::StringLiterals;
    return {
        {.name = u"norms"_s,
         .forms = {{"norms import FILE.csv --source TEXT | norms show | norms export FILE.csv",
                    "the clinic's own norm table (header\n"
                    "Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF, raw scores 0..48 once each,\n"
                    "T scores whole numbers from -100 to 200: an optional '-' and 1 to\n"
                    "3 digits; a file of at most 1 MB) with its source, or the table in\n"
                    "use"},
                   {"norms derive --source TEXT [--min N] [--group G] [--from DATE] [--to DATE] [--dry-run FILE.csv]",
                    "norms from the clinic's own clients (as stats chooses them),\n"
                    "T = 50 + 10 (raw - mean) / SD per sex, rounded halves away from\n"
                    "zero; refused (1) with fewer than N (100) of either sex.\n"
                    "--dry-run writes the table and loads nothing"},
                   {"norms history [--json] | norms use N",
                    "every norm table the clinic has used, kept in the subjects\n"
                    "database (backups carry it): number, * for the one in use, when\n"
                    "it was made, rows, source; use N puts table N in use again\n"
                    "(1: no such number)"}},
         .run = &norms,
         .valueOptions = {u"--source"_s, u"--min"_s, u"--group"_s, u"--from"_s, u"--to"_s, u"--dry-run"_s},
         .flagOptions = {u"--json"_s}},
        {.name = u"stats"_s,
         .forms = {{"stats [--group G] [--from DATE] [--to DATE] [--json] [FILE.pdf]",
                    "the inventory among the clinic's clients: subjects with 60\n"
                    "answers and no validity warning; per factor n, mean and SD, by\n"
                    "sex, Cronbach's alpha, each item's mean and corrected item-total\n"
                    "correlation (weak ones marked); FILE.pdf also writes them as a\n"
                    "report with histograms"}},
         .run = &statistics,
         .needs = Needs::FontsForPdf,
         .valueOptions = {u"--group"_s, u"--from"_s, u"--to"_s},
         .flagOptions = {u"--json"_s}},
    };
}

} // namespace velmar
