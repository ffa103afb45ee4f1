#pragma once

#include "core/exports/ExportColumns.h"

#include <QList>
#include <QString>

namespace velmar {

class DataStore;

// The results export (its rows and columns: ExportColumns.h), written in the format its file's
// suffix names, and its data dictionary.
namespace ResultsExport {

// Writes .csv (UTF-8 with a byte-order mark, CR LF lines), .xlsx, or the statistics packages'
// .sav and .dta (StatisticsFiles.h) by the file's suffix. The file is written beside its name
// and renamed into place, owner-only; a failure leaves no file.
bool write(const DataStore &store, const QString &path, QString *error, const Selection &selection = {},
           Outcome *outcome = nullptr);

// The data dictionary: every column with the .sav/.dta variable that holds its value, then
// the variables worked out from it.
QList<DictionaryEntry> dictionary();
// The dictionary as .csv or .xlsx, by the file's suffix.
bool writeDictionary(const QString &path, QString *error);

} // namespace ResultsExport

} // namespace velmar
