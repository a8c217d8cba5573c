#pragma once
// The texts the result's copy commands put on the clipboard (and the command line prints):
// tab-separated values, CR LF between lines and none after the last.
#include <QString>
#include <QtGlobal>

class TReportTable;

// Where the text goes. A spreadsheet that receives a paste runs a cell that starts like a
// formula, so on the clipboard such a text cell goes behind an apostrophe, as in the CSV file.
// Text read as text (the .txt file, the command line's output) keeps the stored text.
enum class TCopyTarget { Text, Clipboard };

// The captions, then one line per row in the table's order.
QString CopyAllText(const TReportTable &table, TCopyTarget target = TCopyTarget::Text);
// One "caption<TAB>value" line per column of `row`.
QString CopyRecordText(const TReportTable &table, qint64 row, TCopyTarget target = TCopyTarget::Text);
// The one cell's text.
QString CopyCellText(const TReportTable &table, qint64 row, int column, TCopyTarget target);
