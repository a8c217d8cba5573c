/*
 * A wizard form for the month's check. On the first page the user gives the period (the month list
 * fills the dates), the company and the state. Moving forward to the result page runs the checks
 * and the fiscal summary and shows them on two tabs. Findings load into one grid through a client
 * data set, while each summary table gets its own label, data set and grid in a scrolling panel,
 * rebuilt on every run. The popup menu's copy and count items and the Export button act on the
 * grid in view: the findings grid, or the summary grid last pressed or right-clicked. A double
 * click on a finding opens the ticket's stored message and answer.
 */
#include "conferencia/uConferencia.h"

#include "conferencia/AchadosTable.h"
#include "conferencia/DocumentosDoBilhete.h"
#include "config/ConfigLocal.h"
#include "controls/KvComboBox.h"
#include "controls/KvDataGrid.h"
#include "controls/KvDataSetModel.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvFont.h"
#include "controls/KvMemoDlg.h"
#include "controls/KvStdCtrls.h"
#include "controls/KvWaitDlg.h"
#include "controls/Messages.h"
#include "data/DataModule.h"
#include "db/KvField.h"
#include "forms/PeriodControls.h"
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
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <functional>

namespace {

// Used as the window title and as the export title of the findings grid.
const QString kTitulo = QStringLiteral("Conferência do mês");
// How many months the month list offers, the current one first.
constexpr int kMeses = 24;

// A table's columns and rows copied into a data set, so the grid sorts, hides and copies them as
// it does the report's rows. `dataHora` gives the moments of the text columns that show one, kept
// as such so that a click on their header sorts them by time, not by their text.
void CarregarTabela(const TReportTable &t, TKvClientDataSet &cds,
                    const std::function<QDateTime(qint64, int)> &dataHora = {}, const QList<int> &colunasDataHora = {})
{
    // Closing and clearing the definitions lets a reload change the columns. Fields are named C0,
    // C1, … by position, so field index c matches table column c.
    cds.Close();
    cds.ClearFieldDefs();
    for (int c = 0; c < t.ColumnCount(); ++c) {
        const TReportColumnKind kind = t.Kind(c);
        if (colunasDataHora.contains(c)) {
            cds.AddFieldDef(QStringLiteral("C%1").arg(c), TKvFieldType::ftDateTime);
        } else if (kind == TReportColumnKind::Text) {
            // Text fields are sized to the longest display text of the column, at least 1; e.g. a
            // column of 44-character keys gets size 44.
            int size = 1;
            for (qint64 r = 0; r < t.RowCount(); ++r)
                size = qMax(size, int(t.DisplayText(r, c).size()));
            cds.AddFieldDef(QStringLiteral("C%1").arg(c), TKvFieldType::ftString, size);
        } else {
            cds.AddFieldDef(QStringLiteral("C%1").arg(c),
                            kind == TReportColumnKind::Date ? TKvFieldType::ftDate : TKvFieldType::ftCurrency);
        }
    }
    cds.CreateDataSet();
    for (int c = 0; c < t.ColumnCount(); ++c) {
        TKvField &f = cds.Fields(c);
        f.SetDisplayLabel(t.Caption(c));
        f.SetDisplayWidth(t.DisplayWidth(c));
        if (colunasDataHora.contains(c))
            f.SetDisplayFormat(QStringLiteral("dd/MM/yyyy hh:mm"));
        else if (t.Kind(c) == TReportColumnKind::Money)
            f.SetDisplayFormat(DisplayFormats().at(kMoneyFormat));
        else if (t.Kind(c) == TReportColumnKind::Rate)
            f.SetDisplayFormat(QLatin1String(kReportRateFormat));
    }
    // Controls are disabled while rows are appended, so attached grids do not update on each row.
    cds.DisableControls();
    for (qint64 r = 0; r < t.RowCount(); ++r) {
        cds.Append();
        for (int c = 0; c < t.ColumnCount(); ++c) {
            // A null cell is skipped and stays null in the data set.
            if (t.IsNull(r, c))
                continue;
            TKvField &f = cds.Fields(c);
            if (colunasDataHora.contains(c)) {
                f.SetAsDateTime(dataHora(r, c));
                continue;
            }
            switch (t.Kind(c)) {
            case TReportColumnKind::Text: f.SetAsString(t.DisplayText(r, c)); break;
            case TReportColumnKind::Date: f.SetAsDate(t.Date(r, c)); break;
            case TReportColumnKind::Money:
            // Ten-thousandths become currency units, e.g. 1234500 is stored as 123.45.
            case TReportColumnKind::Rate: f.SetAsCurrency(double(t.Amount(r, c)) / 10000.0); break;
            }
        }
        cds.Post();
    }
    cds.EnableControls();
    // Leaves the first row current, which is what a freshly attached grid shows.
    cds.First();
}

// A well-formed document one element a line, indented; the stored text is otherwise kept as it
// is (prefixes, quotes, entities). Any other text as stored.
QString Indentado(const QString &xml)
{
    // A message that is empty after trimming shows a fixed placeholder instead of a blank block.
    const QString s = xml.trimmed();
    if (s.isEmpty())
        return QStringLiteral("(vazio)");
    // The reader runs only to learn whether the text is well-formed. Text with a parse error, or
    // already on several lines, is returned unchanged.
    QXmlStreamReader in(s);
    while (!in.atEnd())
        in.readNext();
    if (in.hasError() || s.contains(u'\n'))
        return s;
    QString out;
    int depth = 0;
    qsizetype start = 0;
    while (start < s.size()) {
        // Each piece ends at the '>' just before the next '<'. For example, "<a><b>x</b></a>"
        // gives "<a>", "<b>x</b>" and "</a>", written as "<a>", "  <b>x</b>", "</a>". Only a plain
        // opening tag raises the depth, and depth never drops below 0.
        const qsizetype gap = s.indexOf(QStringLiteral("><"), start);
        const qsizetype end = gap < 0 ? s.size() : gap + 1;
        const QStringView piece = QStringView(s).sliced(start, end - start);
        const bool closes = piece.startsWith(u"</");
        const bool opens = !closes && piece.startsWith(u'<') && !piece.startsWith(u"<?") && !piece.startsWith(u"<!")
                           && !piece.endsWith(u"/>") && !piece.contains(u"</");
        if (closes)
            depth = qMax(0, depth - 1);
        out += QString(depth * 2, u' ');
        out += piece;
        out += u'\n';
        if (opens)
            ++depth;
        start = end;
    }
    return out.trimmed();
}

// "BP-e sem autorização: 3 · Numeração: 1", in the checks' order.
QString Contagem(const QList<TAchado> &achados)
{
    // No findings gives a fixed sentence instead of zero counts.
    if (achados.isEmpty())
        return QStringLiteral("Nenhum achado no período.");
    QMap<int, int> porVerificacao;
    int erros = 0, atencao = 0, informacao = 0;
    for (const TAchado &a : achados) {
        // A QMap keyed by the check's number lists the per-check counts in enum order, which is
        // the checks' order.
        ++porVerificacao[int(a.Verificacao)];
        (a.Gravidade == TGravidade::Erro ? erros : a.Gravidade == TGravidade::Atencao ? atencao : informacao)++;
    }
    QStringList partes;
    for (auto it = porVerificacao.cbegin(); it != porVerificacao.cend(); ++it)
        // Each count whole on its line: the line breaks only between them.
        partes << QStringLiteral("%1: %2")
                      .arg(VerificacaoNome(TVerificacao(it.key())))
                      .arg(it.value())
                      .replace(u' ', QChar(0x00A0));
    // The first line gives the total and the counts per severity; the second line gives the
    // per-check counts.
    return QStringLiteral("%1 achado(s) — %2: %3 · %4: %5 · %6: %7\n%8")
        .arg(achados.size())
        .arg(GravidadeTexto(TGravidade::Erro))
        .arg(erros)
        .arg(GravidadeTexto(TGravidade::Atencao))
        .arg(atencao)
        .arg(GravidadeTexto(TGravidade::Informacao))
        .arg(informacao)
        .arg(partes.join(QStringLiteral(" · ")));
}

} // namespace

