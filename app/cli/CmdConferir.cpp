/*
 * Runs the conferir command from parsed options to exit code. It loads the configuration, checks
 * the period, normalizes the CNPJ and connects; it then runs the findings and writes either the
 * findings or, with --resumo, the fiscal summary tables, to a file or to standard output. A count
 * of findings follows on whichever stream does not carry the data. The exit code is 0, 1 when
 * HaErro finds an error among the findings, or 2 for a usage error or any failure after parsing.
 */
#include "app/cli/CmdConferir.h"

#include "app/cli/CliOptions.h"
#include "conferencia/AchadosTable.h"
#include "conferencia/Conferencia.h"
#include "conferencia/ResumoFiscal.h"
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "fiscal/ParameterChecks.h"
#include "report/ReportWriter.h"
#include "report/writers/ReportOutput.h"
#include "report/writers/TablesWriter.h"
#include "util/Cnpj.h"
#include "util/DateUtils.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

// Writes UTF-8 and flushes at once, so text on stdout and stderr appears in the order it was
// written.
void Write(FILE *to, const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), to);
    std::fflush(to);
}

// The windows' period checks; the company is optional here (every company when none).
void CheckParams(const TCliConferir &opts)
{
    TExportCheckInput check;
    check.DataInicialText = opts.InicioText;
    check.DataFinalText = opts.FimText;
    check.DataInicial = opts.Params.DataInicial;
    check.DataFinal = opts.Params.DataFinal;
    check.CNPJ = opts.Params.CNPJ;
    const auto failure = VerificarParametrosExportacao(check);
    // A CNPJ failure is ignored only when the CNPJ is empty; a malformed one still fails. UFIndex
    // is not set here, unlike in CheckCliPeriod.
    if (failure && !(failure->Field == TExportField::CNPJ && opts.Params.CNPJ.isEmpty()))
        RaiseError(failure->Message);
}

QString Contagem(const QList<TAchado> &achados)
{
    // Counts by int(Gravidade) as index 0, 1 and 2, printed as Erro, Atenção and Informação in
    // that order.
    int n[3] = {0, 0, 0};
    for (const TAchado &a : achados)
        ++n[int(a.Gravidade)];
    return QStringLiteral("Achados: %1 (Erro: %2, Atenção: %3, Informação: %4)\n")
        .arg(achados.size())
        .arg(n[0])
        .arg(n[1])
        .arg(n[2]);
}

} // namespace

int CmdConferir(const QStringList &args)
{
    TCliConferir opts;
    const TCliParseResult parsed = ParseConferir(args, opts);
    // Help goes to stdout and ends with exit code 0.
    if (parsed.Status == TCliParseStatus::Help) {
        std::fputs(kUsoConferir, stdout);
        return 0;
    }
    // A usage error goes to stderr with the command prefix, followed by the usage text, and exits
    // with 2.
    if (parsed.Status == TCliParseStatus::Usage) {
        Write(stderr, QStringLiteral("tarpon-cli conferir: %1\n\n").arg(parsed.Message));
        Write(stderr, QString::fromUtf8(kUsoConferir));
        return 2;
    }
    const QString config = !opts.Config.isEmpty()
                               ? QFileInfo(opts.Config).absoluteFilePath()
                               : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarpon.ini"));
    // Must come before any ConfigLocal() read, such as the parallel connections and CFOPPadrao
    // below.
    ConfigLocalInit(config);
    const bool toStdout = opts.Saida == QLatin1String("-");
    try {
        // The CNPJ is checked as typed and normalized only after it passes.
        CheckParams(opts);
        opts.Params.CNPJ = NormalizeCnpj(opts.Params.CNPJ);
        // An unknown format fails before the database is asked anything.
        if (opts.Resumo && !toStdout)
            CheckTablesFormat(opts.Saida);
        // Null for stdout and for --resumo; it is dereferenced only in the last branch, where
        // neither holds.
        const TReportWriter *writer = toStdout || opts.Resumo ? nullptr : &ReportWriterFor(opts.Saida);

        // --conexoes takes precedence over SQLConexoesParalelas.
        opts.Params.Conexoes = opts.Conexoes.value_or(ConfigLocal().SQLConexoesParalelas());
        DM().ConectarBancoDados();
        // The findings run even with --resumo, because the count and the exit code come from them.
        const QList<TAchado> achados = RunConferencia(DM().Connection(), opts.Params, QDateTime::currentDateTime());
        const TAchadosTable table(achados);
        if (opts.Resumo) {
            const TResumoFiscal resumo = RunResumoFiscal(DM().Connection(), opts.Params, ConfigLocal().CFOPPadrao());
            std::vector<TNamedTable> tabelas;
            // tabelas points into resumo, which stays alive until the tables are written.
            for (const TResumoTabela &t : resumo.Tabelas)
                tabelas.push_back({t.Titulo, &t});
            if (toStdout) {
                // Sends raw bytes to stdout; a CRLF closes the text, and both the output's buffer
                // and stdout are flushed.
                TReportOutput out(
                    [](QByteArrayView bytes) { std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout); });
                WriteTablesText(tabelas, out);
                out.AppendUtf8("\r\n");
                out.Flush();
                std::fflush(stdout);
            } else {
                WriteTables(tabelas, QFileInfo(opts.Saida).absoluteFilePath());
            }
        } else if (toStdout) {
            Write(stdout, AchadosTexto(table));
        } else {
            const QString format = LocaleShortDateFormat();
            const TReportInfo info{QStringLiteral("Conferência do mês"),
                                   QLocale().toString(opts.Params.DataInicial, format) + QStringLiteral(" a ")
                                       + QLocale().toString(opts.Params.DataFinal, format)};
            writer->Write(table, info, QFileInfo(opts.Saida).absoluteFilePath());
        }
        // When stdout carries the data, the count goes to stderr so it does not mix with it.
        Write(toStdout ? stderr : stdout, Contagem(achados));
        return HaErro(achados) ? 1 : 0;
    } catch (const Exception &e) {
        Write(stderr, ErrorDisplayText(e.Message()) + u'\n');
        return 2;
    } catch (const std::exception &e) {
        Write(stderr, ErrorDisplayText(QString::fromUtf8(e.what())) + u'\n');
        return 2;
    }
}
