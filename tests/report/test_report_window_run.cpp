// The report run from the window against the sandbox database: the agency's name, the page
// change that runs the report and shows its rows and totals, the copies and the count, the
// header sort that leaves the copies' order alone, and "&Exportar".
#include "report/ReportWindowDriver.h"

#include "common/ModalDriver.h"
#include "config/ConfigLocal.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvDataGrid.h"
#include "controls/KvDataSetModel.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvFont.h"
#include "controls/KvStdCtrls.h"
#include "data/DataModule.h"
#include "db/KvFieldText.h"
#include "export/ExportFixture.h"
#include "report/ReportFixture.h"
#include "report/ReportWriter.h"
#include "util/UserFeedback.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportfx;

namespace {

const QString kSucesso = QStringLiteral("Operação concluída com sucesso.");
// A discount name as an agent could have typed it (the column holds 20 characters): a
// spreadsheet that received it would run it.
const QString kFormula = QStringLiteral("=HYPERLINK(\"a.co\")");

QList<TBilhete> Bilhetes()
{
    TBilhete caro = B("caro", "2033-05-03 10:00:00", "2033-05-04 10:00:00");
    caro.V.Tarifa = QStringLiteral("1234.50");
    caro.V.vBP = caro.V.vPgto = caro.V.vBC = QStringLiteral("1240.00");
    caro.V.vICMS = QStringLiteral("148.80");
    TBilhete meio = B("meio", "2033-05-02 10:00:00", "");
    meio.V.Tarifa = QStringLiteral("0.00");
    meio.V.vBP = meio.V.vPgto = meio.V.vBC = QStringLiteral("5.50");
    // The ICMS total ends in half a cent (162,135), whose nearest double lies below it.
    meio.V.vICMS = QStringLiteral("0.675");
    meio.V.tpDesconto = QStringLiteral("99");
    meio.V.xDesconto = kFormula;
    // June: two tickets with the IBS/CBS group, whose CBS adds up to 10.665, and one without it.
    TBilhete junho1 = B("junho1", "2033-06-01 10:00:00", "2033-06-01 12:00:00");
    junho1.V.IbsCbs = IbsCbs(QStringLiteral("92.84"), QStringLiteral("0.09"), QStringLiteral("0.84"));
    junho1.V.vTotDFe = QStringLiteral("105.50");
    TBilhete junho2 = B("junho2", "2033-06-02 10:00:00", "2033-06-02 12:00:00");
    junho2.V.IbsCbs = IbsCbs(QStringLiteral("1091.20"), QStringLiteral("1.09"), QStringLiteral("9.825"));
    junho2.V.vTotDFe = QStringLiteral("105.50");
    TBilhete alfa = B("alfa", "2033-05-06 10:00:00", "2033-05-06 12:00:00");
    alfa.CNPJ = kCnpjN;
    // Inserted out of the report's order (by date).
    return {caro,   meio,   B("primeiro", "2033-05-01 10:00:00", "2033-05-01 12:00:00"),
            junho2, junho1, B("junho3", "2033-06-03 10:00:00", "2033-06-03 12:00:00"),
            alfa};
}

int FieldOf(TFRelDemoBPe *f, const char *name)
{
    return f->cdsDados.FieldByName(QLatin1String(name)).Index();
}

QStringList Lines(const QString &text)
{
    return text.split(QStringLiteral("\r\n"));
}

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// How the wait window that showed `text` looked: family, points, weight and colour.
QString WaitLook(const TModalDriver &driver, const QString &text)
{
    const qsizetype i = driver.waitTexts.indexOf(text);
    if (i < 0)
        return QStringLiteral("no wait window: ") + driver.waitTexts.join(u'|');
    const QFont &f = driver.waitFonts.at(i);
    return QStringLiteral("%1, %2 pt, %3, %4")
        .arg(f.family())
        .arg(f.pointSize())
        .arg(f.bold() ? QStringLiteral("bold") : QStringLiteral("normal"), driver.waitColors.at(i).name());
}

// Both of the report's wait windows, the run's and the file's.
QString ReportWaitLook()
{
    return KvFormFont().family() + QStringLiteral(", 12 pt, bold, #ff0000");
}

void ClickHeader(TKvDataGrid *grid, int field)
{
    QHeaderView *h = grid->horizontalHeader();
    grid->scrollTo(grid->model()->index(0, field));
    const int x = h->sectionViewportPosition(field) + h->sectionSize(field) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

} // namespace

class TestReportWindowRun : public QObject {
    Q_OBJECT

