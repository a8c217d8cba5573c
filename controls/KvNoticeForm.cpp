/*
 * A title-bar-only top-level window that blocks input to the rest of the application while the
 * caller's code keeps running. It disables the other windows when the program shows it. closeEvent
 * accepts a close only after CloseWith has set OK or Cancel, then re-enables those windows and
 * reports through OnClosed.
 */
#include "controls/KvNoticeForm.h"

#include "platform/WorkArea.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

TKvNoticeForm::TKvNoticeForm() : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Blocks the user's input elsewhere without a modal loop: the caller keeps running.
    setWindowModality(Qt::ApplicationModal);
}

bool TKvNoticeForm::CloseWith(TResult result)
{
    if (!isVisible())
        return false;
    m_result = result;
    // The result is set before close(), since closeEvent refuses any close that carries no result.
    return close();
}

void TKvNoticeForm::ShowModeless()
{
    m_result = TResult::None;
    show();
    raise();
    activateWindow();
}

QSize TKvNoticeForm::FrameExtra() const
{
    // The frame is known only once the window is shown; before that the extra is zero.
    if (!isVisible())
        return QSize(0, 0);
    return frameGeometry().size() - size();
}

void TKvNoticeForm::CentreOnScreen()
{
    const QRect screen = ScreenRect();
    const QSize outer = size() + FrameExtra();
    move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

void TKvNoticeForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the program requests disable other windows, not window-system re-shows.
    if (!event->spontaneous())
        m_disabled.DisableOthers(this);
}

void TKvNoticeForm::closeEvent(QCloseEvent *event)
{
    // The system's close command arrives with no result and is refused.
    if (m_result != TResult::OK && m_result != TResult::Cancel) {
        event->ignore();
        return;
    }
    event->accept();
    const bool canceled = m_result == TResult::Cancel;
    m_result = TResult::None;
    m_disabled.EnableAll();
    if (OnClosed)
        OnClosed(canceled);
}

void TKvNoticeForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (OnEscape)
            OnEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}
