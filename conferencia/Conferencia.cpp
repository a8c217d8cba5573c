/*
 * Checks the BP-e tickets emitted in a period and turns each problem into a finding with a
 * severity and a text telling what to do. LerBilhetes gathers each ticket with its accepted
 * transmissions and events, and LerTransacao derives the authorisation state and the document's
 * defects as each transmission arrives. RunConferencia reads the period, split across several
 * sessions when asked and possible. It then runs Autorizacao, Eventos and Documento on each
 * ticket, and Numeracao on all of them together. Finally it sorts the findings by check, emission,
 * key and number.
 */
#include "conferencia/Conferencia.h"

#include "conferencia/ChaveBPe.h"
#include "db/KvField.h"
#include "db/KvPartedRead.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "fiscal/BPeMessage.h"
#include "fiscal/SqlPieces.h"
#include "util/Cnpj.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iterator>
#include <tuple>
#include <vector>

namespace {

// The tickets are those emitted in the period; each statement selects them the same way, with
// the filters written as literals (the server then uses the date and key indexes).
const QString kDosBilhetes = QStringLiteral("FROM BPe.BPe "
                                            "JOIN BPe.ChaveAcesso ON ChaveAcesso.Id = BPe.ChaveAcesso_Id "
                                            "LEFT JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF ");

// Each statement puts this WHERE part after kDosBilhetes. It holds the emission-date period and
// the company/state condition, so all three statements select the same tickets.
QString Filtro(const TConferenciaParams &p)
{
    return SqlPeriodFilter(QString(), QStringLiteral(" "), QStringLiteral("BPe.DataHoraEmissao"), p.DataInicial,
                           p.DataFinal)
           + SqlCompanyStateFilter(QString(), u'&');
}

// Runs sql with the CNPJ and UFSigla filters of p bound, and hands each row to cadaLinha as it is
// read.
void Abrir(TKvQuery &q, const TConferenciaParams &p, const QString &sql,
           const std::function<void(const TKvDataSet &)> &cadaLinha)
{
    q.SetSQL(sql);
    SetSqlFilter(q, QStringLiteral("CNPJ"), p.CNPJ);
    SetSqlFilter(q, QStringLiteral("UFSigla"), p.UFSigla);
    q.OpenRowByRow(cadaLinha);
}

// An invalid date gives "(sem data)" rather than empty text, because the result is placed inside
// message sentences.
QString DataHora(const QDateTime &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QStringLiteral("(sem data)");
}

// The text of an element the strict reading found, tags and blanks aside.
QString TextoDe(QStringView xml, const TXmlTrecho &t)
{
    // An element the reading did not find gives empty text.
    if (!t.Achado())
        return QString();
    const QStringView s = xml.sliced(t.Inicio, t.Fim - t.Inicio);
    const qsizetype gt = s.indexOf(u'>');
    const qsizetype lt = s.lastIndexOf(u'<');
    // The text is what lies between the first '>' and the last '<' of the span. For example,
    // <cStat> 100 </cStat> gives "100", while a self-closing <x/> has its only '<' before its '>'
    // and gives empty text.
    if (gt < 0 || lt <= gt)
        return QString();
    return s.sliced(gt + 1, lt - gt - 1).trimmed().toString();
}

QString AtributoId(QStringView xml, const TXmlTrecho &t)
{
    if (!t.Achado())
        return QString();
    const QStringView s = xml.sliced(t.Inicio, t.Fim - t.Inicio);
    // Only the opening tag, up to its first '>', is searched. With no '>' the tag is empty and no
    // Id is found.
    const QString tag = s.first(std::max<qsizetype>(0, s.indexOf(u'>'))).toString();
    // Accepts either quote style and blanks around '='. For example, <infBPe versao="1.00"
    // Id="BPe..."> captures "BPe...". The pattern is static, so it is built once.
    static const QRegularExpression id(QStringLiteral("\\sId\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch m = id.match(tag);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The CNPJ as the key writes it: 14 characters, a numeric one zero-filled.
QString CnpjDaChave(const QString &cnpj)
{
    // Pads on the left with zeros to 14 characters, so a numeric CNPJ stored without its leading
    // zeros still compares equal to characters 7-20 of the key.
    return NormalizeCnpj(cnpj).rightJustified(14, u'0');
}

QDateTime DataHoraXml(const QString &texto)
{
    // The local clock as written; the offset is the issuer's own, as the ticket's columns are.
    return QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-ddThh:mm:ss"));
}

// A defect found while reading a ticket's authorised message. Documento reports each one as a
// DocumentoComDefeito finding.
struct TDefeito {
    TGravidade Gravidade;
    QString Texto;
};

// One ticket as the checks see it. LerBilhetes' first statement fills its identity and situation,
// then LerTransacao and the events statement add the rest.
struct TBilhete {
    qint64 ChaveId = 0;
    TChaveBPe Chave;
    QDateTime Emissao, Embarque;
    QString Situacao;
    // These stay true unless the first statement says the substitution link points to no ticket.
    bool TemSubstituto = true, TemSubstituido = true;

    // From its accepted "BPE" transactions.
    bool Aceito = false;           // some transaction accepted (Sucesso = 1)
    bool Autorizado = false;       // one of them answered with an authorisation
    bool RespostaIlegivel = false; // an accepted transaction whose answer cannot be read
    // The cStat of the authorising answer, kept only when it is "100", "150" or "204".
    QString CStat;
    QDateTime Recebimento;
    // True when the authorised message's root is <BPeTM>. No further check of that message is
    // made.
    bool BPeTM = false;
    // Set only for emissions in 2026 or later whose authorised message lacks the IBSCBS element.
    bool SemIbsCbs = false;
    std::vector<TDefeito> Defeitos;

    // Accepted events: type and registration.
    std::vector<std::pair<QString, QDateTime>> Eventos;
};

// One accepted transaction's answer and, when it authorises, its message.
void LerTransacao(TBilhete &b, const QString &mensagem, const QString &resposta)
{
    // Aceito is set before the early return. Once a transaction has authorised, later ones are
    // ignored, so the first authorising answer in the order the transactions arrive is the one
    // kept.
    b.Aceito = true;
    if (b.Autorizado)
        return;
    // The answer's own cStat is its first one; the protocol inside a 204 carries the earlier
    // authorisation's. Kept as text: a code may have four digits.
    const TBPeXmlEstrito r = BPeLerEstrito(resposta, {u"cStat", u"chBPe", u"nProt", u"dhRecbto"});
    // An unreadable answer marks the ticket, but a later accepted transaction that authorises
    // clears the mark.
    if (resposta.trimmed().isEmpty() || !r.BemFormado) {
        b.RespostaIlegivel = true;
        return;
    }
    const QString cStat = TextoDe(resposta, r.Elementos[0]);
    const QString chave = TextoDe(resposta, r.Elementos[1]);
    const QString protocolo = TextoDe(resposta, r.Elementos[2]);
    bool autoriza = false;
    // Codes 100 and 150 authorise even when chBPe names another key. The mismatch is reported as a
    // defect, but the ticket still counts as authorised.
    if (cStat == u"100" || cStat == u"150") {
        autoriza = true;
        if (!chave.isEmpty() && chave != b.Chave.Chave)
            b.Defeitos.push_back(
                {TGravidade::Erro,
                 QStringLiteral("A resposta de autorização guardada é de outra chave de acesso (%1). Consulte o BP-e "
                                "no portal da SEFAZ e peça ao suporte do sistema emissor para corrigir o protocolo "
                                "guardado.")
                     .arg(chave)});
    } else if (cStat == u"204") {
        // A duplicate transmission: its answer carries the protocol of the ticket already authorised.
        autoriza = !protocolo.isEmpty() && chave == b.Chave.Chave;
    }
    // Any other code leaves the ticket unauthorised, and leaves RespostaIlegivel as an earlier
    // transaction set it.
    if (!autoriza)
        return;
    b.Autorizado = true;
    b.CStat = cStat;
    b.Recebimento = DataHoraXml(TextoDe(resposta, r.Elementos[3]));
    // Cleared because an earlier accepted transaction of this ticket may have had an unreadable
    // answer.
    b.RespostaIlegivel = false;

    // The order of the names fixes the indexes used below: 0 is infBPe, 1 is cUF and 2 is IBSCBS.
    const TBPeXmlEstrito m = BPeLerEstrito(mensagem, {u"infBPe", u"cUF", u"IBSCBS"});
    if (mensagem.trimmed().isEmpty() || !m.BemFormado) {
        b.Defeitos.push_back(
            {TGravidade::Erro,
             QStringLiteral("O XML guardado deste BP-e autorizado está vazio ou danificado%1. Peça ao suporte do "
                            "sistema emissor para recuperar o XML autorizado: sem ele o contador não recebe este "
                            "BP-e.")
                 .arg(m.Erro.isEmpty() || mensagem.trimmed().isEmpty() ? QString()
                                                                       : QStringLiteral(" (%1)").arg(m.Erro))});
        return;
    }
    // A <BPeTM> root is only recorded, so Documento can count it. Any other root is a defect.
    // Either way, the key, CNPJ, state and IBS/CBS checks are skipped.
    if (m.Raiz != u"BPe") {
        b.BPeTM = m.Raiz == u"BPeTM";
        if (!b.BPeTM)
            b.Defeitos.push_back(
                {TGravidade::Erro, QStringLiteral("O XML guardado deste BP-e não é um BP-e (o documento é <%1>). Peça "
                                                  "ao suporte do sistema emissor para recuperar o XML autorizado.")
                                       .arg(m.Raiz)});
        return;
    }
    const QString id = AtributoId(mensagem, m.Elementos[0]);
    // The Id is "BPe" followed by the key, so the prefix is dropped before comparing.
    const QString chaveXml = id.startsWith(u"BPe") ? id.mid(3) : id;
    // The same first 43 characters with another last one: only the check digit is wrong.
    const bool soDigito = chaveXml.size() == 44 && chaveXml.left(43) == b.Chave.Chave.left(43);
    // Suppose the stored key ends in 5 and the Id's key ends in 7, with the same first 43
    // characters: that is reported as a wrong check digit, not as another key. The digit finding
    // also covers an Id equal to the stored key whose own check digit does not verify.
    if (chaveXml != b.Chave.Chave && !soDigito)
        b.Defeitos.push_back(
            {TGravidade::Erro,
             QStringLiteral("A chave de acesso escrita no XML (%1) é diferente da chave deste BP-e. Peça ao suporte "
                            "do sistema emissor para corrigir: o contador receberia um documento com outra chave.")
                 .arg(chaveXml.isEmpty() ? QStringLiteral("vazia") : chaveXml)});
    else if (chaveXml != b.Chave.Chave || !LerChaveBPe(chaveXml).Valida)
        b.Defeitos.push_back(
            {TGravidade::Erro,
             QStringLiteral("A chave de acesso deste BP-e (%1) tem o dígito verificador errado. Peça ao suporte do "
                            "sistema emissor para corrigir a chave: a SEFAZ e o contador não a reconhecem.")
                 .arg(chaveXml)});
    const QString cnpj = CnpjDaChave(m.EmitCNPJ);
    // CNPJ() is characters 7-20 of the stored key.
    if (cnpj != b.Chave.CNPJ())
        b.Defeitos.push_back(
            {TGravidade::Erro,
             QStringLiteral("O CNPJ do emitente no XML (%1) é diferente do CNPJ da chave de acesso (%2). Peça ao "
                            "suporte do sistema emissor para corrigir o documento.")
                 .arg(m.EmitCNPJ, b.Chave.CNPJ())});
    const QString cUF = TextoDe(mensagem, m.Elementos[1]);
    // Padding makes a cUF of "5" compare equal to the key's "05".
    if (cUF.rightJustified(2, u'0') != b.Chave.UF())
        b.Defeitos.push_back(
            {TGravidade::Erro,
             QStringLiteral("O código do estado no XML (%1) é diferente do estado da chave de acesso (%2). Peça ao "
                            "suporte do sistema emissor para corrigir o documento.")
                 .arg(cUF.isEmpty() ? QStringLiteral("vazio") : cUF, b.Chave.UF())});
    // Only emissions in 2026 or later are checked for the IBSCBS group; earlier ones never set
    // SemIbsCbs.
    if (b.Emissao.date().year() >= 2026)
        b.SemIbsCbs = !m.Elementos[2].Achado();
}

// Copies the ticket's key, série, number, dates and situation into a finding, so each finding of
// the same ticket shows the same columns.
TAchado Achado(const TBilhete &b, TGravidade g, TVerificacao v, const QString &texto)
{
    TAchado a;
    a.Gravidade = g;
    a.Verificacao = v;
    a.ChaveAcesso = b.Chave.Chave;
    a.Serie = b.Chave.Serie();
    a.Numero = b.Chave.Numero();
    a.Emissao = b.Emissao;
    a.Embarque = b.Embarque;
    a.Situacao = b.Situacao;
    a.Texto = texto;
    return a;
}

// Adds at most one finding per ticket about its authorisation, choosing between the cases in the
// order below.
void Autorizacao(const TBilhete &b, const QDateTime &agora, QList<TAchado> &out)
{
    if (b.Autorizado) {
        // A contingency ticket (tpEmis '2') is late when its code is 150, or when it was received
        // more than 24 hours after emission. For example, emitted on 10/03 at 08:00 and received
        // on 11/03 at 09:00 is 25 hours, so it gets a warning.
        if (b.Chave.Contingencia()
            && (b.CStat == u"150" || (b.Recebimento.isValid() && b.Recebimento > b.Emissao.addSecs(24 * 3600))))
            out << Achado(b, TGravidade::Atencao, TVerificacao::ContingenciaForaDoPrazo,
                          QStringLiteral("Este BP-e emitido em contingência foi autorizado mais de 24 horas depois "
                                         "da emissão (autorizado fora de prazo). Ele vale, mas guarde o motivo do "
                                         "atraso caso a SEFAZ pergunte."));
        return;
    }
    // Accepted, but its answer cannot be read: a broken document, not a missing authorisation.
    if (b.RespostaIlegivel) {
        out << Achado(b, TGravidade::Erro, TVerificacao::DocumentoComDefeito,
                      QStringLiteral("A resposta da SEFAZ guardada para este BP-e está vazia ou danificada. Consulte o "
                                     "BP-e no portal da SEFAZ e peça ao suporte do sistema emissor para recuperar o "
                                     "protocolo de autorização."));
        return;
    }
    const QDateTime prazo = b.Emissao.addSecs(24 * 3600);
    // For a ticket emitted on 10/03 at 08:00, the deadline is 11/03 at 08:00. A check at 07:00
    // that day gives this warning with that deadline; a check at 09:00 falls through to the error
    // below.
    if (b.Chave.Contingencia() && agora <= prazo) {
        out << Achado(b, TGravidade::Atencao, TVerificacao::ContingenciaPendente,
                      QStringLiteral("Este BP-e foi emitido em contingência e ainda não foi autorizado. Transmita-o "
                                     "até %1 (24 horas depois da emissão) para não ficar fora do prazo.")
                          .arg(DataHora(prazo)));
        return;
    }
    // Reached by tickets that are neither in contingency nor authorised, and by contingency
    // tickets past the 24-hour deadline; the text depends on which.
    out << Achado(b, TGravidade::Erro, TVerificacao::SemAutorizacao,
                  b.Chave.Contingencia()
                      ? QStringLiteral("Este BP-e foi emitido em contingência há mais de 24 horas e ainda não foi "
                                       "autorizado. Transmita-o já: a SEFAZ ainda o autoriza fora de prazo. Sem "
                                       "autorização ele não tem valor fiscal.")
                      : QStringLiteral("Este BP-e não tem autorização da SEFAZ: nenhuma transmissão aceita traz o "
                                       "protocolo dele. Transmita-o de novo ou procure o suporte do sistema emissor "
                                       "antes de enviar o mês ao contador."));
}

void Eventos(const TBilhete &b, QList<TAchado> &out)
{
    // Records whether any accepted event of each type exists, for the situation checks after the
    // loop.
    bool cancelamento = false, naoEmbarque = false;
    for (const auto &[tipo, registro] : b.Eventos) {
        if (tipo == u"CANCELAMENTO") {
            cancelamento = true;
            // Only applies when the ticket is not in contingency and the boarding time is known.
            if (!b.Chave.Contingencia() && b.Embarque.isValid() && registro > b.Embarque)
                out << Achado(b, TGravidade::Atencao, TVerificacao::CancelamentoAposEmbarque,
                              QStringLiteral("O cancelamento foi registrado em %1, depois do embarque (%2). A SEFAZ "
                                             "pode não aceitar cancelamento depois do embarque: confirme na consulta "
                                             "do BP-e se ele está mesmo cancelado.")
                                  .arg(DataHora(registro), DataHora(b.Embarque)));
        } else if (tipo == u"NAO_EMBARQUE") {
            naoEmbarque = true;
            // The event must fall between boarding and 24 hours after it. For example, with
            // boarding on 10/03 at 20:00, a registration on 12/03 at 08:00 is after 11/03 at 20:00
            // and gets the second warning.
            if (b.Embarque.isValid() && registro < b.Embarque)
                out << Achado(b, TGravidade::Atencao, TVerificacao::NaoEmbarqueForaDoPrazo,
                              QStringLiteral("O não embarque foi registrado em %1, antes do embarque (%2). A SEFAZ "
                                             "recusa o não embarque antes do embarque: confirme na consulta do BP-e "
                                             "se o evento foi aceito.")
                                  .arg(DataHora(registro), DataHora(b.Embarque)));
            else if (b.Embarque.isValid() && registro > b.Embarque.addSecs(24 * 3600))
                out << Achado(b, TGravidade::Atencao, TVerificacao::NaoEmbarqueForaDoPrazo,
                              QStringLiteral("O não embarque foi registrado em %1, mais de 24 horas depois do "
                                             "embarque (%2). A SEFAZ recusa o evento fora desse prazo: confirme na "
                                             "consulta do BP-e se ele foi aceito.")
                                  .arg(DataHora(registro), DataHora(b.Embarque)));
        }
    }
    // A situation with no matching accepted event gives an error. The event's own date does not
    // matter here.
    if (b.Situacao == u"CANCELADO" && !cancelamento)
        out << Achado(b, TGravidade::Erro, TVerificacao::SituacaoSemEvento,
                      QStringLiteral("O BP-e está como cancelado, mas não há evento de cancelamento aceito pela SEFAZ. "
                                     "Para o fisco ele continua válido: registre o cancelamento ou corrija a situação "
                                     "no sistema emissor."));
    if (b.Situacao == u"NAO_EMBARQUE" && !naoEmbarque)
        out << Achado(b, TGravidade::Erro, TVerificacao::SituacaoSemEvento,
                      QStringLiteral("O BP-e está como não embarque, mas não há evento de não embarque aceito pela "
                                     "SEFAZ. Registre o evento ou corrija a situação no sistema emissor."));
    // TemSubstituto comes from the first statement: false only when no ticket names this one as
    // the one it substitutes.
    if (b.Situacao == u"SUBSTITUIDO" && !b.TemSubstituto)
        out << Achado(b, TGravidade::Erro, TVerificacao::SituacaoSemEvento,
                      QStringLiteral("O BP-e está como substituído, mas nenhum BP-e o substitui. Verifique no sistema "
                                     "emissor qual BP-e o substituiu."));
    // False only when this ticket names, or is marked as, a substitution and the ticket it points
    // to does not exist.
    if (!b.TemSubstituido)
        out << Achado(b, TGravidade::Erro, TVerificacao::SituacaoSemEvento,
                      QStringLiteral("Este BP-e substitui outro que não foi encontrado. Verifique no sistema emissor "
                                     "qual BP-e ele substituiu."));
}

void Documento(const TBilhete &b, int quantosTM, QList<TAchado> &out)
{
    // Each defect LerTransacao recorded becomes its own finding.
    for (const TDefeito &d : b.Defeitos)
        out << Achado(b, d.Gravidade, TVerificacao::DocumentoComDefeito, d.Texto);
    // quantosTM is the count over every ticket read, so each TM finding quotes the same total.
    if (b.BPeTM)
        out << Achado(b, TGravidade::Atencao, TVerificacao::DocumentoComDefeito,
                      QStringLiteral("Este documento é um BP-e TM (transporte metropolitano ou semiurbano; %1 no "
                                     "período), que o relatório e a exportação não leem. Entregue estes documentos ao "
                                     "contador por outro meio.")
                          .arg(quantosTM));
    // A 2026 emission gives Informação; a later one gives Atenção.
    if (b.SemIbsCbs)
        out << Achado(b, b.Emissao.date().year() == 2026 ? TGravidade::Informacao : TGravidade::Atencao,
                      TVerificacao::IbsCbsAusente,
                      b.Emissao.date().year() == 2026
                          ? QStringLiteral("O BP-e não traz o grupo de IBS/CBS, exigido a partir de 2026. Em 2026 a "
                                           "falta ainda não gera multa, mas peça ao suporte do sistema emissor para "
                                           "incluir o grupo nos próximos BP-e.")
                          : QStringLiteral("O BP-e não traz o grupo de IBS/CBS, exigido a partir de 2026. Peça ao "
                                           "suporte do sistema emissor para incluir o grupo nos BP-e."));
}

// Per company, state and série: the numbers skipped between the lowest and the highest of the
// period, as ranges, and a number under two keys.
void Numeracao(const std::vector<TBilhete> &bilhetes, QList<TAchado> &out)
{
    // Groups are keyed "CNPJ|UF|série". Keys that are not 44 characters long are left out, because
    // their parts would be read from the wrong places.
    QMap<QString, std::vector<const TBilhete *>> grupos;
    for (const TBilhete &b : bilhetes)
        if (b.Chave.Chave.size() == 44)
            grupos[b.Chave.CNPJ() + u'|' + b.Chave.UF() + u'|' + b.Chave.Serie()].push_back(&b);
    for (auto &lista : grupos) {
        // The numbers are 9 characters cut from the key, so text order matches numeric order for
        // digits. The key breaks ties, which keeps identical keys next to each other.
        std::sort(lista.begin(), lista.end(), [](const TBilhete *a, const TBilhete *b) {
            return std::pair(a->Chave.Numero(), a->Chave.Chave) < std::pair(b->Chave.Numero(), b->Chave.Chave);
        });
        // i jumps from the start of one run of equal numbers to the start of the next.
        for (size_t i = 0; i < lista.size();) {
            // The run of keys with this number.
            size_t fim = i + 1;
            while (fim < lista.size() && lista[fim]->Chave.Numero() == lista[i]->Chave.Numero())
                ++fim;
            // Repeated only when some key in the run differs from the first. The same key
            // appearing twice in a run is not a repeat.
            bool repetido = false;
            for (size_t j = i + 1; j < fim; ++j)
                repetido = repetido || lista[j]->Chave.Chave != lista[i]->Chave.Chave;
            // Every ticket in the run gets its own finding, so each key involved is listed.
            if (repetido)
                for (size_t j = i; j < fim; ++j)
                    out << Achado(*lista[j], TGravidade::Erro, TVerificacao::Numeracao,
                                  QStringLiteral("O número %1 da série %2 foi usado em mais de uma chave de acesso. "
                                                 "Verifique com o suporte do sistema emissor qual BP-e vale: um "
                                                 "número não pode ser usado duas vezes.")
                                      .arg(lista[j]->Chave.Numero(), lista[j]->Chave.Serie()));
            // Compares the first ticket of this run with the first ticket of the next. For
            // example, numbers 100 and 103 give "000000101–000000102", and numbers 100 and 102
            // give the single "000000101". The gap finding has no key, and it takes the earlier
            // ticket's emission date for sorting.
            if (fim < lista.size()) {
                const TBilhete &antes = *lista[i];
                const TBilhete &b = *lista[fim];
                const qint64 n0 = antes.Chave.Numero().toLongLong();
                const qint64 n1 = b.Chave.Numero().toLongLong();
                if (n1 > n0 + 1) {
                    const QString de = QString::number(n0 + 1).rightJustified(9, u'0');
                    const QString ate = QString::number(n1 - 1).rightJustified(9, u'0');
                    TAchado a;
                    a.Gravidade = TGravidade::Informacao;
                    a.Verificacao = TVerificacao::Numeracao;
                    a.Serie = b.Chave.Serie();
                    a.Numero = n1 == n0 + 2 ? de : de + u'\u2013' + ate;
                    a.Emissao = antes.Emissao;
                    a.Texto = (n1 == n0 + 2
                                   ? QStringLiteral("Falta o número %1 da série %2").arg(de, a.Serie)
                                   : QStringLiteral("Faltam os números %1 a %2 da série %3").arg(de, ate, a.Serie))
                              + QStringLiteral(" (CNPJ %1, estado %2) entre os BP-e emitidos no período. O BP-e não "
                                               "tem inutilização de numeração: verifique no sistema emissor por que "
                                               "os números foram pulados e guarde a explicação para o contador.")
                                    .arg(b.Chave.CNPJ(), b.Chave.UF());
                    out << a;
                }
            }
            i = fim;
        }
    }
}

// The tickets emitted in the period of `params`, with their accepted transmissions (each read
// once, its message and answer not kept) and their accepted events: three statements on one
// session.
std::vector<TBilhete> LerBilhetes(TKvZConnection &conexao, const TConferenciaParams &params)
{
    std::vector<TBilhete> bilhetes;
    // One key id can belong to more than one ticket row, so each transaction and event is applied
    // to every ticket of its key.
    QHash<qint64, std::vector<size_t>> porChave; // ChaveAcesso_Id: the tickets of the key
    {
        TKvQuery q(&conexao);
        Abrir(q, params,
              QStringLiteral("SELECT BPe.ChaveAcesso_Id, BPe.DataHoraEmissao, BPe.DataHoraEmbarque, BPe.Situacao, "
                             "BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) AS Chave, "
                             "IF(BPe.Situacao = \"SUBSTITUIDO\", EXISTS(SELECT 1 FROM BPe.BPe Novo "
                             "WHERE Novo.BPESubstituido_Id = BPe.Id), 1) AS TemSubstituto, "
                             "IF(BPe.TipoSubstituicao IS NULL AND BPe.BPESubstituido_Id IS NULL, 1, "
                             "EXISTS(SELECT 1 FROM BPe.BPe Original WHERE Original.Id = BPe.BPESubstituido_Id)) "
                             "AS TemSubstituido ")
                  + kDosBilhetes + Filtro(params),
              [&](const TKvDataSet &r) {
                  TBilhete b;
                  b.ChaveId = r.FieldByName(QStringLiteral("ChaveAcesso_Id")).AsInteger();
                  b.Chave = LerChaveBPe(r.FieldByName(QStringLiteral("Chave")).AsString());
                  b.Emissao = r.FieldByName(QStringLiteral("DataHoraEmissao")).AsDateTime();
                  const TKvField &embarque = r.FieldByName(QStringLiteral("DataHoraEmbarque"));
                  if (!embarque.IsNull())
                      b.Embarque = embarque.AsDateTime();
                  b.Situacao = r.FieldByName(QStringLiteral("Situacao")).AsString();
                  b.TemSubstituto = r.FieldByName(QStringLiteral("TemSubstituto")).AsInteger() != 0;
                  b.TemSubstituido = r.FieldByName(QStringLiteral("TemSubstituido")).AsInteger() != 0;
                  // The index is taken before push_back, so it is the new ticket's position in
                  // bilhetes.
                  porChave[b.ChaveId].push_back(bilhetes.size());
                  bilhetes.push_back(std::move(b));
              });
    }
    // With no tickets, the other two statements are not run.
    if (bilhetes.empty())
        return bilhetes;
    {
        // Each accepted transmission read once, its message and answer not kept.
        TKvQuery q(&conexao);
        // Rows come in Transacao.Id order, which is what lets LerTransacao keep the first
        // authorising answer.
        Abrir(q, params,
              QStringLiteral("SELECT BPe.ChaveAcesso_Id, Transacao.Mensagem, Transacao.RetornoWebService ")
                  + kDosBilhetes
                  + QStringLiteral("JOIN BPe.Transacao ON Transacao.ChaveAcesso_Id = BPe.ChaveAcesso_Id "
                                   "AND Transacao.Tipo = \"BPE\" AND Transacao.Sucesso = 1 ")
                  + Filtro(params) + QStringLiteral("ORDER BY Transacao.Id"),
              [&](const TKvDataSet &r) {
                  const auto it = porChave.constFind(r.FieldByName(QStringLiteral("ChaveAcesso_Id")).AsInteger());
                  // Rows whose key id did not come back from the first statement are skipped.
                  if (it == porChave.constEnd())
                      return;
                  const QString mensagem = r.FieldByName(QStringLiteral("Mensagem")).AsString();
                  const QString resposta = r.FieldByName(QStringLiteral("RetornoWebService")).AsString();
                  for (size_t i : *it)
                      LerTransacao(bilhetes[i], mensagem, resposta);
              });
    }
    {
        // Accepted events at any date: a January cancellation cancels a December ticket.
        TKvQuery q(&conexao);
        // DISTINCT drops repeated rows of the same key, event type and registration time.
        Abrir(
            q, params,
            QStringLiteral("SELECT DISTINCT Evento.ChaveAcesso_Id, Evento.TipoEvento, Evento.DataHoraRegistro ")
                + kDosBilhetes
                + QStringLiteral("JOIN BPe.Evento ON Evento.ChaveAcesso_Id = BPe.ChaveAcesso_Id "
                                 "JOIN BPe.Transacao ON Transacao.Id = Evento.Transacao_Id AND Transacao.Sucesso = 1 ")
                + Filtro(params),
            [&](const TKvDataSet &r) {
                const auto it = porChave.constFind(r.FieldByName(QStringLiteral("ChaveAcesso_Id")).AsInteger());
                if (it == porChave.constEnd())
                    return;
                for (size_t i : *it)
                    bilhetes[i].Eventos.emplace_back(r.FieldByName(QStringLiteral("TipoEvento")).AsString(),
                                                     r.FieldByName(QStringLiteral("DataHoraRegistro")).AsDateTime());
            });
    }

    return bilhetes;
}

} // namespace

// The text of the Gravidade column; a value outside the enum gives empty text.
QString GravidadeTexto(TGravidade g)
{
    switch (g) {
    case TGravidade::Erro: return QStringLiteral("Erro");
    case TGravidade::Atencao: return QStringLiteral("Atenção");
    case TGravidade::Informacao: return QStringLiteral("Informação");
    }
    return QString();
}

// The text of the Verificação column; a value outside the enum gives empty text.
QString VerificacaoNome(TVerificacao v)
{
    switch (v) {
    case TVerificacao::SemAutorizacao: return QStringLiteral("BP-e sem autorização");
    case TVerificacao::ContingenciaForaDoPrazo: return QStringLiteral("Contingência fora do prazo");
    case TVerificacao::ContingenciaPendente: return QStringLiteral("Contingência a transmitir");
    case TVerificacao::Numeracao: return QStringLiteral("Numeração");
    case TVerificacao::CancelamentoAposEmbarque: return QStringLiteral("Cancelamento após o embarque");
    case TVerificacao::NaoEmbarqueForaDoPrazo: return QStringLiteral("Não embarque fora do prazo");
    case TVerificacao::SituacaoSemEvento: return QStringLiteral("Situação sem evento");
    case TVerificacao::DocumentoComDefeito: return QStringLiteral("Documento com defeito");
    case TVerificacao::IbsCbsAusente: return QStringLiteral("IBS/CBS ausente");
    }
    return QString();
}

// True when at least one finding is an Erro; an empty list gives false.
bool HaErro(const QList<TAchado> &achados)
{
    return std::any_of(achados.begin(), achados.end(),
                       [](const TAchado &a) { return a.Gravidade == TGravidade::Erro; });
}

QList<TAchado> RunConferencia(TKvZConnection &conexao, const TConferenciaParams &params, const QDateTime &agora)
{
    // Each part of the period holds its own tickets with their transmissions and events, so the
    // parts are read at once on sessions of their own and put together in order.
    std::vector<TBilhete> bilhetes;
    // Stays false when only one session is asked for, when the main connection is not connected,
    // or when the split yields a single session. In those cases the whole period is read on the
    // main connection.
    bool lidos = false;
    if (params.Conexoes > 1 && conexao.Connected()) {
        TKvPartedRead::TOptions options;
        options.Main = &conexao;
        options.Sessoes = params.Conexoes;
        options.Inicial = params.DataInicial;
        options.Final = params.DataFinal;
        TKvPartedRead leitura(options);
        if (leitura.Sessoes() > 1) {
            std::vector<std::vector<TBilhete>> partes(leitura.Partes().size());
            // Each part writes only its own slot of partes, by its index.
            leitura.Start([&partes, &params](TKvZConnection &sessao, const TPeriodPart &parte, size_t i) {
                TConferenciaParams p = params;
                p.DataInicial = parte.Inicial;
                p.DataFinal = parte.Final;
                partes[i] = LerBilhetes(sessao, p);
            });
            // Parts are waited for in index order and appended in that order. Each slot is emptied
            // right after its tickets are moved out.
            for (size_t i = 0; i < partes.size(); ++i) {
                leitura.Wait(i, [] {});
                std::move(partes[i].begin(), partes[i].end(), std::back_inserter(bilhetes));
                partes[i] = {};
            }
            lidos = true;
        }
    }
    if (!lidos)
        bilhetes = LerBilhetes(conexao, params);

    // Counted before the checks, because every TM finding quotes the total.
    const int quantosTM = int(
        std::count_if(bilhetes.begin(), bilhetes.end(), [](const TBilhete &b) { return b.BPeTM; }));
    QList<TAchado> achados;
    for (const TBilhete &b : bilhetes) {
        Autorizacao(b, agora, achados);
        Eventos(b, achados);
        Documento(b, quantosTM, achados);
    }
    // Numeracao runs after the per-ticket checks, over all tickets at once, so gaps and repeats
    // that span two parts of the period are found.
    Numeracao(bilhetes, achados);
    // The check is compared by its enum value. A stable sort keeps the insertion order of findings
    // whose tuples are equal.
    std::stable_sort(achados.begin(), achados.end(), [](const TAchado &a, const TAchado &b) {
        return std::tuple(int(a.Verificacao), a.Emissao, a.ChaveAcesso, a.Numero)
               < std::tuple(int(b.Verificacao), b.Emissao, b.ChaveAcesso, b.Numero);
    });
    return achados;
}
