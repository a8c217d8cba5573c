/*
 * Builds the BP-e demonstrative report as a two-page wizard: a parameters page with the period,
 * CNPJ, UF, agency, CST and the Rondônia and IBS/CBS options, and a result page with a grid over
 * cdsDados and a panel of totals. Moving forward to the result page snapshots the parameters and
 * runs the report into cdsDados, which returns the totals. The form keeps the last run's
 * parameters in m_resultParams and the last export name in m_ultimoArquivo. The grid's context
 * menu copies from cdsDados, and Exportar writes the grid's visible columns in its row order
 * through the writer chosen by the file's extension.
 */
#include "report/uRelDemoBPe.h"

#include "config/ConfigLocal.h"
#include "controls/DialogFeedback.h"
#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvDataGrid.h"
#include "controls/KvDataSetModel.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvFont.h"
#include "controls/KvStdCtrls.h"
#include "controls/KvWaitDlg.h"
#include "controls/Messages.h"
#include "data/DataModule.h"
#include "db/KvFieldText.h"
#include "forms/PeriodControls.h"
#include "lookup/uBusca.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportSaveTypes.h"
#include "report/ReportWriter.h"
#include "util/Cnpj.h"
#include "util/DisplayFormats.h"
#include "util/Exceptions.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

namespace {

// The page's width at the form's design size: the totals boxes keep their distance from the
// panel's right edge as the form grows.
constexpr int kDesignPageWidth = 551;
// The totals panel's height with a single row of boxes; a second row adds kSecondRow.
constexpr int kPanelHeight = 55;
constexpr int kSecondRow = 45; // a row of totals boxes with their labels

// Used as the window title and as the title given to report writers on export.
const QString kTitulo = QStringLiteral("Relatório demonstrativo de BP-e");

} // namespace

