#pragma once
// The font of the program's forms: Tahoma 8 points (11 pixels high), with a look-alike where
// Tahoma is not installed.
#include <QFont>

QFont KvFormFont(int pixelSize = 11, bool bold = false);

// A monospaced font: the named face when the system's font matching gives a fixed-pitch one,
// else the system's fixed font (a name can map to a proportional stand-in, or to a face
// not marked fixed-pitch).
QFont KvFixedFont(const QString &family, int pointSize);
