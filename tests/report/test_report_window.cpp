// The report window as the user meets it before any run: its layout and tab order, the checks
// made on "Avançar >" with their messages and focus, the CNPJ field's exit, the Rondônia box
// and opening it from the menu. Nothing here reaches the database.
#include "report/ReportWindowDriver.h"

#include "app/Principal.h"
#include "common/ModalDriver.h"
#include "common/PeriodFields.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvDataGrid.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvStdCtrls.h"
#include "fiscal/ParameterChecks.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

// Qt Test object whose private slots QTest::qExec runs in declaration order. Each slot with a
// _data partner runs once per row added there. Every slot builds its own TFRelDemoBPe with new and
// never deletes it.
class TestReportWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs after every slot and after every data row, so the window a row opened is closed before
    // the next row creates another.
    void cleanup() { CloseReportWindows(); }

    void layout_data();
    void layout();
    void windowSettings();
    void tabOrder();
    void checks_data();
    void checks();
    void blankDateFocused();
    void cnpjExit_data();
    void cnpjExit();
    void cnpjExitThenClick();
    void rondonia();
    void menuOpensOneWindow();
};

// One row per widget: its objectName, the objectName its parent must have, its geometry relative
// to that parent, and its caption. The caption is a group box's title or a labelled control's
// label text; an empty caption skips the label checks.
void TestReportWindow::layout_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("rgpTipoPeriodo") << "rgpTipoPeriodo" << "pagMestre" << QRect(15, 65, 245, 85)
                                    << "  Tipo do período de apuração  ";
    QTest::newRow("gbxDataVenda") << "gbxDataVenda" << "pagMestre" << QRect(270, 65, 250, 85) << "  Período  ";
    QTest::newRow("edtDataRegistro_Inicial") << "edtDataRegistro_Inicial" << "gbxDataVenda" << QRect(15, 50, 105, 21)
                                             << "Data inicial";
    QTest::newRow("edtDataRegistro_Final") << "edtDataRegistro_Final" << "gbxDataVenda" << QRect(130, 50, 105, 21)
                                           << "Data final";
    QTest::newRow("edtCNPJ") << "edtCNPJ" << "pagMestre" << QRect(15, 180, 245, 21) << "CNPJ";
    QTest::newRow("cbxUF") << "cbxUF" << "pagMestre" << QRect(270, 180, 250, 21) << "UF";
    QTest::newRow("edtAgencia_Codigo") << "edtAgencia_Codigo" << "pagMestre" << QRect(15, 225, 70, 21) << "Agência";
    // With no caption, layout stops after LabelCaption compares empty, so this box's label
    // position and font are not checked.
    QTest::newRow("edtAgencia_Nome") << "edtAgencia_Nome" << "pagMestre" << QRect(95, 225, 365, 21) << "";
    QTest::newRow("edtCSTBPe") << "edtCSTBPe" << "pagMestre" << QRect(470, 225, 50, 21) << "CST";
    QTest::newRow("edtQtdBPe") << "edtQtdBPe" << "pnlGrupoTotalizacao" << QRect(40, 25, 115, 21)
                               << "Quantidade de BP-e";
    QTest::newRow("edtTotalValorContabil") << "edtTotalValorContabil" << "pnlGrupoTotalizacao"
                                           << QRect(164, 25, 115, 21) << "Total de valor contábil";
    QTest::newRow("edtTotalBaseCalculo") << "edtTotalBaseCalculo" << "pnlGrupoTotalizacao" << QRect(289, 25, 115, 21)
                                         << "Total de base cálculo";
    QTest::newRow("edtTotalValorICMS") << "edtTotalValorICMS" << "pnlGrupoTotalizacao" << QRect(414, 25, 115, 21)
                                       << "Total de valor ICMS";
    // Beside them, shown only after a run with "Incluir IBS/CBS".
    QTest::newRow("edtTotalBaseIBSCBS") << "edtTotalBaseIBSCBS"
                                        << "pnlGrupoTotalizacao" << QRect(539, 25, 115, 21) << "Total de base IBS/CBS";
    // The hidden IBS/CBS boxes step x by 125 (539 → 664 → 789). Each is 115 wide, so each pair
    // leaves a 10-pixel gap.
    QTest::newRow("edtTotalValorIBS") << "edtTotalValorIBS"
                                      << "pnlGrupoTotalizacao" << QRect(664, 25, 115, 21) << "Total de IBS";
    QTest::newRow("edtTotalValorCBS") << "edtTotalValorCBS"
                                      << "pnlGrupoTotalizacao" << QRect(789, 25, 115, 21) << "Total de CBS";
    // clang-format on
}

void TestReportWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    // The window is never deleted here; cleanup closes it. A false ShowActive fails the row before
    // any lookup.
    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    // The result page at the form's design size, laid out as it would be when shown.
    f->pagResultado->resize(f->pagMestre->size());
    // Dispatches the events the show and the resize queued, so the geometries read below are final
    // rather than pre-layout values.
    QCoreApplication::sendPostedEvents();
    auto *w = f->findChild<QWidget *>(name);
    QVERIFY(w);
    // Geometry is relative to the parent, so the parent is checked by name first. Otherwise a
    // widget on the wrong container with matching coordinates would pass.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);

    // A group box carries its caption as its title and has no separate label, so the row ends
    // here.
    if (auto *box = qobject_cast<QGroupBox *>(w)) {
        QCOMPARE(box->title(), caption);
        return;
    }
    // Every named widget that is not a group box must be a TKvLabelled; a null cast fails the row.
    auto *labelled = dynamic_cast<TKvLabelled *>(w);
    QVERIFY(labelled);
    QCOMPARE(labelled->LabelCaption(), caption);
    if (caption.isEmpty())
        return;
    // Labels above their control, left edges aligned, Tahoma 11 px.
    const QLabel *label = labelled->Label();
    QCOMPARE(label->parentWidget(), w->parentWidget());
    QCOMPARE(label->x(), w->x());
    // The label's bottom plus a 3-pixel gap meets the control's top. For example, a 13-pixel label
    // over edtCNPJ at y 180 must sit at y 164 (164 + 13 + 3 = 180).
    QCOMPARE(label->y() + label->height() + 3, w->y());
    QCOMPARE(label->font().pixelSize(), 11);
}

