#pragma once
// The hourglass cursor while the object lives; the previous cursor comes back on every exit path.
#include <QApplication>

class TKvHourglass {
public:
    TKvHourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TKvHourglass() { QApplication::restoreOverrideCursor(); }
    TKvHourglass(const TKvHourglass &) = delete;
    TKvHourglass &operator=(const TKvHourglass &) = delete;
};
