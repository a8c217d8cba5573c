// The other labelled controls (button edit, password edit, combo box, date picker) and the plain
// library controls, driven with real key and mouse input.
#include "KvTestForm.h"
#include "common/ModalDriver.h"

#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvPassEdit.h"
#include "controls/KvStdCtrls.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QClipboard>
#include <QEnterEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

// Each test builds its own form and controls on the stack, so nothing carries over between tests
// except the default locale set in initTestCase.
class TestKvControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void comboEditButtonAndShortcut();
    void comboEditRefusesLineBreaks();
    void comboEditButtonVisibleAndEnabled();
    void passEditKeepsItsText();
    void colourRules_data();
    void colourRules();
    void comboBoxItems();
    void datePickerReadsTypedDates_data();
    void datePickerReadsTypedDates();
    void datePickerLeavingTheField();
    void datePickerCalendar();
    void panelMouseEnterAndLeave();
    void radioGroup();
    void formWithTheControls();
};

void TestKvControls::initTestCase()
{
    // The date rows expect day-first texts such as "05/03/2024", which this default locale
    // supplies.
    UseBrazilianLocale();
}

void TestKvControls::comboEditButtonAndShortcut()
{
    KvTestForm form;
    // Focus is moved to this other box first, so the click on the button has to bring the focus to
    // the edit.
    auto *other = new QLineEdit(&form);
    auto *edit = new TKvComboEdit(&form);
    edit->setGeometry(10, 40, 150, 21);
    edit->SetAsString(QStringLiteral("0001"));
    int clicks = 0;
    edit->SetOnButtonClick([&](TKvComboEdit *sender) {
        QCOMPARE(sender, edit);
        QVERIFY(edit->hasFocus()); // the edit takes the focus before the handler runs
        ++clicks;
    });
    QVERIFY(form.ShowActive());
    other->setFocus();

    QCOMPARE(edit->ButtonWidth(), 17);
    QCOMPARE(edit->ButtonCursor(), Qt::PointingHandCursor);
    QCOMPARE(edit->ButtonShortCut(), QKeySequence(Qt::AltModifier | Qt::Key_Down));
    QCOMPARE(edit->ButtonNumGlyphs(), 2);
    QVERIFY(!edit->ButtonGlyph().isNull());

    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QVERIFY(edit->hasFocus());
    // Pressing the button also selects the whole text.
    QCOMPARE(edit->selectedText(), QStringLiteral("0001"));

    // Cleared so that the selection seen after the shortcut comes from the shortcut itself.
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(clicks, 2);
    QCOMPARE(edit->selectedText(), QStringLiteral("0001"));
    // Down alone is no shortcut.
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(clicks, 2);
    // Another shortcut replaces it.
    edit->SetButtonShortCut(QKeySequence(Qt::Key_F2));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_F2);
    // Only F2 counted, taking clicks from 2 to 3; Alt+Down no longer reaches the handler.
    QCOMPARE(clicks, 3);
}

