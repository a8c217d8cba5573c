#include "report/ReportRun.h"

#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "db/KvPartedRead.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "fiscal/SqlPieces.h"
#include "report/ReportSql.h"
#include "report/ReportTable.h"
#include "util/DisplayFormats.h"
#include "util/Exceptions.h"
#include "util/UserFeedback.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>

namespace {

enum class TKind { Text, Date, Money, Rate };

struct TResultField {
    const char *Name;
    TKind Kind;
    int Size;          // characters of a text field
    const char *Label; // nullptr: the field's name
    int Width;         // 0: the type's default
    bool Visible;
};

// The result's fields in their order, with the presentation the grid, the copies and the
// files take from them.
const TResultField kFields[] = {
    {"UFDoEmitente", TKind::Text, 2, "UF Emitente", 11, true},
    {"AgenciaEmitente", TKind::Text, 70, "Agência Emitente", 35, true},
    {"DataDeEmissao", TKind::Date, 0, "Emissão", 11, true},
    {"DataHoraEmbarque", TKind::Date, 0, "Embarque", 11, true},
    {"LocOrig_Codigo", TKind::Text, 4, "Código origem", 10, true},
    {"LocOrig_Nome", TKind::Text, 45, "Nome origem", 10, true},
    {"LocDest_Codigo", TKind::Text, 4, "Código destino", 10, true},
    {"LocDest_Nome", TKind::Text, 45, "Nome destino", 10, true},
    {"UFOrigem", TKind::Text, 2, "UF Origem", 10, true},
    {"UFDestino", TKind::Text, 2, "UF Destino", 10, true},
    {"BPe_Serie", TKind::Text, 5, "Série", 6, true},
    {"BPe_Numero", TKind::Text, 10, "Número", 11, true},
    {"BPe_ChaveAcesso", TKind::Text, 44, "Chave de acesso", 45, true},
    {"BPe_Tipo", TKind::Text, 20, "Tipo", 16, true},
    {"SEFAZ_Situacao", TKind::Text, 20, "Situação", 20, true},
    {"Valor_Tarifa", TKind::Money, 0, "Tarifa", 10, true},
    {"Valor_Pedagio", TKind::Money, 0, "Pedágio", 10, true},
    {"Valor_TaxaEmbarque", TKind::Money, 0, "Taxa emb.", 10, true},
    {"Valor_Seguro", TKind::Money, 0, "Seguro", 10, true},
    {"Valor_Outros", TKind::Money, 0, "Outros", 10, true},
    {"Valor_Total", TKind::Money, 0, "Total", 10, true},
    {"Valor_Descontos", TKind::Money, 0, "Descontos", 10, true},
    {"Valor_Pago", TKind::Money, 0, "Valor pago", 10, true},
    {"ValorContabil", TKind::Money, 0, "Valor contábil", 12, true},
    {"CSTBPe", TKind::Text, 5, "CST", 5, true},
    {"Valor_BaseCalculo", TKind::Money, 0, "Base cálculo", 12, true},
    {"ICMS_Percentual", TKind::Money, 0, "ICMS %", 10, true},
    {"ICMS_Valor", TKind::Money, 0, "ICMS R$", 10, true},
    {"tpDesconto", TKind::Text, 20, "Desconto código", 15, true},
    {"xDesconto", TKind::Text, 20, "Desconto nome", 20, true},
    {"EventoDentroForaMes", TKind::Text, 20, nullptr, 0, false},
    {"BPe_MesDeEmissao", TKind::Text, 5, "Mês de emissão", 15, false},
    {"BPeOriginal_MesDeEmissao", TKind::Text, 5, "BPe original mês emissão", 22, false},
    {"BPeOriginal_ChaveAcesso", TKind::Text, 44, "BPe original chave de acesso", 45, false},
    // The IBS and CBS, only when the run includes them.
    {"IBSCBS_CST", TKind::Text, 3, "CST IBS/CBS", 11, true},
    {"IBSCBS_cClassTrib", TKind::Text, 6, "Class. trib.", 12, true},
    {"IBSCBS_BaseCalculo", TKind::Money, 0, "Base IBS/CBS", 12, true},
    {"IBSUF_Percentual", TKind::Rate, 0, "IBS UF %", 10, true},
    {"IBSUF_Valor", TKind::Money, 0, "IBS UF", 10, true},
    {"IBSMun_Percentual", TKind::Rate, 0, "IBS mun. %", 10, true},
    {"IBSMun_Valor", TKind::Money, 0, "IBS mun.", 10, true},
    {"IBS_Valor", TKind::Money, 0, "IBS", 10, true},
    {"CBS_Percentual", TKind::Rate, 0, "CBS %", 10, true},
    {"CBS_Valor", TKind::Money, 0, "CBS", 10, true},
    {"Valor_TotalDFe", TKind::Money, 0, "Total DF-e", 12, true},
};
constexpr size_t kIbsCbsFields = 11;

std::span<const TResultField> ResultFields(bool incluirIbsCbs)
{
    return std::span<const TResultField>(kFields).first(std::size(kFields) - (incluirIbsCbs ? 0 : kIbsCbsFields));
}

const QString kNenhumRegistro = QStringLiteral("Nenhum registro disponível para esta operação.");
const QString kAguarde = QStringLiteral("Aguarde enquanto o sistema processa os dados...");

// Appending a million rows must not repaint a grid that still shows the data set.
struct TControlsOff {
    TKvDataSet &ds;
    explicit TControlsOff(TKvDataSet &d) : ds(d) { ds.DisableControls(); }
    ~TControlsOff() { ds.EnableControls(); }
};

// A filter written into the statement as a literal quoted by the query's own connection, or
// NULL when empty: with bound parameters the server plans for any value and reads the whole
// ticket table, where a literal lets it use the date and key indexes.
void SetFilter(TKvQuery &q, const QString &name, const QString &value)
{
    if (!q.FindMacro(name))
        return;
    q.SetMacro(name, value.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(value));
}

void BindFilters(TKvQuery &q, const TReportParams &params)
{
    SetFilter(q, QStringLiteral("CNPJ"), params.CNPJ);
    SetFilter(q, QStringLiteral("UFSigla"), params.UFSigla);
    SetFilter(q, QStringLiteral("AgenciaEmitenteCodigo"), params.AgenciaCodigo);
    SetFilter(q, QStringLiteral("CSTBPe"), params.CSTBPe);
    SetFilter(q, QStringLiteral("UFSigla_RO"), params.ConsiderarEstadualRO ? QStringLiteral("RO") : QString());
}

// Appends the rows of the open query `q`; the query is closed again so its copy of the rows
// does not stay in memory beside the result.
void AppendResultRows(TKvQuery &q, const TReportParams &params, TKvClientDataSet &cds)
{
    struct TCloser {
        TKvQuery &q;
        ~TCloser() { q.Close(); }
    } closer{q};
    if (q.IsEmpty())
        return;

    struct TPair {
        TKvField *source;
        TKvField *target;
        TKind kind;
    };
    const std::span<const TResultField> fields = ResultFields(params.IncluirIBSCBS);
    std::vector<TPair> pairs;
    pairs.reserve(fields.size());
    for (const TResultField &f : fields) {
        const QString name = QLatin1String(f.Name);
        pairs.push_back({&q.FieldByName(name), &cds.FieldByName(name), f.Kind});
    }
    for (q.First(); !q.Eof(); q.Next()) {
        cds.Append();
        for (const TPair &p : pairs) {
            switch (p.kind) {
            case TKind::Text: p.target->SetAsString(p.source->AsString()); break;
            case TKind::Date:
                // A missing date stays missing: the zero date would show as 30/12/1899.
                if (!p.source->IsNull())
                    p.target->SetAsDate(p.source->AsDate());
                break;
            case TKind::Money:
            case TKind::Rate:
                p.target->SetAsCurrency(p.source->IsNull() ? 0.0 : double(KvAmountOf(p.source->AsFloat())) / 10000.0);
                break;
            }
        }
        cds.Post();
    }
}

// Binds the five filters, opens the statement and appends its rows.
void LoadResultRows(TKvQuery &q, const TReportParams &params, TKvClientDataSet &cds)
{
    BindFilters(q, params);
    struct TCloser {
        TKvQuery &q;
        ~TCloser() { q.Close(); }
    } closer{q};
    q.Open();
    AppendResultRows(q, params, cds);
}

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

// A run's statements: the long one, built for any part of the period, and the others.
struct TStatements {
    std::function<QString(const QDate &, const QDate &)> Long;
    QStringList Others;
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
    BindFilters(q, params);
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
    std::vector<std::unique_ptr<TKvQuery>> queries;
    const auto open = [&queries, &params](TKvZConnection &session, size_t index, const QString &sql) {
        auto q = std::make_unique<TKvQuery>(&session);
        q->SetSQL(sql);
        BindFilters(*q, params);
        q->Open();
        queries[index] = std::move(q);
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
    queries.resize(parts + size_t(run.Others.size()));
    reads.Start([&open, &run](TKvZConnection &session, const TPeriodPart &part,
                              size_t index) { open(session, index, run.Long(part.Inicial, part.Final)); },
                [&open, &run, parts](TKvZConnection &session, size_t index) {
                    open(session, parts + index, run.Others[qsizetype(index)]);
                });
    for (size_t i = 0; i < queries.size(); ++i) {
        reads.Wait(i, [&wait] { wait.Update(); });
        AppendResultRows(*queries[i], params, cds);
        queries[i].reset();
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
            for (const QString &sql : QStringList{run.Long(params.DataInicial, params.DataFinal)} + run.Others) {
                query.SetSQL(sql);
                LoadResultRows(query, params, cds);
                wait->Update();
            }
        } else {
            query.SetSQL(run.Others.isEmpty() ? run.Long(params.DataInicial, params.DataFinal) : run.Others.last());
        }
        if (cds.IsEmpty())
            RaiseError(kNenhumRegistro);
        cds.First();
    }
    return SumTotals(cds, params.IncluirIBSCBS);
}

} // namespace

