/*
 * Implements an in-memory data set whose rows live column by column in m_store. When an index is
 * applied, m_order holds the row numbers in index order and m_ordered is set. Append adds a null
 * row in dsInsert and Edit snapshots the field values. Post checks required fields and reapplies
 * the index, while Cancel removes the inserted row or restores the snapshot. AppendDataSet copies
 * another data set either whole columns at a time or row by row, and holds back index application
 * until the copy ends. Index definitions are named lists of fields separated by semicolons, and
 * SortedOrder turns one of them into a stable row permutation.
 */
#include "db/KvClientDataSet.h"

#include "db/KvTextOrder.h"
#include "util/Exceptions.h"

#include <algorithm>
#include <numeric>

// A reserved name meaning "no index". AddIndex refuses it as a name, and SetIndexName treats it,
// compared without regard to case, like an empty name.
const QString TKvClientDataSet::DefaultOrder = QStringLiteral("DEFAULT_ORDER");

namespace {

// Restores a field's read-only flag however the block is left.
class TReadOnlyLift {
public:
    explicit TReadOnlyLift(TKvField &f) : m_field(f), m_was(f.ReadOnly()) { f.SetReadOnly(false); }
    ~TReadOnlyLift() { m_field.SetReadOnly(m_was); }

private:
    TKvField &m_field;
    bool m_was;
};

// Both data sets' controls stay disabled during a copy and are enabled again on every path.
class TControlsOff {
public:
    explicit TControlsOff(TKvDataSet &ds) : m_ds(ds) { ds.DisableControls(); }
    ~TControlsOff() { m_ds.EnableControls(); }

private:
    TKvDataSet &m_ds;
};

// True when a stored value can be copied without conversion. Any two types with the same
// non-integer storage match. For integer storage, date and time types match only the identical
// type, and booleans match only booleans.
bool SameKind(TKvFieldType a, TKvFieldType b)
{
    const TKvStorage sa = KvStorageOf(a);
    if (sa != KvStorageOf(b))
        return false;
    if (sa != TKvStorage::Int)
        return true;
    if (KvIsDateTimeType(a) || KvIsDateTimeType(b))
        return a == b;
    return (a == TKvFieldType::ftBoolean) == (b == TKvFieldType::ftBoolean);
}

// Only null, or empty text in a string or memo field, counts as missing; a numeric zero is a
// value.
bool IsEmptyValue(const TKvField &f)
{
    if (f.IsNull())
        return true;
    if (f.DataType() == TKvFieldType::ftString || f.DataType() == TKvFieldType::ftMemo)
        return f.AsString().isEmpty();
    return false;
}

} // namespace

TKvClientDataSet::TKvClientDataSet() = default;

TKvClientDataSet::~TKvClientDataSet() = default;

void TKvClientDataSet::AddFieldDef(const QString &name, TKvFieldType type, int size, bool required)
{
    m_fieldDefs.push_back(TKvFieldDef{name, type, size, required});
}

void TKvClientDataSet::CreateDataSet()
{
    // Any previous index definitions and the current index name are cleared, so indexes never
    // survive re-creation.
    if (Active())
        Close();
    if (m_fieldDefs.empty())
        RaiseError(QStringLiteral("Missing data provider or data packet"));
    SetupFields(m_fieldDefs);
    m_indexDefs.clear();
    m_indexName.clear();
    FinishOpen();
}

void TKvClientDataSet::Close()
{
    // The snapshot is dropped so that a Cancel after reopening cannot restore values from a row
    // that no longer exists.
    m_editSnapshot.clear();
    TKvDataSet::Close();
}

// A pending insert or edit is dropped without posting. m_indexName is kept, so the next Post
// orders again by the same index.
void TKvClientDataSet::EmptyDataSet()
{
    CheckActive();
    m_store.Clear();
    m_order.clear();
    m_ordered = false;
    m_state = TKvDataSetState::dsBrowse;
    First();
    NotifyDataSetChanged();
}

