/*
 * Checks the export's and report's parameters in a fixed order and returns only the first failure,
 * with the field that takes the focus and a message built from that field's label. The order is
 * blank date texts, then dates that did not parse, then the period's order, the CNPJ's presence
 * and validity, and last the state. The file also holds the state list, whose empty first item is
 * index 0, and a lookup from a two-letter abbreviation to an index in that list.
 */
#include "fiscal/ParameterChecks.h"

#include "util/Cnpj.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QStringList>

namespace {

// The %s takes the field's label, the same for every blank field.
const QString kEmBranco = QStringLiteral("O campo '%s' não pode ficar em branco.");

TExportCheckFailure EmBranco(TExportField field, const QString &label)
{
    return {field, FormatPattern(kEmBranco, {label})};
}

} // namespace

std::optional<TExportCheckFailure> VerificarParametrosExportacao(const TExportCheckInput &in)
{
    // A field of blanks yields no date: it is as empty as one never typed in, and a date that
    // did not come through must never reach the statement.
    if (in.DataInicialText.trimmed().isEmpty())
        return EmBranco(TExportField::DataInicial, in.LabelDataInicial);
    if (in.DataFinalText.trimmed().isEmpty())
        return EmBranco(TExportField::DataFinal, in.LabelDataFinal);
    // A date text that is not blank but gave no valid date gets the same blank-field message and
    // focus as an empty one.
    if (!in.DataInicial.isValid())
        return EmBranco(TExportField::DataInicial, in.LabelDataInicial);
    if (!in.DataFinal.isValid())
        return EmBranco(TExportField::DataFinal, in.LabelDataFinal);
    // Equal dates pass as a one-day period. Only a start after the end fails, and the focus goes
    // to the start date.
    if (in.DataInicial > in.DataFinal)
        return TExportCheckFailure{TExportField::DataInicial, QStringLiteral("Período inválido.")};
    if (in.CNPJ.isEmpty())
        return EmBranco(TExportField::CNPJ, in.LabelCNPJ);
    // Validity is judged on the normalized CNPJ, and the message shows that normalized form. Field
    // None leaves the focus where it is.
    const QString cnpj = NormalizeCnpj(in.CNPJ);
    if (!IsValidCnpj(cnpj))
        return TExportCheckFailure{TExportField::None,
                                   FormatPattern(QStringLiteral("Número de CNPJ inválido: %s"), {cnpj})};
    // Only the empty first item fails. -1, a list never touched, passes and means every state.
    if (in.UFIndex == 0)
        return EmBranco(TExportField::UF, in.LabelUF);
    return std::nullopt;
}

const QStringList &UFItems()
{
    // Each item after the empty one starts with its two-letter abbreviation. UFIndexOfSigla
    // matches on that prefix, so the order here fixes the indices it returns.
    static const QStringList items = {
        QString(),
        QStringLiteral("AC - ACRE"),
        QStringLiteral("AL - ALAGOAS"),
        QStringLiteral("AM - AMAZONAS"),
        QStringLiteral("AP - AMAPÁ"),
        QStringLiteral("BA - BAHIA"),
        QStringLiteral("CE - CEARÁ"),
        QStringLiteral("DF - DISTRITO FEDERAL"),
        QStringLiteral("ES - ESPÍRITO SANTO"),
        QStringLiteral("GO - GOIÁS"),
        QStringLiteral("MA - MARANHÃO"),
        QStringLiteral("MG - MINAS GERAIS"),
        QStringLiteral("MS - MATO GROSSO DO SUL"),
        QStringLiteral("MT - MATO GROSSO"),
        QStringLiteral("PA - PARÁ"),
        QStringLiteral("PB - PARAÍBA"),
        QStringLiteral("PE - PERNAMBUCO"),
        QStringLiteral("PI - PIAUÍ"),
        QStringLiteral("PR - PARANÁ"),
        QStringLiteral("RJ - RIO DE JANEIRO"),
        QStringLiteral("RN - RIO GRANDE DO NORTE"),
        QStringLiteral("RO - RONDÔNIA"),
        QStringLiteral("RR - RORAIMA"),
        QStringLiteral("RS - RIO GRANDE DO SUL"),
        QStringLiteral("SC - SANTA CATARINA"),
        QStringLiteral("SE - SERGIPE"),
        QStringLiteral("SP - SÃO PAULO"),
        QStringLiteral("TO - TOCANTINS"),
    };
    return items;
}

int UFIndexOfSigla(const QString &sigla)
{
    const QString s = sigla.trimmed().toUpper();
    // Any length other than two fails, so "SPX" gives -1. " sp " becomes "SP", which matches "SP -
    // SÃO PAULO" at index 26. The loop starts at 1 so the empty item is never matched.
    if (s.size() != 2)
        return -1;
    const QStringList &items = UFItems();
    for (int i = 1; i < items.size(); ++i)
        if (items.at(i).startsWith(s))
            return i;
    return -1;
}
