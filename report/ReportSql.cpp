/*
 * Builds the report's SQL text from fixed pieces. Each statement selects the common ticket columns
 * and a few event and original-ticket columns, then adds the sale and route joins, the period and
 * the filters. The issue-date and cancellation statements wrap this in a derived table named
 * Consulta whose ORDER BY is held by a LIMIT. TValoresDaMensagem decides whether the server
 * extracts every value from the message, or whether only the message and the key columns are
 * selected for the program to parse, with the order columns repeated as OrdemN aliases for an
 * outer sort. Filters appear as &name placeholders.
 */
#include "report/ReportSql.h"

#include "fiscal/SqlPieces.h"

// The statements are laid out one clause per line, as the server receives them.
// clang-format off

// Each piece stands on its own line, exactly as it goes into the statement.

namespace {

// MariaDB and MySQL 8 drop the ORDER BY of a derived table without a LIMIT; with the largest
// LIMIT the server keeps it, and the rows come back by company, state and date.
const QString kKeepOrder = QStringLiteral("LIMIT 18446744073709551615 ");
// A ticket whose first transmission was refused has more than one "BPE" transaction; only the
// accepted one carries the ticket's amounts, and the others would count the ticket again.
const QString kOnlyAccepted = QStringLiteral("    AND Transacao.Sucesso = 1 ");

// The ticket's sale, its issuing agency and its route's two states.
const QStringList kRotaJoins = {
    QStringLiteral("LEFT JOIN VendaItemBPe ON VendaItemBPe.ChaveAcesso = BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id)"),
    QStringLiteral("LEFT JOIN Pakto.MSGPA50 Passagem ON Passagem.Id = VendaItemBPe.MSGPA50_Id"),
    QStringLiteral("LEFT JOIN Seccionamento ON Seccionamento.Codigo = Passagem.CodAgExt"),
    QStringLiteral("JOIN Seccionamento AS SeccOrigem ON SeccOrigem.Codigo = Passagem.CodOrig"),
    QStringLiteral("JOIN Seccionamento AS SeccDestino ON SeccDestino.Codigo = Passagem.CodDes"),
    QStringLiteral("JOIN Localidade AS LocalidadeOrigem ON LocalidadeOrigem.Id = SeccOrigem.Localidade_Id"),
    QStringLiteral("JOIN Localidade AS LocalidadeDestino ON LocalidadeDestino.Id = SeccDestino.Localidade_Id"),
    QStringLiteral("JOIN UF AS UFOrigem ON UFOrigem.Id = LocalidadeOrigem.UF_Id"),
    QStringLiteral("JOIN UF AS UFDestino ON UFDestino.Id = LocalidadeDestino.UF_Id"),
};

// The optional company, state and agency filters.
QString FiltrosEmpresa(const QString &indent)
{
    // The agency test reads Seccionamento.Codigo, so every statement using it must join
    // Seccionamento, as kRotaJoins does.
    return SqlCompanyStateFilter(indent, u'&') + indent
           + QStringLiteral("AND (&AgenciaEmitenteCodigo IS NULL OR Seccionamento.Codigo = &AgenciaEmitenteCodigo) ");
}

// Only routes that begin and end in the state &UFSigla_RO, when given.
QString FiltroRondonia(const QString &indent)
{
    // Both route ends must be in the given state; when &UFSigla_RO is NULL both halves are true
    // and every route passes.
    return indent
           + QStringLiteral("AND ((&UFSigla_RO IS NULL OR UFOrigem.Sigla = &UFSigla_RO) AND (&UFSigla_RO IS NULL OR UFDestino.Sigla = &UFSigla_RO)) ");
}

// What ends every order: a row is a ticket with one of its sales (a ticket sold twice comes
// twice), so rows of the same second keep one order however the period is split.
const QStringList kDesempateColunas = {QStringLiteral("BPe.Id"), QStringLiteral("Passagem.Id")};
// The joined form is used only by the boarding statement's plain ORDER BY; the other statements
// take the list.
const QString kDesempate = kDesempateColunas.join(QStringLiteral(", "));
// An event's row: a ticket may have more than one cancellation stored.
const QStringList kDesempateEventoColunas =
    QStringList{QStringLiteral("Evento.Transacao_Id"), QStringLiteral("Transacao.Id")} + kDesempateColunas;
// The event and transaction ids come before the ticket and sale ids, so several cancellations of
// one ticket at the same instant always sort the same way.
const QString kDesempateEvento = kDesempateEventoColunas.join(QStringLiteral(", "));

// The columns of the derived table's order, selected under names of their own when the program
// reads the message: a derived table that holds the messages is kept by the server on disk,
// where its rows do not keep the order they were written in, so the outer query sorts again.
QStringList ColunasDeOrdem(const QString &dateColumn, const QStringList &desempate)
{
    // CNPJ, state, the date column, then the tie-breakers: five columns (Ordem1 to Ordem5) for the
    // issue-date statements, seven for the cancellations.
    return QStringList{QStringLiteral("ChaveAcesso.CNPJ"), QStringLiteral("ChaveAcesso.IBGEUF"), dateColumn} + desempate;
}

QString SelecaoDaOrdem(TValoresDaMensagem valores, const QString &dateColumn, const QStringList &desempate)
{
    // When the server reads the values, no order columns are added, and FimDaConsulta adds no
    // outer ORDER BY either.
    if (valores == TValoresDaMensagem::Servidor)
        return QString();
    QString out;
    const QStringList colunas = ColunasDeOrdem(dateColumn, desempate);
    for (qsizetype i = 0; i < colunas.size(); ++i)
        out += QStringLiteral(", %1 AS Ordem%2").arg(colunas.at(i)).arg(i + 1);
    // The trailing space keeps the last alias apart from the clause that follows.
    return out + QStringLiteral(" ");
}

// The derived table's order and its end, then the tax situation filter on its column (or, when
// the program reads the messages, the same order again outside).
QString FimDaConsulta(const QString &dateColumn, TValoresDaMensagem valores,
                      const QStringList &desempate = kDesempateColunas)
{
    // The ORDER BY closes the inner SELECT and the ")" ends the derived table, so callers open it
    // with "SELECT Consulta.* FROM (". WHERE TRUE lets every following condition start with AND.
    QString fim = QStringLiteral("  ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF, ") + dateColumn + QStringLiteral(", ")
           + desempate.join(QStringLiteral(", ")) + QStringLiteral(" ")
           + kKeepOrder + QStringLiteral(") AS Consulta ")
           + QStringLiteral("WHERE TRUE ");
    if (valores == TValoresDaMensagem::Servidor)
        return fim + QStringLiteral("AND (&CSTBPe IS NULL OR Consulta.CSTBPe = &CSTBPe) ");
    QStringList ordem;
    // Rebuilds the same column list as SelecaoDaOrdem so the Ordem numbers match; both must be
    // given the same dateColumn and desempate.
    for (qsizetype i = 0; i < ColunasDeOrdem(dateColumn, desempate).size(); ++i)
        ordem << QStringLiteral("Consulta.Ordem%1").arg(i + 1);
    // The outer sort on the aliases restores the inner order, for example "ORDER BY
    // Consulta.Ordem1, …, Consulta.Ordem5" for the issue-date statements.
    return fim + QStringLiteral("ORDER BY ") + ordem.join(QStringLiteral(", ")) + QStringLiteral(" ");
}

// The ticket's series, number and route ends, read from the message source.
QString ColunasDaPassagem(const QString &source, const QString &indent)
{
    // Every line holds %1 for the message expression, and one arg call after joining fills all of
    // them. The same list therefore serves Transacao.Mensagem and the replaced ticket's (SELECT
    // BPeOriginal_XML). The number is left-padded with zeros to 10 characters, so 123 reads
    // 0000000123.
    static const QStringList columns = {
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/ide/serie\") USING UTF8) AS BPe_Serie,"),
        QStringLiteral("LPAD(CONVERT(ExtractValue(%1, \"/BPe/infBPe/ide/nBP\") USING UTF8), 10, \"0\") AS BPe_Numero,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/infPassagem/cLocOrig\") USING UTF8) AS LocOrig_Codigo,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/infPassagem/xLocOrig\") USING UTF8) AS LocOrig_Nome,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/infPassagem/cLocDest\") USING UTF8) AS LocDest_Codigo,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/infPassagem/xLocDest\") USING UTF8) AS LocDest_Nome,"),
    };
    return SqlLines(columns, indent).arg(source);
}

