/*
 * Implements TFBase, a QDialog base class with a form lifecycle. It keeps a global list of live
 * forms, installs an application-wide key-preview filter, maps border styles to window flags, and
 * runs ShowModal with a modal result. Closing passes through FormCloseQuery and FormClose, which
 * can refuse, minimise, hide or free the form. accept, reject, done and SetModalResult all end
 * through closeEvent, and freeing goes through deleteLater so the result stays readable. The
 * remaining methods focus a control on show, route Enter and Escape to dialog buttons, show a form
 * description and run data-set helpers for filtering, save prompts and mass deletion.
 */
#include "forms/uBase.h"

#include "controls/KvFont.h"
#include "controls/KvMemoDlg.h"
#include "controls/Messages.h"
#include "forms/KvFormText.h"
#include "forms/KvHourglass.h"
#include "util/Exceptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// A function-local static, so the list exists before the first form is built; constructors append
// to it and destructors remove from it.
QList<TFBase *> &FormList()
{
    static QList<TFBase *> forms;
    return forms;
}

// Key preview: a base form sees every key press meant for one of its controls before the
// control does. The form's handler runs first; unless it consumed the key, the event is then
// delivered to its receiver as usual (and travels up to the parents if ignored there).
class TKvKeyPreview : public QObject {
public:
    static void Install()
    {
        static TKvKeyPreview *instance = nullptr;
        if (!instance && qApp) {
            instance = new TKvKeyPreview(qApp);
            qApp->installEventFilter(instance);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_dispatching marks the event this filter is re-sending, so that event passes straight
        // through instead of reaching FormKeyDown again.
        if (event->type() != QEvent::KeyPress || event == m_dispatching || !watched->isWidgetType())
            return false;
        auto *receiver = static_cast<QWidget *>(watched);
        TFBase *form = qobject_cast<TFBase *>(receiver->window());
        if (!form || !form->KeyPreview())
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // The form's handler may destroy the receiver; the QPointer lets the re-send be skipped
        // then.
        QPointer<QWidget> target(receiver);
        int key = keyEvent->key();
        try {
            // FormKeyDown consumes the key by setting it to 0; an EAbort thrown from it consumes
            // the key too.
            form->FormKeyDown(key, keyEvent->modifiers());
        } catch (const EAbort &) {
            key = 0;
        }
        if (key != 0 && target) {
            QEvent *const previous = m_dispatching;
            m_dispatching = event;
            QCoreApplication::sendEvent(target, event);
            m_dispatching = previous;
        }
        // The original delivery is always stopped, because the event was either re-sent above or
        // swallowed.
        event->accept();
        return true;
    }

private:
    using QObject::QObject;
    QEvent *m_dispatching = nullptr;
};

bool IsFocusable(QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden();
}

} // namespace

TFBase::TFBase(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FBase"));
    setWindowTitle(QStringLiteral("FBase"));
    setFont(KvFormFont(11));
    ApplyBorderStyle();
    resize(686, 451);
    FormList().append(this);
    TKvKeyPreview::Install();
}

TFBase::~TFBase()
{
    FormList().removeAll(this);
}

QList<TFBase *> TFBase::Forms()
{
    return FormList();
}

void TFBase::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    ApplyBorderStyle();
}

