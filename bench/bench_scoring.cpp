// Choosing a subject (raw scores stored, T scores looked up) and exporting every subject, with
// 100,000 subjects on file; the export beside sqlite3 -csv dumping the same rows, and as the
// statistics packages' files.
#include "BenchData.h"
#include "core/exports/ResultsExport.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "core/store/RecordSet.h"
#include "core/store/SharedDatabase.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace velmar;
using velmar::bench::kSubjects;
using velmar::bench::populatedFolder;

namespace {

// The scoring service: answers read, raw scores stored (a synced write), T scores looked up.
void chooseSubjects(benchmark::State &state, DataStore &store)
{
    const NormTable norms = NormTable::load(store);
    int i = 0;
    for (auto _ : state) {
        const QString code = QString::number(1 + (i++ * 7919) % kSubjects);
        if (scoreSubject(store, norms, code).rawStore != SubjectScoring::RawStore::Stored)
            state.SkipWithError("not stored");
    }
}

void BM_ChooseSubject(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    chooseSubjects(state, store);
}
BENCHMARK(BM_ChooseSubject)->Unit(benchmark::kMillisecond);

// The same on the shared database: VELMAR_BENCH_DATABASE names an empty PostgreSQL database
// that `velmar-cli database init` made (bench/bench-shared.sh does both); the folder's
// subjects are copied in first. Skipped without it.
void BM_ChooseSubjectShared(benchmark::State &state)
{
    const QString url = qEnvironmentVariable("VELMAR_BENCH_DATABASE");
    if (url.isEmpty()) {
        state.SkipWithError("VELMAR_BENCH_DATABASE not set");
        return;
    }
    DataStore files(populatedFolder());
    files.open();
    DataStore store(populatedFolder());
    store.chooseDatabase(url);
    if (!store.open()) {
        state.SkipWithError(qPrintable(store.errorMessage()));
        return;
    }
    if (RecordSet(store, Tables::IDE).isEmpty()
        && copyIntoSharedDatabase(files, store.connection(StoreFile::Subjects)).status != SharedCopy::Status::Copied) {
        state.SkipWithError("database copy failed");
        return;
    }
    chooseSubjects(state, store);
}
BENCHMARK(BM_ChooseSubjectShared)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    QTemporaryDir out;
    for (auto _ : state) {
        QString error;
        if (!ResultsExport::write(store, out.filePath(QStringLiteral("x.csv")), &error))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows as .sav or .dta: read twice (sized, then written), every cell converted.
void BM_ExportStatistics(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    QTemporaryDir out;
    const QString name = state.range(0) == 0 ? QStringLiteral("x.sav") : QStringLiteral("x.dta");
    for (auto _ : state) {
        QString error;
        if (!ResultsExport::write(store, out.filePath(name), &error))
            state.SkipWithError("export failed");
    }
    state.SetLabel(name.toStdString());
}
BENCHMARK(BM_ExportStatistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the sqlite3 shell dumping the same joined rows as CSV (no T look-up).
void BM_Sqlite3CsvDump(benchmark::State &state)
{
    const QString database = QDir(populatedFolder()).filePath(QStringLiteral("DBTARVO.mdb"));
    QStringList items;
    for (int item = 1; item <= 60; ++item)
        items << QStringLiteral("a.\"%1\"").arg(item);
    const QString sql = QStringLiteral(
        "SELECT i.Code, i.FName, i.LName, i.Sen, i.Jens, i.Taahol, i.Tahsil, i.\"Group\", i.Date, i.Time, %1, "
        "i.N, i.E, i.O, i.A, i.C FROM IDE i LEFT JOIN Answer a ON a.rowid = "
        "(SELECT MIN(b.rowid) FROM Answer b WHERE b.Code = i.Code COLLATE NOCASE) ORDER BY i.rowid")
                            .arg(items.join(u','));
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess sqlite;
        sqlite.setStandardOutputFile(out.filePath(QStringLiteral("dump.csv")));
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"), database, sql});
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(BM_Sqlite3CsvDump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

VELMAR_BENCHMARK_MAIN()