// Creates every control in code, then applies the display formats and the Rondônia checkbox's
// initial state.
TFRelDemoBPe::TFRelDemoBPe(QWidget *owner) : TFBaseAssMap(owner)
{
    setObjectName(QStringLiteral("FRelDemoBPe"));
    setWindowTitle(kTitulo);
    // This form's page change replaces the base one: no page bindings.
    DestroyPageLinks();

    Assistente->SetButtonCaption(bkFinish, QStringLiteral("&Exportar"));
    pagMestre->SetHeaderHeight(50);
    pagMestre->SetTitle(QStringLiteral("Parâmetros"));
    pagMestre->SetSubtitle(QStringLiteral("Informe os parâmetros e clique em Avançar para gerar o resultado."));

    // The period controls come from one shared builder; the form keeps its own pointers to them,
    // and Period() regroups them for validation, tab order and the period type.
    const TPeriodControls period = TPeriodControls::Create(pagMestre, 0);
    rgpTipoPeriodo = period.TipoPeriodo;
    gbxDataVenda = period.Periodo;
    edtDataRegistro_Inicial = period.DataInicial;
    edtDataRegistro_Final = period.DataFinal;
    edtCNPJ = period.CNPJ;
    cbxUF = period.UF;
    edtCNPJ->SetOnExit([this](TKvEdit *) { edtCNPJExit(); });

    edtAgencia_Codigo = new TKvComboEdit(pagMestre);
    edtAgencia_Codigo->setObjectName(QStringLiteral("edtAgencia_Codigo"));
    edtAgencia_Codigo->setGeometry(15, 225, 70, 21);
    edtAgencia_Codigo->setMaxLength(4);
    edtAgencia_Codigo->SetStrZero(4);
    edtAgencia_Codigo->SetButtonGlyph(TKvComboEdit::EllipsisGlyph(), 2);
    LabelAbove(edtAgencia_Codigo, QStringLiteral("Agência"));
    // Validating the code fills in the agency's name; the ellipsis button opens a search that
    // fills both fields.
    edtAgencia_Codigo->SetOnValidate([this](TKvEdit *) { edtAgencia_CodigoValidate(); });
    edtAgencia_Codigo->SetOnButtonClick([this](TKvComboEdit *) { edtAgencia_CodigoButtonClick(); });

    edtAgencia_Nome = new TKvEdit(pagMestre);
    edtAgencia_Nome->setObjectName(QStringLiteral("edtAgencia_Nome"));
    edtAgencia_Nome->setGeometry(95, 225, 365, 21);
    edtAgencia_Nome->SetReadOnly(true);
    edtAgencia_Nome->setFocusPolicy(Qt::ClickFocus);

    edtCSTBPe = new TKvEdit(pagMestre);
    edtCSTBPe->setObjectName(QStringLiteral("edtCSTBPe"));
    edtCSTBPe->setGeometry(470, 225, 50, 21);
    edtCSTBPe->setMaxLength(18);
    LabelAbove(edtCSTBPe, QStringLiteral("CST"));

    chkConsiderarEstadualRO = new TKvCheckBox(QStringLiteral("Considerar apenas BP-e estadual ( Rondônia )"),
                                              pagMestre);
    chkConsiderarEstadualRO->setObjectName(QStringLiteral("chkConsiderarEstadualRO"));
    chkConsiderarEstadualRO->setFont(KvFormFont());
    // 245 pixels hold the caption in Tahoma; a wider stand-in font must not cut it.
    chkConsiderarEstadualRO->setGeometry(15, 260, qMax(245, chkConsiderarEstadualRO->sizeHint().width()), 17);
    // Each UF change re-evaluates the Rondônia checkbox.
    connect(cbxUF, &QComboBox::currentIndexChanged, this, [this] { cbxUFChange(); });

    chkIncluirIBSCBS = new TKvCheckBox(QStringLiteral("Incluir IBS/CBS"), pagMestre);
    chkIncluirIBSCBS->setObjectName(QStringLiteral("chkIncluirIBSCBS"));
    chkIncluirIBSCBS->setFont(KvFormFont());
    chkIncluirIBSCBS->setGeometry(15, 285, qMax(245, chkIncluirIBSCBS->sizeHint().width()), 17);

    // The result page: the grid over the rows, the totals below it.
    pagResultado = new TKvJvWizardPage(Assistente);
    pagResultado->setObjectName(QStringLiteral("pagResultado"));
    pagResultado->SetHeaderHeight(50);
    pagResultado->SetShowDivider(false);
    pagResultado->SetTitle(QStringLiteral("Resultado"));
    pagResultado->SetTitleFont(KvFormFont(16, true));
    pagResultado->SetSubtitle(QStringLiteral("Resultado encontrado pela consulta."));
    pagResultado->SetSubtitleFont(KvFormFont(11));
    pagResultado->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
    pagResultado->SetOnFinishButtonClick([this](bool &stop) { pagResultadoFinishButtonClick(stop); });
    // The form watches this page so that each resize or show lays out the grid and totals again.
    pagResultado->installEventFilter(this);

    cxGrid1 = new TKvDataGrid(pagResultado);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    pnlGrupoTotalizacao = new TKvPanel(pagResultado);
    pnlGrupoTotalizacao->setObjectName(QStringLiteral("pnlGrupoTotalizacao"));
    pnlGrupoTotalizacao->SetBevelOuter(bvLowered);
    pnlGrupoTotalizacao->setFont(KvFormFont(11));
    QPalette panelText = pnlGrupoTotalizacao->palette();
    panelText.setColor(QPalette::WindowText, Qt::black);
    pnlGrupoTotalizacao->setPalette(panelText);

    // `edit` is a reference to the form's own pointer member, so the loop below assigns the form's
    // fields. The `left` values must match the lefts array in LayoutResultPage.
    struct TTotalBox {
        TKvEdit *&edit;
        const char *name;
        const char *label;
        TKvDataType type;
        int left;
    };
    const TTotalBox boxes[] = {
        {edtQtdBPe, "edtQtdBPe", "Quantidade de BP-e", dtInteger, 40},
        {edtTotalValorContabil, "edtTotalValorContabil", "Total de valor contábil", dtCurrency, 164},
        {edtTotalBaseCalculo, "edtTotalBaseCalculo", "Total de base cálculo", dtCurrency, 289},
        {edtTotalValorICMS, "edtTotalValorICMS", "Total de valor ICMS", dtCurrency, 414},
        {edtTotalBaseIBSCBS, "edtTotalBaseIBSCBS", "Total de base IBS/CBS", dtCurrency, 539},
        {edtTotalValorIBS, "edtTotalValorIBS", "Total de IBS", dtCurrency, 664},
        {edtTotalValorCBS, "edtTotalValorCBS", "Total de CBS", dtCurrency, 789},
    };
    for (const TTotalBox &b : boxes) {
        b.edit = new TKvEdit(pnlGrupoTotalizacao);
        b.edit->setObjectName(QString::fromLatin1(b.name));
        b.edit->setGeometry(b.left, 25, 115, 21);
        b.edit->SetDataType(b.type);
        b.edit->SetAlignment(taRightJustify);
        b.edit->SetReadOnly(true);
        b.edit->setFocusPolicy(Qt::ClickFocus);
        b.edit->setFont(KvFormFont(11, true));
        LabelAbove(b.edit, QString::fromUtf8(b.label));
    }
    // The IBS/CBS totals stay hidden until a run that includes them.
    for (TKvEdit *e : IbsCbsTotals())
        e->setVisible(false);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Creates a named menu action wired to a member of the form.
    auto addItem = [this](const char *name, const QString &caption, void (TFRelDemoBPe::*handler)()) {
        QAction *a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    mniCopiarCelulaSelecionada = addItem("mniCopiarCelulaSelecionada", QStringLiteral("Copiar a célula selecionada"),
                                         &TFRelDemoBPe::CopyCell);
    mniCopiarRegistroCorrente = addItem("mniCopiarRegistroCorrente", QStringLiteral("Copiar o registro corrente"),
                                        &TFRelDemoBPe::CopyRecord);
    mniCopiarTodosRegistros = addItem("mniCopiarTodosRegistros", QStringLiteral("Copiar todos os registros"),
                                      &TFRelDemoBPe::CopyAll);
    mniContarRegistros = addItem("mniContarRegistros", QStringLiteral("Contar registros"),
                                 &TFRelDemoBPe::mniContarRegistrosClick);
    // The position arrives in viewport coordinates and is mapped to global coordinates for the
    // popup.
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu->popup(cxGrid1->viewport()->mapToGlobal(pos)); });

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    // As the platform's dialogs do: a name typed without extension takes the chosen type's.
    connect(SaveDialog, &QFileDialog::filterSelected, SaveDialog,
            [this](const QString &tipo) { SaveDialog->setDefaultSuffix(ExtensaoDoTipo(tipo)); });

    // Tab order runs through the period controls, then the agency, CST, both checkboxes and the
    // grid.
    ChainTabOrder(Period().TabOrder() << edtAgencia_Codigo << edtCSTBPe << chkConsiderarEstadualRO << chkIncluirIBSCBS
                                      << cxGrid1,
                  Assistente);

    // FormCreate
    edtQtdBPe->SetDisplayFormat(DisplayFormats().at(6));
    for (TKvEdit *e : {edtTotalValorContabil, edtTotalBaseCalculo, edtTotalValorICMS, edtTotalBaseIBSCBS,
                       edtTotalValorIBS, edtTotalValorCBS})
        e->SetDisplayFormat(DisplayFormats().at(kMoneyFormat));
    // The Rondônia option starts disabled and unchecked; only cbxUFChange enables it.
    chkConsiderarEstadualRO->setEnabled(false);
    chkConsiderarEstadualRO->setChecked(false);

    SetActiveControl(edtDataRegistro_Inicial);
}

