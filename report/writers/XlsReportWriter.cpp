/*
 * Builds an Excel 97-2003 workbook as the Workbook stream of a compound file: globals, then one
 * substream per sheet, each record made in TOut as id, length set by End, and data. Texts over 255
 * characters go to a shared string table in the globals, so TXlsWriter::Write gathers them in
 * TSharedStrings first. A sheet's entry in the globals holds its stream position, unknown until
 * then, so Globals notes where each goes and Write patches it just before TSheetWriter appends
 * that sheet. Each sheet takes up to 65535 rows under a repeated header row; further rows go to
 * further sheets.
 */
#include "report/writers/XlsReportWriter.h"

#include "report/writers/CompoundFile.h"
#include "util/Exceptions.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDate1904 = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kContinue = 0x003C,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kLabel = 0x0204,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kWindow2 = 0x023E,
    kPane = 0x0041,
    kSelection = 0x001D,
};

constexpr qint64 kSheetRows = 65536; // the header row included
constexpr int kMaxColumns = 256;
// The largest data of one record; the shared string table goes on in Continue records past it.
constexpr qsizetype kMaxRecordData = 8224;
// Longer texts go to the shared string table: a cell record's own string stops at 255.
constexpr qsizetype kLabelChars = 255;
constexpr qsizetype kCellChars = 32767; // what a cell holds
// Rows per block: a block's Row records come first, then its cells, and then the block is appended
// to the file.
constexpr qint64 kRowBlock = 32;
// Number format ids that Globals defines with Format records and that its Xf records refer to.
constexpr quint16 kMoneyFormat = 164, kDateFormat = 165, kRateFormat = 166;
// Indexes into the list of Xf records Globals writes: 0 to 14 are styles, 15 a plain cell format,
// then 16 to 20 in this order, so adding or moving an Xf record there shifts them.
constexpr quint16 kXfText = 16, kXfHeader = 17, kXfMoney = 18, kXfDate = 19, kXfRate = 20;
constexpr qint64 kMinStream = 4096; // smaller streams would belong in the mini stream

// Little-endian record bytes.
struct TOut {
    QByteArray b;

    void U8(quint8 v) { b.append(char(v)); }
    void U16(quint16 v)
    {
        char t[2];
        qToLittleEndian(v, t);
        b.append(t, 2);
    }
    void U32(quint32 v)
    {
        char t[4];
        qToLittleEndian(v, t);
        b.append(t, 4);
    }
    void F64(double v)
    {
        quint64 bits;
        // Copying the bits keeps the double exact instead of converting it; the bits are then
        // stored little-endian.
        std::memcpy(&bits, &v, 8);
        char t[8];
        qToLittleEndian(bits, t);
        b.append(t, 8);
    }
    // Starts a record; returns where its data begins, for End.
    qsizetype Begin(quint16 id)
    {
        U16(id);
        // The zero is a placeholder length that End overwrites. Example: Begin at size 10 returns
        // 14, and after 6 data bytes End writes 6 at offset 12.
        U16(0);
        return b.size();
    }
    qsizetype DataSize(qsizetype start) const { return b.size() - start; }
    void End(qsizetype start) { qToLittleEndian(quint16(b.size() - start), b.data() + start - 2); }
};

