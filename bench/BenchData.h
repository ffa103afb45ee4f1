/*
 * Builds, once per process, a temporary program folder holding kSubjects subjects with 60 answers
 * each, and supplies a main() for the benchmark programs. populatedFolder keeps its folder and its
 * fill result in function-local statics, so the insert work runs on the first call only and every
 * later benchmark reuses the same files. All rows go in one transaction, and a failed open or
 * insert ends the process with qFatal. The macro creates a QCoreApplication before any benchmark
 * runs, so Qt code needing an application object can be used inside them.
 */
#pragma once

#include "core/store/DataStore.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace velmar::bench {

// Subject codes run 1..kSubjects, and the benchmarks that pick codes wrap their index with this
// same constant.
inline constexpr int kSubjects = 100000;

// One program folder holding kSubjects subjects (codes 1..kSubjects) with complete answers,
// made once per benchmark run.
inline const QString &populatedFolder()
{
    // Declared before made, so the directory exists when the fill lambda reads its path, and it
    // lasts until the program exits.
    static QTemporaryDir dir;
    static const bool made = [] {
        DataStore store(dir.path());
        if (!store.open())
            qFatal("%s", qPrintable(store.errorMessage()));
        QSqlDatabase db = store.connection(StoreFile::Subjects);
        // One transaction around all 100,000 subject and answer pairs; its commit result becomes
        // made.
        Transaction transaction(db);
        QSqlQuery subject(db);
        subject.prepare(QStringLiteral("INSERT INTO IDE (Code, FName, LName, Jens, \"Group\") VALUES (?, ?, ?, ?, ?)"));
        QStringList itemFields;
        for (int item = 1; item <= 60; ++item)
            itemFields << QStringLiteral("\"%1\"").arg(item);
        QSqlQuery answers(db);
        // Yields the columns "1".."60" and 61 placeholders: the code's "?" followed by 60 copies
        // of ",?".
        answers.prepare(QStringLiteral("INSERT INTO Answer (Code, %1) VALUES (?%2)")
                            .arg(itemFields.join(u','), QStringLiteral(",?").repeated(60)));
        for (int i = 1; i <= kSubjects; ++i) {
            const QString code = QString::number(i);
            subject.addBindValue(code);
            subject.addBindValue(QStringLiteral("نام %1").arg(i));
            subject.addBindValue(QStringLiteral("خانواده %1").arg(i));
            // Odd codes get the first value and even codes the second.
            subject.addBindValue(i % 2 ? QStringLiteral("مرد") : QStringLiteral("زن"));
            // Group letters cycle through A..G: code 1 gets B, and code 7 gets A.
            subject.addBindValue(QString(QChar(u'A' + i % 7)));
            answers.addBindValue(code);
            for (int item = 1; item <= 60; ++item)
                answers.addBindValue(QString::number((i + item) % 5));
            if (!subject.exec() || !answers.exec())
                qFatal("cannot fill the benchmark database");
        }
        return transaction.commit();
    }();
    // An empty path is returned when the commit failed.
    static const QString path = made ? dir.path() : QString();
    return path;
}

} // namespace velmar::bench

// Expands into the whole main() of a benchmark program and always returns 0.
#define VELMAR_BENCHMARK_MAIN()                                                                    \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
