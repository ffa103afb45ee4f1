#pragma once

#include "capture/AnswersRow.h"
#include "store/DataStore.h"
#include "store/RecordSet.h"
#include "subjects/Registration.h"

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

} // namespace velmar::test
