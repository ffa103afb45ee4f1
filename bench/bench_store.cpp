// Opening the four database files, and selecting one subject by code, with 100,000 subjects;
// registering while another copy of the program registers too.
#include "BenchData.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"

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

// Registration with a proposed code, each synced to disk, by one writer and by two at once on
// one folder, each with its own connection as two copies of the program have. The second writer
// waits its turn; a registration that fails stops the run with its error.
void BM_RegisterWhileAnotherWriterDoes(benchmark::State &state)
{
    static QTemporaryDir folder;
    static const bool created = [] {
        DataStore store(folder.path());
        return store.open();
    }();
    DataStore store(folder.path());
    if (!created || !store.open()) {
        state.SkipWithError("cannot open the data files");
        return;
    }
    const SubjectDetails details{{}, QStringLiteral("مريم"), QStringLiteral("احمدي"), QStringLiteral("زن"),
                                 QStringLiteral("34"), QStringLiteral("متأهل"), QStringLiteral("کارشناسي"),
                                 QStringLiteral("B"), QStringLiteral("1403/01/06"), QStringLiteral("09:05:07")};
    for (auto _ : state) {
        const RegistrationResult result = registerSubject(store, details, CodeSource::ProposeNext);
        if (!result.stored()) {
            state.SkipWithError(qPrintable(result.problem ? result.problem->message : result.error));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterWhileAnotherWriterDoes)->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

VELMAR_BENCHMARK_MAIN()
