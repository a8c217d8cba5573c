// The progress window: its layout rules, the percentage and elapsed-time texts, the other
// windows disabled while it is up, and the cancel the caller polls.
#include "common/ModalDriver.h"

#include "controls/DialogFeedback.h"
#include "controls/KvProgressDlg.h"
#include "util/Exceptions.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Finds a child of the dialog's form by object name; it returns null when no child of that type
// and name exists.
template <typename T>
T *Part(const TKvProgressDlg &dlg, const char *name)
{
    return dlg.Form()->findChild<T *>(QLatin1String(name));
}

QLabel *Caption(const TKvProgressDlg &d)
{
    return Part<QLabel>(d, "lblCaption");
}
QLabel *Elapsed(const TKvProgressDlg &d)
{
    return Part<QLabel>(d, "lblElapsed");
}
QLabel *Percent(const TKvProgressDlg &d)
{
    return Part<QLabel>(d, "lblPercent");
}
QProgressBar *Bar(const TKvProgressDlg &d)
{
    return Part<QProgressBar>(d, "pbProgress");
}
QPushButton *Cancel(const TKvProgressDlg &d)
{
    return Part<QPushButton>(d, "btnCancel");
}

// A plain visible top-level window used to see whether the progress dialog disables the other
// windows while shown.
struct TOtherWindow {
    TOtherWindow()
    {
        window.resize(150, 60);
        window.show();
    }
    QWidget window;
};

} // namespace

class TestProgressDlg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void defaults();
    void percentText_data();
    void percentText();
    void elapsedText_data();
    void elapsedText();
    void stepItRefreshesTheTexts();
    void elapsedTimeAcrossTheCounterWrap();
    void layout();
    void turningPartsOffMovesTheBarUp_data();
    void turningPartsOffMovesTheBarUp();
    void widthIsTheOuterWidthAndTheWindowIsCentred();
    void otherWindowsDisabledUntilEveryExit_data();
    void otherWindowsDisabledUntilEveryExit();
    void escAsksBeforeCancelling_data();
    void escAsksBeforeCancelling();
    void onCancelMayRefuse();
    void systemCloseIsRefused();
    void secondShowChangesNothing();
    void feedbackAdapter();
};

