#pragma once

#include "base/TextLimits.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmar {

class DataStore;
class RecordSet;

// What a registration stores in IDE.
struct SubjectDetails {
    QString code;
    QString firstName;
    QString lastName;
    QString sex;
    QString age;
    QString maritalStatus;
    QString education;
    QString group;
    QString date;
    QString time;
    friend bool operator==(const SubjectDetails &, const SubjectDetails &) = default;
};

// The details of the set's current IDE row; empty texts when it has none.
SubjectDetails subjectDetails(const RecordSet &subjects);

// The field a refused registration points at, in check order.
enum class RegistrationField { Code, FirstName, LastName, Sex, Age, MaritalStatus, Group, Education, Date, TakenCode };

struct RegistrationProblem {
    RegistrationField field;
    QString message;
};

namespace Registration {
QStringList sexTexts();           // "مرد", "زن": the norm columns rely on them
QStringList maritalStatusTexts(); // "مجرد", "متأهل", "مطلقه", "بيوه"
QStringList groupTexts();         // "A" … "G"

using TextLimits::kCodeChars;
using TextLimits::kTextChars;

// The list's own text for a typed one, Persian and Arabic letter forms compared as one
// ("بیوه" typed on a Persian keyboard is the list's "بيوه"); nothing when the list has none.
std::optional<QString> listText(const QStringList &list, const QString &typed);

// A registration date: form 0 (YYYY/MM/DD, Persian digits allowed, blanks around ignored), a
// day the Persian calendar has; in ASCII digits. Nothing for anything else.
std::optional<QString> registrationDate(const QString &typed);
} // namespace Registration

// A subject code as typed in a box, a prompt or on the command line, made the code it stands
// for: digits as ASCII, surrounding blanks trimmed ("۱۲ " is the code "12").
QString subjectCode(const QString &typed);

// The checks of a registration in their order; the first failure wins. The code is taken as
// subjectCode() makes it, so a code of blanks is empty; any other text of blanks is not. Each
// text within its length; the age must be digits, at most two; sex, marital status and group one
// of their lists (letter forms folded); the date a registration date. lookup is a record set on
// IDE; a taken code leaves it re-read.
std::optional<RegistrationProblem> checkRegistration(const SubjectDetails &details, RecordSet &lookup);

// The code proposed for a new subject: empty when no subject is registered, otherwise the
// leading number of the last stored row's code plus one, raised past taken codes.
QString ProposeNextCode(RecordSet &lookup);
// Raises code by one while a subject has it.
QString SkipTakenCodes(RecordSet &lookup, const QString &code);

// Where a registration's code comes from: as typed, or the next free code (1 for the first).
enum class CodeSource { Typed, ProposeNext };

struct RegistrationResult {
    // Unconfirmed: the commit reported a failure and the file could not be read after it, so
    // whether the rows are there is not known.
    enum class Status { Stored, Refused, Failed, Unconfirmed };
    Status status;
    QString code;                               // Stored, Unconfirmed: the code written to IDE and Answer
    std::optional<RegistrationProblem> problem; // Refused: a failed check, or a code taken meanwhile
    // Failed, Unconfirmed: the database's own text. Stored: what the database reported although
    // both rows were in the file when read after it (empty when nothing failed).
    QString error;
    bool stored() const { return status == Status::Stored; }
};

// Checks the details, then, in one write transaction, checks that the code is free (or
// proposes it) and writes the IDE row and its answers row (60 empty answers): both rows or
// neither. The code is stored as subjectCode() makes it, in both rows; sex, marital status and
// group as their lists' own texts, the date in ASCII digits. A commit that reports a failure is
// followed by a read: rows that are there all the same are Stored, with the report in error.
RegistrationResult registerSubject(DataStore &store, const SubjectDetails &details,
                                   CodeSource source = CodeSource::Typed);

} // namespace velmar
