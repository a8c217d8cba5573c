#pragma once
// Several tables in one file: text and CSV one after another, each under its title line and its
// captions line with an empty line between them; a workbook with one sheet per table.
#include "report/ReportTable.h"

#include <QString>
#include <vector>

class TReportOutput;

// The text file's content (tab-separated, CR LF between lines, none after the last).
void WriteTablesText(const std::vector<TNamedTable> &tables, TReportOutput &out);
// Raises, as for a single table, when the name's extension is none of .txt, .csv and .xlsx.
void CheckTablesFormat(const QString &path);
// Chosen by the extension; the file replaces an earlier one only once written whole.
void WriteTables(const std::vector<TNamedTable> &tables, const QString &path);