// Runs after each test function and waits until no modal widget remains, so a box left open by one
// test is not answered by the next.
void TestProgressDlg::cleanup()
{
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

// These checks run before Show, so they cover the state of a freshly built dialog, which is not
// visible yet.
void TestProgressDlg::defaults()
{
    TKvProgressDlg dlg;
    QCOMPARE(dlg.Caption(), QStringLiteral("Processamento demorado..."));
    QCOMPARE(dlg.Title(), QStringLiteral("Aguarde"));
    QCOMPARE(dlg.Min(), 0);
    QCOMPARE(dlg.Max(), 100);
    QCOMPARE(dlg.Step(), 1);
    QCOMPARE(dlg.Position(), 0);
    QCOMPARE(dlg.LabelSpace(), 5);
    QCOMPARE(dlg.Space(), 10);
    QCOMPARE(dlg.Width(), 450);
    QVERIFY(dlg.ShowCancel() && dlg.ShowElapsedTime() && dlg.ShowPercent() && dlg.ConfirmCancel());
    QVERIFY(!dlg.Smooth());
    QCOMPARE(Elapsed(dlg)->text(), QStringLiteral("Tempo decorrido: 00:00:00"));
    QCOMPARE(Percent(dlg)->text(), QStringLiteral("0% concluído."));
    QCOMPARE(Cancel(dlg)->text(), QStringLiteral("&Cancelar"));
    QVERIFY(!dlg.Visible());
}

void TestProgressDlg::percentText_data()
{
    // clang-format off
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    // Max 0 must give 0 percent rather than dividing by zero.
    QTest::newRow("max 0") << 0 << 0 << "0% concluído.";
    QTest::newRow("one of three") << 1 << 3 << "33% concluído.";
    QTest::newRow("two of three") << 2 << 3 << "66% concluído.";
    QTest::newRow("three of three") << 3 << 3 << "100% concluído.";
    // 999 of 1000 is 99.9 percent, shown as 99: the value is truncated, not rounded.
    QTest::newRow("truncated, never rounded") << 999 << 1000 << "99% concluído.";
    // clang-format on
}

void TestProgressDlg::percentText()
{
    QFETCH(int, position);
    QFETCH(int, max);
    QFETCH(QString, text);
    QCOMPARE(TKvProgressDlg::PercentText(position, max), text);
}

void TestProgressDlg::elapsedText_data()
{
    // clang-format off
    QTest::addColumn<quint32>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << quint32(0) << "Tempo decorrido: 00:00:00";
    QTest::newRow("just under a second") << quint32(999) << "Tempo decorrido: 00:00:00";
    // 3600 + 120 + 5 seconds is 1 h 2 min 5 s; the extra 400 ms are dropped, giving 01:02:05.
    QTest::newRow("1 h 2 min 5 s") << quint32((3600 + 120 + 5) * 1000 + 400) << "Tempo decorrido: 01:02:05";
    QTest::newRow("59:59") << quint32(3599999) << "Tempo decorrido: 00:59:59";
    // 100 hours gives "100:00:00": the hours field is not limited to two digits.
    QTest::newRow("over 99 hours") << quint32(100u * 3600000u) << "Tempo decorrido: 100:00:00";
    // clang-format on
}

void TestProgressDlg::elapsedText()
{
    QFETCH(quint32, ms);
    QFETCH(QString, text);
    QCOMPARE(TKvProgressDlg::ElapsedText(ms), text);
}

void TestProgressDlg::stepItRefreshesTheTexts()
{
    // The tick source replaces the clock, so elapsed time follows this variable; elapsed time is
    // counted from the value at Show.
    quint32 now = 1000;
    TKvProgressDlg dlg;
    dlg.SetTickSource([&] { return now; });
    dlg.SetMax(3);
    dlg.Show();
    // 3725000 ms after Show is 3725 s, shown as 01:02:05, and one step of three gives 33 percent.
    now += 3725000;
    dlg.StepIt();
    QCOMPARE(dlg.Position(), 1);
    QCOMPARE(Percent(dlg)->text(), QStringLiteral("33% concluído."));
    QCOMPARE(Elapsed(dlg)->text(), QStringLiteral("Tempo decorrido: 01:02:05"));
    dlg.StepIt();
    dlg.StepIt();
    QCOMPARE(Percent(dlg)->text(), QStringLiteral("100% concluído."));
    // The bar stops at its maximum.
    dlg.StepIt();
    // A fourth StepIt with Max 3 keeps the position at 3.
    QCOMPARE(dlg.Position(), 3);
    GrabTo(dlg.Form(), QStringLiteral("progress-done"));

    // Max 0: never divides by zero.
    TKvProgressDlg empty;
    empty.SetMax(0);
    empty.Show();
    empty.StepIt();
    QCOMPARE(Percent(empty)->text(), QStringLiteral("0% concluído."));
}

void TestProgressDlg::elapsedTimeAcrossTheCounterWrap()
{
    quint32 now = 0xFFFFFFFFu - 499; // half a second before the counter wraps
    TKvProgressDlg dlg;
    dlg.SetTickSource([&] { return now; });
    dlg.Show();
    now += 2500; // wraps
    dlg.StepIt();
    // The unsigned difference across the wrap is 2500 ms, truncated to 2 seconds.
    QCOMPARE(Elapsed(dlg)->text(), QStringLiteral("Tempo decorrido: 00:00:02"));
}

void TestProgressDlg::layout()
{
    TKvProgressDlg dlg;
    dlg.SetCaption(QStringLiteral("Aguarde enquanto o sistema processa os dados de cancelamentos..."));
    dlg.Show();
    QWidget *form = dlg.Form();
    const int w = form->width();
    // Layout rule: Space (10) as margin, each visible label at its size hint followed by
    // LabelSpace (5), then the bar spanning the width less both margins, Space, the cancel button
    // at the right margin, and Space below it; e.g. labels 16 high put them at y 10, 31 and 52 and
    // the bar at 73.
    int y = 10;
    for (QLabel *label : {Caption(dlg), Elapsed(dlg), Percent(dlg)}) {
        QCOMPARE(label->pos(), QPoint(10, y));
        QCOMPARE(label->size(), label->sizeHint());
        y += label->height() + 5;
    }
    QCOMPARE(Bar(dlg)->geometry(), QRect(10, y, w - 20, Bar(dlg)->height()));
    y += Bar(dlg)->height() + 10;
    QCOMPARE(Cancel(dlg)->pos(), QPoint(w - Cancel(dlg)->width() - 10, y));
    y += Cancel(dlg)->height() + 10;
    QCOMPARE(form->height(), y);
    GrabTo(form, QStringLiteral("progress-layout"));

    // An empty caption takes no room; a caption of spaces neither.
    for (const QString &caption : {QString(), QStringLiteral("   ")}) {
        // Hiding the caption moves the elapsed label up to the top margin.
        dlg.SetCaption(caption);
        QVERIFY(!Caption(dlg)->isVisible());
        QCOMPARE(Elapsed(dlg)->pos(), QPoint(10, 10));
    }
    // Space and LabelSpace are used at the next layout.
    dlg.SetSpace(20);
    dlg.SetLabelSpace(0);
    // Setting ShowPercent makes a new layout; with LabelSpace 0 the percent label follows the
    // elapsed label directly.
    dlg.SetShowPercent(true);
    QCOMPARE(Elapsed(dlg)->pos(), QPoint(20, 20));
    QCOMPARE(Percent(dlg)->pos(), QPoint(20, 20 + Elapsed(dlg)->height()));
}

void TestProgressDlg::turningPartsOffMovesTheBarUp_data()
{
    // clang-format off
    QTest::addColumn<QString>("part");
    QTest::newRow("percent") << "percent";
    QTest::newRow("elapsed time") << "elapsed";
    QTest::newRow("cancel") << "cancel";
    // clang-format on
}

// Removing a part must pull later parts up and shrink the form by exactly the room that part took.
void TestProgressDlg::turningPartsOffMovesTheBarUp()
{
    QFETCH(QString, part);
    TKvProgressDlg dlg;
    dlg.Show();
    const int barTop = Bar(dlg)->y();
    const int height = dlg.Form()->height();
    // The cancel button is below the bar, so hiding it leaves the bar in place and removes the
    // button height plus one Space.
    if (part == u"cancel") {
        const int button = Cancel(dlg)->height();
        dlg.SetShowCancel(false);
        QVERIFY(!Cancel(dlg)->isVisible());
        QCOMPARE(Bar(dlg)->y(), barTop);
        QCOMPARE(dlg.Form()->height(), height - button - 10);
        return;
    }
    QLabel *label = part == u"percent" ? Percent(dlg) : Elapsed(dlg);
    // A label takes its height plus LabelSpace, and the bar and the form's height move by that
    // amount.
    const int gone = label->height() + 5;
    if (part == u"percent")
        dlg.SetShowPercent(false);
    else
        dlg.SetShowElapsedTime(false);
    QVERIFY(!label->isVisible());
    QCOMPARE(Bar(dlg)->y(), barTop - gone);
    QCOMPARE(dlg.Form()->height(), height - gone);
    // A hidden label is not refreshed by StepIt either.
    const QString before = label->text();
    dlg.StepIt();
    QCOMPARE(label->text(), before);
}

void TestProgressDlg::widthIsTheOuterWidthAndTheWindowIsCentred()
{
    TKvProgressDlg dlg;
    dlg.Show();
    QWidget *form = dlg.Form();
    // Width is the outer frame width, window decorations included, not the client width.
    QCOMPARE(form->frameGeometry().width(), 450);
    VerifyCentred(form->frameGeometry());
    dlg.SetWidth(600);
    QCOMPARE(form->frameGeometry().width(), 600);
    // The bar spans the client width less 10 of margin on each side.
    QCOMPARE(Bar(dlg)->width(), form->width() - 20);
    // A caption wider than the window is cut off by its edge, not wrapped.
    dlg.SetCaption(
        QStringLiteral("Aguarde enquanto o sistema processa os autorizados, substituídos e não embarques... ")
            .repeated(3));
    // A caption longer than the window stays on one line, so it keeps the height of a one-line
    // label and the width does not grow.
    QCOMPARE(Caption(dlg)->height(), Elapsed(dlg)->height());
    QCOMPARE(form->frameGeometry().width(), 600);
}

void TestProgressDlg::otherWindowsDisabledUntilEveryExit_data()
{
    // clang-format off
    QTest::addColumn<QString>("ending");
    QTest::newRow("Close") << "close";
    QTest::newRow("destroyed while shown") << "destroy";
    QTest::newRow("destroyed by an exception in the caller") << "throw";
    QTest::newRow("confirmed cancel") << "cancel";
    // clang-format on
}

// The other window must be enabled again after every way the dialog can go away, including
// destruction during stack unwinding.
void TestProgressDlg::otherWindowsDisabledUntilEveryExit()
{
    QFETCH(QString, ending);
    TOtherWindow other;
    auto dlg = std::make_unique<TKvProgressDlg>();
    dlg->SetMax(10);
    dlg->Show();
    QVERIFY(!other.window.isEnabled());
    QVERIFY(dlg->Form()->isEnabled());

    if (ending == u"close") {
        dlg->Close();
        QVERIFY(!dlg->Canceled());
        QVERIFY(!dlg->Visible());
    } else if (ending == u"destroy") {
        dlg.reset();
    } else if (ending == u"throw") {
        // The caller's run fails half way and the dialog goes with the stack.
        try {
            // A second dialog on the stack is shown and destroyed by the exception; the first one
            // is then reset as well, so both are gone before the final check.
            TKvProgressDlg local;
            local.Show();
            QVERIFY(!other.window.isEnabled());
            for (int i = 0; i < 5; ++i)
                local.StepIt();
            RaiseError(QStringLiteral("Falha ao gravar"));
        } catch (const Exception &) {
        }
        dlg.reset();
    } else {
        // Yes is given in advance to the confirmation box that the cancel click opens.
        AnswerNextBox(QStringLiteral("Sim"));
        Cancel(*dlg)->click();
        QVERIFY(dlg->Canceled());
        QVERIFY(!dlg->Visible());
    }
    QVERIFY(other.window.isEnabled());
}

void TestProgressDlg::escAsksBeforeCancelling_data()
{
    // clang-format off
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("canceled");
    QTest::newRow("No keeps the run going") << "Não" << false;
    QTest::newRow("Yes stops it") << "Sim" << true;
    // clang-format on
}

void TestProgressDlg::escAsksBeforeCancelling()
{
    QFETCH(QString, answer);
    QFETCH(bool, canceled);
    TOtherWindow other;
    TKvProgressDlg dlg;
    dlg.SetMax(5);
    dlg.Show();
    TSeenBox seen;
    OnNextModal([&](QWidget *w) {
        seen = Describe(w);
        ClickButton(w, answer);
    });
    // The user's Esc is seen when the run lets the window process its events.
    QKeyEvent *esc = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // postEvent takes ownership of the heap-allocated event; it is delivered only when the dialog
    // processes events during StepIt.
    QCoreApplication::postEvent(Cancel(dlg), esc);
    // StepIt(false) lets the pending Esc run without throwing, even if it cancels.
    dlg.StepIt(false);
    QTRY_VERIFY(seen.seen);
    QCOMPARE(seen.text, QStringLiteral("Deseja cancelar esta operação?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    // Yes cancels and hides the dialog and re-enables the other window; No leaves the dialog up
    // and the other window disabled.
    QCOMPARE(dlg.Canceled(), canceled);
    QCOMPARE(dlg.Visible(), !canceled);
    QCOMPARE(other.window.isEnabled(), canceled);
    if (canceled) {
        // Once cancelled, StepIt(true) and Update(true) throw EAbort, which is how the caller's
        // loop notices the cancel.
        QVERIFY_THROWS_EXCEPTION(EAbort, dlg.StepIt(true));
        QVERIFY_THROWS_EXCEPTION(EAbort, dlg.Update(true));
    } else {
        dlg.StepIt(true);
        dlg.Close();
        QVERIFY(other.window.isEnabled());
    }
}

void TestProgressDlg::onCancelMayRefuse()
{
    TKvProgressDlg dlg;
    // With confirmation off, no box is shown; the OnCancel callback alone decides.
    dlg.SetConfirmCancel(false);
    bool allow = false;
    int calls = 0;
    dlg.SetOnCancel([&](TKvProgressDlg *sender, bool &canCancel) {
        QCOMPARE(sender, &dlg);
        // canCancel arrives as true; the callback may set it to false to keep the run going.
        QVERIFY(canCancel);
        ++calls;
        canCancel = allow;
    });
    dlg.Show();
    Cancel(dlg)->click();
    QCOMPARE(calls, 1);
    QVERIFY(dlg.Visible());
    QVERIFY(!dlg.Canceled());
    allow = true;
    Cancel(dlg)->click();
    QVERIFY(!dlg.Visible());
    QVERIFY(dlg.Canceled());
    // Esc does nothing without the cancel button.
    dlg.SetShowCancel(false);
    dlg.Show();
    QVERIFY(!dlg.Canceled());
    // Esc with the cancel button hidden does not call OnCancel again, so calls stays 2 and the
    // dialog stays shown.
    QTest::keyClick(dlg.Form(), Qt::Key_Escape);
    QCOMPARE(calls, 2);
    QVERIFY(dlg.Visible());
}

void TestProgressDlg::systemCloseIsRefused()
{
    TKvProgressDlg dlg;
    dlg.Show();
    // QWidget::close() returns false when the close is refused; only the dialog's own Close hides
    // it, and not as a cancel.
    QVERIFY(!dlg.Form()->close());
    QVERIFY(dlg.Visible());
    dlg.Close();
    QVERIFY(!dlg.Visible());
    QVERIFY(!dlg.Canceled());
    // Close on a hidden window does nothing.
    dlg.Close();
    QVERIFY(!dlg.Visible());
}

void TestProgressDlg::secondShowChangesNothing()
{
    quint32 now = 0;
    TKvProgressDlg dlg;
    dlg.SetTickSource([&] { return now; });
    // Show at tick 0; the second Show at 5000 must not restart the clock, so StepIt at 7000 shows
    // 7 seconds.
    dlg.Show();
    dlg.StepIt();
    now = 5000;
    dlg.Show(); // keeps counting from the first Show and keeps the bar
    now = 7000;
    dlg.StepIt();
    QCOMPARE(Elapsed(dlg)->text(), QStringLiteral("Tempo decorrido: 00:00:07"));
    QCOMPARE(dlg.Position(), 2);
    // After closing, a new Show starts the clock again but keeps the position.
    dlg.Close();
    // Show after Close at tick 7000 restarts the clock, so 8000 shows 1 second, while the position
    // goes on from 2 to 3.
    dlg.Show();
    now = 8000;
    dlg.StepIt();
    QCOMPARE(Elapsed(dlg)->text(), QStringLiteral("Tempo decorrido: 00:00:01"));
    QCOMPARE(dlg.Position(), 3);
}

void TestProgressDlg::feedbackAdapter()
{
    TOtherWindow other;
    TDialogFeedback feedback;
    {
        // The progress object lives only inside this block, so the check after the block covers
        // the other window being re-enabled once it is gone.
        auto progress = feedback.CreateProgress();
        progress->SetCaption(QStringLiteral("Aguarde enquanto o sistema processa os dados de cancelamentos..."));
        progress->SetMax(2);
        progress->Show();
        QVERIFY(!other.window.isEnabled());
        progress->StepIt();
        QVERIFY(!progress->Canceled());
        QWidget *window = nullptr;
        // The adapter does not expose its window, so it is found among top-level widgets by its
        // progress bar's object name.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->findChild<QProgressBar *>(QStringLiteral("pbProgress")))
                window = w;
        }
        QVERIFY(window);
        // One step of Max 2 gives 50 percent.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblPercent"))->text(), QStringLiteral("50% concluído."));
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("btnCancel"))->isVisible());
    }
    QVERIFY(other.window.isEnabled());
}

QTEST_MAIN(TestProgressDlg)
#include "test_progressdlg.moc"
