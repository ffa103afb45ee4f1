#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

class RecordSet;

// The subject's details as the keying screen shows them.
struct ScoredSubject {
    QString code, firstName, lastName, age, sex, maritalStatus, education;
};

// "كد آزمودني: …  -  نام و نام خانوادگي: …  -  سن: …  -  جنس: …  -  وضعيت تاهل: …  -  ميزان تحصيلات: …"
QString descriptionLine(const ScoredSubject &subject);

// Writes the five raw scores, trimmed, into N … C of the subject's IDE row (the set's current
// row). False when there is no row or the write fails.
bool storeRawScores(RecordSet &subjectRow, const QStringList &rawScores, QString *error);

} // namespace velmar
