// The default error display, the message boxes and RaiseControlError, on real widgets.
#include "common/ModalDriver.h"

#include "controls/ErrorDisplay.h"
#include "controls/Messages.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {

// Each value selects one branch of ThrowKindOf; the test passes it through the data table as an
// int and casts nothing back, so the order here only has to match the rows that name these values.
enum ThrowKind { General, Conversion, Std, Nested, NestedEmptyInner, NestedInAbort, Unknown };

// Every branch throws, so [[noreturn]] holds: the three nested kinds leave through the rethrow in
// the catch block and never fall through to default.
[[noreturn]] void ThrowKindOf(int kind, const QString &message)
{
    switch (kind) {
    case General: throw Exception(message);
    case Conversion: throw EConvertError(message);
    case Std: throw std::runtime_error(message.toStdString());
    // The three nested kinds throw an inner exception and wrap it in an outer "Falha ao exportar"
    // Exception, so the display is tested on a chain; the rows expect the inner message when it
    // has text and the outer one when the inner is empty or an EAbort.
    case Nested:
    case NestedEmptyInner:
    case NestedInAbort:
        try {
            if (kind == Nested)
                throw Exception(message);
            if (kind == NestedEmptyInner)
                throw Exception(QString());
            throw EAbort();
        } catch (...) {
            // std::throw_with_nested attaches the exception being handled, the inner one thrown
            // just above, to the new outer Exception.
            std::throw_with_nested(Exception(QStringLiteral("Falha ao exportar")));
        }
    // Unknown reaches here and throws an int, which derives from no exception class; the "unknown
    // exception" row expects the generic text for it.
    default: throw 42;
    }
}

// A window whose button runs `work` when clicked, as a form's handler would.
class TWorkWindow : public QWidget {
public:
    // The work function is copied into the lambda, so it stays callable after the constructor's
    // parameter is gone; the tests' lambdas capture locals by reference, so the window must not
    // outlive the test body.
    explicit TWorkWindow(std::function<void()> work)
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Executar"), this);
        layout->addWidget(button);
        // The exception from work escapes from inside a clicked-signal slot, which is how the
        // error display is reached from a form handler in these tests.
        QObject::connect(button, &QPushButton::clicked, this, [work] { work(); });
        resize(200, 80);
        show();
        // On failure QVERIFY records it and returns from the constructor early, leaving button set
        // but the window possibly not exposed.
        QVERIFY(QTest::qWaitForWindowExposed(this));
    }
    // Tests click this to start the work; it is owned by the window through the parent passed at
    // creation.
    QPushButton *button = nullptr;
};

} // namespace

class TestMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorDisplayShowsTheMessage_data();
    void errorDisplayShowsTheMessage();
    void silentAbortShowsNothingAndTheWindowStaysUsable();
    void exceptionFromATimerIsShown();
    void showExceptionOutsideTheEventLoop();
    void askCenteredEnterPressesTheDefault_data();
    void askCenteredEnterPressesTheDefault();
    void askAtPlacement_data();
    void askAtPlacement();
    void boxKindsAndAnswers();
    void raiseControlErrorFocusesAndSelects_data();
    void raiseControlErrorFocusesAndSelects();
    void raiseControlErrorLeavesFocusWhenItCannotTakeIt_data();
    void raiseControlErrorLeavesFocusWhenItCannotTakeIt();
    void raiseControlErrorFmtFormats();
    void workAreaIsThePrimaryScreensAvailableArea();
};