TFRelDemoBPe::~TFRelDemoBPe()
{
    // The grid goes with the form; it must not listen to the data set past this point.
    cxGrid1->SetDataSet(nullptr);
}

// Always passes the event on to the base filter after any relayout.
bool TFRelDemoBPe::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pagResultado && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        LayoutResultPage();
    return TFBaseAssMap::eventFilter(watched, event);
}

// With IBS/CBS shown, the single row needs width ≥ 551 + 375 = 926. At width 1000 the shift is 74,
// and the last box spans 863 to 978. At width 800 the panel grows to 100 and the shift is 249.
// Boxes 4 to 6 then take lefts 164, 289 and 414 plus 249 at y 70, under boxes 1 to 3. Without
// IBS/CBS at width 1000 the shift is 449, so box 3 still ends at 978.
void TFRelDemoBPe::LayoutResultPage()
{
    const QRect client = pagResultado->ClientRect();
    const int width = pagResultado->width();
    const int lefts[] = {40, 164, 289, 414, 539, 664, 789};
    const TKvEdit *boxes[] = {edtQtdBPe,          edtTotalValorContabil, edtTotalBaseCalculo, edtTotalValorICMS,
                              edtTotalBaseIBSCBS, edtTotalValorIBS,      edtTotalValorCBS};
    // The IBS and CBS totals follow the others on their row, which then grows to the left; on a
    // page too narrow for seven boxes they take a second row, under the last three.
    const bool ibsCbs = edtTotalBaseIBSCBS->isVisibleTo(pnlGrupoTotalizacao);
    const int extra = lefts[6] - lefts[3];
    const bool oneRow = !ibsCbs || width - kDesignPageWidth - extra >= 0;
    const int panelHeight = oneRow ? kPanelHeight : kPanelHeight + kSecondRow;
    pnlGrupoTotalizacao->setGeometry(0, pagResultado->height() - panelHeight, width, panelHeight);
    // The grid fills from the page's client top to the panel's top, and never gets a negative
    // height.
    cxGrid1->setGeometry(0, client.top(), width, qMax(0, pnlGrupoTotalizacao->y() - client.top()));
    const int shift = width - kDesignPageWidth - (ibsCbs && oneRow ? extra : 0);
    for (int i = 0; i < 7; ++i) {
        const bool below = i > 3 && !oneRow;
        const_cast<TKvEdit *>(boxes[i])->move((below ? lefts[i - 3] : lefts[i]) + shift, below ? 25 + kSecondRow : 25);
    }
}

