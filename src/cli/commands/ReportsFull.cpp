/*
 * Draws subjects and the clinic's statistics into files for velmar-cli-full. Subject commands
 * first score each code with scoreFor against the norm table in use, then build a chart, a PDF
 * report or a Word document. report and docx share clientReport, which checks the arguments,
 * scores one or two subjects and hands them to a single or a couple writer. group-list lists
 * subjects from the store. stats prints the statistics through printStatistics, then writes them
 * as a PDF when a file is named.
 */
#include "cli/commands/FullCommands.h"

#include "base/Messages.h"
#include "core/reports/ClientReport.h"
#include "core/reports/ClinicStatisticsReport.h"
#include "core/reports/ProfileChart.h"
#include "core/reports/ReportLayouts.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "core/statistics/ClinicStatistics.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"

#include <QFileInfo>
#include <QTextStream>

#include <functional>

namespace velmar {

namespace {

int groupList(Call &call)
{
    // Exactly one positional is accepted, and it must end in .pdf in any case.
    if (call.positional.size() != 1 || !call.positional.first().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return usage(call, QStringLiteral("group-list: FILE.pdf [--group G]"));
    RecordSet subjects(*call.store, Tables::IDE);
    const QString group = call.options.value(QStringLiteral("--group"));
    // An empty --group lists every subject; otherwise selectFolded narrows the rows to that group.
    if (!group.isEmpty())
        subjects.selectFolded(Fields::Group, group);
    const QList<QStringList> listed = subjects.rows(ReportLayouts::groupListFields());
    // readFailed is checked after rows(), so a read failure is reported instead of an empty list
    // being drawn.
    if (subjects.readFailed())
        return dataError(call, Messages::readFailed(), subjects.lastError());
    ReportLayout report = ReportLayouts::groupListLayout();
    ReportLayouts::fillGroupList(report, listed, loadClinicData(*call.store, call.store->programFolder()));
    QString error;
    if (!writeReportPdf(report, call.positional.first(), &error))
        return reportUnwritten(call, call.positional.first(), error);
    return CliDone;
}

int drawChart(Call &call, const ProfileChart &chart, const QString &path)
{
    // --look defaults to print. Any value other than screen or print ends in usage before a file
    // is written.
    const QString look = call.options.value(QStringLiteral("--look"), QStringLiteral("print"));
    if (look != u"print" && look != u"screen")
        return usage(call, QStringLiteral("--look takes screen or print"));
    const ChartStyle style{look == u"print" ? ChartLook::Print : ChartLook::Screen, true, true};
    QString error;
    if (!writeChartFile(chart, style, path, &error))
        return reportUnwritten(call, path, error);
    return CliDone;
}

bool isChartFile(const QString &path)
{
    // The suffix is lowered first, so "Chart.SVG" counts as a chart file.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"png" || suffix == u"pdf" || suffix == u"svg";
}

int chart(Call &call)
{
    if (call.positional.size() != 2 || !isChartFile(call.positional.at(1)))
        return usage(call, QStringLiteral("chart: CODE FILE.png|.pdf|.svg [--look screen|print]"));
    SubjectScoring scored;
    // scoreFor has already reported any scoring failure, and its status is returned unchanged.
    if (const int status = scoreFor(call, call.positional.at(0), NormTable::load(*call.store), &scored))
        return status;
    return drawChart(call, ClientReport::chartOf(scored), call.positional.at(1));
}

int coupleChart(Call &call)
{
    if (call.positional.size() != 3 || !isChartFile(call.positional.at(2)))
        return usage(call, QStringLiteral("couple-chart: CODE1 CODE2 FILE.png|.pdf|.svg [--look screen|print]"));
    // The norm table is loaded once, so both subjects are scored against the same table.
    const NormTable norms = NormTable::load(*call.store);
    SubjectScoring first, second;
    if (const int status = scoreFor(call, call.positional.at(0), norms, &first))
        return status;
    if (const int status = scoreFor(call, call.positional.at(1), norms, &second))
        return status;
    return drawChart(call, ClientReport::coupleChartOf(first, second), call.positional.at(2));
}

// The subjects of report and docx: one, or two with --couple; then the output file.
int clientReport(Call &call, const QString &suffix,
                 const std::function<int(const SubjectScoring &, const QString &)> &single,
                 const std::function<int(const SubjectScoring &, const SubjectScoring &, const QString &)> &couple)
{
    const bool isCouple = call.flags.contains(QStringLiteral("--couple"));
    // The output file is always the last positional: "report A out.pdf" has 2 and "report --couple
    // A B out.pdf" has 3. Its suffix check ignores case.
    const qsizetype expected = isCouple ? 3 : 2;
    if (call.positional.size() != expected || !call.positional.last().endsWith(suffix, Qt::CaseInsensitive))
        return usage(call, QStringLiteral("CODE FILE%1 | --couple CODE1 CODE2 FILE%1").arg(suffix));
    const NormTable norms = NormTable::load(*call.store);
    SubjectScoring first, second;
    if (const int status = scoreFor(call, call.positional.at(0), norms, &first))
        return status;
    // In single mode the second subject is never scored. With --couple, a failure on the first
    // code stops before the second is read.
    if (!isCouple)
        return single(first, call.positional.last());
    if (const int status = scoreFor(call, call.positional.at(1), norms, &second))
        return status;
    return couple(first, second, call.positional.last());
}

int report(Call &call)
{
    // Clinic data is read once and shared by the single and couple writers.
    const ClinicData clinic = loadClinicData(*call.store, call.store->programFolder());
    const auto write = [&call](const ReportLayout &layout, const QString &path) {
        QString error;
        return writeReportPdf(layout, path, &error) ? int(CliDone) : reportUnwritten(call, path, error);
    };
    return clientReport(
        call, QStringLiteral(".pdf"),
        [&](const SubjectScoring &subject, const QString &path) {
            QString saved;
            // The single report includes the subject's saved interpretation, and no file is
            // written if it cannot be read. The couple report reads no saved interpretation.
            if (const int status = savedInterpretation(call, subject.code, &saved))
                return status;
            return write(ClientReport::profile(subject, saved, clinic), path);
        },
        [&](const SubjectScoring &first, const SubjectScoring &second, const QString &path) {
            // The couple report is built from the couple chart and the two descriptions joined by
            // coupleDescription.
            return write(ClientReport::couple(ClientReport::coupleChartOf(first, second),
                                              coupleDescription(first.description, second.description), clinic),
                         path);
        });
}

int document(Call &call)
{
    const auto write = [&call](const QString &code, const ProfileChart &chart, const QString &text, const QString &path) {
        QString error;
        // exportDocument gets the program folder along with the code, chart, text and path. Its
        // error text is reported through reportUnwritten.
        return ClientReport::exportDocument(call.store->programFolder(), code, chart, text, path, &error)
                   ? int(CliDone)
                   : reportUnwritten(call, path, error);
    };
    return clientReport(
        call, QStringLiteral(".docx"),
        [&](const SubjectScoring &subject, const QString &path) {
            QString saved;
            if (const int status = savedInterpretation(call, subject.code, &saved))
                return status;
            // As with report, the single document carries the saved interpretation, joined with
            // the subject's description by documentText.
            return write(subject.code, ClientReport::chartOf(subject),
                         ClientReport::documentText(subject.description, saved), path);
        },
        [&](const SubjectScoring &first, const SubjectScoring &second, const QString &path) {
            // The couple document passes the second subject's code to write.
            return write(second.code, ClientReport::coupleChartOf(first, second),
                         ClientReport::coupleDocumentText(coupleDescription(first.description, second.description)),
                         path);
        });
}

// stats FILE.pdf: the statistics as stats prints them, then as a report with histograms.
int statisticsReport(Call &call)
{
    ClinicStatistics statistics;
    // printStatistics checks the arguments, prints the statistics and fills statistics. A failure
    // there stops before any PDF work.
    if (const int status = printStatistics(call, &statistics))
        return status;
    const QString pdf = call.positional.value(0);
    // Without a file name, the command stops after printing, just as the statistics handler in
    // Norms.cpp does.
    if (pdf.isEmpty())
        return CliDone;
    const NormTable norms = NormTable::load(*call.store);
    // The norm table in use is read for the report, and a failed read stops before the file is
    // written.
    if (norms.readFailed())
        return dataError(call, Messages::readFailed(), norms.error());
    const ClinicData clinic = loadClinicData(*call.store, call.folder);
    QString error;
    // The selection options are passed to sampleDescription as given, including empty ones, to
    // describe the sample in the report.
    const QString sampleText = sampleDescription(call.options.value(QStringLiteral("--group")),
                                                 call.options.value(QStringLiteral("--from")),
                                                 call.options.value(QStringLiteral("--to")));
    const ClinicStatisticsReport report(statistics, norms, clinic.name, sampleText);
    if (!report.writePdf(pdf, &error))
        return reportUnwritten(call, pdf, error);
    return CliDone;
}

} // namespace

std::vector<CommandHandler> reportHandlers()
{
    // stats maps to statisticsReport here, so in velmar-cli-full "stats FILE.pdf" also writes the
    // PDF.
    return {{QStringLiteral("group-list"), &groupList}, {QStringLiteral("chart"), &chart},
            {QStringLiteral("couple-chart"), &coupleChart}, {QStringLiteral("report"), &report},
            {QStringLiteral("docx"), &document}, {QStringLiteral("stats"), &statisticsReport}};
}

} // namespace velmar
