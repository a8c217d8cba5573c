/*
 * Stores a result's rows in a temporary file and reads them back one at a time. Append writes one
 * row from a one-row column store as one tag byte per column, followed for a value by its bytes in
 * the machine's own order: 8 for an integer, 8 for a double, or an 8-byte length and then the raw
 * bytes. While writing, it also counts rows and runs of equal key values. The calls go Begin, then
 * any number of Append calls, then EndWriting, then ReadRow until it returns false; Close drops
 * the file and every count. KvMergeRuns turns the runs of several spools into a plan for reading
 * them in one merged order.
 */
#include "db/KvRowSpool.h"

#include "util/Exceptions.h"

#include <QDir>
#include <QHash>

namespace {

// Tag values 0 and 1 come from enum order; a null column writes only its tag, so it takes one byte
// in the file.
enum : char { kNull, kValue };

} // namespace

TKvRowSpool::TKvRowSpool() = default;

TKvRowSpool::~TKvRowSpool() = default;

void TKvRowSpool::Begin(const std::vector<TKvFieldDef> &defs)
{
    // Closing first lets a spool be reused, since it drops the previous file, runs and counts
    // before the new fields are set up.
    Close();
    SetupFields(defs);
    m_runColumns.clear();
    // Run fields are resolved to column indexes once here, so CountRun works by index on every
    // row.
    for (const QString &name : m_runFields)
        m_runColumns.push_back(FieldByName(name).Index());
    m_file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("tarpon-XXXXXX.rows")));
    if (!m_file->open())
        RaiseCannotCreate(m_file->fileTemplate(), m_file->errorString());
    // Nameless from now on: a run that is killed leaves nothing behind in the temporary folder.
    QFile::remove(m_file->fileName());
}

void TKvRowSpool::Put(const void *data, qsizetype size)
{
    if (m_file->write(static_cast<const char *>(data), size) != size)
        RaiseCannotCreate(m_file->fileName(), m_file->errorString());
}

void TKvRowSpool::Get(void *data, qsizetype size)
{
    if (m_file->read(static_cast<char *>(data), size) != size)
        RaiseErrorFmt(QStringLiteral("Cannot read file \"%s\". %s"), {m_file->fileName(), m_file->errorString()});
}

void TKvRowSpool::Append(const TKvColumnStore &row)
{
    for (int i = 0; i < row.ColumnCount(); ++i) {
        const TKvColumn &c = row.Column(i);
        // Only row 0 of each column is written, because the store given holds the one current row.
        const char tag = c.IsNull(0) ? kNull : kValue;
        Put(&tag, 1);
        if (tag == kNull)
            continue;
        switch (c.Storage()) {
        case TKvStorage::Int: {
            const qint64 v = c.Int(0);
            Put(&v, sizeof v);
            break;
        }
        case TKvStorage::Float: {
            const double v = c.Float(0);
            Put(&v, sizeof v);
            break;
        }
        case TKvStorage::Bytes: {
            const QByteArrayView b = c.Bytes(0);
            // The length comes before the bytes: "abc" writes tag, 8 length bytes holding 3, then
            // 3 bytes, 12 bytes in all.
            const qint64 n = b.size();
            Put(&n, sizeof n);
            Put(b.data(), n);
            break;
        }
        }
    }
    ++m_count;
    if (!m_runColumns.empty())
        CountRun(row);
}

// The key of `row` in the run fields: each value as text, NUL between them.
void TKvRowSpool::CountRun(const TKvColumnStore &row)
{
    // Example with run fields A and B: A = "ab  " and B null give the key "AB" NUL NUL; trailing
    // blanks are cut only from non-null values.
    QByteArray key;
    for (const int i : m_runColumns) {
        const TKvColumn &c = row.Column(i);
        if (!c.IsNull(0)) {
            switch (c.Storage()) {
            case TKvStorage::Int: key += QByteArray::number(c.Int(0)); break;
            // Seventeen significant digits give distinct keys to distinct doubles.
            case TKvStorage::Float: key += QByteArray::number(c.Float(0), 'g', 17); break;
            case TKvStorage::Bytes: key += c.Bytes(0).toByteArray().toUpper(); break;
            }
            while (key.endsWith(' '))
                key.chop(1);
        }
        key += '\0';
    }
    // Only the last run is compared, so keys X, X, Y, X give the runs (X,2), (Y,1), (X,1).
    if (!m_runs.empty() && m_runs.back().Key == key)
        ++m_runs.back().Rows;
    else
        m_runs.push_back({key, 1});
}