void CreateResultDataSet(TKvClientDataSet &cds, bool incluirIbsCbs)
{
    const std::span<const TResultField> fields = ResultFields(incluirIbsCbs);
    cds.Close();
    cds.ClearFieldDefs();
    for (const TResultField &f : fields) {
        const TKvFieldType type = f.Kind == TKind::Text   ? TKvFieldType::ftString
                                  : f.Kind == TKind::Date ? TKvFieldType::ftDate
                                                          : TKvFieldType::ftCurrency;
        cds.AddFieldDef(QLatin1String(f.Name), type, f.Size);
    }
    cds.CreateDataSet();
    const QString money = DisplayFormats().at(kMoneyFormat);
    for (const TResultField &f : fields) {
        TKvField &field = cds.FieldByName(QLatin1String(f.Name));
        if (f.Label)
            field.SetDisplayLabel(QString::fromUtf8(f.Label));
        if (f.Width > 0)
            field.SetDisplayWidth(f.Width);
        if (f.Kind == TKind::Money)
            field.SetDisplayFormat(money);
        else if (f.Kind == TKind::Rate)
            field.SetDisplayFormat(QLatin1String(kReportRateFormat));
        field.SetVisible(f.Visible);
    }
}

TReportTotals RunByEmissionDate(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds,
                                TUserFeedback &feedback)
{
    const bool ibsCbs = params.IncluirIBSCBS;
    return Run(query, params, cds, feedback,
               {[ibsCbs](const QDate &a, const QDate &b) { return SqlRelatorioRegulares(a, b, ibsCbs); },
                SqlRelatorioPorEmissao(params.DataInicial, params.DataFinal, ibsCbs).mid(1)});
}

TReportTotals RunByBoardingDate(TKvQuery &query, const TReportParams &params, TKvClientDataSet &cds,
                                TUserFeedback &feedback)
{
    const bool ibsCbs = params.IncluirIBSCBS;
    return Run(query, params, cds, feedback,
               {[ibsCbs](const QDate &a, const QDate &b) { return SqlRelatorioPorEmbarque(a, b, ibsCbs); }, {}});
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