// The form has two pages: the existing master page for parameters and a result page created below.
TFConferencia::TFConferencia(QWidget *owner) : TFBaseAssMap(owner)
{
    setObjectName(QStringLiteral("FConferencia"));
    setWindowTitle(kTitulo);
    DestroyPageLinks();

    // Next runs the check (see AssistenteActivePageChanging); Finish exports the grid in view.
    Assistente->SetButtonCaption(bkNext, QStringLiteral("&Conferir"));
    Assistente->SetButtonCaption(bkFinish, QStringLiteral("&Exportar"));
    pagMestre->SetHeaderHeight(50);
    pagMestre->SetTitle(QStringLiteral("Parâmetros"));
    pagMestre->SetSubtitle(QStringLiteral("Informe a empresa, a UF e o mês ou o período e clique em Conferir."));

    // The checks take the tickets by their emission: the period type is not offered.
    const TPeriodControls period = TPeriodControls::Create(pagMestre, 0);
    // The period type control stays on the form, hidden, because Period() passes it with the other
    // controls to the shared validation.
    m_tipoPeriodo = period.TipoPeriodo;
    m_tipoPeriodo->setVisible(false);
    gbxPeriodo = period.Periodo;
    edtDataInicial = period.DataInicial;
    edtDataFinal = period.DataFinal;
    edtCNPJ = period.CNPJ;
    cbxUF = period.UF;
    edtCNPJ->SetOnExit([this](TKvEdit *) { CnpjExit(edtCNPJ); });

    cbxMes = new TKvComboBox(pagMestre);
    cbxMes->setObjectName(QStringLiteral("cbxMes"));
    cbxMes->setGeometry(15, 115, 245, 21);
    cbxMes->SetStyle(csDropDownList);
    // The empty first item is selected, so the dates start as the period controls set them. It is
    // followed by the current month and the 23 before it, as MM/yyyy.
    QStringList meses{QString()};
    const QDate hoje = QDate::currentDate();
    for (int i = 0; i < kMeses; ++i)
        meses << QDate(hoje.year(), hoje.month(), 1).addMonths(-i).toString(QStringLiteral("MM/yyyy"));
    cbxMes->SetItems(meses);
    cbxMes->SetItemIndex(0);
    LabelAbove(cbxMes, QStringLiteral("Mês"));
    // Each pick overwrites both dates; see cbxMesChange.
    connect(cbxMes, &QComboBox::currentIndexChanged, this, [this] { cbxMesChange(); });

    pagResultado = new TKvJvWizardPage(Assistente);
    pagResultado->setObjectName(QStringLiteral("pagResultado"));
    pagResultado->SetHeaderHeight(50);
    pagResultado->SetShowDivider(false);
    pagResultado->SetTitle(QStringLiteral("Resultado"));
    pagResultado->SetTitleFont(KvFormFont(16, true));
    pagResultado->SetSubtitle(QStringLiteral("O que a conferência encontrou e o resumo fiscal do período."));
    pagResultado->SetSubtitleFont(KvFormFont(11));
    pagResultado->SetVisibleButtons({bkBack, bkFinish, bkCancel});
    pagResultado->SetOnFinishButtonClick([this](bool &stop) { pagResultadoFinishButtonClick(stop); });
    // Resize and show of the result page go through eventFilter, which fits the tabs to the page.
    pagResultado->installEventFilter(this);

    tabResultado = new QTabWidget(pagResultado);
    tabResultado->setObjectName(QStringLiteral("tabResultado"));
    tabResultado->setFont(KvFormFont());

    tabAchados = new QWidget;
    tabAchados->setObjectName(QStringLiteral("tabAchados"));
    auto *achados = new QVBoxLayout(tabAchados);
    lblContagem = new QLabel(tabAchados);
    lblContagem->setObjectName(QStringLiteral("lblContagem"));
    lblContagem->setFont(KvFormFont(11, true));
    lblContagem->setWordWrap(true);
    lblContagem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    achados->addWidget(lblContagem);
    grdAchados = NovaGrade(tabAchados, QStringLiteral("grdAchados"));
    achados->addWidget(grdAchados, 1);
    lblTexto = new QLabel(tabAchados);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    lblTexto->setFont(KvFormFont(11));
    lblTexto->setWordWrap(true);
    lblTexto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for three lines, so the grid does not jump as the sentence changes.
    lblTexto->setMinimumHeight(3 * lblTexto->fontMetrics().lineSpacing() + 4);
    lblTexto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    achados->addWidget(lblTexto);
    // The sentence below the grid follows the current finding as it changes.
    connect(grdAchados->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { MostrarTexto(); });
    // Watched on the viewport: the view's own double-click signal needs the press on the same
    // cell first, which not every double click delivers.
    grdAchados->viewport()->installEventFilter(this);
    tabResultado->addTab(tabAchados, QStringLiteral("Achados"));

    tabResumo = new QScrollArea;
    tabResumo->setObjectName(QStringLiteral("tabResumo"));
    auto *scroll = static_cast<QScrollArea *>(tabResumo);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *resumo = new QWidget;
    resumo->setObjectName(QStringLiteral("pnlResumo"));
    m_resumoLayout = new QVBoxLayout(resumo);
    scroll->setWidget(resumo);
    tabResultado->addTab(tabResumo, QStringLiteral("Resumo fiscal"));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Each menu item is named and tied to one handler; the handlers themselves pick the grid
    // through GradeAtual.
    auto addItem = [this](const char *name, const QString &caption, void (TFConferencia::*handler)()) {
        QAction *a = PopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    mniCopiarCelulaSelecionada = addItem("mniCopiarCelulaSelecionada", QStringLiteral("Copiar a célula selecionada"),
                                         &TFConferencia::CopyCell);
    mniCopiarRegistroCorrente = addItem("mniCopiarRegistroCorrente", QStringLiteral("Copiar o registro corrente"),
                                        &TFConferencia::CopyRecord);
    mniCopiarTodosRegistros = addItem("mniCopiarTodosRegistros", QStringLiteral("Copiar todos os registros"),
                                      &TFConferencia::CopyAll);
    mniContarRegistros = addItem("mniContarRegistros", QStringLiteral("Contar registros"),
                                 &TFConferencia::CountRecords);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    // The default suffix follows the file type picked in the dialog's filter list.
    connect(SaveDialog, &QFileDialog::filterSelected, SaveDialog,
            [this](const QString &tipo) { SaveDialog->setDefaultSuffix(ExtensaoDoTipo(tipo)); });

    // Tab order runs from the month list through the period and filters to the result tabs and the
    // findings grid.
    QList<QWidget *> order{cbxMes, edtDataInicial, edtDataFinal, edtCNPJ, cbxUF, tabResultado, grdAchados};
    ChainTabOrder(order, Assistente);
    SetActiveControl(cbxMes);
}

TFConferencia::~TFConferencia()
{
    // The grids go with the form; they must not listen to the data sets past this point.
    grdAchados->SetDataSet(nullptr);
    // The summary grids are released as well, since their data sets live in m_cdsResumo.
    for (TKvDataGrid *g : grdResumo)
        g->SetDataSet(nullptr);
}

// A summary grid becomes the target of the menu and of Export when it is right-clicked or pressed.
// The findings grid is not recorded, because GradeAtual picks it by the current tab.
TKvDataGrid *TFConferencia::NovaGrade(QWidget *parent, const QString &name)
{
    auto *grid = new TKvDataGrid(parent);
    grid->setObjectName(name);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
        if (grid != grdAchados)
            m_gradeResumo = grid;
        PopupMenu->popup(grid->viewport()->mapToGlobal(pos));
    });
    if (name != u"grdAchados")
        connect(grid, &QAbstractItemView::pressed, this, [this, grid] { m_gradeResumo = grid; });
    return grid;
}

