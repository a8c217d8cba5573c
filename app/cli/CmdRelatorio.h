#pragma once
#include <QStringList>

// tarpon-cli relatorio: the demonstrative report, headless. Returns the process exit status:
// 0 done, 1 failure (message on stderr), 2 wrong usage, 130 cancelled by Ctrl+C.
int CmdRelatorio(const QStringList &args);