// The ticket's amounts, taxes and discount type, read from the message source.
QString ColunasDeValores(const QString &source, const QString &indent)
{
    // Amounts are cast to DECIMAL(10,3), default to 0 when absent and become floating point
    // through + 0E0. Valor_Total and ValorContabil read the same vBP element. The ICMS rate and
    // value are searched anywhere in the message. Every line ends in a comma, so the caller must
    // follow with another column.
    static const QStringList columns = {
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/Comp[tpComp=\\\"01\\\"]/vComp\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Tarifa,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/Comp[tpComp=\\\"02\\\"]/vComp\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Pedagio,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/Comp[tpComp=\\\"03\\\"]/vComp\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_TaxaEmbarque,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/Comp[tpComp=\\\"04\\\"]/vComp\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Seguro,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/Comp[tpComp=\\\"99\\\"]/vComp\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Outros,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/vBP\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Total,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/vDesconto\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Descontos,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/vPgto\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_Pago,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/vBP\") AS DECIMAL(10,3)), 0) + 0E0 AS ValorContabil,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/imp/ICMS//CST\") USING UTF8) AS CSTBPe,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/ICMS//vBC\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_BaseCalculo,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"//pICMS\") AS DECIMAL(10,3)), 0) + 0E0 AS ICMS_Percentual,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"//vICMS\") AS DECIMAL(10,3)), 0) + 0E0 AS ICMS_Valor,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/infValorBPe/tpDesconto\") USING UTF8) AS tpDesconto,"),
    };
    return SqlLines(columns, indent).arg(source);
}

// The IBS and CBS groups of the 2026 rules, read from the message source; older tickets have
// none, so a missing amount reads 0. Rates keep the four decimals the message gives them.
QString ColunasIbsCbs(const QString &source, const QString &indent)
{
    // Like the other lists, every line ends in a comma; in ColunasComuns this block is followed by
    // the event column the caller appends.
    static const QStringList columns = {
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/CST\") USING UTF8) AS IBSCBS_CST,"),
        QStringLiteral("CONVERT(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/cClassTrib\") USING UTF8) AS IBSCBS_cClassTrib,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/vBC\") AS DECIMAL(10,3)), 0) + 0E0 AS IBSCBS_BaseCalculo,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSUF/pIBSUF\") AS DECIMAL(10,4)), 0) + 0E0 AS IBSUF_Percentual,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSUF/vIBSUF\") AS DECIMAL(10,3)), 0) + 0E0 AS IBSUF_Valor,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSMun/pIBSMun\") AS DECIMAL(10,4)), 0) + 0E0 AS IBSMun_Percentual,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSMun/vIBSMun\") AS DECIMAL(10,3)), 0) + 0E0 AS IBSMun_Valor,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/vIBS\") AS DECIMAL(10,3)), 0) + 0E0 AS IBS_Valor,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/gCBS/pCBS\") AS DECIMAL(10,4)), 0) + 0E0 AS CBS_Percentual,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/IBSCBS/gIBSCBS/gCBS/vCBS\") AS DECIMAL(10,3)), 0) + 0E0 AS CBS_Valor,"),
        QStringLiteral("IFNULL(CAST(ExtractValue(%1, \"/BPe/infBPe/imp/vTotDFe\") AS DECIMAL(10,3)), 0) + 0E0 AS Valor_TotalDFe,"),
    };
    return SqlLines(columns, indent).arg(source);
}

