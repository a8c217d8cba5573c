/*
 * Builds the "Gerar XML" dialog: shared period, company and state controls, plus an optional
 * access key and a per-company ZIP option. The Finish button validates the period controls, then
 * GerarArquivos asks for a root folder and runs either the folder-tree export or the zipped one.
 * It reads the parameters from the controls only at that moment and shows a summary once the
 * export's feedback has closed.
 */
#include "export/BPeGerarXML.h"

#include "config/ConfigLocal.h"
#include "controls/DialogFeedback.h"
#include "controls/KvComboBox.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvDirDlg.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvFont.h"
#include "controls/KvStdCtrls.h"
#include "controls/Messages.h"
#include "data/DataModule.h"
#include "export/XmlExport.h"
#include "export/ZipExport.h"
#include "forms/PeriodControls.h"
#include "util/Exceptions.h"

#include <QRadioButton>

TFBPeGerarXML::TFBPeGerarXML(QWidget *owner) : TFBaseDlg(owner)
{
    setObjectName(QStringLiteral("FBPeGerarXML"));
    setWindowTitle(QStringLiteral("Gerar XML"));
    resize(534, 316);

    Assistente->SetButtonCaption(bkStart, QStringLiteral("Informações"));
    Assistente->SetButtonCaption(bkFinish, QStringLiteral("&Gerar"));
    Assistente->SetButtonCaption(bkCancel, QStringLiteral("&Fechar"));
    pagMestre->SetHeaderHeight(50);
    pagMestre->SetTitle(QStringLiteral("Gerar XML"));
    pagMestre->SetSubtitle(QStringLiteral("Informe os parâmetros e clique em Gerar."));
    pagMestre->SetVisibleButtons({bkFinish, bkCancel});
    pagMestre->SetEnabledButtons({bkFinish, bkCancel});

    // The shared factory creates the period controls; their pointers are kept as fields so that
    // Period() can rebuild the same struct later.
    const TPeriodControls period = TPeriodControls::Create(pagMestre, -1);
    rgpTipoPeriodo = period.TipoPeriodo;
    gbxDataVenda = period.Periodo;
    edtDataRegistro_Inicial = period.DataInicial;
    edtDataRegistro_Final = period.DataFinal;
    edtCNPJ = period.CNPJ;
    cbxUF = period.UF;
    connect(rgpTipoPeriodo, &TKvRadioGroup::Click, this, [this] { rgpTipoPeriodoClick(); });
    edtCNPJ->SetOnExit([this](TKvEdit *sender) { edtCNPJExit(sender); });

    edtChaveAcesso = new TKvEdit(pagMestre);
    edtChaveAcesso->setObjectName(QStringLiteral("edtChaveAcesso"));
    edtChaveAcesso->setGeometry(15, 225, 505, 21);
    edtChaveAcesso->setMaxLength(44);
    LabelAbove(edtChaveAcesso, QStringLiteral("Chave de acesso (Opcional)"));

    chkCompactar = new TKvCheckBox(QStringLiteral("Compactar por empresa (ZIP)"), pagMestre);
    chkCompactar->setObjectName(QStringLiteral("chkCompactar"));
    chkCompactar->setFont(KvFormFont());
    // The width is at least 245, or the caption's own size hint when that is wider, so a larger
    // font does not clip the text.
    chkCompactar->setGeometry(15, 254, qMax(245, chkCompactar->sizeHint().width()), 17);

    // Reached by Tab after the key, like every other field: keyboard users choose it too.
    ChainTabOrder(Period().TabOrder() << edtChaveAcesso << chkCompactar, Assistente);

    SetActiveControl(edtDataRegistro_Inicial);
}

TFBPeGerarXML::~TFBPeGerarXML() = default;

void TFBPeGerarXML::AssistenteFinishButtonClick()
{
    // ValidarParametros raises on the first invalid field, so GerarArquivos runs only when every
    // check passes.
    ValidarParametros();
    GerarArquivos();
}

void TFBPeGerarXML::ValidarParametros()
{
    Period().Validate();
}

TExportParams TFBPeGerarXML::Parametros() const
{
    TExportParams p;
    p.TipoPeriodo = Period().Tipo();
    p.DataInicial = edtDataRegistro_Inicial->Date();
    p.DataFinal = edtDataRegistro_Final->Date();
    p.CNPJ = edtCNPJ->AsString();
    p.UF = cbxUF->Text();
    // The key is trimmed and uppercased: " abc " becomes "ABC".
    p.ChaveAcesso = NormalizeChaveAcesso(edtChaveAcesso->AsString());
    p.CompactarPorEmpresa = chkCompactar->Checked();
    // The parallel session count is read from the local settings on every call.
    p.Conexoes = ConfigLocal().SQLConexoesParalelas();
    return p;
}

void TFBPeGerarXML::GerarArquivos()
{
    TKvDirDlg dlg;
    // A cancelled folder dialog ends the run quietly and writes nothing.
    if (!dlg.Execute())
        return;
    const QString root = dlg.Dir();
    const TExportParams params = Parametros();
    TExportStats stats;
    {
        TDialogFeedback feedback;
        TUserFeedbackScope scope(&feedback);
        // The tools leave CriarPasta empty, so the run falls back to CriarDiretorio and makes the
        // folders on disk.
        const TExportTools tools{[] { return DM().CriarFDQuery(); }, &TDM::GravarArquivo};
        stats = params.CompactarPorEmpresa ? ExportarXmlCompactado(tools, root, params, feedback)
                                           : ExportarXml(tools, root, params, feedback);
    }
    // Only the distribution layout counts files without a protocol; for example, 3 such files show
    // "Sem protocolo: 3".
    if (LayoutEfetivo(params) == kLayoutDistribuicao)
        ShowInfo(QStringLiteral("Operação concluída\n\nSem protocolo: %1").arg(stats.SemProtocolo));
    else
        ShowInfo(QStringLiteral("Operação concluída"));
}

void TFBPeGerarXML::edtCNPJExit(TKvEdit *)
{
    CnpjExit(edtCNPJ);
}

TPeriodControls TFBPeGerarXML::Period() const
{
    // The struct is rebuilt from the stored pointers on each call, in the order of the factory's
    // fields.
    return {rgpTipoPeriodo, gbxDataVenda, edtDataRegistro_Inicial, edtDataRegistro_Final, edtCNPJ, cbxUF};
}