bool TFConferencia::eventFilter(QObject *watched, QEvent *event)
{
    // Both resize and show relayout the tabs, so the first display is already fitted.
    if (watched == pagResultado && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        LayoutResultPage();
    if (grdAchados && watched == grdAchados->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The position is taken on the viewport, which is the object being watched.
        const QModelIndex index = grdAchados->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            // StorageRow maps the view's row to the data set's storage row. That row is the index
            // into m_achados because CarregarTabela appends findings in order, so a sorted grid
            // still opens the right ticket. Returning true consumes the double click.
            MostrarDocumentos(grdAchados->DataModel()->StorageRow(index.row()));
            return true;
        }
    }
    // Only a left double click on a valid cell is consumed; everything else goes on to the base
    // class.
    return TFBaseAssMap::eventFilter(watched, event);
}

void TFConferencia::LayoutResultPage()
{
    // The tabs take the page's full width and the height below its header, never negative.
    const QRect client = pagResultado->ClientRect();
    tabResultado->setGeometry(0, client.top(), pagResultado->width(), qMax(0, pagResultado->height() - client.top()));
}

TPeriodControls TFConferencia::Period() const
{
    return {m_tipoPeriodo, gbxPeriodo, edtDataInicial, edtDataFinal, edtCNPJ, cbxUF};
}

