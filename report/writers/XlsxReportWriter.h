#pragma once
// Excel workbook (Office Open XML): a bold, frozen header row with an autofilter, text cells as
// strings, amounts as numbers shown "#,##0.00", dates as dates shown dd/mm/yyyy.
#include "report/ReportWriter.h"

#include <vector>

class TXlsxReportWriter final : public TReportWriter {
public:
    QString Extension() const override { return QStringLiteral("xlsx"); }
    QString FilterText() const override { return QStringLiteral("Excel XLSX (*.xlsx)"); }
    void Write(const TReportTable &table, const TReportInfo &info, const QString &path) const override;
};

// A workbook of several sheets, one per table, in the same formats; a sheet's name is cut to the
// 31 characters Excel allows, with the characters it refuses as blanks.
void WriteXlsxSheets(const std::vector<TNamedTable> &sheets, const QString &path);
