/*
 * Implements the shared core of a data set: case-insensitive field lookup, a cursor over the
 * in-memory column store, cell reads and writes for the fields, and listener notification. m_pos
 * is a position in the current order. CurrentRow maps it through m_order to a storage row, and
 * LogicalOf maps a storage row back. A subclass builds fields with SetupFields, fills m_store,
 * then calls FinishOpen. Every cursor move runs CheckBrowseMode first, and while controls are
 * disabled a DataSetChanged is only marked pending, to be reported once on the outermost
 * EnableControls.
 */
#include "db/KvDataSet.h"

#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <algorithm>

TKvDataSet::TKvDataSet() = default;

TKvDataSet::~TKvDataSet() = default;

// Does nothing on a closed data set, so the change notice and the after-close handler run once per
// open. The field objects stay; only rows, order and cursor are dropped, and listeners hear the
// change before the handler runs.
void TKvDataSet::Close()
{
    if (!Active())
        return;
    m_state = TKvDataSetState::dsInactive;
    m_store.Clear();
    m_order.clear();
    m_ordered = false;
    m_pos = -1;
    m_eof = m_bof = true;
    NotifyDataSetChanged();
    if (m_afterClose)
        m_afterClose(*this);
}

// Keys and the query are both lower-cased, so lookup ignores case. When two definitions differ
// only in case, SetupFields keeps the first index, so that one is found.
TKvField *TKvDataSet::FindField(const QString &name) const
{
    const auto it = m_byName.constFind(name.toLower());
    return it == m_byName.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

TKvField &TKvDataSet::FieldByName(const QString &name) const
{
    TKvField *f = FindField(name);
    if (!f)
        RaiseErrorFmt(QStringLiteral("Field '%s' not found"), {name});
    return *f;
}

QStringList TKvDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->FieldName();
    return names;
}

void TKvDataSet::CheckActive() const
{
    if (!Active())
        RaiseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Any position outside 0..RowCount-1 gives -1. Example: with order {2,0,1} and m_pos 0, the
// storage row is 2.
qint64 TKvDataSet::CurrentRow() const
{
    if (m_pos < 0 || m_pos >= m_store.RowCount())
        return -1;
    return m_ordered ? qint64(m_order[size_t(m_pos)]) : m_pos;
}

// A null cell and a missing row both give a null column. The row is still returned, -1 when there
// is no current row.
std::pair<const TKvColumn *, qint64> TKvDataSet::CellAt(int field) const
{
    const qint64 row = CurrentRow();
    if (row < 0)
        return {nullptr, row};
    const TKvColumn &c = m_store.Column(field);
    return {c.IsNull(row) ? nullptr : &c, row};
}

// Needs both the edit or insert state and a current row; edit state with no current row raises as
// well.
qint64 TKvDataSet::EditRow() const
{
    const qint64 row = CurrentRow();
    if ((m_state != TKvDataSetState::dsEdit && m_state != TKvDataSetState::dsInsert) || row < 0)
        RaiseError(QStringLiteral("Dataset not in edit or insert mode"));
    return row;
}

void TKvDataSet::ClearCell(int field)
{
    m_store.Column(field).SetNull(EditRow());
}

void TKvDataSet::SetCellInt(int field, qint64 value)
{
    m_store.Column(field).SetInt(EditRow(), value);
}

void TKvDataSet::SetCellFloat(int field, double value)
{
    m_store.Column(field).SetFloat(EditRow(), value);
}

// For an ftString with a size, the byte count is cut to the prefix that holds at most Size
// characters before the bytes are stored.
void TKvDataSet::SetCellText(int field, const char *data, qsizetype size)
{
    const TKvField &f = *m_fields[size_t(field)];
    if (f.DataType() == TKvFieldType::ftString && f.Size() > 0)
        size = Utf8Prefix(data, size, f.Size());
    m_store.Column(field).SetBytes(EditRow(), data, size);
}

// A linear search of m_order, so each call costs one pass. A row missing from the order gives -1.
// Example: order {2,0,1} and row 0 give position 1.
qint64 TKvDataSet::LogicalOf(qint64 row) const
{
    if (!m_ordered)
        return row;
    const auto it = std::find(m_order.begin(), m_order.end(), quint32(row));
    return it == m_order.end() ? -1 : qint64(it - m_order.begin());
}

// Bof is set even on an empty store, where Eof is also set and the position is -1.
void TKvDataSet::First()
{
    CheckBrowseMode();
    m_pos = m_store.RowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_store.RowCount() == 0;
    NotifyRecordChanged();
}

// With no rows, m_pos becomes -1 and both flags are set.
void TKvDataSet::Last()
{
    CheckBrowseMode();
    m_pos = m_store.RowCount() - 1;
    m_eof = true;
    m_bof = m_store.RowCount() == 0;
    NotifyRecordChanged();
}

// At the last row the cursor stays, only Eof is set, and no RecordChanged is sent. Bof is cleared
// either way.
void TKvDataSet::Next()
{
    CheckBrowseMode();
    if (m_pos + 1 < m_store.RowCount()) {
        ++m_pos;
        m_eof = false;
        NotifyRecordChanged();
    } else {
        m_eof = true;
    }
    m_bof = false;
}

// At the first row, or with no row, the cursor stays and only Bof is set. Eof is cleared either
// way.
void TKvDataSet::Prior()
{
    CheckBrowseMode();
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
        NotifyRecordChanged();
    } else {
        m_bof = true;
    }
    m_eof = false;
}