void TFBase::ApplyBorderStyle()
{
    // setWindowFlags hides a visible widget, so visibility is captured first and the window is
    // shown again afterwards.
    const bool visible = isVisible();
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint;
    switch (m_borderStyle) {
    case bsDialog: flags |= Qt::Dialog; break;
    case bsSingle:
    case bsSizeable: flags |= Qt::Window | Qt::WindowMinMaxButtonsHint; break;
    }
    setWindowFlags(flags);
    if (m_borderStyle == bsSizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (m_shownOnce) {
        setFixedSize(size());
    }
    if (visible)
        show();
}

int TFBase::ShowModal()
{
    const Qt::WindowFlags saved = windowFlags();
    // The minimise button is removed while the form runs modally; TRestore puts the saved flags
    // back.
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    m_modalResult = mrNone;
    m_showingModal = true;
    struct TRestore {
        TFBase *form;
        Qt::WindowFlags flags;
        ~TRestore()
        {
            form->m_showingModal = false;
            // Flags are reset only when they changed, because setWindowFlags hides the window.
            if (form->windowFlags() != flags)
                form->setWindowFlags(flags);
        }
    } restore{this, saved};
    exec();
    return m_modalResult;
}

void TFBase::SetModalResult(int result)
{
    m_modalResult = result;
    // Closes only during ShowModal and only for a real result; mrNone is just stored.
    if (m_showingModal && result != mrNone && isVisible())
        close();
}

void TFBase::accept()
{
    // accept and reject go through done, and done goes through close, so FormCloseQuery and
    // FormClose see every close by a dialog button.
    done(mrOk);
}

void TFBase::reject()
{
    done(mrCancel);
}

void TFBase::done(int result)
{
    m_modalResult = result;
    close();
}

void TFBase::FormCloseQuery(bool &) {}

void TFBase::FormClose(TCloseAction &action)
{
    // By default closing frees the form; subclasses may choose to hide, minimise or refuse
    // instead.
    action = caFree;
}

void TFBase::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        // A refused close leaves the window shown, so exec keeps waiting, and the result is reset
        // so a later close starts from mrNone.
        m_modalResult = mrNone;
        event->ignore();
        return;
    }
    TCloseAction action = caHide;
    FormClose(action);
    switch (action) {
    case caNone:
        m_modalResult = mrNone;
        event->ignore();
        return;
    case caMinimize:
        m_modalResult = mrNone;
        event->ignore();
        showMinimized();
        return;
    case caHide:
    case caFree: break;
    }
    // A modal form closed without a result, for example from the title bar, reports mrCancel.
    if (m_showingModal && m_modalResult == mrNone)
        m_modalResult = mrCancel;
    setResult(m_modalResult);
    event->accept();
    // Hidden by QWidget::close right after; freed once control is back in the event loop,
    // so a modal opener can still read the form after ShowModal returns.
    if (action == caFree && !m_released) {
        m_released = true;
        deleteLater();
    }
}

void TFBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, such as the system restoring the window, skip the first-show setup,
    // FormShow and the focus step.
    if (event->spontaneous())
        return;
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Centred on the screen the first time it is shown.
        if (QScreen *s = screen()) {
            const QRect sg = s->geometry();
            // Example: on a 1920x1080 screen at the origin, a 686x451 form moves to (617, 314).
            move(sg.left() + (sg.width() - width()) / 2, sg.top() + (sg.height() - height()) / 2);
        }
        if (m_borderStyle != bsSizeable)
            setFixedSize(size());
    }
    FormShow();
    FocusActiveControl();
}

void TFBase::FocusActiveControl()
{
    QWidget *control = m_activeControl;
    if (!control || !isAncestorOf(control))
        return;
    if (IsFocusable(control)) {
        control->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // Goes once around the focus chain from the control and takes its first focusable descendant
    // visible in the form, so a container can stand for its first focusable child.
    for (QWidget *w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        if (!control->isAncestorOf(w))
            continue;
        if (IsFocusable(w) && w->isVisibleTo(this)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

void TFBase::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is ignored, so the keypad's Enter acts like Return.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A focused button takes Enter itself; otherwise the default button.
            if (auto *pb = qobject_cast<QPushButton *>(focusWidget()); pb && pb->isEnabled()) {
                pb->click();
                return;
            }
            if (QPushButton *b = DefaultDialogButton()) {
                b->click();
                return;
            }
        } else if (event->key() == Qt::Key_Escape) {
            if (QPushButton *b = CancelDialogButton())
                b->click();
            // Escape is swallowed even when the form has no cancel button.
            return;
        }
    }
    // Not QDialog's: Escape must not reject a form without a cancel button.
    QWidget::keyPressEvent(event);
}

void TFBase::FormKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // Only Ctrl+Alt+Shift+F12 with no mouse button held opens the description and consumes the
    // key; any other key leaves key unchanged.
    if (key == Qt::Key_F12 && (shift & ~Qt::KeypadModifier) == all && QApplication::mouseButtons() == Qt::NoButton) {
        key = 0;
        ShowFormDescription();
    }
}

