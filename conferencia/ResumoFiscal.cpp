/*
 * Builds the month's fiscal summary in five tables. It reads the period's tickets and the period's
 * cancellation rows with the values of their messages, and runs the demonstrative report by
 * emission date for its totals. Messages the program's reader refuses are queued by TLeitor and
 * resolved after each read with one server statement per message origin. The answers are written
 * into rows already stored, which is why those rows live in deques. TabelaIcms fills the ICMS
 * total that TabelaConciliacao subtracts from the report's totals. TResumoTabela serves each
 * table's cells to the report writers and grids, with money and rates as ten-thousandths.
 */
#include "conferencia/ResumoFiscal.h"

#include "db/KvClientDataSet.h"
#include "db/KvField.h"
#include "db/KvFieldText.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "fiscal/BPeMessage.h"
#include "fiscal/SqlPieces.h"
#include "report/ReportRun.h"
#include "util/DisplayFormats.h"
#include "util/Exceptions.h"
#include "util/UserFeedback.h"

#include <QHash>
#include <QLocale>
#include <QMap>

#include <array>
#include <deque>
#include <functional>
#include <tuple>
#include <vector>

// A column past the row's cells reads as null, because QList::value returns an empty QVariant
// there; the row index itself must be in range.
bool TResumoTabela::IsNull(qint64 row, int column) const
{
    return Linhas[row].value(column).isNull();
}

// The column's kind picks the format: money uses the program's money format, rates the report's
// rate format, dates the locale's short format, and text uses the variant's own string.
QString TResumoTabela::DisplayText(qint64 row, int column) const
{
    const QVariant v = Linhas[row].value(column);
    if (v.isNull())
        return QString();
    switch (Colunas[column].Tipo) {
    case TReportColumnKind::Money: return KvFormatAmount(DisplayFormats()[kMoneyFormat], v.toLongLong());
    case TReportColumnKind::Rate: return KvFormatAmount(QLatin1String(kReportRateFormat), v.toLongLong());
    case TReportColumnKind::Date: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case TReportColumnKind::Text: break;
    }
    return v.toString();
}

// Only money and rate columns give their stored ten-thousandths; any other kind gives 0, so a
// caller can sum any column without checking its kind.
qint64 TResumoTabela::Amount(qint64 row, int column) const
{
    const TReportColumnKind k = Colunas[column].Tipo;
    return k == TReportColumnKind::Money || k == TReportColumnKind::Rate ? Linhas[row].value(column).toLongLong() : 0;
}

// A non-date column, or a null cell, gives an invalid QDate.
QDate TResumoTabela::Date(qint64 row, int column) const
{
    return Colunas[column].Tipo == TReportColumnKind::Date ? Linhas[row].value(column).toDate() : QDate();
}

