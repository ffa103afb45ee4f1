#pragma once

#include "core/capture/AnswersRow.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"
#include "core/subjects/Registration.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace velmar::test {

// A complete registration: Maryam Ahmadi, 34, married, with a bachelor's degree.
inline SubjectDetails testSubject(const QString &code, const QString &sex = QStringLiteral("زن"),
                                  const QString &group = QStringLiteral("B"))
{
    return {code, QStringLiteral("مريم"), QStringLiteral("احمدي"), sex, QStringLiteral("34"), QStringLiteral("متأهل"),
            QStringLiteral("کارشناسي"), group, QStringLiteral("1403/01/06"), QStringLiteral("09:05:07")};
}

// Registers through the program's own path: the subject row and its empty answers row.
inline void registerTestSubject(DataStore &store, const SubjectDetails &details)
{
    const RegistrationResult result = registerSubject(store, details);
    QVERIFY2(result.stored(), qPrintable(result.problem ? result.problem->message : result.error));
}

// Stores 60 item texts as they are (no keying) in the subject's answers row.
inline void storeTestAnswers(DataStore &store, const QString &code, const QStringList &texts)
{
    RecordSet answers(store, QStringLiteral("Answer"));
    QString error;
    QVERIFY2(ensureAnswersRow(answers, code, &error), qPrintable(error));
    for (int item = 1; item <= 60; ++item)
        answers.set(QString::number(item), texts.at(item - 1));
    QVERIFY2(answers.commit(), qPrintable(answers.lastError()));
}

// Makes every write to a table fail, as a full disk or a locked file would; allowWritesTo lifts it.
inline void failWritesTo(const DataStore &store, StoreFile file, const QString &table)
{
    QSqlQuery q(store.connection(file));
    for (const char *event : {"INSERT", "UPDATE", "DELETE"})
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER \"fail_%1_%2\" BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                           .arg(QString::fromLatin1(event), table)));
}

inline void allowWritesTo(const DataStore &store, StoreFile file, const QString &table)
{
    QSqlQuery q(store.connection(file));
    for (const char *event : {"INSERT", "UPDATE", "DELETE"})
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER \"fail_%1_%2\"").arg(QString::fromLatin1(event), table)));
}

// Overwrites the root page of a table with rubbish, as a failing disk would, and bumps the file's
// change counter so that open connections read the page again: reading the table then fails
// while the rest of the file (and its check at start-up) stays sound.
inline void damageTable(const DataStore &store, StoreFile file, const QString &table)
{
    QSqlQuery q(store.connection(file));
    QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
    const qint64 pageSize = q.value(0).toLongLong();
    q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    QVERIFY(q.exec() && q.next());
    const qint64 root = q.value(0).toLongLong();
    QFile data(store.filePath(file));
    QVERIFY(data.open(QIODevice::ReadWrite));
    QVERIFY(data.seek((root - 1) * pageSize));
    QVERIFY(data.write(QByteArray(pageSize, '\xA5')) == pageSize);
    QVERIFY(data.seek(24));
    QByteArray counter = data.read(4);
    counter[3] = char(counter[3] + 1);
    QVERIFY(data.seek(24) && data.write(counter) == 4);
}

} // namespace velmar::test
