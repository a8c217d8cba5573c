/*
 * Keeps each field's cells as a typed column, and a data set's rows as columns of equal length.
 * Every column holds one null bit per row, packed 64 to a word. It also holds one value entry per
 * row even when the cell is null, so a row index reaches every vector directly. Text bytes live in
 * shared blocks, and each row addresses them by a 64-bit position and a length. Replaced bytes are
 * only counted as garbage until SetBytes rebuilds the column.
 */
#include "db/KvColumnStore.h"

#include <cstring>

TKvColumn::TKvColumn(TKvStorage storage) : m_storage(storage) {}

// Length 0 covers both null and empty values, whose position 0 may name no block at all. Example:
// position (2 << 32) | 100 with length 5 reads bytes 100..104 of block 2.
QByteArrayView TKvColumn::Bytes(qint64 row) const
{
    const quint32 len = m_lengths[size_t(row)];
    if (len == 0)
        return QByteArrayView();
    const quint64 where = m_where[size_t(row)];
    return QByteArrayView(m_blocks[size_t(where >> 32)].get() + (where & 0xffffffffu), qsizetype(len));
}

// Must run before m_size grows: appending row 64 starts the second word and sets its bit 0.
void TKvColumn::PushNullBit(bool isNull)
{
    if ((m_size & 63) == 0)
        m_nulls.push_back(0);
    if (isNull)
        m_nulls.back() |= quint64(1) << (m_size & 63);
}

void TKvColumn::SetNullBit(qint64 row, bool isNull)
{
    const quint64 bit = quint64(1) << (row & 63);
    if (isNull)
        m_nulls[size_t(row >> 6)] |= bit;
    else
        m_nulls[size_t(row >> 6)] &= ~bit;
}

quint64 TKvColumn::Store(const char *data, qsizetype size)
{
    if (size == 0)
        return 0;
    m_total += size;
    // A value over 1 MiB gets a block of its own at offset 0, and the open block stays open for
    // later small values.
    if (size > kBlockSize / 4) {
        m_blocks.push_back(std::shared_ptr<char[]>(new char[size_t(size)]));
        std::memcpy(m_blocks.back().get(), data, size_t(size));
        return quint64(m_blocks.size() - 1) << 32;
    }
    // A new open block doubles the last one, from 1 KiB up to 4 MiB, and grows further if the
    // value still does not fit. A first value of 3000 bytes gives 1024, then 2048, then 4096.
    if (m_open < 0 || m_used + size > m_openSize) {
        m_openSize = m_open < 0 ? kFirstBlock : qMin(kBlockSize, m_openSize * 2);
        while (m_openSize < size)
            m_openSize *= 2;
        // Left uninitialised: only the bytes written are ever read.
        m_blocks.push_back(std::shared_ptr<char[]>(new char[size_t(m_openSize)]));
        m_open = qsizetype(m_blocks.size()) - 1;
        m_used = 0;
    }
    std::memcpy(m_blocks[size_t(m_open)].get() + m_used, data, size_t(size));
    const quint64 where = (quint64(m_open) << 32) | quint64(m_used);
    m_used += size;
    return where;
}

void TKvColumn::AppendNull()
{
    PushNullBit(true);
    switch (m_storage) {
    case TKvStorage::Int: m_ints.push_back(0); break;
    case TKvStorage::Float: m_floats.push_back(0); break;
    case TKvStorage::Bytes:
        m_where.push_back(0);
        m_lengths.push_back(0);
        break;
    }
    ++m_size;
}

void TKvColumn::AppendInt(qint64 value)
{
    PushNullBit(false);
    m_ints.push_back(value);
    ++m_size;
}

void TKvColumn::AppendFloat(double value)
{
    PushNullBit(false);
    m_floats.push_back(value);
    ++m_size;
}

// Empty text differs from null only by its null bit.
void TKvColumn::AppendBytes(const char *data, qsizetype size)
{
    PushNullBit(false);
    m_where.push_back(Store(data, size));
    m_lengths.push_back(quint32(size));
    ++m_size;
}

// Copies the bytes into this column's own blocks, so a rebuild through this call keeps only live
// values.
void TKvColumn::AppendFrom(const TKvColumn &other, qint64 row)
{
    if (other.IsNull(row)) {
        AppendNull();
        return;
    }
    switch (m_storage) {
    case TKvStorage::Int: AppendInt(other.Int(row)); break;
    case TKvStorage::Float: AppendFloat(other.Float(row)); break;
    case TKvStorage::Bytes: {
        const QByteArrayView v = other.Bytes(row);
        AppendBytes(v.data(), v.size());
        break;
    }
    }
}

void TKvColumn::AppendNulls(qint64 count)
{
    Reserve(m_size + count);
    for (qint64 i = 0; i < count; ++i)
        AppendNull();
}

