/*
 * Shows a RecordSet of subjects as a four-column table whose row count is fixed by show(), reading
 * rows on demand in blocks of kBlockRows through RecordSet::page. The most recently used blocks
 * are cached, and the first and last rowid of every block read stay known until the next show(),
 * so later reads start near their place. The model keeps only a pointer to the set, which must
 * stay valid while shown.
 */
#include "core/subjects/SubjectTableModel.h"

#include "base/Messages.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"

#include <optional>

namespace velmar {

QStringList SubjectTableModel::fields()
{
    return {Fields::Code, Fields::FName, Fields::LName, Fields::Group};
}

// Every cache, mark and bound is cleared, so nothing read from an earlier set is reused. False
// means the count could not be read.
bool SubjectTableModel::show(const RecordSet &subjects)
{
    beginResetModel();
    m_subjects = &subjects;
    m_count = subjects.count();
    m_blocks.clear();
    m_recent.clear();
    m_ends.clear();
    m_failureSaid = false;
    m_deleted.clear();
    endResetModel();
    return !subjects.readFailed();
}

QList<QStringList> SubjectTableModel::rows() const
{
    return m_subjects ? m_subjects->rows(fields()) : QList<QStringList>();
}

bool SubjectTableModel::markDeleted(const QString &code)
{
    bool found = false;
    // Only cached blocks are searched, so a row not yet read is never marked. Every matching code,
    // compared without regard to case, is marked.
    for (auto b = m_blocks.cbegin(); b != m_blocks.cend(); ++b) {
        for (qsizetype r = 0; r < b->rows.size(); ++r) {
            if (b->rows.at(r).value(0).compare(code, Qt::CaseInsensitive) != 0)
                continue;
            const int row = b.key() * kBlockRows + int(r);
            m_deleted.insert(row);
            found = true;
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
    }
    return found;
}

const SubjectTableModel::Block &SubjectTableModel::block(int index) const
{
    if (const auto found = m_blocks.constFind(index); found != m_blocks.cend()) {
        m_recent.removeOne(index);
        m_recent << index;
        return *found;
    }
    using Direction = RecordSet::Direction;
    const int first = index * kBlockRows;
    const int size = std::min(kBlockRows, m_count - first);
    // Read from whichever known place is nearest: the first row, the last, or the end of a
    // block read before; OFFSET steps over the rows in between.
    struct Start {
        std::optional<qint64> from;
        Direction direction;
        int skip;
    };
    Start start{std::nullopt, Direction::Forward, first};
    // The candidate with the fewest rows to step over wins, and a negative skip is never chosen.
    const auto consider = [&start](Start other) {
        if (other.skip >= 0 && other.skip < start.skip)
            start = other;
    };
    consider({std::nullopt, Direction::Backward, m_count - first - size});
    if (const auto own = m_ends.constFind(index); own != m_ends.cend())
        consider({own->first - 1, Direction::Forward, 0}); // rowids are whole numbers
    if (auto before = m_ends.lowerBound(index); before != m_ends.cbegin()) {
        --before;
        // Example: reading block 5 with block 3's bounds known starts after block 3's last rowid
        // and skips kBlockRows rows, those of block 4.
        consider({before->second, Direction::Forward, first - (before.key() + 1) * kBlockRows});
    }
    if (const auto after = m_ends.upperBound(index); after != m_ends.cend())
        consider({after->first, Direction::Backward, after.key() * kBlockRows - first - size});

    RecordSet::Page page = m_subjects->page(fields(), start.from, start.direction, start.skip, size);
    // The failure is signalled once per show(), not for each block read.
    if (m_subjects->readFailed() && !m_failureSaid) {
        m_failureSaid = true;
        Q_EMIT readFailed(m_subjects->lastError());
    }
    // Bounds outlive eviction, so reading an evicted block again needs no skip.
    if (!page.rowids.isEmpty())
        m_ends.insert(index, {page.rowids.first(), page.rowids.last()});
    // m_recent runs from oldest to newest, so the least recently used block is dropped to make
    // room.
    if (m_recent.size() >= kBlocksKept)
        m_blocks.remove(m_recent.takeFirst());
    m_recent << index;
    return *m_blocks.insert(index, Block{std::move(page.rows)});
}

int SubjectTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int SubjectTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields().size());
}

QVariant SubjectTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_subjects)
        return {};
    if (role != Qt::DisplayRole)
        return {};
    // A deleted row keeps its other cells but shows the note in place of its group.
    if (m_deleted.contains(index.row()) && index.column() == columnCount() - 1)
        return Messages::deletedElsewhere();
    // A row gone since the count (another program deleted it) shows empty.
    const Block &rows = block(index.row() / kBlockRows);
    return rows.rows.value(index.row() % kBlockRows).value(index.column());
}

QVariant SubjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const QStringList captions = {QStringLiteral("کدآزمودني"), QStringLiteral("نام"),
                                         QStringLiteral("نام خانوادگي"), QStringLiteral("گروه")};
    return captions.value(section);
}

} // namespace velmar
