/*
 * Builds the shared period-parameter controls with fixed geometry. Validate copies their contents
 * into a TExportCheckInput, lets VerificarParametrosExportacao judge them, and raises the failure
 * it reports against the matching control. Create must run before Tipo, Validate or TabOrder,
 * because those dereference the pointers it fills. CnpjExit checks and masks a CNPJ when its edit
 * is left, and ChainTabOrder links a page's tab order into the wizard's buttons.
 */
#include "forms/PeriodControls.h"

#include "controls/KvComboBox.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvStdCtrls.h"
#include "controls/Messages.h"
#include "fiscal/ParameterChecks.h"
#include "forms/KvJvWizard.h"
#include "util/Cnpj.h"
#include "util/Exceptions.h"

#include <QRadioButton>

TPeriodControls TPeriodControls::Create(QWidget *page, int ufIndex)
{
    TPeriodControls c;
    // The controls are parented to the page or to the period group box, so Qt frees them; the
    // struct only keeps pointers.
    c.TipoPeriodo = new TKvRadioGroup(QStringLiteral("  Tipo do período de apuração  "), page);
    c.TipoPeriodo->setObjectName(QStringLiteral("rgpTipoPeriodo"));
    c.TipoPeriodo->setGeometry(15, 65, 245, 85);
    c.TipoPeriodo->SetItems({QStringLiteral("Data de emissão"), QStringLiteral("Data de embarque")});
    c.TipoPeriodo->SetItemIndex(0);

    c.Periodo = new TKvGroupBox(QStringLiteral("  Período  "), page);
    c.Periodo->setObjectName(QStringLiteral("gbxDataVenda"));
    c.Periodo->setGeometry(270, 65, 250, 85);

    auto makeDate = [&c](const char *name, int left, const QString &caption) {
        auto *date = new TKvwwDBDateTimePicker(c.Periodo);
        date->setObjectName(QString::fromLatin1(name));
        date->setGeometry(left, 50, 105, 21);
        date->SetShowButton(true);
        date->SetEpoch(1950);
        LabelAbove(date, caption);
        return date;
    };
    c.DataInicial = makeDate("edtDataRegistro_Inicial", 15, QStringLiteral("Data inicial"));
    c.DataFinal = makeDate("edtDataRegistro_Final", 130, QStringLiteral("Data final"));

    c.CNPJ = new TKvEdit(page);
    c.CNPJ->setObjectName(QStringLiteral("edtCNPJ"));
    c.CNPJ->setGeometry(15, 180, 245, 21);
    // 18 characters fit the masked form: 14 digits plus two dots, a slash and a dash.
    c.CNPJ->setMaxLength(18);
    // An alphanumeric CNPJ has letters, typed in either case and kept in capitals.
    c.CNPJ->SetCharCase(ecUpperCase);
    LabelAbove(c.CNPJ, QStringLiteral("CNPJ"));

    c.UF = new TKvComboBox(page);
    c.UF->setObjectName(QStringLiteral("cbxUF"));
    c.UF->setGeometry(270, 180, 250, 21);
    c.UF->SetStyle(csDropDownList);
    c.UF->SetItems(UFItems());
    c.UF->SetItemIndex(ufIndex);
    LabelAbove(c.UF, QStringLiteral("UF"));
    return c;
}

TTipoPeriodo TPeriodControls::Tipo() const
{
    // Any index other than 0, including -1 for no selection, maps to Embarque.
    return TipoPeriodo->ItemIndex() == 0 ? TTipoPeriodo::Emissao : TTipoPeriodo::Embarque;
}

void TPeriodControls::Validate() const
{
    TExportCheckInput in;
    // A field holding only blanks is empty.
    in.DataInicialText = DataInicial->IsNull() ? QString() : DataInicial->Text();
    in.DataFinalText = DataFinal->IsNull() ? QString() : DataFinal->Text();
    // The dates are read only when both were given: a blank one is reported first.
    if (!in.DataInicialText.isEmpty() && !in.DataFinalText.isEmpty()) {
        in.DataInicial = DataInicial->Date();
        in.DataFinal = DataFinal->Date();
    }
    in.CNPJ = CNPJ->AsString();
    in.UFIndex = UF->ItemIndex();
    in.LabelCNPJ = CNPJ->LabelCaption();
    in.LabelUF = UF->LabelCaption();

    const std::optional<TExportCheckFailure> failure = VerificarParametrosExportacao(in);
    if (!failure)
        return;
    switch (failure->Field) {
    case TExportField::DataInicial: RaiseControlError(DataInicial, failure->Message);
    case TExportField::DataFinal: RaiseControlError(DataFinal, failure->Message);
    case TExportField::CNPJ: RaiseControlError(CNPJ, failure->Message);
    case TExportField::UF: RaiseControlError(UF, failure->Message);
    case TExportField::None: break;
    }
    // A failure whose Field is None raises a plain error and moves no focus.
    RaiseError(failure->Message);
}

QList<QWidget *> TPeriodControls::TabOrder() const
{
    QList<QWidget *> order;
    // One entry per radio button, so tabbing visits each item in turn before the dates.
    for (int i = 0; i < TipoPeriodo->Items().size(); ++i)
        order << TipoPeriodo->Button(i);
    order << DataInicial << DataFinal << CNPJ << UF;
    return order;
}

void CnpjExit(TKvEdit *edit)
{
    if (edit->AsString().isEmpty()) {
        edit->clear();
        return;
    }
    const QString cnpj = NormalizeCnpj(edit->AsString());
    // The message shows the value after NormalizeCnpj, which can differ from the text as typed.
    if (!IsValidCnpj(cnpj))
        RaiseErrorFmt(QStringLiteral("Número de CNPJ inválido: %s"), {cnpj});
    edit->SetAsString(FormatCnpj(cnpj));
}

void ChainTabOrder(const QList<QWidget *> &widgets, const TKvJvWizard *wizard)
{
    QList<QWidget *> order = widgets;
    // All seven buttons are appended in enum order, from start to help, with no filter on
    // visibility.
    for (int kind = 0; kind < KvWizardButtonCount; ++kind)
        order << wizard->Button(TKvWizardButtonKind(kind));
    // Each setTabOrder(a, b) call puts b right after a, so chaining neighbouring pairs from index
    // 1 builds the whole sequence.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
