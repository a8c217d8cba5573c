/*
 * Builds a compound document with a single stream in one forward pass. Append buffers the stream's
 * bytes and flushes them each time the buffer reaches a megabyte, writing them to the file after a
 * reserved first sector. Patch rewrites bytes already appended, whether they are still buffered or
 * already on disk. Commit pads the stream, adds the directory sector, the allocation table and its
 * index sectors behind it, then seeks back to fill in the header. Positions are counted in stream
 * bytes, so every file offset adds one sector.
 */
#include "report/writers/CompoundFile.h"

#include "util/Exceptions.h"

#include <QtEndian>

namespace {

constexpr qint64 kSector = 512;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
// 128 four-byte sector numbers fit in one 512-byte sector of the allocation table.
constexpr quint32 kEntriesPerSector = kSector / 4;
// The header itself lists the first 109 table sectors; any more need index sectors.
constexpr quint32 kHeaderDifat = 109;
constexpr qsizetype kFlushAt = 1 << 20;

void Put16(char *p, quint16 v)
{
    qToLittleEndian(v, p);
}
void Put32(char *p, quint32 v)
{
    qToLittleEndian(v, p);
}

void Add32(QByteArray &out, quint32 v)
{
    char b[4];
    Put32(b, v);
    out.append(b, 4);
}

// One 128-byte directory entry.
QByteArray DirectoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size,
                          const QByteArray &clsid = QByteArray())
{
    QByteArray e(128, '\0');
    char *p = e.data();
    // The name is stored as UTF-16 little-endian, cut to 31 characters; the length at byte 64
    // counts the terminating null in bytes, so "Root Entry" (10 characters) gives 22 and an empty
    // name gives 0.
    for (qsizetype i = 0; i < name.size() && i < 31; ++i)
        Put16(p + 2 * i, name.at(i).unicode());
    Put16(p + 64, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    p[66] = char(type);
    p[67] = type == 0 ? 0 : 1; // black: a tree of one node per level
    // No left or right siblings: the tree is the root with its single stream as child.
    Put32(p + 68, kNoStream);
    Put32(p + 72, kNoStream);
    Put32(p + 76, child);
    if (!clsid.isEmpty())
        memcpy(p + 80, clsid.constData(), 16);
    Put32(p + 116, start);
    Put32(p + 120, size);
    return e;
}

} // namespace

TCompoundFileWriter::TCompoundFileWriter(const QString &path, const QString &streamName)
    : m_path(path), m_streamName(streamName), m_file(path)
{
    // Capacity for a full buffer plus one sector, taken once.
    m_buffer.reserve(kFlushAt + kSector);
    // Room for the header, written last.
    WriteFile(QByteArray(kSector, '\0').constData(), kSector);
}

void TCompoundFileWriter::Fail()
{
    m_file.Raise(m_file.Device().errorString());
}

void TCompoundFileWriter::WriteFile(const char *data, qsizetype size)
{
    // A short write is retried: the retry reports the reason (a full disk, a size limit).
    while (size > 0) {
        const qint64 n = m_file.Device().write(data, size);
        if (n <= 0)
            Fail();
        data += n;
        size -= n;
    }
}

void TCompoundFileWriter::Flush()
{
    if (!m_buffer.isEmpty())
        WriteFile(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0); // keeps its capacity
}

void TCompoundFileWriter::Append(const char *data, qsizetype size)
{
    m_buffer.append(data, size);
    m_position += size;
    if (m_buffer.size() >= kFlushAt)
        Flush();
}

void TCompoundFileWriter::Patch(qint64 offset, const QByteArray &bytes)
{
    // The stream offset of the buffer's first byte: at position 3,000,000 with 100 bytes buffered
    // it is 2,999,900, so a patch at 2,999,950 lands at buffer index 50.
    const qint64 buffered = m_position - m_buffer.size();
    if (offset >= buffered) {
        memcpy(m_buffer.data() + (offset - buffered), bytes.constData(), bytes.size());
        return;
    }
    Flush();
    // The file holds the stream one sector in, after the reserved header; the second seek returns
    // to the end so later appends follow the stream's last byte.
    if (!m_file.Device().seek(kSector + offset))
        Fail();
    WriteFile(bytes.constData(), bytes.size());
    if (!m_file.Device().seek(kSector + m_position))
        Fail();
}

