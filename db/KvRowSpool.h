#pragma once
// The rows of a result kept in a temporary file instead of memory, read back one at a time as
// the current record: the export needs the row count before its first file and the memory of
// one row, whatever the size of the month.
#include "db/KvDataSet.h"

#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <optional>
#include <vector>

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

    // Runs of consecutive rows with the same values in the fields named (set before the rows
    // come; kept through the next Begin): each run's values, upper-cased and without trailing
    // blanks, as the server's collation compares them, and its number of rows.
    struct TRun {
        QByteArray Key;
        qint64 Rows = 0;
    };
    void SetRunFields(const QStringList &names) { m_runFields = names; }
    const std::vector<TRun> &Runs() const { return m_runs; }

    qint64 Count() const { return m_count; }
    // Makes the next row the current record; false after the last one.
    bool ReadRow();
    void Close() override;

private:
    void CountRun(const TKvColumnStore &row);
    void Put(const void *data, qsizetype size);
    void Get(void *data, qsizetype size);

    QStringList m_runFields;
    std::vector<int> m_runColumns;
    std::vector<TRun> m_runs;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_count = 0;
    qint64 m_read = 0;
    QByteArray m_bytes;
};

// Rows of one statement spooled in parts (each part's rows in the statement's order, which is by
// the run fields first): which part to read how many rows from, in turn, so that the rows come
// in the order of the whole statement. `order` is every key in the server's order of the run
// fields; each key's rows come from the parts in their order. None when a part holds a key not
// in `order`, or its keys out of that order.
struct TKvSpoolSegment {
    size_t Part = 0;
    qint64 Rows = 0;
};
std::optional<std::vector<TKvSpoolSegment>> KvMergeRuns(const std::vector<std::vector<TKvRowSpool::TRun>> &parts,
                                                        const std::vector<QByteArray> &order);
