/*
 * Exports every subject as one row of a CSV or XLSX file: its detail fields, stored answers and
 * stored raw scores, plus T scores looked up at export time. header() and forEachRow() must
 * produce columns in the same order. Each writer writes header() itself, then passes a line
 * callback that forEachRow() calls once per subject. write() picks the writer by the file's
 * suffix.
 */
#include "ResultsExport.h"

#include "Factors.h"
#include "NormTable.h"
#include "capture/KeyingTables.h"
#include "store/DataStore.h"
#include "store/DatabaseFile.h"
#include "store/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <xlsxwriter.h>

namespace velmar::ResultsExport {

namespace {

const QStringList &detailFields()
{
    static const QStringList fields = {Fields::Code, Fields::FName, Fields::LName,
                                       Fields::Sen,  Fields::Jens,  Fields::Taahol,
                                       Fields::Tahsil, Fields::Group, Fields::Date,
                                       Fields::Time};
    return fields;
}

QString csvField(const QString &value)
{
    // A field is quoted only if it holds a comma, quote, CR or LF; inner quotes are doubled, so
    // a"b becomes "a""b".
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool writeCsv(const DataStore &store, const QString &path, QString *error)
{
    SafeFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // A failed write sticks in the file and stops commit(); the rows need not check each one.
    const auto line = [&file](const QStringList &fields) {
        QStringList escaped;
        escaped.reserve(fields.size());
        for (const QString &f : fields)
            escaped << csvField(f);
        file.write((escaped.join(u',') + QStringLiteral("\r\n")).toUtf8());
    };
    file.write("\xEF\xBB\xBF");
    line(header());
    // forEachRow() has already set error; returning before commit() keeps the partial file from
    // replacing the destination.
    if (!forEachRow(store, line, error))
        return false; // the temporary file is removed
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writeXlsx(const DataStore &store, const QString &path, QString *error)
{
    // libxlsxwriter opens the file itself: it gets a unique, owner-only name beside the
    // destination, which replaces the destination only when the workbook closed without error.
    const QString partial = createTemporaryBeside(path, error);
    if (partial.isEmpty())
        return false;
    const QByteArray partialName = QFile::encodeName(partial);
    lxw_workbook *workbook = workbook_new(partialName.constData());
    if (!workbook) {
        *error = QStringLiteral("cannot create %1").arg(partial);
        QFile::remove(partial);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_row_t row = 0;
    lxw_error failed = LXW_NO_ERROR;
    const auto line = [&](const QStringList &fields) {
        for (qsizetype c = 0; c < fields.size(); ++c) {
            // Empty values are not written, so those cells stay blank rather than holding empty
            // strings.
            if (fields.at(c).isEmpty())
                continue;
            const lxw_error e = worksheet_write_string(sheet, row, lxw_col_t(c), fields.at(c).toUtf8().constData(), nullptr);
            if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR)
                failed = e;
        }
        ++row;
    };
    line(header());
    const bool read = forEachRow(store, line, error);
    // The workbook is closed on every path, whether failed or not, before the outcome is judged.
    const lxw_error closed = workbook_close(workbook);
    if (!read || failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        // When the read failed, forEachRow()'s error stands; otherwise the first cell error is
        // reported, or else the closing error.
        if (read)
            *error = QString::fromUtf8(lxw_strerror(failed != LXW_NO_ERROR ? failed : closed));
        QFile::remove(partial);
        return false;
    }
    return moveIntoPlace(partial, path, Placement::Replace, error) == Placed::Done;
}

} // namespace

QStringList header()
{
    QStringList columns = detailFields();
    // After the details comes one column per item numbered from 1, then each factor's raw score
    // under its letter, then its T score under T plus the letter, e.g. TN for N.
    for (int item = 1; item <= Keying::kItems; ++item)
        columns << QString::number(item);
    for (Factor f : kFactors)
        columns << factorLetter(f);
    for (Factor f : kFactors)
        columns << u'T' + factorLetter(f);
    return columns;
}

bool forEachRow(const DataStore &store, const std::function<void(const QStringList &)> &row, QString *error)
{
    // Norms are loaded before the query, so an unreadable norm table stops the export before any
    // row is delivered.
    const NormTable norms = NormTable::load(store);
    if (norms.readFailed()) {
        *error = norms.error();
        return false;
    }
    QStringList fields;
    for (const QString &f : detailFields())
        fields << QStringLiteral("i.") + quotedIdentifier(f);
    for (int item = 1; item <= Keying::kItems; ++item)
        fields << QStringLiteral("a.") + quotedIdentifier(Fields::item(item));
    for (Factor f : kFactors)
        fields << QStringLiteral("i.") + quotedIdentifier(factorLetter(f));
    QSqlQuery q(store.connection(StoreFile::Subjects));
    q.setForwardOnly(true);
    // The first answers row with the subject's code, as every screen takes it.
    const QString code = quotedIdentifier(Fields::Code);
    // The LEFT JOIN keeps subjects that have no answers row, and their item cells come back empty.
    // The subquery takes the lowest answers rowid whose code matches the subject's, ignoring case.
    // Subjects come in rowid order.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 i LEFT JOIN %3 a ON a.rowid = "
                               "(SELECT MIN(b.rowid) FROM %3 b WHERE b.%4 = i.%4 COLLATE NOCASE) "
                               "ORDER BY i.rowid")
                    .arg(fields.join(u','), quotedIdentifier(Tables::IDE), quotedIdentifier(Tables::Answer), code))) {
        *error = q.lastError().text();
        return false;
    }
    const int sexColumn = int(detailFields().indexOf(Fields::Jens));
    // The first raw-score column follows the details and the items: with the ten detail fields and
    // 60 items it is 70, so five raw scores sit at 70 to 74.
    const int rawColumn = int(detailFields().size()) + Keying::kItems;
    QStringList values;
    while (q.next()) {
        values.clear();
        for (int c = 0; c < fields.size(); ++c)
            values << q.value(c).toString();
        values << norms.LookupTScores(values.mid(rawColumn, kFactorCount), values.at(sexColumn));
        row(values);
    }
    // An error while stepping ends the loop just like the last row does, so it is checked after
    // the loop.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool write(const DataStore &store, const QString &path, QString *error)
{
    // The suffix is compared in lower case, so report.CSV is written as CSV; any other suffix
    // writes nothing.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv")
        return writeCsv(store, path, error);
    if (suffix == u"xlsx")
        return writeXlsx(store, path, error);
    *error = QStringLiteral("unsupported file type .%1 (use .csv or .xlsx)").arg(suffix);
    return false;
}

} // namespace velmar::ResultsExport
