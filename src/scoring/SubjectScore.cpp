/*
 * Formats a subject's details as one labelled line, and writes a subject's five raw scores back to
 * its stored row.
 */
#include "SubjectScore.h"

#include "Factors.h"
#include "store/RecordSet.h"

namespace velmar {

QString descriptionLine(const ScoredSubject &s)
{
    return QStringList{QStringLiteral("كد آزمودني: ") + s.code,
                       QStringLiteral("نام و نام خانوادگي: ") + s.firstName + u' ' + s.lastName,
                       QStringLiteral("سن: ") + s.age,
                       QStringLiteral("جنس: ") + s.sex,
                       QStringLiteral("وضعيت تاهل: ") + s.maritalStatus,
                       QStringLiteral("ميزان تحصيلات: ") + s.education}
        .join(QStringLiteral("  -  "));
}

bool storeRawScores(RecordSet &subjectRow, const QStringList &rawScores, QString *error)
{
    if (subjectRow.atEnd()) {
        *error = QStringLiteral("no subject row");
        return false;
    }
    for (Factor f : kFactors)
        subjectRow.set(factorLetter(f), rawScores.at(int(f)).trimmed());
    // A failed commit returns its error as text.
    if (!subjectRow.commit()) {
        *error = subjectRow.lastError();
        return false;
    }
    return true;
}

} // namespace velmar
