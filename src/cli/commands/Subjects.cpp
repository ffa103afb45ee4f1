/*
 * Implements the date, register, list and delete commands of the command line, each as a handler
 * that takes a Call and returns a status, and subjectCommands lists them with their usage forms
 * and which options take a value or stand alone as flags. Each handler checks its positional
 * arguments and options first and returns through usage or refuse before it touches the store. It
 * then calls the core code (registerSubject, RecordSet, deleteSubject). Results go to call.out and
 * problems to call.err. Only date is marked as needing no data, so it works without a store.
 */
#include "cli/commands/Commands.h"

#include "base/ClockTexts.h"
#include "base/LeadingNumber.h"
#include "base/Messages.h"
#include "base/PersianCalendar.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"
#include "core/subjects/Registration.h"
#include "core/subjects/SubjectDeletion.h"
#include "core/subjects/SubjectTableModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

#include <optional>

namespace velmar {

namespace {

int printDate(Call &call)
{
    // A day is optional, so zero or one positional argument is accepted; with none the current
    // date is used.
    if (call.positional.size() > 1)
        return usage(call, QStringLiteral("date: one day at most"));
    QDate day = QDate::currentDate();
    if (!call.positional.isEmpty()) {
        // Digits are made ASCII before parsing, so only a strict ISO day such as 2024-03-25
        // passes; anything else ends in usage.
        day = QDate::fromString(asciiDigits(call.positional.first()), Qt::ISODate);
        if (!day.isValid())
            return usage(call, QStringLiteral("date: not a day in the form YYYY-MM-DD: %1").arg(call.positional.first()));
    }
    bool ok = true;
    // Without --format the text "0" is parsed, giving format 0; a non-number or a value such as 5
    // fails the 0 to 4 range below.
    const int format = asciiDigits(call.options.value(QStringLiteral("--format"), QStringLiteral("0"))).toInt(&ok);
    if (!ok || format < 0 || format > 4)
        return usage(call, QStringLiteral("date: --format takes 0 to 4"));
    call.out << PersianDate(day, format) << '\n';
    return CliDone;
}

int registerOne(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call, QStringLiteral("register: unexpected argument %1").arg(call.positional.first()));
    const QDateTime now = QDateTime::currentDateTime();
    const auto option = [&call](const char *name) { return call.options.value(QString::fromLatin1(name)); };
    // The time is checked only when given, and the trimmed ASCII text is written back into
    // options, so the SubjectDetails below reads the normalised value (" 09:05:07 " is stored as
    // "09:05:07").
    if (call.options.contains(QStringLiteral("--time"))) {
        static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
        const QString time = asciiDigits(option("--time")).trimmed();
        if (!clock.match(time).hasMatch())
            return refuse(call.err, QStringLiteral("ساعت نادرست است (HH:MM:SS)"));
        call.options.insert(QStringLiteral("--time"), time);
    }
    // The field order must follow SubjectDetails. Only the age goes through asciiDigits here. The
    // date and time fall back to today as a format-0 Persian date and to the current clock text.
    SubjectDetails details{option("--code"),   option("--first"),     option("--last"),
                           option("--sex"),    asciiDigits(option("--age")), option("--marital"),
                           option("--education"), option("--group"),
                           call.options.value(QStringLiteral("--date"), PersianDate(now.date(), 0)),
                           call.options.value(QStringLiteral("--time"), registrationTimeText(now.time()))};
    // Without --code, the next free code is proposed inside the registration's transaction, so
    // two registrations at once never get the same one.
    const CodeSource source = call.options.contains(QStringLiteral("--code")) ? CodeSource::Typed
                                                                                : CodeSource::ProposeNext;
    // The result is checked in a fixed order: a refusal of the input, then an unconfirmed commit
    // (which still reports the code), then nothing stored, and only then success.
    const RegistrationResult result = registerSubject(*call.store, details, source);
    if (result.problem)
        return refuse(call.err, result.problem->message);
    if (result.status == RegistrationResult::Status::Unconfirmed)
        return dataError(call, Messages::registrationUnconfirmed(result.code), result.error);
    // Reached only when the commit was neither refused nor unconfirmed, so a false stored() means
    // no subject row exists.
    if (!result.stored())
        return dataError(call, Messages::registrationNotSaved(), result.error);
    // Registered under this code, whatever the database said of the commit; that goes to stderr.
    if (!result.error.isEmpty())
        call.err << Messages::withDetail(Messages::registrationStoredBut(result.code), result.error) << '\n';
    // Only the code goes to stdout, on its own line, so a caller can capture it; warnings stay on
    // stderr.
    call.out << result.code << '\n';
    return CliDone;
}

// The lookup screen's chooser rules: one chooser at a time, an empty one applies nothing.
std::optional<QPair<QString, QString>> chosenFilter(Call &call, bool *clash)
{
    // Starts empty, so when no chooser is given, or only an empty one, the whole table is listed.
    std::optional<QPair<QString, QString>> filter;
    *clash = false;
    // The three choosers are looked at in this order. A second one present sets clash even when
    // the first was empty: "--group '' --first Ali" is a clash.
    for (const auto &[option, field] : {std::pair{"--group", Fields::Group}, std::pair{"--first", Fields::FName},
                                        std::pair{"--last", Fields::LName}}) {
        const QString value = call.options.value(QString::fromLatin1(option));
        if (!call.options.contains(QString::fromLatin1(option)))
            continue;
        if (filter)
            *clash = true;
        // An empty value counts toward the clash but leaves the filter unchanged, so a lone
        // "--group ''" filters nothing.
        if (!value.isEmpty())
            filter = qMakePair(field, value);
    }
    return filter;
}

int listSubjects(Call &call)
{
    if (!call.positional.isEmpty())
        return usage(call, QStringLiteral("list: unexpected argument %1").arg(call.positional.first()));
    bool clash = false;
    const auto filter = chosenFilter(call, &clash);
    // A clash is refused before the table is opened, so nothing is read.
    if (clash)
        return usage(call, QStringLiteral("list: one of --group, --first, --last at a time"));
    RecordSet subjects(*call.store, Tables::IDE);
    if (filter)
        subjects.selectFolded(filter->first, filter->second);
    // The rows are read before readFailed is checked, because the failure is only known after
    // reading. Columns 0 to 3 are taken below as code, first name, last name and group, in the
    // order of SubjectTableModel::fields().
    const QList<QStringList> found = subjects.rows(SubjectTableModel::fields());
    if (subjects.readFailed())
        return dataError(call, Messages::readFailed(), subjects.lastError());
    // With --json the rows are collected and printed as one compact array at the end, so an empty
    // result prints "[]". Without it each row is printed at once as tab-separated text, and an
    // empty result prints nothing.
    const bool json = call.flags.contains(QStringLiteral("--json"));
    QJsonArray rows;
    for (const QStringList &row : found) {
        if (json)
            rows.append(QJsonObject{{QStringLiteral("code"), row.at(0)},
                                    {QStringLiteral("first"), row.at(1)},
                                    {QStringLiteral("last"), row.at(2)},
                                    {QStringLiteral("group"), row.at(3)}});
        else
            call.out << row.join(u'\t') << '\n';
    }
    if (json)
        call.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << '\n';
    return CliDone;
}

int deleteOne(Call &call)
{
    // Exactly one positional argument, the code, is required.
    if (call.positional.size() != 1)
        return usage(call, QStringLiteral("delete: CODE --yes"));
    // subjectCode normalises the argument; an empty result is refused before the --yes check, so a
    // bad code is reported even without confirmation.
    const QString code = subjectCode(call.positional.first());
    if (code.isEmpty())
        return refuse(call.err, Messages::enterSubjectCode());
    if (!call.flags.contains(QStringLiteral("--yes")))
        return usage(call, QStringLiteral("delete: deleting cannot be undone; confirm with --yes"));
    QString error;
    // Deleted and NotFound return from inside the switch, and Failed breaks out to the data error
    // below with the error text deleteSubject filled in.
    switch (deleteSubject(*call.store, code, &error)) {
    case DeletionResult::Deleted:
        call.out << Messages::deleted() << '\n';
        return CliDone;
    case DeletionResult::NotFound:
        return refuse(call.err, Messages::noSubjectWithCode());
    case DeletionResult::Failed:
        break;
    }
    return dataError(call, QStringLiteral("حذف انجام نشد؛ هيچ اطلاعاتي پاک نشد."), error);
}

} // namespace

