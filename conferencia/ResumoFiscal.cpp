#include "conferencia/ResumoFiscal.h"

#include "db/KvFieldText.h"
#include "util/DisplayFormats.h"

#include <QLocale>

bool TResumoTabela::IsNull(qint64 row, int column) const
{
    return Linhas[row].value(column).isNull();
}

QString TResumoTabela::DisplayText(qint64 row, int column) const
{
    const QVariant v = Linhas[row].value(column);
    if (v.isNull())
        return QString();
    switch (Colunas[column].Tipo) {
    case TReportColumnKind::Money:
        return KvFormatAmount(DisplayFormats()[kMoneyFormat], v.toLongLong());
    case TReportColumnKind::Rate:
        return KvFormatAmount(QLatin1String(kReportRateFormat), v.toLongLong());
    case TReportColumnKind::Date:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case TReportColumnKind::Text:
        break;
    }
    return v.toString();
}

qint64 TResumoTabela::Amount(qint64 row, int column) const
{
    const TReportColumnKind k = Colunas[column].Tipo;
    return k == TReportColumnKind::Money || k == TReportColumnKind::Rate ? Linhas[row].value(column).toLongLong() : 0;
}

QDate TResumoTabela::Date(qint64 row, int column) const
{
    return Colunas[column].Tipo == TReportColumnKind::Date ? Linhas[row].value(column).toDate() : QDate();
}

TResumoFiscal RunResumoFiscal(TKvZConnection &, const TConferenciaParams &, const QString &)
{
    // Filled by the summary's statements.
    return {};
}
