#pragma once
// The statements of the three export runs, piece by piece as the issuing system's database
// expects them (double-quoted strings, schema written both BPe and BPE).
#include <QDate>
#include <QString>

QString SqlExportarCancelamentos(const QDate &inicial, const QDate &final_);
QString SqlExportarPorEmissao(const QDate &inicial, const QDate &final_);
QString SqlExportarPorEmbarque(const QDate &inicial, const QDate &final_);