// The three IBS/CBS totals boxes, shown and hidden together.
std::array<TKvEdit *, 3> TFRelDemoBPe::IbsCbsTotals() const
{
    return {edtTotalBaseIBSCBS, edtTotalValorIBS, edtTotalValorCBS};
}

// Unchecking first means that leaving item 21 also clears an earlier choice.
void TFRelDemoBPe::cbxUFChange()
{
    chkConsiderarEstadualRO->setEnabled(false);
    chkConsiderarEstadualRO->setChecked(false);
    if (cbxUF->ItemIndex() == 21)
        chkConsiderarEstadualRO->setEnabled(true);
}

void TFRelDemoBPe::edtCNPJExit()
{
    CnpjExit(edtCNPJ);
}

// Builds the grouping from the form's pointers each time it is called.
TPeriodControls TFRelDemoBPe::Period() const
{
    return {rgpTipoPeriodo, gbxDataVenda, edtDataRegistro_Inicial, edtDataRegistro_Final, edtCNPJ, cbxUF};
}

// An empty code returns without a lookup, leaving the name as it was.
void TFRelDemoBPe::edtAgencia_CodigoValidate()
{
    const QString codigo = edtAgencia_Codigo->AsString();
    if (codigo.isEmpty())
        return;
    // A read-only query for this one lookup, freed when the method returns.
    std::unique_ptr<TKvZReadOnlyQuery> q = DM().CriarROQuery();
    edtAgencia_Nome->SetAsString(NomeAgencia(*q, codigo));
}

// A cancelled search leaves both fields unchanged.
void TFRelDemoBPe::edtAgencia_CodigoButtonClick()
{
    TSeccionamento dados;
    if (!Busca().Seccionamento(dados, false))
        return;
    edtAgencia_Codigo->SetAsString(dados.Codigo);
    edtAgencia_Nome->SetAsString(dados.Nome);
    // The name came with the code: leaving the field need not look it up again.
    edtAgencia_Codigo->SetValidated(true);
}

// Called by Run before any parameter is read, so a rejected period stops the run before the grid
// is touched.
void TFRelDemoBPe::ValidateParameters()
{
    Period().Validate();
}

