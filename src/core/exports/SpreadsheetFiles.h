#pragma once

#include "core/exports/ExportColumns.h"

#include <QList>
#include <QString>

namespace velmar {

class DataStore;

// The results export as spreadsheet files. Each is written beside its name and renamed into
// place, owner-only; a failure leaves no file.
namespace SpreadsheetFiles {

// UTF-8 with a byte-order mark, CR LF lines; a text cell that would open as a formula is
// written after an apostrophe. outcome receives what was left out or repaired.
bool writeCsv(const DataStore &store, const QString &path, const ResultsExport::Selection &selection, QString *error,
              ResultsExport::Outcome *outcome);
// One sheet written in constant memory, then the data dictionary on a sheet of its own; texts
// longer than a cell holds are cut and counted in outcome too.
bool writeXlsx(const DataStore &store, const QString &path, const ResultsExport::Selection &selection,
               const QList<ResultsExport::DictionaryEntry> &dictionary, QString *error, ResultsExport::Outcome *outcome);
// The data dictionary alone, .csv or .xlsx by the file's suffix.
bool writeDictionary(const QString &path, const QList<ResultsExport::DictionaryEntry> &dictionary, QString *error);

} // namespace SpreadsheetFiles

} // namespace velmar
