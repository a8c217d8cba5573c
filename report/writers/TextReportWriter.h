#pragma once
// Plain text: the captions line, then one line per row, values as displayed and separated by
// tabs, UTF-8, CR LF between lines and none after the last: the very text of "Copiar todos os
// registros".
#include "report/ReportWriter.h"

class TReportOutput;

class TTextReportWriter final : public TReportWriter {
public:
    QString Extension() const override { return QStringLiteral("txt"); }
    QString FilterText() const override { return QStringLiteral("Arquivo Texto (*.txt)"); }
    void Write(const TReportTable &table, const TReportInfo &info, const QString &path) const override;
};

// The same text to any output (the terminal, for one); the caller flushes it.
void WriteReportText(const TReportTable &table, TReportOutput &out);
