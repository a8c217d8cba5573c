#pragma once
// A complete UTF-8 web page: the report's title and period, then one table with the captions as
// header cells and the values as displayed, amounts right-aligned.
#include "report/ReportWriter.h"

class THtmlReportWriter final : public TReportWriter {
public:
    QString Extension() const override { return QStringLiteral("html"); }
    QString FilterText() const override { return QStringLiteral("Página Web (*.html)"); }
    void Write(const TReportTable &table, const TReportInfo &info, const QString &path) const override;
};
