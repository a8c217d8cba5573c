// The month's check window against the sandbox database: opened once from the menu, the month
// that fills the period, the CNPJ's checks, a run that fills the findings, their counts and the
// summary's grids, the copies, the stored documents behind a finding and the saved workbook.
#include "app/Principal.h"
#include "common/ModalDriver.h"
#include "common/TestDbEnv.h"
#include "conferencia/AchadosTable.h"
#include "conferencia/ConferenciaFixture.h"
#include "conferencia/uConferencia.h"
#include "config/ConfigLocal.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvComboBox.h"
#include "controls/KvDataGrid.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "data/DataModule.h"
#include "export/ExportFixture.h"
#include "forms/ShowFormOnce.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace conffx;

namespace {

// The same builder as in the check's own test.
TBilhete B(const QString &nome, const QString &emissao, const QString &embarque = QString(),
           const QString &situacao = QStringLiteral("AUTORIZADO"))
{
    TBilhete b;
    b.Nome = nome;
    b.Emissao = emissao;
    b.Embarque = embarque.isEmpty() ? emissao : embarque;
    b.Situacao = situacao;
    return b;
}

TTransmissao T(int sucesso, const QString &cStat)
{
    TTransmissao t;
    t.Sucesso = sucesso;
    t.CStat = cStat;
    return t;
}

// One case of most checks, and a ticket none of them reports.
QList<TBilhete> Bilhetes()
{
    // Only a refused try, so the ticket's accepted transaction stays null.
    TBilhete semAut = B("semAut", "2026-03-02 12:00:00");
    semAut.Transmissoes = {T(0, QStringLiteral("539"))};
    TBilhete contTarde = B("contTarde", "2026-03-03 10:00:00");
    contTarde.TipoEmissao = 2;
    // Received 48 h and one second after emission, which the fuller check reports as late.
    contTarde.Transmissoes = {T(1, QStringLiteral("150"))};
    contTarde.Transmissoes.first().Recebimento = QStringLiteral("2026-03-05 10:00:01");
    // Boarding in the next month: its date's text sorts before the 10th of March's.
    TBilhete cancTarde = B("cancTarde", "2026-03-09 10:00:00", "2026-04-02 10:00:00", QStringLiteral("CANCELADO"));
    // Cancelled two hours after boarding.
    cancTarde.Eventos << TEvento{QStringLiteral("CANCELAMENTO"), QStringLiteral("2026-04-02 12:00:00")};
    TBilhete neTarde = B("neTarde", "2026-03-10 10:00:00", "2026-03-11 10:00:00", QStringLiteral("NAO_EMBARQUE"));
    neTarde.Eventos << TEvento{QStringLiteral("NAO_EMBARQUE"), QStringLiteral("2026-03-12 10:00:01")};
    TBilhete msgQuebrada = B("msgQuebrada", "2026-03-14 10:01:00");
    msgQuebrada.Transmissoes.first().Mensagem = TMensagem::Quebrada;
    TBilhete semIbs = B("semIbs", "2026-03-14 10:09:00");
    semIbs.Transmissoes.first().Mensagem = TMensagem::SemIbsCbs;
    // g10 and g13 in série 2 leave 11 and 12 missing, the one gap the grid shows as
    // 000000011–000000012; the fixture numbers the other eight tickets 1 to 8 in série 1.
    TBilhete g10 = B("g10", "2026-03-15 10:00:00");
    g10.Serie = 2;
    g10.Numero = 10;
    TBilhete g13 = B("g13", "2026-03-16 10:00:00");
    g13.Serie = 2;
    g13.Numero = 13;
    // Eight findings in all: Erro for semAut, cancSemEvento and msgQuebrada; Atenção for
    // contTarde, cancTarde and neTarde; Informação for the gap and semIbs.
    return {B("ok", "2026-03-02 10:00:00", "2026-03-02 12:00:00"),
            semAut,
            contTarde,
            cancTarde,
            neTarde,
            B("cancSemEvento", "2026-03-12 10:00:00", "2026-03-13 10:00:00", QStringLiteral("CANCELADO")),
            msgQuebrada,
            semIbs,
            g10,
            g13};
}

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// Prefers /usr/bin/python3, then a python3 found on the PATH; empty when neither exists, which
// makes exportarXlsx skip.
QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// What the read-only memo of a finding showed.
struct TMemoVisto {
    // Set by the modal handler, so the test can tell that a dialog opened at all.
    bool visto = false;
    QString titulo;
    QString texto;
    // Whether the memo refused edits.
    bool somenteLeitura = false;
};

} // namespace

class TestConferenciaWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TKvZConnection> m_admin;
    // Built with the test object; initTestCase writes it to the database.
    TConferenciaFixture m_fx{Bilhetes()};
    // Holds the ini file for the whole run and removes it with the test object.
    QTemporaryDir m_tmp;

    // A fresh window per call, closed by cleanup after each test; qFatal ends the whole run when
    // the window cannot be shown, since nothing after it could pass.
    TFConferencia *Open()
    {
        auto *f = new TFConferencia;
        if (!ShowActive(f))
            qFatal("window not shown");
        f->edtDataInicial->SetDate(QDate(2026, 3, 1));
        f->edtDataFinal->SetDate(QDate(2026, 3, 31));
        f->edtCNPJ->setText(QStringLiteral("08.800.001/0001-22"));
        // Index 21 is set here so conferirMostraAchadosEContagem can check it survives going back.
        f->cbxUF->SetItemIndex(21);
        f->cbxUF->setFocus(Qt::TabFocusReason);
        return f;
    }

    // Conferir as the user does; fails the test when it does not reach the result page.
    TFConferencia *OpenResult(TModalDriver &driver)
    {
        TFConferencia *f = Open();
        PressEnter(f);
        // Only logs the message boxes; each caller's own ActivePage comparison is what fails the
        // test.
        if (f->Assistente->ActivePage() != f->pagResultado)
            qWarning() << "boxes:" << driver.BoxTexts();
        return f;
    }

    // The grid's row of the finding about that ticket; -1 when none.
    static int RowOf(TFConferencia *f, const QString &chave)
    {
        // Column 2 holds the key, and an empty key finds the numbering gap; the first match wins.
        const QAbstractItemModel *m = f->grdAchados->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 2).data().toString() == chave)
                return r;
        return -1;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { CloseWindows<TFConferencia>(); }

    void menuOpensOneWindow();
    void mesPreencheOPeriodo();
    void cnpj_data();
    void cnpj();
    void conferirMostraAchadosEContagem();
    void resumoUmaGradePorTabela();
    void duploCliqueMostraDocumentos_data();
    void duploCliqueMostraDocumentos();
    void exportarXlsx();
};

void TestConferenciaWindow::initTestCase()
{
    TARPON_NEED_DB(testdb::Env().adminOk);
    QVERIFY(m_tmp.isValid());
    // The ini is written and loaded before the data module connects, and the fixture is inserted
    // before that connection so the window reads it.
    const QString ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
    exportfx::WriteIni(ini, QStringLiteral("Talvik"));
    ConfigLocalInit(ini);
    m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
    m_fx.Insert(*m_admin);
    DM().ConectarBancoDados();
}

void TestConferenciaWindow::cleanupTestCase()
{
    // Undoes initTestCase in reverse: rows, then the data module, then the local configuration.
    if (m_admin)
        TConferenciaFixture::Remove(*m_admin);
    DMRelease();
    ConfigLocalRelease();
}