void TestKvControls::comboEditRefusesLineBreaks()
{
    KvTestForm form;
    auto *edit = new TKvComboEdit(&form);
    QVERIFY(form.ShowActive());
    edit->setFocus();
    for (QChar c : QStringLiteral("ab\r\ncd")) {
        // A key code of 0 with only text sends each character, \r and \n included, through the
        // edit's key handling, and the line breaks are dropped.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QCOMPARE(edit->AsString(), QStringLiteral("abcd"));
    // Enter is left to the dialog's default button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &enter);
    QCOMPARE(edit->AsString(), QStringLiteral("abcd"));
    // Left unaccepted, the event can travel on to the window and its default button.
    QVERIFY(!enter.isAccepted());
    // The typed edit's own filter still applies.
    edit->SetDataType(dtInteger);
    QTest::keyClicks(edit, QStringLiteral("1x2"));
    QCOMPARE(edit->AsString(), QStringLiteral("abcd12"));
}

void TestKvControls::comboEditButtonVisibleAndEnabled()
{
    KvTestForm form;
    auto *edit = new TKvComboEdit(&form);
    edit->setGeometry(10, 10, 150, 21);
    QVERIFY(form.ShowActive());
    QToolButton *button = edit->Button();

    // Inside the right edge, as high as the inside, and the text kept clear of it.
    QVERIFY(button->isVisible());
    QCOMPARE(button->width(), 17);
    // The button lies inside the edit and within 4 px of its right edge, leaving room for the
    // frame.
    QVERIFY(button->geometry().right() < edit->width());
    QVERIFY(button->geometry().right() >= edit->width() - 4);
    QVERIFY(button->height() >= edit->height() - 6);
    // The right text margin equals the button's width, so text never runs under the button.
    QCOMPARE(edit->textMargins().right(), 17);

    edit->SetButtonVisible(false);
    QVERIFY(!button->isVisible());
    // The margin follows the button's visibility, and below its width too: 17, then 0, then 25
    // after SetButtonWidth.
    QCOMPARE(edit->textMargins().right(), 0);
    edit->SetButtonVisible(true);
    QVERIFY(button->isVisible());
    QCOMPARE(edit->textMargins().right(), 17);

    edit->resize(220, 21);
    QVERIFY(button->geometry().right() >= 220 - 4);
    edit->SetButtonWidth(25);
    QCOMPARE(button->width(), 25);
    QCOMPARE(edit->textMargins().right(), 25);

    edit->setEnabled(false);
    QVERIFY(!button->isEnabled());
    edit->setEnabled(true);
    QVERIFY(button->isEnabled());

    // A disabled button does not answer the shortcut.
    int clicks = 0;
    edit->SetOnButtonClick([&](TKvComboEdit *) { ++clicks; });
    edit->setFocus();
    // Only the button is disabled here while the edit stays enabled, so the shortcut follows the
    // button's own state.
    button->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(clicks, 0);
}

void TestKvControls::passEditKeepsItsText()
{
    KvTestForm form;
    auto *edit = new TKvPassEdit(&form);
    QVERIFY(form.ShowActive());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("s3nh@"));

    // The program's own reads.
    QCOMPARE(edit->Text(), QStringLiteral("s3nh@"));
    QCOMPARE(edit->Password(), QStringLiteral("s3nh@"));
    QCOMPARE(edit->PasswordChar(), QChar(u'*'));
    // Five characters typed show as five mask characters, and changing the mask character redraws
    // at once.
    QCOMPARE(edit->displayText(), QStringLiteral("*****"));
    edit->SetPasswordChar(u'#');
    QCOMPARE(edit->displayText(), QStringLiteral("#####"));

    // What lies outside the program: assistive technology and input methods see no text and
    // cannot set one; copying puts nothing on the clipboard.
    QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(acc);
    QVERIFY(acc->state().passwordEdit);
    QVERIFY(acc->text(QAccessible::Value).isEmpty());
    // The attempt to set a value through accessibility is checked by reading Text afterwards.
    acc->setText(QAccessible::Value, QStringLiteral("trocada"));
    QCOMPARE(edit->Text(), QStringLiteral("s3nh@"));
    QVERIFY(edit->inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
    // Preset so that any copy or cut, even of an empty string, would show up as a change.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));

    edit->SetText(QStringLiteral("outra"));
    QCOMPARE(edit->Text(), QStringLiteral("outra"));
}

void TestKvControls::colourRules_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    // Whether going read-only switches the control to its disabled colour.
    QTest::addColumn<bool>("readOnlyCounts");
    QTest::newRow("combo edit") << "comboedit" << true;
    QTest::newRow("password edit") << "pass" << true;
    QTest::newRow("date picker") << "date" << true;
    QTest::newRow("combo box") << "combo" << false;
    // clang-format on
}

