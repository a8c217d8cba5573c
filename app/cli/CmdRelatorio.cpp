/*
 * Runs the demonstrative report from the command line: it parses the options, loads the INI file,
 * checks the period, picks a writer from the output path, connects, runs the report into a client
 * dataset, and writes it to a file or, with "-", as copy text on stdout. Totals follow on stdout,
 * or on stderr when stdout carries the table, so a pipe gets only the rows. A Ctrl+C cancels the
 * running statement on the data module's connection. The exit statuses are the same as for the
 * export: 0, 1, 2, and 130.
 */
#include "app/cli/CmdRelatorio.h"

#include "app/cli/CliErrors.h"
#include "app/cli/CliOptions.h"
#include "app/cli/TerminalFeedback.h"
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"
#include "report/ReportWriter.h"
#include "util/Cnpj.h"
#include "util/DateUtils.h"
#include "util/DisplayFormats.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <cstdio>

namespace {

// Writes the UTF-8 bytes to the given stream and flushes, so the output on stdout and on stderr
// does not interleave out of order.
void Write(FILE *to, const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), to);
    std::fflush(to);
}

} // namespace

int CmdRelatorio(const QStringList &args)
{
    TCliRelatorio opts;
    // Help gives the usage on stdout with status 0; a usage error gives the message and the usage
    // on stderr with status 2.
    const TCliParseResult parsed = ParseRelatorio(args, opts);
    if (parsed.Status == TCliParseStatus::Help) {
        std::fputs(kUsoRelatorio, stdout);
        return 0;
    }
    if (parsed.Status == TCliParseStatus::Usage) {
        Write(stderr, QStringLiteral("tarpon-cli relatorio: %1\n\n").arg(parsed.Message));
        Write(stderr, QString::fromUtf8(kUsoRelatorio));
        return 2;
    }
    TReportParams &params = opts.Params;
    const QString &saida = opts.Saida;

    // The explicit --config path is made absolute, otherwise Tarpon.ini beside the executable is
    // used; this runs before ConfigLocal() is read.
    const QString config = !opts.Config.isEmpty()
                               ? QFileInfo(opts.Config).absoluteFilePath()
                               : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarpon.ini"));
    ConfigLocalInit(config);

    TTerminalFeedback terminal;
    TInterruptibleFeedback feedback(terminal);
    TUserFeedbackScope scope(&feedback);
    // An output of exactly "-" sends the table to stdout and leaves writer null.
    const bool toStdout = saida == QLatin1String("-");
    try {
        params.Conexoes = opts.Conexoes.value_or(ConfigLocal().SQLConexoesParalelas());
        DM().SetCompressaoDaExecucao(opts.Compressao);
        CheckCliPeriod(opts.InicioText, opts.FimText, params.DataInicial, params.DataFinal, params.CNPJ, opts.UFIndex);
        // The CNPJ is normalized only after the period check has filled it.
        params.CNPJ = NormalizeCnpj(params.CNPJ);
        // An unknown format fails before the database is asked anything.
        const TReportWriter *writer = toStdout ? nullptr : &ReportWriterFor(saida);

        // The connection opens here, after every check that needs no database.
        ConnectOrExplain([] { DM().ConectarBancoDados(); });
        // Ctrl+C while the server still works on a statement stops the statement there.
        TKvZConnection *conexao = &DM().Connection();
        // The handler holds a plain pointer, so the guard on the next line clears it before the
        // try block is left.
        terminal.SetOnInterrupt([conexao] { conexao->CancelRunningStatement(); });
        const auto semCancelamento = qScopeGuard([&terminal] { terminal.SetOnInterrupt({}); });
        // The agency is looked up on a query of its own, only when an agency code was given.
        if (!params.AgenciaCodigo.isEmpty()) {
            TKvQuery q(&DM().Connection());
            NomeAgencia(q, params.AgenciaCodigo);
        }
        TKvClientDataSet cds;
        TReportTotals totals;
        {
            TKvQuery q(&DM().Connection());
            // RunReport fills cds with the rows and returns the totals printed below; the query is
            // released before the table is built.
            totals = RunReport(q, params, cds, feedback);
        }
        // A Ctrl+C that did not break the report still ends the run with status 130 before
        // anything is written.
        if (TTerminalFeedback::Interrupted())
            Abort();
        const TDataSetReportTable table(cds);
        if (toStdout) {
            // The copy text gets a closing CR LF.
            Write(stdout, CopyAllText(table) + QStringLiteral("\r\n"));
        } else {
            // The second part of the report info is the period's first and last dates in the
            // locale's short date format, joined by " a ".
            const QString format = LocaleShortDateFormat();
            const TReportInfo info{QStringLiteral("Relatório demonstrativo de BP-e"),
                                   QLocale().toString(params.DataInicial, format) + QStringLiteral(" a ")
                                       + QLocale().toString(params.DataFinal, format)};
            // The writer receives the absolute path.
            writer->Write(table, info, QFileInfo(saida).absoluteFilePath());
        }
        // The quantity goes through a double for the quantity format; the three amounts use the
        // money format.
        const QString money = DisplayFormats().at(kMoneyFormat);
        Write(toStdout ? stderr : stdout,
              QStringLiteral("Quantidade de BP-e: %1\nTotal de valor contábil: %2\nTotal de base cálculo: %3\n"
                             "Total de valor ICMS: %4\n")
                  .arg(FormatNumber(DisplayFormats().at(kQuantityFormat), double(totals.Quantidade)),
                       KvFormatAmount(money, totals.ValorContabil), KvFormatAmount(money, totals.BaseCalculo),
                       KvFormatAmount(money, totals.ValorICMS)));
        // The IBS/CBS totals are printed only when they were included in the run.
        if (params.IncluirIBSCBS)
            Write(toStdout ? stderr : stdout,
                  QStringLiteral("Total de base IBS/CBS: %1\nTotal de IBS: %2\nTotal de CBS: %3\n")
                      .arg(KvFormatAmount(money, totals.BaseIBSCBS), KvFormatAmount(money, totals.ValorIBS),
                           KvFormatAmount(money, totals.ValorCBS)));
        return 0;
    } catch (const EAbort &) {
        return TTerminalFeedback::Interrupted() ? 130 : 1;
    } catch (const Exception &e) {
        // A statement stopped on the server by Ctrl+C fails with the server's "interrupted".
        if (TTerminalFeedback::Interrupted())
            return 130;
        Write(stderr, CliErrorText(e) + u'\n');
        return 1;
    } catch (const std::exception &e) {
        Write(stderr, ErrorDisplayText(QString::fromUtf8(e.what())) + u'\n');
        return 1;
    }
}
