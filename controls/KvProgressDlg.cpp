/*
 * Shows a progress window for a long task that runs on the caller's own thread. The caller calls
 * Show, then StepIt or Update inside its loop, and finally Close. Update pumps the event queue so
 * the Cancel button and Esc are handled, and calls Abort once a cancel has closed the window. The
 * labels, bar and button are stacked by UpdateLayout whenever a setting changes. Elapsed time
 * comes from a replaceable tick source.
 */
#include "controls/KvProgressDlg.h"

#include "controls/KvNoticeForm.h"
#include "controls/Messages.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

quint32 SystemTick()
{
    using namespace std::chrono;
    // Truncated to 32 bits, the count wraps about every 49.7 days.
    return static_cast<quint32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QLabel *NewLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TKvProgressDlg::TKvProgressDlg()
    : m_form(std::make_unique<TKvNoticeForm>()),
      m_tick(SystemTick),
      m_caption(QStringLiteral("Processamento demorado..."))
{
    m_form->setWindowTitle(QStringLiteral("Aguarde"));

    m_btnCancel = new QPushButton(QStringLiteral("&Cancelar"), m_form.get());
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->resize(m_btnCancel->sizeHint());
    connect(m_btnCancel, &QPushButton::clicked, this, &TKvProgressDlg::CancelClick);

    m_lblCaption = NewLabel(m_form.get(), "lblCaption");
    m_lblCaption->setText(m_caption);
    m_lblElapsed = NewLabel(m_form.get(), "lblElapsed");
    m_lblElapsed->setText(ElapsedText(0));
    m_lblPercent = NewLabel(m_form.get(), "lblPercent");
    m_lblPercent->setText(PercentText(0, 100));

    m_bar = new QProgressBar(m_form.get());
    m_bar->setObjectName(QStringLiteral("pbProgress"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // The percent label says it already.
    m_bar->setTextVisible(false);

    // Esc goes through the same path as the button, including any confirmation, and only while the
    // button is shown.
    m_form->OnEscape = [this] {
        if (m_showCancel)
            m_btnCancel->click();
    };
    m_form->OnClosed = [this](bool canceled) { m_canceled = canceled; };
    UpdateLayout();
}

TKvProgressDlg::~TKvProgressDlg()
{
    // Closing here re-enables the windows the form disabled.
    Close();
}

void TKvProgressDlg::Show()
{
    if (m_form->isVisible())
        return;
    m_startTick = m_tick();
    m_canceled = false;
    UpdateLayout();
    m_form->CentreOnScreen();
    m_form->ShowModeless();
    // Keep the outer width once the title bar is known, and centre by the real size.
    UpdateLayout();
    m_form->CentreOnScreen();
    m_form->repaint();
}

void TKvProgressDlg::StepIt(bool allowAbort)
{
    // The lower bound min(minimum, maximum) keeps clamp's bounds ordered. Example: value 95, step
    // 10, range 0..100 gives 100.
    const int next = std::clamp(m_bar->value() + m_step, std::min(m_bar->minimum(), m_bar->maximum()),
                                m_bar->maximum());
    m_bar->setValue(next);
    RefreshTexts();
    Update(allowAbort);
}

void TKvProgressDlg::Update(bool allowAbort)
{
    // Pending clicks, including Cancel, are handled here. Abort is called only when the caller
    // allows it.
    QCoreApplication::processEvents();
    QThread::yieldCurrentThread();
    if (allowAbort && m_canceled)
        Abort();
}

void TKvProgressDlg::Close()
{
    if (!m_form->isVisible())
        return;
    m_form->CloseWith(TKvNoticeForm::TResult::OK);
    // Lets the close and the re-enabling of other windows take effect before returning.
    QCoreApplication::processEvents();
}

void TKvProgressDlg::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_lblCaption->setText(caption);
    UpdateLayout();
}

QString TKvProgressDlg::Title() const
{
    return m_form->windowTitle();
}

void TKvProgressDlg::SetTitle(const QString &title)
{
    m_form->setWindowTitle(title);
}

void TKvProgressDlg::SetShowCancel(bool show)
{
    m_showCancel = show;
    UpdateLayout();
}

void TKvProgressDlg::SetShowElapsedTime(bool show)
{
    m_showElapsedTime = show;
    UpdateLayout();
}

void TKvProgressDlg::SetShowPercent(bool show)
{
    m_showPercent = show;
    UpdateLayout();
}

void TKvProgressDlg::SetWidth(int width)
{
    m_width = width;
    UpdateLayout();
}

int TKvProgressDlg::Min() const
{
    return m_bar->minimum();
}
void TKvProgressDlg::SetMin(int min)
{
    m_bar->setMinimum(min);
}
int TKvProgressDlg::Max() const
{
    return m_bar->maximum();
}
void TKvProgressDlg::SetMax(int max)
{
    m_bar->setMaximum(max);
}
int TKvProgressDlg::Position() const
{
    return m_bar->value();
}

bool TKvProgressDlg::Visible() const
{
    return m_form->isVisible();
}

void TKvProgressDlg::SetTickSource(TKvTickSource source)
{
    // An empty source restores the steady clock.
    m_tick = source ? std::move(source) : SystemTick;
}

QWidget *TKvProgressDlg::Form() const
{
    return m_form.get();
}

QString TKvProgressDlg::ElapsedText(quint32 ms)
{
    // Example: 3725000 ms gives 1 hour, 125000 ms left, 2 minutes, 5000 ms left and 5 seconds,
    // shown as 01:02:05.
    const quint32 hours = ms / 3600000;
    const quint32 minutes = (ms % 3600000) / 60000;
    const quint32 seconds = ((ms % 3600000) % 60000) / 1000;
    return FormatPattern(QStringLiteral("Tempo decorrido: %s:%s:%s"),
                         {IntToStrZero(int(hours), 2), IntToStrZero(int(minutes), 2), IntToStrZero(int(seconds), 2)});
}

QString TKvProgressDlg::PercentText(int position, int max)
{
    // Truncates, so 1 of 3 shows 33. The ratio is to the maximum, not to the span from the
    // minimum. A maximum of 0 gives 0.
    const int percent = max == 0 ? 0 : static_cast<int>(double(position) / double(max) * 100.0);
    return FormatPattern(QStringLiteral("%d%% concluído."), {QString::number(percent)});
}

void TKvProgressDlg::RefreshTexts()
{
    if (m_showPercent) {
        m_lblPercent->setText(PercentText(m_bar->value(), m_bar->maximum()));
        m_lblPercent->adjustSize();
    }
    if (m_showElapsedTime) {
        // Unsigned arithmetic stays right across the counter's wrap-around.
        m_lblElapsed->setText(ElapsedText(m_tick() - m_startTick));
        m_lblElapsed->adjustSize();
    }
}

void TKvProgressDlg::UpdateLayout()
{
    // Width is the outer width, so the frame is taken off to get the client width.
    const int clientWidth = std::max(0, m_width - m_form->FrameExtra().width());
    int y = m_space;
    const auto placeLabel = [&](QLabel *label, bool visible) {
        label->setVisible(visible);
        if (!visible)
            return;
        label->adjustSize();
        label->move(m_space, y);
        y += label->height() + m_labelSpace;
    };
    // Visible labels stack top down, and a blank caption takes no room.
    placeLabel(m_lblCaption, !m_caption.trimmed().isEmpty());
    placeLabel(m_lblElapsed, m_showElapsedTime);
    placeLabel(m_lblPercent, m_showPercent);

    const int barHeight = m_bar->sizeHint().height();
    m_bar->setGeometry(m_space, y, clientWidth - 2 * m_space, barHeight);
    y += barHeight + m_space;

    m_btnCancel->setVisible(m_showCancel);
    if (m_showCancel) {
        m_btnCancel->move(clientWidth - m_btnCancel->width() - m_space, y);
        y += m_btnCancel->height() + m_space;
    }
    // The form's height is whatever the visible parts added up to.
    m_form->setFixedSize(clientWidth, y);
    m_form->update();
}

void TKvProgressDlg::CancelClick()
{
    bool canCancel = true;
    if (m_confirmCancel)
        canCancel = AskCentered(QStringLiteral("Deseja cancelar esta operação?"), TMsgKind::Confirmation,
                                {TMsgButton::Yes, TMsgButton::No}, TMsgButton::Yes)
                    == TMsgAnswer::Yes;
    // The handler is told whether the cancel goes ahead, and is called even when the user
    // declines.
    if (m_onCancel)
        m_onCancel(this, canCancel);
    if (canCancel)
        m_form->CloseWith(TKvNoticeForm::TResult::Cancel);
}
