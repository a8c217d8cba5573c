#include "report/ReportCopy.h"

#include "report/ReportTable.h"

QString CopyAllText(const TReportTable &table)
{
    const int columns = table.ColumnCount();
    const qint64 rows = table.RowCount();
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
            table.AppendDisplayText(r, c, out);
        }
    }
    return out;
}

QString CopyRecordText(const TReportTable &table, qint64 row)
{
    QString out;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (c > 0)
            out += QLatin1String("\r\n");
        out += table.Caption(c);
        out += u'\t';
        out += table.DisplayText(row, c);
    }
    return out;
}
