#pragma once
// The findings as a report table, so the report's writers save them in every format and the
// command line prints them.
#include "conferencia/Conferencia.h"
#include "report/ReportTable.h"

// The columns of the emission's and the boarding's date and time.
inline constexpr int kAchadoEmissao = 5;
inline constexpr int kAchadoEmbarque = 6;

class TAchadosTable : public TReportTable {
public:
    explicit TAchadosTable(const QList<TAchado> &achados) : m_achados(achados) {}

    int ColumnCount() const override;
    QString Caption(int column) const override;
    TReportColumnKind Kind(int) const override { return TReportColumnKind::Text; }
    int DisplayWidth(int column) const override;
    qint64 RowCount() const override { return m_achados.size(); }
    bool IsNull(qint64 row, int column) const override { return DisplayText(row, column).isEmpty(); }
    QString DisplayText(qint64 row, int column) const override;
    qint64 Amount(qint64, int) const override { return 0; }
    QDate Date(qint64, int) const override { return QDate(); }

private:
    const QList<TAchado> &m_achados;
};

// The header and one line per finding, separated by tabs, each line ended by '\n'.
QString AchadosTexto(const TReportTable &table);