namespace {

// What the summary takes from a message.
struct TValores {
    // CFOP is not written by Copiar; LerBilhetes fills it from the message text, so it is kept
    // when server values arrive later.
    QString CST, CFOP, CstIbsCbs, ClassTrib;
    // True when either the IBS/CBS CST or the cClassTrib is present; TabelaIbsCbs skips tickets
    // without it.
    bool ComIbsCbs = false;
    // Operation value (vBP), ICMS base, ICMS, in ten-thousandths.
    std::array<qint64, 3> Icms{};
    // The ICMS rate as the reader's Valor gives it; TabelaIcms uses it as the third part of a
    // group's key and shows it in a rate column.
    qint64 Aliquota = 0;
    qint64 BaseIbsCbs = 0, IbsUF = 0, IbsMun = 0, Cbs = 0;
};

// Overwrites every field except CFOP. ComIbsCbs is derived from the two IBS/CBS texts rather than
// read.
void Copiar(const TBPeValores &v, TValores &out)
{
    out.CST = v.Texto(TBPeCampo::CSTBPe);
    out.CstIbsCbs = v.Texto(TBPeCampo::IBSCBS_CST);
    out.ClassTrib = v.Texto(TBPeCampo::IBSCBS_cClassTrib);
    out.ComIbsCbs = !out.CstIbsCbs.isEmpty() || !out.ClassTrib.isEmpty();
    out.Icms = {v.Valor(TBPeCampo::ValorContabil), v.Valor(TBPeCampo::Valor_BaseCalculo),
                v.Valor(TBPeCampo::ICMS_Valor)};
    out.Aliquota = v.Valor(TBPeCampo::ICMS_Percentual);
    out.BaseIbsCbs = v.Valor(TBPeCampo::IBSCBS_BaseCalculo);
    out.IbsUF = v.Valor(TBPeCampo::IBSUF_Valor);
    out.IbsMun = v.Valor(TBPeCampo::IBSMun_Valor);
    out.Cbs = v.Valor(TBPeCampo::CBS_Valor);
}

// The CFOP of the message's ide group, where it has one: the report reads none, so the reader
// of the report's values has none either.
QString CfopDaMensagem(const TKvField &mensagem)
{
    // A null message gives an empty CFOP, and TabelaIcms then falls back to cfopPadrao.
    if (mensagem.IsNull())
        return QString();
    const QString xml = mensagem.AsString();
    const qsizetype ide = xml.indexOf(QLatin1String("<ide"));
    const qsizetype fimIde = ide < 0 ? -1 : xml.indexOf(QLatin1String("</ide>"), ide);
    // The search for <CFOP> starts at <ide, and a match past </ide> is rejected by the test below.
    // A message without <ide or without </ide> makes inicio -1, so the result is empty.
    const qsizetype inicio = fimIde < 0 ? -1 : xml.indexOf(QLatin1String("<CFOP>"), ide);
    if (inicio < 0 || inicio > fimIde)
        return QString();
    const qsizetype fim = xml.indexOf(QLatin1String("</CFOP>"), inicio);
    // inicio points at the '<' of the opening tag, and 6 is that tag's length, so the slice runs
    // from the first character after <CFOP> up to </CFOP>. A missing closing tag gives an empty
    // result.
    return fim < 0 ? QString() : xml.sliced(inicio + 6, fim - inicio - 6).trimmed();
}

// Reads the messages as the report does: the program's reader, and for what it refuses, the
// server's own expressions, asked once per statement.
class TLeitor {
public:
    // When the reader asks for the server, only the ticket id, origin and out pointer are queued,
    // and out stays untouched until PerguntarAoServidor. Otherwise the values in the reused
    // m_valores are copied at once.
    void Ler(const TKvField &mensagem, qint64 bpeId, TBPeOrigemMensagem origem, TValores &out)
    {
        if (m_reader.Ler(mensagem, m_valores) == TBPeLeitura::PerguntarAoServidor)
            m_pendentes.push_back({bpeId, origem, &out});
        else
            Copiar(m_valores, out);
    }

