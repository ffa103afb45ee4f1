#pragma once

#include "core/store/Schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>

namespace velmar {

class DataStore;

// A record set over one table: rows in stored order, an optional selection, one current row
// whose edits stay pending until commit. Several record sets may be open on one table; a
// commit through one is seen by another after its refresh.
//
// Rows are reached by rowid, one at a time, so a set over a large table costs nothing to open.
// Repositioning (select, refresh, moveFirst, moveNext, add) drops pending edits.
class RecordSet
{
public:
    RecordSet(const DataStore &store, const QString &table);

    const QString &table() const { return m_table->name; }

    // Restricts the set to rows whose column equals value, compared as text with ASCII case
    // ignored; an empty value clears the restriction. The current row becomes the first.
    void select(const QString &column, const QString &value);
    // The same, with Persian and Arabic letter forms compared as one (foldLetters): for names
    // and list texts a person types, never for codes.
    void selectFolded(const QString &column, const QString &value);
    // Re-reads the table, dropping the selection.
    void refresh();

    int count() const;
    bool isEmpty() const { return count() == 0; }
    // True when there is no current row (an empty set, or moved past the last row).
    bool atEnd() const { return !m_adding && position() < 0; }
    bool moveFirst();
    bool moveLast();
    bool moveNext();

    // Every row of the selection in stored order, the given fields of each, in one read.
    QList<QStringList> rows(const QStringList &fields) const;

    // Up to limit rows of the selection, the given fields of each with its rowid, in stored
    // order: those after (Forward) or before (Backward) the row with rowid from, or from the
    // first (last) row when from is empty, after skipping skip rows. For views that show a
    // window of a large selection.
    enum class Direction { Forward, Backward };
    struct Page {
        QList<qint64> rowids;
        QList<QStringList> rows;
    };
    Page page(const QStringList &fields, std::optional<qint64> from, Direction direction, int skip,
              int limit) const;

    QString get(const QString &field) const;
    bool set(const QString &field, const QString &text);
    bool hasPendingChanges() const { return m_adding || !m_pending.isEmpty(); }

    void add();
    bool commit();
    bool remove();

    // True when a read since the last select or refresh failed (a damaged file, an I/O
    // error): the set then looks empty, which callers must not take for "no such row".
    bool readFailed() const
    {
        position();
        return m_readFailed;
    }
    const QString &lastError() const { return m_error; }
    // True when the last commit failed because another workstation stored the same code first
    // (the shared database's unique index); worth trying again in a new transaction.
    bool lastCommitConflicted() const { return m_conflict; }

private:
    int columnIndex(const QString &field) const;
    // The current row's rowid (-1: none), read when first wanted after a select or refresh, so
    // that a select right after opening costs one read, not two.
    qint64 position() const;
    bool fetchRow(const QString &extraCondition, qint64 bound, bool last) const;
    // The statement for this SQL, prepared once on the connection and kept: later uses only bind anew.
    class QSqlQuery &statement(const QString &sql) const;
    void restrict(const QString &column, const QString &value, bool folded);
    QString whereClause(const QString &extra = {}) const;
    void bindFilter(class QSqlQuery &query) const;
    bool loadRow(const QString &extraCondition, qint64 bound, bool last = false);
    void clearCurrent();
    void readError(const class QSqlQuery &query) const;
    void invalidateCount() { m_count.reset(); }

    QSqlDatabase m_db;
    const TableSchema *m_table;
    int m_filterColumn = -1;
    QString m_filterValue;
    bool m_filterFolded = false;

    mutable qint64 m_rowid = -1;
    mutable QStringList m_values;
    mutable bool m_firstWanted = false; // the first row is to be read on first use
    QHash<int, QString> m_pending;
    bool m_adding = false;
    mutable std::optional<int> m_count;
    mutable QString m_error;
    mutable bool m_readFailed = false;
    bool m_conflict = false;
};

class Transaction;

// Commits each set's pending row, then the transaction: all of it is written, or none.
bool commitTogether(Transaction &transaction, std::initializer_list<RecordSet *> sets, QString *error);

} // namespace velmar
