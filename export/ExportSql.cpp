/*
 * Builds the SQL text of the three export runs: cancellation events by the date they were
 * registered, tickets in the authorized family by emission date, and all tickets by boarding date.
 * Each function joins its fixed select-list lines, shared join lines from SqlLines, a period
 * filter on the run's own date column, the optional access-key filter and the company/state
 * filter, and ends with an ORDER BY that keeps each company's and state's rows together. Only the
 * period is put into the text here; the access key is left as the &ChaveAcesso parameter, and
 * SqlCompanyStateFilter is handed the same '&' marker.
 */
#include "export/ExportSql.h"

#include "fiscal/SqlPieces.h"

// The statements are laid out one clause per line, as the server receives them.
// clang-format off

// Each piece stands on its own line, exactly as it goes into the statement.

namespace {

// Shared by all three statements: when &ChaveAcesso is NULL every row passes, otherwise only the
// ticket whose key built by ChaveAcessoMontar equals it.
const QString kFiltroChaveAcesso =
    QStringLiteral("  AND (&ChaveAcesso IS NULL OR BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) = &ChaveAcesso) ");

} // namespace

// One row per CANCELAMENTO event whose ticket is now CANCELADO and whose registration falls in the
// period. Both months are returned so the cancellation run can tell a cancellation in the month of
// emission from a later one. The two subqueries fetch the ticket's authorized message and the
// server's answer from its successful BPE-type transaction with the same key. The event's own
// transaction supplies the cancellation message and answer.
QString SqlExportarCancelamentos(const QDate &inicial, const QDate &final_)
{
    // Rows come ordered by company, state, registration time, transaction and ticket, so one
    // company's files are written together.
    return QString()
        + QStringLiteral("SELECT   ChaveAcesso.CNPJ,")
        + QStringLiteral("   ChaveAcesso.IBGEUF,")
        + QStringLiteral("   MONTH(Evento.DataHoraRegistro) AS MesDeCancelamento,")
        + QStringLiteral("   MONTH(BPe.DataHoraEmissao) AS MesDeEmissao,")
        + QStringLiteral("   BPe.ChaveAcessoMontar(BPE.ChaveAcesso_Id) AS ChaveAcesso,")
        + QStringLiteral("   BPe.Situacao,")
        + QStringLiteral("   Transacao.Mensagem AS BPeCancelado_XML,")
        + QStringLiteral("   Transacao.RetornoWebService AS BPeCanceladoRetornoWebService_XML,")
        + QStringLiteral("  (SELECT Transacao.Mensagem FROM BPE.Transacao   WHERE Transacao.Tipo = \"BPE\"     AND Transacao.Sucesso = 1     AND Transacao.ChaveAcesso_Id = Evento.ChaveAcesso_Id) BPeAutorizado_XML,")
        + QStringLiteral("  (SELECT Transacao.RetornoWebService FROM BPE.Transacao   WHERE Transacao.Tipo = \"BPE\"     AND Transacao.Sucesso = 1     AND Transacao.ChaveAcesso_Id = Evento.ChaveAcesso_Id) BPeAutorizado_RetornoWebService_XML")
        + QStringLiteral(" FROM BPE.Evento")
        + QStringLiteral(" JOIN BPE.Transacao ON Transacao.Id = Evento.Transacao_Id")
        + SqlLines(kSqlEventoBPeJoins, QStringLiteral(" "))
        + SqlPeriodFilter(QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("Evento.DataHoraRegistro"), inicial, final_)
        + QStringLiteral("  AND Evento.TipoEvento = \"CANCELAMENTO\" ")
        + QStringLiteral("  AND BPe.Situacao = \"CANCELADO\" ")
        + kFiltroChaveAcesso
        + SqlCompanyStateFilter(QStringLiteral("  "), u'&')
        + QStringLiteral("ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF, Evento.DataHoraRegistro, Evento.Transacao_Id, BPe.Id");
}

