/*
 * Reads one report statement into a fresh result data set while its rows arrive. The first row
 * fixes a plan: each result field comes from the row's column of the same name, or else from the
 * ticket message's parsed values. Each row's message is parsed, the row is CST-filtered and
 * appended. Rows whose message the reader defers are remembered; once the statement is done, their
 * values are fetched from the server by id and written back, and the rows that fail the CST filter
 * are deleted. TLeituraDeLinhas only forwards to TImpl.
 */
#include "report/ReportRows.h"

#include "db/KvField.h"
#include "db/KvFieldText.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "fiscal/SqlPieces.h"
#include "report/ReportFields.h"
#include "report/ReportRun.h"
#include "util/Exceptions.h"

#include <QHash>

#include <algorithm>
#include <vector>

// ConsiderarEstadualRO is sent as the state RO itself, or else as an empty value, so one route
// condition in the statement serves both cases.
void BindReportFilters(TKvQuery &q, const TReportParams &params)
{
    SetSqlFilter(q, QStringLiteral("CNPJ"), params.CNPJ);
    SetSqlFilter(q, QStringLiteral("UFSigla"), params.UFSigla);
    SetSqlFilter(q, QStringLiteral("AgenciaEmitenteCodigo"), params.AgenciaCodigo);
    SetSqlFilter(q, QStringLiteral("CSTBPe"), params.CSTBPe);
    SetSqlFilter(q, QStringLiteral("UFSigla_RO"), params.ConsiderarEstadualRO ? QStringLiteral("RO") : QString());
}

class TLeituraDeLinhas::TImpl {
public:
    // The result set is built here with the run's IBS and CBS choice, so its fields are exactly
    // the list Plan walks.
    TImpl(const TReportParams &params, const TMensagemDaLinha &mensagem) : m_params(params), m_mensagem(mensagem)
    {
        CreateResultDataSet(m_rows, params.IncluirIBSCBS);
    }

    void Read(TKvZConnection &session, const QString &sql)
    {
        // The query lives only for this call. The callback fills m_rows while the statement is
        // still streaming, and the deferred messages are asked on the same session after
        // OpenRowByRow returns.
        TKvQuery q(&session);
        q.SetSQL(sql);
        BindReportFilters(q, m_params);
        q.OpenRowByRow([this](const TKvDataSet &row) { Add(row); });
        AskTheServer(session);
    }
    TKvClientDataSet &Rows() { return m_rows; }

private:
    // Where a result field comes from: the row's own column, else the message's value.
    struct TFonte {
        TKvField *Target;
        TResultKind Kind;
        // Index of the row's column that carries this field, or -1 when the row has no such
        // column.
        int Coluna = -1;
        // Index of the message value (a TBPeCampo) used instead, or -1; Plan raises an error when
        // neither the column nor the value exists.
        int Campo = -1;
        int SeSubstituiu = -1; // the replaced ticket's id column: no id, no replaced key
    };
    struct TPendente {
        // The record count right after the row's Post, used later with SetRecNo to return to that
        // row.
        qint64 Row;
        // The ticket id read from the statement's id column; the deferred values are fetched from
        // the server by this id.
        qint64 Id;
        bool SemSubstituido; // the row's replaced ticket id was NULL
    };

    // Runs once, on the first row, because every row of a statement has the same columns. m_fontes
    // ends up in ResultFields order, which matches the data set's fields.
    void Plan(const TKvDataSet &row)
    {
        for (const TResultField &f : ResultFields(m_params.IncluirIBSCBS)) {
            const QString name = QLatin1String(f.Name);
            TFonte fonte{&m_rows.FieldByName(name), f.Kind};
            if (const TKvField *c = row.FindField(name)) {
                fonte.Coluna = c->Index();
            } else {
                // Searches every known message field for one whose column name matches; there is
                // no break, so the last match is kept.
                for (size_t c = 0; c < kBPeCampos; ++c)
                    if (name == QLatin1String(BPeCampoInfo(TBPeCampo(c)).Coluna))
                        fonte.Campo = int(c);
                if (fonte.Campo < 0)
                    RaiseErrorFmt(QStringLiteral("A coluna %s não foi encontrada."), {name});
                // When the statement carries BPESubstituido_Id, its index is kept so that tickets
                // which replaced none get an empty replaced key instead of one taken from the
                // message.
                if (name == u"BPeOriginal_ChaveAcesso")
                    if (const TKvField *id = row.FindField(QStringLiteral("BPESubstituido_Id")))
                        fonte.SeSubstituiu = m_seSubstituiu = id->Index();
            }
            m_fontes.push_back(fonte);
        }
        // When the row holds every value the server has read them (and filtered the CST).
        const bool lerMensagem = std::any_of(m_fontes.begin(), m_fontes.end(),
                                             [](const TFonte &f) { return f.Campo >= 0; });
        // The message column is looked up only when some field needs it. If the statement has
        // none, m_colunaMensagem stays -1 and every row goes through SemMensagem.
        if (const TKvField *m = lerMensagem ? row.FindField(m_mensagem.Coluna) : nullptr) {
            m_colunaMensagem = m->Index();
            // FieldByName here requires the id column whenever a message column exists, because
            // deferred rows are fetched by that id.
            m_colunaId = row.FieldByName(m_mensagem.ColunaId).Index();
        }
    }