// The item follows the report's in the BP-e menu; choosing it again brings the same window.
void TestConferenciaWindow::menuOpensOneWindow()
{
    TFPrincipal principal;
    // The new item must sit right after the report's item in the BP-e menu.
    const QList<QAction *> items = principal.BPe1->actions();
    const qsizetype relatorio = items.indexOf(principal.mniRelatorioDemonstrativoBPe);
    QVERIFY(relatorio >= 0 && relatorio + 1 < items.size());
    QCOMPARE(items.at(relatorio + 1), principal.mniConferenciaMes);
    QCOMPARE(principal.mniConferenciaMes->text(), QStringLiteral("Conferência do mês"));

    principal.mniConferenciaMes->trigger();
    auto *first = qobject_cast<TFConferencia *>(FindFormOnce(typeid(TFConferencia)));
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Conferência do mês"));
    first->edtCNPJ->setText(QStringLiteral("08.800.001/0001-22"));
    // A second trigger must return the same window, still holding the CNPJ typed into it.
    principal.mniConferenciaMes->trigger();
    QCOMPARE(FindFormOnce(typeid(TFConferencia)), static_cast<QWidget *>(first));
    QCOMPARE(first->edtCNPJ->AsString(), QStringLiteral("08.800.001/0001-22"));
    QCOMPARE(WithoutMnemonic(first->Assistente->Button(bkNext)->text()), QStringLiteral("Conferir"));
}

void TestConferenciaWindow::mesPreencheOPeriodo()
{
    auto *f = new TFConferencia;
    QVERIFY(ShowActive(f));
    // Depends on today: on 2026-01-15, item 2 reads 12/2025 and fills 2025-12-01 to 2025-12-31.
    const QDate hoje = QDate::currentDate();
    const QDate anterior = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
    f->cbxMes->SetItemIndex(2);
    QCOMPARE(f->cbxMes->Text(), anterior.toString(QStringLiteral("MM/yyyy")));
    QCOMPARE(f->edtDataInicial->Date(), anterior);
    QCOMPARE(f->edtDataFinal->Date(), QDate(anterior.year(), anterior.month(), anterior.daysInMonth()));
}

void TestConferenciaWindow::cnpj_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("conferir");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // An empty focus column means the focus is not checked for that row.
    QTest::newRow("inválido ao sair") << "08800001000123" << false << "Número de CNPJ inválido: 08800001000123."
                                      << "";
    QTest::newRow("inválido ao conferir") << "08800001000123" << true << "Número de CNPJ inválido: 08800001000123."
                                          << "";
    QTest::newRow("em branco") << "" << true << "O campo 'CNPJ' não pode ficar em branco."
                               << "edtCNPJ";
}

// The same checks and messages as the report's CNPJ field; nothing is checked on a wrong one.
void TestConferenciaWindow::cnpj()
{
    QFETCH(QString, typed);
    QFETCH(bool, conferir);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    TFConferencia *f = Open();
    f->edtCNPJ->clear();
    f->edtCNPJ->setFocus(Qt::TabFocusReason);
    // Typed key by key, so the field's own input handling applies as for a user.
    QTest::keyClicks(f->edtCNPJ, typed);
    TModalDriver driver;
    if (conferir) {
        // Straight to the button: the field's exit and the run's checks find one fault.
        QTest::mouseClick(f->Assistente->Button(bkNext), Qt::LeftButton);
    } else {
        QTest::keyClick(f->edtCNPJ, Qt::Key_Tab);
    }
    // Exactly one box, even on the button path, where the field's exit and the run's checks both
    // look at the CNPJ.
    QTRY_COMPARE(driver.BoxTexts(), QStringList{message});
    // A bad CNPJ never leaves the parameters page.
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
    if (!focus.isEmpty())
        QTRY_COMPARE(Nome(f->focusWidget()), focus);
}

