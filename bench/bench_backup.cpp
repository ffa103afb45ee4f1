// Backup and restore of a 100,000-subject database, beside cp copying the same file.
#include "BenchData.h"
#include "core/store/Backup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace velmar;
using velmar::bench::populatedFolder;

namespace {

void BM_Backup(benchmark::State &state)
{
    DataStore store(populatedFolder());
    store.open();
    QTemporaryDir out;
    for (auto _ : state) {
        QString error;
        if (!backupDatabase(store, out.filePath(QStringLiteral("copy.mdbB")), {}, &error))
            state.SkipWithError("backup failed");
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Restore(benchmark::State &state)
{
    // A folder of its own, so the shared one stays as it was.
    QTemporaryDir folder;
    for (const QString &name : QDir(populatedFolder()).entryList(QDir::Files))
        QFile::copy(QDir(populatedFolder()).filePath(name), folder.filePath(name));
    DataStore store(folder.path());
    store.open();
    const QString backup = folder.filePath(QStringLiteral("saved.mdbB"));
    QString error;
    backupDatabase(store, backup, {}, &error);
    for (auto _ : state) {
        if (!store.open() || restoreDatabase(store, backup, QDateTime::currentDateTime(), {}).outcome
                                 != RestoreResult::Outcome::Restored)
            state.SkipWithError("restore failed");
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: cp copying the same file (and syncing it, as the backup does).
void BM_Cp(benchmark::State &state)
{
    const QString database = QDir(populatedFolder()).filePath(QStringLiteral("DBTARVO.mdb"));
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess cp;
        cp.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""),
                                        database, out.filePath(QStringLiteral("copy.mdb"))});
        if (!cp.waitForFinished(600000) || cp.exitCode() != 0)
            state.SkipWithError("cp failed");
    }
}
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VELMAR_BENCHMARK_MAIN()
