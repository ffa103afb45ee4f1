// The group list of 10,000 subjects written as PDF; the lookup grid shown and filtered with
// 100,000 subjects on file (counted, and its first screenful read).
#include "base/FontMap.h"
#include "BenchData.h"
#include "core/reports/ClientReport.h"
#include "core/reports/Interpretation.h"
#include "core/reports/ProfileChart.h"
#include "core/reports/ReportLayouts.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/SubjectScoring.h"
#include "core/settings/ClinicDetails.h"
#include "core/store/RecordSet.h"
#include "core/subjects/SubjectTableModel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace velmar;
using velmar::bench::populatedFolder;

namespace {

// A couple chart: two lists of five T scores and an empty last field. Its first list is reused as
// benchSubject's T scores.
const ProfileChart kCouple{ChartKind::Couple,
                           {QStringLiteral("62"), QStringLiteral("48"), QStringLiteral("55"), QStringLiteral("31"),
                            QStringLiteral("70")},
                           {QStringLiteral("45"), QStringLiteral("51"), QStringLiteral("40"), QStringLiteral("66"),
                            QStringLiteral("58")},
                           {}};

void BM_ChartIntoImage(benchmark::State &state)
{
    // The image is sized for the chart kind and reused, so each iteration draws over the last one.
    QImage image(Chart::pixelSize(kCouple.kind), QImage::Format_RGB32);
    for (auto _ : state) {
        // A new painter each iteration, so the 1/15 scale below applies once per draw and does not
        // compound.
        QPainter painter(&image);
        painter.scale(1.0 / 15, 1.0 / 15);
        // The screen look is used here, while the PDF benchmark below uses the print look.
        Chart::paint(painter, kCouple, {ChartLook::Screen, true, true});
    }
}
BENCHMARK(BM_ChartIntoImage)->Unit(benchmark::kMillisecond);

void BM_ChartIntoPdf(benchmark::State &state)
{
    QTemporaryDir out;
    for (auto _ : state) {
        QString error;
        // The same c.pdf is overwritten on every iteration.
        if (!writeChartFile(kCouple, {ChartLook::Print, true, true}, out.filePath(QStringLiteral("c.pdf")), &error))
            state.SkipWithError("pdf failed");
    }
}
BENCHMARK(BM_ChartIntoPdf)->Unit(benchmark::kMillisecond);

void BM_NewInterpretation(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Interpretation::build(kCouple.profile));
}
BENCHMARK(BM_NewInterpretation)->Unit(benchmark::kMicrosecond);

// One fixed subject shared by the report benchmarks, with five raw scores of 24 each.
SubjectScoring benchSubject()
{
    SubjectScoring subject;
    subject.code = QStringLiteral("1");
    subject.subject = {QStringLiteral("1"), QStringLiteral("مريم"), QStringLiteral("احمدي"), QStringLiteral("زن"),
                       QStringLiteral("34"), QStringLiteral("متأهل"), QStringLiteral("کارشناسي"), QStringLiteral("B"),
                       QStringLiteral("1403/01/06"), QStringLiteral("09:05:07")};
    subject.t = kCouple.profile;
    subject.raw = QStringList(5, QStringLiteral("24"));
    subject.description = descriptionLine(subject.subject);
    return subject;
}

void BM_ReportPdf(benchmark::State &state)
{
    const SubjectScoring subject = benchSubject();
    // Built once outside the loop, so the loop times only building and writing the report.
    const QString interpretation = Interpretation::build(subject.t);
    QTemporaryDir out;
    for (auto _ : state) {
        QString error;
        if (!writeReportPdf(ClientReport::profile(subject, interpretation, {}), out.filePath(QStringLiteral("r.pdf")), &error))
            state.SkipWithError("pdf failed");
    }
}
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);