    std::unique_ptr<TKvZConnection> m_admin;
    TReportFixture m_fx{Bilhetes()};
    QTemporaryDir m_tmp;

    TFRelDemoBPe *Open(const QDate &inicial = QDate(2033, 5, 1), const QDate &final_ = QDate(2033, 5, 31))
    {
        auto *f = new TFRelDemoBPe;
        if (!ShowActive(f))
            qFatal("window not shown");
        f->edtDataRegistro_Inicial->SetDate(inicial);
        f->edtDataRegistro_Final->SetDate(final_);
        f->edtCNPJ->setText(FormatCnpjText(kCnpjA));
        f->cbxUF->SetItemIndex(21);
        f->edtCSTBPe->setFocus(Qt::TabFocusReason);
        return f;
    }

    static QString FormatCnpjText(const QString &d)
    {
        return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12);
    }

    // Runs the report as the user does; fails the test when it does not reach the result page.
    TFRelDemoBPe *OpenResult(TModalDriver &driver)
    {
        TFRelDemoBPe *f = Open();
        PressEnter(f);
        if (f->Assistente->ActivePage() != f->pagResultado)
            qWarning() << "boxes:" << driver.BoxTexts();
        return f;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { CloseReportWindows(); }

    void agencyName_data();
    void agencyName();
    void runShowsRowsAndTotals();
    void failedRunStaysOnParameters();
    void cnpjAlfanumerico();
    void copiesAndCount();
    void copiesKeepFormulasAsText();
    void ibsCbs();
    void exportar();
    void exportarWritesTheSortedView();
    void exportarTakesTheChosenType_data();
    void exportarTakesTheChosenType();
};

void TestReportWindowRun::initTestCase()
{
    TARPON_NEED_DB(testdb::Env().adminOk);
    QVERIFY(m_tmp.isValid());
    const QString ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
    exportfx::WriteIni(ini, QStringLiteral("Talvik"));
    ConfigLocalInit(ini);
    m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
    m_fx.Insert(*m_admin);
    DM().ConectarBancoDados();
}

void TestReportWindowRun::cleanupTestCase()
{
    if (m_admin)
        TReportFixture::Remove(*m_admin);
    DMRelease();
    ConfigLocalRelease();
}

void TestReportWindowRun::agencyName_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("zeros à esquerda") << "1" << "0001" << "RODOVIÁRIA DE PORTO VELHO" << "";
    QTest::newRow("código com letra") << "R1" << "R1" << "AGÊNCIA CENTRAL" << "";
    QTest::newRow("inexistente") << "12" << "0012" << "" << "Nenhum registro disponível para esta operação.";
    // clang-format on
}

void TestReportWindowRun::agencyName()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);

    TFRelDemoBPe *f = Open();
    f->edtAgencia_Codigo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->edtAgencia_Codigo, typed);
    TModalDriver driver;
    QTest::keyClick(f->edtAgencia_Codigo, Qt::Key_Tab);
    if (message.isEmpty()) {
        QTest::qWait(50);
        QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.BoxTexts().join(u'|')));
        QCOMPARE(Nome(f->focusWidget()), QStringLiteral("edtCSTBPe"));
    } else {
        QTRY_COMPARE(driver.BoxTexts(), QStringList{message});
        // The code field keeps the focus.
        QTRY_COMPARE(Nome(f->focusWidget()), QStringLiteral("edtAgencia_Codigo"));
    }
    QCOMPARE(f->edtAgencia_Codigo->AsString(), code);
    QCOMPARE(f->edtAgencia_Nome->AsString(), name);
}

