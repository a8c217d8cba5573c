/*
 * Builds the wait window once, with a wrapping plain-text label and a hidden cancel button, and
 * keeps it sized to fit the message. Every change of message, font or cancel visibility goes
 * through UpdateLayout, which measures the text against 60% of the screen width, resizes and
 * recentres the window, and processes pending events. The button, or Esc while the button is
 * shown, runs CancelClick, which may ask for confirmation and lets OnCancel overrule the decision
 * before the window closes as a cancel. The form reports whether it closed as a cancel, which sets
 * Canceled; Update turns that into an abort only when the caller passes allowAbort.
 */
#include "controls/KvWaitDlg.h"

#include "controls/KvNoticeForm.h"
#include "controls/Messages.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace {
constexpr int kMargin = 15;
}

TKvWaitDlg::TKvWaitDlg() : m_form(std::make_unique<TKvNoticeForm>()), m_msg(QStringLiteral("Processamento demorado..."))
{
    m_form->setWindowTitle(QStringLiteral("Aguarde..."));
    m_label = new QLabel(m_form.get());
    m_label->setObjectName(QStringLiteral("lblMsg"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setText(BoxText(m_msg));
    // m_ready, set last in the constructor, keeps the filter from laying out before the cancel
    // button exists.
    m_label->installEventFilter(this);

    m_btnCancel = new QPushButton(QStringLiteral("&Cancelar"), m_form.get());
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The button keeps its hint size; UpdateLayout reads size() to place it.
    m_btnCancel->resize(m_btnCancel->sizeHint());
    m_btnCancel->hide();
    connect(m_btnCancel, &QPushButton::clicked, this, &TKvWaitDlg::CancelClick);

    // Esc cancels only while the button is shown; click() takes the same path as the mouse,
    // confirmation included.
    m_form->OnEscape = [this] {
        if (m_showCancel)
            m_btnCancel->click();
    };
    m_form->OnClosed = [this](bool canceled) { m_canceled = canceled; };
    m_ready = true;
}

TKvWaitDlg::~TKvWaitDlg()
{
    Close();
    m_ready = false;
}

void TKvWaitDlg::Show()
{
    // Cleared first, so a cancel from an earlier run is not taken as one of this run.
    m_canceled = false;
    UpdateLayout();
    if (!m_form->isVisible()) {
        m_form->ShowModeless();
        // The title bar is known only now; centre by the real outer size.
        m_form->CentreOnScreen();
    }
    Update(false);
}

void TKvWaitDlg::Show(const QString &msg)
{
    SetMsg(msg);
    Show();
}

void TKvWaitDlg::Show(const QString &msg, const QStringList &args)
{
    SetMsg(FormatPattern(msg, args));
    Show();
}

void TKvWaitDlg::Show(const QString &title, const QString &msg)
{
    SetTitle(title);
    SetMsg(msg);
    Show();
}

void TKvWaitDlg::Update(bool allowAbort)
{
    // The window repaints and sees a click or Esc only here; a caller that never calls Update
    // leaves it frozen and unable to cancel.
    QCoreApplication::processEvents();
    QThread::yieldCurrentThread();
    if (allowAbort && m_canceled)
        Abort();
}

void TKvWaitDlg::Close()
{
    m_form->CloseWith(TKvNoticeForm::TResult::OK);
}

void TKvWaitDlg::SetMsg(const QString &msg)
{
    if (msg == m_msg)
        return;
    m_msg = msg;
    m_label->setText(BoxText(msg));
    UpdateLayout();
}

QString TKvWaitDlg::Title() const
{
    return m_form->windowTitle();
}

void TKvWaitDlg::SetTitle(const QString &title)
{
    if (title != m_form->windowTitle())
        m_form->setWindowTitle(title);
}

QFont TKvWaitDlg::Font() const
{
    return m_label->font();
}

void TKvWaitDlg::SetFont(const QFont &font)
{
    m_label->setFont(font);
}

void TKvWaitDlg::SetShowCancel(bool show)
{
    if (show == m_showCancel)
        return;
    m_showCancel = show;
    UpdateLayout();
}

bool TKvWaitDlg::Visible() const
{
    return m_form->isVisible();
}

void TKvWaitDlg::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Close();
}

QWidget *TKvWaitDlg::Form() const
{
    return m_form.get();
}

bool TKvWaitDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::FontChange && m_ready)
        UpdateLayout();
    return QObject::eventFilter(watched, event);
}

void TKvWaitDlg::UpdateLayout()
{
    const QFontMetrics metrics(m_label->font());
    // Lines wrap at 60% of the screen width: a 1920-pixel screen allows lines of 1152 pixels.
    const int maxWidth = ScreenRect().width() * 60 / 100;
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
    // Right-to-left labels are measured with right alignment, as they are drawn.
    if (m_label->layoutDirection() == Qt::RightToLeft)
        flags = (flags & ~Qt::AlignLeft) | Qt::AlignRight;
    // Height 0 lets the rectangle grow downward; short text returns a width below maxWidth, so the
    // window shrinks to fit.
    const QRect needed = metrics.boundingRect(QRect(0, 0, maxWidth, 0), flags, BoxText(m_msg));

    m_label->setGeometry(kMargin, kMargin, needed.width(), needed.height());
    const int clientWidth = needed.width() + 2 * kMargin;
    int clientHeight = needed.height() + 2 * kMargin;
    if (m_showCancel) {
        const QSize button = m_btnCancel->size();
        // The button adds a third margin below the text: text 200x40 and button 80x25 give a
        // client of 230x110, with the button at (135, 70).
        clientHeight = needed.height() + button.height() + 3 * kMargin;
        m_btnCancel->move(clientWidth - button.width() - kMargin, clientHeight - button.height() - kMargin);
        m_btnCancel->show();
    } else {
        m_btnCancel->hide();
    }
    // A fixed size keeps the user from resizing; recentring after each change keeps the window in
    // the middle.
    m_form->setFixedSize(clientWidth, clientHeight);
    m_form->CentreOnScreen();
    Update(false);
}

void TKvWaitDlg::CancelClick()
{
    // Without confirmation the click cancels outright; the handler sees the decision either way
    // and may reverse it.
    bool cancel = true;
    if (m_confirmCancel)
        cancel = AskCentered(QStringLiteral("Deseja cancelar esta operação?"), TMsgKind::Confirmation,
                             {TMsgButton::Yes, TMsgButton::No}, TMsgButton::Yes)
                 == TMsgAnswer::Yes;
    if (m_onCancel)
        m_onCancel(this, cancel);
    if (cancel)
        m_form->CloseWith(TKvNoticeForm::TResult::Cancel);
}
