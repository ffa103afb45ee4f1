/*
 * Scores subjects and turns the result into text or JSON. scoreFor and savedInterpretation are
 * shared with the report commands. scoreFor normalises the typed code, scores it against a given
 * norm table and reports any failure as a status. savedInterpretation makes sure the subject has a
 * row and reads its saved interpretation. score prints every figure scoring gives, and interpret
 * builds and prints an interpretation, or recalls or stores one.
 */
#include "cli/commands/Commands.h"

#include "base/Messages.h"
#include "core/reports/Interpretation.h"
#include "core/scoring/Factors.h"
#include "core/scoring/NormTable.h"
#include "core/scoring/SubjectScoring.h"
#include "core/scoring/Validity.h"
#include "core/subjects/Registration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace velmar {

int scoreFor(Call &call, const QString &typed, const NormTable &norms, SubjectScoring *scored)
{
    // subjectCode turns the typed code into the code used for scoring; an empty result is refused
    // before the store is read.
    const QString code = subjectCode(typed);
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    *scored = scoreSubject(*call.store, norms, code);
    // Only Scored goes on; NoAnswers is refused as no such subject.
    switch (scored->outcome) {
    case SubjectScoring::Outcome::ReadFailed:
        return dataError(call, Messages::readFailed(), scored->error);
    case SubjectScoring::Outcome::NoAnswers:
        return refuse(call.err, Messages::noSuchSubject());
    case SubjectScoring::Outcome::Scored:
        break;
    }
    // A failure to store raw scores is an error here. NotRegistered is let pass, so charts and
    // reports are still drawn.
    if (scored->rawStore == SubjectScoring::RawStore::WriteFailed)
        return dataError(call, Messages::rawScoresNotStored(), scored->error);
    return CliDone;
}

int savedInterpretation(Call &call, const QString &code, QString *text)
{
    QString error;
    // ensureSubjectRow runs before the binding; its error is not tested here, only the binding's.
    ensureSubjectRow(*call.store, code, &error);
    SavedInterpretation saved(*call.store);
    if (!saved.BindSavedInterpretation(code, &error))
        return dataError(call, Messages::savedInterpretationUnread(), error);
    *text = saved.text();
    return CliDone;
}

namespace {

int score(Call &call)
{
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("score: CODE [--json]"));
    const QString code = subjectCode(call.positional.first());
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    // score repeats scoreFor's checks itself because it treats the raw-score store differently.
    const SubjectScoring scored = scoreSubject(*call.store, NormTable::load(*call.store), code);
    switch (scored.outcome) {
    case SubjectScoring::Outcome::ReadFailed:
        return dataError(call, Messages::readFailed(), scored.error);
    case SubjectScoring::Outcome::NoAnswers:
        return refuse(call.err, Messages::noSuchSubject());
    case SubjectScoring::Outcome::Scored:
        break;
    }
    int status = CliDone;
    // NotRegistered and WriteFailed do not stop the command: the message is printed and the status
    // remembered, then the scores still follow. A write failure, for example, prints the full
    // result and exits with the data error's status.
    switch (scored.rawStore) {
    case SubjectScoring::RawStore::NotRegistered:
        call.err << Messages::rawScoresNotRegistered() << '\n';
        status = CliRefused;
        break;
    case SubjectScoring::RawStore::WriteFailed:
        status = dataError(call, Messages::rawScoresNotStored(), scored.error);
        break;
    case SubjectScoring::RawStore::Stored:
        break;
    }

