#include "controls/KvDataSetModel.h"

#include "db/KvFieldText.h"

#include <algorithm>
#include <numeric>

TKvDataSetModel::TKvDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

TKvDataSetModel::~TKvDataSetModel()
{
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
}

void TKvDataSetModel::SetDataSet(TKvDataSet *dataSet)
{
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
    beginResetModel();
    ReadRows();
    endResetModel();
}

void TKvDataSetModel::ReadRows()
{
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
    if (!m_text || row < 0 || size_t(row) >= m_rows.size() || field < 0 || field >= m_fieldCount)
        return QString();
    return m_text->Text(field, m_rows[size_t(row)]);
}

QVariant TKvDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_text)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const TKvFieldType type = m_dataSet->Fields(index.column()).DataType();
        const bool number = KvStorageOf(type) != TKvStorage::Bytes && !KvIsDateTimeType(type)
                            && type != TKvFieldType::ftBoolean;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return QVariant();
    }
}

QVariant TKvDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    const auto it = std::find(m_rows.begin(), m_rows.end(), quint32(storageRow));
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

namespace {

// The next character of valid UTF-8 text; advances `p`.
char32_t NextChar(const unsigned char *&p)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    if (b < 0xE0)
        return char32_t(b & 0x1F) << 6 | (*p++ & 0x3F);
    if (b < 0xF0) {
        const char32_t c = char32_t(b & 0x0F) << 12 | char32_t(p[0] & 0x3F) << 6 | (p[1] & 0x3F);
        p += 2;
        return c;
    }
    const char32_t c = char32_t(b & 0x07) << 18 | char32_t(p[0] & 0x3F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    p += 3;
    return c;
}

// A character as the sort sees it first: without case and without the accents of the Latin
// letters, so "Álvaro" sorts among the a's and not after "Zé".
char32_t Folded(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xFF) {
        static constexpr char kBase[] = "aaaaaaaceeeeiiiidnooooo ouuuuy  aaaaaaaceeeeiiiidnooooo ouuuuy y";
        const char base = kBase[c - 0xC0];
        return base == ' ' ? c : char32_t(base);
    }
    return c;
}

// Texts by their folded characters, then, when those are equal, by their bytes: a total
// order, as the sort needs, that puts "ágata" before "Alberto" before "Bruno".
bool TextLess(QByteArrayView a, QByteArrayView b)
{
    auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    const auto *ea = pa + a.size();
    const auto *eb = pb + b.size();
    // Equal bytes fold alike: start at the character where the texts first differ.
    qsizetype i = std::mismatch(pa, pa + std::min(a.size(), b.size()), pb).first - pa;
    if (i == a.size() && i == b.size())
        return false;
    const auto continues = [](const unsigned char *p, const unsigned char *end) { return p < end && (*p & 0xC0) == 0x80; };
    while (i > 0 && (continues(pa + i, ea) || continues(pb + i, eb)))
        --i;
    pa += i;
    pb += i;
    while (pa < ea && pb < eb) {
        const char32_t ca = Folded(NextChar(pa));
        const char32_t cb = Folded(NextChar(pb));
        if (ca != cb)
            return ca < cb;
    }
    if (pa < ea || pb < eb)
        return pb < eb;
    return a < b;
}

// Compares two storage rows by one column's stored values: nulls first, numbers and dates
// as numbers, texts as above.
struct TRowLess {
    const TKvColumn &column;
    bool operator()(quint32 a, quint32 b) const
    {
        const bool nullA = column.IsNull(a);
        const bool nullB = column.IsNull(b);
        if (nullA || nullB)
            return nullA && !nullB;
        switch (column.Storage()) {
        case TKvStorage::Int:
            return column.Int(a) < column.Int(b);
        case TKvStorage::Float:
            return column.Float(a) < column.Float(b);
        case TKvStorage::Bytes:
            return TextLess(column.Bytes(a), column.Bytes(b));
        }
        return false;
    }
};

} // namespace

void TKvDataSetModel::sort(int column, Qt::SortOrder order)
{
    if (!m_dataSet || !m_text)
        return;
    const QModelIndexList persistent = persistentIndexList();
    std::vector<qint64> persistentRows;
    persistentRows.reserve(size_t(persistent.size()));
    for (const QModelIndex &i : persistent)
        persistentRows.push_back(StorageRow(i.row()));

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (column < 0 || column >= m_fieldCount) {
        const qint64 count = qint64(m_rows.size());
        if (const quint32 *base = m_dataSet->OrderData())
            std::copy(base, base + count, m_rows.begin());
        else
            std::iota(m_rows.begin(), m_rows.end(), quint32(0));
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
    } else {
        const TRowLess less{m_dataSet->Store().Column(column)};
        // Stable both ways, so a second sort keeps the first among equal values.
        if (order == Qt::AscendingOrder)
            std::stable_sort(m_rows.begin(), m_rows.end(), less);
        else
            std::stable_sort(m_rows.begin(), m_rows.end(), [&less](quint32 a, quint32 b) { return less(b, a); });
        m_sortColumn = column;
        m_sortOrder = order;
    }
    if (!persistent.isEmpty()) {
        std::vector<int> rowOf(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            rowOf[m_rows[i]] = int(i);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i) {
            const qint64 storage = persistentRows[size_t(i)];
            moved << (storage < 0 ? QModelIndex() : index(rowOf[size_t(storage)], persistent.at(i).column()));
        }
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
