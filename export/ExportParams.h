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
    // One ZIP file per company in the root instead of the folder tree.
    bool CompactarPorEmpresa = false;
};

// The recording layouts, as the settings store them.
inline const QString kLayoutDominio = QStringLiteral("Domínio");
inline const QString kLayoutTalvik = QStringLiteral("Talvik");
inline const QString kLayoutDistribuicao = QStringLiteral("Distribuição");

// The layout a run records in: its own or, without one, the configured one.
QString LayoutEfetivo(const TExportParams &params);
