// The export window as the user meets it: its layout and tab order, the parameter checks with
// their messages and focus, the CNPJ field's exit, the folder question and opening it from the
// menu. Nothing here reaches the database.
#include "export/ExportWindowDriver.h"

#include "app/Principal.h"
#include "common/ModalDriver.h"
#include "common/PeriodFields.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvStdCtrls.h"
#include "fiscal/ParameterChecks.h"
#include "util/UserFeedback.h"

#include <QAction>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

class TestExportWindow : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row, failed ones included. The
    // slots create windows with new and never delete them, so CloseExportWindows is what keeps one
    // test's window out of the next.
    void cleanup() { CloseExportWindows(); }

    void layout_data();
    void layout();
    void windowSettings();
    void tabOrder();
    void checks_data();
    void checks();
    void blankDateByShortcut();
    void cnpjExit_data();
    void cnpjExit();
    void folderCancelIsSilent();
    void parametros_data();
    void parametros();
    void closing();
    void menuOpensOneWindow();
};

// One row per control: its object name, the object name of its parent widget, its rectangle in
// that parent's coordinates, and its caption. The caption is the group box title, or the label
// text for a labelled control.
void TestExportWindow::layout_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    // The group captions keep two spaces on each side; QCOMPARE on QString does not trim, so the
    // spaces are part of what is checked.
    QTest::newRow("rgpTipoPeriodo") << "rgpTipoPeriodo" << "pagMestre" << QRect(15, 65, 245, 85)
                                    << "  Tipo do período de apuração  ";
    QTest::newRow("gbxDataVenda") << "gbxDataVenda" << "pagMestre" << QRect(270, 65, 250, 85) << "  Período  ";
    // The date fields are children of gbxDataVenda, so their rectangles are relative to that box.
    // For example, (15, 50) inside the box at (270, 65) is (285, 115) on the page.
    QTest::newRow("edtDataRegistro_Inicial") << "edtDataRegistro_Inicial" << "gbxDataVenda"
                                             << QRect(15, 50, 105, 21) << "Data inicial";
    QTest::newRow("edtDataRegistro_Final") << "edtDataRegistro_Final" << "gbxDataVenda"
                                           << QRect(130, 50, 105, 21) << "Data final";
    QTest::newRow("edtCNPJ") << "edtCNPJ" << "pagMestre" << QRect(15, 180, 245, 21) << "CNPJ";
    QTest::newRow("cbxUF") << "cbxUF" << "pagMestre" << QRect(270, 180, 250, 21) << "UF";
    QTest::newRow("edtChaveAcesso") << "edtChaveAcesso" << "pagMestre" << QRect(15, 225, 505, 21)
                                    << "Chave de acesso (Opcional)";
    // clang-format on
}

void TestExportWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    // A fresh window for each row; it must be shown and active before the lookup, because
    // visibility is among the checks.
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    // findChild searches recursively, so controls nested in the group box are found from the form
    // by name alone.
    auto *w = f->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QVERIFY(w->isVisible());

    // A group box carries its caption as its title and has no separate label, so its row ends
    // here. Every other control must be a TKvLabelled.
    if (auto *box = qobject_cast<QGroupBox *>(w)) {
        QCOMPARE(box->title(), caption);
        return;
    }
    // dynamic_cast works through the polymorphic QWidget whether or not TKvLabelled is a QObject.
    // A null result fails the row.
    auto *labelled = dynamic_cast<TKvLabelled *>(w);
    QVERIFY(labelled);
    QCOMPARE(labelled->LabelCaption(), caption);
    // Every label stands 3 pixels above its control, left edges aligned, in the form's font.
    const QLabel *label = labelled->Label();
    QVERIFY(label->isVisible());
    QCOMPARE(label->parentWidget(), w->parentWidget());
    QCOMPARE(label->x(), w->x());
    // For edtCNPJ at y 180, a label 13 pixels high must sit at y 164, because 164 + 13 + 3 = 180.
    QCOMPARE(label->y() + label->height() + 3, w->y());
    // QFont::pixelSize returns -1 for a font sized in points, so this also requires the label font
    // to be set in pixels.
    QCOMPARE(label->font().pixelSize(), 11);
}