void TestReportWindow::windowSettings()
{
    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    QCOMPARE(f->windowTitle(), QStringLiteral("Relatório demonstrativo de BP-e"));
    QVERIFY(f->Assistente->ShowRouteMap());
    QCOMPARE(f->Assistente->PageCount(), 2);
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
    QVERIFY(!f->PageLinks());

    QCOMPARE(f->pagMestre->Title(), QStringLiteral("Parâmetros"));
    QCOMPARE(f->pagMestre->Subtitle(),
             QStringLiteral("Informe os parâmetros e clique em Avançar para gerar o resultado."));
    QCOMPARE(f->pagMestre->HeaderHeight(), 50);
    QCOMPARE(f->pagResultado->Title(), QStringLiteral("Resultado"));
    QCOMPARE(f->pagResultado->Subtitle(), QStringLiteral("Resultado encontrado pela consulta."));
    QCOMPARE(f->pagResultado->HeaderHeight(), 50);
    QVERIFY(!f->pagResultado->ShowDivider());
    QCOMPARE(f->pagResultado->TitleFont().pixelSize(), 16);
    QVERIFY(f->pagResultado->TitleFont().bold());
    // The extra parentheses keep the braced list, whose commas the preprocessor does not protect,
    // as one QVERIFY argument.
    QVERIFY((f->pagResultado->VisibleButtons() == TKvWizardButtonSet{bkBack, bkNext, bkFinish, bkCancel}));

    TKvJvWizard *a = f->Assistente;
    QCOMPARE(a->ButtonCaption(bkFinish), QStringLiteral("&Exportar"));
    // The first page: "Avançar >" is the default button, Escape closes nothing.
    QVERIFY(a->IsButtonVisible(bkNext) && a->IsButtonEnabled(bkNext));
    QVERIFY(!a->IsButtonVisible(bkFinish));
    QCOMPARE(a->DefaultButtonKind(), int(bkNext));
    QCOMPARE(a->CancelButtonKind(), -1);

    QCOMPARE(f->rgpTipoPeriodo->Items(),
             QStringList({QStringLiteral("Data de emissão"), QStringLiteral("Data de embarque")}));
    QCOMPARE(f->rgpTipoPeriodo->ItemIndex(), 0);
    for (auto *p : {f->edtDataRegistro_Inicial, f->edtDataRegistro_Final}) {
        QVERIFY(p->Text().isEmpty());
        QVERIFY(p->ShowButton());
        QCOMPARE(p->Epoch(), 1950);
    }
    QCOMPARE(f->edtCNPJ->maxLength(), 18);
    QCOMPARE(f->cbxUF->Style(), csDropDownList);
    QCOMPARE(f->cbxUF->Items(), UFItems());
    // Index 0 is the initial, blank selection that checks_data uses for "UF em branco", followed
    // by 27 states. Index 21 is asserted to be Rondônia; rondonia uses 26 as the state reported as
    // SP.
    QCOMPARE(f->cbxUF->count(), 28);
    QCOMPARE(f->cbxUF->ItemIndex(), 0);
    QCOMPARE(f->cbxUF->itemText(21), QStringLiteral("RO - RONDÔNIA"));
    QCOMPARE(f->edtAgencia_Codigo->maxLength(), 4);
    // StrZero of 4 matches maxLength 4; the run tests expect a typed "1" to read back as "0001".
    QCOMPARE(f->edtAgencia_Codigo->StrZero(), 4);
    QVERIFY(f->edtAgencia_Codigo->Button()->isVisible());
    QCOMPARE(f->edtAgencia_Codigo->ButtonNumGlyphs(), 2);
    QVERIFY(f->edtAgencia_Nome->ReadOnly());
    // Without Tab focus the name box drops out of the sequence that tabOrder walks.
    QVERIFY(!(f->edtAgencia_Nome->focusPolicy() & Qt::TabFocus));
    QCOMPARE(f->edtCSTBPe->maxLength(), 18);
    QCOMPARE(f->chkConsiderarEstadualRO->text(), QStringLiteral("Considerar apenas BP-e estadual ( Rondônia )"));
    // Disabled while UF sits on index 0; it becomes enabled only when index 21 is chosen.
    QVERIFY(!f->chkConsiderarEstadualRO->isEnabled());
    QVERIFY(!f->chkConsiderarEstadualRO->isChecked());
    // "Incluir IBS/CBS": below the Rondônia box, off, and what the runs get.
    QCOMPARE(f->chkIncluirIBSCBS->text(), QStringLiteral("Incluir IBS/CBS"));
    QCOMPARE(f->chkIncluirIBSCBS->parentWidget(), static_cast<QWidget *>(f->pagMestre));
    QCOMPARE(f->chkIncluirIBSCBS->x(), f->chkConsiderarEstadualRO->x());
    QVERIFY(f->chkIncluirIBSCBS->y() > f->chkConsiderarEstadualRO->geometry().bottom());
    QCOMPARE(f->chkIncluirIBSCBS->font().pixelSize(), 11);
    QVERIFY(f->chkIncluirIBSCBS->isVisible() && f->chkIncluirIBSCBS->isEnabled());
    QVERIFY(!f->chkIncluirIBSCBS->isChecked());
    QVERIFY(!f->Parametros().IncluirIBSCBS);
    f->chkIncluirIBSCBS->setChecked(true);
    QVERIFY(f->Parametros().IncluirIBSCBS);
    // Unticking restores the default, so the screenshot taken at the end shows the window as first
    // opened.
    f->chkIncluirIBSCBS->setChecked(false);

    // The totals: formats, right-aligned bold read-only boxes that the Tab key skips.
    QCOMPARE(f->edtQtdBPe->DisplayFormat(), QStringLiteral("#,##0.###"));
    QCOMPARE(f->edtQtdBPe->DataType(), dtInteger);
    for (TKvEdit *e : {f->edtTotalValorContabil, f->edtTotalBaseCalculo, f->edtTotalValorICMS}) {
        QCOMPARE(e->DisplayFormat(), QStringLiteral("#,##0.00"));
        QCOMPARE(e->DataType(), dtCurrency);
    }
    for (TKvEdit *e : {f->edtQtdBPe, f->edtTotalValorContabil, f->edtTotalBaseCalculo, f->edtTotalValorICMS,
                       f->edtTotalBaseIBSCBS, f->edtTotalValorIBS, f->edtTotalValorCBS}) {
        QVERIFY(e->ReadOnly());
        QCOMPARE(e->Alignment(), taRightJustify);
        QVERIFY(e->font().bold());
        QVERIFY(!(e->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(f->pnlGrupoTotalizacao->BevelOuter(), bvLowered);
    // isVisibleTo measures against the panel, so it tests the boxes' own hidden state. The result
    // page is not the active page, which would make plain isVisible false for every box.
    for (TKvEdit *e : {f->edtTotalBaseIBSCBS, f->edtTotalValorIBS, f->edtTotalValorCBS})
        QVERIFY(!e->isVisibleTo(f->pnlGrupoTotalizacao) && !e->Label()->isVisibleTo(f->pnlGrupoTotalizacao));

    // Joining name and text as "name=text" lets one QCOMPARE check the actions' order, object
    // names and captions together.
    QStringList menu;
    for (QAction *action : f->PopupMenu->actions())
        menu << action->objectName() + u'=' + action->text();
    QCOMPARE(menu,
             (QStringList{"mniCopiarCelulaSelecionada=Copiar a célula selecionada",
                          "mniCopiarRegistroCorrente=Copiar o registro corrente",
                          "mniCopiarTodosRegistros=Copiar todos os registros", "mniContarRegistros=Contar registros"}));

    // Comparing names rather than pointers makes a failure report which widget holds the focus.
    QCOMPARE(Nome(QApplication::focusWidget()), QStringLiteral("edtDataRegistro_Inicial"));
    GrabTo(f, QStringLiteral("report_window_parametros"));
}

void TestReportWindow::tabOrder()
{
    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    f->cbxUF->SetItemIndex(21); // the Rondônia box takes the focus only when enabled
    // "< Voltar" is disabled on the first page, so the Tab key passes it by.
    QCOMPARE(QApplication::focusWidget(), f->edtDataRegistro_Inicial);
    TKvJvWizard *a = f->Assistente;
    // The read-only name box and the totals are absent because they lack Tab focus. Only Button(0)
    // appears for the radio group, its selected item. The list ends back on the start date,
    // proving the order wraps.
    const QList<QWidget *> expected = {f->edtDataRegistro_Final,
                                       f->edtCNPJ,
                                       f->cbxUF,
                                       f->edtAgencia_Codigo,
                                       f->edtCSTBPe,
                                       f->chkConsiderarEstadualRO,
                                       f->chkIncluirIBSCBS,
                                       a->Button(bkNext),
                                       a->Button(bkCancel),
                                       f->rgpTipoPeriodo->Button(0),
                                       f->edtDataRegistro_Inicial};
    for (QWidget *next : expected) {
        // The key goes to whichever widget holds the focus now, so a wrong step shows at the first
        // mismatch instead of compounding silently.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Nome(QApplication::focusWidget()), Nome(next));
    }
}

void TestReportWindow::checks_data()
{
    // clang-format off
    QTest::addColumn<QDate>("inicial");
    QTest::addColumn<QDate>("final_");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<int>("uf");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // A CNPJ that passes the check, used in the rows where some other field is meant to fail.
    const QString valid = QStringLiteral("12.345.678/0001-95");
    // With everything empty only the start date is reported, so one box names the first fault
    // found.
    QTest::newRow("tudo vazio") << QDate() << QDate() << "" << 0 << "O campo 'Data inicial' não pode ficar em branco."
                                << "edtDataRegistro_Inicial";
    QTest::newRow("só a data final") << QDate() << QDate(2024, 12, 1) << valid << 26
                                     << "O campo 'Data inicial' não pode ficar em branco." << "edtDataRegistro_Inicial";
    QTest::newRow("sem data final") << QDate(2024, 12, 1) << QDate() << valid << 26
                                    << "O campo 'Data final' não pode ficar em branco." << "edtDataRegistro_Final";
    // The start date is one day after the end date; the focus goes to the start date, not the end.
    QTest::newRow("período invertido") << QDate(2024, 12, 2) << QDate(2024, 12, 1) << valid << 26 << "Período inválido."
                                       << "edtDataRegistro_Inicial";
    // Equal start and end dates pass the period check, so the blank CNPJ is the first fault.
    QTest::newRow("datas iguais, sem CNPJ") << QDate(2024, 12, 5) << QDate(2024, 12, 5) << "" << 26
                                            << "O campo 'CNPJ' não pode ficar em branco." << "edtCNPJ";
    // The invalid CNPJ leaves the focus where it was, its digits only in the message.
    QTest::newRow("CNPJ inválido") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "12.345.678/0001-90" << 26
                                   << "Número de CNPJ inválido: 12345678000190." << "edtCSTBPe";
    QTest::newRow("CNPJ alfanumérico inválido") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "12.ABC.345/01DE-36" << 26
                                                << "Número de CNPJ inválido: 12ABC34501DE36." << "edtCSTBPe";
    // Everything else valid and UF on index 0: the UF check comes after the CNPJ checks.
    QTest::newRow("UF em branco") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << valid << 0
                                  << "O campo 'UF' não pode ficar em branco." << "cbxUF";
    // clang-format on
}

void TestReportWindow::checks()
{
    QFETCH(QDate, inicial);
    QFETCH(QDate, final_);
    QFETCH(QString, cnpj);
    QFETCH(int, uf);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    Preencher(f, {inicial, final_, cnpj, uf});
    // Starting from edtCSTBPe lets the focus column show where each check moves the focus, or that
    // it stays.
    f->edtCSTBPe->setFocus(Qt::TabFocusReason);

    // The driver collects the message boxes raised after it exists. QTRY_COMPARE polls until one
    // arrives or the timeout fails the row.
    TModalDriver driver;
    PressEnter(f);
    QTRY_COMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.BoxTexts().at(0), message);
    QCOMPARE(Nome(f->focusWidget()), focus);
    // The wizard stays on the parameters, the window in its normal state.
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
    QVERIFY(!f->isMaximized());
    // After a further 50 ms still one box, so no second message follows the first.
    QTest::qWait(50);
    QCOMPARE(driver.boxes.size(), 1);
}

// Enter while the focus is still in a date holding only blanks: the field's exit has not run,
// and the blanks must fail as an empty field would.
void TestReportWindow::blankDateFocused()
{
    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    // Every other field holds a valid value, leaving the blanked end date as the only fault.
    Preencher(f, {QDate(2024, 12, 1), QDate(2024, 12, 31), QStringLiteral("12345678000195"), 26});
    f->edtDataRegistro_Final->setFocus(Qt::TabFocusReason);
    f->edtDataRegistro_Final->setText(QStringLiteral("  "));

    TModalDriver driver;
    PressEnter(f);
    QTRY_COMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.BoxTexts().at(0), QStringLiteral("O campo 'Data final' não pode ficar em branco."));
    QCOMPARE(Nome(f->focusWidget()), QStringLiteral("edtDataRegistro_Final"));
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
}

// typed is what the user keys in, shown is the field's text after Tab leaves it, and message is
// the expected box text or empty for none.
void TestReportWindow::cnpjExit_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");

    QTest::newRow("dígitos válidos") << "12345678000195" << "12.345.678/0001-95" << "";
    QTest::newRow("mascarado válido") << "12.345.678/0001-95" << "12.345.678/0001-95" << "";
    // An invalid number stays as typed, without the mask.
    QTest::newRow("inválido") << "12345678000190" << "12345678000190" << "Número de CNPJ inválido: 12345678000190.";
    QTest::newRow("vazio") << "" << "" << "";
    // Letters typed in either case are kept in capitals.
    QTest::newRow("alfanumérico em minúsculas") << "12abc34501de35" << "12.ABC.345/01DE-35" << "";
    // Differs from the row above only in its final digit and fails the check, yet is still shown
    // masked and in capitals.
    QTest::newRow("alfanumérico inválido") << "12.abc.345/01de-36" << "12.ABC.345/01DE-36"
                                           << "Número de CNPJ inválido: 12ABC34501DE36.";
    // clang-format on
}

