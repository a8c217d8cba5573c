#pragma once
// The month's fiscal summary for the accountant: the consolidation the bookkeeping records of
// BP-e need (per CST, CFOP and ICMS rate), the cancelled and substituted tickets apart, IBS/CBS
// per CST and cClassTrib, and a reconciliation with the demonstrative report's totals.
#include "conferencia/Conferencia.h"
#include "report/ReportTable.h"

#include <QList>
#include <QString>
#include <QVariant>

// One table of the summary, ready for the report's writers and for a grid.
class TResumoTabela : public TReportTable {
public:
    struct TColuna {
        QString Titulo;
        TReportColumnKind Tipo = TReportColumnKind::Text;
        int Largura = 12; // in characters
    };

    QString Titulo; // the heading; the sheet's name in a workbook
    QList<TColuna> Colunas;
    // One cell per column: QString for text (counts included), qint64 ten-thousandths for money
    // and rates, QDate for dates; a null QVariant shows as empty.
    QList<QVariantList> Linhas;

    int ColumnCount() const override { return int(Colunas.size()); }
    QString Caption(int column) const override { return Colunas[column].Titulo; }
    TReportColumnKind Kind(int column) const override { return Colunas[column].Tipo; }
    int DisplayWidth(int column) const override { return Colunas[column].Largura; }
    qint64 RowCount() const override { return Linhas.size(); }
    bool IsNull(qint64 row, int column) const override;
    QString DisplayText(qint64 row, int column) const override;
    qint64 Amount(qint64 row, int column) const override;
    QDate Date(qint64 row, int column) const override;
};

struct TResumoFiscal {
    // In this order: ICMS per CST, CFOP and rate; cancelled tickets; substituted tickets; IBS/CBS
    // per CST and cClassTrib; the reconciliation with the report (its last line the remainder).
    QList<TResumoTabela> Tabelas;
};

// `cfopPadrao`: the CFOP for messages that carry none (the setting CFOPPadrao; empty shows blank).
TResumoFiscal RunResumoFiscal(TKvZConnection &conexao, const TConferenciaParams &params, const QString &cfopPadrao);
