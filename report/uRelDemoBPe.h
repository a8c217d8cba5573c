#pragma once
// The "Relatório demonstrativo de BP-e" window: the first page takes the period, the company,
// the state and the optional filters; moving to the second page checks them, runs the report
// and shows its rows with their totals, to copy, count and save to a file.
#include "db/KvClientDataSet.h"
#include "forms/uBaseAssMap.h"
#include "report/ReportRun.h"

#include <array>

struct TPeriodControls;

class QFileDialog;
class QMenu;
class QAction;
class TKvCheckBox;
class TKvComboBox;
class TKvComboEdit;
class TKvDataGrid;
class TKvEdit;
class TKvGroupBox;
class TKvPanel;
class TKvRadioGroup;
class TKvwwDBDateTimePicker;

class TFRelDemoBPe : public TFBaseAssMap {
    Q_OBJECT

public:
    explicit TFRelDemoBPe(QWidget *owner = nullptr);
    ~TFRelDemoBPe() override;

    TKvRadioGroup *rgpTipoPeriodo = nullptr;
    TKvGroupBox *gbxDataVenda = nullptr;
    TKvwwDBDateTimePicker *edtDataRegistro_Inicial = nullptr;
    TKvwwDBDateTimePicker *edtDataRegistro_Final = nullptr;
    TKvEdit *edtCNPJ = nullptr;
    TKvComboBox *cbxUF = nullptr;
    TKvComboEdit *edtAgencia_Codigo = nullptr;
    TKvEdit *edtAgencia_Nome = nullptr;
    TKvEdit *edtCSTBPe = nullptr;
    TKvCheckBox *chkConsiderarEstadualRO = nullptr;
    TKvCheckBox *chkIncluirIBSCBS = nullptr;

    TKvJvWizardPage *pagResultado = nullptr;
    TKvDataGrid *cxGrid1 = nullptr;
    TKvPanel *pnlGrupoTotalizacao = nullptr;
    TKvEdit *edtQtdBPe = nullptr;
    TKvEdit *edtTotalValorContabil = nullptr;
    TKvEdit *edtTotalBaseCalculo = nullptr;
    TKvEdit *edtTotalValorICMS = nullptr;
    // Shown after a run with "Incluir IBS/CBS".
    TKvEdit *edtTotalBaseIBSCBS = nullptr;
    TKvEdit *edtTotalValorIBS = nullptr;
    TKvEdit *edtTotalValorCBS = nullptr;

    QMenu *PopupMenu = nullptr;
    QAction *mniCopiarCelulaSelecionada = nullptr;
    QAction *mniCopiarRegistroCorrente = nullptr;
    QAction *mniCopiarTodosRegistros = nullptr;
    QAction *mniContarRegistros = nullptr;
    QFileDialog *SaveDialog = nullptr;

    TKvClientDataSet cdsDados;

    // The clipboard commands of the grid's menu.
    void CopyCell();
    void CopyRecord();
    void CopyAll();
    // Every row is in memory once a run ends; kept for the count's order of work.
    void FetchAll();

    // Raises on the first invalid parameter, moving the focus to its field where it has one.
    void ValidateParameters();
    // The parameters as the runs read them, straight from the controls.
    TReportParams Parametros() const;

protected:
    void AssistenteActivePageChanging(TKvJvWizardPage *&toPage) override;

private:
    void RunByEmissionDate();
    void RunByBoardingDate();
    void Run();
    void LayoutResultPage();
    std::array<TKvEdit *, 3> IbsCbsTotals() const;
    TPeriodControls Period() const;
    void edtCNPJExit();
    void cbxUFChange();
    void edtAgencia_CodigoValidate();
    void edtAgencia_CodigoButtonClick();
    void mniContarRegistrosClick();
    void pagResultadoFinishButtonClick(bool &stop);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The parameters of the rows the grid shows, for the saved file's title.
    TReportParams m_resultParams;
    // The save dialog starts from the name chosen last, while the window is open.
    QString m_ultimoArquivo;
};
