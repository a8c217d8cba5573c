#pragma once
// Windows only: the system's own text for a Win32 error code, as its dialogs show it.
#include <QString>

QString WinErrorText(unsigned long code);