void TestExportWindow::windowSettings()
{
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    QCOMPARE(f->windowTitle(), QStringLiteral("Gerar XML"));
    // QWidget::size excludes the window frame, so 534 by 316 is the client area.
    QCOMPARE(f->size(), QSize(534, 316));
    QCOMPARE(f->BorderStyle(), bsDialog);
    QCOMPARE(f->pagMestre->HeaderHeight(), 50);
    QCOMPARE(f->pagMestre->Title(), QStringLiteral("Gerar XML"));
    QCOMPARE(f->pagMestre->Subtitle(), QStringLiteral("Informe os parâmetros e clique em Gerar."));

    TKvJvWizard *a = f->Assistente;
    QCOMPARE(a->ButtonCaption(bkFinish), QStringLiteral("&Gerar"));
    QCOMPARE(a->ButtonCaption(bkCancel), QStringLiteral("&Fechar"));
    QCOMPARE(a->ButtonCaption(bkStart), QStringLiteral("Informações"));
    // Walks every kind up to KvWizardButtonCount by casting the index. A kind added to the enum
    // must therefore stay hidden unless it is finish or cancel. Both the wizard's flag and the
    // button widget are checked, since the two could disagree.
    for (int k = 0; k < KvWizardButtonCount; ++k) {
        const auto kind = TKvWizardButtonKind(k);
        const bool shown = kind == bkFinish || kind == bkCancel;
        QCOMPARE(a->IsButtonVisible(kind), shown);
        QCOMPARE(a->Button(kind)->isVisible(), shown);
    }
    // Enter presses "&Gerar"; in this non-modal window Escape does not press "&Fechar".
    QCOMPARE(a->DefaultButtonKind(), int(bkFinish));
    // -1 means no button kind is bound to Escape.
    QCOMPARE(a->CancelButtonKind(), -1);

    QCOMPARE(f->rgpTipoPeriodo->Items(),
             QStringList({QStringLiteral("Data de emissão"), QStringLiteral("Data de embarque")}));
    QCOMPARE(f->rgpTipoPeriodo->ItemIndex(), 0);
    QVERIFY(f->edtDataRegistro_Inicial->Text().isEmpty());
    QVERIFY(f->edtDataRegistro_Final->Text().isEmpty());
    for (auto *p : {f->edtDataRegistro_Inicial, f->edtDataRegistro_Final}) {
        QVERIFY(p->ShowButton());
        QVERIFY(p->Button()->isVisible());
        QCOMPARE(p->Epoch(), 1950);
    }
    QCOMPARE(f->edtCNPJ->maxLength(), 18);
    QCOMPARE(f->edtChaveAcesso->maxLength(), 44);
    QVERIFY(f->edtCNPJ->AsString().isEmpty());
    QVERIFY(f->edtChaveAcesso->AsString().isEmpty());

    QCOMPARE(f->cbxUF->Style(), csDropDownList);
    QCOMPARE(f->cbxUF->Items(), UFItems());
    // Twenty-eight items: the blank entry at index 0 plus 27 "code - name" entries, with SP at 26
    // and TO at 27. Index -1 (nothing selected) differs from the blank item 0, and the rows of
    // checks_data and parametros_data use both.
    QCOMPARE(f->cbxUF->count(), 28);
    QCOMPARE(f->cbxUF->itemText(0), QString());
    QCOMPARE(f->cbxUF->itemText(1), QStringLiteral("AC - ACRE"));
    QCOMPARE(f->cbxUF->itemText(26), QStringLiteral("SP - SÃO PAULO"));
    QCOMPARE(f->cbxUF->itemText(27), QStringLiteral("TO - TOCANTINS"));
    QCOMPARE(f->cbxUF->ItemIndex(), -1);

    // The initial date has the focus when the window opens.
    QCOMPARE(Nome(QApplication::focusWidget()), QStringLiteral("edtDataRegistro_Inicial"));
    GrabTo(f, QStringLiteral("export_window"));
}

