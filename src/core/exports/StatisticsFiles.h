#pragma once

#include "core/exports/ExportColumns.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmar {

class DataStore;

// The results export as the statistics packages open it, with everything a researcher would
// otherwise set by hand in the variable view: SPSS .sav (also read by PSPP, JASP, R) and Stata
// .dta. The rows and filters are the export's; each variable is made from one of its columns.
//
// Variables, in order: Code, FName, LName, Sen, Jens, Taahol, Tahsil, Group, Date, Time (the
// texts), RegDate (the Gregorian day of the Persian registration date), Q1..Q60 (the stored
// keyed answers 0..4), R1..R60 (the answers as given 1..5), the raw and T scores, the validity
// indicators and NormSource. Numbers are numeric; a text that cannot be read as its variable's
// value (not a number, a sex or marital status not in the lists, no such day) is written as
// system-missing and counted. Jens, Taahol and R1..R60 carry value labels; labels are Persian.
namespace StatisticsFiles {

enum class Format { Sav, Dta };

// By the file's suffix, .sav or .dta in any case; nothing for any other.
std::optional<Format> formatOf(const QString &path);

struct Variable {
    QString name;   // as the packages take it
    QString label;  // Persian
    QString column; // the export's column it is made from (ResultsExport::header())
    bool text;      // a string variable; otherwise numeric
    // The column's own value (coded, for sex and marital status); false for a value worked out
    // from it (RegDate from Date, R1..R60 from the keyed answers).
    bool sameAsColumn;
};
// Every variable, in order.
const QList<Variable> &variables();

// Reads the selected rows twice in one read transaction: once to size the strings and choose
// the numeric types, once to write. The file is written beside its name and renamed into place,
// owner-only; a failure leaves no file.
bool write(const DataStore &store, const QString &path, Format format, const ResultsExport::Selection &selection,
           QString *error, ResultsExport::Outcome *outcome);

} // namespace StatisticsFiles

} // namespace velmar
