#pragma once
// Compact column-wise storage of a data set's rows: one typed vector per column, null flags
// as bits, and all bytes of a text column in large shared blocks (a million rows of a
// report must fit without one allocation per cell).
#include "db/KvFieldType.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// A vector kept in fixed chunks: growing never moves what is stored (no copy of a million
// values at each doubling), and each chunk is small enough to be reused by the allocator.
template <typename T>
class TKvChunkedVector {
public:
    T &operator[](size_t i) { return m_chunks[i >> kShift][i & kMask]; }
    const T &operator[](size_t i) const { return m_chunks[i >> kShift][i & kMask]; }
    size_t size() const { return m_size; }
    T &back() { return (*this)[m_size - 1]; }
    void push_back(T value)
    {
        if (m_size < kChunk) {
            // The first chunk grows as a vector would, so small results stay small.
            if (m_size == m_firstCapacity) {
                const size_t capacity = m_firstCapacity == 0 ? 16 : std::min(kChunk, m_firstCapacity * 2);
                std::unique_ptr<T[]> grown(new T[capacity]);
                std::copy(m_chunks.empty() ? nullptr : m_chunks[0].get(),
                          m_chunks.empty() ? nullptr : m_chunks[0].get() + m_size, grown.get());
                if (m_chunks.empty())
                    m_chunks.push_back(std::move(grown));
                else
                    m_chunks[0] = std::move(grown);
                m_firstCapacity = capacity;
            }
        } else if ((m_size >> kShift) == m_chunks.size()) {
            m_chunks.push_back(std::unique_ptr<T[]>(new T[kChunk]));
        }
        (*this)[m_size++] = value;
    }
    void pop_back() { --m_size; }
    void erase_at(size_t i)
    {
        for (size_t j = i; j + 1 < m_size; ++j)
            (*this)[j] = (*this)[j + 1];
        --m_size;
    }
    void reserve(size_t n) { m_chunks.reserve((n + kChunk - 1) >> kShift); }

private:
    static constexpr size_t kShift = 13;
    static constexpr size_t kChunk = size_t(1) << kShift;
    static constexpr size_t kMask = kChunk - 1;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
    size_t m_firstCapacity = 0;
};

class TKvColumn {
public:
    explicit TKvColumn(TKvStorage storage = TKvStorage::Bytes);
    TKvColumn(TKvColumn &&) noexcept = default;
    TKvColumn &operator=(TKvColumn &&) noexcept = default;

    TKvStorage Storage() const { return m_storage; }
    qint64 Size() const { return m_size; }

    bool IsNull(qint64 row) const { return (m_nulls[size_t(row >> 6)] >> (row & 63)) & 1u; }
    qint64 Int(qint64 row) const { return m_ints[size_t(row)]; }
    double Float(qint64 row) const { return m_floats[size_t(row)]; }
    QByteArrayView Bytes(qint64 row) const;

    void AppendNull();
    void AppendInt(qint64 value);
    void AppendFloat(double value);
    void AppendBytes(const char *data, qsizetype size);
    // Appends row `row` of `other`, a column of the same storage.
    void AppendFrom(const TKvColumn &other, qint64 row);
    // Appends `count` rows of `other` (a column of the same storage): its rows order[0..count)
    // or, without an order, its rows 0..count. Text bytes are not copied: written bytes never
    // change, so both columns can refer to the same blocks.
    void AppendRows(const TKvColumn &other, const quint32 *order, qint64 count);
    void AppendNulls(qint64 count);

    void SetNull(qint64 row);
    void SetInt(qint64 row, qint64 value);
    void SetFloat(qint64 row, double value);
    void SetBytes(qint64 row, const char *data, qsizetype size);

    void Erase(qint64 row);
    void RemoveLast();
    void Clear();
    void Reserve(qint64 rows);

private:
    // Text blocks start small (a one-row result must not cost megabytes) and double up to
    // kBlockSize; a value over a quarter of that gets a block of its own.
    static constexpr qsizetype kFirstBlock = qsizetype(1) << 10;
    static constexpr qsizetype kBlockSize = qsizetype(4) << 20;

    void PushNullBit(bool isNull);
    void SetNullBit(qint64 row, bool isNull);
    quint64 Store(const char *data, qsizetype size);

    TKvStorage m_storage;
    qint64 m_size = 0;
    TKvChunkedVector<quint64> m_nulls;
    TKvChunkedVector<qint64> m_ints;
    TKvChunkedVector<double> m_floats;
    // Bytes: block index in the upper 32 bits, offset in the lower; lengths apart.
    TKvChunkedVector<quint64> m_where;
    TKvChunkedVector<quint32> m_lengths;
    std::vector<std::shared_ptr<char[]>> m_blocks;
    qsizetype m_open = -1; // index of the block small values go to; -1: none yet
    qsizetype m_openSize = 0;
    qsizetype m_used = 0; // bytes used in that block
    qint64 m_garbage = 0; // bytes left behind by replaced values
    qint64 m_total = 0;
};

// The rows of one data set: a column per field, all of the same length.
class TKvColumnStore {
public:
    void Reset(const std::vector<TKvStorage> &storages);
    int ColumnCount() const { return int(m_columns.size()); }
    qint64 RowCount() const { return m_rows; }
    TKvColumn &Column(int i) { return m_columns[size_t(i)]; }
    const TKvColumn &Column(int i) const { return m_columns[size_t(i)]; }

    qint64 AppendNullRow();
    // Declares a row whose cells were appended column by column.
    void CommitRow() { ++m_rows; }
    // Declares `count` rows appended column by column.
    void CommitRows(qint64 count) { m_rows += count; }
    void EraseRow(qint64 row);
    void RemoveLastRow();
    void Clear();
    void Reserve(qint64 rows);

private:
    std::vector<TKvColumn> m_columns;
    qint64 m_rows = 0;
};