void TestConferenciaWindow::conferirMostraAchadosEContagem()
{
    TModalDriver driver;
    TFConferencia *f = OpenResult(driver);
    // No box at all on a good run; the wait text is recorded apart from the boxes.
    QCOMPARE(driver.BoxTexts(), QStringList());
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    QVERIFY(f->windowState() & Qt::WindowMaximized);
    QVERIFY(driver.waitTexts.contains(QStringLiteral("Aguarde enquanto o sistema confere os dados...")));
    QCOMPARE(f->tabResultado->tabText(0), QStringLiteral("Achados"));
    QCOMPARE(f->tabResultado->tabText(1), QStringLiteral("Resumo fiscal"));
    QCOMPARE(f->tabResultado->currentWidget(), f->tabAchados);
    GrabTo(f, QStringLiteral("conferencia-achados"));

    // The counts above the grid: per severity, then per check in the checks' order.
    // Each count stays whole when the line wraps.
    QVERIFY(f->lblContagem->text().contains(QStringLiteral("Situação\u00A0sem\u00A0evento:\u00A01")));
    // The non-breaking spaces are swapped for spaces before comparing; the numbers match the eight
    // findings the fixture holds.
    QCOMPARE(f->lblContagem->text().replace(QChar(0x00A0), u' '),
             QStringLiteral("8 achado(s) — Erro: 3 · Atenção: 3 · Informação: 2\n"
                            "BP-e sem autorização: 1 · Contingência fora do prazo: 1 · Numeração: 1 · "
                            "Cancelamento após o embarque: 1 · Não embarque fora do prazo: 1 · "
                            "Situação sem evento: 1 · Documento com defeito: 1 · IBS/CBS ausente: 1"));

    // The grid: the findings' columns, one row each, the gap without a key.
    QAbstractItemModel *m = f->grdAchados->model();
    QCOMPARE(m->rowCount(), 8);
    // Nine visible columns, from "Gravidade" to "O que fazer".
    QCOMPARE(f->grdAchados->VisibleFields().size(), size_t(9));
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Gravidade"));
    QCOMPARE(m->headerData(8, Qt::Horizontal).toString(), QStringLiteral("O que fazer"));
    const int semAut = RowOf(f, m_fx.Key(QStringLiteral("semAut")));
    QVERIFY(semAut >= 0);
    QCOMPARE(m->index(semAut, 0).data().toString(), QStringLiteral("Erro"));
    QCOMPARE(m->index(semAut, 1).data().toString(), QStringLiteral("BP-e sem autorização"));
    // The gap row, found by its empty key.
    const int lacuna = RowOf(f, QString());
    QVERIFY(lacuna >= 0);
    QCOMPARE(m->index(lacuna, 4).data().toString(), QStringLiteral("000000011–000000012"));
    QCOMPARE(m->index(lacuna, 0).data().toString(), QStringLiteral("Informação"));

    // Copies as the report's grid gives them: header and one line per finding.
    f->mniCopiarTodosRegistros->trigger();
    // Lines end in CRLF; nine lines means the header plus the eight findings.
    const QStringList linhas = Clipboard().split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.size(), 9);
    QVERIFY(linhas.at(0).startsWith(QStringLiteral("Gravidade\tVerificação\tChave de acesso\tSérie\tNúmero\t")));
    f->grdAchados->setFocus();
    // The current cell is in the key column, so copying it gives the key alone.
    f->grdAchados->setCurrentIndex(m->index(semAut, 2));
    f->mniCopiarCelulaSelecionada->trigger();
    QCOMPARE(Clipboard(), m_fx.Key(QStringLiteral("semAut")));
    // Below the grid, the current finding's whole sentence, longer than its column shows.
    const QString texto = f->Achados().at(f->grdAchados->CurrentStorageRow()).Texto;
    // Over 80 characters, so an exact match proves the label shows the whole sentence.
    QVERIFY(texto.size() > 80);
    QCOMPARE(f->lblTexto->text(), QStringLiteral("BP-e sem autorização: ") + texto);
    f->mniCopiarRegistroCorrente->trigger();
    // The current record is copied as one "caption<TAB>value" line per column.
    QVERIFY(Clipboard().split(QStringLiteral("\r\n")).contains(QStringLiteral("Gravidade\tErro")));
    f->mniContarRegistros->trigger();
    // The count arrives as a message box.
    QTRY_COMPARE(driver.BoxTexts(), QStringList{QStringLiteral("8 registro(s)")});

    // A click on "Emissão" or "Embarque" sorts by the moment, not by its text (dd/MM/yyyy would
    // put the 2nd of April before the 10th of March).
    for (const int coluna : {kAchadoEmissao, kAchadoEmbarque}) {
        // Each column is checked for rows in ascending moment order, read with the grid's
        // dd/MM/yyyy hh:mm form; cancTarde's boarding, 02/04/2026, exercises the case the text
        // order gets wrong.
        m->sort(coluna, Qt::AscendingOrder);
        QDateTime antes;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString texto = m->index(r, coluna).data().toString();
            if (texto.isEmpty())
                continue; // a gap in the numbering has no boarding
            const QDateTime quando = QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy hh:mm"));
            QVERIFY2(quando.isValid(), qPrintable(texto));
            QVERIFY2(!antes.isValid() || antes <= quando, qPrintable(texto));
            antes = quando;
        }
    }
    // Column -1 is asked so the grid is not left ordered by a date column for the steps after.
    m->sort(-1);

    // As a maximised window shows it.
    f->resize(1280, 720);
    // Lets the resize take effect before the window is captured.
    QCoreApplication::sendPostedEvents();
    GrabTo(f, QStringLiteral("conferencia-achados-grande"));

    // Back to the parameters: values kept, the window normal again.
    QTest::mouseClick(f->Assistente->Button(bkBack), Qt::LeftButton);
    // Back returns to the parameters page.
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
    QVERIFY(!(f->windowState() & Qt::WindowMaximized));
    QCOMPARE(f->cbxUF->ItemIndex(), 21);
}