void TKvClientDataSet::Append()
{
    CheckActive();
    // A pending edit is posted first; if a required field is empty, Post raises and no new row is
    // added.
    if (m_state == TKvDataSetState::dsEdit || m_state == TKvDataSetState::dsInsert)
        Post();
    const qint64 row = m_store.AppendNullRow();
    // The new row goes at the end of the order and the cursor moves to it; the index places it
    // properly at Post.
    if (m_ordered) {
        m_order.push_back(quint32(row));
        m_pos = qint64(m_order.size()) - 1;
    } else {
        m_pos = row;
    }
    m_eof = m_bof = false;
    m_state = TKvDataSetState::dsInsert;
    NotifyRecordChanged();
}

void TKvClientDataSet::Edit()
{
    CheckActive();
    if (m_state != TKvDataSetState::dsBrowse)
        return;
    // On a data set with no current row, Edit becomes an insert.
    if (CurrentRow() < 0) {
        Append();
        return;
    }
    m_editSnapshot.clear();
    // The snapshot holds one variant per field, in field order; Cancel and Modified use it.
    for (const auto &f : m_fields)
        m_editSnapshot.push_back(f->AsVariant());
    m_state = TKvDataSetState::dsEdit;
}

void TKvClientDataSet::Post()
{
    if (m_state != TKvDataSetState::dsEdit && m_state != TKvDataSetState::dsInsert)
        return;
    // CheckRequired raises before the state changes, so a failed Post leaves the row still being
    // edited. During AppendDataSet m_deferIndex holds the index back until the copy ends.
    CheckRequired();
    m_state = TKvDataSetState::dsBrowse;
    m_editSnapshot.clear();
    if (!m_indexName.isEmpty() && !m_deferIndex)
        ApplyIndex();
    else
        NotifyDataSetChanged();
}

void TKvClientDataSet::RestoreRow(const std::vector<QVariant> &values)
{
    // Values are written by position, up to the shorter of the field list and the snapshot, each
    // with its read-only flag lifted.
    for (size_t i = 0; i < m_fields.size() && i < values.size(); ++i) {
        TReadOnlyLift lift(*m_fields[i]);
        m_fields[i]->SetValue(values[i]);
    }
}

void TKvClientDataSet::Cancel()
{
    if (m_state == TKvDataSetState::dsInsert) {
        const qint64 row = CurrentRow();
        m_state = TKvDataSetState::dsBrowse;
        if (row >= 0) {
            m_store.EraseRow(row);
            // Unlike Delete, the other order entries are not renumbered; this relies on the
            // inserted row having the highest row number.
            if (m_ordered)
                m_order.erase(m_order.begin() + m_pos);
        }
        Last();
        m_eof = false;
    } else if (m_state == TKvDataSetState::dsEdit) {
        RestoreRow(m_editSnapshot);
        m_state = TKvDataSetState::dsBrowse;
    }
    m_editSnapshot.clear();
    NotifyDataSetChanged();
}

bool TKvClientDataSet::Modified() const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QVariant value = m_fields[i]->AsVariant(); // invalid when null
        // In insert any non-null field counts as a change. In edit, validity is compared
        // separately because a field that becomes null (say from 5) gives an invalid variant.
        if (m_state == TKvDataSetState::dsInsert && value.isValid())
            return true;
        if (m_state == TKvDataSetState::dsEdit && i < m_editSnapshot.size()
            && (value.isValid() != m_editSnapshot[i].isValid() || value != m_editSnapshot[i]))
            return true;
    }
    return false;
}

void TKvClientDataSet::CheckBrowseMode()
{
    if (m_state != TKvDataSetState::dsEdit && m_state != TKvDataSetState::dsInsert)
        return;
    // An inserted row that was never filled in is discarded instead of posted.
    if (Modified())
        Post();
    else
        Cancel();
}

void TKvClientDataSet::Delete()
{
    CheckActive();
    if (m_state == TKvDataSetState::dsInsert) {
        Cancel();
        return;
    }
    m_state = TKvDataSetState::dsBrowse;
    const qint64 row = CurrentRow();
    if (row < 0)
        RaiseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    m_store.EraseRow(row);
    // Example: order [2,0,1], deleting row 0 at position 1 leaves [2,1], then the higher numbers
    // shift down to give [1,0].
    if (m_ordered) {
        m_order.erase(m_order.begin() + m_pos);
        for (auto &r : m_order)
            if (r > quint32(row))
                --r;
    }
    // The cursor is clamped to the last remaining row; on an empty set both end flags are set.
    if (m_pos >= m_store.RowCount())
        m_pos = m_store.RowCount() - 1;
    m_eof = m_store.RowCount() == 0;
    m_bof = m_store.RowCount() == 0;
    NotifyDataSetChanged();
}

