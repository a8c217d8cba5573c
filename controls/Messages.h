#pragma once
// The program's information, warning and confirmation boxes, and the error raising that first
// moves the focus to the field at fault.
#include "util/EnumSet.h"

#include <QString>
#include <QStringList>

class QWidget;

enum class TMsgKind { Warning, Error, Information, Confirmation, Custom };

// The order is the default-button position of AskAt (0 is Yes).
enum class TMsgButton { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };
using TMsgButtons = TEnumSet<TMsgButton>;

// The answer of a box: the button pressed. A box closed by its close control answers as its
// escape button (Cancel or No), never Yes.
enum class TMsgAnswer : int {
    None = 0,
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    Close = 8,
    Help = 9,
    All = 12,
    NoToAll = 13,
    YesToAll = 14
};

// Placement along one axis for AskAt.
enum TMsgPlacement : int { plStart = 0, plCenter = 1, plEnd = 2 };

// Modal information box with OK, centred on the screen.
TMsgAnswer ShowInfo(const QString &msg);
// The system's alert sound, then a modal warning box with OK, centred on the screen.
void ShowWarning(const QString &msg);

// A modal box placed relative to the work area (WorkAreaRect):
// horizontal plStart: left = area left + offset; plEnd: left = area right - box width - offset;
// anything else: left = (area width - box width) / 2 (not shifted by the area's left).
// Vertical likewise with top, bottom and height. The default button, when in the box, has the
// focus, so Enter presses it.
TMsgAnswer AskAt(const QString &msg, TMsgKind kind, TMsgButtons buttons, int offset, int vertical, int horizontal,
                 TMsgButton defaultButton);
TMsgAnswer AskCentered(const QString &msg, TMsgKind kind, TMsgButtons buttons, TMsgButton defaultButton);

// Moves the focus to the control when it can take it and is showing (selecting all of its text
// when it edits text), ignoring any failure on the way, then raises Exception(msg).
[[noreturn]] void RaiseControlError(QWidget *control, const QString &msg);
[[noreturn]] void RaiseControlErrorFmt(QWidget *control, const QString &pattern, const QStringList &args);

// Text shown in a box: carriage returns and CR LF pairs become line breaks.
QString BoxText(const QString &msg);
