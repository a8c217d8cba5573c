#include "controls/KvWindowList.h"

#include <QApplication>

#include <utility>

void TKvWindowList::DisableOthers(const QWidget *except)
{
    EnableAll();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == except || !w->isWindow() || !w->isVisible() || !w->isEnabled())
            continue;
        // Tool tips and popup menus go away by themselves.
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        m_windows.append(w);
        w->setEnabled(false);
    }
}

void TKvWindowList::EnableAll()
{
    const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget> &w : windows) {
        if (w)
            w->setEnabled(true);
    }
}