void TCompoundFileWriter::Commit(qint64 minSize)
{
    // Streams under the mini-stream cutoff would belong in the mini stream; a padded one
    // keeps to plain sectors.
    if (m_position < minSize)
        Append(QByteArray(minSize - m_position, '\0'));
    const qint64 streamSize = m_position;
    if (streamSize > 0x7FFFFE00) // the directory keeps a stream's size in 31 bits
        m_file.Raise(QStringLiteral("File too large"));
    // The pad goes straight into the buffer, not through Append, so m_position keeps the stream's
    // own size.
    if (const qint64 tail = streamSize % kSector)
        m_buffer.append(QByteArray(kSector - tail, '\0'));

    // 1,000,000 bytes give 1954 sectors, numbered from 0 for the sector after the header; the
    // directory takes the next one, 1954.
    const quint32 streamSectors = quint32((streamSize + kSector - 1) / kSector);
    const quint32 dirSector = streamSectors;
    // Enough allocation-table sectors for every sector, themselves and their index included.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        // Each table sector counts toward the sectors it must describe: for 1954 stream sectors,
        // 15 table sectors cover 1920 of the 1970 needed and 16 cover 2048 of 1971, so the loop
        // stops at 16 with no index sectors.
        difatSectors = fatSectors > kHeaderDifat ? (fatSectors - kHeaderDifat + 126) / 127 : 0;
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        if (quint64(fatSectors) * kEntriesPerSector >= total)
            break;
        ++fatSectors;
    }
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    static const char kExcelSheetClsid[16] = {'\x20', '\x08', '\x02', 0, 0, 0, 0, 0, '\xC0', 0, 0, 0, 0, 0, 0, '\x46'};
    // Four 128-byte entries fill the single directory sector: the root, whose child is entry 1
    // (the stream), and two empty ones. The root has no mini stream, so its start is end-of-chain
    // and its size 0.
    m_buffer.append(
        DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0, QByteArray(kExcelSheetClsid, 16)));
    // The stream starts at sector 0 and its recorded size is the unpadded byte count.
    m_buffer.append(DirectoryEntry(m_streamName, 2, kNoStream, 0, quint32(streamSize)));
    m_buffer.append(DirectoryEntry(QString(), 0, kNoStream, 0, 0));
    m_buffer.append(DirectoryEntry(QString(), 0, kNoStream, 0, 0));

    const quint64 fatEntries = quint64(fatSectors) * kEntriesPerSector;
    // Each entry names the next sector of its chain: stream sectors 0 to 1953 link in order, the
    // last one and the directory end their chains, table and index sectors are marked as such, and
    // the rest of the last table sector is free.
    for (quint64 s = 0; s < fatEntries; ++s) {
        quint32 v = kFree;
        if (s + 1 < streamSectors)
            v = quint32(s + 1);
        else if (s + 1 == streamSectors || s == dirSector)
            v = kEndOfChain;
        else if (s >= firstFat && s < firstDifat)
            v = kFatSector;
        else if (s >= firstDifat && s < firstDifat + difatSectors)
            v = kDifatSector;
        Add32(m_buffer, v);
        if (m_buffer.size() >= kFlushAt)
            Flush();
    }
    // FAT sectors past the header's 109 are listed in chained index sectors.
    for (quint32 d = 0; d < difatSectors; ++d) {
        // Each index sector lists 127 table sectors after the header's 109, then the next index
        // sector: with 200 table sectors, one index sector lists 109 to 199 and leaves 36 slots
        // free.
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 n = kHeaderDifat + d * 127 + i;
            Add32(m_buffer, n < fatSectors ? firstFat + n : kFree);
        }
        Add32(m_buffer, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    Flush();

    // The header records the table's sector count, the directory's sector, the first index sector
    // and the index count, and the first 109 table sector numbers, free beyond the count.
    QByteArray header(kSector, '\0');
    char *h = header.data();
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    memcpy(h, kSignature, 8);
    Put16(h + 0x18, 0x003E);
    Put16(h + 0x1A, 0x0003);
    Put16(h + 0x1C, 0xFFFE);
    Put16(h + 0x1E, 9);
    Put16(h + 0x20, 6);
    Put32(h + 0x2C, fatSectors);
    Put32(h + 0x30, dirSector);
    Put32(h + 0x38, 4096);
    Put32(h + 0x3C, kEndOfChain);
    Put32(h + 0x44, difatSectors ? firstDifat : kEndOfChain);
    Put32(h + 0x48, difatSectors);
    for (quint32 i = 0; i < kHeaderDifat; ++i)
        Put32(h + 0x4C + 4 * i, i < fatSectors ? firstFat + i : kFree);
    // Everything else is flushed first; the header then overwrites the zero sector the constructor
    // reserved.
    if (!m_file.Device().seek(0))
        Fail();
    WriteFile(header.constData(), header.size());
    m_file.Commit();
}