QString ColunasComuns(bool incluirIbsCbs, TValoresDaMensagem valores)
{
    // In program mode only the id, the columns built outside the message and the message itself
    // are selected. Plan reads every other result field from Mensagem, and BPe_Id is what deferred
    // rows are fetched by.
    if (valores == TValoresDaMensagem::Programa)
        return QString()
            + QStringLiteral("  BPe.Id AS BPe_Id,")
            + QStringLiteral("   CONCAT(Seccionamento.Codigo, \" - \", Seccionamento.Nome) AS AgenciaEmitente,")
            + QStringLiteral("   DATE(BPe.DataHoraEmissao) AS DataDeEmissao,")
            + QStringLiteral("   DATE(BPe.DataHoraEmbarque) AS DataHoraEmbarque,")
            + QStringLiteral("   UFOrigem.Sigla AS UFOrigem,")
            + QStringLiteral("   UFDestino.Sigla AS UFDestino,")
            + QStringLiteral("   BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) AS BPe_ChaveAcesso,")
            + QStringLiteral("   IF(BPe.TipoSubstituicao IS NULL, \"BPe normal\", \"BPe substituição\") AS BPe_Tipo,")
            + QStringLiteral("   BPe.Situacao AS SEFAZ_Situacao,")
            + QStringLiteral("   Transacao.Mensagem AS Mensagem, ");
    // In server mode every message value is extracted here, under the result fields' own names,
    // and no message column is selected.
    return QString()
        + QStringLiteral("  BPe.Id AS BPe_Id,")
        + QStringLiteral("   CONCAT(Seccionamento.Codigo, \" - \", Seccionamento.Nome) AS AgenciaEmitente,")
        + QStringLiteral("   CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/emit/enderEmit/UF\") USING UTF8) AS UFDoEmitente,")
        + QStringLiteral("   DATE(BPe.DataHoraEmissao) AS DataDeEmissao,")
        + QStringLiteral("   DATE(BPe.DataHoraEmbarque) AS DataHoraEmbarque,")
        + ColunasDaPassagem(QStringLiteral("Transacao.Mensagem"), QStringLiteral("   "))
        + QStringLiteral("   UFOrigem.Sigla AS UFOrigem,")
        + QStringLiteral("   UFDestino.Sigla AS UFDestino,")
        + QStringLiteral("   BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) AS BPe_ChaveAcesso,")
        + QStringLiteral("   IF(BPe.TipoSubstituicao IS NULL, \"BPe normal\", \"BPe substituição\") AS BPe_Tipo,")
        + QStringLiteral("   BPe.Situacao AS SEFAZ_Situacao,")
        + ColunasDeValores(QStringLiteral("Transacao.Mensagem"), QStringLiteral("   "))
        + QStringLiteral("   CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/infValorBPe/xDesconto\") USING UTF8) AS xDesconto, ")
        + (incluirIbsCbs ? ColunasIbsCbs(QStringLiteral("Transacao.Mensagem"), QStringLiteral("   ")) : QString());
}