// A snapshot of the controls as plain values; the run and the export title use this copy, not the
// controls.
TReportParams TFRelDemoBPe::Parametros() const
{
    TReportParams p;
    p.TipoPeriodo = Period().Tipo();
    p.DataInicial = edtDataRegistro_Inicial->Date();
    p.DataFinal = edtDataRegistro_Final->Date();
    // The CNPJ is passed through NormalizeCnpj before it goes into the parameters.
    p.CNPJ = NormalizeCnpj(edtCNPJ->AsString());
    // Only the first two characters of the UF's shown text are kept.
    p.UFSigla = cbxUF->Text().left(2);
    p.AgenciaCodigo = edtAgencia_Codigo->AsString();
    p.CSTBPe = edtCSTBPe->AsString();
    p.ConsiderarEstadualRO = chkConsiderarEstadualRO->isChecked();
    p.IncluirIBSCBS = chkIncluirIBSCBS->isChecked();
    // The number of parallel SQL connections comes from the local configuration.
    p.Conexoes = ConfigLocal().SQLConexoesParalelas();
    return p;
}

// The report runs only on a forward move to the result page, and the window is then maximized. Any
// other page change, including going back, clears the maximized, minimized and full-screen states.
void TFRelDemoBPe::AssistenteActivePageChanging(TKvJvWizardPage *&toPage)
{
    TKvJvWizardPage *active = Assistente->ActivePage();
    if (active && toPage && toPage->PageIndex() > active->PageIndex() && toPage == pagResultado) {
        if (rgpTipoPeriodo->ItemIndex() == 0)
            RunByEmissionDate();
        else
            RunByBoardingDate();
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }
}

void TFRelDemoBPe::RunByEmissionDate()
{
    Run();
}

void TFRelDemoBPe::RunByBoardingDate()
{
    Run();
}

// Both period modes end here, and the run itself is chosen by params.TipoPeriodo. Validation comes
// first, and m_resultParams is set only after the run returns, so an export always names the
// period of the rows it writes.
void TFRelDemoBPe::Run()
{
    ValidateParameters();
    const TReportParams params = Parametros();
    // The grid lets go of the rows while the run replaces them, and is rebuilt after.
    cxGrid1->SetDataSet(nullptr);
    // The result query lives only for the run.
    TKvZQuery QResultado(&DM().Connection());
    TDialogFeedback feedback(ReportWaitLook);
    const TReportTotals totals = params.TipoPeriodo == TTipoPeriodo::Emissao
                                     ? ::RunByEmissionDate(QResultado, params, cdsDados, feedback)
                                     : ::RunByBoardingDate(QResultado, params, cdsDados, feedback);
    m_resultParams = params;
    cxGrid1->RebuildColumns(&cdsDados);
    edtQtdBPe->SetAsInteger(int(totals.Quantidade));
    // Totals arrive in ten-thousandths: 1234500 shows as 123.45.
    edtTotalValorContabil->SetAsCurrency(double(totals.ValorContabil) / 10000.0);
    edtTotalBaseCalculo->SetAsCurrency(double(totals.BaseCalculo) / 10000.0);
    edtTotalValorICMS->SetAsCurrency(double(totals.ValorICMS) / 10000.0);
    edtTotalBaseIBSCBS->SetAsCurrency(double(totals.BaseIBSCBS) / 10000.0);
    edtTotalValorIBS->SetAsCurrency(double(totals.ValorIBS) / 10000.0);
    edtTotalValorCBS->SetAsCurrency(double(totals.ValorCBS) / 10000.0);
    // The IBS/CBS boxes follow this run's option; the layout then decides between one row and two.
    for (TKvEdit *e : IbsCbsTotals())
        e->setVisible(params.IncluirIBSCBS);
    LayoutResultPage();
}

// Copies the focused cell through a one-cell table. It does nothing when there is no data, no
// focused field or no current row.
void TFRelDemoBPe::CopyCell()
{
    const int field = cxGrid1->FocusedField();
    const qint64 row = cxGrid1->CurrentStorageRow();
    if (!cdsDados.Active() || field < 0 || row < 0)
        return;
    // A storage row, since the table addresses rows by their place in the data set.
    const TDataSetReportTable table(cdsDados, {field}, std::vector<qint64>{row});
    QGuiApplication::clipboard()->setText(CopyCellText(table, 0, 0, TCopyTarget::Clipboard));
}

