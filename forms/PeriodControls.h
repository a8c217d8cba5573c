#pragma once
// The period type, the period, the company and the state, laid out alike on the parameter page
// of the XML export and of the report, with the rules both pages apply to them.
#include "controls/KvFont.h"
#include "controls/KvTypes.h"
#include "fiscal/PeriodType.h"

#include <QList>
#include <QString>

class QWidget;
class TKvComboBox;
class TKvEdit;
class TKvGroupBox;
class TKvJvWizard;
class TKvRadioGroup;
class TKvwwDBDateTimePicker;

// Puts the caption above the control, in the form's font.
template <class T>
void LabelAbove(T *control, const QString &caption)
{
    control->SetLabelFont(KvFormFont());
    control->SetLabelPos(poTopLeft);
    control->SetLabelCaption(caption);
}

struct TPeriodControls {
    TKvRadioGroup *TipoPeriodo = nullptr;
    TKvGroupBox *Periodo = nullptr;
    TKvwwDBDateTimePicker *DataInicial = nullptr;
    TKvwwDBDateTimePicker *DataFinal = nullptr;
    TKvEdit *CNPJ = nullptr;
    TKvComboBox *UF = nullptr;

    // Builds the controls on page; ufIndex is the state list's first selection.
    static TPeriodControls Create(QWidget *page, int ufIndex);

    TTipoPeriodo Tipo() const;
    // Raises on the first invalid parameter, moving the focus to its field where it has one.
    void Validate() const;
    // The radio group's items, then the two dates inside their group, then the CNPJ and the state.
    QList<QWidget *> TabOrder() const;
};

// Masks a valid CNPJ, refuses an invalid one leaving its text as typed, empties a blank one.
void CnpjExit(TKvEdit *edit);

// Sets the tab order along widgets, then through the wizard's buttons.
void ChainTabOrder(const QList<QWidget *> &widgets, const TKvJvWizard *wizard);