// Cancellation events registered in the period, joined to the ticket's accepted BPE transaction.
// dentroDoMes keeps either the events whose month equals the ticket's issue month or those whose
// month differs, so the two calls split the cancellations between them.
QString Cancelamentos(const QDate &inicial, const QDate &final_, bool dentroDoMes, bool incluirIbsCbs,
                      TValoresDaMensagem valores)
{
    // The derived table sorts by the event's registration time, not by the ticket's issue time.
    return QString()
        + QStringLiteral("SELECT Consulta.* FROM (   SELECT ")
        + ColunasComuns(incluirIbsCbs, valores)
        + QStringLiteral("    IF(MONTH(Evento.DataHoraRegistro) = MONTH(BPe.DataHoraEmissao), \"Dentro do mês\", \"Fora do mês\") AS EventoDentroForaMes, ")
        + QStringLiteral("    MONTH(BPe.DataHoraEmissao) AS BPe_MesDeEmissao, ")
        + QStringLiteral("   (SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal ")
        + (valores == TValoresDaMensagem::Servidor
               ? QStringLiteral("    WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) AS BPeOriginal_MesDeEmissao, ")
                     + QStringLiteral("    CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/infBPeSub/chBPe\") USING UTF8) AS BPeOriginal_ChaveAcesso ")
               : QStringLiteral("    WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) AS BPeOriginal_MesDeEmissao"))
        + SelecaoDaOrdem(valores, QStringLiteral("Evento.DataHoraRegistro"), kDesempateEventoColunas)
        + QStringLiteral("  FROM BPE.Evento ")
        + QStringLiteral("  JOIN BPE.Transacao ON Transacao.ChaveAcesso_Id = Evento.ChaveAcesso_Id ")
        + SqlLines(kSqlEventoBPeJoins, QStringLiteral("  "), QStringLiteral(" "))
        + SqlLines(kRotaJoins, QStringLiteral("  "), QStringLiteral(" "))
        + SqlPeriodFilter(QStringLiteral("  "), QStringLiteral("    "), QStringLiteral("Evento.DataHoraRegistro"), inicial, final_)
        + QStringLiteral("    AND Evento.TipoEvento = \"CANCELAMENTO\" ")
        + QStringLiteral("    AND BPe.Situacao = \"CANCELADO\" ")
        + QStringLiteral("    AND Transacao.Tipo = \"BPE\" ")
        + kOnlyAccepted
        + FiltrosEmpresa(QStringLiteral("    "))
        + FiltroRondonia(QStringLiteral("    "))
        + (dentroDoMes ? QStringLiteral("    AND MONTH(Evento.DataHoraRegistro) = MONTH(BPe.DataHoraEmissao) ")
                       : QStringLiteral("    AND MONTH(Evento.DataHoraRegistro) <> MONTH(BPe.DataHoraEmissao) "))
        + FimDaConsulta(QStringLiteral("Evento.DataHoraRegistro"), valores, kDesempateEventoColunas);
}

} // namespace