// Copies the data set's current record with the grid's visible columns, in the view's order.
void TFRelDemoBPe::CopyRecord()
{
    if (!cdsDados.Active())
        return;
    const qint64 row = cdsDados.CurrentRow();
    if (row < 0)
        return;
    const TDataSetReportTable table(cdsDados, cxGrid1->VisibleFields(), std::vector<qint64>{row});
    QGuiApplication::clipboard()->setText(CopyRecordText(table, 0, TCopyTarget::Clipboard));
}

void TFRelDemoBPe::CopyAll()
{
    if (!cdsDados.Active())
        return;
    // The data set's own order: the rows as the run appended them, whatever the grid's sort.
    const TDataSetReportTable table(cdsDados, cxGrid1->VisibleFields());
    QGuiApplication::clipboard()->setText(CopyAllText(table, TCopyTarget::Clipboard));
}

// Moves to the last record and back to the saved position with the controls disabled, so the grid
// does not follow each move. The scope guard re-enables the controls even if a move raises.
void TFRelDemoBPe::FetchAll()
{
    if (!cdsDados.Active())
        return;
    cdsDados.DisableControls();
    const auto enable = qScopeGuard([this] { cdsDados.EnableControls(); });
    const qint64 bookmark = cdsDados.GetBookmark();
    cdsDados.Last();
    // A negative bookmark means there is no position to return to.
    if (bookmark >= 0)
        cdsDados.GotoBookmark(bookmark);
}

void TFRelDemoBPe::mniContarRegistrosClick()
{
    if (!cdsDados.Active())
        return;
    FetchAll();
    // The count is taken after FetchAll has moved through to the last record.
    ShowInfo(FormatPattern(QStringLiteral("%d registro(s)"), {QString::number(cdsDados.RecordCount())}));
}

// The dialog is set up again on each export; the first file type is preselected, and so is the
// last exported name, if any.
void TFRelDemoBPe::pagResultadoFinishButtonClick(bool &)
{
    TKvWaitDlg wait;
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilters(kTiposArquivo);
    SaveDialog->selectNameFilter(kTiposArquivo.first());
    SaveDialog->setWindowTitle(QStringLiteral("Exportar dados"));
    SaveDialog->setDefaultSuffix(kExtensoes.first());
    // An existing file is replaced without a question.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!m_ultimoArquivo.isEmpty())
        SaveDialog->selectFile(m_ultimoArquivo);
    // A cancelled dialog returns before anything is written.
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return;
    // A name that ends in one of the six extensions keeps it, whichever type was chosen ("x.txt"
    // with CSV chosen is text); any other ("jan.2025") takes the chosen type's.
    QString fileName = SaveDialog->selectedFiles().constFirst();
    // "x.TXT" keeps its extension as "txt", while "jan.2025" with XLSX chosen becomes
    // "jan.2025.xlsx".
    if (!kExtensoes.contains(QFileInfo(fileName).suffix().toLower()))
        fileName += u'.' + ExtensaoDoTipo(SaveDialog->selectedNameFilter());
    m_ultimoArquivo = fileName;

    // The wait dialog appears only after the name is chosen, so it never covers the save dialog.
    ReportWaitLook(wait);
    wait.Show(QStringLiteral("Aguarde enquanto o sistema processa o arquivo...\r%s"), QStringList{fileName});

    // The type follows the final name's extension, whichever filter was chosen; an unknown
    // one raises before anything is written.
    const TReportWriter &writer = ReportWriterFor(fileName);
    const std::vector<quint32> &order = cxGrid1->RowOrder();
    const TDataSetReportTable table(cdsDados, cxGrid1->VisibleFields(),
                                    std::vector<qint64>(order.begin(), order.end()));
    // The period comes from the last run's parameters, not from the date fields as they may have
    // been edited since.
    const TReportInfo info{kTitulo, m_resultParams.DataInicial.toString(QStringLiteral("dd/MM/yyyy"))
                                        + QStringLiteral(" a ")
                                        + m_resultParams.DataFinal.toString(QStringLiteral("dd/MM/yyyy"))};
    writer.Write(table, info, fileName);
    wait.Close();
    // Reached only when Write returns; a failure raises before this message.
    ShowInfo(QStringLiteral("Operação concluída com sucesso."));
}
