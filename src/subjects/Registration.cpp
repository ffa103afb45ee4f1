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
    for (char16_t c = u'A'; c <= u'G'; ++c)
        groups << QString(QChar(c));
    return groups;
}

} // namespace Registration

SubjectDetails subjectDetails(const RecordSet &s)
{
    const auto field = [&s](const char *name) { return s.atEnd() ? QString() : s.get(QString::fromLatin1(name)); };
    return {field("Code"), field("FName"), field("LName"),  field("Jens"), field("Sen"),
            field("Taahol"), field("Tahsil"), field("Group"), field("Date"), field("Time")};
}

QString subjectCode(const QString &typed)
{
    return asciiDigits(typed).trimmed();
}

std::optional<RegistrationProblem> checkRegistration(const SubjectDetails &details, RecordSet &lookup)
{
    using F = RegistrationField;
    if (details.code.isEmpty())
        return RegistrationProblem{F::Code, QStringLiteral("کد آزمودني را وارد کنيد")};
    if (details.firstName.isEmpty())
        return RegistrationProblem{F::FirstName, QStringLiteral("نام آزمودني را وارد کنيد")};
    if (details.lastName.isEmpty())
        return RegistrationProblem{F::LastName, QStringLiteral("نام خانوادگي آزمودني را وارد کنيد")};
    if (!Registration::sexTexts().contains(details.sex))
        return RegistrationProblem{F::Sex, QStringLiteral("جنسيت آزمودني را مشخص کنيد")};
    if (details.age.isEmpty())
        return RegistrationProblem{F::Age, QStringLiteral("سن آزمودني را وارد کنيد")};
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
    lookup.select(QStringLiteral("Code"), details.code);
    const bool taken = lookup.count() > 0;
    lookup.refresh();
    if (taken)
        return RegistrationProblem{F::TakenCode, QStringLiteral("فردديگري با اين کد ثبت شده")};
    return std::nullopt;
}

QString SkipTakenCodes(RecordSet &lookup, const QString &code)
{
    QString proposal = code;
    for (;;) {
        lookup.select(QStringLiteral("Code"), proposal);
        if (lookup.count() == 0)
            return proposal;
        proposal = numberText(leadingNumber(lookup.get(QStringLiteral("Code"))) + 1);
    }
}

QString ProposeNextCode(RecordSet &lookup)
{
    lookup.refresh();
    if (!lookup.moveLast())
        return {};
    const QString proposal = SkipTakenCodes(lookup, numberText(leadingNumber(lookup.get(QStringLiteral("Code"))) + 1));
    lookup.refresh();
    return proposal;
}

bool registerSubject(DataStore &store, const SubjectDetails &details, QString *error)
{
    Transaction transaction(store.connection(StoreFile::Subjects));
    RecordSet subjects(store, QStringLiteral("IDE"));
    subjects.add();
    const std::pair<const char *, const QString &> fields[] = {
        {"Code", details.code},       {"FName", details.firstName}, {"LName", details.lastName},
        {"Sen", details.age},         {"Jens", details.sex},        {"Taahol", details.maritalStatus},
        {"Tahsil", details.education}, {"Date", details.date},      {"Time", details.time},
        {"Group", details.group},
    };
    for (const auto &[field, value] : fields)
        subjects.set(QString::fromLatin1(field), value);
    RecordSet answers(store, QStringLiteral("Answer"));
    answers.add();
    answers.set(QStringLiteral("Code"), details.code.trimmed());
    return commitTogether(transaction, {&subjects, &answers}, error);
}

} // namespace velmar