void TestReportWindow::cnpjExit()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);

    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    f->edtCNPJ->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->edtCNPJ, typed);
    // Created after typing, so only boxes raised by leaving the field are counted.
    TModalDriver driver;
    QTest::keyClick(f->edtCNPJ, Qt::Key_Tab);
    if (message.isEmpty()) {
        // No box can be awaited when none is expected, so the slot waits a fixed 100 ms. Any texts
        // that did appear are joined into the failure message.
        QTest::qWait(100);
        QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.BoxTexts().join(u'|')));
    } else {
        QTRY_COMPARE(driver.BoxTexts(), QStringList{message});
    }
    QCOMPARE(f->edtCNPJ->AsString(), shown);
}

// A wrong CNPJ typed and "Avançar >" clicked at once: the field's exit check and the button's
// own check find the same fault, and one box says it.
void TestReportWindow::cnpjExitThenClick()
{
    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    // The CNPJ is left empty by the fill and then typed, so the field's exit has not yet run when
    // the button is clicked.
    Preencher(f, {QDate(2024, 12, 1), QDate(2024, 12, 31), QString(), 26});
    f->edtCNPJ->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->edtCNPJ, QStringLiteral("04.826.513/0001-08"));
    TModalDriver driver;
    // The click takes the focus from edtCNPJ, so the field's exit check and the button's check
    // both run.
    QTest::mouseClick(f->Assistente->Button(bkNext), Qt::LeftButton);
    QTRY_COMPARE(driver.boxes.size(), 1);
    // The extra 200 ms gives a late second box time to appear before the single-text comparison.
    QTest::qWait(200);
    QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Número de CNPJ inválido: 04826513000108.")});
    QCOMPARE(f->Assistente->ActivePage(), f->pagMestre);
}