// Starting from the focus the window opens with, each Tab must land on the next widget in the
// list. The list ends at the initial date again, so the cycle is checked to close. Only Button(0)
// of the radio group appears, the checked item at the default index 0.
void TestExportWindow::tabOrder()
{
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    QCOMPARE(QApplication::focusWidget(), f->edtDataRegistro_Inicial);
    const QList<QWidget *> expected = {f->edtDataRegistro_Final,
                                       f->edtCNPJ,
                                       f->cbxUF,
                                       f->edtChaveAcesso,
                                       f->chkCompactar,
                                       f->Assistente->Button(bkFinish),
                                       f->Assistente->Button(bkCancel),
                                       f->rgpTipoPeriodo->Button(0),
                                       f->edtDataRegistro_Inicial};
    // Each step presses Tab on whatever holds the focus now, so one wrong step makes every later
    // comparison fail too.
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Nome(QApplication::focusWidget()), Nome(next));
    }
    // Backwards from the initial date: into the radio group again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f->rgpTipoPeriodo->Button(0));
}

// uf is an item index into cbxUF: -1 selects nothing, 0 is the blank item, 26 is SP. focus names
// the widget expected to hold the focus after the box.
void TestExportWindow::checks_data()
{
    // clang-format off
    QTest::addColumn<QDate>("inicial");
    QTest::addColumn<QDate>("final_");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<int>("uf");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString valid = QStringLiteral("12345678000195");
    // Each row breaks the first check that the previous row passed.
    QTest::newRow("tudo vazio") << QDate() << QDate() << "" << -1 << "O campo 'Data inicial' não pode ficar em branco."
                                << "edtDataRegistro_Inicial";
    // Every other field is valid here, so only the missing initial date can raise the message.
    QTest::newRow("só a data final") << QDate() << QDate(2024, 12, 1) << valid << 26
                                     << "O campo 'Data inicial' não pode ficar em branco."
                                     << "edtDataRegistro_Inicial";
    QTest::newRow("sem data final") << QDate(2024, 12, 1) << QDate() << valid << 26
                                    << "O campo 'Data final' não pode ficar em branco." << "edtDataRegistro_Final";
    // The dates are reversed while the CNPJ is also empty, yet the period message wins: the order
    // check runs before the CNPJ check.
    QTest::newRow("período invertido") << QDate(2024, 12, 2) << QDate(2024, 12, 1) << "" << 0 << "Período inválido."
                                       << "edtDataRegistro_Inicial";
    // Reversed only across the year boundary, with the day and month of the initial date smaller.
    // The dates must be compared whole, not by day and month.
    QTest::newRow("período invertido no ano") << QDate(2025, 1, 1) << QDate(2024, 12, 31) << valid << -1
                                              << "Período inválido." << "edtDataRegistro_Inicial";
    // Equal dates pass the period check.
    QTest::newRow("datas iguais, sem CNPJ") << QDate(2024, 12, 5) << QDate(2024, 12, 5) << "" << 0
                                            << "O campo 'CNPJ' não pode ficar em branco." << "edtCNPJ";
    // The invalid CNPJ leaves the focus where it was.
    QTest::newRow("CNPJ inválido") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "12345678000190" << 0
                                   << "Número de CNPJ inválido: 12345678000190." << "edtChaveAcesso";
    // The message lists the characters with the separators stripped, so "12.345.678/0001-90" is
    // reported as 12345678000190.
    QTest::newRow("CNPJ mascarado inválido") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "12.345.678/0001-90" << 0
                                             << "Número de CNPJ inválido: 12345678000190." << "edtChaveAcesso";
    QTest::newRow("CNPJ curto") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "1234" << 0
                                << "Número de CNPJ inválido: 1234." << "edtChaveAcesso";
    QTest::newRow("CNPJ alfanumérico inválido") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "12.ABC.345/01DE-36" << 0
                                                << "Número de CNPJ inválido: 12ABC34501DE36." << "edtChaveAcesso";
    // Only the blank item 0 fails the UF check. Rows elsewhere with -1 go on to the folder
    // question and to the run.
    QTest::newRow("UF item vazio") << QDate(2024, 12, 1) << QDate(2024, 12, 31) << "12.345.678/0001-95" << 0
                                   << "O campo 'UF' não pode ficar em branco." << "cbxUF";
    // clang-format on
}