// A null order takes rows 0..count-1. The numeric placeholders of null rows are copied too.
void TKvColumn::AppendRows(const TKvColumn &other, const quint32 *order, qint64 count)
{
    Reserve(m_size + count);
    auto rowOf = [&](qint64 i) { return order ? qint64(order[i]) : i; };
    switch (m_storage) {
    case TKvStorage::Int:
        for (qint64 i = 0; i < count; ++i) {
            const qint64 r = rowOf(i);
            PushNullBit(other.IsNull(r));
            m_ints.push_back(other.m_ints[size_t(r)]);
            ++m_size;
        }
        return;
    case TKvStorage::Float:
        for (qint64 i = 0; i < count; ++i) {
            const qint64 r = rowOf(i);
            PushNullBit(other.IsNull(r));
            m_floats.push_back(other.m_floats[size_t(r)]);
            ++m_size;
        }
        return;
    case TKvStorage::Bytes: break;
    }
    // The other column's blocks join ours after our own; its positions move by that many.
    const quint64 base = quint64(m_blocks.size());
    m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
    for (qint64 i = 0; i < count; ++i) {
        const qint64 r = rowOf(i);
        const quint32 len = other.m_lengths[size_t(r)];
        PushNullBit(other.IsNull(r));
        // Example: with 3 blocks of our own, position (1 << 32) | 40 becomes (4 << 32) | 40.
        // Length 0 keeps position 0.
        m_where.push_back(len == 0 ? 0 : other.m_where[size_t(r)] + (base << 32));
        m_lengths.push_back(len);
        m_total += len;
        ++m_size;
    }
}

void TKvColumn::SetNull(qint64 row)
{
    SetNullBit(row, true);
    switch (m_storage) {
    case TKvStorage::Int: m_ints[size_t(row)] = 0; break;
    case TKvStorage::Float: m_floats[size_t(row)] = 0; break;
    case TKvStorage::Bytes:
        m_garbage += m_lengths[size_t(row)];
        m_where[size_t(row)] = 0;
        m_lengths[size_t(row)] = 0;
        break;
    }
}

void TKvColumn::SetInt(qint64 row, qint64 value)
{
    SetNullBit(row, false);
    m_ints[size_t(row)] = value;
}

void TKvColumn::SetFloat(qint64 row, double value)
{
    SetNullBit(row, false);
    m_floats[size_t(row)] = value;
}

// Bytes are never overwritten in place, which is what lets AppendRows share blocks. The old length
// becomes garbage instead.
void TKvColumn::SetBytes(qint64 row, const char *data, qsizetype size)
{
    SetNullBit(row, false);
    m_garbage += m_lengths[size_t(row)];
    m_where[size_t(row)] = Store(data, size);
    m_lengths[size_t(row)] = quint32(size);
    // Values replaced over and over leave dead bytes behind; rebuild when they dominate.
    if (m_garbage > (qint64(16) << 20) && m_garbage * 2 > m_total) {
        // Example: 21 MiB of garbage out of 40 MiB stored passes both limits. Blocks shared with
        // other columns survive in those columns.
        TKvColumn fresh(m_storage);
        fresh.Reserve(m_size);
        for (qint64 r = 0; r < m_size; ++r)
            fresh.AppendFrom(*this, r);
        *this = std::move(fresh);
    }
}

void TKvColumn::Erase(qint64 row)
{
    for (qint64 r = row; r + 1 < m_size; ++r)
        SetNullBit(r, IsNull(r + 1));
    switch (m_storage) {
    case TKvStorage::Int: m_ints.erase_at(size_t(row)); break;
    case TKvStorage::Float: m_floats.erase_at(size_t(row)); break;
    case TKvStorage::Bytes:
        m_garbage += m_lengths[size_t(row)];
        m_where.erase_at(size_t(row));
        m_lengths.erase_at(size_t(row));
        break;
    }
    --m_size;
    // PushNullBit only sets bits, so a stale 1 left here would make the next appended row null. At
    // a multiple of 64 the emptied word is dropped: 65 rows erased to 64 keep one word.
    SetNullBit(m_size, false);
    if ((m_size & 63) == 0)
        m_nulls.pop_back();
}

void TKvColumn::RemoveLast()
{
    if (m_size > 0)
        Erase(m_size - 1);
}

void TKvColumn::Clear()
{
    *this = TKvColumn(m_storage);
}

// Reserves only the chunk tables; no chunk is allocated here.
void TKvColumn::Reserve(qint64 rows)
{
    m_nulls.reserve(size_t((rows + 63) / 64));
    switch (m_storage) {
    case TKvStorage::Int: m_ints.reserve(size_t(rows)); break;
    case TKvStorage::Float: m_floats.reserve(size_t(rows)); break;
    case TKvStorage::Bytes:
        m_where.reserve(size_t(rows));
        m_lengths.reserve(size_t(rows));
        break;
    }
}

void TKvColumnStore::Reset(const std::vector<TKvStorage> &storages)
{
    m_columns.clear();
    m_columns.reserve(storages.size());
    for (TKvStorage s : storages)
        m_columns.emplace_back(s);
    m_rows = 0;
}

// Returns the new row's index, which is the row count before the call.
qint64 TKvColumnStore::AppendNullRow()
{
    for (auto &c : m_columns)
        c.AppendNull();
    return m_rows++;
}

// Rows after `row` move down by one.
void TKvColumnStore::EraseRow(qint64 row)
{
    for (auto &c : m_columns)
        c.Erase(row);
    --m_rows;
}

void TKvColumnStore::RemoveLastRow()
{
    if (m_rows > 0)
        EraseRow(m_rows - 1);
}

// Unlike Reset, keeps the columns and their storages.
void TKvColumnStore::Clear()
{
    for (auto &c : m_columns)
        c.Clear();
    m_rows = 0;
}

void TKvColumnStore::Reserve(qint64 rows)
{
    for (auto &c : m_columns)
        c.Reserve(rows);
}