// The box can be ticked only while Rondônia is the state; any change of state clears it.
void TestReportWindow::rondonia()
{
    auto *f = new TFRelDemoBPe;
    QVERIFY(ShowActive(f));
    TKvCheckBox *ro = f->chkConsiderarEstadualRO;
    f->cbxUF->SetItemIndex(21);
    QVERIFY(ro->isEnabled());
    QVERIFY(!ro->isChecked());
    ro->setChecked(true);
    QCOMPARE(f->Parametros().ConsiderarEstadualRO, true);
    QCOMPARE(f->Parametros().UFSigla, QStringLiteral("RO"));
    f->cbxUF->SetItemIndex(26);
    QVERIFY(!ro->isEnabled());
    QVERIFY(!ro->isChecked());
    QCOMPARE(f->Parametros().UFSigla, QStringLiteral("SP"));
    // Returning to Rondônia enables the box again but does not restore the earlier tick.
    f->cbxUF->SetItemIndex(21);
    QVERIFY(ro->isEnabled());
    QVERIFY(!ro->isChecked());
}

void TestReportWindow::menuOpensOneWindow()
{
    // Lives on the stack, so the main window is destroyed when the slot ends.
    TFPrincipal principal;
    principal.mniRelatorioDemonstrativoBPe->trigger();
    // The form is looked up by its C++ type, and the cast fails the slot if the menu opened
    // nothing of that kind.
    auto *first = qobject_cast<TFRelDemoBPe *>(FindFormOnce(typeid(TFRelDemoBPe)));
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Typed text marks this instance: if the second trigger built a new window, the CNPJ read
    // below would be empty.
    first->edtCNPJ->setText(QStringLiteral("12.345.678/0001-95"));
    principal.mniRelatorioDemonstrativoBPe->trigger();
    QCOMPARE(FindFormOnce(typeid(TFRelDemoBPe)), static_cast<QWidget *>(first));
    QCOMPARE(first->edtCNPJ->AsString(), QStringLiteral("12.345.678/0001-95"));

    QPointer<TFRelDemoBPe> gone(first);
    first->close();
    // Closing defers deletion, so the pending DeferredDelete events are flushed now. The QPointer
    // going null then proves the window was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    principal.mniRelatorioDemonstrativoBPe->trigger();
    auto *second = qobject_cast<TFRelDemoBPe *>(FindFormOnce(typeid(TFRelDemoBPe)));
    QVERIFY(second);
    // The empty CNPJ shows the new window is a fresh one, not the marked instance revived.
    QVERIFY(second->edtCNPJ->AsString().isEmpty());
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    // Brazilian Portuguese as the default locale gives the number formats the expected texts use,
    // such as "1.234,50" and "0,00".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TestReportWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_report_window.moc"