void TestReportWindowRun::runShowsRowsAndTotals()
{
    TModalDriver driver;
    TFRelDemoBPe *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    QVERIFY(driver.boxes.isEmpty());
    QVERIFY(f->windowState() & Qt::WindowMaximized);
    QCOMPARE(WaitLook(driver, QStringLiteral("Aguarde enquanto o sistema processa os dados...")), ReportWaitLook());
    GrabTo(f, QStringLiteral("report-result"));

    // Thirty columns from "UF Emitente" to "Desconto nome"; the rows in the report's order.
    TKvDataGrid *grid = f->cxGrid1;
    const std::vector<int> shown = grid->VisibleFields();
    QCOMPARE(shown.size(), size_t(30));
    QCOMPARE(grid->model()->headerData(shown.front(), Qt::Horizontal).toString(), QStringLiteral("UF Emitente"));
    QCOMPARE(grid->model()->headerData(shown.back(), Qt::Horizontal).toString(), QStringLiteral("Desconto nome"));
    QCOMPARE(grid->model()->rowCount(), 3);
    const int tarifa = FieldOf(f, "Valor_Tarifa");
    QCOMPARE(grid->model()->index(0, tarifa).data().toString(), QStringLiteral("100,00"));
    QCOMPARE(grid->model()->index(1, tarifa).data().toString(), QStringLiteral("0,00"));
    QCOMPARE(grid->model()->index(2, tarifa).data().toString(), QStringLiteral("1.234,50"));
    // A missing boarding date stays empty.
    QCOMPARE(grid->model()->index(1, FieldOf(f, "DataHoraEmbarque")).data().toString(), QString());
    const int zero = grid->fontMetrics().horizontalAdvance(u'0');
    QCOMPARE(grid->columnWidth(FieldOf(f, "BPe_ChaveAcesso")), 45 * zero + 8);

    // The totals as the core sums them and the command line shows them, in the boxes' formats.
    TKvClientDataSet cds;
    TKvZQuery q(&DM().Connection());
    const TReportTotals t = RunReport(q, f->Parametros(), cds, UserFeedback());
    QCOMPARE(f->edtQtdBPe->DisplayText(), QStringLiteral("3"));
    QCOMPARE(f->edtTotalValorContabil->DisplayText(), KvFormatAmount(QStringLiteral("#,##0.00"), t.ValorContabil));
    QCOMPARE(f->edtTotalBaseCalculo->DisplayText(), KvFormatAmount(QStringLiteral("#,##0.00"), t.BaseCalculo));
    QCOMPARE(f->edtTotalValorICMS->DisplayText(), KvFormatAmount(QStringLiteral("#,##0.00"), t.ValorICMS));
    QCOMPARE(f->edtTotalBaseCalculo->DisplayText(), QStringLiteral("1.351,00"));
    QCOMPARE(f->edtTotalValorICMS->DisplayText(), QStringLiteral("162,14"));

    // The grid and the totals share the page under its header; the boxes keep to the right.
    QCOMPARE(grid->y(), 50);
    QCOMPARE(grid->geometry().bottom() + 1, f->pnlGrupoTotalizacao->y());
    QCOMPARE(f->pnlGrupoTotalizacao->height(), 55);
    QCOMPARE(f->pnlGrupoTotalizacao->width() - f->edtTotalValorICMS->geometry().right(), 551 - 528);
    QVERIFY(f->Assistente->IsButtonVisible(bkFinish));
    GrabTo(f, QStringLiteral("report_window_resultado"));

    // Back to the parameters: normal again, values kept.
    Press(f, bkBack);
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
    QVERIFY(!(f->windowState() & Qt::WindowMaximized));
    QCOMPARE(f->cbxUF->ItemIndex(), 21);
}

void TestReportWindowRun::failedRunStaysOnParameters()
{
    TModalDriver driver;
    TFRelDemoBPe *f = Open(QDate(2033, 7, 1), QDate(2033, 7, 31));
    PressEnter(f);
    QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Nenhum registro disponível para esta operação.")});
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
    QVERIFY(!(f->windowState() & Qt::WindowMaximized));
}

