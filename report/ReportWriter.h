#pragma once
// One writer per report file format, behind one interface: the window's "&Exportar" and
// `tarpon-cli relatorio --saida` pick one by the file name's extension and hand it the table.
#include "report/ReportTable.h"

#include <QString>
#include <vector>

// Where a page or a document names what it holds (the HTML title, for one).
struct TReportInfo {
    QString Title;  // "Relatório demonstrativo de BP-e"
    QString Period; // "01/03/2025 a 31/03/2025"
};

class TReportWriter {
public:
    virtual ~TReportWriter() = default;
    // Lower case, without the dot: "xlsx".
    virtual QString Extension() const = 0;
    // The save dialog's choice for this format, as "Excel XLSX (*.xlsx)".
    virtual QString FilterText() const = 0;
    // Writes every row of the table to `path`. The file is written beside the target under a
    // temporary name and renamed over it, so a failure leaves an earlier file as it was and no
    // partial file behind; failures raise an Exception with the user's message.
    virtual void Write(const TReportTable &table, const TReportInfo &info, const QString &path) const = 0;
};

// Every writer, in the save dialog's order.
const std::vector<const TReportWriter *> &ReportWriters();
// The writer of the file name's extension (from its last dot, any case); raises an error naming
// the extension and listing the supported ones when no writer has it.
const TReportWriter &ReportWriterFor(const QString &fileName);