void TestMessages::errorDisplayShowsTheMessage_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // Rows list the expected shown text: a full stop is appended unless the message already ends
    // in '.', '!', a double quote or a space; a trailing '?' still gets one, so "Pasta?" becomes
    // "Pasta?.".
    QTest::newRow("ends in digit") << int(General) << "Número de CNPJ inválido: 123"
                                   << "Número de CNPJ inválido: 123.";
    QTest::newRow("ends in letter") << int(General) << "Período inválido" << "Período inválido.";
    QTest::newRow("ends in question mark") << int(General) << "Pasta?" << "Pasta?.";
    QTest::newRow("ends in full stop") << int(General) << "Pasta inválida." << "Pasta inválida.";
    QTest::newRow("ends in exclamation") << int(General) << "Atenção!" << "Atenção!";
    QTest::newRow("ends in double quote") << int(General) << "Erro ao criar a pasta \"/x\""
                                          << "Erro ao criar a pasta \"/x\"";
    QTest::newRow("ends in space") << int(General) << "Erro " << "Erro ";
    // Each "\r" in the message is expected as "\n", and the full stop is still added after the
    // last character, "x".
    QTest::newRow("carriage returns break lines") << int(General) << "A pasta não existe.\r\r/tmp/x"
                                                  << "A pasta não existe.\n\n/tmp/x.";
    // The converter's message ends in a letter, so it gets its full stop like any other.
    QTest::newRow("conversion error") << int(Conversion) << "'31/02/2024' is not a valid date"
                                      << "'31/02/2024' is not a valid date.";
    QTest::newRow("standard exception") << int(Std) << "falha de memória" << "falha de memória.";
    QTest::newRow("innermost message") << int(Nested) << "Servidor não encontrado" << "Servidor não encontrado.";
    // With an empty inner message, the row expects the outer message, plus a full stop, in place
    // of an empty box.
    QTest::newRow("empty inner message") << int(NestedEmptyInner) << "" << "Falha ao exportar.";
    // An EAbort inside the chain is expected not to silence the box; the outer message is shown
    // instead.
    QTest::newRow("abort inside a chain") << int(NestedInAbort) << "" << "Falha ao exportar.";
    QTest::newRow("unknown exception") << int(Unknown) << "" << "Ocorreu um erro desconhecido.";
    // clang-format on
}

void TestMessages::errorDisplayShowsTheMessage()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, shown);

    // The window and the thrown message live on this stack frame, which the lambda captures by
    // reference.
    TWorkWindow window([&] { ThrowKindOf(kind, message); });
    TSeenBox seen;
    // The handler is registered before the click because the click does not return until the modal
    // box is closed; the handler records the box, saves an image and closes it with OK.
    OnNextModal([&](QWidget *w) {
        seen = Describe(w);
        GrabTo(w, QStringLiteral("error-box"));
        ClickButton(w, QStringLiteral("OK"));
    });
    QTest::mouseClick(window.button, Qt::LeftButton);

    // seen.seen proves a box really appeared; without it the comparisons below would run against
    // default values.
    QVERIFY(seen.seen);
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.title, QStringLiteral("Tarpon"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    // After the error the window must still be shown and enabled, so a failed handler leaves the
    // form usable.
    QVERIFY(window.isVisible());
    QVERIFY(window.isEnabled());
}

void TestMessages::silentAbortShowsNothingAndTheWindowStaysUsable()
{
    int runs = 0;
    bool abort = true;
    // runs counts each time the button's work starts; abort chooses between the silent abort and a
    // real error on the same window.
    TWorkWindow window([&] {
        ++runs;
        if (abort)
            Abort();
        RaiseError(QStringLiteral("Segunda execução"));
    });

    bool noBox = false;
    TSeenBox seen;
    // The extra arguments let the driver report through noBox that no modal appeared; the QTRY
    // below waits for either outcome before checking which one happened.
    OnNextModal(
        [&](QWidget *w) {
            seen = Describe(w);
            ClickButton(w, QStringLiteral("OK"));
        },
        &noBox, 300);
    QTest::mouseClick(window.button, Qt::LeftButton);
    QTRY_VERIFY(noBox || seen.seen);
    // Abort() must produce no box at all, not a box that was merely closed.
    QVERIFY(!seen.seen);
    QCOMPARE(runs, 1);
    QVERIFY(window.isVisible());

    // The same window starts the work again and its error is shown.
    abort = false;
    // The second click runs the same window's work again, now reaching RaiseError, and the box is
    // answered with OK.
    AnswerNextBox(&seen, QStringLiteral("OK"));
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(runs, 2);
    QVERIFY(seen.seen);
    QCOMPARE(seen.text, QStringLiteral("Segunda execução."));
}

void TestMessages::exceptionFromATimerIsShown()
{
    TSeenBox seen;
    AnswerNextBox(&seen, QStringLiteral("OK"));
    // A zero-delay single shot runs from the event loop rather than from a widget handler;
    // QTRY_VERIFY spins that loop until the timer fires and its box is seen.
    QTimer::singleShot(0, qApp, [] { RaiseError(QStringLiteral("Falha no temporizador")); });
    QTRY_VERIFY(seen.seen);
    QCOMPARE(seen.text, QStringLiteral("Falha no temporizador."));
}

