#pragma once
#include <QStringList>

// tarpon-cli conferir: the month's check, headless, for a scheduled run warned by its exit
// status, as diff gives it: 0 nothing of severity "Erro", 1 some "Erro", 2 the check could not be
// made (wrong usage, bad input, the server out of reach, a file that cannot be written).
int CmdConferir(const QStringList &args);
