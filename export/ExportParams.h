#pragma once
// What an export run reads from its caller (the window or the command line).
#include "fiscal/PeriodType.h"

#include <QDate>
#include <QString>
#include <optional>

struct TExportParams {
    TTipoPeriodo TipoPeriodo = TTipoPeriodo::Emissao;
    QDate DataInicial;
    QDate DataFinal;
    QString CNPJ;        // as typed, masked or not; empty means no filter
    QString UF;          // the UF item text ("SP - SÃO PAULO") or just "SP"; empty means every state
    QString ChaveAcesso; // as typed; empty means no filter
    // Overrides the configured recording layout for this run only (command line).
    std::optional<QString> Layout;
    // Sessions read at once: above 1, the emission date's second statement is read on a session
    // of its own while the first run is written; 1 reads one after the other.
    int Conexoes = 1;
};
