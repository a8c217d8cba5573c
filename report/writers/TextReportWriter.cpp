/*
 * WriteReportText puts CR LF before each row rather than after it, so the last line has none;
 * Write sends that text through a TReportOutput into a TAtomicFile.
 */
#include "report/writers/TextReportWriter.h"

#include "platform/AtomicFile.h"
#include "report/writers/ReportOutput.h"

void WriteReportText(const TReportTable &table, TReportOutput &out)
{
    const int columns = table.ColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.Append('\t');
        out.Append(table.Caption(c));
    }
    const qint64 rows = table.RowCount();
    for (qint64 r = 0; r < rows; ++r) {
        out.AppendUtf8("\r\n");
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.Append('\t');
            out.Append(table.DisplayText(r, c));
        }
    }
}

void TTextReportWriter::Write(const TReportTable &table, const TReportInfo &, const QString &path) const
{
    TAtomicFile file(path);
    TReportOutput out([&file](QByteArrayView bytes) { file.Write(bytes); });
    WriteReportText(table, out);
    // The final partial block reaches the file only through this Flush, which must precede Commit.
    out.Flush();
    file.Commit();
}
