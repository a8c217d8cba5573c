/*
 * Builds tab-separated text from a report table in one of three shapes: the whole table as a
 * caption line followed by one CRLF-led line per row, a single record as caption and value pairs
 * on separate lines, or one cell. Text columns copied for the clipboard pass through
 * SpreadsheetText; other kinds and other targets take the display text as it is.
 */
#include "report/ReportCopy.h"

#include "report/ReportTable.h"
#include "util/StrUtils.h"

#include <vector>

namespace {

// The columns whose texts a paste must not run: the text columns, and only for the clipboard.
std::vector<bool> Guarded(const TReportTable &table, TCopyTarget target)
{
    std::vector<bool> guarded(size_t(table.ColumnCount()), false);
    if (target == TCopyTarget::Clipboard)
        for (int c = 0; c < table.ColumnCount(); ++c)
            guarded[size_t(c)] = table.Kind(c) == TReportColumnKind::Text;
    return guarded;
}

} // namespace

QString CopyAllText(const TReportTable &table, TCopyTarget target)
{
    const int columns = table.ColumnCount();
    const qint64 rows = table.RowCount();
    const std::vector<bool> guarded = Guarded(table, target);
    QString out;
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += u'\t';
        out += table.Caption(c);
    }
    // Measured on the first rows, so a million rows do not grow the string step by step.
    qsizetype sample = 0;
    for (qint64 r = 0; r < rows; ++r) {
        if (r == 100 && rows > 200)
            out.reserve(out.size() + (out.size() - sample) / 100 * qsizetype(rows - 100) * 11 / 10);
        if (r == 0)
            sample = out.size();
        out += QLatin1String("\r\n");
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += u'\t';
            if (guarded[size_t(c)])
                out += SpreadsheetText(table.DisplayText(r, c));
            else
                table.AppendDisplayText(r, c, out);
        }
    }
    return out;
}

QString CopyRecordText(const TReportTable &table, qint64 row, TCopyTarget target)
{
    QString out;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (c > 0)
            out += QLatin1String("\r\n");
        out += table.Caption(c);
        out += u'\t';
        out += CopyCellText(table, row, c, target);
    }
    return out;
}

QString CopyCellText(const TReportTable &table, qint64 row, int column, TCopyTarget target)
{
    const QString text = table.DisplayText(row, column);
    return target == TCopyTarget::Clipboard && table.Kind(column) == TReportColumnKind::Text ? SpreadsheetText(text)
                                                                                             : text;
}
