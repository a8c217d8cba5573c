#include "export/BPeGerarXML.h"

#include "controls/DialogFeedback.h"
#include "controls/KvComboBox.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvDirDlg.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvFont.h"
#include "controls/KvStdCtrls.h"
#include "data/DataModule.h"
#include "export/ExportChecks.h"
#include "export/XmlExport.h"
#include "util/Cnpj.h"
#include "util/Exceptions.h"
#include "util/Messages.h"
#include "util/StrUtils.h"

#include <QRadioButton>

namespace {

template <class T>
void LabelAbove(T *control, const QString &caption)
{
    control->SetLabelFont(KvFormFont());
    control->SetLabelPos(poTopLeft);
    control->SetLabelCaption(caption);
}

} // namespace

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

    rgpTipoPeriodo = new TKvRadioGroup(QStringLiteral("  Tipo do período de apuração  "), pagMestre);
    rgpTipoPeriodo->setObjectName(QStringLiteral("rgpTipoPeriodo"));
    rgpTipoPeriodo->setGeometry(15, 65, 245, 85);
    rgpTipoPeriodo->SetItems({QStringLiteral("Data de emissão"), QStringLiteral("Data de embarque")});
    rgpTipoPeriodo->SetItemIndex(0);
    connect(rgpTipoPeriodo, &TKvRadioGroup::Click, this, [this] { rgpTipoPeriodoClick(); });

    gbxDataVenda = new TKvGroupBox(QStringLiteral("  Período  "), pagMestre);
    gbxDataVenda->setObjectName(QStringLiteral("gbxDataVenda"));
    gbxDataVenda->setGeometry(270, 65, 250, 85);

    edtDataRegistro_Inicial = new TKvwwDBDateTimePicker(gbxDataVenda);
    edtDataRegistro_Inicial->setObjectName(QStringLiteral("edtDataRegistro_Inicial"));
    edtDataRegistro_Inicial->setGeometry(15, 50, 105, 21);
    edtDataRegistro_Inicial->SetShowButton(true);
    edtDataRegistro_Inicial->SetEpoch(1950);
    LabelAbove(edtDataRegistro_Inicial, QStringLiteral("Data inicial"));

    edtDataRegistro_Final = new TKvwwDBDateTimePicker(gbxDataVenda);
    edtDataRegistro_Final->setObjectName(QStringLiteral("edtDataRegistro_Final"));
    edtDataRegistro_Final->setGeometry(130, 50, 105, 21);
    edtDataRegistro_Final->SetShowButton(true);
    edtDataRegistro_Final->SetEpoch(1950);
    LabelAbove(edtDataRegistro_Final, QStringLiteral("Data final"));

    edtCNPJ = new TKvEdit(pagMestre);
    edtCNPJ->setObjectName(QStringLiteral("edtCNPJ"));
    edtCNPJ->setGeometry(15, 180, 245, 21);
    edtCNPJ->setMaxLength(18);
    LabelAbove(edtCNPJ, QStringLiteral("CNPJ"));
    edtCNPJ->SetOnExit([this](TKvEdit *sender) { edtCNPJExit(sender); });

    cbxUF = new TKvComboBox(pagMestre);
    cbxUF->setObjectName(QStringLiteral("cbxUF"));
    cbxUF->setGeometry(270, 180, 250, 21);
    cbxUF->SetStyle(csDropDownList);
    cbxUF->SetItems(UFItems());
    cbxUF->SetItemIndex(-1);
    LabelAbove(cbxUF, QStringLiteral("UF"));

    edtChaveAcesso = new TKvEdit(pagMestre);
    edtChaveAcesso->setObjectName(QStringLiteral("edtChaveAcesso"));
    edtChaveAcesso->setGeometry(15, 225, 505, 21);
    edtChaveAcesso->setMaxLength(44);
    LabelAbove(edtChaveAcesso, QStringLiteral("Chave de acesso (Opcional)"));

    // The radio group's items, then the two dates inside their group, then the rest.
    QWidget *previous = nullptr;
    auto chain = [&previous](QWidget *w) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    };
    for (int i = 0; i < rgpTipoPeriodo->Items().size(); ++i)
        chain(rgpTipoPeriodo->Button(i));
    chain(edtDataRegistro_Inicial);
    chain(edtDataRegistro_Final);
    chain(edtCNPJ);
    chain(cbxUF);
    chain(edtChaveAcesso);
    for (int kind = 0; kind < KvWizardButtonCount; ++kind)
        chain(Assistente->Button(TKvWizardButtonKind(kind)));

    SetActiveControl(edtDataRegistro_Inicial);
}

