#pragma once
#include <QStringList>

// tarpon-cli exportar: the window's export, headless. Returns the process exit status:
// 0 done, 1 failure (message on stderr), 2 wrong usage, 130 cancelled by Ctrl+C.
int CmdExportar(const QStringList &args);
