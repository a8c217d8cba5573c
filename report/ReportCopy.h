#pragma once
// The texts the result's copy commands put on the clipboard (and the command line prints):
// tab-separated values, CR LF between lines and none after the last.
#include <QString>
#include <QtGlobal>

class TReportTable;

// The captions, then one line per row in the table's order.
QString CopyAllText(const TReportTable &table);
// One "caption<TAB>value" line per column of `row`.
QString CopyRecordText(const TReportTable &table, qint64 row);
