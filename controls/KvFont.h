#pragma once
// The font of the program's forms: Tahoma 8 points (11 pixels high), with a look-alike where
// Tahoma is not installed.
#include <QFont>

QFont KvFormFont(int pixelSize = 11, bool bold = false);
