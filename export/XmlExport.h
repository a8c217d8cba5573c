#pragma once
// The three export runs and the export as the window and the command line start it.
#include "export/ExportProcedure.h"

#include <functional>

void ExportarCancelamentos(const TExportTools &tools, const QString &root, const TExportParams &params,
                           TUserFeedback &feedback, TExportStats &stats);
void ExportarPorEmissao(const TExportTools &tools, const QString &root, const TExportParams &params,
                        TUserFeedback &feedback, TExportStats &stats);
void ExportarPorEmbarque(const TExportTools &tools, const QString &root, const TExportParams &params,
                         TUserFeedback &feedback, TExportStats &stats);

// Emission date: cancellations, then the emission run, into the same root (with
// params.Conexoes above 1 the emission run's statement starts beside the first run's); boarding
// date: the boarding run. Raises on the first failure; a confirmed cancel raises EAbort.
// `afterRun`, when given, is called after each run and may stop the export by raising.
TExportStats ExportarXml(const TExportTools &tools, const QString &root, const TExportParams &params,
                         TUserFeedback &feedback, const std::function<void()> &afterRun = {});
