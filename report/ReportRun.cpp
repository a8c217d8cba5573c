#include "report/ReportRun.h"

#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "db/KvPartedRead.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "fiscal/BPeMessage.h"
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

// How a statement's rows carry the ticket's message: its column, and what names a row when
// the server has to read the message for us.
struct TMensagemDaLinha {
    QString Coluna = QStringLiteral("Mensagem");
    QString ColunaId = QStringLiteral("BPe_Id");
    TBPeOrigemMensagem Origem = TBPeOrigemMensagem::Transacao;
};

// One statement's rows in the result's fields, read on the session that reads the statement:
// each message is read there, row by row as the rows arrive, and only its values are kept.
class TLeituraDeLinhas {
public:
    TLeituraDeLinhas(const TReportParams &params, const TMensagemDaLinha &mensagem)
        : m_params(params), m_mensagem(mensagem)
    {
        CreateResultDataSet(m_rows, params.IncluirIBSCBS);
    }

    void Read(TKvZConnection &session, const QString &sql)
    {
        TKvQuery q(&session);
        q.SetSQL(sql);
        BindFilters(q, m_params);
        q.OpenRowByRow([this](const TKvDataSet &row) { Add(row); });
        AskTheServer(session);
    }
    TKvClientDataSet &Rows() { return m_rows; }

private:
    // Where a result field comes from: the row's own column, else the message's value.
    struct TFonte {
        TKvField *Target;
        TKind Kind;
        int Coluna = -1;
        int Campo = -1;
        int SeSubstituiu = -1; // the replaced ticket's id column: no id, no replaced key
    };
    struct TPendente {
        qint64 Row;
        qint64 Id;
        bool SemSubstituido; // the row's replaced ticket id was NULL
    };

    void Plan(const TKvDataSet &row)
    {
        for (const TResultField &f : ResultFields(m_params.IncluirIBSCBS)) {
            const QString name = QLatin1String(f.Name);
            TFonte fonte{&m_rows.FieldByName(name), f.Kind};
            if (const TKvField *c = row.FindField(name)) {
                fonte.Coluna = c->Index();
            } else {
                for (size_t c = 0; c < kBPeCampos; ++c)
                    if (name == QLatin1String(BPeCampoInfo(TBPeCampo(c)).Coluna))
                        fonte.Campo = int(c);
                if (fonte.Campo < 0)
                    RaiseErrorFmt(QStringLiteral("A coluna %s não foi encontrada."), {name});
                if (name == u"BPeOriginal_ChaveAcesso")
                    if (const TKvField *id = row.FindField(QStringLiteral("BPESubstituido_Id")))
                        fonte.SeSubstituiu = m_seSubstituiu = id->Index();
            }
            m_fontes.push_back(fonte);
        }
        // When the row holds every value the server has read them (and filtered the CST).
        const bool lerMensagem = std::any_of(m_fontes.begin(), m_fontes.end(),
                                             [](const TFonte &f) { return f.Campo >= 0; });
        if (const TKvField *m = lerMensagem ? row.FindField(m_mensagem.Coluna) : nullptr) {
            m_colunaMensagem = m->Index();
            m_colunaId = row.FieldByName(m_mensagem.ColunaId).Index();
        }
    }

    void SetFromMessage(const TFonte &f, const TBPeValores &v)
    {
        const TBPeCampo campo = TBPeCampo(f.Campo);
        switch (f.Kind) {
        case TKind::Text: f.Target->SetAsString(v.Texto(campo)); break;
        case TKind::Date:
            if (v.Data(campo).isValid())
                f.Target->SetAsDate(v.Data(campo));
            break;
        case TKind::Money:
        case TKind::Rate: f.Target->SetAsCurrency(double(v.Valor(campo)) / 10000.0); break;
        }
    }

