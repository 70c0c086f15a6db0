/*
 * A table model over CLogRowList. Rows enter only through Append, as one insertion per hand-over,
 * and leave only through the reset in Clear. Cells are the texts the row list makes for the
 * display and edit roles, and the header comes from SetHeaderLabels.
 */
#include "devicelog/LogListModel.h"

#include "devicelog/LogRecordText.h"

CLogListModel::CLogListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CLogListModel::SetHeaderLabels(const QStringList& labels)
{
    m_labels = labels;
    emit headerDataChanged(Qt::Horizontal, 0, LogColumnCount - 1);
}

void CLogListModel::Append(const QList<LogBatch>& batches)
{
    int rows = 0;
    // Rows are counted first so that one beginInsertRows covers every batch; a null batch counts
    // as none.
    for (const LogBatch& batch : batches)
        rows += batch ? int(batch->rows.size()) : 0;
    // With nothing to insert it returns, so no insertion is made whose last row lies before its
    // first.
    if (rows == 0)
        return;
    // Example: with 100 rows listed, batches of 30 and 20 insert rows 100 to 149.
    const int first = m_rows.Count();
    beginInsertRows(QModelIndex(), first, first + rows - 1);
    for (const LogBatch& batch : batches)
        m_rows.Append(batch);
    endInsertRows();
}

void CLogListModel::Clear()
{
    beginResetModel();
    m_rows.Clear();
    endResetModel();
}

QModelIndex CLogListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.Count() || column < 0 || column >= LogColumnCount)
        return {};
    return createIndex(row, column);
}

int CLogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.Count();
}

int CLogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LogColumnCount;
}

QVariant CLogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.Text(index.row(), index.column());
}

QVariant CLogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // Alignment is given for every section and both orientations; labels only for horizontal
    // sections that have one.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_labels.size())
        return m_labels[section];
    return {};
}

Qt::ItemFlags CLogListModel::flags(const QModelIndex& index) const
{
    // The flags every row of the kit's lists has. A row never has rows under it.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable |
           Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