void TestExportWindow::checks()
{
    QFETCH(QDate, inicial);
    QFETCH(QDate, final_);
    QFETCH(QString, cnpj);
    QFETCH(int, uf);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    // The four values are set first and the focus is moved afterwards, so each row starts from the
    // same focused field whatever Preencher does with the focus.
    Preencher(f, {inicial, final_, cnpj, uf});
    f->edtChaveAcesso->setFocus(Qt::TabFocusReason);
    QCOMPARE(f->focusWidget(), f->edtChaveAcesso);

    // The driver exists before the press, so the box raised during PressGerar is recorded in
    // boxes.
    TModalDriver driver;
    PressGerar(f);
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes.at(0).title, QStringLiteral("Tarpon"));
    QCOMPARE(driver.boxes.at(0).text, message);
    // The field the form gives the focus back to once the box has gone.
    QCOMPARE(Nome(f->focusWidget()), focus);
    // Reported once: no second box from a field's own exit.
    QTest::qWait(50);
    QCOMPARE(driver.boxes.size(), 1);
    // A failed check never asks for the folder; the window stays open with its values.
    QVERIFY(driver.folderDialogs.isEmpty());
    QVERIFY(f->isVisible());
    // The field still equals the row's input, masked or not: a failed check rewrites nothing.
    QCOMPARE(f->edtCNPJ->AsString(), cnpj);
}

// "&Gerar" by its Alt shortcut while the focus is still in a date holding only blanks: the
// field's exit has not run, and the blanks must fail as an empty field would.
void TestExportWindow::blankDateByShortcut()
{
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Preencher(f, {QDate(2024, 12, 1), QDate(2024, 12, 31), QStringLiteral("12345678000195"), 26});
    f->edtDataRegistro_Inicial->setFocus(Qt::TabFocusReason);
    // Three spaces rather than an empty text: the blanks must be treated as empty at the moment of
    // the press.
    f->edtDataRegistro_Inicial->setText(QStringLiteral("   "));

    TModalDriver driver;
    QTest::keyClick(f->edtDataRegistro_Inicial, Qt::Key_G, Qt::AltModifier);
    // A mnemonic presses its button a moment later, as a click seen on the screen.
    QTRY_COMPARE(driver.boxes.size() + driver.folderDialogs.size(), 1);
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes.at(0).text, QStringLiteral("O campo 'Data inicial' não pode ficar em branco."));
    QCOMPARE(Nome(f->focusWidget()), QStringLiteral("edtDataRegistro_Inicial"));
    QVERIFY(driver.folderDialogs.isEmpty());
}

// typed is sent key by key and shown is the field text after Tab. An empty message means no box
// may appear.
void TestExportWindow::cnpjExit_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");

    QTest::newRow("dígitos válidos") << "12345678000195" << "12.345.678/0001-95" << "";
    QTest::newRow("mascarado válido") << "12.345.678/0001-95" << "12.345.678/0001-95" << "";
    // Any separators are dropped and the standard mask is applied, so spaces give the same result
    // as dots and slashes.
    QTest::newRow("outra máscara") << "12 345 678 0001 95" << "12.345.678/0001-95" << "";
    QTest::newRow("inválido fica como digitado") << "12345678000190" << "12345678000190"
                                                 << "Número de CNPJ inválido: 12345678000190.";
    // Thirteen digits fail the check; the text stays as typed and the message lists the digits
    // alone.
    QTest::newRow("mascarado inválido") << "12.345.678/0001-9" << "12.345.678/0001-9"
                                        << "Número de CNPJ inválido: 1234567800019.";
    QTest::newRow("vazio") << "" << "" << "";
    // Letters typed in either case are kept in capitals.
    QTest::newRow("alfanumérico em minúsculas") << "12abc34501de35" << "12.ABC.345/01DE-35" << "";
    QTest::newRow("alfanumérico mascarado") << "12.ABC.345/01DE-35" << "12.ABC.345/01DE-35" << "";
    // An invalid alphanumeric value is upper-cased but left unmasked.
    QTest::newRow("alfanumérico inválido fica como digitado, em maiúsculas") << "12abc34501de36" << "12ABC34501DE36"
                                                                            << "Número de CNPJ inválido: 12ABC34501DE36.";
    // clang-format on
}

