#pragma once
// The three export runs and the export as the window and the command line start it.
#include "export/ExportRun.h"

#include <functional>

void ExportarCancelamentos(const QString &root, const TExportParams &params, TExportStats &stats);
void ExportarPorEmissao(const QString &root, const TExportParams &params, TExportStats &stats);
void ExportarPorEmbarque(const QString &root, const TExportParams &params, TExportStats &stats);

// Emission date: cancellations, then the emission run, into the same root; boarding date:
// the boarding run. Raises on the first failure; a confirmed cancel raises EAbort.
// `afterRun`, when given, is called after each run and may stop the export by raising.
TExportStats GerarArquivos(const QString &root, const TExportParams &params,
                           const std::function<void()> &afterRun = {});