// Tickets emitted in the period in one of the four listed states. IFNULL makes
// MesDeEmissaoBPeOriginal fall back to the ticket's own month when it replaced nothing, so an
// unreplaced ticket always compares as the same month. For a replacement, TemSubstituicao is 1 and
// the replaced ticket's message, answer and key come along: the key read from the message's
// infBPeSub/chBPe path, and also the one the database builds from the replaced row. The two EVENTO
// subqueries bring the successful event transaction for the same key.
QString SqlExportarPorEmissao(const QDate &inicial, const QDate &final_)
{
    return QString()
        + QStringLiteral("SELECT   ChaveAcesso.CNPJ,")
        + QStringLiteral("   ChaveAcesso.IBGEUF,")
        + QStringLiteral("   MONTH(BPe.DataHoraEmissao) AS MesDeEmissaoBPe,")
        + QStringLiteral("   IFNULL((SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal   WHERE BPeOriginal.Id = BPe.BPESubstituido_Id), MONTH(BPe.DataHoraEmissao)) AS MesDeEmissaoBPeOriginal,")
        + QStringLiteral("   BPe.ChaveAcessoMontar(BPE.ChaveAcesso_Id) AS ChaveAcesso,")
        + QStringLiteral("   BPe.Situacao,")
        + QStringLiteral("   Transacao.Mensagem AS BPeAutorizado_XML,")
        + QStringLiteral("   Transacao.RetornoWebService AS BPeRetornoWebService_XML,")
        + QStringLiteral("   IF(BPe.BPESubstituido_Id IS NULL, 0, 1) AS TemSubstituicao,")
        + QStringLiteral("   IF(BPe.BPESubstituido_Id IS NULL, NULL,   (SELECT Transacao.Mensagem FROM BPe.BPe BPeOriginal    JOIN BPe.Transacao ON Transacao.Id = BPeOriginal.Transacao_Id    WHERE BPeOriginal.Id = BPe.BPESubstituido_Id)) AS BPeOriginal_XML,")
        + QStringLiteral("   IF(BPe.BPESubstituido_Id IS NULL, NULL,   (SELECT Transacao.RetornoWebService FROM BPe.BPe BPeOriginal    JOIN BPe.Transacao ON Transacao.Id = BPeOriginal.Transacao_Id    WHERE BPeOriginal.Id = BPe.BPESubstituido_Id)) AS BPeOriginalRetornoWebService_XML,")
        + QStringLiteral("   IF(BPe.BPESubstituido_Id IS NULL, NULL,     CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/infBPeSub/chBPe\") USING UTF8)) AS BPeOriginal_ChaveAcesso,")
        + QStringLiteral("   (SELECT TransacaoEvento.Mensagem FROM BPE.Transacao TransacaoEvento    WHERE TransacaoEvento.Tipo = \"EVENTO\"    AND TransacaoEvento.Sucesso = 1    AND TransacaoEvento.ChaveAcesso_Id = BPE.Transacao.ChaveAcesso_Id) BPeEvento_XML,")
        + QStringLiteral("   (SELECT TransacaoEvento.RetornoWebService FROM BPE.Transacao TransacaoEvento    WHERE TransacaoEvento.Tipo = \"EVENTO\"    AND TransacaoEvento.Sucesso = 1    AND TransacaoEvento.ChaveAcesso_Id = BPE.Transacao.ChaveAcesso_Id) BPeEvento_RetornoWebService_XML")
        // The replaced ticket's own key, for replacements whose message has no readable infBPeSub key.
        + QStringLiteral(",   IF(BPe.BPESubstituido_Id IS NULL, NULL,     BPe.ChaveAcessoMontar((SELECT BPeOriginal.ChaveAcesso_Id FROM BPe.BPe BPeOriginal    WHERE BPeOriginal.Id = BPe.BPESubstituido_Id))) AS BPeOriginal_ChaveAcessoMontada")
        + SqlLines(kSqlBPeJoins, QStringLiteral(" "))
        + SqlPeriodFilter(QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("BPe.DataHoraEmissao"), inicial, final_)
        + QStringLiteral("  AND BPe.Situacao IN (\"AUTORIZADO\", \"SUBSTITUIDO\", \"NAO_EMBARQUE\", \"ALTERACAO_POLTRONA\") ")
        + kFiltroChaveAcesso
        + SqlCompanyStateFilter(QStringLiteral("  "), u'&')
        + QStringLiteral("ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF, BPe.DataHoraEmissao, BPe.Id");
}

// Every situation is selected here, filtered only by boarding date; TipoBPeSubstituicao is 1 when
// BPe.TipoSubstituicao is set, and the boarding run uses it to split authorized tickets that are
// replacements from plain ones.
QString SqlExportarPorEmbarque(const QDate &inicial, const QDate &final_)
{
    return QString()
        + QStringLiteral("SELECT   ChaveAcesso.CNPJ,")
        + QStringLiteral("   ChaveAcesso.IBGEUF,")
        + QStringLiteral("   BPe.ChaveAcessoMontar(BPE.ChaveAcesso_Id) AS ChaveAcesso,")
        + QStringLiteral("   BPe.Situacao,")
        + QStringLiteral("   Transacao.Mensagem AS BPeAutorizado_XML,")
        + QStringLiteral("   Transacao.RetornoWebService AS BPeRetornoWebService_XML,")
        + QStringLiteral("   NOT BPe.TipoSubstituicao IS NULL AS TipoBPeSubstituicao,")
        + QStringLiteral("   (SELECT TransacaoEvento.Mensagem FROM BPE.Transacao TransacaoEvento    WHERE TransacaoEvento.Tipo = \"EVENTO\"    AND TransacaoEvento.Sucesso = 1    AND TransacaoEvento.ChaveAcesso_Id = BPE.Transacao.ChaveAcesso_Id) BPeEvento_XML,")
        + QStringLiteral("   (SELECT TransacaoEvento.RetornoWebService FROM BPE.Transacao TransacaoEvento    WHERE TransacaoEvento.Tipo = \"EVENTO\"    AND TransacaoEvento.Sucesso = 1    AND TransacaoEvento.ChaveAcesso_Id = BPE.Transacao.ChaveAcesso_Id) BPeEvento_RetornoWebService_XML")
        + SqlLines(kSqlBPeJoins, QStringLiteral(" "))
        + SqlPeriodFilter(QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("BPe.DataHoraEmbarque"), inicial, final_)
        + kFiltroChaveAcesso
        + SqlCompanyStateFilter(QStringLiteral("  "), u'&')
        + QStringLiteral("ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF, BPe.DataHoraEmbarque, BPe.Id");
}
// clang-format on
