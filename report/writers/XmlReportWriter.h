#pragma once
// XML Spreadsheet 2003, the XML workbook Excel and LibreOffice open: typed Number and DateTime
// cells with the same formats as the xlsx workbook.
#include "report/ReportWriter.h"

class TXmlReportWriter final : public TReportWriter {
public:
    QString Extension() const override { return QStringLiteral("xml"); }
    QString FilterText() const override { return QStringLiteral("XML (*.xml)"); }
    void Write(const TReportTable &table, const TReportInfo &info, const QString &path) const override;
};