// Letters typed in lower case into the CNPJ: masked in capitals on leaving the field, and the
// run lists that company's ticket, its key holding the letters.
void TestReportWindowRun::cnpjAlfanumerico()
{
    TModalDriver driver;
    TFRelDemoBPe *f = Open();
    f->edtCNPJ->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->edtCNPJ, QStringLiteral("87an0001000102"));
    QTest::keyClick(f->edtCNPJ, Qt::Key_Tab);
    QCOMPARE(f->edtCNPJ->AsString(), QStringLiteral("87.AN0.001/0001-02"));
    f->edtCSTBPe->setFocus(Qt::TabFocusReason);
    PressEnter(f);
    QCOMPARE(driver.BoxTexts(), QStringList());
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    QCOMPARE(f->cxGrid1->model()->rowCount(), 1);
    QCOMPARE(f->cxGrid1->model()->index(0, FieldOf(f, "BPe_ChaveAcesso")).data().toString(),
             m_fx.Key(QStringLiteral("alfa")));
    QCOMPARE(m_fx.Key(QStringLiteral("alfa")).mid(6, 14), kCnpjN);
}

void TestReportWindowRun::copiesAndCount()
{
    TModalDriver driver;
    TFRelDemoBPe *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    TKvDataGrid *grid = f->cxGrid1;
    const int tarifa = FieldOf(f, "Valor_Tarifa");
    const int chave = FieldOf(f, "BPe_ChaveAcesso");

    f->mniCopiarTodosRegistros->trigger();
    const QString all = Clipboard();
    QStringList lines = Lines(all);
    QCOMPARE(lines.size(), 4);
    QVERIFY(!all.endsWith(QStringLiteral("\r\n")));
    QCOMPARE(lines.at(0).split(u'\t').size(), 30);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("UF Emitente\tAgência Emitente\tEmissão\t")));
    QVERIFY(lines.at(1).contains(m_fx.Key(QStringLiteral("primeiro"))));
    QVERIFY(lines.at(3).contains(m_fx.Key(QStringLiteral("caro"))));

    // Sorting the view by "Tarifa", highest first, leaves the copies in the run's order.
    ClickHeader(grid, tarifa);
    ClickHeader(grid, tarifa);
    QCOMPARE(grid->model()->index(0, tarifa).data().toString(), QStringLiteral("1.234,50"));
    f->mniCopiarTodosRegistros->trigger();
    QCOMPARE(Clipboard(), all);

    // The current row: the top one of the sorted view.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, tarifa));
    f->mniCopiarRegistroCorrente->trigger();
    lines = Lines(Clipboard());
    QCOMPARE(lines.size(), 30);
    QVERIFY(lines.contains(QStringLiteral("Tarifa\t1.234,50")));
    QVERIFY(lines.contains(QStringLiteral("Chave de acesso\t") + m_fx.Key(QStringLiteral("caro"))));
    f->mniCopiarCelulaSelecionada->trigger();
    QCOMPARE(Clipboard(), QStringLiteral("1.234,50"));

    // A column hidden from the header's menu leaves both copies.
    std::unique_ptr<QMenu> menu(grid->CreateColumnsMenu(nullptr));
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Chave de acesso"))
            a->trigger();
    QVERIFY(grid->isColumnHidden(chave));
    f->mniCopiarTodosRegistros->trigger();
    lines = Lines(Clipboard());
    QCOMPARE(lines.at(0).split(u'\t').size(), 29);
    QVERIFY(!lines.at(0).contains(QStringLiteral("Chave de acesso")));
    f->mniCopiarRegistroCorrente->trigger();
    QCOMPARE(Lines(Clipboard()).size(), 29);

    f->mniContarRegistros->trigger();
    QTRY_COMPARE(driver.BoxTexts(), QStringList{QStringLiteral("3 registro(s)")});
    // Counting walks the data set without disturbing the view's sort.
    QCOMPARE(grid->model()->index(0, tarifa).data().toString(), QStringLiteral("1.234,50"));
}