// A clinic printing a cohort: 1,000 reports, one after the other, into one folder.
void BM_ThousandReports(benchmark::State &state)
{
    const SubjectScoring subject = benchSubject();
    const QString interpretation = Interpretation::build(subject.t);
    QTemporaryDir out;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            QString error;
            if (!writeReportPdf(ClientReport::profile(subject, interpretation, {}),
                                out.filePath(QStringLiteral("r%1.pdf").arg(i)), &error))
                state.SkipWithError("pdf failed");
        }
    }
}
BENCHMARK(BM_ThousandReports)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WordDocument(benchmark::State &state)
{
    const SubjectScoring subject = benchSubject();
    // The document text is built once; the loop times only the export.
    const QString text = ClientReport::documentText(subject.description, Interpretation::build(subject.t));
    QTemporaryDir out;
    for (auto _ : state) {
        QString error;
        // Exported as a single chart, using the subject's T and raw scores.
        if (!ClientReport::exportDocument(out.path(), subject.code, {ChartKind::Single, subject.t, {}, subject.raw}, text,
                                          out.filePath(QStringLiteral("d.docx")), &error))
            state.SkipWithError("docx failed");
    }
}
BENCHMARK(BM_WordDocument)->Unit(benchmark::kMillisecond);

void BM_GroupListPdf10000(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    const QList<QStringList> subjects =
        RecordSet(store, QStringLiteral("IDE")).rows(ReportLayouts::groupListFields()).mid(0, 10000);
    QTemporaryDir out;
    for (auto _ : state) {
        // The layout is rebuilt each iteration, so each fill starts from an empty group list.
        ReportLayout report = ReportLayouts::groupListLayout();
        ReportLayouts::fillGroupList(report, subjects, loadClinicData(store, populatedFolder()));
        QString error;
        if (!writeReportPdf(report, out.filePath(QStringLiteral("list.pdf")), &error))
            state.SkipWithError("pdf failed");
    }
}
// Only two iterations, because each one writes 10,000 rows to PDF.
BENCHMARK(BM_GroupListPdf10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LookupGridFill(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    RecordSet subjects(store, QStringLiteral("IDE"));
    SubjectTableModel model;
    for (auto _ : state) {
        // Reloads the whole subjects table on every pass.
        subjects.refresh();
        model.show(subjects);
        // Reading row 30, column 3 makes the model produce a cell from the first screenful.
        benchmark::DoNotOptimize(model.data(model.index(30, 3), Qt::DisplayRole));
    }
}
BENCHMARK(BM_LookupGridFill)->Unit(benchmark::kMillisecond);

void BM_LookupGridFilterByGroup(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    RecordSet subjects(store, QStringLiteral("IDE"));
    SubjectTableModel model;
    for (auto _ : state) {
        // Group B holds the codes with i%7 == 1 (1, 8, 15, ...), which is 14,286 of the 100,000
        // rows, so row 30 exists.
        subjects.select(QStringLiteral("Group"), QStringLiteral("B"));
        model.show(subjects);
        benchmark::DoNotOptimize(model.data(model.index(30, 3), Qt::DisplayRole));
    }
}
BENCHMARK(BM_LookupGridFilterByGroup)->Unit(benchmark::kMillisecond);

void BM_LookupGridFilterByLastName(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    RecordSet subjects(store, QStringLiteral("IDE"));
    SubjectTableModel model;
    int i = 0;
    for (auto _ : state) {
        // (i*7919)%100000 + 1 gives 1, 7920, 15839, and so on. 7919 shares no factor with 100000,
        // so no last name repeats within 100,000 passes. Each last name is unique, so the filter
        // leaves one row, which is read at index 0.
        subjects.select(QStringLiteral("LName"), QStringLiteral("خانواده %1").arg(1 + (i++ * 7919) % 100000));
        model.show(subjects);
        benchmark::DoNotOptimize(model.data(model.index(0, 3), Qt::DisplayRole));
    }
}
BENCHMARK(BM_LookupGridFilterByLastName)->Unit(benchmark::kMicrosecond);

} // namespace

// A main of its own instead of the shared macro, because drawing reports needs a QGuiApplication.
int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller chose one, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // reports draw with fonts
    // Font substitutions are installed after the application exists and before any benchmark draws
    // text.
    installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