// recNo is 1-based in the current order. Out-of-range values are ignored without raising, after
// CheckBrowseMode has already run.
void TKvDataSet::SetRecNo(qint64 recNo)
{
    CheckBrowseMode();
    if (recNo < 1 || recNo > m_store.RowCount())
        return;
    m_pos = recNo - 1;
    m_eof = m_bof = false;
    NotifyRecordChanged();
}

// The bookmark is a storage row. LogicalOf turns it into the cursor's position in the current
// order.
void TKvDataSet::GotoBookmark(qint64 bookmark)
{
    CheckBrowseMode();
    if (bookmark < 0 || bookmark >= m_store.RowCount())
        return;
    m_pos = LogicalOf(bookmark);
    m_eof = m_bof = false;
    NotifyRecordChanged();
}

// Extra calls at a count of zero are ignored. Only the outermost call fires, and only a held-back
// DataSetChanged; cursor moves made while disabled are not replayed.
void TKvDataSet::EnableControls()
{
    if (m_disabled > 0 && --m_disabled == 0 && m_pending) {
        m_pending = false;
        NotifyDataSetChanged();
    }
}

// Duplicates are ignored, so each listener hears each notice once. The pointers are stored, not
// owned.
void TKvDataSet::AddListener(TKvDataSetListener *listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TKvDataSet::RemoveListener(TKvDataSetListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void TKvDataSet::NotifyDataSetChanged()
{
    if (m_disabled > 0) {
        m_pending = true;
        return;
    }
    // Loops over a copy, so a listener may add or remove listeners during the call without
    // breaking the loop.
    const auto listeners = m_listeners;
    for (auto *l : listeners)
        l->DataSetChanged(*this);
}

void TKvDataSet::NotifyRecordChanged()
{
    // RecordChanged is dropped while disabled rather than marked pending.
    if (m_disabled > 0 || m_listeners.empty())
        return;
    const auto listeners = m_listeners;
    for (auto *l : listeners)
        l->RecordChanged(*this);
}

// Each field's index into m_fields is also its column in the store, so the store gets one storage
// per definition, in the same order. Order and cursor are reset, but the state is left for
// FinishOpen.
void TKvDataSet::SetupFields(const std::vector<TKvFieldDef> &defs)
{
    ClearFields();
    std::vector<TKvStorage> storages;
    storages.reserve(defs.size());
    for (const auto &d : defs) {
        const int index = int(m_fields.size());
        m_fields.push_back(std::make_unique<TKvField>(this, index, d));
        const QString key = d.Name.toLower();
        if (!m_byName.contains(key))
            m_byName.insert(key, index);
        storages.push_back(KvStorageOf(d.DataType));
    }
    m_store.Reset(storages);
    m_order.clear();
    m_ordered = false;
    m_pos = -1;
    m_eof = m_bof = true;
}

void TKvDataSet::ClearFields()
{
    m_fields.clear();
    m_byName.clear();
    m_store.Reset({});
}

void TKvDataSet::FinishOpen()
{
    // The after-open handler runs before listeners hear DataSetChanged, with the cursor already on
    // the first row.
    m_state = TKvDataSetState::dsBrowse;
    m_pos = m_store.RowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_store.RowCount() == 0;
    if (m_afterOpen)
        m_afterOpen(*this);
    NotifyDataSetChanged();
}

void TKvDataSet::SetOrder(std::vector<quint32> order)
{
    // The storage row is read before the swap, so the cursor follows the same record into the new
    // order. With no current row, the position is kept as is.
    const qint64 row = CurrentRow();
    m_order = std::move(order);
    m_ordered = !m_order.empty();
    if (row >= 0)
        m_pos = LogicalOf(row);
    NotifyDataSetChanged();
}
