// The wait window: layout by its message, the other windows disabled while it is up, and the
// cancel that the caller polls.
#include "common/ModalDriver.h"

#include "controls/DialogFeedback.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvWaitDlg.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Looks the message label up by its object name on the wait window's form; findChild returns null
// when no child has that name, so a renamed label makes the callers dereference null.
QLabel *MsgLabel(const TKvWaitDlg &dlg)
{
    return dlg.Form()->findChild<QLabel *>(QStringLiteral("lblMsg"));
}
// Same lookup for the cancel button, named "btnCancel"; the tests read its text, geometry and
// visibility and click it directly.
QPushButton *CancelButton(const TKvWaitDlg &dlg)
{
    return dlg.Form()->findChild<QPushButton *>(QStringLiteral("btnCancel"));
}

// Computes the box the message needs when word-wrapped to 60% of the screen width, with height 0
// leaving the height open; on a 1920-wide screen the width limit is 1152. The layout tests expect
// the label's size to equal this box.
QRect Measure(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, ScreenRect().width() * 60 / 100, 0),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, text);
}

// Other top-level windows of the application, in the states a wait window meets.
struct TOtherWindows {
    // Sizes all four windows alike and shows only three of them, so `hidden` is never visible and
    // `disabled` is visible but already disabled before any wait window appears.
    TOtherWindows()
    {
        for (QWidget *w : {&shown, &alsoShown, &disabled, &hidden}) {
            w->resize(120, 60);
        }
        shown.show();
        alsoShown.show();
        disabled.setEnabled(false);
        disabled.show();
    }
    // While a wait window is up, every visible window must be disabled, whether it was enabled
    // before or not, and the hidden one is left enabled.
    void VerifyDisabled() const
    {
        QVERIFY(!shown.isEnabled());
        QVERIFY(!alsoShown.isEnabled());
        QVERIFY(!disabled.isEnabled());
        QVERIFY(hidden.isEnabled());
    }
    // After the wait window ends, the two windows that were enabled come back enabled, while
    // `disabled` must stay disabled, so restoring has to bring back each window's former state
    // rather than enable all of them.
    void VerifyRestored() const
    {
        QVERIFY(shown.isEnabled());
        QVERIFY(alsoShown.isEnabled());
        QVERIFY(!disabled.isEnabled());
        QVERIFY(hidden.isEnabled());
    }
    QWidget shown, alsoShown, disabled, hidden;
};

} // namespace

class TestWaitDlg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void defaults();
    void oneWordGivesANarrowCentredWindow();
    void longMessageWrapsAtSixtyPercentOfTheScreen();
    void carriageReturnGivesTwoLines();
    void sameMessageDoesNotLayOutAgain();
    void biggerFontEnlargesTheWindow();
    void cancelButtonSitsBottomRight();
    void otherWindowsAreDisabledWhileShown_data();
    void otherWindowsAreDisabledWhileShown();
    void disablingLeavesTheFocusedField_data();
    void disablingLeavesTheFocusedField();
    void systemCloseIsRefused();
    void escAsksBeforeCancelling_data();
    void escAsksBeforeCancelling();
    void escDoesNothingWithoutCancelButton();
    void onCancelDecidesWithoutConfirmation();
    void showAgainResetsCanceled();
    void feedbackAdapterShowsTheWindow();
};