void TestKvControls::colourRules()
{
    QFETCH(QString, kind);
    QFETCH(bool, readOnlyCounts);
    KvTestForm form;
    QWidget *w = nullptr;
    TKvLabelled *labelled = nullptr;
    // Starts as a no-op; every branch below replaces it.
    std::function<void(bool)> setReadOnly = [](bool) {};
    if (kind == u"comboedit") {
        auto *c = new TKvComboEdit(&form);
        w = c, labelled = c, setReadOnly = [c](bool on) { c->SetReadOnly(on); };
    } else if (kind == u"pass") {
        auto *c = new TKvPassEdit(&form);
        w = c, labelled = c, setReadOnly = [c](bool on) { c->SetReadOnly(on); };
    } else if (kind == u"date") {
        auto *c = new TKvwwDBDateTimePicker(&form);
        w = c, labelled = c, setReadOnly = [c](bool on) { c->SetReadOnly(on); };
    } else {
        auto *c = new TKvComboBox(&form);
        w = c, labelled = c;
        // A combo box has no read-only state; a line edit inside it going read-only changes nothing.
        setReadOnly = [c](bool on) { c->lineEdit()->setReadOnly(on); };
    }
    labelled->SetEnabledColor(Qt::white);
    labelled->SetDisabledColor(Qt::lightGray);
    // Color() reports the enabled colour, and the palette's Base carries it to what is painted.
    QCOMPARE(labelled->Color(), QColor(Qt::white));
    QCOMPARE(w->palette().color(QPalette::Base), QColor(Qt::white));
    setReadOnly(true);
    // The three edits switch to the disabled colour when read-only; the combo box keeps white.
    QCOMPARE(labelled->Color(), readOnlyCounts ? QColor(Qt::lightGray) : QColor(Qt::white));
    setReadOnly(false);
    w->setEnabled(false);
    QCOMPARE(labelled->Color(), QColor(Qt::lightGray));
    // A disabled control takes the disabled colour both from Color() and in the palette's disabled
    // Base role.
    QCOMPARE(w->palette().color(QPalette::Disabled, QPalette::Base), QColor(Qt::lightGray));
    w->setEnabled(true);
    QCOMPARE(labelled->Color(), QColor(Qt::white));

    // Every one of them carries the label machinery.
    labelled->SetLabelPos(poTopLeft);
    labelled->SetLabelCaption(QStringLiteral("Rótulo"));
    w->setGeometry(20, 40, 100, 21);
    QVERIFY(form.ShowActive());
    // poTopLeft puts the label's bottom 3 px above the control's top at the same x; with a 13 px
    // label that is 20,24.
    QCOMPARE(labelled->Label()->pos(), QPoint(20, 40 - 3 - labelled->Label()->height()));
    // The control is the label's buddy, so the label's mnemonic moves the focus to it.
    QCOMPARE(labelled->Label()->buddy(), w);
}

void TestKvControls::comboBoxItems()
{
    TKvComboBox combo;
    combo.SetItems({QStringLiteral("SP - SÃO PAULO"), QStringLiteral("RJ - RIO DE JANEIRO")});
    // A fresh combo has no item selected and an empty text.
    QCOMPARE(combo.ItemIndex(), -1);
    QCOMPARE(combo.Text(), QString());
    // Lower case text still selects "RJ - RIO DE JANEIRO".
    combo.SelectText(QStringLiteral("rj - rio de janeiro"));
    QCOMPARE(combo.ItemIndex(), 1);
    QCOMPARE(combo.Text(), QStringLiteral("RJ - RIO DE JANEIRO"));
    combo.SelectText(QStringLiteral("MG"));
    // Text matching no item clears the selection back to -1 instead of keeping index 1.
    QCOMPARE(combo.ItemIndex(), -1);
    combo.SetStyle(csDropDownList);
    QCOMPARE(combo.Style(), csDropDownList);
    // The drop-down-list style turns off editing of the text.
    QVERIFY(!combo.isEditable());
    QCOMPARE(combo.Items().size(), 2);
}

