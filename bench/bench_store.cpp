// Opening the four database files, and selecting one subject by code, with 100,000 subjects.
#include "BenchData.h"
#include "store/DataStore.h"
#include "store/RecordSet.h"


#include <benchmark/benchmark.h>

using namespace velmar;
using velmar::bench::kSubjects;
using velmar::bench::populatedFolder;

namespace {

void BM_OpenFourFiles(benchmark::State &state)
{
    const QString folder = populatedFolder();
    for (auto _ : state) {
        DataStore store(folder);
        benchmark::DoNotOptimize(store.open());
    }
}
BENCHMARK(BM_OpenFourFiles)->Unit(benchmark::kMillisecond);

void BM_SelectSubjectByCode(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    RecordSet subjects(store, QStringLiteral("IDE"));
    int i = 0;
    for (auto _ : state) {
        const QString code = QString::number(1 + (i++ * 7919) % kSubjects);
        subjects.select(QStringLiteral("Code"), code);
        benchmark::DoNotOptimize(subjects.count());
        benchmark::DoNotOptimize(subjects.get(QStringLiteral("FName")));
    }
}
BENCHMARK(BM_SelectSubjectByCode)->Unit(benchmark::kMicrosecond);

// Opening a record set over the whole subjects table, as a screen does when it loads.
void BM_OpenWholeTable(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    for (auto _ : state) {
        RecordSet subjects(store, QStringLiteral("IDE"));
        benchmark::DoNotOptimize(subjects.count());
    }
}
BENCHMARK(BM_OpenWholeTable)->Unit(benchmark::kMicrosecond);

} // namespace

VELMAR_BENCHMARK_MAIN()