    // `out` pointers given to Ler must still be valid here.
    void PerguntarAoServidor(TKvZConnection &conexao)
    {
        // One statement per origin, and only for origins that have queued ids, so a period the
        // reader fully handles sends no query.
        for (TBPeOrigemMensagem origem : {TBPeOrigemMensagem::Transacao, TBPeOrigemMensagem::TransacaoAceita}) {
            QList<qint64> ids;
            for (const TPendente &p : m_pendentes)
                if (p.Origem == origem)
                    ids << p.Id;
            if (ids.isEmpty())
                continue;
            // Keyed by the statement's BPe_Id column; QHash::insert replaces, so if an id came
            // back twice the later row would win.
            QHash<qint64, TBPeValores> porId;
            TKvQuery q(&conexao);
            q.SetSQL(SqlBPeValoresPorId(ids, origem, true));
            q.OpenRowByRow([&porId](const TKvDataSet &r) {
                TBPeValores v;
                BPeValoresDaLinha(r, v);
                porId.insert(r.FieldByName(QStringLiteral("BPe_Id")).AsInteger(), v);
            });
            for (const TPendente &p : m_pendentes)
                if (p.Origem == origem) {
                    TBPeValores v;
                    if (porId.contains(p.Id))
                        v = porId.value(p.Id);
                    else
                        TBPeMessageReader::SemMensagem(v);
                    Copiar(v, *p.Destino);
                }
        }
        // Clearing keeps a second call from writing through pointers to rows that may be gone.
        m_pendentes.clear();
    }

private:
    // Destino points into the caller's container, which must keep its elements in place until
    // PerguntarAoServidor runs.
    struct TPendente {
        qint64 Id;
        TBPeOrigemMensagem Origem;
        TValores *Destino;
    };
    TBPeMessageReader m_reader;
    TBPeValores m_valores;
    std::vector<TPendente> m_pendentes;
};

// A ticket emitted in the period.
struct TBilhete {
    // The BPe row's Id; it is also the key the server questions use for V.
    qint64 Id = 0;
    QString Chave;
    QDate Emissao;
    // Invalid when the ticket has no cancellation event; the cancelled table then shows the date
    // as empty.
    QDate Cancelamento; // its first cancellation event
    QString Situacao;
    QString ChaveSubstituto; // the ticket that replaced it
    qint64 Vendas = 0;       // the report's rows of it: its sales whose route resolves
    // True when the ticket points at a transaction; TabelaConciliacao skips tickets without one.
    bool ComTransacao = false;
    TValores V;
    // It replaced a ticket emitted in another month (the month's number only): the report lists
    // it with that ticket's values.
    bool SubstituiOutroMes = false;
    // The replaced ticket's values, read only when SubstituiOutroMes; otherwise every field keeps
    // its default.
    TValores Original;
};

// A row of the report's cancellations: a cancellation event of the period, with one accepted
// transmission of the ticket.
struct TCancelamento {
    // The BPe id of the cancelled ticket, used to ask the server for refused messages with the
    // accepted-transaction origin.
    qint64 Id = 0;
    qint64 Vendas = 0;
    TValores V;
};

// How many rows the report's joins give a ticket: one per sale whose agency, sections,
// localities and states resolve, none without a sale.
const QString kVendas = QStringLiteral(
    "(SELECT COUNT(*) FROM VendaItemBPe "
    "JOIN Pakto.MSGPA50 Passagem ON Passagem.Id = VendaItemBPe.MSGPA50_Id "
    "LEFT JOIN Seccionamento ON Seccionamento.Codigo = Passagem.CodAgExt "
    "JOIN Seccionamento AS SeccOrigem ON SeccOrigem.Codigo = Passagem.CodOrig "
    "JOIN Seccionamento AS SeccDestino ON SeccDestino.Codigo = Passagem.CodDes "
    "JOIN Localidade AS LocalidadeOrigem ON LocalidadeOrigem.Id = SeccOrigem.Localidade_Id "
    "JOIN Localidade AS LocalidadeDestino ON LocalidadeDestino.Id = SeccDestino.Localidade_Id "
    "JOIN UF AS UFOrigem ON UFOrigem.Id = LocalidadeOrigem.UF_Id "
    "JOIN UF AS UFDestino ON UFDestino.Id = LocalidadeDestino.UF_Id "
    "WHERE VendaItemBPe.ChaveAcesso = BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id)) AS Vendas");

// Sets the statement and fills its CNPJ and UFSigla macros where it has them. An empty filter
// becomes the bare literal NULL and any other value a quoted literal. Rows are then streamed one
// by one to cadaLinha.
void Abrir(TKvQuery &q, const TConferenciaParams &p, const QString &sql,
           const std::function<void(const TKvDataSet &)> &cadaLinha)
{
    q.SetSQL(sql);
    for (const auto &[nome, valor] :
         {std::pair{QStringLiteral("CNPJ"), p.CNPJ}, std::pair{QStringLiteral("UFSigla"), p.UFSigla}})
        if (q.FindMacro(nome))
            q.SetMacro(nome, valor.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(valor));
    q.OpenRowByRow(cadaLinha);
}

// The tickets emitted in the period, in one statement on the date index. A deque: the values
// the server is asked for are written into tickets already read.
std::deque<TBilhete> LerBilhetes(TKvZConnection &conexao, const TConferenciaParams &p)
{
    // Filled in the statement's order, by emission time then id.
    std::deque<TBilhete> bilhetes;
    TLeitor leitor;
    TKvQuery q(&conexao);
    // OutroMes and MensagemOriginal are NULL for a ticket that replaced none, since Original is a
    // left join. ChaveSubstituto takes the lowest-Id ticket that replaced this one, and
    // Cancelamento the earliest CANCELAMENTO event at any date.
    Abrir(q, p,
          QStringLiteral("SELECT BPe.Id, BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) AS Chave, BPe.DataHoraEmissao, "
                         "BPe.Situacao, Transacao.Id AS Transacao_Id, Transacao.Mensagem, ")
              + kVendas
              + QStringLiteral(
                  ", Original.Id AS Original_Id, "
                  "MONTH(Original.DataHoraEmissao) <> MONTH(BPe.DataHoraEmissao) AS OutroMes, "
                  "IF(MONTH(Original.DataHoraEmissao) <> MONTH(BPe.DataHoraEmissao), "
                  "TransacaoOriginal.Mensagem, NULL) AS MensagemOriginal, "
                  "(SELECT BPe.ChaveAcessoMontar(Novo.ChaveAcesso_Id) FROM BPe.BPe Novo "
                  "WHERE Novo.BPESubstituido_Id = BPe.Id ORDER BY Novo.Id LIMIT 1) AS ChaveSubstituto, "
                  "(SELECT MIN(Evento.DataHoraRegistro) FROM BPe.Evento "
                  "WHERE Evento.ChaveAcesso_Id = BPe.ChaveAcesso_Id "
                  "AND Evento.TipoEvento = \"CANCELAMENTO\") AS Cancelamento "
                  "FROM BPe.BPe "
                  "LEFT JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
                  "JOIN BPe.ChaveAcesso ON ChaveAcesso.Id = BPe.ChaveAcesso_Id "
                  "LEFT JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF "
                  "LEFT JOIN BPe.BPe Original ON Original.Id = BPe.BPESubstituido_Id "
                  "LEFT JOIN BPe.Transacao TransacaoOriginal ON TransacaoOriginal.Id = Original.Transacao_Id ")
              + SqlPeriodFilter(QString(), QStringLiteral(" "), QStringLiteral("BPe.DataHoraEmissao"), p.DataInicial,
                                p.DataFinal)
              + SqlCompanyStateFilter(QString(), u'&') + QStringLiteral("ORDER BY BPe.DataHoraEmissao, BPe.Id"),
          [&bilhetes, &leitor](const TKvDataSet &r) {
              // emplace_back on a deque keeps earlier elements at their addresses, so the &b.V
              // pointers the reader queued stay valid while more rows are added.
              TBilhete &b = bilhetes.emplace_back();
              b.Id = r.FieldByName(QStringLiteral("Id")).AsInteger();
              b.Chave = r.FieldByName(QStringLiteral("Chave")).AsString();
              b.Emissao = r.FieldByName(QStringLiteral("DataHoraEmissao")).AsDateTime().date();
              b.Situacao = r.FieldByName(QStringLiteral("Situacao")).AsString();
              b.ComTransacao = !r.FieldByName(QStringLiteral("Transacao_Id")).IsNull();
              b.Vendas = r.FieldByName(QStringLiteral("Vendas")).AsInteger();
              b.ChaveSubstituto = r.FieldByName(QStringLiteral("ChaveSubstituto")).AsString();
              const TKvField &canc = r.FieldByName(QStringLiteral("Cancelamento"));
              if (!canc.IsNull())
                  b.Cancelamento = canc.AsDateTime().date();
              const TKvField &mensagem = r.FieldByName(QStringLiteral("Mensagem"));
              leitor.Ler(mensagem, b.Id, TBPeOrigemMensagem::Transacao, b.V);
              // Set after Ler on purpose: Copiar never writes CFOP, so a later server answer does
              // not clear it.
              b.V.CFOP = CfopDaMensagem(mensagem);
              const TKvField &outroMes = r.FieldByName(QStringLiteral("OutroMes"));
              // A NULL OutroMes, meaning no replaced ticket, counts as false, so Original is read
              // only for an actual replacement.
              b.SubstituiOutroMes = !outroMes.IsNull() && outroMes.AsInteger() != 0;
              if (b.SubstituiOutroMes)
                  leitor.Ler(r.FieldByName(QStringLiteral("MensagemOriginal")),
                             r.FieldByName(QStringLiteral("Original_Id")).AsInteger(), TBPeOrigemMensagem::Transacao,
                             b.Original);
          });
    // Must run while bilhetes is alive and before it is returned, so every queued ticket gets its
    // values.
    leitor.PerguntarAoServidor(conexao);
    return bilhetes;
}

// The report's cancellation rows, sales aside: the cancellation events registered in the period
// of cancelled tickets, each with every accepted transmission of the ticket's key.
std::deque<TCancelamento> LerCancelamentos(TKvZConnection &conexao, const TConferenciaParams &p)
{
    std::deque<TCancelamento> linhas;
    TLeitor leitor;
    TKvQuery q(&conexao);
    // The period filters the event's registration date, not the emission, so the cancellation of a
    // ticket emitted in an earlier month is a row here.
    Abrir(
        q, p,
        QStringLiteral("SELECT BPe.Id, Transacao.Mensagem, ") + kVendas
            + QStringLiteral(" FROM BPE.Evento JOIN BPE.Transacao ON Transacao.ChaveAcesso_Id = Evento.ChaveAcesso_Id ")
            + SqlLines(kSqlEventoBPeJoins, QString(), QStringLiteral(" "))
            + SqlPeriodFilter(QString(), QStringLiteral(" "), QStringLiteral("Evento.DataHoraRegistro"), p.DataInicial,
                              p.DataFinal)
            + QStringLiteral("AND Evento.TipoEvento = \"CANCELAMENTO\" AND BPe.Situacao = \"CANCELADO\" "
                             "AND Transacao.Tipo = \"BPE\" AND Transacao.Sucesso = 1 ")
            + SqlCompanyStateFilter(QString(), u'&'),
        [&linhas, &leitor](const TKvDataSet &r) {
            TCancelamento &c = linhas.emplace_back();
            c.Id = r.FieldByName(QStringLiteral("Id")).AsInteger();
            c.Vendas = r.FieldByName(QStringLiteral("Vendas")).AsInteger();
            leitor.Ler(r.FieldByName(QStringLiteral("Mensagem")), c.Id, TBPeOrigemMensagem::TransacaoAceita, c.V);
        });
    leitor.PerguntarAoServidor(conexao);
    return linhas;
}

// The demonstrative report's totals by emission date with the same filters, from its own run.
std::array<qint64, 3> TotaisDoRelatorio(TKvZConnection &conexao, const TConferenciaParams &p)
{
    // Only the fields the checks share with the report are set, and the type is fixed to emission
    // date.
    TReportParams rp;
    rp.TipoPeriodo = TTipoPeriodo::Emissao;
    rp.DataInicial = p.DataInicial;
    rp.DataFinal = p.DataFinal;
    rp.CNPJ = p.CNPJ;
    rp.UFSigla = p.UFSigla;
    TKvQuery q(&conexao);
    TKvClientDataSet cds;
    // Only the report's "no records" message is turned into zero totals; any other exception
    // propagates to the caller.
    try {
        const TReportTotals t = RunByEmissionDate(q, rp, cds, UserFeedback());
        return {t.ValorContabil, t.BaseCalculo, t.ValorICMS};
    } catch (const Exception &e) {
        // An empty report totals zero.
        if (e.Message() != QStringLiteral("Nenhum registro disponível para esta operação."))
            throw;
        return {};
    }
}

using TColuna = TResumoTabela::TColuna;

TColuna Texto(const char *titulo, int largura)
{
    return {QString::fromUtf8(titulo), TReportColumnKind::Text, largura};
}
TColuna Dinheiro(const char *titulo, int largura = 14)
{
    return {QString::fromUtf8(titulo), TReportColumnKind::Money, largura};
}

// An invalid date becomes a null cell, which the table shows as empty.
QVariant Data(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Counts are stored as text, as the table's cell rules require for the Quantidade columns.
QString Quantidade(qint64 n)
{
    return QString::number(n);
}

std::array<qint64, 3> &operator+=(std::array<qint64, 3> &a, const std::array<qint64, 3> &b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}
// With n = -1 the values are negated, e.g. {1000, 800, 96} becomes {-1000, -800, -96}.
std::array<qint64, 3> Vezes(const std::array<qint64, 3> &a, qint64 n)
{
    return {a[0] * n, a[1] * n, a[2] * n};
}
std::array<qint64, 3> Menos(const std::array<qint64, 3> &a, const std::array<qint64, 3> &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Authorised and neither cancelled nor substituted: the tickets booked with their D190 lines.
bool TicketRegular(const TBilhete &b)
{
    // Only these three situations count as regular. They feed the ICMS and IBS/CBS tables and the
    // one-group-per-sale rule of the reconciliation.
    return b.Situacao == u"AUTORIZADO" || b.Situacao == u"NAO_EMBARQUE" || b.Situacao == u"ALTERACAO_POLTRONA";
}

// Per CST, CFOP and rate: what the bookkeeping's D190 lines add up.
TResumoTabela TabelaIcms(const std::deque<TBilhete> &bilhetes, const QString &cfopPadrao, std::array<qint64, 3> &total)
{
    // Groups are keyed by CST, CFOP (cfopPadrao when the message has none) and rate, and QMap
    // keeps them sorted in that order. total is added to in place, so the caller must pass it
    // zeroed. Example: two regular tickets sharing a key with operation values 100000 and 50000
    // make one group of quantity 2 worth 150000.
    struct TGrupo {
        qint64 Quantidade = 0;
        std::array<qint64, 3> Valores{};
    };
    QMap<std::tuple<QString, QString, qint64>, TGrupo> grupos;
    qint64 quantidade = 0;
    for (const TBilhete &b : bilhetes) {
        if (!TicketRegular(b))
            continue;
        // An empty cfopPadrao leaves the CFOP empty, and such tickets group under a blank CFOP.
        TGrupo &g = grupos[{b.V.CST, b.V.CFOP.isEmpty() ? cfopPadrao : b.V.CFOP, b.V.Aliquota}];
        ++g.Quantidade;
        g.Valores += b.V.Icms;
        ++quantidade;
        total += b.V.Icms;
    }
    TResumoTabela t;
    t.Titulo = QStringLiteral("ICMS por CST, CFOP e alíquota");
    t.Colunas = {Texto("CST", 6),
                 Texto("CFOP", 6),
                 {QStringLiteral("Alíquota ICMS"), TReportColumnKind::Rate, 12},
                 Texto("Quantidade", 10),
                 Dinheiro("Valor da operação"),
                 Dinheiro("Base de cálculo"),
                 Dinheiro("ICMS")};
    for (auto it = grupos.cbegin(); it != grupos.cend(); ++it) {
        const auto &[cst, cfop, aliquota] = it.key();
        t.Linhas << QVariantList{
            cst, cfop, aliquota, Quantidade(it->Quantidade), it->Valores[0], it->Valores[1], it->Valores[2]};
    }
    // The total row's CFOP and rate cells are null, so they show as empty.
    t.Linhas << QVariantList{
        QStringLiteral("Total"), QVariant(), QVariant(), Quantidade(quantidade), total[0], total[1], total[2]};
    return t;
}

// Booked with situation 02 and no D190: one line each.
TResumoTabela TabelaCancelados(const std::deque<TBilhete> &bilhetes)
{
    // Lists every CANCELADO ticket emitted in the period, with or without a transaction; only the
    // operation value (Icms[0]) is shown and summed.
    TResumoTabela t;
    t.Titulo = QStringLiteral("BP-e cancelados");
    t.Colunas = {Texto("Chave de acesso", 45),
                 {QStringLiteral("Emissão"), TReportColumnKind::Date, 11},
                 {QStringLiteral("Cancelamento"), TReportColumnKind::Date, 12},
                 Dinheiro("Valor da operação")};
    qint64 n = 0, valor = 0;
    for (const TBilhete &b : bilhetes)
        if (b.Situacao == u"CANCELADO") {
            t.Linhas << QVariantList{b.Chave, Data(b.Emissao), Data(b.Cancelamento), b.V.Icms[0]};
            ++n;
            valor += b.V.Icms[0];
        }
    t.Linhas << QVariantList{QStringLiteral("Total: %1 BP-e cancelado(s)").arg(n), QVariant(), QVariant(), valor};
    return t;
}

// Booked as the carrier's home state says: their lines apart, with the key that replaced each.
TResumoTabela TabelaSubstituidos(const std::deque<TBilhete> &bilhetes)
{
    // Lists every SUBSTITUIDO ticket of the period with its replacement's key, empty when no
    // replacing ticket is found.
    TResumoTabela t;
    t.Titulo = QStringLiteral("BP-e substituídos");
    t.Colunas = {Texto("Chave substituída", 45),
                 {QStringLiteral("Emissão"), TReportColumnKind::Date, 11},
                 Texto("Substituída por", 45),
                 Texto("CST", 6),
                 Dinheiro("Valor da operação"),
                 Dinheiro("Base de cálculo"),
                 Dinheiro("ICMS")};
    qint64 n = 0;
    std::array<qint64, 3> total{};
    for (const TBilhete &b : bilhetes)
        if (b.Situacao == u"SUBSTITUIDO") {
            t.Linhas << QVariantList{b.Chave,     Data(b.Emissao), b.ChaveSubstituto, b.V.CST,
                                     b.V.Icms[0], b.V.Icms[1],     b.V.Icms[2]};
            ++n;
            total += b.V.Icms;
        }
    t.Linhas << QVariantList{QStringLiteral("Total: %1 BP-e substituído(s)").arg(n),
                             QVariant(),
                             QVariant(),
                             QVariant(),
                             total[0],
                             total[1],
                             total[2]};
    return t;
}

// The IBS and CBS of the same tickets as the ICMS table, per CST and cClassTrib.
TResumoTabela TabelaIbsCbs(const std::deque<TBilhete> &bilhetes)
{
    // Four sums per group: base, state IBS, municipal IBS and CBS.
    struct TGrupo {
        qint64 Quantidade = 0;
        std::array<qint64, 4> Valores{};
    };
    QMap<std::pair<QString, QString>, TGrupo> grupos;
    TGrupo total;
    for (const TBilhete &b : bilhetes) {
        if (!TicketRegular(b) || !b.V.ComIbsCbs)
            continue;
        // Each ticket is added both to its (CST, cClassTrib) group and to the total, through the
        // same loop body.
        for (TGrupo *g : {&grupos[{b.V.CstIbsCbs, b.V.ClassTrib}], &total}) {
            ++g->Quantidade;
            const std::array<qint64, 4> v{b.V.BaseIbsCbs, b.V.IbsUF, b.V.IbsMun, b.V.Cbs};
            for (size_t i = 0; i < v.size(); ++i)
                g->Valores[i] += v[i];
        }
    }
    TResumoTabela t;
    t.Titulo = QStringLiteral("IBS e CBS por CST e cClassTrib");
    t.Colunas = {
        Texto("CST IBS/CBS", 11), Texto("cClassTrib", 10),   Texto("Quantidade", 10), Dinheiro("Base de cálculo"),
        Dinheiro("IBS UF"),       Dinheiro("IBS municipal"), Dinheiro("CBS")};
    const auto linha = [&t](const QString &cst, const QVariant &classe, const TGrupo &g) {
        t.Linhas << QVariantList{cst,          classe,      Quantidade(g.Quantidade), g.Valores[0], g.Valores[1],
                                 g.Valores[2], g.Valores[3]};
    };
    for (auto it = grupos.cbegin(); it != grupos.cend(); ++it)
        linha(it.key().first, it.key().second, *it);
    linha(QStringLiteral("Total"), QVariant(), total);
    return t;
}

// The report's totals against the summary's, the difference split by what each counts its own way.
TResumoTabela TabelaConciliacao(const std::deque<TBilhete> &bilhetes, const std::deque<TCancelamento> &cancelamentos,
                                const std::array<qint64, 3> &relatorio, const std::array<qint64, 3> &resumo)
{
    // Five explanations of the gap between the report and the summary, each with three sums:
    // operation value, base and ICMS.
    std::array<qint64, 3> cancelados{}, substituidosNoMes{}, deOutroMes{}, semVenda{}, maisDeUmaVenda{};
    // Each group of the report's rows once, then the rows its sales add or take away.
    const auto vendas = [&](const std::array<qint64, 3> &v, qint64 n) {
        if (n == 0)
            semVenda += Vezes(v, -1);
        else
            maisDeUmaVenda += Vezes(v, n - 1);
    };
    for (const TBilhete &b : bilhetes) {
        // Without its transaction the report does not list the ticket; its values are zero.
        if (!b.ComTransacao)
            continue;
        // Regular tickets are in both totals, so only their sale count can differ.
        if (TicketRegular(b)) {
            vendas(b.V.Icms, b.Vendas);
        } else if (b.Situacao == u"SUBSTITUIDO" && !b.SubstituiOutroMes) {
            substituidosNoMes += b.V.Icms;
            vendas(b.V.Icms, b.Vendas);
        }
        // For a replacement of another month's ticket, the report sums the replaced ticket's
        // values, once per sale of the new ticket.
        if (b.SubstituiOutroMes) {
            deOutroMes += b.Original.Icms;
            vendas(b.Original.Icms, b.Vendas);
        }
    }
    // Each cancellation row is summed by the report on the event date; the summary leaves
    // cancelled tickets out of the ICMS total.
    for (const TCancelamento &c : cancelamentos) {
        cancelados += c.V.Icms;
        vendas(c.V.Icms, c.Vendas);
    }
    // relatorio minus resumo; the last line subtracts what the five causes explain, and it is zero
    // when they account for the whole gap.
    const std::array<qint64, 3> diferenca = Menos(relatorio, resumo);
    std::array<qint64, 3> explicado{};
    for (const auto *causa : {&cancelados, &substituidosNoMes, &deOutroMes, &semVenda, &maisDeUmaVenda})
        explicado += *causa;

    TResumoTabela t;
    t.Titulo = QStringLiteral("Conciliação com o relatório");
    t.Colunas = {Texto("Item", 70), Dinheiro("Valor da operação"), Dinheiro("Base de cálculo"), Dinheiro("ICMS")};
    const auto linha = [&t](const QString &item, const std::array<qint64, 3> &v) {
        t.Linhas << QVariantList{item, v[0], v[1], v[2]};
    };
    linha(QStringLiteral("Relatório demonstrativo por data de emissão (totais)"), relatorio);
    linha(QStringLiteral("Resumo fiscal: BP-e autorizados (total do ICMS por CST, CFOP e alíquota)"), resumo);
    linha(QStringLiteral("Diferença (relatório menos resumo)"), diferenca);
    linha(QStringLiteral("Cancelamentos registrados no período: o relatório soma o BP-e cancelado na data do evento"),
          cancelados);
    linha(QStringLiteral("BP-e substituídos no mês: o relatório os soma, o resumo os lista à parte"),
          substituidosNoMes);
    linha(QStringLiteral("Substituições de BP-e de outro mês: o relatório soma os valores do BP-e substituído"),
          deOutroMes);
    linha(QStringLiteral("BP-e sem venda: o relatório não os lista"), semVenda);
    linha(QStringLiteral("BP-e com mais de uma venda: o relatório os soma uma vez por venda"), maisDeUmaVenda);
    linha(QStringLiteral("Diferença não explicada (deve ser zero)"), Menos(diferenca, explicado));
    return t;
}

} // namespace

// Tickets and cancellations are read before the report runs. The << chain is evaluated left to
// right, so TabelaIcms fills resumo before TabelaConciliacao reads it. cfopPadrao is trimmed, so a
// blank setting acts as empty.
TResumoFiscal RunResumoFiscal(TKvZConnection &conexao, const TConferenciaParams &params, const QString &cfopPadrao)
{
    const std::deque<TBilhete> bilhetes = LerBilhetes(conexao, params);
    const std::deque<TCancelamento> cancelamentos = LerCancelamentos(conexao, params);
    const std::array<qint64, 3> relatorio = TotaisDoRelatorio(conexao, params);
    std::array<qint64, 3> resumo{};
    TResumoFiscal r;
    r.Tabelas << TabelaIcms(bilhetes, cfopPadrao.trimmed(), resumo) << TabelaCancelados(bilhetes)
              << TabelaSubstituidos(bilhetes) << TabelaIbsCbs(bilhetes)
              << TabelaConciliacao(bilhetes, cancelamentos, relatorio, resumo);
    return r;
}