    // Money and rates come as integers in ten-thousandths, so 123456 is written as 123456 /
    // 10000.0 = 12.3456. An invalid date leaves the field empty.
    void SetFromMessage(const TFonte &f, const TBPeValores &v)
    {
        const TBPeCampo campo = TBPeCampo(f.Campo);
        switch (f.Kind) {
        case TResultKind::Text: f.Target->SetAsString(v.Texto(campo)); break;
        case TResultKind::Date:
            if (v.Data(campo).isValid())
                f.Target->SetAsDate(v.Data(campo));
            break;
        case TResultKind::Money:
        case TResultKind::Rate: f.Target->SetAsCurrency(double(v.Valor(campo)) / 10000.0); break;
        }
    }

    void Add(const TKvDataSet &row)
    {
        // Built lazily so the plan uses the first row's actual columns; a statement with no rows
        // never builds it.
        if (m_fontes.empty())
            Plan(row);
        // m_valores is reused for every row; with no message column no parse happens.
        const TBPeLeitura leitura = m_colunaMensagem < 0 ? TBPeMessageReader::SemMensagem(m_valores)
                                                         : m_reader.Ler(row.Fields(m_colunaMensagem), m_valores);
        // A deferred row is appended now and completed in AskTheServer. Its CST is not known yet,
        // so it skips the filter below.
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
                case TResultKind::Text: f.Target->SetAsString(source.AsString()); break;
                case TResultKind::Date:
                    // A missing date stays missing: the zero date would show as 30/12/1899.
                    if (!source.IsNull())
                        f.Target->SetAsDate(source.AsDate());
                    break;
                case TResultKind::Money:
                case TResultKind::Rate:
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
        // Recorded after Post, when RecordCount includes the new row. SemSubstituido is copied now
        // because the source row is gone by the time AskTheServer runs.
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
        // One statement fetches the values of every deferred ticket, from the same message origin
        // this reading uses.
        q.SetSQL(SqlBPeValoresPorId(ids, m_mensagem.Origem, m_params.IncluirIBSCBS));
        q.Open();
        QHash<qint64, TBPeValores> porId;
        for (q.First(); !q.Eof(); q.Next()) {
            TBPeValores v;
            BPeValoresDaLinha(q, v);
            // Keyed by BPe_Id; an id the server returns no row for falls back to SemMensagem
            // below.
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
            // Each deferred row is revisited by its recorded number, and only the message-sourced
            // fields are rewritten; column-sourced fields keep what Add wrote.
            m_rows.SetRecNo(p.Row);
            m_rows.Edit();
            for (const TFonte &f : m_fontes)
                if (f.Coluna < 0 && !(f.SeSubstituiu >= 0 && p.SemSubstituido))
                    SetFromMessage(f, v);
            m_rows.Post();
            // The CST filter that Add skipped is applied here with the server's values. Rejected
            // rows are only collected, because deleting during this loop would shift the numbers
            // still to be visited.
            if (!m_params.CSTBPe.isEmpty() && !BPeCstConfere(v.Texto(TBPeCampo::CSTBPe), m_params.CSTBPe))
                recusadas.push_back(p.Row);
        }
        // Last first, so the rows before keep their numbers.
        for (auto it = recusadas.rbegin(); it != recusadas.rend(); ++it) {
            m_rows.SetRecNo(*it);
            m_rows.Delete();
        }
        // Emptied so that a later Read on the same object does not fetch these rows again.
        m_pendentes.clear();
    }

    const TReportParams &m_params;
    // Copied, whereas m_params is a reference whose object must outlive this one.
    TMensagemDaLinha m_mensagem;
    TKvClientDataSet m_rows;
    TBPeMessageReader m_reader;
    TBPeValores m_valores;
    std::vector<TFonte> m_fontes;
    // Index of BPESubstituido_Id in the row, set by Plan; -1 when the statement has no such
    // column.
    int m_seSubstituiu = -1;
    int m_colunaMensagem = -1;
    int m_colunaId = -1;
    std::vector<TPendente> m_pendentes;
};

TLeituraDeLinhas::TLeituraDeLinhas(const TReportParams &params, const TMensagemDaLinha &mensagem)
    : m(std::make_unique<TImpl>(params, mensagem))
{
}

TLeituraDeLinhas::~TLeituraDeLinhas() = default;

void TLeituraDeLinhas::Read(TKvZConnection &session, const QString &sql)
{
    m->Read(session, sql);
}

TKvClientDataSet &TLeituraDeLinhas::Rows()
{
    return m->Rows();
}