void TFConferencia::cbxMesChange()
{
    // An item such as "07/2024" parses as 01/07/2024. The empty first item fails to parse and
    // leaves the dates alone.
    const QDate mes = QDate::fromString(QStringLiteral("01/") + cbxMes->Text(), QStringLiteral("dd/MM/yyyy"));
    if (!mes.isValid())
        return;
    edtDataInicial->SetDate(mes);
    // The last day is the next month's first day minus one, so month lengths and leap years come
    // out right.
    edtDataFinal->SetDate(mes.addMonths(1).addDays(-1));
}

void TFConferencia::ValidateParameters()
{
    Period().Validate();
}

TConferenciaParams TFConferencia::Parametros() const
{
    TConferenciaParams p;
    p.DataInicial = edtDataInicial->Date();
    p.DataFinal = edtDataFinal->Date();
    p.CNPJ = NormalizeCnpj(edtCNPJ->AsString());
    // Only the first two characters of the combo text are used as the state's abbreviation.
    p.UFSigla = cbxUF->Text().left(2);
    // The number of parallel sessions comes from the local settings, not from the form.
    p.Conexoes = ConfigLocal().SQLConexoesParalelas();
    return p;
}

void TFConferencia::AssistenteActivePageChanging(TKvJvWizardPage *&toPage)
{
    TKvJvWizardPage *active = Assistente->ActivePage();
    // The check runs only when moving forward onto the result page, and the window is then
    // maximized. Any other move restores it to normal size.
    if (active && toPage && toPage->PageIndex() > active->PageIndex() && toPage == pagResultado) {
        Conferir();
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }
}

