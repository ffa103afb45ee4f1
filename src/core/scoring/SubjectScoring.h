#pragma once

#include "core/scoring/Validity.h"
#include "core/subjects/Registration.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

class DataStore;
class NormTable;

// What choosing a subject for keying finds, computes and stores: the one path that the keying
// screen, velmar-cli score and everything after them (charts, reports, export) share.
struct SubjectScoring {
    enum class Outcome {
        Scored,     // an answers row was found and scored
        NoAnswers,  // no answers row has the code
        ReadFailed, // the answers, the subject or the norm table could not be read
    };
    enum class RawStore {
        Stored,
        NotRegistered, // no IDE row for the code: computed, not stored
        WriteFailed,
    };

    Outcome outcome = Outcome::NoAnswers;
    QString code;
    bool registered = false;
    SubjectDetails subject;  // the first IDE row with the code; empty texts when none
    QStringList items;       // the 60 stored answer texts
    QList<int> unanswered;   // items whose stored text is empty
    QStringList raw;         // N, E, O, A, C
    RawStore rawStore = RawStore::NotRegistered;
    QStringList t;           // looked up by the subject's sex; empty texts where none applies
    QString description;
    ValidityIndicators validity; // from the answers as given
    QString normNote;            // which norms gave the T scores
    QString error;           // the database's own text when a read or the write failed

    // The factor's scores as screens, reports and documents show them: kWithheldScore while the
    // factor is withheld; raw and t above keep what was computed, for scripts.
    bool withheld(Factor f) const { return validity.withheld(f); }
    QString shownRaw(Factor f) const;
    QString shownT(Factor f) const;
    QStringList shownRaw() const;
    QStringList shownT() const;
    // What stands beside a factor with unanswered items: how many were counted neutral
    // («۲ پاسخ خالي، خنثي شمرده شد»), or that the factor is withheld; empty for a whole factor.
    QString unansweredNote(Factor f) const;
};

// Scores the subject with this code: the first answers row, raw scores written into the first
// IDE row, T scores from the norm table, the description line. Nothing is stored unless an
// answers row is found.
SubjectScoring scoreSubject(const DataStore &store, const NormTable &norms, const QString &code);

// "كد آزمودني: …  -  نام و نام خانوادگي: …  -  سن: …  -  جنس: …  -  وضعيت تاهل: …  -  ميزان تحصيلات: …"
QString descriptionLine(const SubjectDetails &subject);

// The couple's details: each subject's heading and description line, each line ending in CR LF.
QString coupleDescription(const QString &firstDescription, const QString &secondDescription);

} // namespace velmar
