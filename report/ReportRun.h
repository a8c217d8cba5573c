#pragma once
// The demonstrative report's runs: the statements of the period on a query of the main
// connection, their rows appended to the result data set, and the exact totals.
#include "fiscal/PeriodType.h"
#include "report/ReportFields.h"
#include "report/ReportSql.h"

#include <QDate>
#include <QString>

class TKvClientDataSet;
class TKvQuery;
class TUserFeedback;

struct TReportParams {
    TTipoPeriodo TipoPeriodo = TTipoPeriodo::Emissao;
    QDate DataInicial;
    QDate DataFinal;
    QString CNPJ;                      // without the mask, letters upper-cased; empty sends NULL
    QString UFSigla;                   // "RO"; empty sends NULL
    QString AgenciaCodigo;             // as zero-filled by the field; empty sends NULL
    QString CSTBPe;                    // empty sends NULL
    bool ConsiderarEstadualRO = false; // sends "RO" as UFSigla_RO, else NULL
    bool IncluirIBSCBS = false;        // the IBS and CBS columns and their totals too
    // Statements read at once, each on a session of its own (the query's connection and
    // sessions opened like it); 1 reads them one after the other on the query's connection.
    int Conexoes = 1;
};

// Sums held exactly in ten-thousandths of a real.
struct TReportTotals {
    qint64 Quantidade = 0;
    qint64 ValorContabil = 0;
    qint64 BaseCalculo = 0;
    qint64 ValorICMS = 0;
    // With IncluirIBSCBS; a ticket without the group counts as zero.
    qint64 BaseIBSCBS = 0;
    qint64 ValorIBS = 0;
    qint64 ValorCBS = 0;
};

// Each run recreates `cds`, runs its statements on `query` under the wait notice of `feedback`,
// appends their rows in order and returns the totals; `cds` is left on its first row. Raises
// "Nenhum registro disponível para esta operação." when nothing came back and the database's
// error unchanged (with statements read at once, the error of the first one in order that
// failed). Parameters are checked by the caller. When the server refuses more sessions the
// statements are read on fewer, down to the query's connection alone.
// `valores`: the benchmark also times the server reading the message's values, as before.
TReportTotals RunByEmissionDate(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds,
                                TUserFeedback &feedback, TValoresDaMensagem valores = TValoresDaMensagem::Programa);
TReportTotals RunByBoardingDate(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds,
                                TUserFeedback &feedback);
// The run of the params' period type.
TReportTotals RunReport(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds, TUserFeedback &feedback);

// The name of the agency (section) `codigo`, read on `query`'s connection with the code bound
// as a value; raises "Nenhum registro disponível para esta operação." when there is none.
QString NomeAgencia(TKvQuery &query, const QString &codigo);