void TestExportWindow::cnpjExit()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);

    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    f->edtCNPJ->setFocus(Qt::TabFocusReason);
    // keyClicks sends each character as a key event, so the field's own input handling applies,
    // unlike setText.
    QTest::keyClicks(f->edtCNPJ, typed);
    TModalDriver driver;
    QTest::keyClick(f->edtCNPJ, Qt::Key_Tab);
    // When no box is expected, a fixed wait gives one the chance to appear; otherwise QTRY_COMPARE
    // polls until it does. Any stray box texts are joined into the failure message.
    if (message.isEmpty()) {
        QTest::qWait(100);
        QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.BoxTexts().join(u'|')));
    } else {
        QTRY_COMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes.at(0).text, message);
    }
    QCOMPARE(f->edtCNPJ->AsString(), shown);
}

void TestExportWindow::folderCancelIsSilent()
{
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Preencher(f, {QDate(2024, 12, 1), QDate(2024, 12, 31), QStringLiteral("12.345.678/0001-95"), -1});
    // The feedback object in use before the run. After the cancel the same object must be in
    // place, so nothing swapped it and left it swapped.
    TUserFeedback *before = &UserFeedback();

    TModalDriver driver; // no folder: Cancel
    PressGerar(f);
    QCOMPARE(driver.folderDialogs.size(), 1);
    QCOMPARE(driver.folderDialogs.at(0).title, QStringLiteral("Pasta"));
    QCOMPARE(driver.folderDialogs.at(0).text, QStringLiteral("Digite o endereço da pasta ou clique em Procurar"));
    // A single entry holding an empty string: the one dialog started with no folder text.
    QCOMPARE(driver.folderStartText, QStringList{QString()});
    // Nothing at all follows: no box, no wait, no progress.
    QTest::qWait(50);
    QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.BoxTexts().join(u'|')));
    QVERIFY(driver.waitTexts.isEmpty());
    QVERIFY(driver.progressCaptions.isEmpty());
    QCOMPARE(&UserFeedback(), before);
    QVERIFY(f->isVisible());

    // The next export asks again, from an empty folder.
    PressGerar(f);
    QCOMPARE(driver.folderDialogs.size(), 2);
    QCOMPARE(driver.folderStartText.last(), QString());
}

// tipo is the radio index, uf the combo index, and chave the text typed into the access key field.
// The *Run columns are what Parametros must return.
void TestExportWindow::parametros_data()
{
    // clang-format off
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("uf");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<int>("tipoRun");
    QTest::addColumn<QString>("ufRun");
    QTest::addColumn<QString>("chaveRun");

    // With UF index -1 the parameters carry no state, so the first two characters of UF are empty.
    QTest::newRow("emissão, todos os estados") << 0 << -1 << "" << int(TTipoPeriodo::Emissao) << "" << "";
    QTest::newRow("embarque, SP") << 1 << 26 << "" << int(TTipoPeriodo::Embarque) << "SP" << "";
    // Leaving the field trims its ends; the spaces inside stay and reach the run.
    QTest::newRow("chave com espaços") << 0 << 1 << " 3524 1212 " << int(TTipoPeriodo::Emissao) << "AC"
                                       << "3524 1212";
    // clang-format on
}