bool Narrow(QStringView s)
{
    // Every character below 0x100 fits one byte, so such a string can be stored with form byte 0.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Characters only: one byte each when `narrow`, else UTF-16.
void Chars(TOut &o, QStringView s, bool narrow)
{
    if (narrow) {
        for (QChar c : s)
            o.b.append(char(c.unicode()));
    } else {
        for (QChar c : s)
            o.U16(c.unicode());
    }
}

// A string with its length (one byte for short names, two for texts) and its form.
void UnicodeString(TOut &o, QStringView s, bool shortLength)
{
    const bool narrow = Narrow(s);
    if (shortLength)
        o.U8(quint8(s.size()));
    else
        o.U16(quint16(s.size()));
    // Form byte: 0 for one byte per character, 1 for UTF-16, matching what Chars writes.
    o.U8(narrow ? 0 : 1);
    Chars(o, s, narrow);
}

// Cuts text to what a cell holds; a cut right after a high surrogate drops that too, so 32766
// units remain rather than half a pair.
QStringView CellText(const QString &text)
{
    QStringView t(text);
    if (t.size() > kCellChars) {
        t = t.left(kCellChars);
        if (t.back().isHighSurrogate())
            t.chop(1);
    }
    return t;
}

// Texts too long for a cell record, in order of first use.
struct TSharedStrings {
    // Maps each distinct long text to its position in order, which is the index a LabelSst record
    // stores.
    QHash<QString, quint32> index;
    std::vector<QString> order;
    // Counts every use, repeats included, for the table's total; order holds each text once.
    quint32 total = 0;

    void Add(const QString &text)
    {
        // The key is the cut text, because Text looks it up with CellText's result as well.
        const QStringView t = CellText(text);
        if (t.size() <= kLabelChars)
            return;
        ++total;
        const QString key = t.toString();
        if (!index.contains(key)) {
            index.insert(key, quint32(order.size()));
            order.push_back(key);
        }
    }
};

void Bof(TOut &o, quint16 kind)
{
    const qsizetype r = o.Begin(kBof);
    o.U16(0x0600); // BIFF8
    o.U16(kind);
    o.U16(0x0DBB);
    o.U16(0x07CC);
    o.U32(0);
    o.U32(0x06);
    o.End(r);
}

void Eof(TOut &o)
{
    o.End(o.Begin(kEof));
}

void Font(TOut &o, bool bold)
{
    const qsizetype r = o.Begin(kFont);
    o.U16(200);               // 10 points, in twentieths
    o.U16(bold ? 0x0001 : 0); // the bold flag older readers look at
    o.U16(0x7FFF);            // automatic colour
    o.U16(bold ? 700 : 400);
    o.U16(0);
    o.U8(0);
    o.U8(0);
    o.U8(0);
    o.U8(0);
    UnicodeString(o, u"Arial", true);
    o.End(r);
}

void Format(TOut &o, quint16 id, QStringView code)
{
    const qsizetype r = o.Begin(kFormat);
    o.U16(id);
    UnicodeString(o, code, false);
    o.End(r);
}

// `used`: the attribute groups this format sets itself (number format 0x0400, font 0x0800).
void Xf(TOut &o, quint16 font, quint16 format, bool style, quint16 used)
{
    const qsizetype r = o.Begin(kXf);
    o.U16(font);
    o.U16(format);
    o.U16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell's parent is Normal
    o.U16(0x0020);                  // bottom-aligned
    o.U16(used);
    o.U32(0); // no borders
    o.U32(0);
    o.U16(0x20C0); // automatic pattern colours
    o.End(r);
}

void SharedStringTable(TOut &o, const TSharedStrings &sst)
{
    const quint32 count = quint32(sst.order.size());
    // Strings per ExtSst bucket, at least 8 and enough to keep buckets to 128: 100 strings give 8
    // per bucket and 13 buckets, 2000 give 16 and 125.
    const quint32 perBucket = std::max<quint32>(8, (count + 127) / 128);
    struct TBucket {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<TBucket> buckets;

    qsizetype rec = o.Begin(kSst);
    o.U32(sst.total);
    o.U32(count);
    // Bytes left in the current record.
    const auto room = [&] { return kMaxRecordData - o.DataSize(rec); };
    const auto nextRecord = [&] {
        o.End(rec);
        rec = o.Begin(kContinue);
    };
    for (quint32 i = 0; i < count; ++i) {
        const QString &s = sst.order[i];
        // Three header bytes (length and form) plus one 2-byte character; if they do not fit, a
        // Continue record starts first.
        if (room() < 3 + 2) // a string's header stays with its first character
            nextRecord();
        if (i % perBucket == 0)
            buckets.push_back({quint32(o.b.size()), quint16(o.DataSize(rec) + 4)});
        o.U16(quint16(s.size()));
        // Every shared string is stored as UTF-16, even a narrow one, so room() / 2 counts
        // characters.
        o.U8(1);
        qsizetype done = 0;
        while (done < s.size()) {
            // Example: with 5 bytes left the header fits, leaving 2 bytes, so one character goes
            // here and the rest follows in a Continue record; an odd byte left over fits no
            // character.
            qsizetype fit = room() / 2;
            if (fit == 0) {
                // A string split over records: the continuation repeats its form byte.
                nextRecord();
                o.U8(1);
                fit = room() / 2;
            }
            const qsizetype take = std::min(fit, s.size() - done);
            Chars(o, QStringView(s).mid(done, take), false);
            done += take;
        }
    }
    o.End(rec);

    // ExtSst lists, per bucket, where its first string lies, each entry closed by a zero field.
    rec = o.Begin(kExtSst);
    o.U16(quint16(perBucket));
    for (const TBucket &b : buckets) {
        o.U32(b.streamPos);
        o.U16(b.recordOffset);
        o.U16(0);
    }
    o.End(rec);
}

QString SheetName(qint64 index)
{
    // Sheets are named by position from 1: index 0 gives Planilha1.
    return QStringLiteral("Planilha%1").arg(index + 1);
}

// The workbook's globals; `sheetOffsets` gets where each sheet's stream position is to be
// written once known. The globals start the stream, so positions here are stream positions.
// Only a workbook with rates gets their format, so the others stay as they were.
TOut Globals(qint64 sheets, const TSharedStrings &sst, bool rates, std::vector<qsizetype> &sheetOffsets)
{
    TOut o;
    Bof(o, 0x0005);
    qsizetype r = o.Begin(kCodePage);
    o.U16(1200); // UTF-16
    o.End(r);
    r = o.Begin(kWindow1);
    for (quint16 v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258})
        o.U16(v);
    o.End(r);
    r = o.Begin(kDate1904);
    o.U16(0);
    o.End(r);
    // Font 4 does not exist in this format's numbering; 0 and 1 are the ones used.
    Font(o, false);
    Font(o, true);
    Font(o, false);
    Font(o, false);
    Format(o, kMoneyFormat, u"#,##0.00");
    Format(o, kDateFormat, u"dd/mm/yyyy");
    if (rates)
        Format(o, kRateFormat, QString::fromLatin1(kReportRateFormat));
    // The order of these Xf records fixes the kXf indexes above.
    Xf(o, 0, 0, true, 0);
    for (int i = 1; i < 15; ++i)
        Xf(o, 0, 0, true, 0xF400);
    Xf(o, 0, 0, false, 0);
    Xf(o, 0, 0, false, 0); // kXfText
    Xf(o, 1, 0, false, 0x0800);
    Xf(o, 0, kMoneyFormat, false, 0x0400);
    Xf(o, 0, kDateFormat, false, 0x0400);
    if (rates)
        Xf(o, 0, kRateFormat, false, 0x0400);
    r = o.Begin(kStyle);
    o.U16(0x8000); // built-in Normal, on format 0
    o.U8(0);
    o.U8(0xFF);
    o.End(r);
    for (qint64 s = 0; s < sheets; ++s) {
        r = o.Begin(kBoundSheet);
        // Begin has already written the record header, so this is the offset of the 4-byte
        // position placeholder that Write patches.
        sheetOffsets.push_back(o.b.size());
        o.U32(0);
        o.U8(0); // visible
        o.U8(0); // worksheet
        UnicodeString(o, SheetName(s), true);
        o.End(r);
    }
    // The shared string table closes the globals, after the sheet entries.
    SharedStringTable(o, sst);
    Eof(o);
    return o;
}

class TSheetWriter {
public:
    // Keeps references only; TXlsWriter::Write keeps the table, kinds and strings alive while the
    // writer is used.
    TSheetWriter(const TReportTable &table, const std::vector<TReportColumnKind> &kinds, const TSharedStrings &sst)
        : m_table(table), m_kinds(kinds), m_sst(sst), m_columns(int(kinds.size()))
    {
        m_out.b.reserve(1 << 17);
    }

    // Rows [first, first + count) of the table, under the header row.
    void Write(TCompoundFileWriter &file, qint64 first, qint64 count, bool firstSheet)
    {
        TOut &o = m_out;
        o.b.resize(0);
        Bof(o, 0x0010);
        for (int c = 0; c < m_columns; ++c) {
            const qsizetype r = o.Begin(kColInfo);
            // Widths are clamped to 1 to 254 characters; a width of 10 gives 10 * 256 + 182 =
            // 2742.
            const int chars = std::clamp(m_table.DisplayWidth(c), 1, 254);
            o.U16(quint16(c));
            o.U16(quint16(c));
            o.U16(quint16(chars * 256 + 182)); // in 1/256 of a character, with the cell's margin
            o.U16(15);
            o.U16(0);
            o.U16(0);
            o.End(r);
        }
        qsizetype r = o.Begin(kDimensions);
        o.U32(0);
        // Rows run from 0 to count + 1, one past the last index because the header takes row 0;
        // columns likewise end at m_columns.
        o.U32(quint32(count + 1));
        o.U16(0);
        o.U16(quint16(m_columns));
        o.U16(0);
        o.End(r);

        const qint64 lines = count + 1;
        // Example: 70 rows make 71 lines, written as blocks 0-31, 32-63 and 64-70, so only one
        // block of cells sits in the buffer at a time.
        for (qint64 block = 0; block < lines; block += kRowBlock) {
            const qint64 end = std::min(lines, block + kRowBlock);
            for (qint64 line = block; line < end; ++line)
                Row(quint16(line));
            for (qint64 line = block; line < end; ++line) {
                if (line == 0) {
                    for (int c = 0; c < m_columns; ++c)
                        Text(0, c, kXfHeader, m_table.Caption(c));
                } else {
                    Cells(quint16(line), first + line - 1);
                }
            }
            file.Append(o.b);
            o.b.resize(0);
        }

        r = o.Begin(kWindow2);
        o.U16(firstSheet ? 0x07BE : 0x01BE); // grid, headers, zeros, frozen panes; the first one shown
        o.U16(0);
        o.U16(0);
        o.U16(64);
        for (int i = 0; i < 5; ++i)
            o.U16(0);
        o.End(r);
        r = o.Begin(kPane); // the header row stays in view
        o.U16(0);
        o.U16(1);
        o.U16(1);
        o.U16(0);
        o.U8(2);
        o.U8(0);
        o.End(r);
        r = o.Begin(kSelection);
        o.U8(2);
        o.U16(1);
        o.U16(0);
        o.U16(0);
        o.U16(1);
        o.U16(1);
        o.U16(1);
        o.U8(0);
        o.U8(0);
        o.End(r);
        Eof(o);
        file.Append(o.b);
    }

private:
    void Row(quint16 line)
    {
        const qsizetype r = m_out.Begin(kRow);
        m_out.U16(line);
        m_out.U16(0);
        m_out.U16(quint16(m_columns));
        m_out.U16(0x00FF); // default height
        m_out.U32(0);
        m_out.U16(0x0100);
        m_out.U16(15);
        m_out.End(r);
    }

    void Cells(quint16 line, qint64 row)
    {
        static const QDate kEpoch(1899, 12, 30);
        // Serial numbers before March 1900 count a 29 February that never was.
        static const QDate kFirstTrueSerial(1900, 3, 1);
        for (int c = 0; c < m_columns; ++c) {
            // A null cell gets no record and stays blank.
            if (m_table.IsNull(row, c))
                continue;
            switch (m_kinds[size_t(c)]) {
            case TReportColumnKind::Text: Text(line, c, kXfText, m_table.DisplayText(row, c)); break;
            // Amounts are ten-thousandths: 12345 becomes 1.2345.
            case TReportColumnKind::Money: Number(line, c, kXfMoney, double(m_table.Amount(row, c)) / 10000.0); break;
            case TReportColumnKind::Rate: Number(line, c, kXfRate, double(m_table.Amount(row, c)) / 10000.0); break;
            case TReportColumnKind::Date: {
                const QDate d = m_table.Date(row, c);
                if (!d.isValid())
                    break;
                // 1900-03-01 becomes serial 61 and 2024-01-01 becomes 45292; earlier dates are
                // written as dd/MM/yyyy text.
                if (d < kFirstTrueSerial)
                    Text(line, c, kXfText, d.toString(QStringLiteral("dd/MM/yyyy")));
                else
                    Number(line, c, kXfDate, double(kEpoch.daysTo(d)));
                break;
            }
            }
        }
    }

    void Text(quint16 line, int column, quint16 xf, const QString &text)
    {
        const QStringView t = CellText(text);
        // Empty text writes no record, so the cell stays blank; this holds for captions too.
        if (t.isEmpty())
            return;
        TOut &o = m_out;
        // Up to 255 characters the label carries its own string; longer texts refer to the shared
        // string table by index.
        if (t.size() <= kLabelChars) {
            const qsizetype r = o.Begin(kLabel);
            o.U16(line);
            o.U16(quint16(column));
            o.U16(xf);
            UnicodeString(o, t, false);
            o.End(r);
        } else {
            const qsizetype r = o.Begin(kLabelSst);
            o.U16(line);
            o.U16(quint16(column));
            o.U16(xf);
            o.U32(m_sst.index.value(t.toString()));
            o.End(r);
        }
    }

    void Number(quint16 line, int column, quint16 xf, double value)
    {
        TOut &o = m_out;
        const qsizetype r = o.Begin(kNumber);
        o.U16(line);
        o.U16(quint16(column));
        o.U16(xf);
        o.F64(value);
        o.End(r);
    }

    const TReportTable &m_table;
    const std::vector<TReportColumnKind> &m_kinds;
    const TSharedStrings &m_sst;
    const int m_columns;
    TOut m_out;
};

class TXlsWriter final : public TReportWriter {
public:
    QString Extension() const override { return QStringLiteral("xls"); }
    QString FilterText() const override { return QStringLiteral("Excel (*.xls)"); }

    void Write(const TReportTable &table, const TReportInfo &, const QString &path) const override
    {
        const int columns = table.ColumnCount();
        // More than 256 columns raise before any file is made.
        if (columns > kMaxColumns)
            RaiseErrorFmt(QStringLiteral("O formato .xls comporta no máximo %d colunas; o relatório tem %d."),
                          {QString::number(kMaxColumns), QString::number(columns)});
        std::vector<TReportColumnKind> kinds;
        for (int c = 0; c < columns; ++c)
            kinds.push_back(table.Kind(c));

        const qint64 rows = table.RowCount();
        const qint64 perSheet = kSheetRows - 1;
        // At least one sheet, so an empty table still gives a header row. Example: 70000 rows make
        // (70000 + 65534) / 65535 = 2 sheets, the second with 4465 rows.
        const qint64 sheets = std::max<qint64>(1, (rows + perSheet - 1) / perSheet);

        // The table of long texts precedes the sheets, so they are gathered first.
        TSharedStrings sst;
        // Each sheet repeats the captions, so they are counted once per sheet to keep the total
        // right.
        for (qint64 s = 0; s < sheets; ++s)
            for (int c = 0; c < columns; ++c)
                sst.Add(table.Caption(c));
        // Only Text columns write values as text that can be long; dates before March 1900 are
        // text too but always fit a label.
        for (int c = 0; c < columns; ++c) {
            if (kinds[size_t(c)] != TReportColumnKind::Text)
                continue;
            for (qint64 row = 0; row < rows; ++row)
                if (!table.IsNull(row, c))
                    sst.Add(table.DisplayText(row, c));
        }

        TCompoundFileWriter file(path, QStringLiteral("Workbook"));
        std::vector<qsizetype> sheetOffsets;
        const bool rates = std::find(kinds.begin(), kinds.end(), TReportColumnKind::Rate) != kinds.end();
        file.Append(Globals(sheets, sst, rates, sheetOffsets).b);
        TSheetWriter sheet(table, kinds, sst);
        for (qint64 s = 0; s < sheets; ++s) {
            // The sheet starts at the file's position now, which is patched into its entry before
            // the sheet is appended.
            QByteArray position(4, '\0');
            qToLittleEndian(quint32(file.Position()), position.data());
            file.Patch(sheetOffsets[size_t(s)], position);
            const qint64 first = s * perSheet;
            sheet.Write(file, first, std::min(perSheet, rows - first), s == 0);
        }
        file.Commit(kMinStream);
    }
};

} // namespace

const TReportWriter &XlsReportWriter()
{
    // One instance, built on first use, serves every caller.
    static const TXlsWriter writer;
    return writer;
}
