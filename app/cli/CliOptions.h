#pragma once
// The options of tarpon-cli's commands, read without touching the configuration or the database.
#include "conferencia/Conferencia.h"
#include "export/ExportParams.h"
#include "report/ReportRun.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class TCliParseStatus { Run, Help, Usage };

struct TCliParseResult {
    TCliParseStatus Status = TCliParseStatus::Run;
    QString Message; // the usage error, without the command's prefix
};

struct TCliExportar {
    TExportParams Params;
    QString Pasta;
    QString Config;              // empty: Tarpon.ini beside the program
    QString InicioText, FimText; // as given; empty when not given or only blanks
    int UFIndex = -1;            // -1 no --uf (every state), 0 an empty one
    std::optional<int> Conexoes; // --conexoes; without it, the configuration's
    bool Compressao = false;     // --compressao: on for this run, whatever the configuration says
};

struct TCliRelatorio {
    TReportParams Params;
    QString Saida;
    QString Config;
    QString InicioText, FimText;
    int UFIndex = 0;
    std::optional<int> Conexoes;
    bool Compressao = false;
};

struct TCliConferir {
    TConferenciaParams Params;
    QString Saida;
    QString Config;
    QString InicioText, FimText;
    bool Resumo = false; // --resumo: the fiscal summary goes to --saida instead of the findings
    std::optional<int> Conexoes;
};

TCliParseResult ParseExportar(const QStringList &args, TCliExportar &out);
TCliParseResult ParseRelatorio(const QStringList &args, TCliRelatorio &out);
TCliParseResult ParseConferir(const QStringList &args, TCliConferir &out);

// The windows' parameter checks in their order; raises the first failure's message.
void CheckCliPeriod(const QString &inicioText, const QString &fimText, const QDate &inicio, const QDate &fim,
                    const QString &cnpj, int ufIndex);

extern const char *const kUsoExportar;
extern const char *const kUsoRelatorio;
extern const char *const kUsoConferir;
