#include "report/ReportRun.h"

#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "db/KvPartedRead.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "fiscal/BPeMessage.h"
#include "fiscal/SqlPieces.h"
#include "report/ReportFields.h"
#include "report/ReportRows.h"
#include "report/ReportSql.h"
#include "util/Exceptions.h"
#include "util/UserFeedback.h"

#include <functional>
#include <memory>

namespace {

const QString kNenhumRegistro = QStringLiteral("Nenhum registro disponível para esta operação.");
const QString kAguarde = QStringLiteral("Aguarde enquanto o sistema processa os dados...");

// Appending a million rows must not repaint a grid that still shows the data set.
struct TControlsOff {
    TKvDataSet &ds;
    explicit TControlsOff(TKvDataSet &d) : ds(d) { ds.DisableControls(); }
    ~TControlsOff() { ds.EnableControls(); }
};

TReportTotals SumTotals(TKvClientDataSet &cds, bool incluirIbsCbs)
{
    TReportTotals t;
    const TKvColumn &contabil = cds.Store().Column(cds.FieldByName(QStringLiteral("ValorContabil")).Index());
    const TKvColumn &base = cds.Store().Column(cds.FieldByName(QStringLiteral("Valor_BaseCalculo")).Index());
    const TKvColumn &icms = cds.Store().Column(cds.FieldByName(QStringLiteral("ICMS_Valor")).Index());
    const auto amount = [](const TKvColumn &c, qint64 row) { return c.IsNull(row) ? 0 : KvAmountOf(c.Float(row)); };
    t.Quantidade = cds.RecordCount();
    for (qint64 row = 0; row < t.Quantidade; ++row) {
        t.ValorContabil += amount(contabil, row);
        t.BaseCalculo += amount(base, row);
        t.ValorICMS += amount(icms, row);
    }
    if (incluirIbsCbs) {
        const TKvColumn &baseIbsCbs = cds.Store().Column(cds.FieldByName(QStringLiteral("IBSCBS_BaseCalculo")).Index());
        const TKvColumn &ibs = cds.Store().Column(cds.FieldByName(QStringLiteral("IBS_Valor")).Index());
        const TKvColumn &cbs = cds.Store().Column(cds.FieldByName(QStringLiteral("CBS_Valor")).Index());
        for (qint64 row = 0; row < t.Quantidade; ++row) {
            t.BaseIBSCBS += amount(baseIbsCbs, row);
            t.ValorIBS += amount(ibs, row);
            t.ValorCBS += amount(cbs, row);
        }
    }
    return t;
}

// A statement of the run and how its rows carry the message.
struct TStatement {
    QString Sql;
    TMensagemDaLinha Mensagem;
};
// A run's statements: the long one, built for any part of the period, and the others.
struct TStatements {
    std::function<QString(const QDate &, const QDate &)> Long;
    TMensagemDaLinha LongMensagem;
    std::vector<TStatement> Others;
};

// Whether the long statement may be read in parts of the period, appended one after the other:
// it is ordered by company, state and date, so the parts keep its order only when the filters
// leave one company and state. Asked of the server, since a CNPJ may be stored in two ways.
bool OneCompanyKey(TKvQuery &query, const TReportParams &params)
{
    if (params.CNPJ.isEmpty() || params.UFSigla.isEmpty())
        return false;
    TKvQuery q(query.Connection());
    q.SetSQL(SqlCompanyKeys(u'&'));
    BindReportFilters(q, params);
    q.Open();
    return q.RecordCount() <= 1;
}

// The statements read at once on sessions of their own, the long one in parts of the period
// when OneCompanyKey allows; the rows appended in the statements' order as each one's turn
// comes. False, and nothing read, when no other session could be opened.
bool LoadInParallel(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds, TWaitNotice &wait,
                    const TStatements &run)
{
    const bool inParts = params.DataInicial.daysTo(params.DataFinal) > 0 && OneCompanyKey(query, params);
    // What the jobs fill and call goes after the reads have stopped.
    std::vector<std::unique_ptr<TLeituraDeLinhas>> lidas;
    const auto read = [&lidas, &params](TKvZConnection &session, size_t index, const QString &sql,
                                        const TMensagemDaLinha &mensagem) {
        auto l = std::make_unique<TLeituraDeLinhas>(params, mensagem);
        l->Read(session, sql);
        lidas[index] = std::move(l);
    };
    TKvPartedRead::TOptions options;
    options.Main = query.Connection();
    options.Sessoes = params.Conexoes;
    options.Inicial = params.DataInicial;
    options.Final = params.DataFinal;
    options.EmPartes = inParts;
    options.Outras = int(run.Others.size());
    TKvPartedRead reads(options);
    if (reads.Sessoes() < 2)
        return false;
    const size_t parts = reads.Partes().size();
    lidas.resize(parts + run.Others.size());
    reads.Start(
        [&read, &run](TKvZConnection &session, const TPeriodPart &part, size_t index) {
            read(session, index, run.Long(part.Inicial, part.Final), run.LongMensagem);
        },
        [&read, &run, parts](TKvZConnection &session, size_t index) {
            read(session, parts + index, run.Others[index].Sql, run.Others[index].Mensagem);
        });
    for (size_t i = 0; i < lidas.size(); ++i) {
        reads.Wait(i, [&wait] { wait.Update(); });
        cds.AppendDataSet(lidas[i]->Rows());
        lidas[i].reset();
        wait.Update();
    }
    return true;
}

TReportTotals Run(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds, TUserFeedback &feedback,
                  const TStatements &run)
{
    std::unique_ptr<TWaitNotice> wait = feedback.ShowWait(kAguarde);
    CreateResultDataSet(cds, params.IncluirIBSCBS);
    {
        TControlsOff off(cds);
        const bool parallel = params.Conexoes > 1 && query.Connection() && query.Connection()->Connected()
                              && LoadInParallel(query, params, cds, *wait, run);
        if (!parallel) {
            if (!query.Connection())
                RaiseError(QStringLiteral("Conexão com o banco de dados não definida."));
            std::vector<TStatement> statements{{run.Long(params.DataInicial, params.DataFinal), run.LongMensagem}};
            statements.insert(statements.end(), run.Others.begin(), run.Others.end());
            for (const TStatement &st : statements) {
                TLeituraDeLinhas lidas(params, st.Mensagem);
                lidas.Read(*query.Connection(), st.Sql);
                cds.AppendDataSet(lidas.Rows());
                wait->Update();
            }
        }
        if (cds.IsEmpty())
            RaiseError(kNenhumRegistro);
        cds.First();
    }
    return SumTotals(cds, params.IncluirIBSCBS);
}

} // namespace

