#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

namespace velmar {

class RecordSet;

// The lookup grid's rows: code, first name, last name and group of each subject of a record
// set's selection, in stored order. The selection is counted when shown and its rows are read
// as the view asks for them, a block at a time by rowid, so a million subjects cost no more
// to show than a hundred.
class SubjectTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static QStringList fields(); // Code, FName, LName, Group

    // Shows the subjects of the set's current selection; the set must outlive its showing.
    // False when they could not be counted (subjects.readFailed() tells why).
    bool show(const RecordSet &subjects);
    // Every row shown, read now.
    QList<QStringList> rows() const;
    // A subject another workstation deleted, among the rows read so far: its group cell says
    // «حذف شد» (and the screen greys it) until the list is shown again. False when no row read
    // has the code.
    bool markDeleted(const QString &code);
    bool isMarkedDeleted(int row) const { return m_deleted.contains(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // Rows could not be read while the view moved; they show empty. Said once per showing.
    void readFailed(const QString &error) const;

private:
    static constexpr int kBlockRows = 128;
    static constexpr int kBlocksKept = 64;

    struct Block {
        QList<QStringList> rows;
    };
    const Block &block(int index) const;

    const RecordSet *m_subjects = nullptr;
    int m_count = 0;
    mutable QHash<int, Block> m_blocks;
    mutable QList<int> m_recent; // blocks kept, the most recently used last
    // The rowids at both ends of every block read, kept after its rows are dropped: the next
    // block is found from the nearest of them instead of counted from the first row.
    mutable QMap<int, QPair<qint64, qint64>> m_ends;
    mutable bool m_failureSaid = false;
    QSet<int> m_deleted; // rows marked deleted
};

} // namespace velmar
