/*
 * Turns a report table into semicolon-separated text through a TReportOutput that feeds a
 * TAtomicFile: the captions first, then each row's displayed values, with Text columns passed
 * through SpreadsheetText before quoting.
 */
#include "report/writers/CsvReportWriter.h"

#include "platform/AtomicFile.h"
#include "report/writers/ReportOutput.h"
#include "util/StrUtils.h"

#include <vector>

void AppendCsvField(TReportOutput &out, const QString &text)
{
    // Only a separator, a quote or a line break forces quoting; inside quotes each quote is
    // doubled, so a"b becomes "a""b".
    const bool quoted = text.contains(u';') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) {
        out.Append(text);
        return;
    }
    QString doubled = text;
    doubled.replace(u'"', QLatin1StringView("\"\""));
    out.Append('"');
    out.Append(doubled);
    out.Append('"');
}

void WriteReportCsv(const TReportTable &table, TReportOutput &out)
{
    const int columns = table.ColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.Append(';');
        AppendCsvField(out, table.Caption(c));
    }
    out.AppendUtf8("\r\n");
    // Each column's kind is looked up once, not once per cell.
    std::vector<bool> texts;
    for (int c = 0; c < columns; ++c)
        texts.push_back(table.Kind(c) == TReportColumnKind::Text);
    const qint64 rows = table.RowCount();
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.Append(';');
            // Texts come from the issuing system, typed by agents and buyers: one that would run
            // as a formula is kept as text by the usual apostrophe. Amounts and dates stay numbers.
            const QString text = table.DisplayText(r, c);
            AppendCsvField(out, texts[size_t(c)] ? SpreadsheetText(text) : text);
        }
        out.AppendUtf8("\r\n");
    }
}

void TCsvReportWriter::Write(const TReportTable &table, const TReportInfo &, const QString &path) const
{
    TAtomicFile file(path);
    TReportOutput out([&file](QByteArrayView bytes) { file.Write(bytes); });
    // The byte-order mark comes before the captions; the output is flushed before Commit so its
    // buffered bytes reach the file.
    out.AppendUtf8("\xEF\xBB\xBF");
    WriteReportCsv(table, out);
    out.Flush();
    file.Commit();
}
