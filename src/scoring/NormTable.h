#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmar {

class DataStore;

// An in-memory copy of the norm table PPP: for each raw-score text, the men's and the women's
// T scores of N, E, O, A, C as stored. The first row for a raw score wins.
class NormTable
{
public:
    static NormTable load(const DataStore &store);
    // A table that could not be read is empty and says so: blank T scores must never stand in
    // for a damaged file.
    bool readFailed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // Empties all five, then fills each factor whose raw-score text has a row, from the men's
    // columns for exactly "مرد" and the women's for exactly "زن"; any other sex fills none.
    // Nothing is rounded, interpolated or clamped.
    QStringList LookupTScores(const QStringList &rawScores, const QString &sex) const;

private:
    struct Row {
        QStringList men;   // NM … CM
        QStringList women; // NF … CF
    };
    QHash<QString, Row> m_rows;
    QString m_error;
};

} // namespace velmar
