#pragma once
// Compact column-wise storage of a data set's rows: one typed vector per column, null flags
// as bits, and all bytes of a text column in large shared blocks (a million rows of a
// report must fit without one allocation per cell).
#include "db/KvFieldType.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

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

    void SetNull(qint64 row);
    void SetInt(qint64 row, qint64 value);
    void SetFloat(qint64 row, double value);
    void SetBytes(qint64 row, const char *data, qsizetype size);

    void Erase(qint64 row);
    void RemoveLast();
    void Clear();
    void Reserve(qint64 rows);

private:
    static constexpr qsizetype kBlockSize = qsizetype(4) << 20;

    void PushNullBit(bool isNull);
    void SetNullBit(qint64 row, bool isNull);
    quint64 Store(const char *data, qsizetype size);

    TKvStorage m_storage;
    qint64 m_size = 0;
    std::vector<quint64> m_nulls;
    std::vector<qint64> m_ints;
    std::vector<double> m_floats;
    // Bytes: block index in the upper 32 bits, offset in the lower; lengths apart.
    std::vector<quint64> m_where;
    std::vector<quint32> m_lengths;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<qsizetype> m_blockSizes;
    qsizetype m_used = 0; // bytes used in the last ordinary block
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
    void EraseRow(qint64 row);
    void RemoveLastRow();
    void Clear();
    void Reserve(qint64 rows);

private:
    std::vector<TKvColumn> m_columns;
    qint64 m_rows = 0;
};
