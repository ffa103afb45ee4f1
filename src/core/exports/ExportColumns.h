#pragma once

#include "base/PersianCalendar.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmar {

class DataStore;

// The results export's rows and columns, which every writer of it shares: the .csv and .xlsx
// files (SpreadsheetFiles.h) and the statistics packages' files (StatisticsFiles.h).
//
// Every subject in stored order: code, details, group, date and time, the 60 stored answers,
// the stored raw scores, the T scores looked up now, the answers' validity indicators and the
// source of the norms. One header row. The columns and how each cell is made are one table,
// columns() in ExportColumns.cpp; the subjects exported are chosen by a Selection.
namespace ResultsExport {

// Which subjects are exported: every one, or those that meet every condition. A condition is
// the program's own SQL over the subjects table as i, with one ? for its value, which is bound
// (e.g. {u"i.\"Group\" = ? COLLATE NOCASE"_s, group}).
struct Selection {
    struct Condition {
        Condition(QString sql, QString value, QString postgresSql = {})
            : sql(std::move(sql)), value(std::move(value)), postgresSql(std::move(postgresSql))
        {
        }
        QString sql;
        QString value;
        QString postgresSql; // the same on the shared database, when its SQL differs
    };
    QList<Condition> conditions;
    // Registered on these days, both included, compared by year, month and day. With either
    // set, a subject whose date cannot be read is left out and counted.
    std::optional<PersianYmd> from;
    std::optional<PersianYmd> to;

    // The subjects of one group, as the lookup screen chooses them.
    static Condition inGroup(const QString &group);
};

QStringList header();

class RowReader;

// The selected subjects' rows as the export writes them, one at a time: cell i is the UTF-8
// text of column i of header(), valid until the next row and followed by a NUL byte; a stored
// byte sequence that is no UTF-8, and U+FFFE and U+FFFF (which XML lacks), are given as U+FFFD. The rows are read in one read transaction,
// so rewind() gives the same rows again.
class Rows
{
public:
    Rows(const DataStore &store, const Selection &selection);
    ~Rows();
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    // The next row; false at the end and on a failure, which failed() tells apart.
    bool next();
    const std::vector<QByteArrayView> &cells() const;
    void rewind();
    bool failed() const;
    const QString &error() const;
    // Subjects left out so far for a date that could not be read.
    int undated() const;
    // Stored texts of the rows so far given with U+FFFD in some place.
    int repaired() const;

private:
    std::unique_ptr<RowReader> m_reader;
};

// What a written export left out or could not carry, for the caller to tell.
struct Outcome {
    int undated = 0; // subjects left out for a date that could not be read
    // .sav and .dta: the variables with cells whose text could not be read as their type holds
    // it (not a number, not one of the listed texts, no such day), each with how many such
    // cells were written as system-missing; in variable order.
    QList<QPair<QString, int>> unreadable;
    // .xlsx, .sav and .dta: texts longer than the format holds in a cell (stored before their
    // lengths were limited), written cut at that length.
    int cut = 0;
    // Texts stored with bytes that are no UTF-8 (by an older program), or with U+FFFE or U+FFFF,
    // written with U+FFFD for each such sequence.
    int repaired = 0;
};

// The longest start of a UTF-8 text of at most maxBytes bytes and maxChars characters, never
// ending inside a character.
QByteArrayView utf8Prefix(QByteArrayView text, qsizetype maxBytes, qsizetype maxChars);
// Calls row for each subject; the answers are those of the first Answer row with the code.
// undated, when given, receives the number of subjects left out for a date that could not be read.
bool forEachRow(const DataStore &store, const std::function<void(const QStringList &)> &row, QString *error,
                const Selection &selection = {}, int *undated = nullptr);

// A column as the writers and the data dictionary see it.
struct ColumnInfo {
    QString header;
    QString description; // what it holds
    bool text;           // a text column (not a number or a count)
};
QList<ColumnInfo> columnInfo();

// How many subjects the selection holds; nothing when it cannot be counted.
std::optional<qint64> countSelected(const DataStore &store, const Selection &selection);

// The data dictionary, one entry for each variable of any format: its name as a .csv/.xlsx column
// and as a .sav/.dta variable (empty where a format lacks it), and what it holds.
struct DictionaryEntry {
    QString column;
    QString variable;
    QString description;
};
} // namespace ResultsExport

} // namespace velmar
