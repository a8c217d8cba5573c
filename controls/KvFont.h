#pragma once
// The font of the program's forms: Tahoma 8 points (11 pixels high), with a look-alike where
// Tahoma is not installed.
#include <QFont>
#include <functional>

QFont KvFormFont(int pixelSize = 11, bool bold = false);

// True when the font draws every character with the same advance (checked on narrow, wide
// and digit strings).
bool KvDrawsFixedPitch(const QFont &font);
// The same rule over the advances `advance` measures for a text.
bool KvDrawsFixedPitch(const std::function<qreal(const QString &)> &advance);

// A monospaced font of that size: the named face when it draws fixed-pitch, else the first of a
// short list of common monospaced faces that does, else the system's fixed font.
QFont KvFixedFont(const QString &family, int pointSize);
