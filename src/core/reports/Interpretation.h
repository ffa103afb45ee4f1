#pragma once

#include "core/scoring/Factors.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmar {

class DataStore;
class RecordSet;
struct SubjectScoring;

// The stock interpretation paragraphs and the interpretation they make of a profile.
namespace Interpretation {

enum class Level { High = 1, Average = 2, Low = 3 }; // X1, X2, X3

// The paragraph of a factor at a level, exactly as it stands.
QString paragraph(Factor factor, Level level);
// By T score: below 45 low, 45 to 55 average, above 55 high; an empty or non-numeric text counts 0.
Level levelFor(const QString &tScore);

// The new interpretation of five T scores N … C: each factor's heading, CR LF and its chosen
// paragraph, two CR LF between factors, nothing after the last. A caveat, when given, comes
// first, on a line of its own. A factor with an entry in `withheld` (its unanswered items) has
// withheldLine in place of its paragraph.
QString build(const QStringList &tScores, const QString &caveat = {}, const QMap<Factor, int> &withheld = {});
// A scored subject's: its validity caveat, its T scores, its withheld factors.
QString build(const SubjectScoring &subject);
// «عامل C تفسير نشد: ۵ سؤال از ۱۲ سؤال آن بي پاسخ است»
QString withheldLine(Factor factor, int unanswered);

} // namespace Interpretation

// Makes sure the subject has an IDE row, so that an interpretation can be saved: a missing one is
// added holding only the code. False, with the reason, when it cannot be read or added.
bool ensureSubjectRow(const DataStore &store, const QString &code, QString *error);
// On the shared database, a subject without an IDE row was deleted on another workstation since
// it was scored here: its row is not made again, which would hand the deleted client's code to
// the next registration. False on the folder's own files, and when the row is there or cannot
// be read (error says why).
bool deletedElsewhere(const DataStore &store, const QString &code, QString *error);

// A subject's saved interpretation: field Tafsirr of its IDE row or, when that row cannot be had,
// of its row in Otherr (made when missing). Saving also records, in InterpretationNorms, the
// number of the norm table in use (NormHistory), so that a text written from other T scores is
// told apart.
class SavedInterpretation
{
public:
    explicit SavedInterpretation(const DataStore &store);
    ~SavedInterpretation();

    bool BindSavedInterpretation(const QString &code, QString *error);
    QString text() const; // empty when nothing has been saved
    // False, with the reason, when nothing was stored; the bound text then stays as it was.
    bool save(const QString &text, QString *error);
    // The saved text was written under a norm table other than the one in use (false when that
    // is not known: saved before the program recorded it).
    bool madeUnderOtherNorms() const;

private:
    const DataStore &m_store;
    QString m_code;
    std::unique_ptr<RecordSet> m_row; // the IDE row, or the Otherr row
    int m_madeUnder = 0;              // the norm table of the saved text; 0 not known
    int m_inUse = 0;                  // the norm table in use when bound or saved
};

} // namespace velmar
