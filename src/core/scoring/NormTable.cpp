/*
 * Holds the norm table in use in memory, answers T-score look-ups by raw-score text and sex, and
 * moves a clinic's norms between a CSV file and the store. load takes the stored rows from
 * NormHistory, keeps the first row for each code, and indexes each row either in a list by plain
 * number or in a hash by text. find serves tScore and LookupTScores from that index. importNorms
 * checks the header, every line, the 0..48 codes and the source before anything is written, then
 * passes the rows to NormHistory::putInUse.
 */
#include "core/scoring/NormTable.h"

#include "core/scoring/Factors.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include "base/LeadingNumber.h"
#include "core/store/ChosenFile.h"
#include "core/store/DataStore.h"
#include "core/store/NormHistory.h"
#include "core/store/RecordSet.h"
#include "core/store/SafeFile.h"
#include "core/store/Schema.h"
#include "core/subjects/Registration.h"

namespace velmar {

namespace {

// Code, the men's N … C, the women's.
QStringList normFields()
{
    return NormHistory::normFields();
}

} // namespace

QString NormSource::note() const
{
    return (provisional ? QStringLiteral("هنجار موقت: ") : QStringLiteral("هنجار: ")) + text;
}

NormTable NormTable::load(const DataStore &store)
{
    NormTable table;
    StoredNormTable stored;
    // On a failed read the table comes back with no rows and m_error set, so readFailed() is true
    // and every look-up finds nothing.
    if (!NormHistory::readInUse(store, &stored, &table.m_error))
        return table;
    table.m_source = {stored.source, stored.provisional};
    for (const QStringList &cells : std::as_const(stored.rows)) {
        const QByteArray code = cells.value(0).toUtf8();
        // A code already indexed keeps its first row, and later rows with the same text are
        // skipped. "7" and "07" are different texts, so both are kept.
        if (table.find(code))
            continue;
        Row row;
        for (int c = 0; c < 2 * kFactorCount; ++c)
            row[c] = cells.value(c + 1).toUtf8();
        const int index = int(table.m_rows.size());
        table.m_rows << row;
        if (const auto number = plainNumber(code)) {
            // The list grows to the largest plain number plus one, with -1 in the gaps. Code "12"
            // on a list of size 5 makes it size 13, and slots 5..11 hold -1.
            if (table.m_byNumber.size() <= *number)
                table.m_byNumber.resize(*number + 1, -1);
            table.m_byNumber[*number] = index;
        } else {
            table.m_byText.insert(code, index);
        }
    }
    return table;
}

std::optional<int> NormTable::plainNumber(QByteArrayView text)
{
    // "0", or up to three digits (below kNumbered) without a leading zero: " 7", "07" and "7.0"
    // are other texts.
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    // At most three digits, so value stays at or below 999, under kNumbered. "48" gives 4·10 + 8 =
    // 48.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

const NormTable::Row *NormTable::find(QByteArrayView rawScore) const
{
    if (const auto number = plainNumber(rawScore)) {
        const int index = *number < m_byNumber.size() ? m_byNumber.at(*number) : -1;
        return index < 0 ? nullptr : &m_rows.at(index);
    }
    // Plain numbers never reach the hash, so a text is searched only in the one place load put it.
    const auto it = m_byText.constFind(rawScore.toByteArray());
    return it == m_byText.cend() ? nullptr : &m_rows.at(*it);
}

std::optional<NormTable::Column> NormTable::columnFor(QByteArrayView sex)
{
    // Both texts are read once, on the first call, and compared byte for byte. A sex with extra
    // blanks matches neither.
    static const QByteArray men = Registration::sexTexts().at(0).toUtf8();
    static const QByteArray women = Registration::sexTexts().at(1).toUtf8();
    if (sex == men)
        return Column::Men;
    if (sex == women)
        return Column::Women;
    return std::nullopt;
}

QByteArray NormTable::tScore(Column column, Factor factor, QByteArrayView rawScore) const
{
    const Row *row = find(rawScore);
    if (!row)
        return {};
    // The men's factors sit at 0..4 and the women's at 5..9, in Factor order: the women's O is at
    // 5 + 2 = 7.
    return (*row)[(column == Column::Men ? 0 : kFactorCount) + int(factor)];
}

QStringList NormTable::LookupTScores(const QStringList &rawScores, const QString &sex) const
{
    // Five empty texts are set first, so an unknown sex or fewer than five raw scores leaves
    // blanks where nothing was found.
    QStringList scores(kFactorCount, QString());
    const auto column = columnFor(sex.toUtf8());
    if (!column)
        return scores;
    for (int f = 0; f < kFactorCount && f < rawScores.size(); ++f)
        scores[f] = QString::fromUtf8(tScore(*column, kFactors[f], rawScores.at(f).toUtf8()));
    return scores;
}

} // namespace velmar

namespace velmar {

std::optional<int> wholeNormNumber(const QString &cell)
{
    // An optional '-' and one to three digits; no '+', point, exponent, "nan" or "inf".
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,3}$"));
    // The cell is trimmed before the check, so " 12 " reads as 12. The pattern allows at most
    // three digits, so toInt cannot overflow.
    const QString text = asciiDigits(cell.trimmed());
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

bool importNorms(const DataStore &store, const QString &csvPath, const QString &source, const QDateTime &made,
                 bool *refused, QString *problem)
{
    *refused = true;
    const auto refuse = [problem](const QString &why) {
        *problem = QStringLiteral("جدول هنجار پذيرفته نشد و جدول فعلي دست نخورد: ") + why;
        return false;
    };
    QFile file;
    QString why;
    if (openChosenFile(file, csvPath, kNormFileBytes, &why) != ChosenFileOpen::Opened)
        return refuse(QStringLiteral("فايل خوانده نشد (%1).").arg(why));
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Splitting on LF and trimming drops the CR of CRLF files. Blank lines are removed first, so
    // the line numbers in messages count only non-blank lines.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    // Cells are not trimmed, so the header must match field for field: "Code, NM" is refused.
    if (lines.isEmpty() || lines.first().split(u',') != normFields())
        return refuse(QStringLiteral("سطر اول بايد %1 باشد.").arg(normFields().join(u',')));
    QList<QStringList> rows;
    QSet<int> codes;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cells = lines.at(i).split(u',');
        if (cells.size() != normFields().size())
            return refuse(QStringLiteral("سطر %1 به جاي %2 خانه %3 خانه دارد.").arg(i + 1).arg(normFields().size()).arg(cells.size()));
        const std::optional<int> code = wholeNormNumber(cells.first());
        if (!code || *code < 0 || *code > 48)
            return refuse(QStringLiteral("نمره خام «%1» در سطر %2 بين 0 و 48 نيست.").arg(cells.first().trimmed()).arg(i + 1));
        // load keeps the first of two equal codes, but here a repeated code refuses the whole
        // file.
        if (codes.contains(*code))
            return refuse(QStringLiteral("نمره خام %1 دو بار آمده است.").arg(*code));
        codes.insert(*code);
        // The code is rewritten in canonical form: "007" is stored as "7", the plain-number form
        // that load indexes by number.
        cells.first() = QString::number(*code);
        for (qsizetype c = 1; c < cells.size(); ++c) {
            const std::optional<int> t = wholeNormNumber(cells.at(c));
            if (!t || *t < kLowestTScore || *t > kHighestTScore)
                return refuse(QStringLiteral("نمره T «%1» در سطر %2 عدد صحيحي از %3 تا %4 نيست.")
                                  .arg(cells.at(c).trimmed())
                                  .arg(i + 1)
                                  .arg(kLowestTScore)
                                  .arg(kHighestTScore));
            cells[c] = QString::number(*t); // stored in ASCII digits
        }
        rows << cells;
    }
    // Every code is distinct and lies within 0..48, so requiring all 49 means the file has exactly
    // 49 data rows.
    for (int code = 0; code <= 48; ++code)
        if (!codes.contains(code))
            return refuse(QStringLiteral("نمره خام %1 در جدول نيست.").arg(code));
    if (source.trimmed().isEmpty())
        return refuse(QStringLiteral("منبع جدول هنجار بايد نوشته شود."));

    *refused = false;
    int number = 0;
    return NormHistory::putInUse(store, {source.trimmed(), false, rows}, made, &number, problem);
}

bool exportNorms(const DataStore &store, const QString &csvPath, QString *error)
{
    const RecordSet table(store, Tables::PPP);
    const QList<QStringList> rows = table.rows(normFields());
    if (table.readFailed()) {
        *error = table.lastError();
        return false;
    }
    SafeFile file(csvPath);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // Lines end in CR LF, and importNorms trims the CR when it reads such a file back.
    file.write(normFields().join(u',').toUtf8() + "\r\n");
    for (const QStringList &row : rows)
        file.write(row.join(u',').toUtf8() + "\r\n");
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QStringList normTableFields()
{
    return normFields();
}

} // namespace velmar