// A text cell that a spreadsheet would run as a formula reaches the clipboard behind an
// apostrophe, in all three copies; amounts and dates go as shown.
void TestReportWindowRun::copiesKeepFormulasAsText()
{
    TModalDriver driver;
    TFRelDemoBPe *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    TKvDataGrid *grid = f->cxGrid1;
    const QString guarded = u'\'' + kFormula;

    f->mniCopiarTodosRegistros->trigger();
    const QStringList lines = Lines(Clipboard());
    QCOMPARE(lines.size(), 4);
    // "Desconto nome" is the last column; the second row is the one with the discount.
    QVERIFY2(lines.at(2).endsWith(u'\t' + guarded), qPrintable(lines.at(2)));
    QVERIFY2(lines.at(2).contains(QStringLiteral("\t0,00\t")), qPrintable(lines.at(2)));
    QVERIFY(lines.at(1).endsWith(u'\t'));

    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, FieldOf(f, "xDesconto")));
    f->mniCopiarRegistroCorrente->trigger();
    QVERIFY2(Lines(Clipboard()).contains(QStringLiteral("Desconto nome\t") + guarded), qPrintable(Clipboard()));
    QVERIFY(Lines(Clipboard()).contains(QStringLiteral("Tarifa\t0,00")));
    f->mniCopiarCelulaSelecionada->trigger();
    QCOMPARE(Clipboard(), guarded);
    grid->setCurrentIndex(grid->model()->index(1, FieldOf(f, "Valor_Tarifa")));
    f->mniCopiarCelulaSelecionada->trigger();
    QCOMPARE(Clipboard(), QStringLiteral("0,00"));
}

// Ticking "Incluir IBS/CBS" adds the eleven columns to the grid and the copies, and the three
// totals beside the others, formatted from the exact sums; without the tick the page is as before.
void TestReportWindowRun::ibsCbs()
{
    TModalDriver driver;
    TFRelDemoBPe *f = Open(QDate(2033, 6, 1), QDate(2033, 6, 30));
    f->chkIncluirIBSCBS->setChecked(true);
    PressEnter(f);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    GrabTo(f, QStringLiteral("report_window_ibscbs"));

    TKvDataGrid *grid = f->cxGrid1;
    const std::vector<int> shown = grid->VisibleFields();
    QCOMPARE(shown.size(), size_t(41));
    QCOMPARE(grid->model()->headerData(shown.at(29), Qt::Horizontal).toString(), QStringLiteral("Desconto nome"));
    QCOMPARE(grid->model()->headerData(shown.at(30), Qt::Horizontal).toString(), QStringLiteral("CST IBS/CBS"));
    QCOMPARE(grid->model()->headerData(shown.back(), Qt::Horizontal).toString(), QStringLiteral("Total DF-e"));
    QCOMPARE(grid->model()->index(0, FieldOf(f, "CBS_Percentual")).data().toString(), QStringLiteral("0,9000"));
    QCOMPARE(grid->model()->index(1, FieldOf(f, "CBS_Valor")).data().toString(), QStringLiteral("9,83"));
    QCOMPARE(grid->model()->index(2, FieldOf(f, "IBSCBS_CST")).data().toString(), QString());

    QCOMPARE(f->edtTotalBaseIBSCBS->DisplayText(), QStringLiteral("1.184,04"));
    QCOMPARE(f->edtTotalValorIBS->DisplayText(), QStringLiteral("1,18"));
    QCOMPARE(f->edtTotalValorCBS->DisplayText(), QStringLiteral("10,67"));
    // Seven boxes, each with its label: on a wide page in one row, the last one where the ICMS
    // box stands without them; on a narrow one the three under the last three, all in view.
    TKvPanel *panel = f->pnlGrupoTotalizacao;
    const QList<TKvEdit *> boxes = {f->edtQtdBPe,         f->edtTotalValorContabil, f->edtTotalBaseCalculo,
                                    f->edtTotalValorICMS, f->edtTotalBaseIBSCBS,    f->edtTotalValorIBS,
                                    f->edtTotalValorCBS};
    for (TKvEdit *b : boxes)
        QVERIFY(b->isVisible() && b->Label()->isVisible());
    f->pagResultado->resize(1200, f->pagResultado->height());
    QCOMPARE(panel->height(), 55);
    QCOMPARE(panel->width() - f->edtTotalValorCBS->geometry().right(), 551 - 528);
    for (qsizetype i = 1; i < boxes.size(); ++i)
        QVERIFY(boxes[i]->y() == 25 && boxes[i]->x() > boxes[i - 1]->geometry().right());
    f->pagResultado->resize(551, f->pagResultado->height());
    QCOMPARE(grid->geometry().bottom() + 1, panel->y());
    QCOMPARE(panel->geometry().bottom(), f->pagResultado->height() - 1);
    QCOMPARE(panel->width() - f->edtTotalValorICMS->geometry().right(), 551 - 528);
    for (qsizetype i = 4; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i]->x(), boxes[i - 3]->x());
        QVERIFY(boxes[i]->Label()->y() > boxes[i - 3]->geometry().bottom());
        QVERIFY(boxes[i]->geometry().bottom() < panel->height());
    }

    f->mniCopiarTodosRegistros->trigger();
    const QStringList lines = Lines(Clipboard());
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).endsWith(
        QStringLiteral("\tDesconto nome\tCST IBS/CBS\tClass. trib.\tBase IBS/CBS\tIBS UF %\tIBS UF\t"
                       "IBS mun. %\tIBS mun.\tIBS\tCBS %\tCBS\tTotal DF-e")));
    QVERIFY2(lines.at(2).endsWith(
                 QStringLiteral("\t000\t000001\t1.091,20\t0,1000\t1,09\t0,0000\t0,00\t1,09\t0,9000\t9,83\t105,50")),
             qPrintable(lines.at(2)));

    // Without the tick: today's thirty columns and four totals.
    Press(f, bkBack);
    f->chkIncluirIBSCBS->setChecked(false);
    Press(f, bkNext);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    QCOMPARE(grid->VisibleFields().size(), size_t(30));
    QCOMPARE(f->cdsDados.FieldCount(), 34);
    for (TKvEdit *e : {f->edtTotalBaseIBSCBS, f->edtTotalValorIBS, f->edtTotalValorCBS})
        QVERIFY(!e->isVisible() && !e->Label()->isVisible());
    QCOMPARE(f->pnlGrupoTotalizacao->width() - f->edtTotalValorICMS->geometry().right(), 551 - 528);
    QVERIFY(driver.boxes.isEmpty());
}

