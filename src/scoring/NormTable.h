#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmar {

class DataStore;

// Where the norm table's figures come from. The shipped table is provisional until a clinic
// loads its own; the note says so wherever T scores are shown.
struct NormSource {
    QString text;
    bool provisional = true;
    QString note() const; // "هنجار موقت: …" or "هنجار: …"
};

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
    const NormSource &source() const { return m_source; }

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
    NormSource m_source;
    QString m_error;
};

// The clinic's own norms from a CSV file: a header row with the PPP fields
// (Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF), the raw scores 0..48 once each, numeric T scores. They
// replace the PPP rows, with their source, in one transaction; a table that is refused (the
// reason in Persian in problem) changes nothing. False with refused unset: a write failed.
bool importNorms(const DataStore &store, const QString &csvPath, const QString &source, bool *refused,
                 QString *problem);
// The PPP rows as such a file, in stored order.
bool exportNorms(const DataStore &store, const QString &csvPath, QString *error);

} // namespace velmar
