/*
 * Sends a results export to the .csv, .xlsx or .sav/.dta writer by the path's suffix, and builds
 * the data dictionary by pairing each export column with the statistics variables read from it;
 * the .xlsx writer embeds that dictionary as a second sheet.
 */
#include "core/exports/ResultsExport.h"

#include "core/exports/SpreadsheetFiles.h"
#include "core/exports/StatisticsFiles.h"

#include <QFileInfo>

namespace velmar::ResultsExport {

bool write(const DataStore &store, const QString &path, QString *error, const Selection &selection, Outcome *outcome)
{
    Outcome ignored;
    // A null outcome still gets somewhere to write, since the writers fill it without checking.
    Outcome &told = outcome ? *outcome : ignored;
    // Lowercased, so "DATA.CSV" goes to the CSV writer.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv")
        return SpreadsheetFiles::writeCsv(store, path, selection, error, &told);
    if (suffix == u"xlsx")
        return SpreadsheetFiles::writeXlsx(store, path, selection, dictionary(), error, &told);
    if (const auto format = StatisticsFiles::formatOf(path))
        return StatisticsFiles::write(store, path, *format, selection, error, &told);
    *error = QStringLiteral("unsupported file type .%1 (use .csv, .xlsx, .sav or .dta)").arg(suffix);
    return false;
}

QList<DictionaryEntry> dictionary()
{
    // Each column with the variable that holds the same value, then the variables worked out
    // from it; the order of the .csv.
    QList<DictionaryEntry> entries;
    const QList<StatisticsFiles::Variable> &variables = StatisticsFiles::variables();
    for (const ColumnInfo &column : columnInfo()) {
        DictionaryEntry entry{column.header, {}, column.description};
        QList<DictionaryEntry> workedOut;
        for (const StatisticsFiles::Variable &v : variables) {
            // Only variables read from this column are gathered here.
            if (v.column != column.header)
                continue;
            // E.g. column "1": Q1 holds its value and names the entry; R1, worked out from it,
            // follows as a row of its own.
            if (v.sameAsColumn)
                entry.variable = v.name;
            else
                workedOut << DictionaryEntry{{}, v.name, v.label + QStringLiteral("؛ فقط در .sav و .dta، از ستون ") + column.header};
        }
        entries << entry << workedOut;
    }
    return entries;
}

bool writeDictionary(const QString &path, QString *error)
{
    return SpreadsheetFiles::writeDictionary(path, dictionary(), error);
}

} // namespace velmar::ResultsExport
