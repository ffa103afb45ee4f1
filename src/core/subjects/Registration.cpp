#include "core/subjects/Registration.h"

#include "base/LeadingNumber.h"
#include "base/LetterFolding.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/store/DatabaseFile.h"
#include "core/store/DataStore.h"
#include "core/store/RecordSet.h"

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
    for (char16_t c = u'A'; c <= u'G'; ++c)
        groups << QString(QChar(c));
    return groups;
}

std::optional<QString> listText(const QStringList &list, const QString &typed)
{
    const QString folded = foldLetters(typed);
    for (const QString &text : list)
        if (foldLetters(text) == folded)
            return text;
    return std::nullopt;
}

std::optional<QString> registrationDate(const QString &typed)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}/[0-9]{2}/[0-9]{2}$"));
    const QString text = asciiDigits(typed).trimmed();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const auto date = readPersianDate(text);
    if (!date || !PersianToDays(*date))
        return std::nullopt;
    return text;
}

} // namespace Registration

SubjectDetails subjectDetails(const RecordSet &s)
{
    const auto field = [&s](const QString &name) { return s.atEnd() ? QString() : s.get(name); };
    return {field(Fields::Code),   field(Fields::FName),  field(Fields::LName), field(Fields::Jens), field(Fields::Sen),
            field(Fields::Taahol), field(Fields::Tahsil), field(Fields::Group), field(Fields::Date), field(Fields::Time)};
}

QString subjectCode(const QString &typed)
{
    return asciiDigits(typed).trimmed();
}

namespace {

// A text past its length, named in the message.
std::optional<RegistrationProblem> tooLong(RegistrationField field, const QString &text, qsizetype most,
                                           const QString &name)
{
    if (text.size() <= most)
        return std::nullopt;
    return RegistrationProblem{field, QStringLiteral("%1 حداکثر %2 نويسه است").arg(name).arg(most)};
}

// Checks 1 to 8 and the date, on the code as it will be stored; the code's own check only when
// it was given. Each text's length is checked with the text.
std::optional<RegistrationProblem> detailsProblem(const SubjectDetails &details, bool codeGiven)
{
    using F = RegistrationField;
    using namespace Registration;
    if (codeGiven && subjectCode(details.code).isEmpty())
        return RegistrationProblem{F::Code, QStringLiteral("کد آزمودني را وارد کنيد")};
    if (auto problem = tooLong(F::Code, subjectCode(details.code), kCodeChars, QStringLiteral("کد آزمودني")))
        return problem;
    if (details.firstName.isEmpty())
        return RegistrationProblem{F::FirstName, QStringLiteral("نام آزمودني را وارد کنيد")};
    if (auto problem = tooLong(F::FirstName, details.firstName, kTextChars, QStringLiteral("نام آزمودني")))
        return problem;
    if (details.lastName.isEmpty())
        return RegistrationProblem{F::LastName, QStringLiteral("نام خانوادگي آزمودني را وارد کنيد")};
    if (auto problem = tooLong(F::LastName, details.lastName, kTextChars, QStringLiteral("نام خانوادگي آزمودني")))
        return problem;
    if (!listText(sexTexts(), details.sex))
        return RegistrationProblem{F::Sex, QStringLiteral("جنسيت آزمودني را مشخص کنيد")};
    if (details.age.isEmpty())
        return RegistrationProblem{F::Age, QStringLiteral("سن آزمودني را وارد کنيد")};
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(details.age).hasMatch())
        return RegistrationProblem{F::Age, Messages::notANumber()};
    if (details.age.size() > 2)
        return RegistrationProblem{F::Age, QStringLiteral("سن آزمودني حداکثر دو رقم است")};
    if (!listText(maritalStatusTexts(), details.maritalStatus))
        return RegistrationProblem{F::MaritalStatus, QStringLiteral("وضعيت تاهل آزمودني را مشخص کنيد")};
    if (!listText(groupTexts(), details.group))
        return RegistrationProblem{F::Group, QStringLiteral("گروه را مشخص کنيد")};
    if (details.education.isEmpty())
        return RegistrationProblem{F::Education, QStringLiteral("ميزان تحصيلات آزمودني را وارد کنيد")};
    if (auto problem = tooLong(F::Education, details.education, kTextChars, QStringLiteral("ميزان تحصيلات آزمودني")))
        return problem;
    if (!registrationDate(details.date))
        return RegistrationProblem{F::Date, QStringLiteral("تاريخ نادرست است")};
    return std::nullopt;
}

RegistrationProblem takenCode()
{
    return {RegistrationField::TakenCode, QStringLiteral("فردديگري با اين کد ثبت شده")};
}

RegistrationResult refused(const RegistrationProblem &problem)
{
    return {RegistrationResult::Status::Refused, {}, problem, {}};
}

RegistrationResult failed(const QString &error, const QString &code = {})
{
    return {RegistrationResult::Status::Failed, code, std::nullopt, error};
}

