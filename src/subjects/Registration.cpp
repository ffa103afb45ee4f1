/*
 * Checks and stores a subject's registration. The detail checks run in a fixed order and stop at
 * the first problem. Codes are turned into ASCII digits and trimmed. registerSubject either takes
 * the typed code or proposes the number after the last record's code, skipping taken ones. Its
 * free-code test and the write of the IDE row, plus an Answer row holding only the code, all run
 * inside one Transaction. checkRegistration only reads through a lookup it is given.
 */
#include "Registration.h"

#include "shell/Messages.h"
#include "store/DataStore.h"
#include "store/DatabaseFile.h"
#include "store/LeadingNumber.h"
#include "store/RecordSet.h"

#include <QRegularExpression>

namespace velmar {

namespace Registration {

QStringList sexTexts()
{
    return {QStringLiteral("مرد"), QStringLiteral("زن")};
}

QStringList maritalStatusTexts()
{
    return {QStringLiteral("مجرد"), QStringLiteral("متأهل"), QStringLiteral("مطلقه"), QStringLiteral("بيوه")};
}

QStringList groupTexts()
{
    QStringList groups;
    // Seven groups, the single letters A to G.
    for (char16_t c = u'A'; c <= u'G'; ++c)
        groups << QString(QChar(c));
    return groups;
}

} // namespace Registration

SubjectDetails subjectDetails(const RecordSet &s)
{
    // A record set already at its end yields empty fields instead of reading past the last row.
    const auto field = [&s](const QString &name) { return s.atEnd() ? QString() : s.get(name); };
    return {field(Fields::Code),   field(Fields::FName),  field(Fields::LName), field(Fields::Jens), field(Fields::Sen),
            field(Fields::Taahol), field(Fields::Tahsil), field(Fields::Group), field(Fields::Date), field(Fields::Time)};
}

QString subjectCode(const QString &typed)
{
    // Digits in the two Eastern digit ranges handled by asciiDigits become ASCII digits before the
    // blanks are trimmed.
    return asciiDigits(typed).trimmed();
}

namespace {

// Checks 1 to 8, on the code as it will be stored; the code's own check only when it was given.
std::optional<RegistrationProblem> detailsProblem(const SubjectDetails &details, bool codeGiven)
{
    using F = RegistrationField;
    // The code is tested in its stored form, so a code made only of blanks counts as not given.
    if (codeGiven && subjectCode(details.code).isEmpty())
        return RegistrationProblem{F::Code, QStringLiteral("کد آزمودني را وارد کنيد")};
    if (details.firstName.isEmpty())
        return RegistrationProblem{F::FirstName, QStringLiteral("نام آزمودني را وارد کنيد")};
    if (details.lastName.isEmpty())
        return RegistrationProblem{F::LastName, QStringLiteral("نام خانوادگي آزمودني را وارد کنيد")};
    // Sex, marital status and group must equal one of the offered texts exactly; an empty text
    // fails.
    if (!Registration::sexTexts().contains(details.sex))
        return RegistrationProblem{F::Sex, QStringLiteral("جنسيت آزمودني را مشخص کنيد")};
    if (details.age.isEmpty())
        return RegistrationProblem{F::Age, QStringLiteral("سن آزمودني را وارد کنيد")};
    // Age must be ASCII digits only, at most two of them: 7 and 42 pass, 4a fails as not a number,
    // and 123 fails as too long. Age does not go through asciiDigits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(details.age).hasMatch())
        return RegistrationProblem{F::Age, Messages::notANumber()};
    if (details.age.size() > 2)
        return RegistrationProblem{F::Age, QStringLiteral("سن آزمودني حداکثر دو رقم است")};
    if (!Registration::maritalStatusTexts().contains(details.maritalStatus))
        return RegistrationProblem{F::MaritalStatus, QStringLiteral("وضعيت تاهل آزمودني را مشخص کنيد")};
    if (!Registration::groupTexts().contains(details.group))
        return RegistrationProblem{F::Group, QStringLiteral("گروه را مشخص کنيد")};
    if (details.education.isEmpty())
        return RegistrationProblem{F::Education, QStringLiteral("ميزان تحصيلات آزمودني را وارد کنيد")};
    return std::nullopt;
}

RegistrationProblem takenCode()
{
    return {RegistrationField::TakenCode, QStringLiteral("فردديگري با اين کد ثبت شده")};
}

RegistrationResult refused(const RegistrationProblem &problem)
{
    // Refused means the details or the code failed a check. Failed, below, means the store could
    // not be read or written.
    return {RegistrationResult::Status::Refused, {}, problem, {}};
}

RegistrationResult failed(const QString &error)
{
    return {RegistrationResult::Status::Failed, {}, std::nullopt, error};
}

} // namespace

std::optional<RegistrationProblem> checkRegistration(const SubjectDetails &details, RecordSet &lookup)
{
    if (const auto problem = detailsProblem(details, true))
        return problem;
    // The count is taken before refresh, and refresh runs on both outcomes before the result is
    // returned.
    lookup.select(Fields::Code, subjectCode(details.code));
    const bool taken = lookup.count() > 0;
    lookup.refresh();
    if (taken)
        return takenCode();
    return std::nullopt;
}

// Climbs until a selection finds no row, replacing each taken code by its stored code's leading
// number plus one. With 7 and 8 taken, 7 gives 8, then 9, which is returned. The loop ends only on
// a free code.
QString SkipTakenCodes(RecordSet &lookup, const QString &code)
{
    QString proposal = code;
    for (;;) {
        lookup.select(Fields::Code, proposal);
        if (lookup.count() == 0)
            return proposal;
        proposal = numberText(leadingNumber(lookup.get(Fields::Code)) + 1);
    }
}

QString ProposeNextCode(RecordSet &lookup)
{
    lookup.refresh();
    // An empty table has no last row. The empty result tells registerSubject to start the
    // numbering itself.
    if (!lookup.moveLast())
        return {};
    // The proposal is one past the leading number of the last row's code: a last code of 41
    // proposes 42, and any taken codes from there are then skipped.
    const QString proposal = SkipTakenCodes(lookup, numberText(leadingNumber(lookup.get(Fields::Code)) + 1));
    lookup.refresh();
    return proposal;
}

RegistrationResult registerSubject(DataStore &store, const SubjectDetails &details, CodeSource source)
{
    SubjectDetails subject = details;
    subject.code = subjectCode(details.code);
    // Only a typed code must be non-empty. A proposed code is made below, inside the lock.
    if (const auto problem = detailsProblem(subject, source == CodeSource::Typed))
        return refused(*problem);

    // The free-code check (and the proposal) and the write are one transaction, which holds the
    // write lock from its start: no other process can register the code in between.
    Transaction transaction(store.connection(StoreFile::Subjects));
    // Without the write lock there is no registration; the error text is the one from the failed
    // BEGIN.
    if (!transaction.isActive())
        return failed(transaction.lastError());
    RecordSet lookup(store, Tables::IDE);
    if (source == CodeSource::ProposeNext) {
        subject.code = ProposeNextCode(lookup);
        if (subject.code.isEmpty())
            subject.code = QStringLiteral("1"); // nobody registered yet: start the numbering
    }
    // Runs for both sources. A typed code is first tested here, and a proposal, the starting 1
    // included, is tested once more under the lock.
    lookup.select(Fields::Code, subject.code);
    const bool taken = lookup.count() > 0;
    if (lookup.readFailed())
        return failed(lookup.lastError()); // an unreadable table is not a free code
    if (taken)
        return refused(takenCode());

    RecordSet subjects(store, Tables::IDE);
    subjects.add();
    // Each pair names an IDE field and the subject's value for it. The pairs hold references to
    // subject's strings, which outlive the loop.
    const std::pair<const QString &, const QString &> fields[] = {
        {Fields::Code, subject.code},        {Fields::FName, subject.firstName}, {Fields::LName, subject.lastName},
        {Fields::Sen, subject.age},          {Fields::Jens, subject.sex},        {Fields::Taahol, subject.maritalStatus},
        {Fields::Tahsil, subject.education}, {Fields::Date, subject.date},       {Fields::Time, subject.time},
        {Fields::Group, subject.group},
    };
    for (const auto &[field, value] : fields)
        subjects.set(field, value);
    // The Answer row gets only the code, so each subject stored here also has an Answer row from
    // registration on.
    RecordSet answers(store, Tables::Answer);
    answers.add();
    answers.set(Fields::Code, subject.code);
    QString error;
    // Both record sets go to commitTogether with the open transaction, and its error text becomes
    // the Failed result.
    if (!commitTogether(transaction, {&subjects, &answers}, &error))
        return failed(error);
    // Stored carries the code actually written, which for a proposal is the one chosen above.
    return {RegistrationResult::Status::Stored, subject.code, std::nullopt, {}};
}

} // namespace velmar