void TestMessages::showExceptionOutsideTheEventLoop()
{
    TSeenBox seen;
    AnswerNextBox(&seen, QStringLiteral("OK"));
    try {
        // RaiseErrorFmt puts "localhost" in place of %s, and ShowException is called directly,
        // with no slot around it; the shown text still gains its full stop.
        RaiseErrorFmt(QStringLiteral("Não foi possível conectar em %s"), {QStringLiteral("localhost")});
    } catch (const std::exception &e) {
        ShowException(e);
    }
    QCOMPARE(seen.text, QStringLiteral("Não foi possível conectar em localhost."));
    QCOMPARE(seen.title, QStringLiteral("Tarpon"));

    // A silent abort stays silent here too.
    bool noBox = false;
    // Cleared so the check below cannot pass on the box recorded by the first half.
    seen = {};
    OnNextModal(
        [&](QWidget *w) {
            seen = Describe(w);
            ClickButton(w, QStringLiteral("OK"));
        },
        &noBox, 200);
    // A bare EAbort passed to ShowException must time out with no box, as in a slot.
    ShowException(EAbort());
    QTRY_VERIFY(noBox);
    QVERIFY(!seen.seen);
}

void TestMessages::askCenteredEnterPressesTheDefault_data()
{
    // clang-format off
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer");
    // Each row gives the default button and the answer expected from pressing Return, compared as
    // the int value of the returned TMsgAnswer.
    QTest::newRow("Yes") << int(TMsgButton::Yes) << 6;
    QTest::newRow("No") << int(TMsgButton::No) << 7;
    // clang-format on
}

void TestMessages::askCenteredEnterPressesTheDefault()
{
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    TSeenBox seen;
    OnNextModal([&](QWidget *w) {
        seen = Describe(w);
        GrabTo(w, QStringLiteral("ask-centered"));
        // Return goes to the box's focus widget when it has one, else to the box itself, so the
        // key reaches whatever the box treats as its default.
        QWidget *target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, Qt::Key_Return);
    });
    const TMsgAnswer got = AskCentered(QStringLiteral("Deseja fechar janela?"), TMsgKind::Confirmation,
                                       {TMsgButton::Yes, TMsgButton::No}, static_cast<TMsgButton>(defaultButton));
    QCOMPARE(int(got), answer);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.title, QStringLiteral("Confirmação"));
    QVERIFY(seen.buttons.contains(QStringLiteral("Sim")));
    QVERIFY(seen.buttons.contains(QStringLiteral("Não")));
    // Centring is checked against the work area's width and height only, e.g. area 1920 wide and
    // box 400 wide gives x = (1920 - 400) / 2 = 760.
    const QRect area = WorkAreaRect();
    QCOMPARE(seen.geometry.x(), (area.width() - seen.geometry.width()) / 2);
    QCOMPARE(seen.geometry.y(), (area.height() - seen.geometry.height()) / 2);
}

void TestMessages::askAtPlacement_data()
{
    // clang-format off
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    // Columns are offset, vertical and horizontal placement: 0 puts the box at the start plus
    // offset, 2 at the end minus box size minus offset, and any other value centres it.
    QTest::newRow("top left") << 10 << 0 << 0;
    QTest::newRow("bottom right") << 10 << 2 << 2;
    QTest::newRow("top right") << 25 << 0 << 2;
    QTest::newRow("centred") << 10 << 1 << 1;
    // Values 7 and -1 are neither 0 nor 2, so the row expects the same centred position as 1.
    QTest::newRow("other values centre") << 10 << 7 << -1;
    // clang-format on
}

