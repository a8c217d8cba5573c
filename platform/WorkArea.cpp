#include "platform/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>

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
