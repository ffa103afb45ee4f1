/*
 * Loads the norm table PPP into memory and answers T-score lookups by raw-score text and sex.
 * load() stores numeric codes in a vector indexed by number and all other codes in a hash, both
 * pointing into m_rows. find() routes a raw score the same way, so a text matches only the row
 * stored under that exact text.
 */
#include "NormTable.h"

#include "store/RecordSet.h"
#include "subjects/Registration.h"

namespace velmar {

NormTable NormTable::load(const DataStore &store)
{
    NormTable table;
    RecordSet rows(store, Tables::PPP);
    for (bool more = !rows.atEnd(); more; more = rows.moveNext()) {
        const QByteArray code = rows.get(Fields::Code).toUtf8();
        // A repeated code is skipped, so the first row read wins.
        if (table.find(code))
            continue;
        Row row;
        // Each row holds the men's T scores in its first kFactorCount cells and the women's in the
        // next, in factor order; tScore() relies on this layout.
        for (Factor f : kFactors) {
            row[int(f)] = rows.get(factorLetter(f) + u'M').toUtf8();
            row[kFactorCount + int(f)] = rows.get(factorLetter(f) + u'F').toUtf8();
        }
        const int index = int(table.m_rows.size());
        table.m_rows << row;
        if (const auto number = plainNumber(code)) {
            // Slots between numbers stay -1, meaning no row: code "12" on an empty vector grows it
            // to 13 entries, twelve of them -1.
            if (table.m_byNumber.size() <= *number)
                table.m_byNumber.resize(*number + 1, -1);
            table.m_byNumber[*number] = index;
        } else {
            table.m_byText.insert(code, index);
        }
    }
    // A read error leaves no partial table: everything loaded is dropped and only the error is
    // kept.
    if (rows.readFailed()) {
        table = NormTable();
        table.m_error = rows.lastError();
    }
    return table;
}

std::optional<int> NormTable::plainNumber(QByteArrayView text)
{
    // "0", or up to three digits (below kNumbered) without a leading zero: " 7", "07" and "7.0"
    // are other texts.
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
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
    const auto it = m_byText.constFind(rawScore.toByteArray());
    return it == m_byText.cend() ? nullptr : &m_rows.at(*it);
}

std::optional<NormTable::Column> NormTable::columnFor(QByteArrayView sex)
{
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
    return (*row)[(column == Column::Men ? 0 : kFactorCount) + int(factor)];
}

QStringList NormTable::LookupTScores(const QStringList &rawScores, const QString &sex) const
{
    // The list always has kFactorCount entries, blank where no sex column, raw score or row
    // matches; factors past the end of rawScores stay blank.
    QStringList scores(kFactorCount, QString());
    const auto column = columnFor(sex.toUtf8());
    if (!column)
        return scores;
    for (int f = 0; f < kFactorCount && f < rawScores.size(); ++f)
        scores[f] = QString::fromUtf8(tScore(*column, kFactors[f], rawScores.at(f).toUtf8()));
    return scores;
}

} // namespace velmar