void TestMessages::askAtPlacement()
{
    QFETCH(int, offset);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    TSeenBox seen;
    AnswerNextBox(&seen, QStringLiteral("OK"));
    // The single OK button is also the default; the driver answers it, so the call returns once
    // the box has been seen.
    AskAt(QStringLiteral("Mensagem"), TMsgKind::Information, {TMsgButton::OK}, offset, vertical, horizontal,
          TMsgButton::OK);
    QVERIFY(seen.seen);

    const QRect area = WorkAreaRect();
    const QSize box = seen.geometry.size();
    // Expected coordinate for one axis; e.g. start 0, end 1920, box 300, offset 10: placement 0
    // gives 10, 2 gives 1920 - 300 - 10 = 1610, anything else gives (1920 - 300) / 2 = 810.
    const auto place = [&](int start, int end, int extent, int size, int placement) {
        if (placement == 0)
            return start + offset;
        if (placement == 2)
            return end - size - offset;
        // The centred case uses only the extent, so it is not shifted by the area's start as the
        // other two cases are.
        return (extent - size) / 2;
    };
    // ExclusiveRight and ExclusiveBottom give the first pixel past the area, so the box's right
    // edge ends offset pixels inside it.
    QCOMPARE(seen.geometry.x(), place(area.x(), ExclusiveRight(area), area.width(), box.width(), horizontal));
    QCOMPARE(seen.geometry.y(), place(area.y(), ExclusiveBottom(area), area.height(), box.height(), vertical));
}

void TestMessages::boxKindsAndAnswers()
{
    TSeenBox seen;
    AnswerNextBox(&seen, QStringLiteral("OK"));
    QCOMPARE(ShowInfo(QStringLiteral("Operação concluída")), TMsgAnswer::OK);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.text, QStringLiteral("Operação concluída")); // no full stop outside the error display

    AnswerNextBox(&seen, QStringLiteral("OK"));
    ShowWarning(QStringLiteral("A alteração terá efeito na próxima execução."));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.title, QStringLiteral("Aviso"));

    // Closing a Yes/No box with Esc never answers Yes.
    OnNextModal([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Esc is sent to the box itself; the expected answer is No even though Yes is the default
    // button.
    QCOMPARE(AskCentered(QStringLiteral("Continuar?"), TMsgKind::Confirmation, {TMsgButton::Yes, TMsgButton::No},
                         TMsgButton::Yes),
             TMsgAnswer::No);

    // Every button answers as its own kind.
    const TMsgButtons all{TMsgButton::Abort, TMsgButton::Retry, TMsgButton::Ignore, TMsgButton::Cancel};
    // The driver clicks by visible text, so "Repetir" selects the Retry button and the call must
    // return TMsgAnswer::Retry.
    AnswerNextBox(&seen, QStringLiteral("Repetir"));
    QCOMPARE(AskCentered(QStringLiteral("Falhou."), TMsgKind::Error, all, TMsgButton::Retry), TMsgAnswer::Retry);
    // All four requested buttons must appear, none merged or dropped.
    QCOMPARE(seen.buttons.size(), 4);
    GrabTo(nullptr, QString());
}

namespace {

// Builds one editable control holding non-empty text, so the selection checks below have something
// to select; any kind not listed, such as "text", gets a QPlainTextEdit.
QWidget *MakeControl(const QString &kind, QWidget *parent)
{
    if (kind == u"line") {
        return new QLineEdit(QStringLiteral("12345"), parent);
    } else if (kind == u"spin") {
        auto *spin = new QSpinBox(parent);
        spin->setValue(42);
        return spin;
    } else if (kind == u"combo") {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("SP - SÃO PAULO"));
        return combo;
    } else if (kind == u"date") {
        return new QDateEdit(QDate(2024, 2, 29), parent);
    }
    return new QPlainTextEdit(QStringLiteral("texto"), parent);
}

// Spin boxes, date edits and editable combos keep their text in a child QLineEdit, found here by
// findChild when the control is neither text widget.
QString SelectedText(QWidget *control)
{
    if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        return text->textCursor().selectedText();
    if (auto *line = qobject_cast<QLineEdit *>(control))
        return line->selectedText();
    auto *inner = control->findChild<QLineEdit *>();
    return inner ? inner->selectedText() : QString();
}

// Precondition: the control is a QPlainTextEdit, a QLineEdit or has a QLineEdit child, which holds
// for each control MakeControl builds.
QString FullText(QWidget *control)
{
    if (auto *text = qobject_cast<QPlainTextEdit *>(control))
        return text->toPlainText();
    if (auto *line = qobject_cast<QLineEdit *>(control))
        return line->text();
    return control->findChild<QLineEdit *>()->text();
}

} // namespace

void TestMessages::raiseControlErrorFocusesAndSelects_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::newRow("line edit") << "line";
    QTest::newRow("spin box") << "spin";
    QTest::newRow("editable combo") << "combo";
    QTest::newRow("date edit") << "date";
    QTest::newRow("text edit") << "text";
    // clang-format on
}

