#pragma once
// The "Conferência do mês" window: the first page takes the company, the state and the month or
// period; "Conferir" runs the checks and the fiscal summary and shows them on two tabs, to copy,
// count and save to a file like the report's result. Double-clicking a finding shows the
// ticket's stored message and answer.
#include "conferencia/Conferencia.h"
#include "conferencia/ResumoFiscal.h"
#include "db/KvClientDataSet.h"
#include "forms/uBaseAssMap.h"

#include <memory>
#include <vector>

struct TPeriodControls;

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QVBoxLayout;
class TKvComboBox;
class TKvDataGrid;
class TKvEdit;
class TKvGroupBox;
class TKvRadioGroup;
class TKvwwDBDateTimePicker;

class TFConferencia : public TFBaseAssMap {
    Q_OBJECT

public:
    explicit TFConferencia(QWidget *owner = nullptr);
    ~TFConferencia() override;

    TKvComboBox *cbxMes = nullptr;
    TKvGroupBox *gbxPeriodo = nullptr;
    TKvwwDBDateTimePicker *edtDataInicial = nullptr;
    TKvwwDBDateTimePicker *edtDataFinal = nullptr;
    TKvEdit *edtCNPJ = nullptr;
    TKvComboBox *cbxUF = nullptr;

    TKvJvWizardPage *pagResultado = nullptr;
    QTabWidget *tabResultado = nullptr;
    QWidget *tabAchados = nullptr;
    QWidget *tabResumo = nullptr;
    QLabel *lblContagem = nullptr;
    TKvDataGrid *grdAchados = nullptr;
    // The current finding's sentence in full: the grid's column shows only its start.
    QLabel *lblTexto = nullptr;
    // One titled grid per table of the summary, in its order.
    QList<QLabel *> lblResumo;
    QList<TKvDataGrid *> grdResumo;

    QMenu *PopupMenu = nullptr;
    QAction *mniCopiarCelulaSelecionada = nullptr;
    QAction *mniCopiarRegistroCorrente = nullptr;
    QAction *mniCopiarTodosRegistros = nullptr;
    QAction *mniContarRegistros = nullptr;
    QFileDialog *SaveDialog = nullptr;

    TKvClientDataSet cdsAchados;

    // The clipboard commands and the count, on the grid the user works in.
    void CopyCell();
    void CopyRecord();
    void CopyAll();
    void CountRecords();
    // The grid the commands and "&Exportar" act on: the findings' on their tab, on the
    // summary's tab the one last clicked (the first at the start).
    TKvDataGrid *GradeAtual() const;

    // Raises on the first invalid parameter, moving the focus to its field where it has one.
    void ValidateParameters();
    TConferenciaParams Parametros() const;
    const QList<TAchado> &Achados() const { return m_achados; }

    // The stored message and answer of the finding in the grid's storage row, read-only; nothing
    // for a finding without a key (a gap in the numbering).
    void MostrarDocumentos(qint64 storageRow);

protected:
    void AssistenteActivePageChanging(TKvJvWizardPage *&toPage) override;

private:
    void Conferir();
    void MostrarAchados();
    void MostrarTexto();
    void MostrarResumo();
    void LayoutResultPage();
    TPeriodControls Period() const;
    TKvDataGrid *NovaGrade(QWidget *parent, const QString &name);
    TKvClientDataSet *DadosDe(const TKvDataGrid *grid) const;
    QString TituloDe(const TKvDataGrid *grid) const;
    void cbxMesChange();
    void pagResultadoFinishButtonClick(bool &stop);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TKvRadioGroup *m_tipoPeriodo = nullptr; // the period controls' own; the checks go by emission
    QVBoxLayout *m_resumoLayout = nullptr;
    QList<TAchado> m_achados;
    TResumoFiscal m_resumo;
    std::vector<std::unique_ptr<TKvClientDataSet>> m_cdsResumo;
    TKvDataGrid *m_gradeResumo = nullptr;
    TConferenciaParams m_resultParams;
    QString m_ultimoArquivo;
};
