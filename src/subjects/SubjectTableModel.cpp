/*
 * A flat table model whose rows are replaced wholesale by setRows, with one column per entry of
 * fields() in that order, Persian captions across the top and 1-based numbers down the side.
 */
#include "SubjectTableModel.h"

#include "store/Schema.h"

namespace velmar {

QStringList SubjectTableModel::fields()
{
    return {Fields::Code, Fields::FName, Fields::LName, Fields::Group};
}

void SubjectTableModel::setRows(const QList<QStringList> &rows)
{
    // The model reset makes attached views drop and re-read every row.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int SubjectTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SubjectTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fields().size());
}

QVariant SubjectTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // value() yields an empty string for a row with fewer entries than columns, so short rows show
    // blanks instead of going out of range.
    return m_rows.at(index.row()).value(index.column());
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