void TFConferencia::Conferir()
{
    // Validation comes first. Both runs finish before any grid or stored result is touched, so an
    // exception in them leaves the previous results on screen.
    ValidateParameters();
    const TConferenciaParams params = Parametros();
    TKvWaitDlg wait;
    ReportWaitLook(wait);
    wait.Show(QStringLiteral("Aguarde enquanto o sistema confere os dados..."));
    QList<TAchado> achados = RunConferencia(DM().Connection(), params, QDateTime::currentDateTime());
    wait.Update();
    TResumoFiscal resumo = RunResumoFiscal(DM().Connection(), params, ConfigLocal().CFOPPadrao());
    wait.Close();

    // The grids let go of the rows while they are replaced.
    grdAchados->SetDataSet(nullptr);
    for (TKvDataGrid *g : grdResumo)
        g->SetDataSet(nullptr);
    m_achados = std::move(achados);
    m_resumo = std::move(resumo);
    // Kept so the export title shows the dates of the results on screen, not whatever the controls
    // hold now.
    m_resultParams = params;
    MostrarAchados();
    MostrarResumo();
    tabResultado->setCurrentWidget(tabAchados);
    LayoutResultPage();
}

void TFConferencia::MostrarAchados()
{
    // The emission and boarding columns load as date-times taken straight from m_achados. Their
    // header click then sorts by time.
    CarregarTabela(
        TAchadosTable(m_achados), cdsAchados,
        [this](qint64 r, int c) { return c == kAchadoEmissao ? m_achados.at(r).Emissao : m_achados.at(r).Embarque; },
        {kAchadoEmissao, kAchadoEmbarque});
    grdAchados->RebuildColumns(&cdsAchados);
    lblContagem->setText(Contagem(m_achados));
    // Selecting the first row makes the sentence below show that finding right away.
    if (!m_achados.isEmpty())
        grdAchados->setCurrentIndex(grdAchados->model()->index(0, 0));
    MostrarTexto();
}

void TFConferencia::MostrarTexto()
{
    const qint64 row = grdAchados->CurrentStorageRow();
    // A row outside m_achados, such as no current row, clears the sentence.
    lblTexto->setText(row >= 0 && row < m_achados.size() ? QStringLiteral("%1: %2").arg(
                          VerificacaoNome(m_achados.at(row).Verificacao), m_achados.at(row).Texto)
                                                         : QString());
}