void TestKvControls::datePickerReadsTypedDates_data()
{
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    // Read once when the rows are built; rows that leave out the month or the year take them from
    // today.
    const int year = QDate::currentDate().year();
    const int month = QDate::currentDate().month();
    QTest::newRow("empty: no date") << "" << QDate() << "";
    QTest::newRow("spaces: no date") << "  " << QDate() << "";
    QTest::newRow("full") << "29/02/2024" << QDate(2024, 2, 29) << "";
    // Two-digit years pivot on the 1950 epoch: 50 to 99 fall in 1950 to 1999, 00 to 49 in 2000 to
    // 2049.
    QTest::newRow("two-digit 50 is 1950") << "01/02/50" << QDate(1950, 2, 1) << "";
    QTest::newRow("two-digit 49 is 2049") << "01/02/49" << QDate(2049, 2, 1) << "";
    QTest::newRow("two-digit 99 is 1999") << "31/12/99" << QDate(1999, 12, 31) << "";
    // Six digits read as ddmmyy, eight as ddmmyyyy; five fit neither and are refused.
    QTest::newRow("digits only, six") << "010224" << QDate(2024, 2, 1) << "";
    QTest::newRow("digits only, eight") << "01022024" << QDate(2024, 2, 1) << "";
    QTest::newRow("day and month") << "3/4" << QDate(year, 4, 3) << "";
    QTest::newRow("day alone") << "1" << QDate(year, month, 1) << "";
    QTest::newRow("other separators") << "1-2.2024" << QDate(2024, 2, 1) << "";
    // A day the month does not have raises an error quoting the typed text, not a rolled-over
    // date.
    QTest::newRow("no such day") << "31/02/2024" << QDate() << "'31/02/2024' is not a valid date";
    QTest::newRow("five digits") << "01022" << QDate() << "'01022' is not a valid date";
    QTest::newRow("too many parts") << "1/2/3/4" << QDate() << "'1/2/3/4' is not a valid date";
    // clang-format on
}

void TestKvControls::datePickerReadsTypedDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    TKvwwDBDateTimePicker picker;
    // The default epoch is 1950, the pivot the two-digit rows rely on.
    QCOMPARE(picker.Epoch(), 1950);
    // setText skips the key filter; Date() parses the text only when called.
    picker.setText(typed);
    QString raised;
    QDate got;
    try {
        got = picker.Date();
    } catch (const EConvertError &e) {
        raised = e.Message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(got, date);
}