void TestWaitDlg::cleanup()
{
    // No test may leave a window disabled or a box open for the next one.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestWaitDlg::defaults()
{
    TKvWaitDlg dlg;
    QCOMPARE(dlg.Msg(), QStringLiteral("Processamento demorado..."));
    QCOMPARE(dlg.Title(), QStringLiteral("Aguarde..."));
    QVERIFY(!dlg.ShowCancel());
    QVERIFY(dlg.ConfirmCancel());
    QVERIFY(!dlg.Visible());
    QCOMPARE(CancelButton(dlg)->text(), QStringLiteral("&Cancelar"));
    // A window with a title bar but no system buttons.
    const Qt::WindowFlags flags = dlg.Form()->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
}

// A single short word must not be stretched to a minimum width. The label sits 15 pixels in from
// the top and left, and the form adds 15 on every side. For example, a needed box of 50 by 16
// gives a form of 80 by 46.
void TestWaitDlg::oneWordGivesANarrowCentredWindow()
{
    TKvWaitDlg dlg;
    dlg.Show(QStringLiteral("Aguarde"));
    QVERIFY(dlg.Visible());
    const QRect needed = Measure(MsgLabel(dlg)->font(), QStringLiteral("Aguarde"));
    QCOMPARE(MsgLabel(dlg)->geometry(), QRect(15, 15, needed.width(), needed.height()));
    QCOMPARE(dlg.Form()->size(), QSize(needed.width() + 30, needed.height() + 30));
    // Guards against a fixed minimum width: one word must give a window narrower than 150 pixels.
    QVERIFY(dlg.Form()->width() < 150);
    VerifyCentred(dlg.Form()->frameGeometry());
    GrabTo(dlg.Form(), QStringLiteral("wait-one-word"));
}

// Eight repeats of the sentence are far wider than the limit, so the text must wrap.
void TestWaitDlg::longMessageWrapsAtSixtyPercentOfTheScreen()
{
    TKvWaitDlg dlg;
    const QString msg = QStringLiteral("Aguarde enquanto o sistema busca os dados ").repeated(8);
    dlg.Show(msg);
    const int limit = ScreenRect().width() * 60 / 100;
    const QRect label = MsgLabel(dlg)->geometry();
    QVERIFY(label.width() <= limit);
    // Wrapping must fill the width nearly to the limit (above 80% of it), not break into a narrow
    // column.
    QVERIFY(label.width() > limit * 8 / 10);
    QVERIFY(label.height() >= 3 * QFontMetrics(MsgLabel(dlg)->font()).height());
    QCOMPARE(dlg.Form()->width(), label.width() + 30);
    QCOMPARE(dlg.Form()->height(), label.height() + 30);
    VerifyCentred(dlg.Form()->frameGeometry());
    GrabTo(dlg.Form(), QStringLiteral("wait-long"));
}

void TestWaitDlg::carriageReturnGivesTwoLines()
{
    TKvWaitDlg dlg;
    // The message is a format whose %s takes the list's item; the stored Msg holds the substituted
    // text, and the \r inside it breaks the line.
    dlg.Show(QStringLiteral("Aguarde enquanto o sistema processa o arquivo...\r%s"),
             QStringList{QStringLiteral("/tmp/relatorio.xlsx")});
    QCOMPARE(dlg.Msg(), QStringLiteral("Aguarde enquanto o sistema processa o arquivo...\r/tmp/relatorio.xlsx"));
    const QFontMetrics metrics(MsgLabel(dlg)->font());
    const QRect label = MsgLabel(dlg)->geometry();
    // The \r must give exactly two lines, so the height lies between two and three line heights.
    QVERIFY(label.height() >= 2 * metrics.height());
    QVERIFY(label.height() < 3 * metrics.height());
    // Both lines fit side by side with the widest.
    QCOMPARE(label.width(),
             metrics.horizontalAdvance(QStringLiteral("Aguarde enquanto o sistema processa o arquivo...")));
    QCOMPARE(dlg.Form()->height(), label.height() + 30);
    GrabTo(dlg.Form(), QStringLiteral("wait-two-lines"));
}

// Moving the form by hand reveals a new layout: setting the same text again must leave the form
// where it was, while new text must lay out and centre the form again.
void TestWaitDlg::sameMessageDoesNotLayOutAgain()
{
    TKvWaitDlg dlg;
    dlg.Show(QStringLiteral("Conectando ao banco de dados em localhost..."));
    dlg.Form()->move(3, 4);
    dlg.SetMsg(QStringLiteral("Conectando ao banco de dados em localhost..."));
    QCOMPARE(dlg.Form()->pos(), QPoint(3, 4));
    dlg.SetMsg(QStringLiteral("Conectando ao banco de dados em servidor..."));
    VerifyCentred(dlg.Form()->frameGeometry());
    // A new title only changes the caption.
    dlg.Form()->move(3, 4);
    dlg.SetTitle(QStringLiteral("Conexão"));
    QCOMPARE(dlg.Form()->windowTitle(), QStringLiteral("Conexão"));
    QCOMPARE(dlg.Form()->pos(), QPoint(3, 4));
}

// Changing the font must lay the window out again, so the new size equals the wrapped box measured
// with the new font plus the 30 pixels of margins.
void TestWaitDlg::biggerFontEnlargesTheWindow()
{
    TKvWaitDlg dlg;
    dlg.Show(QStringLiteral("Aguarde enquanto o sistema busca os dados..."));
    const QSize before = dlg.Form()->size();
    QFont font = dlg.Font();
    font.setPointSize(12);
    font.setBold(true);
    dlg.SetFont(font);
    QCOMPARE(dlg.Font().pointSize(), 12);
    const QSize after = dlg.Form()->size();
    QVERIFY(after.width() > before.width());
    QVERIFY(after.height() > before.height());
    const QRect needed = Measure(font, dlg.Msg());
    QCOMPARE(after, QSize(needed.width() + 30, needed.height() + 30));
    VerifyCentred(dlg.Form()->frameGeometry());
    GrabTo(dlg.Form(), QStringLiteral("wait-big-font"));
}

// With the cancel button, the height is the label plus the button plus 45: 15 above the label, 15
// between label and button, and 15 below. The button's right and bottom edges sit 15 pixels inside
// the form.
void TestWaitDlg::cancelButtonSitsBottomRight()
{
    TKvWaitDlg dlg;
    dlg.SetShowCancel(true);
    dlg.Show(QStringLiteral("Aguarde enquanto o sistema busca os dados..."));
    const QRect label = MsgLabel(dlg)->geometry();
    const QRect button = CancelButton(dlg)->geometry();
    QVERIFY(CancelButton(dlg)->isVisible());
    QCOMPARE(dlg.Form()->height(), label.height() + button.height() + 45);
    QCOMPARE(button.x() + button.width(), dlg.Form()->width() - 15);
    QCOMPARE(button.y() + button.height(), dlg.Form()->height() - 15);
    GrabTo(dlg.Form(), QStringLiteral("wait-cancel"));

    // Hiding the button while the window is shown must shrink the form back to the label alone
    // plus 30.
    dlg.SetShowCancel(false);
    QVERIFY(!CancelButton(dlg)->isVisible());
    QCOMPARE(dlg.Form()->height(), label.height() + 30);
}

// Each row names one way of ending the wait window; every way must give the other windows back
// their former state.
void TestWaitDlg::otherWindowsAreDisabledWhileShown_data()
{
    // clang-format off
    QTest::addColumn<QString>("ending");
    QTest::newRow("Close") << "close";
    QTest::newRow("destroyed while shown") << "destroy";
    QTest::newRow("Visible false") << "visible";
    QTest::newRow("confirmed cancel") << "cancel";
    // clang-format on
}

void TestWaitDlg::otherWindowsAreDisabledWhileShown()
{
    QFETCH(QString, ending);
    TOtherWindows others;
    auto dlg = std::make_unique<TKvWaitDlg>();
    dlg->SetShowCancel(true);
    dlg->Show(QStringLiteral("Aguarde"));
    others.VerifyDisabled();
    // Only the other windows are disabled; the wait window itself stays usable, or its cancel
    // button could not be clicked.
    QVERIFY(dlg->Form()->isEnabled());

    if (ending == u"close") {
        dlg->Close();
    } else if (ending == u"destroy") {
        // Destroying the object while it is shown must restore the windows as well, so the
        // destructor takes part in restoring.
        dlg.reset();
    } else if (ending == u"visible") {
        dlg->SetVisible(false);
    } else {
        // A confirmed cancel ends the showing too: the confirmation box is answered with "Sim"
        // before the click opens it.
        AnswerNextBox(QStringLiteral("Sim"));
        CancelButton(*dlg)->click();
        QVERIFY(dlg->Canceled());
    }
    // After the reset there is no object left to ask about visibility.
    if (dlg)
        QVERIFY(!dlg->Visible());
    others.VerifyRestored();
}

// Disabling a window takes the focus from its field: that is no exit the user made, so no exit
// handler nor validation runs, and the focus comes back to the same field, not the first one.
void TestWaitDlg::disablingLeavesTheFocusedField_data()
{
    // clang-format off
    QTest::addColumn<QString>("field");
    QTest::newRow("edit") << "edit";
    QTest::newRow("date") << "date";
    // clang-format on
}

void TestWaitDlg::disablingLeavesTheFocusedField()
{
    QFETCH(QString, field);
    QWidget form;
    auto *first = new TKvEdit(&form);
    auto *edit = new TKvEdit(&form);
    auto *date = new TKvwwDBDateTimePicker(&form);
    edit->move(0, 30);
    date->move(0, 60);
    // Counts every exit and validation handler call across the fields, so that any spurious one
    // shows up.
    int exits = 0, validations = 0;
    for (TKvEdit *e : {first, edit}) {
        e->SetOnExit([&](TKvEdit *) { ++exits; });
        e->SetOnValidate([&](TKvEdit *) { ++validations; });
        e->SetValidateOnExit(true);
    }
    date->SetOnExit([&](TKvwwDBDateTimePicker *) { ++exits; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget *focused = field == u"edit" ? static_cast<QWidget *>(edit) : date;
    focused->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    exits = validations = 0; // the first field, left for this one

    {
        TKvWaitDlg dlg;
        dlg.Show(QStringLiteral("Aguarde"));
        QVERIFY(!form.isEnabled());
        // Gives the event loop time to deliver any focus-out that disabling the form could cause
        // while the wait window is up.
        QTest::qWait(20);
        dlg.Close();
    }
    QVERIFY(form.isEnabled());
    // The form must still remember the same field as its focus widget once it is enabled again,
    // before it is activated.
    QCOMPARE(form.focusWidget(), focused);
    // Activation is requested explicitly because it may have moved away while the form was
    // disabled; the focus must then land on the remembered field.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(exits, 0);
    QCOMPARE(validations, 0);

    // Leaving the field afterwards is an exit as ever.
    first->setFocus(Qt::TabFocusReason);
    // Focus changes are delivered through the event loop, so the count is polled until the exit
    // arrives.
    QTRY_COMPARE(exits, 1);
}

// Neither a plain close request nor Alt+F4 may end the wait window. Only Close() hides it, and
// closing that way is not counted as a cancel.
void TestWaitDlg::systemCloseIsRefused()
{
    TKvWaitDlg dlg;
    dlg.Show(QStringLiteral("Aguarde"));
    QVERIFY(!dlg.Form()->close());
    QVERIFY(dlg.Visible());
    QTest::keyClick(dlg.Form(), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(dlg.Visible());
    dlg.Close();
    QVERIFY(!dlg.Visible());
    QVERIFY(!dlg.Canceled());
}

// Each row gives the button to click in the confirmation box and whether the wait window must end
// up canceled.
void TestWaitDlg::escAsksBeforeCancelling_data()
{
    // clang-format off
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("canceled");
    QTest::newRow("No") << "Não" << false;
    QTest::newRow("Yes") << "Sim" << true;
    // clang-format on
}

void TestWaitDlg::escAsksBeforeCancelling()
{
    QFETCH(QString, answer);
    QFETCH(bool, canceled);
    TOtherWindows others;
    TKvWaitDlg dlg;
    dlg.SetShowCancel(true);
    dlg.Show(QStringLiteral("Aguarde"));
    TSeenBox seen;
    // Handles the next modal box that appears: records what it showed, keeps an image of it, and
    // clicks the row's answer.
    OnNextModal([&](QWidget *w) {
        seen = Describe(w);
        GrabTo(w, QStringLiteral("wait-confirm"));
        ClickButton(w, answer);
    });
    // Esc on the focused button reaches the window first.
    QTest::keyClick(CancelButton(dlg), Qt::Key_Escape);
    QVERIFY(seen.seen);
    QCOMPARE(seen.text, QStringLiteral("Deseja cancelar esta operação?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(dlg.Canceled(), canceled);
    QCOMPARE(dlg.Visible(), !canceled);
    if (canceled) {
        others.VerifyRestored();
        // Once canceled, Update(true) throws EAbort, which is how a caller polling the window
        // learns of the cancel; without a cancel the same call returns normally.
        QVERIFY_THROWS_EXCEPTION(EAbort, dlg.Update(true));
        // After a cancel, Close changes nothing.
        dlg.Close();
        QVERIFY(dlg.Canceled());
    } else {
        others.VerifyDisabled();
        dlg.Update(true);
        dlg.Close();
        others.VerifyRestored();
    }
}

// Without the cancel button, Esc must open no box at all. The driver gets a flag and a 200 limit,
// and the test waits for that flag and then checks that the handler never saw a box.
void TestWaitDlg::escDoesNothingWithoutCancelButton()
{
    TKvWaitDlg dlg;
    dlg.Show(QStringLiteral("Aguarde"));
    bool noBox = false;
    TSeenBox seen;
    OnNextModal(
        [&](QWidget *w) {
            seen = Describe(w);
            ClickButton(w, QStringLiteral("Sim"));
        },
        &noBox, 200);
    QTest::keyClick(dlg.Form(), Qt::Key_Escape);
    QTRY_VERIFY(noBox);
    QVERIFY(!seen.seen);
    QVERIFY(dlg.Visible());
    QVERIFY(!dlg.Canceled());
}

// With confirmation off, the OnCancel handler alone decides. It receives the window and a flag
// that starts as true, and whatever it leaves in the flag is obeyed. Esc and the button both go
// through the handler.
void TestWaitDlg::onCancelDecidesWithoutConfirmation()
{
    TKvWaitDlg dlg;
    dlg.SetShowCancel(true);
    dlg.SetConfirmCancel(false);
    std::optional<bool> offered;
    bool allow = false;
    dlg.SetOnCancel([&](TKvWaitDlg *sender, bool &cancel) {
        QCOMPARE(sender, &dlg);
        offered = cancel;
        cancel = allow;
    });
    dlg.Show(QStringLiteral("Aguarde"));
    QTest::keyClick(dlg.Form(), Qt::Key_Escape);
    QCOMPARE(offered, std::optional<bool>(true));
    QVERIFY(dlg.Visible());
    QVERIFY(!dlg.Canceled());

    allow = true;
    CancelButton(dlg)->click();
    QVERIFY(!dlg.Visible());
    QVERIFY(dlg.Canceled());
}

// Show() without arguments is enough to start a new showing, and it clears Canceled from the
// previous one.
void TestWaitDlg::showAgainResetsCanceled()
{
    TKvWaitDlg dlg;
    dlg.SetShowCancel(true);
    dlg.SetConfirmCancel(false);
    dlg.Show();
    CancelButton(dlg)->click();
    QVERIFY(dlg.Canceled());
    dlg.Show();
    QVERIFY(dlg.Visible());
    QVERIFY(!dlg.Canceled());
    // Closed normally, the system close command is refused again on the next showing.
    QVERIFY(!dlg.Form()->close());
}

// The feedback adapter's wait notice must put up the same kind of window, found here among the
// visible top-level widgets by its "lblMsg" child. Ending the notice's scope must restore the
// other windows.
void TestWaitDlg::feedbackAdapterShowsTheWindow()
{
    TOtherWindows others;
    TDialogFeedback feedback;
    {
        auto notice = feedback.ShowWait(QStringLiteral("Aguarde enquanto o sistema busca os dados..."));
        QWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->findChild<QLabel *>(QStringLiteral("lblMsg")))
                window = w;
        }
        QVERIFY(window);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(),
                 QStringLiteral("Aguarde enquanto o sistema busca os dados..."));
        others.VerifyDisabled();
        notice->SetMsg(QStringLiteral("Gravando"));
        // Update is what makes the new message appear in the label.
        notice->Update();
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(), QStringLiteral("Gravando"));
    }
    others.VerifyRestored();
}

QTEST_MAIN(TestWaitDlg)
#include "test_waitdlg.moc"
