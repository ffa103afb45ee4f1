#include "NormTable.h"

#include "Factors.h"
#include "store/RecordSet.h"
#include "subjects/Registration.h"

namespace velmar {

NormTable NormTable::load(const DataStore &store)
{
    NormTable table;
    RecordSet rows(store, Tables::PPP);
    for (bool more = !rows.atEnd(); more; more = rows.moveNext()) {
        const QString code = rows.get(Fields::Code);
        if (table.m_rows.contains(code))
            continue;
        Row row;
        for (Factor f : kFactors) {
            row.men << rows.get(factorLetter(f) + u'M');
            row.women << rows.get(factorLetter(f) + u'F');
        }
        table.m_rows.insert(code, row);
    }
    if (rows.readFailed()) {
        table.m_rows.clear();
        table.m_error = rows.lastError();
    }
    return table;
}

QStringList NormTable::LookupTScores(const QStringList &rawScores, const QString &sex) const
{
    QStringList scores(kFactorCount, QString());
    const QStringList sexes = Registration::sexTexts();
    const bool men = sex == sexes.at(0);
    const bool women = sex == sexes.at(1);
    if (!men && !women)
        return scores;
    for (int f = 0; f < kFactorCount && f < rawScores.size(); ++f) {
        const auto row = m_rows.constFind(rawScores.at(f));
        if (row != m_rows.cend())
            scores[f] = (men ? row->men : row->women).at(f);
    }
    return scores;
}

} // namespace velmar
