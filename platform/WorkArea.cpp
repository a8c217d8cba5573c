/*
 * Gives the primary screen's rectangles, both empty when there is no primary screen. It also
 * places windows by their outer frame: PlaceOuterRect moves the window once with the frame size
 * known now, then again from the event loop if the frame turned out to have another size.
 */
#include "platform/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

QRect ScreenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    return QRect(QPoint(0, 0), screen->size());
}

QRect WorkAreaRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    const QRect area = screen->availableGeometry();
    if (area.isEmpty())
        return ScreenRect();
    return area;
}

void PlaceOuterRect(QWidget *window, const std::function<QPoint(QSize)> &where)
{
    const QSize placed = window->frameGeometry().size();
    window->move(where(placed));
    // The window is the context object, so the queued call is dropped if the window is destroyed
    // first; placed is captured by value for the comparison.
    QTimer::singleShot(0, window, [window, where, placed] {
        const QSize now = window->frameGeometry().size();
        if (now != placed)
            window->move(where(now));
    });
}