QString TFBase::FormDescription() const
{
    return KvFormText(this);
}

void TFBase::ShowFormDescription()
{
    const QRect sg = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
    TKvMemoDlg dlg;
    dlg.SetTitle(QStringLiteral("Formulário"));
    dlg.SetLines(TKvMemoDlg::TextToLines(FormDescription()));
    dlg.SetReadOnly(true);
    // Long lines stay unwrapped, so the text must be scrollable both ways.
    dlg.SetScrollBars(TKvMemoDlg::TScrollBars::Both);
    dlg.SetHeight(sg.height() * 8 / 10);
    dlg.SetWidth(sg.width() * 8 / 10);
    dlg.SetWordWrap(false);
    dlg.Execute();
}

void TFBase::Filtrar(TKvDataSetIntf *dataSet, const QString &filtro)
{
    if (!dataSet || !dataSet->HasMetadata())
        return;
    bool empty = false;
    {
        TKvHourglass hourglass;
        dataSet->Close();
        dataSet->SetMetadataFilter(filtro);
        dataSet->Open();
        empty = dataSet->IsEmpty();
    }
    if (empty)
        ShowInfo(QStringLiteral("Nenhum registro encontrado."));
}

void TFBase::VerificarSalvar(const QList<TKvDataSetIntf *> &dataSets)
{
    bool ask = false;
    for (TKvDataSetIntf *ds : dataSets) {
        // Skips data sets that are not editing, and silently cancels unmodified editing ones until
        // the first modified data set is found.
        if (!ds || !ds->IsEditing())
            continue;
        if (ds->Modified()) {
            ask = true;
            break;
        }
        ds->Cancel();
    }
    if (!ask)
        return;
    // Yes posts and No cancels every data set still editing; Cancel calls Abort to stop the
    // caller's operation.
    const TMsgAnswer answer = AskCentered(QStringLiteral("Deseja salvar as alterações?"), TMsgKind::Confirmation,
                                          {TMsgButton::Yes, TMsgButton::No, TMsgButton::Cancel}, TMsgButton::Yes);
    if (answer == TMsgAnswer::Yes) {
        for (TKvDataSetIntf *ds : dataSets)
            if (ds && ds->IsEditing())
                ds->Post();
    } else if (answer == TMsgAnswer::No) {
        for (TKvDataSetIntf *ds : dataSets)
            if (ds && ds->IsEditing())
                ds->Cancel();
    } else {
        Abort();
    }
}

void TFBase::VerificarSalvar()
{
    QList<TKvDataSetIntf *> owned;
    for (QObject *child : findChildren<QObject *>())
        if (auto *ds = dynamic_cast<TKvDataSetIntf *>(child))
            owned.append(ds);
    VerificarSalvar(owned);
}

void TFBase::ExcluirTudo(const QList<TKvDataSetIntf *> &dataSets)
{
    TKvHourglass hourglass;
    for (TKvDataSetIntf *ds : dataSets) {
        if (!ds)
            continue;
        // A closed data set is opened only for the deletion and closed again afterwards, so its
        // active state ends as it began.
        const bool wasActive = ds->Active();
        ds->DisableControls();
        try {
            if (!wasActive)
                ds->Open();
            ds->Last();
            while (!ds->IsEmpty())
                ds->Delete();
        } catch (...) {
            ds->EnableControls();
            if (!wasActive && ds->Active()) {
                try {
                    ds->Close();
                } catch (...) {
                }
            }
            throw;
        }
        ds->EnableControls();
        if (!wasActive)
            ds->Close();
    }
}