// Not wrapped in a derived table: it sorts directly by boarding time and the tie-breakers. In
// server mode its CST filter sits in the WHERE, on the extracted CST, rather than on Consulta.
QString SqlRelatorioPorEmbarque(const QDate &inicial, const QDate &final_, bool incluirIbsCbs, TValoresDaMensagem valores)
{
    const bool servidor = valores == TValoresDaMensagem::Servidor;
    return QString()
        + QStringLiteral("SELECT ")
        + ColunasComuns(incluirIbsCbs, valores)
        + QStringLiteral("  NULL AS EventoDentroForaMes,")
        + QStringLiteral("    MONTH(BPe.DataHoraEmissao) AS BPe_MesDeEmissao,")
        + (servidor
               ? QStringLiteral("  (SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal   WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) AS BPeOriginal_MesDeEmissao,")
                     + QStringLiteral("   CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/infBPeSub/chBPe\") USING UTF8) AS BPeOriginal_ChaveAcesso")
               : QStringLiteral("  (SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal   WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) AS BPeOriginal_MesDeEmissao"))
        + SqlLines(kSqlBPeJoins, QStringLiteral(" "), QString())
        + SqlLines(kRotaJoins, QStringLiteral(" "), QString())
        + SqlPeriodFilter(QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("BPe.DataHoraEmbarque"), inicial, final_)
        + FiltrosEmpresa(QStringLiteral("  "))
        + (servidor ? QStringLiteral("  AND (&CSTBPe IS NULL OR CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/imp/ICMS//CST\") USING UTF8) = &CSTBPe) ") : QString())
        + FiltroRondonia(QStringLiteral("  "))
        + QStringLiteral("ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF, BPe.DataHoraEmbarque, ") + kDesempate;
}

namespace {

// The month of the replaced ticket's issue, or the ticket's own when it replaced none, is the
// ticket's issue month.
const QString kMesDoOriginalIgual =
    QStringLiteral("IFNULL((SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal ")
    + QStringLiteral("      WHERE BPeOriginal.Id = BPe.BPESubstituido_Id), MONTH(BPe.DataHoraEmissao)) = MONTH(BPe.DataHoraEmissao)");

// The tickets issued in the period with the common columns, eventoDentroForaMes's column, the
// issue months and the replaced key, filtered as the parameters say and by condicoes.
QString EmitidosNoPeriodo(const QString &eventoDentroForaMes, const QString &condicoes, const QDate &inicial,
                          const QDate &final_, bool incluirIbsCbs, TValoresDaMensagem valores)
{
    // In program mode the replaced ticket's id is selected instead of its key, so Plan can leave
    // the key empty for tickets that replaced none; in server mode the IF yields NULL for them.
    // The original issue month falls back to the ticket's own month.
    return QString()
        + QStringLiteral("SELECT Consulta.* FROM (   SELECT ")
        + ColunasComuns(incluirIbsCbs, valores)
        + eventoDentroForaMes
        + QStringLiteral("    MONTH(BPe.DataHoraEmissao) AS BPe_MesDeEmissao, ")
        + QStringLiteral("    IFNULL((SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal ")
        + QStringLiteral("    WHERE BPeOriginal.Id = BPe.BPESubstituido_Id), MONTH(BPe.DataHoraEmissao)) AS BPeOriginal_MesDeEmissao, ")
        + (valores == TValoresDaMensagem::Servidor
               ? QStringLiteral("    IF(BPe.BPESubstituido_Id IS NULL, NULL, CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/infBPeSub/chBPe\") USING UTF8)) AS BPeOriginal_ChaveAcesso ")
               // the replaced key is read from the message where the ticket replaced one
               : QStringLiteral("    BPe.BPESubstituido_Id AS BPESubstituido_Id"))
        + SelecaoDaOrdem(valores, QStringLiteral("BPe.DataHoraEmissao"), kDesempateColunas)
        + SqlLines(kSqlBPeJoins, QStringLiteral("  "), QStringLiteral(" "))
        + SqlLines(kRotaJoins, QStringLiteral("  "), QStringLiteral(" "))
        + SqlPeriodFilter(QStringLiteral("  "), QStringLiteral("    "), QStringLiteral("BPe.DataHoraEmissao"), inicial, final_)
        + FiltrosEmpresa(QStringLiteral("    "))
        + FiltroRondonia(QStringLiteral("    "))
        + condicoes
        + FimDaConsulta(QStringLiteral("BPe.DataHoraEmissao"), valores);
}

} // namespace