// What the runs receive, read from the controls at the moment of the run.
void TestExportWindow::parametros()
{
    QFETCH(int, tipo);
    QFETCH(int, uf);
    QFETCH(QString, chave);
    QFETCH(int, tipoRun);
    QFETCH(QString, ufRun);
    QFETCH(QString, chaveRun);

    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Preencher(f, {QDate(2024, 12, 1), QDate(2024, 12, 31), QStringLiteral("12.345.678/0001-95"), uf});
    f->rgpTipoPeriodo->SetItemIndex(tipo);
    f->edtChaveAcesso->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->edtChaveAcesso, chave);
    // Tab runs the field's exit, which does the trimming before the parameters are read.
    QTest::keyClick(f->edtChaveAcesso, Qt::Key_Tab);

    const TExportParams p = f->Parametros();
    QCOMPARE(int(p.TipoPeriodo), tipoRun);
    QCOMPARE(p.DataInicial, QDate(2024, 12, 1));
    QCOMPARE(p.DataFinal, QDate(2024, 12, 31));
    QCOMPARE(p.CNPJ, QStringLiteral("12.345.678/0001-95"));
    // left(2) keeps only the code, for example "SP" from "SP - SÃO PAULO". The row therefore holds
    // whether UF carries the code or the whole item text.
    QCOMPARE(p.UF.left(2), ufRun);
    QCOMPARE(p.ChaveAcesso, chaveRun);
}

// "&Fechar" closes at once; Escape asks first, and "Não" keeps the window with its values.
void TestExportWindow::closing()
{
    // The QPointer turns null once the window is deleted, so isNull after FlushDeletes proves
    // destruction, not just hiding.
    QPointer<TFBPeGerarXML> f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    f->edtCNPJ->setText(QStringLiteral("12.345.678/0001-95"));
    f->edtCNPJ->setFocus(Qt::TabFocusReason);

    TModalDriver driver;
    // answer is the button the driver presses in the next question box.
    driver.answer = QStringLiteral("Não");
    QTest::keyClick(f->edtCNPJ, Qt::Key_Escape);
    QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Deseja fechar janela?")});
    QVERIFY(f->isVisible());
    QCOMPARE(f->edtCNPJ->AsString(), QStringLiteral("12.345.678/0001-95"));

    driver.answer = QStringLiteral("Sim");
    QTest::keyClick(f->edtCNPJ, Qt::Key_Escape);
    // Only the new confirmation was added; "Sim" closes without any further box.
    QCOMPARE(driver.boxes.size(), 2);
    FlushDeletes();
    QVERIFY(f.isNull());

    f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    // A fresh window, since the first one is gone. "&Fechar" closes it without asking, which the
    // unchanged box count below confirms.
    QTest::mouseClick(f->Assistente->Button(bkCancel), Qt::LeftButton);
    FlushDeletes();
    QVERIFY(f.isNull());
    QCOMPARE(driver.boxes.size(), 2);
}

void TestExportWindow::menuOpensOneWindow()
{
    // FindFormOnce looks the window up by its C++ type, which is how the test sees what the menu
    // action opened.
    TFPrincipal principal;
    principal.minGerarXML->trigger();
    auto *first = qobject_cast<TFBPeGerarXML *>(FindFormOnce(typeid(TFBPeGerarXML)));
    QVERIFY(first);
    QVERIFY(first->isVisible());
    first->edtCNPJ->setText(QStringLiteral("12.345.678/0001-95"));

    // A second click shows the same window with its current values.
    principal.minGerarXML->trigger();
    // The cast gives both sides the same pointer type for QCOMPARE.
    QCOMPARE(FindFormOnce(typeid(TFBPeGerarXML)), static_cast<QWidget *>(first));
    QCOMPARE(first->edtCNPJ->AsString(), QStringLiteral("12.345.678/0001-95"));

    // Closing destroys it: the next one starts empty.
    QPointer<TFBPeGerarXML> gone(first);
    // Closing alone destroys the window once deferred deletes run; gone going null proves it.
    first->close();
    FlushDeletes();
    QVERIFY(gone.isNull());
    principal.minGerarXML->trigger();
    auto *second = qobject_cast<TFBPeGerarXML *>(FindFormOnce(typeid(TFBPeGerarXML)));
    QVERIFY(second);
    QVERIFY(second->edtCNPJ->AsString().isEmpty());
}

// A hand-written main is used so TApplication is the application object, and the name and locale
// are set before any test runs.
int main(int argc, char *argv[])
{
    // Constructed before anything else, since widgets need the application object to exist.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    // The program's users: dates typed and shown as dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TestExportWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_export_window.moc"
