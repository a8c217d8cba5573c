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
    QString ChaveAcesso; // as NormalizeChaveAcesso gives it; empty means no filter
    // Overrides the configured recording layout for this run only (command line).
    std::optional<QString> Layout;
    // One ZIP file per company in the root instead of the folder tree.
    bool CompactarPorEmpresa = false;
    // Sessions read at once: above 1, the emission date's second statement is read on a session
    // of its own while the first run is written; 1 reads one after the other.
    int Conexoes = 1;
};

// The recording layouts, as the settings store them.
inline const QString kLayoutDominio = QStringLiteral("Domínio");
inline const QString kLayoutTalvik = QStringLiteral("Talvik");
inline const QString kLayoutDistribuicao = QStringLiteral("Distribuição");

// The access key as the statement compares it: blanks around it removed and letters in capitals,
// as the keys of an alphanumeric CNPJ are stored (a key pasted with a blank matched nothing).
inline QString NormalizeChaveAcesso(const QString &typed)
{
    return typed.trimmed().toUpper();
}

// The layout a run records in: its own or, without one, the configured one.
QString LayoutEfetivo(const TExportParams &params);