// Whether a registration whose commit reported a failure is in the file all the same, read once
// its transaction has ended: the IDE row as written and its answers row (one transaction holds
// both). Nothing when the read fails.
std::optional<bool> storedAllTheSame(DataStore &store, const SubjectDetails &subject, QString *error)
{
    RecordSet subjects(store, Tables::IDE);
    subjects.select(Fields::Code, subject.code);
    RecordSet answers(store, Tables::Answer);
    const bool ours = !subjects.isEmpty() && subjectDetails(subjects) == subject;
    answers.select(Fields::Code, subject.code);
    const bool answersRow = !answers.isEmpty();
    for (const RecordSet *read : {&subjects, &answers}) {
        if (read->readFailed()) {
            *error = read->lastError();
            return std::nullopt;
        }
    }
    return ours && answersRow;
}

} // namespace

std::optional<RegistrationProblem> checkRegistration(const SubjectDetails &details, RecordSet &lookup)
{
    if (auto problem = detailsProblem(details, true))
        return problem;
    lookup.select(Fields::Code, subjectCode(details.code));
    const bool taken = lookup.count() > 0;
    lookup.refresh();
    if (taken)
        return takenCode();
    return std::nullopt;
}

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
    if (!lookup.moveLast())
        return {};
    QString proposal = SkipTakenCodes(lookup, numberText(leadingNumber(lookup.get(Fields::Code)) + 1));
    lookup.refresh();
    return proposal;
}

namespace {
// committing: the rows went to the database and the commit was asked for; a failure then may
// not be one.
RegistrationResult storeSubject(DataStore &store, SubjectDetails subject, CodeSource source, bool *conflicted,
                                bool *committing);
}

RegistrationResult registerSubject(DataStore &store, const SubjectDetails &details, CodeSource source)
{
    SubjectDetails subject = details;
    subject.code = subjectCode(details.code);
    if (auto problem = detailsProblem(subject, source == CodeSource::Typed))
        return refused(*problem);
    // The lists' own texts, whatever letter forms were typed.
    subject.sex = *Registration::listText(Registration::sexTexts(), subject.sex);
    subject.maritalStatus = *Registration::listText(Registration::maritalStatusTexts(), subject.maritalStatus);
    subject.group = *Registration::listText(Registration::groupTexts(), subject.group);
    subject.date = *Registration::registrationDate(subject.date);

    // The free-code check (and the proposal) and the write are one transaction. On the files it
    // holds the write lock from its start: no other process can register the code in between.
    // On the shared database the code's unique index refuses the second of two workstations
    // that chose one code at once; that one tries again and meets the code as taken.
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        bool conflicted = false;
        bool committing = false;
        RegistrationResult result = storeSubject(store, subject, source, &conflicted, &committing);
        if (conflicted && attempt < kAttempts)
            continue;
        if (result.status != RegistrationResult::Status::Failed || !committing || conflicted)
            return result;
        // The commit may have landed although it reported a failure (SQLite's journal removed
        // by another connection once the file was written, say): the file tells.
        subject.code = result.code;
        QString unread;
        const std::optional<bool> stored = storedAllTheSame(store, subject, &unread);
        if (!stored)
            return {RegistrationResult::Status::Unconfirmed, result.code, std::nullopt,
                    Messages::withDetail(result.error, unread)};
        if (*stored)
            result.status = RegistrationResult::Status::Stored;
        return result;
    }
}

namespace {

RegistrationResult storeSubject(DataStore &store, SubjectDetails subject, CodeSource source, bool *conflicted,
                                bool *committing)
{
    Transaction transaction(store.connection(StoreFile::Subjects));
    if (!transaction.isActive())
        return failed(transaction.lastError());
    RecordSet lookup(store, Tables::IDE);
    if (source == CodeSource::ProposeNext) {
        subject.code = ProposeNextCode(lookup);
        if (subject.code.isEmpty())
            subject.code = QStringLiteral("1"); // nobody registered yet: start the numbering
    }
    lookup.select(Fields::Code, subject.code);
    const bool taken = lookup.count() > 0;
    if (lookup.readFailed())
        return failed(lookup.lastError()); // an unreadable table is not a free code
    if (taken) {
        // A proposal that another workstation took meanwhile (the shared database) is made again.
        *conflicted = source == CodeSource::ProposeNext;
        return refused(takenCode());
    }

    RecordSet subjects(store, Tables::IDE);
    subjects.add();
    const std::pair<const QString &, const QString &> fields[] = {
        {Fields::Code, subject.code},        {Fields::FName, subject.firstName}, {Fields::LName, subject.lastName},
        {Fields::Sen, subject.age},          {Fields::Jens, subject.sex},        {Fields::Taahol, subject.maritalStatus},
        {Fields::Tahsil, subject.education}, {Fields::Date, subject.date},       {Fields::Time, subject.time},
        {Fields::Group, subject.group},
    };
    for (const auto &[field, value] : fields)
        subjects.set(field, value);
    RecordSet answers(store, Tables::Answer);
    answers.add();
    answers.set(Fields::Code, subject.code);
    QString error;
    *committing = true;
    if (!commitTogether(transaction, {&subjects, &answers}, &error)) {
        *conflicted = subjects.lastCommitConflicted() || answers.lastCommitConflicted();
        return failed(error, subject.code);
    }
    return {RegistrationResult::Status::Stored, subject.code, std::nullopt, {}};
}

} // namespace

} // namespace velmar