void TFConferencia::MostrarResumo()
{
    // Old labels and grids are deleted before their data sets are freed. Then every item the
    // layout still holds is taken and deleted with its widget, such as the empty-summary label and
    // the stretch.
    qDeleteAll(lblResumo);
    qDeleteAll(grdResumo);
    lblResumo.clear();
    grdResumo.clear();
    m_gradeResumo = nullptr;
    while (QLayoutItem *item = m_resumoLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cdsResumo.clear();
    QWidget *painel = m_resumoLayout->parentWidget();
    // An empty summary shows one label instead of tables.
    if (m_resumo.Tabelas.isEmpty()) {
        auto *vazio = new QLabel(QStringLiteral("Nenhum resumo para o período."), painel);
        vazio->setObjectName(QStringLiteral("lblResumoVazio"));
        vazio->setFont(KvFormFont(11, true));
        m_resumoLayout->addWidget(vazio);
    }
    for (qsizetype i = 0; i < m_resumo.Tabelas.size(); ++i) {
        const TResumoTabela &t = m_resumo.Tabelas.at(i);
        auto *titulo = new QLabel(t.Titulo, painel);
        titulo->setObjectName(QStringLiteral("lblResumo%1").arg(i));
        titulo->setFont(KvFormFont(11, true));
        m_resumoLayout->addWidget(titulo);
        auto cds = std::make_unique<TKvClientDataSet>();
        CarregarTabela(t, *cds);
        TKvDataGrid *grid = NovaGrade(painel, QStringLiteral("grdResumo%1").arg(i));
        grid->RebuildColumns(cds.get());
        // Each grid as tall as its rows (with a little room), the page scrolls instead.
        const int linhas = int(qMin<qint64>(t.RowCount(), 15));
        grid->setMinimumHeight(grid->horizontalHeader()->height()
                               + (linhas + 1) * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth()
                               + grid->horizontalScrollBar()->sizeHint().height());
        m_resumoLayout->addWidget(grid);
        lblResumo << titulo;
        grdResumo << grid;
        // grdResumo and m_cdsResumo grow together, so the same index finds a grid's data set in
        // DadosDe.
        m_cdsResumo.push_back(std::move(cds));
    }
    m_resumoLayout->addStretch(1);
    // The first summary grid is the default target until another one is pressed.
    if (!grdResumo.isEmpty())
        m_gradeResumo = grdResumo.first();
}

TKvDataGrid *TFConferencia::GradeAtual() const
{
    // On the summary tab the target is the last grid recorded, or null before any exists.
    if (tabResultado->currentWidget() == tabResumo)
        return m_gradeResumo;
    return grdAchados;
}

TKvClientDataSet *TFConferencia::DadosDe(const TKvDataGrid *grid) const
{
    if (!grid)
        return nullptr;
    if (grid == grdAchados)
        return const_cast<TKvClientDataSet *>(&cdsAchados);
    // A grid that is neither the findings grid nor a summary grid gives null, and every caller
    // then does nothing.
    const qsizetype i = grdResumo.indexOf(const_cast<TKvDataGrid *>(grid));
    return i < 0 ? nullptr : m_cdsResumo[size_t(i)].get();
}

QString TFConferencia::TituloDe(const TKvDataGrid *grid) const
{
    // The findings grid, or any grid not in grdResumo, gets the form's title.
    const qsizetype i = grdResumo.indexOf(const_cast<TKvDataGrid *>(grid));
    return i < 0 ? kTitulo : m_resumo.Tabelas.at(i).Titulo;
}

void TFConferencia::CopyCell()
{
    TKvDataGrid *grid = GradeAtual();
    TKvClientDataSet *cds = DadosDe(grid);
    if (!cds || !cds->Active())
        return;
    const int field = grid->FocusedField();
    const qint64 row = grid->CurrentStorageRow();
    if (field < 0 || row < 0)
        return;
    // A one-cell table built from the focused field and the current storage row.
    const TDataSetReportTable table(*cds, {field}, std::vector<qint64>{row});
    QGuiApplication::clipboard()->setText(CopyCellText(table, 0, 0, TCopyTarget::Clipboard));
}

void TFConferencia::CopyRecord()
{
    TKvDataGrid *grid = GradeAtual();
    TKvClientDataSet *cds = DadosDe(grid);
    if (!cds || !cds->Active() || cds->CurrentRow() < 0)
        return;
    // Only the grid's visible fields are copied, for the data set's current row.
    const TDataSetReportTable table(*cds, grid->VisibleFields(), std::vector<qint64>{cds->CurrentRow()});
    QGuiApplication::clipboard()->setText(CopyRecordText(table, 0, TCopyTarget::Clipboard));
}

void TFConferencia::CopyAll()
{
    TKvDataGrid *grid = GradeAtual();
    TKvClientDataSet *cds = DadosDe(grid);
    if (!cds || !cds->Active())
        return;
    const TDataSetReportTable table(*cds, grid->VisibleFields());
    QGuiApplication::clipboard()->setText(CopyAllText(table, TCopyTarget::Clipboard));
}

void TFConferencia::CountRecords()
{
    TKvClientDataSet *cds = DadosDe(GradeAtual());
    if (!cds || !cds->Active())
        return;
    // Counts the data set's records, including any columns the grid hides.
    ShowInfo(FormatPattern(QStringLiteral("%d registro(s)"), {QString::number(cds->RecordCount())}));
}

void TFConferencia::MostrarDocumentos(qint64 storageRow)
{
    // Findings of a numbering gap have no key and open nothing.
    if (storageRow < 0 || storageRow >= m_achados.size())
        return;
    const TAchado &a = m_achados.at(storageRow);
    if (a.ChaveAcesso.isEmpty())
        return;
    const TDocumentosDoBilhete d = LerDocumentosDoBilhete(DM().Connection(), a.ChaveAcesso);
    // A key with no "BPE" transaction raises the "no records" error instead of showing an empty
    // dialog.
    if (!d.Achado)
        RaiseError(QStringLiteral("Nenhum registro disponível para esta operação."));
    TKvMemoDlg dlg;
    dlg.SetTitle(QStringLiteral("BP-e %1").arg(a.ChaveAcesso));
    dlg.SetLines(TKvMemoDlg::TextToLines(QStringLiteral("Mensagem enviada:\n%1\n\nResposta da SEFAZ:\n%2")
                                             .arg(Indentado(d.Mensagem), Indentado(d.Resposta))));
    dlg.SetReadOnly(true);
    dlg.SetScrollBars(TKvMemoDlg::TScrollBars::Vertical);
    // The key in the Id runs past the width: the long lines wrap.
    dlg.SetWordWrap(true);
    // The dialog uses 80% of the form's size, but never less than 600 × 400.
    dlg.SetWidth(qMax(600, width() * 8 / 10));
    dlg.SetHeight(qMax(400, height() * 8 / 10));
    dlg.Execute();
}

void TFConferencia::pagResultadoFinishButtonClick(bool &)
{
    TKvDataGrid *grid = GradeAtual();
    TKvClientDataSet *cds = DadosDe(grid);
    // Exports only when the grid in view has an active data set.
    if (!cds || !cds->Active())
        return;
    TKvWaitDlg wait;
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setNameFilters(kTiposArquivo);
    SaveDialog->selectNameFilter(kTiposArquivo.first());
    SaveDialog->setWindowTitle(QStringLiteral("Exportar dados"));
    SaveDialog->setDefaultSuffix(kExtensoes.first());
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // The last file chosen in this form is offered again.
    if (!m_ultimoArquivo.isEmpty())
        SaveDialog->selectFile(m_ultimoArquivo);
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return;
    QString fileName = SaveDialog->selectedFiles().constFirst();
    // A name whose suffix is not a known export extension gets the extension of the chosen filter
    // appended, e.g. "resumo" becomes "resumo.<ext>".
    if (!kExtensoes.contains(QFileInfo(fileName).suffix().toLower()))
        fileName += u'.' + ExtensaoDoTipo(SaveDialog->selectedNameFilter());
    m_ultimoArquivo = fileName;

    ReportWaitLook(wait);
    wait.Show(QStringLiteral("Aguarde enquanto o sistema processa o arquivo...\r%s"), QStringList{fileName});
    const TReportWriter &writer = ReportWriterFor(fileName);
    const std::vector<quint32> &order = grid->RowOrder();
    // Rows are written in the grid's current sort order and only with its visible fields.
    const TDataSetReportTable table(*cds, grid->VisibleFields(), std::vector<qint64>(order.begin(), order.end()));
    // The title comes from the grid, and the subtitle from the period of the results on screen.
    const TReportInfo info{TituloDe(grid), m_resultParams.DataInicial.toString(QStringLiteral("dd/MM/yyyy"))
                                               + QStringLiteral(" a ")
                                               + m_resultParams.DataFinal.toString(QStringLiteral("dd/MM/yyyy"))};
    writer.Write(table, info, fileName);
    wait.Close();
    ShowInfo(QStringLiteral("Operação concluída com sucesso."));
}