// Regular tickets in the three listed situations, with an empty EventoDentroForaMes.
// RunByEmissionDate builds this statement once per period part as its long statement.
QString SqlRelatorioRegulares(const QDate &inicial, const QDate &final_, bool incluirIbsCbs, TValoresDaMensagem valores)
{
    return EmitidosNoPeriodo(QStringLiteral("    \"\" AS EventoDentroForaMes, "),
                             QStringLiteral("    AND BPe.Situacao IN (\"AUTORIZADO\", \"NAO_EMBARQUE\", \"ALTERACAO_POLTRONA\") "),
                             inicial, final_, incluirIbsCbs, valores);
}

// Substitutions whose replaced ticket was issued in the substitute's month, or that replaced none
// (through kMesDoOriginalIgual's fallback). Every row that passes therefore reads "Dentro do mês".
QString SqlRelatorioSubstituidosDentroMes(const QDate &inicial, const QDate &final_, bool incluirIbsCbs,
                                          TValoresDaMensagem valores)
{
    return EmitidosNoPeriodo(QStringLiteral("    IF(") + kMesDoOriginalIgual
                                 + QStringLiteral(", \"Dentro do mês\", \"Fora do mês\") AS EventoDentroForaMes, "),
                             QStringLiteral("    AND BPe.Situacao = \"SUBSTITUIDO\" ") + QStringLiteral("    AND ")
                                 + kMesDoOriginalIgual + QStringLiteral(" "),
                             inicial, final_, incluirIbsCbs, valores);
}

