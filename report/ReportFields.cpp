/*
 * Holds the result's field table and turns it into a client data set. ResultFields cuts the table
 * to the fields a run wants. CreateResultDataSet defines one data set field per entry, creates the
 * set, and then gives each field its entry's caption, width, display format and visibility. The
 * table's order is the data set's column order, so the IBS and CBS entries must stay together as
 * the last block for the cut to drop exactly them.
 */
#include "report/ReportFields.h"

#include "db/KvClientDataSet.h"
#include "report/ReportTable.h"
#include "util/DisplayFormats.h"

#include <iterator>

namespace {

// The result's fields in their order, with the presentation the grid, the copies and the
// files take from them.
const TResultField kFields[] = {
    {"UFDoEmitente", TResultKind::Text, 2, "UF Emitente", 11, true},
    {"AgenciaEmitente", TResultKind::Text, 70, "Agência Emitente", 35, true},
    {"DataDeEmissao", TResultKind::Date, 0, "Emissão", 11, true},
    {"DataHoraEmbarque", TResultKind::Date, 0, "Embarque", 11, true},
    {"LocOrig_Codigo", TResultKind::Text, 4, "Código origem", 10, true},
    {"LocOrig_Nome", TResultKind::Text, 45, "Nome origem", 10, true},
    {"LocDest_Codigo", TResultKind::Text, 4, "Código destino", 10, true},
    {"LocDest_Nome", TResultKind::Text, 45, "Nome destino", 10, true},
    {"UFOrigem", TResultKind::Text, 2, "UF Origem", 10, true},
    {"UFDestino", TResultKind::Text, 2, "UF Destino", 10, true},
    {"BPe_Serie", TResultKind::Text, 5, "Série", 6, true},
    {"BPe_Numero", TResultKind::Text, 10, "Número", 11, true},
    {"BPe_ChaveAcesso", TResultKind::Text, 44, "Chave de acesso", 45, true},
    {"BPe_Tipo", TResultKind::Text, 20, "Tipo", 16, true},
    {"SEFAZ_Situacao", TResultKind::Text, 20, "Situação", 20, true},
    {"Valor_Tarifa", TResultKind::Money, 0, "Tarifa", 10, true},
    {"Valor_Pedagio", TResultKind::Money, 0, "Pedágio", 10, true},
    {"Valor_TaxaEmbarque", TResultKind::Money, 0, "Taxa emb.", 10, true},
    {"Valor_Seguro", TResultKind::Money, 0, "Seguro", 10, true},
    {"Valor_Outros", TResultKind::Money, 0, "Outros", 10, true},
    {"Valor_Total", TResultKind::Money, 0, "Total", 10, true},
    {"Valor_Descontos", TResultKind::Money, 0, "Descontos", 10, true},
    {"Valor_Pago", TResultKind::Money, 0, "Valor pago", 10, true},
    {"ValorContabil", TResultKind::Money, 0, "Valor contábil", 12, true},
    {"CSTBPe", TResultKind::Text, 5, "CST", 5, true},
    {"Valor_BaseCalculo", TResultKind::Money, 0, "Base cálculo", 12, true},
    {"ICMS_Percentual", TResultKind::Money, 0, "ICMS %", 10, true},
    {"ICMS_Valor", TResultKind::Money, 0, "ICMS R$", 10, true},
    {"tpDesconto", TResultKind::Text, 20, "Desconto código", 15, true},
    {"xDesconto", TResultKind::Text, 20, "Desconto nome", 20, true},
    {"EventoDentroForaMes", TResultKind::Text, 20, nullptr, 0, false},
    {"BPe_MesDeEmissao", TResultKind::Text, 5, "Mês de emissão", 15, false},
    {"BPeOriginal_MesDeEmissao", TResultKind::Text, 5, "BPe original mês emissão", 22, false},
    {"BPeOriginal_ChaveAcesso", TResultKind::Text, 44, "BPe original chave de acesso", 45, false},
    // The IBS and CBS, only when the run includes them.
    {"IBSCBS_CST", TResultKind::Text, 3, "CST IBS/CBS", 11, true},
    {"IBSCBS_cClassTrib", TResultKind::Text, 6, "Class. trib.", 12, true},
    {"IBSCBS_BaseCalculo", TResultKind::Money, 0, "Base IBS/CBS", 12, true},
    {"IBSUF_Percentual", TResultKind::Rate, 0, "IBS UF %", 10, true},
    {"IBSUF_Valor", TResultKind::Money, 0, "IBS UF", 10, true},
    {"IBSMun_Percentual", TResultKind::Rate, 0, "IBS mun. %", 10, true},
    {"IBSMun_Valor", TResultKind::Money, 0, "IBS mun.", 10, true},
    {"IBS_Valor", TResultKind::Money, 0, "IBS", 10, true},
    {"CBS_Percentual", TResultKind::Rate, 0, "CBS %", 10, true},
    {"CBS_Valor", TResultKind::Money, 0, "CBS", 10, true},
    {"Valor_TotalDFe", TResultKind::Money, 0, "Total DF-e", 12, true},
};
// The size of the IBS and CBS block at the end of kFields. It must change whenever that block
// gains or loses an entry, or the cut in ResultFields drops the wrong fields.
constexpr size_t kIbsCbsFields = 11;

} // namespace

std::span<const TResultField> ResultFields(bool incluirIbsCbs)
{
    // A prefix of the table: all 45 entries with the IBS and CBS included, otherwise 45 − 11 = 34.
    // The span views a static array, so it stays valid after the call.
    return std::span<const TResultField>(kFields).first(std::size(kFields) - (incluirIbsCbs ? 0 : kIbsCbsFields));
}

void CreateResultDataSet(TKvClientDataSet &cds, bool incluirIbsCbs)
{
    const std::span<const TResultField> fields = ResultFields(incluirIbsCbs);
    // Closing and clearing first lets the same data set be rebuilt on every run, with or without
    // the IBS and CBS fields, instead of adding to the previous field list.
    cds.Close();
    cds.ClearFieldDefs();
    for (const TResultField &f : fields) {
        // Rates are stored as currency fields, like money; only their display format differs
        // below. Text fields take Size as their length, and date and currency entries carry 0.
        const TKvFieldType type = f.Kind == TResultKind::Text   ? TKvFieldType::ftString
                                  : f.Kind == TResultKind::Date ? TKvFieldType::ftDate
                                                                : TKvFieldType::ftCurrency;
        cds.AddFieldDef(QLatin1String(f.Name), type, f.Size);
    }
    cds.CreateDataSet();
    // Looked up once and shared by every money field in the loop below.
    const QString money = DisplayFormats().at(kMoneyFormat);
    for (const TResultField &f : fields) {
        TKvField &field = cds.FieldByName(QLatin1String(f.Name));
        // A null label leaves the field's caption untouched; in the table only EventoDentroForaMes
        // has none.
        if (f.Label)
            field.SetDisplayLabel(QString::fromUtf8(f.Label));
        // A zero width keeps the data set's default; in the table only EventoDentroForaMes has 0.
        if (f.Width > 0)
            field.SetDisplayWidth(f.Width);
        // Money and rates get different format strings; text and date fields get no display
        // format.
        if (f.Kind == TResultKind::Money)
            field.SetDisplayFormat(money);
        else if (f.Kind == TResultKind::Rate)
            field.SetDisplayFormat(QLatin1String(kReportRateFormat));
        // Hiding only affects display: the four hidden event and original-ticket fields stay in
        // the data set and are still filled when rows are read.
        field.SetVisible(f.Visible);
    }
}