void TKvClientDataSet::ForceValue(const QString &fieldName, const QVariant &value)
{
    TKvField &f = FieldByName(fieldName);
    TReadOnlyLift lift(f);
    // Strings go through SetAsString so that the field converts the text itself; every other
    // variant goes through SetValue.
    if (value.typeId() == QMetaType::QString)
        f.SetAsString(value.toString());
    else
        f.SetValue(value);
}

void TKvClientDataSet::CheckRequired()
{
    for (const auto &f : m_fields) {
        // Only data fields are checked. The first empty required one gets the focus before the
        // error names it.
        if (f->Required() && f->FieldKind() == TKvFieldKind::fkData && IsEmptyValue(*f)) {
            f->FocusControl();
            RaiseErrorFmt(QStringLiteral("Field '%s' must have a value"), {f->DisplayName()});
        }
    }
}

void TKvClientDataSet::AppendDataSet(TKvDataSet &source)
{
    CheckActive();
    if (&source == this)
        RaiseError(QStringLiteral("Não é possível acrescentar um conjunto de dados a ele mesmo."));
    // A pending edit on this data set is posted before the copy, so it can fail here on an empty
    // required field.
    if (m_state == TKvDataSetState::dsEdit || m_state == TKvDataSetState::dsInsert)
        Post();
    TControlsOff offTarget(*this);
    TControlsOff offSource(source);
    // Both positions are saved so that each cursor can be put back after the copy.
    const qint64 targetBookmark = GetBookmark();
    const qint64 sourceBookmark = source.GetBookmark();

    // For each field of this data set: the namesake in the source, and whether the stored
    // value can be copied as it is.
    struct TMap {
        TKvField *target;
        TKvField *source;
        bool direct;
    };
    std::vector<TMap> map;
    map.reserve(m_fields.size());
    for (const auto &f : m_fields) {
        // Only data fields that have a namesake in the source take part; the others stay null in
        // the copied rows.
        TKvField *s = source.FindField(f->FieldName());
        if (!s || f->FieldKind() != TKvFieldKind::fkData)
            continue;
        map.push_back(TMap{f.get(), s, SameKind(f->DataType(), s->DataType())});
    }

    struct TIndexDeferral {
        bool &flag;
        TKvClientDataSet &ds;
        ~TIndexDeferral()
        {
            flag = false;
            if (!ds.m_indexName.isEmpty())
                ds.ApplyIndex();
        }
    } deferral{m_deferIndex = true, *this};

    // The column path needs browse state and no required fields. Rows come in the source's current
    // order, and all columns are filled before CommitRows grows the row count once.
    if (CanAppendByColumns(source)) {
        // Whole columns at once; the result is what the row-by-row copy below would give.
        const qint64 count = source.RecordCount();
        const quint32 *order = source.OrderData();
        for (const auto &f : m_fields) {
            TKvColumn &tc = m_store.Column(f->Index());
            TKvField *s = f->FieldKind() == TKvFieldKind::fkData ? source.FindField(f->FieldName()) : nullptr;
            if (s)
                tc.AppendRows(source.Store().Column(s->Index()), order, count);
            else
                tc.AppendNulls(count);
        }
        m_store.CommitRows(count);
        if (m_ordered) // the index, applied again below, places the new rows
            for (qint64 i = 0; i < count; ++i)
                m_order.push_back(quint32(m_store.RowCount() - count + i));
        // A negative bookmark means the target had no position to return to, so the cursor goes to
        // the first row instead.
        if (targetBookmark >= 0)
            GotoBookmark(targetBookmark);
        else
            First();
        NotifyDataSetChanged();
        return;
    }

    m_store.Reserve(m_store.RowCount() + source.RecordCount());
    try {
        // Each source row is appended, filled and posted on its own, so CheckRequired runs for
        // every row while the index stays deferred.
        for (source.First(); !source.Eof(); source.Next()) {
            const qint64 srcRow = source.CurrentRow();
            Append();
            for (const TMap &m : map) {
                if (m.direct) {
                    const TKvColumn &sc = source.Store().Column(m.source->Index());
                    const int target = m.target->Index();
                    if (sc.IsNull(srcRow))
                        continue; // the new row is null already
                    switch (sc.Storage()) {
                    case TKvStorage::Int: SetCellInt(target, sc.Int(srcRow)); break;
                    case TKvStorage::Float: SetCellFloat(target, sc.Float(srcRow)); break;
                    case TKvStorage::Bytes: {
                        const QByteArrayView v = sc.Bytes(srcRow);
                        SetCellText(target, v.data(), v.size());
                        break;
                    }
                    }
                } else {
                    TReadOnlyLift lift(*m.target);
                    m.target->SetValue(m.source->AsVariant());
                }
            }
            Post();
        }
    } catch (...) {
        // A row that failed halfway is cancelled so no partial row stays. Rows posted earlier
        // remain, and the source position is restored before the exception passes on.
        if (m_state == TKvDataSetState::dsInsert)
            Cancel();
        source.GotoBookmark(sourceBookmark);
        throw;
    }
    source.GotoBookmark(sourceBookmark);
    if (targetBookmark >= 0)
        GotoBookmark(targetBookmark);
    else
        First();
    NotifyDataSetChanged();
}