    void Add(const TKvDataSet &row)
    {
        if (m_fontes.empty())
            Plan(row);
        const TBPeLeitura leitura = m_colunaMensagem < 0 ? TBPeMessageReader::SemMensagem(m_valores)
                                                         : m_reader.Ler(row.Fields(m_colunaMensagem), m_valores);
        const bool pendente = leitura == TBPeLeitura::PerguntarAoServidor;
        // The tax situation filter, as the server compared the message's CST.
        if (!pendente && m_colunaMensagem >= 0 && !m_params.CSTBPe.isEmpty()
            && !BPeCstConfere(m_valores.Texto(TBPeCampo::CSTBPe), m_params.CSTBPe))
            return;
        m_rows.Append();
        for (const TFonte &f : m_fontes) {
            if (f.Coluna >= 0) {
                const TKvField &source = row.Fields(f.Coluna);
                switch (f.Kind) {
                case TKind::Text: f.Target->SetAsString(source.AsString()); break;
                case TKind::Date:
                    // A missing date stays missing: the zero date would show as 30/12/1899.
                    if (!source.IsNull())
                        f.Target->SetAsDate(source.AsDate());
                    break;
                case TKind::Money:
                case TKind::Rate:
                    f.Target->SetAsCurrency(source.IsNull() ? 0.0 : double(KvAmountOf(source.AsFloat())) / 10000.0);
                    break;
                }
            } else if (f.SeSubstituiu >= 0 && row.Fields(f.SeSubstituiu).IsNull()) {
                f.Target->SetAsString(QString());
            } else {
                SetFromMessage(f, m_valores);
            }
        }
        m_rows.Post();
        if (pendente)
            m_pendentes.push_back({m_rows.RecordCount(), row.Fields(m_colunaId).AsInteger(),
                                   m_seSubstituiu >= 0 && row.Fields(m_seSubstituiu).IsNull()});
    }

    // The messages the program's reader refused but the server's lenient one may read: their
    // values asked of the server with the same expressions, once the statement's rows are in.
    void AskTheServer(TKvZConnection &session)
    {
        if (m_pendentes.empty())
            return;
        QList<qint64> ids;
        for (const TPendente &p : m_pendentes)
            ids << p.Id;
        TKvQuery q(&session);
        q.SetSQL(SqlBPeValoresPorId(ids, m_mensagem.Origem, m_params.IncluirIBSCBS));
        q.Open();
        QHash<qint64, TBPeValores> porId;
        for (q.First(); !q.Eof(); q.Next()) {
            TBPeValores v;
            BPeValoresDaLinha(q, v);
            porId.insert(q.FieldByName(QStringLiteral("BPe_Id")).AsInteger(), v);
        }
        q.Close();
        std::vector<qint64> recusadas;
        for (const TPendente &p : m_pendentes) {
            TBPeValores v;
            if (porId.contains(p.Id))
                v = porId.value(p.Id);
            else
                TBPeMessageReader::SemMensagem(v);
            m_rows.SetRecNo(p.Row);
            m_rows.Edit();
            for (const TFonte &f : m_fontes)
                if (f.Coluna < 0 && !(f.SeSubstituiu >= 0 && p.SemSubstituido))
                    SetFromMessage(f, v);
            m_rows.Post();
            if (!m_params.CSTBPe.isEmpty() && !BPeCstConfere(v.Texto(TBPeCampo::CSTBPe), m_params.CSTBPe))
                recusadas.push_back(p.Row);
        }
        // Last first, so the rows before keep their numbers.
        for (auto it = recusadas.rbegin(); it != recusadas.rend(); ++it) {
            m_rows.SetRecNo(*it);
            m_rows.Delete();
        }
        m_pendentes.clear();
    }

    const TReportParams &m_params;
    TMensagemDaLinha m_mensagem;
    TKvClientDataSet m_rows;
    TBPeMessageReader m_reader;
    TBPeValores m_valores;
    std::vector<TFonte> m_fontes;
    int m_seSubstituiu = -1;
    int m_colunaMensagem = -1;
    int m_colunaId = -1;
    std::vector<TPendente> m_pendentes;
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
