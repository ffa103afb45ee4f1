#pragma once

#include "core/scoring/Factors.h"
#include "core/store/NormHistory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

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

    // The same look-up one cell at a time, on stored UTF-8 texts (the export's rows).
    enum class Column { Men, Women };
    static std::optional<Column> columnFor(QByteArrayView sex);
    // The T score for the raw-score text, as stored; empty when the table has no row for it.
    QByteArray tScore(Column column, Factor factor, QByteArrayView rawScore) const;

private:
    using Row = std::array<QByteArray, std::size_t{2} * kFactorCount>; // men's N … C, then women's
    const Row *find(QByteArrayView rawScore) const;

    // A raw score written as a plain number below kNumbered (the shipped codes) is found by
    // index; any other text by hash. Each text has one place, so the look-up stays exact.
    static constexpr int kNumbered = 1000;
    static std::optional<int> plainNumber(QByteArrayView text);
    QList<Row> m_rows;
    QList<int> m_byNumber; // row of each plain number, -1 for none
    QHash<QByteArray, int> m_byText;
    NormSource m_source;
    QString m_error;
};

// A clinic's norm table file is refused unread past this size; its T scores are whole numbers
// from kLowestTScore to kHighestTScore (NormHistory.h).
inline constexpr qint64 kNormFileBytes = 1024LL * 1024;

// A norm table cell as a whole number: an optional '-' and one to three digits (Persian digits
// too), blanks around it ignored; nothing for anything else.
std::optional<int> wholeNormNumber(const QString &cell);

// The clinic's own norms from a CSV file: a header row with the PPP fields
// (Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF), the raw scores 0..48 once each, whole T scores from
// kLowestTScore to kHighestTScore, stored in ASCII digits. They replace the PPP rows, with their
// source, and are added to the history of norm tables as made at `made`, in one transaction
// (NormHistory::putInUse); a table that is refused (the reason in Persian in problem) changes
// nothing. False with refused unset: a write failed.
bool importNorms(const DataStore &store, const QString &csvPath, const QString &source, const QDateTime &made,
                 bool *refused, QString *problem);
// The PPP rows as such a file, in stored order.
bool exportNorms(const DataStore &store, const QString &csvPath, QString *error);
// That file's header: Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF.
QStringList normTableFields();

} // namespace velmar
