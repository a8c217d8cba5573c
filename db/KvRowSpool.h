#pragma once
// The rows of a result kept in a temporary file instead of memory, read back one at a time as
// the current record: the export needs the row count before its first file and the memory of
// one row, whatever the size of the month.
#include "db/KvDataSet.h"

#include <QTemporaryFile>
#include <memory>

class TKvRowSpool final : public TKvDataSet {
public:
    TKvRowSpool();
    ~TKvRowSpool() override;

    // Starts an empty spool with these fields (the query calls these three).
    void Begin(const std::vector<TKvFieldDef> &defs);
    // Writes the first row of `row` (the query's one-row store).
    void Append(const TKvColumnStore &row);
    // Done writing: reading starts at the first row.
    void EndWriting();

    qint64 Count() const { return m_count; }
    // Makes the next row the current record; false after the last one.
    bool ReadRow();
    void Close() override;

private:
    void Put(const void *data, qsizetype size);
    void Get(void *data, qsizetype size);

    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_count = 0;
    qint64 m_read = 0;
    QByteArray m_bytes;
};
