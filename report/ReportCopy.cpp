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
    if (rows > 0)
        out.reserve(out.size() + qsizetype(rows) * (out.size() + 2));
    for (qint64 r = 0; r < rows; ++r) {
        out += QLatin1String("\r\n");
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += u'\t';
            out += table.DisplayText(r, c);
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
