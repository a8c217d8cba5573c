#pragma once
// The parameter checks of the export and the report, in their fixed order, shared by the
// windows and the command line. The window moves the focus to the field; the command line just
// reports.
#include <QDate>
#include <QString>
#include <optional>

enum class TExportField { None, DataInicial, DataFinal, CNPJ, UF };

struct TExportCheckInput {
    QString DataInicialText; // empty when no date was given
    QString DataFinalText;
    QDate DataInicial;
    QDate DataFinal;
    QString CNPJ;
    int UFIndex = -1; // -1 never chosen (every state), 0 the empty first item
    QString LabelDataInicial = QStringLiteral("Data inicial");
    QString LabelDataFinal = QStringLiteral("Data final");
    QString LabelCNPJ = QStringLiteral("CNPJ");
    QString LabelUF = QStringLiteral("UF");
};

struct TExportCheckFailure {
    TExportField Field = TExportField::None; // where the focus goes; None leaves it
    QString Message;
};

std::optional<TExportCheckFailure> VerificarParametrosExportacao(const TExportCheckInput &in);

// The 28 items of the UF list, index 0 being the empty item.
const QStringList &UFItems();
// Index of the item whose abbreviation is sigla (any case); -1 when none.
int UFIndexOfSigla(const QString &sigla);