// Each entry's valueOptions name the options that take the next word as their value, and
// flagOptions name those that stand alone. The forms hold the usage line and its help text. date
// alone sets needsData to false.
std::vector<Command> subjectCommands()
{
    using namespace Qt::StringLiterals;
    return {
        {.name = u"date"_s,
         .forms = {{"date [YYYY-MM-DD] [--format 0..4]", "the Persian date of that day (today by default)"}},
         .run = &printDate,
         .needsData = false,
         .valueOptions = {u"--format"_s}},
        {.name = u"register"_s,
         .forms = {{"register --first F --last L --sex S --age A --group G --marital M --education E "
                    "[--code C] [--date D] [--time T]",
                    "registers a subject (without --code, the next free code); prints\n"
                    "the code. The code at most 20 characters, names and education\n"
                    "100; D a Persian date as 1403/01/06, T as 09:05:07 (24 hours). A\n"
                    "commit the database reported as failed that the file holds all\n"
                    "the same is registered, and what was reported goes to stderr"}},
         .run = &registerOne,
         .valueOptions = {u"--code"_s, u"--first"_s, u"--last"_s, u"--sex"_s, u"--age"_s, u"--marital"_s,
                          u"--education"_s, u"--group"_s, u"--date"_s, u"--time"_s}},
        {.name = u"list"_s,
         .forms = {{"list [--group G | --first F | --last L] [--json]",
                    "the registered subjects in stored order (code, first and last\n"
                    "name, group)"}},
         .run = &listSubjects,
         .valueOptions = {u"--group"_s, u"--first"_s, u"--last"_s},
         .flagOptions = {u"--json"_s}},
        {.name = u"delete"_s,
         .forms = {{"delete CODE --yes", "deletes a subject with its answers and saved interpretation"}},
         .run = &deleteOne,
         .flagOptions = {u"--yes"_s}},
    };
}

} // namespace velmar
