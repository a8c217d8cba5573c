/*
 * Builds pieces of statement text that are spliced verbatim into larger statements: join lists, a
 * whole-day period filter, optional company and state filters, a query for distinct key pairs, and
 * filter macros filled with literals. Callers pass their own indentation, line ends and parameter
 * marker.
 */
#include "fiscal/SqlPieces.h"

#include "db/KvQuery.h"
#include "util/DateUtils.h"

const QStringList kSqlBPeJoins = {
    QStringLiteral("FROM BPe.BPe"),
    QStringLiteral("JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id"),
    QStringLiteral("JOIN BPe.ChaveAcesso ON ChaveAcesso.Id = BPe.ChaveAcesso_Id"),
    QStringLiteral("LEFT JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF"),
};

// Both joins go through Transacao.ChaveAcesso_Id, so the event's Transacao must already be in the
// FROM.
const QStringList kSqlEventoBPeJoins = {
    QStringLiteral("JOIN BPE.ChaveAcesso ON ChaveAcesso.Id = Transacao.ChaveAcesso_Id"),
    QStringLiteral("JOIN BPE.BPe ON BPe.ChaveAcesso_Id = Transacao.ChaveAcesso_Id"),
    QStringLiteral("LEFT JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF"),
};

QString SqlLines(const QStringList &lines, const QString &indent, const QString &end)
{
    QString text;
    for (const QString &line : lines)
        text += indent + line + end;
    return text;
}

QString SqlPeriodFilter(const QString &whereIndent, const QString &andIndent, const QString &column,
                        const QDate &inicial, const QDate &final_)
{
    // The upper bound is the day after final_ at midnight, excluded, so the last day's rows up to
    // its final instant are kept.
    return whereIndent + QStringLiteral("WHERE ") + column + QStringLiteral(" >= \"") + DateToSqlText(false, inicial)
           + QStringLiteral(" 00:00:00\"") + andIndent + QStringLiteral("AND ") + column + QStringLiteral(" < \"")
           + DateToSqlText(false, final_.addDays(1)) + QStringLiteral(" 00:00:00\" ");
}

QString SqlCompanyStateFilter(const QString &indent, QChar marker)
{
    const QString cnpj = marker + QStringLiteral("CNPJ");
    const QString uf = marker + QStringLiteral("UFSigla");
    // A NULL parameter makes its condition true, so an empty filter selects everything. The key's
    // CNPJ is padded to 14 digits, so a stored value without leading zeros still equals a full
    // 14-digit filter.
    return indent + QStringLiteral("AND (") + cnpj + QStringLiteral(" IS NULL OR LPAD(ChaveAcesso.CNPJ, 14, \"0\") = ")
           + cnpj + QStringLiteral(") ") + indent + QStringLiteral("AND (") + uf
           + QStringLiteral(" IS NULL OR UF.Sigla = ") + uf + QStringLiteral(") ");
}

QString SqlCompanyKeys(QChar marker)
{
    // WHERE TRUE lets the shared filter start with AND.
    return QStringLiteral("SELECT DISTINCT ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF FROM BPe.ChaveAcesso "
                          "LEFT JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF WHERE TRUE ")
           + SqlCompanyStateFilter(QString(), marker) + QStringLiteral("ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF");
}

void SetSqlFilter(TKvQuery &q, const QString &name, const QString &value)
{
    // The macro lookup comes first, so statements without this filter are left unchanged.
    if (q.FindMacro(name))
        q.SetMacro(name, value.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(value));
}