bool TKvClientDataSet::CanAppendByColumns(const TKvDataSet &source) const
{
    if (m_state != TKvDataSetState::dsBrowse || &source == this)
        return false;
    for (const auto &f : m_fields) {
        if (f->FieldKind() != TKvFieldKind::fkData)
            continue;
        // Columns would skip the per-row Post, so a required field forces the row-by-row path.
        if (f->Required())
            return false; // every row would be checked on its post
        const TKvField *s = source.FindField(f->FieldName());
        if (!s)
            continue;
        if (s->FieldKind() != TKvFieldKind::fkData || !SameKind(f->DataType(), s->DataType()))
            return false;
        // A text that may be longer than the field is cut row by row.
        if (f->DataType() == TKvFieldType::ftString && f->Size() > 0
            && !(s->DataType() == TKvFieldType::ftString && s->Size() > 0 && s->Size() <= f->Size()))
            return false;
    }
    return true;
}

void TKvClientDataSet::LoadFromDataSet(TKvDataSet &source)
{
    Close();
    m_fieldDefs.clear();
    // Field definitions are copied in the source's field order, so the copy has no fields of its
    // own beyond these.
    for (int i = 0; i < source.FieldCount(); ++i)
        m_fieldDefs.push_back(source.Fields(i).Def());
    CreateDataSet();
    AppendDataSet(source);
    First();
}

QByteArray TKvClientDataSet::SaveToBytes(TKvDataPacketFormat format) const
{
    CheckActive();
    std::vector<TKvFieldDef> defs;
    defs.reserve(m_fields.size());
    for (const auto &f : m_fields)
        defs.push_back(f->Def());
    // Only the store and field definitions are written; m_order is not passed.
    return KvWriteDataPacket(defs, m_store, format);
}

void TKvClientDataSet::LoadFromBytes(const QByteArray &data)
{
    // The packet is read before Close, so bytes that cannot be read leave the current data open.
    TKvDataPacket packet = KvReadDataPacket(data);
    Close();
    m_fieldDefs = packet.Fields;
    SetupFields(packet.Fields);
    m_store = std::move(packet.Rows);
    m_indexDefs.clear();
    m_indexName.clear();
    FinishOpen();
}

void TKvClientDataSet::SaveToField(TKvField &field, TKvDataPacketFormat format)
{
    field.SetAsBytes(SaveToBytes(format));
}

void TKvClientDataSet::LoadFromField(TKvField &field)
{
    LoadFromBytes(field.AsBytes());
}

