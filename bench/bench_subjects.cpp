// Proposing the next code, and registering a subject, with 100,000 subjects on file.
#include "BenchData.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"

using namespace velmar;
using velmar::bench::populatedFolder;

namespace {

void BM_ProposeNextCode(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    RecordSet lookup(store, QStringLiteral("IDE"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ProposeNextCode(lookup));
}
BENCHMARK(BM_ProposeNextCode)->Unit(benchmark::kMicrosecond);

// Checks and the two-row write, as the save button runs them (each write is synced to disk).
void BM_RegisterSubject(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    RecordSet lookup(store, QStringLiteral("IDE"));
    SubjectDetails details{{}, QStringLiteral("مريم"), QStringLiteral("احمدي"), QStringLiteral("زن"),
                           QStringLiteral("34"), QStringLiteral("متأهل"), QStringLiteral("کارشناسي"),
                           QStringLiteral("B"), QStringLiteral("1403/01/06"), QStringLiteral("09:05:07")};
    for (auto _ : state) {
        details.code = ProposeNextCode(lookup);
        if (checkRegistration(details, lookup))
            state.SkipWithError("refused");
        if (!registerSubject(store, details).stored())
            state.SkipWithError("not stored");
    }
}
BENCHMARK(BM_RegisterSubject)->Unit(benchmark::kMillisecond);

} // namespace

VELMAR_BENCHMARK_MAIN()
