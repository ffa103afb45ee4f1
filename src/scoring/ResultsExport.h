#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace velmar {

class DataStore;

// Every subject in stored order: code, details, group, date and time, the 60 stored answers,
// the stored raw scores and the T scores looked up now. One header row.
//
// The columns and how each cell is made are one table, columns() in ResultsExport.cpp; the
// subjects exported are chosen by a Selection.
namespace ResultsExport {

// Which subjects are exported: every one, or those that meet every condition. A condition is
// the program's own SQL over the subjects table as i, with one ? for its value, which is bound
// (e.g. {u"i.\"Group\" = ? COLLATE NOCASE"_s, group}).
struct Selection {
    struct Condition {
        QString sql;
        QString value;
    };
    QList<Condition> conditions;
};

QStringList header();
// Calls row for each subject; the answers are those of the first Answer row with the code.
bool forEachRow(const DataStore &store, const std::function<void(const QStringList &)> &row, QString *error,
                const Selection &selection = {});

// Writes .csv (UTF-8 with a byte-order mark, CR LF lines) or .xlsx by the file's suffix. The
// file is written beside its name and renamed into place, owner-only; a failure leaves no file.
bool write(const DataStore &store, const QString &path, QString *error, const Selection &selection = {});

} // namespace ResultsExport

} // namespace velmar