void TestReportWindowRun::exportar()
{
    QTemporaryDir dir;
    TModalDriver driver;
    TFRelDemoBPe *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);

    // Cancel: nothing written, nothing said.
    Press(f, bkFinish);
    QCOMPARE(driver.saveDialogs.size(), 1);
    const TSeenSaveDialog first = driver.saveDialogs.at(0);
    QCOMPARE(first.title, QStringLiteral("Exportar dados"));
    QCOMPARE(first.filters, (QStringList{"Excel XLSX (*.xlsx)", "Excel (*.xls)", "XML (*.xml)", "Arquivo Texto (*.txt)",
                                         "Página Web (*.html)", "CSV (*.csv)"}));
    QCOMPARE(first.selectedFilter, QStringLiteral("Excel XLSX (*.xlsx)"));
    QCOMPARE(first.defaultSuffix, QStringLiteral("xlsx"));
    QVERIFY(!first.confirmsOverwrite);
    QTest::qWait(50);
    QVERIFY(driver.boxes.isEmpty());
    QVERIFY(driver.waitTexts.filter(QStringLiteral("arquivo")).isEmpty());

    // An extension none of the six types has: the name takes the chosen type's after it. The
    // wait window shows the name on a second line.
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    driver.saveAs = pdf;
    Press(f, bkFinish);
    QCOMPARE(driver.boxes.size(), 1);
    QVERIFY(!QFile::exists(pdf));
    if (driver.BoxTexts().at(0) == kSucesso)
        QVERIFY(QFile::exists(pdf + QStringLiteral(".xlsx")));
    QCOMPARE(WaitLook(driver, QStringLiteral("Aguarde enquanto o sistema processa o arquivo...\n") + pdf
                                  + QStringLiteral(".xlsx")),
             ReportWaitLook());
    // The next opening starts from the name chosen last.
    driver.saveAs.reset();
    Press(f, bkFinish);
    QCOMPARE(driver.saveDialogs.last().startName, QStringLiteral("relatorio.pdf.xlsx"));

    // A name typed without extension takes "xlsx".
    driver.saveAs = dir.filePath(QStringLiteral("mensal"));
    driver.boxes.clear();
    Press(f, bkFinish);
    const QString xlsx = dir.filePath(QStringLiteral("mensal.xlsx"));
    QVERIFY(driver.waitTexts.contains(QStringLiteral("Aguarde enquanto o sistema processa o arquivo...\n") + xlsx));
    QCOMPARE(driver.boxes.size(), 1);
    if (driver.BoxTexts().at(0) == kSucesso)
        QVERIFY(QFile::exists(xlsx));
    else
        QVERIFY2(driver.BoxTexts().at(0).startsWith(QStringLiteral("Formato de arquivo não suportado: .xlsx.")),
                 qPrintable(driver.BoxTexts().at(0)));

    // The result page is as it was.
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    QCOMPARE(f->cxGrid1->model()->rowCount(), 3);
    QCOMPARE(f->edtQtdBPe->DisplayText(), QStringLiteral("3"));
}