TReportTotals RunByEmissionDate(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds,
                                TUserFeedback &feedback, TValoresDaMensagem valores)
{
    const bool ibsCbs = params.IncluirIBSCBS;
    const QStringList sql = SqlRelatorioPorEmissao(params.DataInicial, params.DataFinal, ibsCbs, valores);
    const TMensagemDaLinha doBilhete;
    // The replacements outside the month show the replaced ticket, read from its message.
    const TMensagemDaLinha doSubstituido{QStringLiteral("BPeOriginal_XML"), QStringLiteral("BPESubstituido_Id"),
                                         TBPeOrigemMensagem::Transacao};
    // The cancellations read the message of the ticket key's accepted transaction.
    const TMensagemDaLinha doCancelado{QStringLiteral("Mensagem"), QStringLiteral("BPe_Id"),
                                       TBPeOrigemMensagem::TransacaoAceita};
    return Run(
        query, params, cds, feedback,
        {[ibsCbs, valores](const QDate &a, const QDate &b) { return SqlRelatorioRegulares(a, b, ibsCbs, valores); },
         doBilhete,
         {{sql[1], doBilhete}, {sql[2], doSubstituido}, {sql[3], doCancelado}, {sql[4], doCancelado}}});
}

TReportTotals RunByBoardingDate(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds,
                                TUserFeedback &feedback)
{
    const bool ibsCbs = params.IncluirIBSCBS;
    return Run(query, params, cds, feedback,
               {[ibsCbs](const QDate &a, const QDate &b) {
                    return SqlRelatorioPorEmbarque(a, b, ibsCbs, TValoresDaMensagem::Programa);
                },
                TMensagemDaLinha{},
                {}});
}

TReportTotals RunReport(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds, TUserFeedback &feedback)
{
    return params.TipoPeriodo == TTipoPeriodo::Embarque ? RunByBoardingDate(query, params, cds, feedback)
                                                        : RunByEmissionDate(query, params, cds, feedback);
}

QString NomeAgencia(TKvQuery &query, const QString &codigo)
{
    struct TCloser {
        TKvQuery &q;
        ~TCloser() { q.Close(); }
    } closer{query};
    query.SetSQL(QStringLiteral("SELECT Nome FROM Seccionamento WHERE Codigo = :Codigo LIMIT 1"));
    query.ParamByName(QStringLiteral("Codigo")).SetAsString(codigo);
    query.Open();
    if (query.IsEmpty())
        RaiseError(kNenhumRegistro);
    return query.FieldByName(QStringLiteral("Nome")).AsString();
}
