// The month's check of one company and state, against the demonstrative report by emission
// date of the same month and filters on the same number of sessions, in the same run: the check
// reads the tickets, their accepted transmissions and their events, and parses every message
// and answer on our side.
//
//   bench_conferencia [--inicio 2024-12-01] [--fim 2024-12-31] [--cnpj C --uf UF] [--runs 3]
//                     [--conexoes 3]
//
// Needs TARPON_TEST_DB_* (a sandbox loaded with, say, 100,000 tickets). Without --cnpj the
// company and state with the most tickets emitted in the period are taken.
#include "db/BenchCommon.h"
#include "db/BenchServer.h"

#include "conferencia/Conferencia.h"
#include "db/KvClientDataSet.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "report/ReportRun.h"
#include "util/Exceptions.h"
#include "util/UserFeedback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <limits>
#include <map>

// Times the report by emission date against the month's check on the same filters and number of
// sessions, keeps the best of each measure and exits 0 only when the best check takes at most
// twice the best report.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Reads the shared bench options, including the run count used by the loop below.
    const TBenchArgs bench = ReadBenchArgs(args, 0);
    // Sets pt-BR as the default locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString host = qEnvironmentVariable("TARPON_TEST_DB_HOST");
    // Without the sandbox host the bench does not run and returns 2.
    if (host.isEmpty()) {
        std::fprintf(stderr, "bench_conferencia: TARPON_TEST_DB_* not set\n");
        return 2;
    }
    try {
        TKvZConnection c;
        ConnectToSandbox(c);

        // A value of zero, a negative value or text that is not a number gives one session.
        const int conexoes = qMax(1, Arg(args, "--conexoes", QStringLiteral("3")).toInt());
        TReportParams p;
        p.DataInicial = QDate::fromString(Arg(args, "--inicio", QStringLiteral("2024-12-01")), Qt::ISODate);
        p.DataFinal = QDate::fromString(Arg(args, "--fim", QStringLiteral("2024-12-31")), Qt::ISODate);
        p.CNPJ = Arg(args, "--cnpj", QString());
        p.UFSigla = Arg(args, "--uf", QString()).toUpper();
        p.Conexoes = conexoes;
        // Without --cnpj, both the CNPJ and the UF come from the company and state with the most
        // tickets in the period, replacing any --uf.
        if (p.CNPJ.isEmpty())
            LargestCompanyState(c, p.DataInicial, p.DataFinal, p.CNPJ, p.UFSigla);
        // The check gets the same period, company, state and session count as the report, so the
        // two timings compare like for like.
        TConferenciaParams cp;
        cp.DataInicial = p.DataInicial;
        cp.DataFinal = p.DataFinal;
        cp.CNPJ = p.CNPJ;
        cp.UFSigla = p.UFSigla;
        cp.Conexoes = conexoes;
        std::printf("month's check and report by emission date, %s to %s, CNPJ %s, UF %s, %d sessions\n",
                    qPrintable(p.DataInicial.toString(Qt::ISODate)), qPrintable(p.DataFinal.toString(Qt::ISODate)),
                    qPrintable(p.CNPJ), qPrintable(p.UFSigla), conexoes);

        // One timestamp serves every run, so the check's results do not change from one run to the
        // next with the clock.
        const QDateTime agora = QDateTime::currentDateTime();
        TKvClientDataSet cds;
        TReportTotals totals;
        QList<TAchado> achados;
        { // untimed: warms the server and the page cache
            TKvQuery q(&c);
            totals = RunByEmissionDate(q, p, cds, UserFeedback());
            achados = RunConferencia(c, cp, agora);
        }
        // Each best starts at the largest double and keeps its own minimum, so the best CPU time
        // may come from a different run than the best wall time.
        const double kMax = std::numeric_limits<double>::max();
        double bestReport = kMax, bestCheck = kMax, cpuReport = kMax, cpuCheck = kMax, srvReport = kMax,
               srvCheck = kMax;
        for (int r = 0; r < bench.runs; ++r) {
            QElapsedTimer t;
            t.start();
            // CPU and server CPU are read before and after each part, and the differences are that
            // part's cost.
            double cpu0 = CpuMs(), srv0 = ServerCpuMs();
            {
                TKvQuery q(&c);
                totals = RunByEmissionDate(q, p, cds, UserFeedback());
            }
            const double report = Ms(t), reportCpu = CpuMs() - cpu0, reportSrv = ServerCpuMs() - srv0;
            t.restart();
            cpu0 = CpuMs();
            srv0 = ServerCpuMs();
            achados = RunConferencia(c, cp, agora);
            const double check = Ms(t), checkCpu = CpuMs() - cpu0, checkSrv = ServerCpuMs() - srv0;
            std::printf("  run %d: report %.1f ms (CPU %.0f, server CPU %.0f), check %.1f ms (CPU %.0f, server CPU "
                        "%.0f)\n",
                        r + 1, report, reportCpu, reportSrv, check, checkCpu, checkSrv);
            bestReport = std::min(bestReport, report);
            bestCheck = std::min(bestCheck, check);
            cpuReport = std::min(cpuReport, reportCpu);
            cpuCheck = std::min(cpuCheck, checkCpu);
            srvReport = std::min(srvReport, reportSrv);
            srvCheck = std::min(srvCheck, checkSrv);
        }
        // Findings from the last run are counted by check name; the std::map prints them sorted by
        // name.
        std::map<QString, int> porVerificacao;
        for (const TAchado &a : achados)
            ++porVerificacao[VerificacaoNome(a.Verificacao)];
        std::printf("  report rows %lld; findings %lld\n", totals.Quantidade, qint64(achados.size()));
        for (const auto &[nome, n] : porVerificacao)
            std::printf("    %s: %d\n", qPrintable(nome), n);
        PrintLine("report by emission date (best)", bestReport);
        PrintLine("  its own CPU (best)", cpuReport);
        PrintLine("month's check (best)", bestCheck);
        PrintLine("  its own CPU (best)", cpuCheck);
        // A negative server CPU value skips both server lines.
        if (srvReport >= 0) {
            PrintLine("server CPU, report (best)", srvReport);
            PrintLine("server CPU, check (best)", srvCheck);
        }
        PrintRatio("check / report (<= 2)", bestCheck, bestReport);
        // Report 400 ms and check 750 ms give status 0 (750 ≤ 800); a check of 850 ms gives 1.
        return bestCheck <= 2 * bestReport ? 0 : 1;
    } catch (const Exception &e) {
        // Errors of the program's own exception type print their message and give status 1.
        std::fprintf(stderr, "bench_conferencia: %s\n", qPrintable(e.Message()));
        return 1;
    }
}