void TestMessages::raiseControlErrorFocusesAndSelects()
{
    QFETCH(QString, kind);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Focus is put on this other edit first, so a move of focus to the failing control can be
    // observed.
    auto *other = new QLineEdit(&window);
    layout->addWidget(other);
    QWidget *control = MakeControl(kind, &window);
    layout->addWidget(control);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QCOMPARE(window.focusWidget(), other);

    // The first call only checks the thrown type; the second catches it to read the message, and
    // focus and selection are checked after both.
    QVERIFY_THROWS_EXCEPTION(Exception, RaiseControlError(control, QStringLiteral("Período inválido.")));
    try {
        RaiseControlError(control, QStringLiteral("Período inválido."));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Período inválido."));
    }
    // For composite controls focus may land on the inner line edit, so being an ancestor of the
    // focus widget also passes.
    QVERIFY(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
    // The whole text must be selected, not just part of it; the next check rules out both sides
    // being empty.
    QCOMPARE(SelectedText(control), FullText(control));
    QVERIFY(!SelectedText(control).isEmpty());
}

void TestMessages::raiseControlErrorLeavesFocusWhenItCannotTakeIt_data()
{
    // clang-format off
    QTest::addColumn<QString>("state");
    QTest::newRow("hidden") << "hidden";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("disabled parent") << "parent";
    QTest::newRow("no focus") << "nofocus";
    QTest::newRow("no control") << "null";
    // clang-format on
}

void TestMessages::raiseControlErrorLeavesFocusWhenItCannotTakeIt()
{
    QFETCH(QString, state);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(QStringLiteral("outro"), &window);
    layout->addWidget(other);
    // The edit sits inside this container so the "parent" row can disable it through an
    // enabled-state inherited from its parent.
    auto *box = new QWidget(&window);
    layout->addWidget(box);
    auto *edit = new QLineEdit(QStringLiteral("12345"), box);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    // Each row puts the edit in a state where it cannot take focus; the "null" row passes no
    // control at all.
    QWidget *target = edit;
    if (state == u"hidden")
        edit->hide();
    else if (state == u"disabled")
        edit->setEnabled(false);
    else if (state == u"parent")
        box->setEnabled(false);
    else if (state == u"nofocus")
        edit->setFocusPolicy(Qt::NoFocus);
    else
        target = nullptr;

    bool raised = false;
    try {
        RaiseControlError(target, QStringLiteral("O campo 'CNPJ' não pode ficar em branco."));
    } catch (const Exception &e) {
        raised = e.Message() == QStringLiteral("O campo 'CNPJ' não pode ficar em branco.");
    }
    // The error must still be raised with its message even when the control cannot take focus, or
    // when there is none.
    QVERIFY(raised);
    // Focus stays where it was put before the call, and the edit gains no selection.
    QCOMPARE(window.focusWidget(), other);
    QVERIFY(edit->selectedText().isEmpty());
}

void TestMessages::raiseControlErrorFmtFormats()
{
    QLineEdit edit;
    try {
        RaiseControlErrorFmt(&edit, QStringLiteral("O campo '%s' não pode ficar em branco."), {QStringLiteral("UF")});
        // Reached only if the call returns normally, which fails the test.
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("O campo 'UF' não pode ficar em branco."));
    }
}

void TestMessages::workAreaIsThePrimaryScreensAvailableArea()
{
    const QRect area = WorkAreaRect();
    QVERIFY(!area.isEmpty());
    QCOMPARE(area, QGuiApplication::primaryScreen()->availableGeometry());
    // QRect::right() is x + width - 1, so the exclusive right edge is one past it, e.g. x 0 and
    // width 1920 give 1920.
    QCOMPARE(ExclusiveRight(area), area.x() + area.width());
    QCOMPARE(ExclusiveRight(area), area.right() + 1);
    // ScreenRect is the whole primary screen at the origin, unlike the work area, which is the
    // screen's available part.
    QCOMPARE(ScreenRect(), QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->size()));
}

int main(int argc, char **argv)
{
    // The program builds its own TApplication instead of using QTEST_MAIN, then hands the test
    // object to qExec.
    TApplication app(argc, argv);
    // The error-box tests expect this same name as the box title.
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    TestMessages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_messages.moc"
