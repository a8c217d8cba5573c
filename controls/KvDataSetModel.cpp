/*
 * Serves a data set's rows to item views as a table, with one column per field and the rows in a
 * view order kept as a vector of storage row numbers. Rows are reread whenever the data set is set
 * or reports a change through the listener, and each reread drops any sort. A change to the
 * current record repaints only that row. Cell text comes from a TKvFieldText built over the data
 * set, and alignment from the field's type. Sorting reorders only the row vector by one column's
 * stored values and moves the persistent indexes (the view's current and selected cells) along
 * with their storage rows.
 */
#include "controls/KvDataSetModel.h"

#include "db/KvFieldText.h"
#include "db/KvTextOrder.h"

#include <algorithm>
#include <numeric>

TKvDataSetModel::TKvDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

TKvDataSetModel::~TKvDataSetModel()
{
    // The listener is removed so the data set does not call into a destroyed model.
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
}

void TKvDataSetModel::SetDataSet(TKvDataSet *dataSet)
{
    // For the same data set the single registration is kept, and the rows are only reread.
    if (dataSet == m_dataSet) {
        Reload();
        return;
    }
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddListener(this);
    Reload();
}

void TKvDataSetModel::Reload()
{
    // The reset brackets make views drop every index they hold before the rows change.
    beginResetModel();
    ReadRows();
    endResetModel();
}

void TKvDataSetModel::ReadRows()
{
    // Everything is cleared first, so a missing or closed data set leaves a model with no rows and
    // no columns.
    m_text.reset();
    m_rows.clear();
    m_fieldCount = 0;
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    if (!m_dataSet || !m_dataSet->Active())
        return;
    m_fieldCount = m_dataSet->FieldCount();
    m_text = std::make_unique<TKvFieldText>(*m_dataSet);
    const qint64 count = m_dataSet->RecordCount();
    m_rows.resize(size_t(count));
    // The view starts in the data set's own order when it has one; otherwise it uses storage order
    // 0, 1, …, count - 1.
    if (const quint32 *order = m_dataSet->OrderData())
        std::copy(order, order + count, m_rows.begin());
    else
        std::iota(m_rows.begin(), m_rows.end(), quint32(0));
}

void TKvDataSetModel::DataSetChanged(TKvDataSet &)
{
    Reload();
}

void TKvDataSetModel::RecordChanged(TKvDataSet &dataSet)
{
    // The current row's values may have been edited: repaint that row only.
    const int row = RowOfStorage(dataSet.CurrentRow());
    // The row is -1 when there is no current record or it is not among the rows.
    if (row >= 0 && m_fieldCount > 0)
        emit dataChanged(index(row, 0), index(row, m_fieldCount - 1), {Qt::DisplayRole});
}

int TKvDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TKvDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fieldCount;
}

QString TKvDataSetModel::Text(int row, int field) const
{
    // Any index out of range, or a model with no text source, gives an empty string.
    if (!m_text || row < 0 || size_t(row) >= m_rows.size() || field < 0 || field >= m_fieldCount)
        return QString();
    return m_text->Text(field, m_rows[size_t(row)]);
}

QVariant TKvDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_text)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return Text(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const TKvFieldType type = m_dataSet->Fields(index.column()).DataType();
        // Values not stored as bytes, and not date, time or Boolean, count as numbers and align
        // right; texts align left.
        const bool number = KvStorageOf(type) != TKvStorage::Bytes && !KvIsDateTimeType(type)
                            && type != TKvFieldType::ftBoolean;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default: return QVariant();
    }
}

QVariant TKvDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class's row and column
    // numbering.
    if (orientation != Qt::Horizontal || !m_dataSet || section < 0 || section >= m_fieldCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_dataSet->Fields(section).DisplayName();
    return QVariant();
}

qint64 TKvDataSetModel::StorageRow(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? qint64(m_rows[size_t(row)]) : -1;
}

int TKvDataSetModel::RowOfStorage(qint64 storageRow) const
{
    if (storageRow < 0)
        return -1;
    // Unsorted in storage order, a row is its own position; otherwise look it up.
    if (size_t(storageRow) < m_rows.size() && m_rows[size_t(storageRow)] == storageRow)
        return int(storageRow);
    // Otherwise a linear search runs: with rows [2,0,1], storage row 0 fails the fast check
    // (m_rows[0] is 2) and is found at view row 1. An absent row gives -1.
    const auto it = std::find(m_rows.begin(), m_rows.end(), quint32(storageRow));
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

namespace {

// Compares two storage rows by one column's stored values: nulls first, numbers and dates as
// numbers, texts in the data set's own text order with case set aside ("ágata" before
// "Alberto" before "Bruno"), its keys built once for the whole column.
struct TRowLess {
    const TKvColumn &column;
    const TKvTextKeys *keys; // for a text column
    bool operator()(quint32 a, quint32 b) const
    {
        const bool nullA = column.IsNull(a);
        const bool nullB = column.IsNull(b);
        // A null sorts before any value, and two nulls compare equal.
        if (nullA || nullB)
            return nullA && !nullB;
        switch (column.Storage()) {
        case TKvStorage::Int: return column.Int(a) < column.Int(b);
        case TKvStorage::Float: return column.Float(a) < column.Float(b);
        case TKvStorage::Bytes:
            // Texts equal but for case fall back to their bytes: a total order.
            if (const int c = keys->Compare(column, a, b, false))
                return c < 0;
            return column.Bytes(a) < column.Bytes(b);
        }
        // A storage kind outside these three compares equal, so stable sorting keeps such rows in
        // their previous order.
        return false;
    }
};

} // namespace

void TKvDataSetModel::sort(int column, Qt::SortOrder order)
{
    if (!m_dataSet || !m_text)
        return;
    // Persistent indexes are saved as storage rows before the reorder; an invalid one becomes -1.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<qint64> persistentRows;
    persistentRows.reserve(size_t(persistent.size()));
    for (const QModelIndex &i : persistent)
        persistentRows.push_back(StorageRow(i.row()));

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // A column out of range removes the sort and restores the starting order.
    if (column < 0 || column >= m_fieldCount) {
        const qint64 count = qint64(m_rows.size());
        if (const quint32 *base = m_dataSet->OrderData())
            std::copy(base, base + count, m_rows.begin());
        else
            std::iota(m_rows.begin(), m_rows.end(), quint32(0));
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
    } else {
        const TKvColumn &values = m_dataSet->Store().Column(column);
        TKvTextKeys keys;
        // Text keys are built only for a byte column; other columns never consult them.
        if (values.Storage() == TKvStorage::Bytes)
            keys.Build(values);
        const TRowLess less{values, &keys};
        // Stable both ways, so a second sort keeps the first among equal values.
        if (order == Qt::AscendingOrder)
            std::stable_sort(m_rows.begin(), m_rows.end(), less);
        else
            std::stable_sort(m_rows.begin(), m_rows.end(), [&less](quint32 a, quint32 b) { return less(b, a); });
        m_sortColumn = column;
        m_sortOrder = order;
    }
    if (!persistent.isEmpty()) {
        // This is the inverse map from storage row to view row: rows [2,0,1] give rowOf[2]=0,
        // rowOf[0]=1, rowOf[1]=2.
        std::vector<int> rowOf(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            rowOf[m_rows[i]] = int(i);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            const qint64 storage = persistentRows[size_t(i)];
            // Each index keeps its column and follows its storage row; an invalid index stays
            // invalid.
            moved << (storage < 0 ? QModelIndex() : index(rowOf[size_t(storage)], persistent.at(i).column()));
        }
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