const TKvIndexDef *TKvClientDataSet::FindIndexDef(const QString &name) const
{
    for (const auto &d : m_indexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void TKvClientDataSet::AddIndex(const QString &name, const QString &fields, bool descending, bool caseInsensitive)
{
    CheckActive();
    // Empty, reserved and duplicate names are refused, compared without regard to case.
    if (name.isEmpty() || name.compare(DefaultOrder, Qt::CaseInsensitive) == 0 || FindIndexDef(name))
        RaiseErrorFmt(QStringLiteral("Duplicate name '%s' in index list"), {name});
    // Each listed field must exist (FieldByName) and must not be a BLOB or memo. Only the
    // definition is stored here; SetIndexName applies it.
    for (const QString &f : fields.split(u';', Qt::SkipEmptyParts)) {
        TKvField &field = FieldByName(f.trimmed());
        if (field.DataType() == TKvFieldType::ftBlob || field.DataType() == TKvFieldType::ftMemo)
            RaiseErrorFmt(QStringLiteral("Cannot index field '%s'"), {field.FieldName()});
    }
    m_indexDefs.push_back(TKvIndexDef{name, fields, descending, caseInsensitive});
}

void TKvClientDataSet::DeleteIndex(const QString &name)
{
    const auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(),
                                 [&](const TKvIndexDef &d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == m_indexDefs.end())
        RaiseErrorFmt(QStringLiteral("Index '%s' not found"), {name});
    const bool current = it->Name.compare(m_indexName, Qt::CaseInsensitive) == 0;
    m_indexDefs.erase(it);
    // Deleting the current index clears its name and reapplies, which leaves the rows in store
    // order.
    if (current) {
        m_indexName.clear();
        ApplyIndex();
    }
}

void TKvClientDataSet::SetIndexName(const QString &name)
{
    if (name.isEmpty() || name.compare(DefaultOrder, Qt::CaseInsensitive) == 0) {
        m_indexName.clear();
    } else {
        const TKvIndexDef *d = FindIndexDef(name);
        if (!d)
            RaiseErrorFmt(QStringLiteral("Index '%s' not found"), {name});
        // The stored name takes the spelling of the definition, not of the argument.
        m_indexName = d->Name;
    }
    if (Active())
        ApplyIndex();
}

void TKvClientDataSet::ApplyIndex()
{
    const TKvIndexDef *d = m_indexName.isEmpty() ? nullptr : FindIndexDef(m_indexName);
    // With no index, or with a name that no longer has a definition, an empty order is passed to
    // SetOrder.
    SetOrder(d ? SortedOrder(*d) : std::vector<quint32>());
}

std::vector<quint32> TKvClientDataSet::SortedOrder(const TKvIndexDef &def) const
{
    const qint64 n = m_store.RowCount();
    std::vector<quint32> order(static_cast<size_t>(n));
    // The order starts as 0..n-1; stable_sort keeps rows with equal keys in store order.
    std::iota(order.begin(), order.end(), 0u);
    if (n < 2)
        return order;

    // Each key field with what comparing it needs; texts get their folded keys once per row.
    struct TKey {
        const TKvColumn *col;
        TKvTextKeys text;
    };
    std::vector<TKey> keys;
    for (const QString &name : def.Fields.split(u';', Qt::SkipEmptyParts)) {
        const TKvField &f = FieldByName(name.trimmed());
        TKey k{&m_store.Column(f.Index()), {}};
        if (k.col->Storage() == TKvStorage::Bytes)
            k.text.Build(*k.col);
        keys.push_back(std::move(k));
    }
    const bool desc = def.Descending;
    const bool caseSensitive = !def.CaseInsensitive;
    // Key fields are compared in the listed order, and the first difference decides. Example:
    // values [3, null, 1] give [1,2,0] ascending, and [0,2,1] descending, because the flip also
    // moves nulls last.
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        for (const TKey &k : keys) {
            const bool na = k.col->IsNull(a), nb = k.col->IsNull(b);
            int c = 0;
            if (na || nb) {
                c = na == nb ? 0 : (na ? -1 : 1); // nulls first
            } else {
                switch (k.col->Storage()) {
                case TKvStorage::Int:
                    c = k.col->Int(a) < k.col->Int(b) ? -1 : (k.col->Int(a) > k.col->Int(b) ? 1 : 0);
                    break;
                case TKvStorage::Float:
                    c = k.col->Float(a) < k.col->Float(b) ? -1 : (k.col->Float(a) > k.col->Float(b) ? 1 : 0);
                    break;
                case TKvStorage::Bytes: c = k.text.Compare(*k.col, a, b, caseSensitive); break;
                }
            }
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return false;
    });
    return order;
}
