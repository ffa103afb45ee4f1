/*
 * Runs the one scoring path for a subject code: it reads the answers and the IDE row, computes the
 * raw scores and writes them back, looks up T scores, counts validity and builds the display
 * texts. The norm table is checked before any read, and the answers are read before the IDE row.
 * Nothing is written unless every read succeeded and an answers row exists. The shown methods
 * replace a withheld factor's scores with kWithheldScore, while raw and t keep the computed
 * values.
 */
#include "core/scoring/SubjectScoring.h"

#include "base/LeadingNumber.h"
#include "core/scoring/Factors.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/RawScores.h"
#include "core/store/RecordSet.h"

namespace velmar {

namespace {

bool storeRawScores(RecordSet &subjectRow, const QStringList &rawScores, QString *error)
{
    // Each raw score goes into the IDE field named by its factor letter, and all five are
    // committed together.
    for (Factor f : kFactors)
        subjectRow.set(factorLetter(f), rawScores.at(int(f)).trimmed());
    if (subjectRow.commit())
        return true;
    *error = subjectRow.lastError();
    return false;
}

SubjectScoring readFailure(SubjectScoring result, const QString &error)
{
    result.outcome = SubjectScoring::Outcome::ReadFailed;
    result.error = error;
    return result;
}

} // namespace

QString SubjectScoring::shownRaw(Factor f) const
{
    return withheld(f) ? kWithheldScore : raw.value(int(f));
}

QString SubjectScoring::shownT(Factor f) const
{
    return withheld(f) ? kWithheldScore : t.value(int(f));
}

QStringList SubjectScoring::shownRaw() const
{
    QStringList shown;
    for (Factor f : kFactors)
        shown << shownRaw(f);
    return shown;
}

QStringList SubjectScoring::shownT() const
{
    QStringList shown;
    for (Factor f : kFactors)
        shown << shownT(f);
    return shown;
}

QString SubjectScoring::unansweredNote(Factor f) const
{
    // The count comes from the answers as given, so a factor with no empty items gets no note.
    const int count = validity.unansweredByFactor.at(int(f));
    if (count == 0)
        return {};
    if (withheld(f))
        return QStringLiteral("%1 پاسخ خالي، نمره گزارش نشد").arg(persianNumber(count));
    return QStringLiteral("%1 پاسخ خالي، خنثي شمرده شد").arg(persianNumber(count));
}

QString descriptionLine(const SubjectDetails &s)
{
    return QStringList{QStringLiteral("كد آزمودني: ") + s.code,
                       QStringLiteral("نام و نام خانوادگي: ") + s.firstName + u' ' + s.lastName,
                       QStringLiteral("سن: ") + s.age,
                       QStringLiteral("جنس: ") + s.sex,
                       QStringLiteral("وضعيت تاهل: ") + s.maritalStatus,
                       QStringLiteral("ميزان تحصيلات: ") + s.education}
        .join(QStringLiteral("  -  "));
}

QString coupleDescription(const QString &first, const QString &second)
{
    const QString lineBreak = QStringLiteral("\r\n");
    return QStringLiteral("مشخصات آزمودني اول:") + lineBreak + first + lineBreak + QStringLiteral("مشخصات آزمودني دوم:")
           + lineBreak + second + lineBreak;
}

SubjectScoring scoreSubject(const DataStore &store, const NormTable &norms, const QString &code)
{
    SubjectScoring result;
    result.code = code;
    if (norms.readFailed())
        return readFailure(result, norms.error());

    RecordSet answers(store, Tables::Answer);
    answers.select(Fields::Code, code);
    if (answers.readFailed())
        return readFailure(result, answers.lastError());
    // With no answers row, the result keeps Outcome::NoAnswers and nothing further is read or
    // stored.
    if (answers.atEnd())
        return result;

    RecordSet subject(store, Tables::IDE);
    subject.select(Fields::Code, code);
    if (subject.readFailed())
        return readFailure(result, subject.lastError());

    result.outcome = SubjectScoring::Outcome::Scored;
    // A code with answers but no IDE row is still scored, from empty details, with rawStore left
    // NotRegistered.
    result.registered = !subject.atEnd();
    result.subject = subjectDetails(subject);
    result.items = storedItemTexts(answers);
    result.unanswered = unansweredItems(result.items);
    result.raw = rawScoreTexts(result.items);
    // A failed write is recorded in rawStore and error, but the outcome stays Scored and the T
    // scores are still looked up.
    if (result.registered)
        result.rawStore = storeRawScores(subject, result.raw, &result.error) ? SubjectScoring::RawStore::Stored
                                                                             : SubjectScoring::RawStore::WriteFailed;
    // The look-up uses the computed raw texts, not the shown ones, and the sex from the IDE row.
    result.t = norms.LookupTScores(result.raw, result.subject.sex);
    result.validity = validityOf(result.items);
    result.normNote = norms.source().note();
    result.description = descriptionLine(result.subject);
    return result;
}

} // namespace velmar
