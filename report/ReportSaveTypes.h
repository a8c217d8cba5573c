#pragma once
// What the result windows share when they save a grid: the save dialog's file types with their
// extensions, and the look of their wait windows.
#include <QString>
#include <QStringList>

class TKvWaitDlg;

// The save dialog's types: the five formats of the grid's own export, then the CSV that
// Brazilian Excel opens; each with its extension, in the same order.
extern const QStringList kTiposArquivo;
extern const QStringList kExtensoes;

// The extension of a save dialog's type; the first type's for an unknown one.
QString ExtensaoDoTipo(const QString &tipo);

// The result windows' wait windows: Tahoma 12 points, bold, red.
void ReportWaitLook(TKvWaitDlg &wait);