    if (call.flags.contains(QStringLiteral("--json"))) {
        QJsonArray missing;
        // Unanswered item numbers go out as a JSON array of integers.
        for (int item : scored.unanswered)
            missing.append(item);
        const ValidityIndicators &v = scored.validity;
        QJsonObject rawObject, tObject;
        QJsonArray withheld;
        // raw and t are indexed by the factor's int value, with the factor's letter as the JSON
        // key. withheld lists the letters for which v.withheld is true.
        for (Factor f : kFactors) {
            rawObject.insert(factorLetter(f), scored.raw.at(int(f)));
            tObject.insert(factorLetter(f), scored.t.at(int(f)));
            if (v.withheld(f))
                withheld.append(factorLetter(f));
        }
        QJsonObject byFactor;
        for (Factor f : kFactors)
            byFactor.insert(factorLetter(f), v.unansweredByFactor.at(int(f)));
        const QJsonObject validity{{QStringLiteral("unanswered"), v.unanswered},
                                   {QStringLiteral("unansweredByFactor"), byFactor},
                                   {QStringLiteral("agree"), v.agree},
                                   {QStringLiteral("disagree"), v.disagree},
                                   {QStringLiteral("longestRun"), v.longestRun},
                                   {QStringLiteral("neutral"), v.neutral},
                                   {QStringLiteral("flags"), QJsonArray::fromStringList(v.flags)}};
        const QJsonObject result{{QStringLiteral("code"), code},
                                 {QStringLiteral("unanswered"), missing},
                                 {QStringLiteral("raw"), rawObject},
                                 {QStringLiteral("t"), tObject},
                                 {QStringLiteral("withheld"), withheld},
                                 {QStringLiteral("description"), scored.description},
                                 {QStringLiteral("validity"), validity},
                                 {QStringLiteral("norms"), scored.normNote}};
        call.out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << '\n';
        // JSON mode returns here with the status left by the raw-score store.
        return status;
    }
    // The unanswered line is printed only when some item is missing.
    if (!scored.unanswered.isEmpty()) {
        QStringList numbers;
        for (int item : scored.unanswered)
            numbers << QString::number(item);
        call.out << QStringLiteral("شما به سوالات زير پاسخ نداده ايد: ") << numbers.join(u' ') << '\n';
    }
    for (Factor f : kFactors) {
        // Each factor gets one tab-separated line from shownRaw and shownT, plus a note on
        // unanswered items when there is one.
        call.out << factorLetter(f) << '\t' << scored.shownRaw(f) << '\t' << scored.shownT(f);
        if (const QString note = scored.unansweredNote(f); !note.isEmpty())
            call.out << '\t' << note;
        call.out << '\n';
    }
    call.out << scored.description << '\n';
    call.out << validitySummary(scored.validity) << '\n';
    // The warning follows the summary only when validity is raised.
    if (scored.validity.raised())
        call.out << validityWarning(scored.validity) << '\n';
    call.out << scored.normNote << '\n';
    return status;
}

int interpret(Call &call)
{
    const bool saved = call.flags.contains(QStringLiteral("--saved"));
    const bool save = call.flags.contains(QStringLiteral("--save"));
    // --saved and --save cannot be combined, and exactly one code is needed.
    if (call.positional.size() != 1 || (saved && save))
        return usage(call, QStringLiteral("interpret: CODE [--saved | --save]"));
    SubjectScoring scored;
    // The subject is scored even for --saved, so an unknown code is refused before any saved text
    // is read.
    if (const int status = scoreFor(call, call.positional.at(0), NormTable::load(*call.store), &scored))
        return status;
    QString error;
    SavedInterpretation stored(*call.store);
    // --saved prints the stored interpretation and builds no new one.
    if (saved) {
        QString text;
        if (const int status = savedInterpretation(call, scored.code, &text))
            return status;
        call.out << text << '\n';
        return CliDone;
    }
    if (save) {
        // With --save, the binding happens before the text is built, so a binding failure prints
        // nothing. The new text is then saved, and printed only if saving succeeds.
        ensureSubjectRow(*call.store, scored.code, &error);
        if (!stored.BindSavedInterpretation(scored.code, &error))
            return dataError(call, Messages::savedInterpretationUnread(), error);
    }
    const QString text = Interpretation::build(scored);
    if (save && !stored.save(text, &error))
        return dataError(call, Messages::interpretationNotSaved(), error);
    call.out << text << '\n';
    return CliDone;
}

} // namespace

std::vector<Command> scoringCommands()
{
    using namespace Qt::StringLiterals;
    // Rows for score and interpret, each with its handler and flag options; neither command takes
    // a value option.
    return {
        {.name = u"score"_s,
         .forms = {{"score CODE [--json]", "unanswered items, raw scores (stored), T scores and the\n"
                                           "description line"}},
         .run = &score,
         .flagOptions = {u"--json"_s}},
        {.name = u"interpret"_s,
         .forms = {{"interpret CODE [--saved | --save]",
                    "the new interpretation of the subject's T scores; --saved prints\n"
                    "the saved one, --save stores the new one as the saved\n"
                    "interpretation"}},
         .run = &interpret,
         .flagOptions = {u"--saved"_s, u"--save"_s}},
    };
}

} // namespace velmar