// Whatever tables the summary gives, each under its title; none, a sentence that says so.
void TestConferenciaWindow::resumoUmaGradePorTabela()
{
    TModalDriver driver;
    TFConferencia *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    // The summary is computed again on the app's connection with the window's own parameters, so
    // the test follows whatever tables the data yields.
    const TResumoFiscal resumo = RunResumoFiscal(DM().Connection(), f->Parametros(), ConfigLocal().CFOPPadrao());
    f->tabResultado->setCurrentWidget(f->tabResumo);
    GrabTo(f, QStringLiteral("conferencia-resumo"));
    QCOMPARE(f->grdResumo.size(), resumo.Tabelas.size());
    auto *vazio = f->tabResumo->findChild<QLabel *>(QStringLiteral("lblResumoVazio"));
    // The empty-summary label exists exactly when there are no tables.
    QCOMPARE(vazio != nullptr, resumo.Tabelas.isEmpty());
    if (vazio)
        QCOMPARE(vazio->text(), QStringLiteral("Nenhum resumo para o período."));
    for (qsizetype i = 0; i < resumo.Tabelas.size(); ++i) {
        QCOMPARE(f->lblResumo.at(i)->text(), resumo.Tabelas.at(i).Titulo);
        QCOMPARE(f->grdResumo.at(i)->model()->rowCount(), int(resumo.Tabelas.at(i).RowCount()));
    }
    // The commands act on a summary grid on its tab, on nothing when there is none.
    QCOMPARE(f->GradeAtual(), resumo.Tabelas.isEmpty() ? nullptr : f->grdResumo.first());
}

void TestConferenciaWindow::duploCliqueMostraDocumentos_data()
{
    QTest::addColumn<QString>("bilhete");
    // The cStat that the stored answer must show.
    QTest::addColumn<QString>("cStat");

    // A ticket with only a refused try: that try's message and answer.
    QTest::newRow("recusado") << "semAut"
                              << "539";
    // An authorised one: its own transaction.
    QTest::newRow("autorizado") << "cancSemEvento"
                                << "100";
    // A gap in the numbering has no ticket: nothing opens.
    QTest::newRow("lacuna") << ""
                            << "";
}

