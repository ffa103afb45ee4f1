#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace velmar {

class DataStore;

// Every subject in stored order: code, details, group, date and time, the 60 stored answers,
// the stored raw scores and the T scores looked up now. One header row.
namespace ResultsExport {

QStringList header();
// Calls row for each subject; the answers are those of the first Answer row with the code.
bool forEachRow(const DataStore &store, const std::function<void(const QStringList &)> &row, QString *error);

// Writes .csv (UTF-8 with a byte-order mark, CR LF lines) or .xlsx by the file's suffix. The
// file is written beside its name and renamed into place, owner-only; a failure leaves no file.
bool write(const DataStore &store, const QString &path, QString *error);

} // namespace ResultsExport

} // namespace velmar
