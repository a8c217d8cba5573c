/*
 * Disables the visible top-level windows other than a given one and enables them again later,
 * giving each its focused control back. A file-wide flag stays raised during both passes so field
 * code can tell that the focus moves then come from enabling or disabling, not from the user.
 */
#include "controls/KvWindowList.h"

#include <QApplication>
#include <QScopedValueRollback>

#include <utility>

namespace {

bool g_switching = false;

} // namespace

bool TKvWindowList::Switching()
{
    return g_switching;
}

void TKvWindowList::DisableOthers(const QWidget *except)
{
    // Any earlier list is enabled first, so a second call without EnableAll loses no window.
    EnableAll();
    const QScopedValueRollback<bool> switching(g_switching, true);
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == except || !w->isWindow() || !w->isVisible() || !w->isEnabled())
            continue;
        // Tool tips and popup menus go away by themselves.
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        m_windows.append(TDisabled{w, w->focusWidget()});
        w->setEnabled(false);
    }
}

void TKvWindowList::EnableAll()
{
    // The list is emptied before enabling, so a re-entrant call finds nothing to enable twice.
    const QList<TDisabled> windows = std::exchange(m_windows, {});
    const QScopedValueRollback<bool> switching(g_switching, true);
    for (const TDisabled &d : windows) {
        if (!d.Window)
            continue;
        d.Window->setEnabled(true);
        // Enabling gives the focus to the window's first control; the user was elsewhere.
        if (d.Focus && d.Focus->window() == d.Window && d.Focus->isEnabled() && d.Focus->isVisibleTo(d.Window))
            d.Focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}