void TKvRowSpool::EndWriting()
{
    // The flush must come before the seek to 0, so that reading starts at the first row's tag with
    // every written byte in the file.
    if (!m_file->flush() || !m_file->seek(0))
        RaiseCannotCreate(m_file->fileName(), m_file->errorString());
    m_read = 0;
    m_state = TKvDataSetState::dsBrowse;
    m_pos = -1;
    m_bof = true;
    m_eof = m_count == 0;
}

bool TKvRowSpool::ReadRow()
{
    m_store.Clear();
    // Reading stops without touching the file after m_count rows, or when there is no file (before
    // Begin or after Close).
    if (!m_file || m_read >= m_count) {
        m_pos = -1;
        m_eof = true;
        return false;
    }
    // The layout carries no types, so decoding depends on the store's columns having the same
    // storages, in the same order, as the rows appended.
    for (int i = 0; i < m_store.ColumnCount(); ++i) {
        TKvColumn &c = m_store.Column(i);
        char tag = kNull;
        Get(&tag, 1);
        if (tag == kNull) {
            c.AppendNull();
            continue;
        }
        switch (c.Storage()) {
        case TKvStorage::Int: {
            qint64 v = 0;
            Get(&v, sizeof v);
            c.AppendInt(v);
            break;
        }
        case TKvStorage::Float: {
            double v = 0;
            Get(&v, sizeof v);
            c.AppendFloat(v);
            break;
        }
        case TKvStorage::Bytes: {
            qint64 n = 0;
            Get(&n, sizeof n);
            // m_bytes is reused as the buffer for every byte value rather than allocated per row.
            m_bytes.resize(qsizetype(n));
            Get(m_bytes.data(), qsizetype(n));
            c.AppendBytes(m_bytes.constData(), qsizetype(n));
            break;
        }
        }
    }
    m_store.CommitRow();
    ++m_read;
    // The store holds only the current row, so the position is always 0; BOF is true only after
    // the first row has been read.
    m_pos = 0;
    m_bof = m_read == 1;
    m_eof = false;
    return true;
}

void TKvRowSpool::Close()
{
    TKvDataSet::Close();
    ClearFields();
    m_file.reset();
    m_runs.clear();
    m_count = 0;
    m_read = 0;
}

std::optional<std::vector<TKvSpoolSegment>> KvMergeRuns(const std::vector<std::vector<TKvRowSpool::TRun>> &parts,
                                                        const std::vector<QByteArray> &order)
{
    // Rank is the position in `order`. Example: order [A,B,C], part 0 runs (A,2),(C,1), part 1
    // runs (A,1),(B,3),(B,1) give segments (0,2),(1,1),(1,4),(0,1).
    QHash<QByteArray, int> rank;
    for (size_t i = 0; i < order.size(); ++i)
        rank.insert(order[i], int(i));
    // Each part as (rank, rows), one entry per key.
    std::vector<std::vector<std::pair<int, qint64>>> keys(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
        for (const TKvRowSpool::TRun &run : parts[p]) {
            const auto it = rank.constFind(run.Key);
            if (it == rank.constEnd())
                return std::nullopt;
            // Adjacent runs of one key add together; a key ranked below the previous one means the
            // part is out of order.
            if (!keys[p].empty() && keys[p].back().first == *it)
                keys[p].back().second += run.Rows;
            else if (keys[p].empty() || keys[p].back().first < *it)
                keys[p].push_back({*it, run.Rows});
            else
                return std::nullopt;
        }
    }
    std::vector<TKvSpoolSegment> segments;
    std::vector<size_t> next(parts.size(), 0);
    for (;;) {
        // Each pass finds the lowest rank still unread in any part; when every part is used up,
        // the segments are complete, and they are empty when there are no parts.
        int lowest = -1;
        for (size_t p = 0; p < parts.size(); ++p)
            if (next[p] < keys[p].size() && (lowest < 0 || keys[p][next[p]].first < lowest))
                lowest = keys[p][next[p]].first;
        if (lowest < 0)
            return segments;
        // On a tie, parts give their rows in index order, which keeps each key's rows in part
        // order.
        for (size_t p = 0; p < parts.size(); ++p)
            if (next[p] < keys[p].size() && keys[p][next[p]].first == lowest)
                segments.push_back({p, keys[p][next[p]++].second});
    }
}