void TestKvControls::datePickerLeavingTheField()
{
    // Declared before the form, so it is destroyed after it and the previous handler comes back
    // only once the form is gone.
    KvErrorCatcher errors;
    KvTestForm form;
    auto *picker = new TKvwwDBDateTimePicker(&form);
    picker->setGeometry(10, 10, 100, 21);
    auto *next = new QLineEdit(&form);
    next->move(10, 50);
    QVERIFY(form.ShowActive());
    QVERIFY(picker->Text().isEmpty());
    QVERIFY(picker->IsNull());

    // Letters are refused; a short date is written out in full on leaving.
    picker->setFocus();
    QTest::keyClicks(picker, QStringLiteral("01a02b50"));
    // Letters are dropped as typed, so "01a02b50" leaves "010250".
    QCOMPARE(picker->Text(), QStringLiteral("010250"));
    QTest::keyClick(picker, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    // On leaving, the six digits are read as 01/02/50, which the epoch places in 1950, and written
    // out in full.
    QCOMPARE(picker->Text(), QStringLiteral("01/02/1950"));
    QCOMPARE(picker->Date(), QDate(1950, 2, 1));

    // A date that does not exist is reported and the picker keeps the focus.
    picker->setFocus();
    picker->setText(QStringLiteral("31/02/2024"));
    QTest::keyClick(picker, Qt::Key_Tab);
    // QTRY_COMPARE polls, so the report may come after the Tab has been handled.
    QTRY_COMPARE(errors.Errors, QStringList{QStringLiteral("'31/02/2024' is not a valid date")});
    QVERIFY(picker->hasFocus());

    // Emptied, it holds no date.
    picker->clear();
    QTest::keyClick(picker, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QVERIFY(picker->Text().isEmpty());
    QVERIFY(picker->Date().isNull());
    picker->SetDate(QDate(2024, 3, 5));
    // SetDate writes day-first with a four-digit year, and a null date empties the text.
    QCOMPARE(picker->Text(), QStringLiteral("05/03/2024"));
    picker->SetDate(QDate());
    QVERIFY(picker->Text().isEmpty());
}

void TestKvControls::datePickerCalendar()
{
    KvTestForm form;
    auto *picker = new TKvwwDBDateTimePicker(&form);
    picker->setGeometry(10, 10, 110, 21);
    picker->SetDate(QDate(2024, 2, 10));
    QVERIFY(form.ShowActive());
    QVERIFY(picker->ShowButton());
    QVERIFY(picker->Button()->isVisible());

    // The button drops the calendar on the picker's date; choosing a day closes it.
    QTest::mouseClick(picker->Button(), Qt::LeftButton);
    QVERIFY(picker->IsDroppedDown());
    QCOMPARE(picker->Calendar()->selectedDate(), QDate(2024, 2, 10));
    GrabTo(picker->Calendar()->window(), QStringLiteral("datepicker-calendar"));
    // Emitting clicked stands for choosing a day without locating the day's cell on screen.
    emit picker->Calendar()->clicked(QDate(2024, 2, 20));
    QVERIFY(!picker->IsDroppedDown());
    QCOMPARE(picker->Text(), QStringLiteral("20/02/2024"));

    // Alt+Down from the keyboard; nothing for a read-only picker.
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(picker->IsDroppedDown());
    picker->CloseUp();
    picker->SetReadOnly(true);
    QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(!picker->IsDroppedDown());
    // Read-only disables the button as well as the Alt+Down shortcut.
    QVERIFY(!picker->Button()->isEnabled());

    picker->SetShowButton(false);
    QVERIFY(!picker->Button()->isVisible());
}

void TestKvControls::panelMouseEnterAndLeave()
{
    KvTestForm form;
    auto *panel = new TKvPanel(&form);
    panel->setGeometry(10, 10, 100, 50);
    QStringList seen;
    connect(panel, &TKvPanel::MouseEnter, this, [&](TKvPanel *sender) {
        QCOMPARE(sender, panel);
        seen << QStringLiteral("enter");
    });
    connect(panel, &TKvPanel::MouseLeave, this, [&](TKvPanel *sender) {
        QCOMPARE(sender, panel);
        seen << QStringLiteral("leave");
    });
    QVERIFY(form.ShowActive());
    // The event is sent directly with local, window and screen points, so no real pointer movement
    // is needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(panel, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    QCOMPARE(seen, (QStringList{QStringLiteral("enter"), QStringLiteral("leave")}));
}

void TestKvControls::radioGroup()
{
    KvTestForm form;
    auto *group = new TKvRadioGroup(QStringLiteral("Tipo de período"), &form);
    group->setGeometry(10, 10, 200, 80);
    group->SetItems({QStringLiteral("Data de emissão"), QStringLiteral("Data de embarque")});
    QVERIFY(form.ShowActive());
    QCOMPARE(group->ItemIndex(), -1);
    int clicks = 0;
    connect(group, &TKvRadioGroup::Click, this, [&] { ++clicks; });
    // Clicks 5 px from the button's left edge at half its height rather than at its centre.
    QTest::mouseClick(group->Button(1), Qt::LeftButton, {}, QPoint(5, group->Button(1)->height() / 2));
    QCOMPARE(group->ItemIndex(), 1);
    // One mouse click changes the index and emits Click once.
    QCOMPARE(clicks, 1);
    group->SetItemIndex(0);
    QVERIFY(group->Button(0)->isChecked());
    QVERIFY(!group->Button(1)->isChecked());
    // -1 unchecks every button rather than leaving the last one checked.
    group->SetItemIndex(-1);
    QVERIFY(!group->Button(0)->isChecked());
    QCOMPARE(group->ItemIndex(), -1);
    // The buttons share the box's height below the caption without overlapping.
    QVERIFY(group->Button(0)->geometry().bottom() < group->Button(1)->geometry().top());
    // The last button ends inside the group box.
    QVERIFY(group->Button(1)->geometry().bottom() < group->height());
}

// A parameter page as the program's forms lay it out: labels above, Tahoma 8.
void TestKvControls::formWithTheControls()
{
    KvTestForm form;
    form.resize(420, 260);
    const QFont labelFont = KvFormFont();
    // Every captioned control gets the same font, a top-left caption and its caption text through
    // this lambda.
    auto label = [&](TKvLabelled *c, const QString &caption) {
        c->SetLabelFont(labelFont);
        c->SetLabelPos(poTopLeft);
        c->SetLabelCaption(caption);
    };
    auto *rgp = new TKvRadioGroup(QStringLiteral("Tipo de período"), &form);
    rgp->setGeometry(16, 8, 388, 40);
    rgp->SetColumns(2);
    rgp->SetItems({QStringLiteral("Data de emissão"), QStringLiteral("Data de embarque")});
    rgp->SetItemIndex(0);
    auto *dtpIni = new TKvwwDBDateTimePicker(&form);
    dtpIni->setGeometry(16, 72, 100, 21);
    label(dtpIni, QStringLiteral("Data inicial"));
    dtpIni->SetDate(QDate(2024, 2, 1));
    auto *dtpFim = new TKvwwDBDateTimePicker(&form);
    dtpFim->setGeometry(128, 72, 100, 21);
    label(dtpFim, QStringLiteral("Data final"));
    auto *edtCNPJ = new TKvEdit(&form);
    edtCNPJ->setGeometry(240, 72, 164, 21);
    label(edtCNPJ, QStringLiteral("CNPJ"));
    edtCNPJ->SetAsString(QStringLiteral("11.222.333/0001-81"));
    auto *cbxUF = new TKvComboBox(&form);
    cbxUF->setGeometry(16, 116, 212, 21);
    label(cbxUF, QStringLiteral("UF"));
    cbxUF->SetStyle(csDropDownList);
    cbxUF->SetItems({QStringLiteral("SP - SÃO PAULO")});
    cbxUF->SetItemIndex(0);
    auto *edtAgencia = new TKvComboEdit(&form);
    edtAgencia->setGeometry(240, 116, 70, 21);
    label(edtAgencia, QStringLiteral("Agência"));
    // With four digits set, "0012" fills the width exactly.
    edtAgencia->SetStrZero(4);
    edtAgencia->SetAsString(QStringLiteral("0012"));
    auto *edtTotal = new TKvEdit(&form);
    edtTotal->setGeometry(322, 116, 82, 21);
    label(edtTotal, QStringLiteral("Total"));
    edtTotal->SetDataType(dtCurrency);
    edtTotal->SetDisplayFormat(QStringLiteral("#,##0.00"));
    edtTotal->SetAsCurrency(1234.5);
    edtTotal->SetReadOnly(true);
    auto *edtSenha = new TKvPassEdit(&form);
    edtSenha->setGeometry(16, 160, 212, 21);
    label(edtSenha, QStringLiteral("Senha"));
    edtSenha->SetPassword(QStringLiteral("segredo"));
    auto *chk = new TKvCheckBox(QStringLiteral("Gravar respostas"), &form);
    chk->setGeometry(240, 160, 164, 21);
    auto *btn = new TKvBitBtn(QStringLiteral("&Gerar"), &form);
    btn->setGeometry(324, 220, 80, 25);
    auto *bevel = new TKvBevel(&form);
    bevel->SetShape(bsTopLine);
    bevel->setGeometry(16, 205, 388, 2);
    QVERIFY(form.ShowActive());
    btn->setFocus();
    GrabTo(&form, QStringLiteral("kvcontrols-form"));

    // No label overlaps a control or another label.
    QList<QWidget *> boxes;
    // Only direct children are gathered; the caption labels are expected among them, while parts
    // inside a control, such as a combo edit's button, are left out.
    for (QWidget *w : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            boxes << w;
    }
    // Each pair is compared once; a label 13 px high over a control at y 72 spans 56 to 68, clear
    // of the radio group ending at 47.
    for (int i = 0; i < boxes.size(); ++i) {
        for (int j = i + 1; j < boxes.size(); ++j)
            QVERIFY2(!boxes[i]->geometry().intersects(boxes[j]->geometry()),
                     qPrintable(boxes[i]->metaObject()->className() + QStringLiteral(" / ")
                                + boxes[j]->metaObject()->className()));
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestKvControls test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_kvcontrols.moc"
