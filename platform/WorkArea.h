#pragma once
// The desktop rectangles the windows place themselves by.
#include <QRect>

// The primary screen without the task bars and panels. When the system gives no usable area,
// the whole screen from (0, 0). QRect's right() and bottom() are the last pixels inside; the
// exclusive edges are ExclusiveRight / ExclusiveBottom (left + width, top + height).
QRect WorkAreaRect();

// The whole primary screen, from (0, 0) to its size; the rectangle dialogs centre themselves on.
QRect ScreenRect();

constexpr int ExclusiveRight(const QRect &r) noexcept { return r.x() + r.width(); }
constexpr int ExclusiveBottom(const QRect &r) noexcept { return r.y() + r.height(); }