TFBPeGerarXML::~TFBPeGerarXML() = default;

void TFBPeGerarXML::AssistenteFinishButtonClick()
{
    ValidarParametros();
    GerarArquivos();
}

void TFBPeGerarXML::ValidarParametros()
{
    TExportCheckInput in;
    // A field holding only blanks is empty.
    in.DataInicialText = edtDataRegistro_Inicial->IsNull() ? QString() : edtDataRegistro_Inicial->Text();
    in.DataFinalText = edtDataRegistro_Final->IsNull() ? QString() : edtDataRegistro_Final->Text();
    // The dates are read only when both were given: a blank one is reported first.
    if (!in.DataInicialText.isEmpty() && !in.DataFinalText.isEmpty()) {
        in.DataInicial = edtDataRegistro_Inicial->Date();
        in.DataFinal = edtDataRegistro_Final->Date();
    }
    in.CNPJ = edtCNPJ->AsString();
    in.UFIndex = cbxUF->ItemIndex();
    in.LabelCNPJ = edtCNPJ->LabelCaption();
    in.LabelUF = cbxUF->LabelCaption();

    const std::optional<TExportCheckFailure> failure = VerificarParametrosExportacao(in);
    if (!failure)
        return;
    switch (failure->Field) {
    case TExportField::DataInicial:
        RaiseControlError(edtDataRegistro_Inicial, failure->Message);
    case TExportField::DataFinal:
        RaiseControlError(edtDataRegistro_Final, failure->Message);
    case TExportField::CNPJ:
        RaiseControlError(edtCNPJ, failure->Message);
    case TExportField::UF:
        RaiseControlError(cbxUF, failure->Message);
    case TExportField::None:
        break;
    }
    RaiseError(failure->Message);
}

TExportParams TFBPeGerarXML::Parametros() const
{
    TExportParams p;
    p.TipoPeriodo = rgpTipoPeriodo->ItemIndex() == 0 ? TTipoPeriodo::Emissao : TTipoPeriodo::Embarque;
    p.DataInicial = edtDataRegistro_Inicial->Date();
    p.DataFinal = edtDataRegistro_Final->Date();
    p.CNPJ = edtCNPJ->AsString();
    p.UF = cbxUF->Text();
    p.ChaveAcesso = edtChaveAcesso->AsString();
    return p;
}

void TFBPeGerarXML::GerarArquivos()
{
    TKvDirDlg dlg;
    if (!dlg.Execute())
        return;
    const QString root = dlg.Dir();
    {
        TDialogFeedback feedback;
        TUserFeedbackScope scope(&feedback);
        ExportarXml(TExportTools{[] { return DM().CriarFDQuery(); }, &TDM::SalvarArquivo}, root, Parametros(),
                    feedback);
    }
    ShowInfo(QStringLiteral("Operação concluída"));
}

void TFBPeGerarXML::edtCNPJExit(TKvEdit *)
{
    if (edtCNPJ->AsString().isEmpty()) {
        edtCNPJ->clear();
        return;
    }
    const QString digits = DigitsOnly(edtCNPJ->AsString());
    if (!IsValidCnpj(digits))
        RaiseErrorFmt(QStringLiteral("Número de CNPJ inválido: %s"), {digits});
    edtCNPJ->SetAsString(FormatCnpj(digits));
}