// Substitutions whose replaced ticket was issued in another month, reported as the replaced
// ticket: its key, type and situation through subqueries on BPeOriginal, and in server mode its
// message values from BPeOriginal_XML. The substitute itself still supplies the agency, route,
// period, filters and order.
QString SqlRelatorioSubstituidosForaMes(const QDate &inicial, const QDate &final_, bool incluirIbsCbs,
                                        TValoresDaMensagem valores)
{
    // The replaced ticket's values, read from its message (and its dates from there too).
    const bool servidor = valores == TValoresDaMensagem::Servidor;
    // (SELECT BPeOriginal_XML) refers to the alias selected earlier in the same list, so each
    // expression reads the replaced message through it instead of repeating the subquery.
    const QString doOriginal = !servidor ? QString() : QString()
        + QStringLiteral("      CONVERT(ExtractValue((SELECT BPeOriginal_XML), \"/BPe/infBPe/emit/enderEmit/UF\") USING UTF8) AS UFDoEmitente,")
        + QStringLiteral("      DATE(CONVERT(ExtractValue((SELECT BPeOriginal_XML), \"/BPe/infBPe/ide/dhEmi\") USING UTF8)) AS DataDeEmissao,")
        + QStringLiteral("      DATE(CONVERT(ExtractValue((SELECT BPeOriginal_XML), \"/BPe/infBPe/infPassagem/dhEmb\") USING UTF8)) AS DataHoraEmbarque,")
        + ColunasDaPassagem(QStringLiteral("(SELECT BPeOriginal_XML)"), QStringLiteral("      "));
    // Empty in program mode, where these values are parsed from the BPeOriginal_XML column that
    // RunByEmissionDate names as this statement's message.
    const QString valoresDoOriginal = !servidor ? QString() : QString()
        + ColunasDeValores(QStringLiteral("(SELECT BPeOriginal_XML)"), QStringLiteral("      "))
        + QStringLiteral("      CONVERT(ExtractValue((SELECT BPeOriginal_XML), \"/BPe/infBPe/infValorBPe/xDesconto\") USING UTF8) AS xDesconto,")
        + (incluirIbsCbs ? ColunasIbsCbs(QStringLiteral("(SELECT BPeOriginal_XML)"), QStringLiteral("      ")) : QString());
    // The column order differs from ColunasComuns, but Plan matches columns by name, so the order
    // does not matter to the reading.
    return QString()
        + QStringLiteral("SELECT Consulta.*")
        + QStringLiteral(" FROM (   SELECT     (SELECT BPeOriginal.Id FROM BPe.BPe BPeOriginal      WHERE BPeOriginal.ChaveAcesso_Id = BPe.BPESubstituido_Id) AS BPe_Id,")
        + QStringLiteral("      CONCAT(Seccionamento.Codigo, \" - \", Seccionamento.Nome) AS AgenciaEmitente,")
        + QStringLiteral("     (SELECT BPeOriginal.ChaveAcesso_Id FROM BPe.BPe BPeOriginal      WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) AS ChaveAcesso_Id,")
        + QStringLiteral("      IF(BPe.BPESubstituido_Id IS NULL, NULL,        (SELECT Transacao.Mensagem FROM BPe.BPe BPeOriginal         JOIN BPe.Transacao ON Transacao.Id = BPeOriginal.Transacao_Id         WHERE BPeOriginal.Id = BPe.BPESubstituido_Id)) AS BPeOriginal_XML,")
        + doOriginal
        + QStringLiteral("      UFOrigem.Sigla AS UFOrigem,")
        + QStringLiteral("      UFDestino.Sigla AS UFDestino,")
        + QStringLiteral("      BPe.ChaveAcessoMontar((SELECT BPeOriginal.ChaveAcesso_Id FROM BPe.BPe BPeOriginal        WHERE BPeOriginal.Id = BPe.BPESubstituido_Id)) AS BPe_ChaveAcesso,")
        + QStringLiteral("      IF((SELECT BPeOriginal.TipoSubstituicao FROM BPe.BPe BPeOriginal        WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) IS NULL, \"BPe normal\", \"BPe substituição\") AS BPe_Tipo,")
        + QStringLiteral("      (SELECT BPeOriginal.Situacao FROM BPe.BPe BPeOriginal        WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) AS SEFAZ_Situacao,")
        + valoresDoOriginal
        + QStringLiteral("      IF((SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal       WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) = MONTH(BPe.DataHoraEmissao), \"Dentro do mês\", \"Fora do mês\") AS EventoDentroForaMes,")
        + QStringLiteral("      NULL AS BPe_MesDeEmissao,")
        + QStringLiteral("      NULL AS BPeOriginal_MesDeEmissao,")
        + QStringLiteral("      NULL AS BPeOriginal_ChaveAcesso")
        // the replaced ticket's id, should the server have to read its message for the program
        + (servidor ? QString() : QStringLiteral(",      BPe.BPESubstituido_Id AS BPESubstituido_Id"))
        + SelecaoDaOrdem(valores, QStringLiteral("BPe.DataHoraEmissao"), kDesempateColunas)
        + SqlLines(kSqlBPeJoins, QStringLiteral("   "), QString())
        + SqlLines(kRotaJoins, QStringLiteral("   "), QString())
        + SqlPeriodFilter(QStringLiteral("   "), QStringLiteral("    "), QStringLiteral("BPe.DataHoraEmissao"), inicial, final_)
        + FiltrosEmpresa(QStringLiteral("    "))
        + FiltroRondonia(QStringLiteral("    "))
        + QStringLiteral("    AND (SELECT MONTH(BPeOriginal.DataHoraEmissao) FROM BPe.BPe BPeOriginal ")
        + QStringLiteral("      WHERE BPeOriginal.Id = BPe.BPESubstituido_Id) <> MONTH(BPe.DataHoraEmissao) ")
        + FimDaConsulta(QStringLiteral("BPe.DataHoraEmissao"), valores);
}

// The five statements in the order RunByEmissionDate indexes them: regulars, same-month
// substitutions, other-month substitutions, cancellations within the month and cancellations
// outside it. That caller builds the regulars per period part itself and takes entries 1 to 4 from
// here.
QStringList SqlRelatorioPorEmissao(const QDate &inicial, const QDate &final_, bool incluirIbsCbs,
                                   TValoresDaMensagem valores)
{
    return {SqlRelatorioRegulares(inicial, final_, incluirIbsCbs, valores),
            SqlRelatorioSubstituidosDentroMes(inicial, final_, incluirIbsCbs, valores),
            SqlRelatorioSubstituidosForaMes(inicial, final_, incluirIbsCbs, valores),
            Cancelamentos(inicial, final_, true, incluirIbsCbs, valores),
            Cancelamentos(inicial, final_, false, incluirIbsCbs, valores)};
}
// clang-format on
