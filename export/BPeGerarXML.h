#pragma once
// The "Gerar XML" window: the user picks the period type, the period, the company, the state
// and optionally one access key; "&Gerar" checks them, asks for the root folder and runs the
// export into it. The window stays open with its values for another run.
#include "export/ExportParams.h"
#include "forms/uBaseDlg.h"

struct TPeriodControls;

class TKvCheckBox;
class TKvComboBox;
class TKvEdit;
class TKvGroupBox;
class TKvRadioGroup;
class TKvwwDBDateTimePicker;

class TFBPeGerarXML : public TFBaseDlg {
    Q_OBJECT

public:
    explicit TFBPeGerarXML(QWidget *owner = nullptr);
    ~TFBPeGerarXML() override;

    TKvRadioGroup *rgpTipoPeriodo = nullptr;
    TKvGroupBox *gbxDataVenda = nullptr;
    TKvwwDBDateTimePicker *edtDataRegistro_Inicial = nullptr;
    TKvwwDBDateTimePicker *edtDataRegistro_Final = nullptr;
    TKvEdit *edtCNPJ = nullptr;
    TKvComboBox *cbxUF = nullptr;
    TKvEdit *edtChaveAcesso = nullptr;
    TKvCheckBox *chkCompactar = nullptr;

    // Raises on the first invalid parameter, moving the focus to its field where it has one.
    void ValidarParametros();
    // Asks for the root folder and runs the export into it; ends quietly when no folder is given.
    void GerarArquivos();
    // The parameters as the runs read them: straight from the controls, at this moment.
    TExportParams Parametros() const;

protected:
    void AssistenteFinishButtonClick() override;
    void rgpTipoPeriodoClick() {}
    // Masks a valid CNPJ, refuses an invalid one and leaves its text as typed.
    void edtCNPJExit(TKvEdit *sender);

private:
    TPeriodControls Period() const;
};