// The text file holds what the grid shows: its visible columns and its sorted rows.
void TestReportWindowRun::exportarWritesTheSortedView()
{
    bool txt = false;
    for (const TReportWriter *w : ReportWriters())
        txt = txt || w->Extension() == QStringLiteral("txt");
    if (!txt)
        QSKIP("no text writer in this build");
    QTemporaryDir dir;
    TModalDriver driver;
    TFRelDemoBPe *f = OpenResult(driver);
    TKvDataGrid *grid = f->cxGrid1;
    const int tarifa = FieldOf(f, "Valor_Tarifa");
    ClickHeader(grid, tarifa);
    ClickHeader(grid, tarifa);
    grid->setColumnHidden(FieldOf(f, "BPe_ChaveAcesso"), true);

    // Upper-case extension, whatever filter is selected.
    const QString path = dir.filePath(QStringLiteral("visao.TXT"));
    driver.saveAs = path;
    Press(f, bkFinish);
    QCOMPARE(driver.BoxTexts(), QStringList{kSucesso});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = Lines(text.trimmed());
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0).split(u'\t').size(), 29);
    QVERIFY(lines.at(1).split(u'\t').contains(QStringLiteral("1.234,50")));
    QVERIFY(lines.at(3).split(u'\t').contains(QStringLiteral("0,00")));
}

void TestReportWindowRun::exportarTakesTheChosenType_data()
{
    // clang-format off
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start"); // the file's first bytes, after a BOM

    QTest::newRow("xlsx") << "Excel XLSX (*.xlsx)" << "mensal" << "mensal.xlsx" << QByteArray("PK\x03\x04");
    QTest::newRow("xls") << "Excel (*.xls)" << "mensal" << "mensal.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    QTest::newRow("xml") << "XML (*.xml)" << "mensal" << "mensal.xml" << QByteArray("<?xml");
    QTest::newRow("txt") << "Arquivo Texto (*.txt)" << "mensal" << "mensal.txt" << QByteArray("UF Emitente\t");
    QTest::newRow("html") << "Página Web (*.html)" << "mensal" << "mensal.html" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("csv") << "CSV (*.csv)" << "mensal" << "mensal.csv" << QByteArray("UF Emitente;");
    // A known extension wins over the chosen type; any other name takes the type's.
    QTest::newRow("txt typed, csv chosen") << "CSV (*.csv)" << "x.txt" << "x.txt" << QByteArray("UF Emitente\t");
    QTest::newRow("dot in the name") << "CSV (*.csv)" << "jan.2025" << "jan.2025.csv" << QByteArray("UF Emitente;");
    // clang-format on
}

void TestReportWindowRun::exportarTakesTheChosenType()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    bool present = false;
    for (const TReportWriter *w : ReportWriters())
        present = present || w->FilterText() == type;
    if (!present)
        QSKIP("no writer of this type in this build");

    QTemporaryDir dir;
    TModalDriver driver;
    TFRelDemoBPe *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    driver.saveType = type;
    driver.saveAs = dir.filePath(typed);
    Press(f, bkFinish);
    QCOMPARE(driver.BoxTexts(), QStringList{kSucesso});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QVERIFY2(bytes.startsWith(start), bytes.left(16).toHex().constData());
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TestReportWindowRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_report_window_run.moc"
