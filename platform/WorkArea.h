#pragma once
// The desktop rectangles the windows place themselves by.
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// The primary screen without the task bars and panels. When the system gives no usable area,
// the whole screen from (0, 0). QRect's right() and bottom() are the last pixels inside; the
// exclusive edges are ExclusiveRight / ExclusiveBottom (left + width, top + height).
QRect WorkAreaRect();

// The whole primary screen, from (0, 0) to its size; the rectangle dialogs centre themselves on.
QRect ScreenRect();

// Moves a window so that its outer rectangle (title bar and borders included: the size the user
// sees, and the rectangle move() places) lands where `where` says for that size. Some window
// managers tell the frame only once the window is up; it is placed again then when the outer
// size turned out different. Call it when the window is shown.
void PlaceOuterRect(QWidget *window, const std::function<QPoint(QSize)> &where);

constexpr int ExclusiveRight(const QRect &r) noexcept
{
    return r.x() + r.width();
}
constexpr int ExclusiveBottom(const QRect &r) noexcept
{
    return r.y() + r.height();
}
