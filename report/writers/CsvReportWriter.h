#pragma once
// Semicolon-separated values as Brazilian Excel reads them: RFC 4180 quoting, values as
// displayed, UTF-8 with a byte-order mark (so Excel shows the accents), every line ending CR LF.
#include "report/ReportWriter.h"

class TReportOutput;

class TCsvReportWriter final : public TReportWriter {
public:
    QString Extension() const override { return QStringLiteral("csv"); }
    QString FilterText() const override { return QStringLiteral("CSV (*.csv)"); }
    void Write(const TReportTable &table, const TReportInfo &info, const QString &path) const override;
};

// The captions line and the rows, each line ending CR LF, without the byte-order mark.
void WriteReportCsv(const TReportTable &table, TReportOutput &out);
// One cell, quoted where it must be.
void AppendCsvField(TReportOutput &out, const QString &text);