void TestConferenciaWindow::duploCliqueMostraDocumentos()
{
    QFETCH(QString, bilhete);
    QFETCH(QString, cStat);

    TModalDriver driver;
    TFConferencia *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    // An empty ticket name gives an empty key, which RowOf maps to the gap row.
    const QString chave = bilhete.isEmpty() ? QString() : m_fx.Key(bilhete);
    const int row = RowOf(f, chave);
    QVERIFY(row >= 0);

    // Shared, so the handler's copy stays valid whenever it runs.
    auto visto = std::make_shared<TMemoVisto>();
    bool semJanela = false;
    // The handler records what the dialog showed, then rejects it so the modal loop ends. The flag
    // and the wait passed with it are 500 ms for the gap, where no dialog is expected, and 5000 ms
    // otherwise.
    OnNextModal(
        [visto](QWidget *w) {
            visto->visto = true;
            visto->titulo = w->windowTitle();
            GrabTo(w, QStringLiteral("conferencia-documentos"));
            if (auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("mmoText"))) {
                visto->texto = memo->toPlainText();
                visto->somenteLeitura = memo->isReadOnly();
            }
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        },
        &semJanela, bilhete.isEmpty() ? 500 : 5000);
    TKvDataGrid *grid = f->grdAchados;
    // Double-clicks the centre of column 1 in that finding's row.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    if (bilhete.isEmpty()) {
        // For the gap, the flag must be set within 2000 ms, and no dialog or box may appear.
        QTRY_VERIFY_WITH_TIMEOUT(semJanela, 2000);
        QVERIFY(!visto->visto);
        QCOMPARE(driver.BoxTexts(), QStringList());
        return;
    }
    QTRY_VERIFY(visto->visto);
    QCOMPARE(driver.BoxTexts(), QStringList());
    QVERIFY(visto->somenteLeitura);
    QVERIFY(visto->titulo.contains(chave));
    QVERIFY2(visto->texto.contains(QStringLiteral("Id=\"BPe%1\"").arg(chave)), qPrintable(visto->texto));
    // semAut's only answer carries 539; cancSemEvento's accepted try carries 100.
    QVERIFY2(visto->texto.contains(QStringLiteral("<cStat>%1</cStat>").arg(cStat)), qPrintable(visto->texto));
    // The message first, then the answer.
    QVERIFY(visto->texto.indexOf(QStringLiteral("<infBPe")) < visto->texto.indexOf(QStringLiteral("<retBPe")));
}

// "&Exportar" saves the findings in the grid's order through the report's writer, read back.
void TestConferenciaWindow::exportarXlsx()
{
    const QString python = Python();
    // Skips without python3 or without its openpyxl module.
    if (python.isEmpty() || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        QSKIP("python3-openpyxl is not installed (scripts/setup installs it)");
    QTemporaryDir dir;
    TModalDriver driver;
    TFConferencia *f = OpenResult(driver);
    QCOMPARE(f->Assistente->ActivePage(), f->pagResultado);
    QCOMPARE(WithoutMnemonic(f->Assistente->Button(bkFinish)->text()), QStringLiteral("Exportar"));
    const QString path = dir.filePath(QStringLiteral("conferencia"));
    // Given without an extension; the workbook is read back from path + ".xlsx".
    driver.saveAs = path;
    QTest::mouseClick(f->Assistente->Button(bkFinish), Qt::LeftButton);
    // The writer reports success in a single box, and only one save dialog may open.
    QTRY_COMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Operação concluída com sucesso.")});
    QCOMPARE(driver.saveDialogs.size(), 1);
    QCOMPARE(driver.saveDialogs.first().title, QStringLiteral("Exportar dados"));

    // Prints every row of the first sheet as JSON arrays of cell values.
    static const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[c.value for c in row] for row in ws.iter_rows()]))
)";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path + QStringLiteral(".xlsx")});
    QVERIFY(p.waitForFinished(60000));
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // Shows Python's error output when nothing was read.
    QVERIFY2(!rows.isEmpty(), p.readAllStandardError().constData());
    // The header row plus the eight findings.
    QCOMPARE(rows.size(), 9);
    // The grid was not sorted in this test, so Achados order is the grid's order.
    const QList<TAchado> &achados = f->Achados();
    const TAchadosTable table(achados);
    for (int c = 0; c < table.ColumnCount(); ++c)
        QCOMPARE(rows.at(0).toArray().at(c).toString(), table.Caption(c));
    for (int r = 0; r < achados.size(); ++r)
        for (int c = 0; c < table.ColumnCount(); ++c)
            QCOMPARE(rows.at(r + 1).toArray().at(c).toString(), table.DisplayText(r, c));
}

int main(int argc, char *argv[])
{
    // The application object and the Brazilian Portuguese default locale are set before the test
    // object, so dates and texts follow that locale.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TestConferenciaWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_conferencia_window.moc"
