// Opening the four database files, and selecting one subject by code, with 100,000 subjects.
#include "store/DataStore.h"
#include "store/RecordSet.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velmar;

namespace {

constexpr int kSubjects = 100000;

// One program folder holding kSubjects subjects with their answers rows, made once.
const QString &populatedFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        DataStore store(dir.path());
        if (!store.open())
            qFatal("%s", qPrintable(store.errorMessage()));
        QSqlDatabase db = store.connection(StoreFile::Subjects);
        Transaction transaction(db);
        QSqlQuery subject(db);
        subject.prepare(QStringLiteral("INSERT INTO IDE (Code, FName, LName, Jens, \"Group\") VALUES (?, ?, ?, ?, ?)"));
        QSqlQuery answers(db);
        answers.prepare(QStringLiteral("INSERT INTO Answer (Code) VALUES (?)"));
        for (int i = 1; i <= kSubjects; ++i) {
            const QString code = QString::number(i);
            subject.addBindValue(code);
            subject.addBindValue(QStringLiteral("نام %1").arg(i));
            subject.addBindValue(QStringLiteral("خانواده %1").arg(i));
            subject.addBindValue(i % 2 ? QStringLiteral("مرد") : QStringLiteral("زن"));
            subject.addBindValue(QString(QChar(u'A' + i % 7)));
            answers.addBindValue(code);
            if (!subject.exec() || !answers.exec())
                qFatal("cannot fill the benchmark database");
        }
        return transaction.commit();
    }();
    static const QString path = made ? dir.path() : QString();
    return path;
}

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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
