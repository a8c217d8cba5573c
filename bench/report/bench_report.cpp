// The report by emission date of one company's month, from the first statement to the totals,
// against the mariadb client reading the same five statements into /dev/null in the same run;
// then the all-rows copy of a million-row result.
//
//   bench_report [--inicio 2024-12-01] [--fim 2024-12-31] [--cnpj C --uf UF] [--runs 3]
//                [--rows 1000000]
//
// Needs TARPON_TEST_DB_* (a sandbox loaded with, say, 100,000 tickets) and the mariadb client.
// Without --cnpj the company and state with the most tickets emitted in the period are taken.
#include "db/BenchCommon.h"

#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"
#include "report/ReportSql.h"
#include "util/Exceptions.h"
#include "util/UserFeedback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <limits>
#include <sys/resource.h>

namespace {

QString Arg(const QStringList &args, const char *name, const QString &fallback)
{
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// User and system time of this process, in milliseconds: the report's own share of a run
// whose wall time is mostly the server's.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The statement as the client gets it: the parameters written as literals.
QString WithLiterals(QString sql, const TReportParams &p)
{
    const auto lit = [](const QString &v) { return v.isEmpty() ? QStringLiteral("NULL") : u'\'' + v + u'\''; };
    // Longest names first: :UFSigla_RO before :UFSigla.
    sql.replace(QStringLiteral(":UFSigla_RO"), lit(p.ConsiderarEstadualRO ? QStringLiteral("RO") : QString()));
    sql.replace(QStringLiteral(":UFSigla"), lit(p.UFSigla));
    sql.replace(QStringLiteral(":CNPJ"), lit(p.CNPJ));
    sql.replace(QStringLiteral(":AgenciaEmitenteCodigo"), lit(p.AgenciaCodigo));
    sql.replace(QStringLiteral(":CSTBPe"), lit(p.CSTBPe));
    return sql;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const TBenchArgs bench = ReadBenchArgs(args, 1000000);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString host = qEnvironmentVariable("TARPON_TEST_DB_HOST");
    if (host.isEmpty()) {
        std::fprintf(stderr, "bench_report: TARPON_TEST_DB_* not set\n");
        return 2;
    }
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty()) {
        std::fprintf(stderr, "bench_report: the mariadb client is not installed\n");
        return 2;
    }
    try {
        TKvZConnection c;
        c.SetHostName(host);
        c.SetPort(qEnvironmentVariableIntValue("TARPON_TEST_DB_PORT"));
        c.SetDatabase(qEnvironmentVariable("TARPON_TEST_DB_NAME"));
        c.SetUser(qEnvironmentVariable("TARPON_TEST_DB_USER"));
        c.SetPassword(qEnvironmentVariable("TARPON_TEST_DB_PASSWORD"));
        c.SetReadOnly(true);
        c.Connect();

        TReportParams p;
        p.DataInicial = QDate::fromString(Arg(args, "--inicio", QStringLiteral("2024-12-01")), Qt::ISODate);
        p.DataFinal = QDate::fromString(Arg(args, "--fim", QStringLiteral("2024-12-31")), Qt::ISODate);
        p.CNPJ = Arg(args, "--cnpj", QString());
        p.UFSigla = Arg(args, "--uf", QString()).toUpper();
        if (p.CNPJ.isEmpty()) {
            TKvQuery q(&c);
            q.SetSQL(QStringLiteral("SELECT LPAD(ChaveAcesso.CNPJ, 14, '0') AS CNPJ, UF.Sigla, COUNT(*) AS N FROM BPe.BPe "
                                    "JOIN BPe.ChaveAcesso ON ChaveAcesso.Id = BPe.ChaveAcesso_Id "
                                    "JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF "
                                    "WHERE BPe.DataHoraEmissao BETWEEN :I AND :F GROUP BY 1, 2 ORDER BY 3 DESC LIMIT 1"));
            q.ParamByName(QStringLiteral("I")).SetAsDate(p.DataInicial);
            q.ParamByName(QStringLiteral("F")).SetAsDateTime(p.DataFinal.endOfDay());
            q.Open();
            p.CNPJ = q.FieldByName(QStringLiteral("CNPJ")).AsString();
            p.UFSigla = q.FieldByName(QStringLiteral("Sigla")).AsString();
        }
        std::printf("report by emission date, %s to %s, CNPJ %s, UF %s\n", qPrintable(p.DataInicial.toString(Qt::ISODate)),
                    qPrintable(p.DataFinal.toString(Qt::ISODate)), qPrintable(p.CNPJ), qPrintable(p.UFSigla));

        QStringList statements;
        for (const QString &s : SqlRelatorioPorEmissao(p.DataInicial, p.DataFinal))
            statements << WithLiterals(s, p);
        const QString script = statements.join(QStringLiteral(";\n")) + u';';
        const auto runClient = [&] {
            QProcess proc;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("TARPON_TEST_DB_PASSWORD"));
            proc.setProcessEnvironment(env);
            proc.setStandardOutputFile(QProcess::nullDevice());
            proc.start(client, {"--no-defaults", "-h", host, "-P", qEnvironmentVariable("TARPON_TEST_DB_PORT"), "-u",
                                qEnvironmentVariable("TARPON_TEST_DB_USER"), "--default-character-set=utf8mb4", "--batch",
                                qEnvironmentVariable("TARPON_TEST_DB_NAME"), "-e", script});
            proc.waitForFinished(-1);
            if (proc.exitCode() != 0)
                RaiseError(QStringLiteral("mariadb: ") + QString::fromUtf8(proc.readAllStandardError()));
        };

        TKvClientDataSet cds;
        TReportTotals totals;
        {
            TKvQuery q(&c); // untimed: warms the server
            totals = RunByEmissionDate(q, p, cds, UserFeedback());
            runClient();
        }
        double bestRun = std::numeric_limits<double>::max(), bestClient = bestRun, bestCpu = bestRun;
        for (int r = 0; r < bench.runs; ++r) {
            QElapsedTimer t;
            t.start();
            runClient();
            const double client = Ms(t);
            t.restart();
            const double cpu0 = CpuMs();
            TKvQuery q(&c);
            totals = RunByEmissionDate(q, p, cds, UserFeedback());
            const double run = Ms(t);
            const double cpu = CpuMs() - cpu0;
            std::printf("  run %d: client %.1f ms, report %.1f ms (its own CPU %.1f ms)\n", r + 1, client, run, cpu);
            bestClient = std::min(bestClient, client);
            bestRun = std::min(bestRun, run);
            bestCpu = std::min(bestCpu, cpu);
        }
        std::printf("  rows %lld, total contábil %s\n", totals.Quantidade,
                    qPrintable(KvFormatAmount(QStringLiteral("#,##0.00"), totals.ValorContabil)));
        PrintLine("mariadb client, five statements (best)", bestClient);
        PrintLine("RunByEmissionDate to the totals (best)", bestRun);
        PrintLine("  of which the report's own CPU (best)", bestCpu);
        PrintRatio("report / mariadb client (target <= 1.2)", bestRun, bestClient);

        // A million rows: the report's rows appended again and again.
        const qint64 source = cds.RecordCount();
        TKvClientDataSet big;
        CreateResultDataSet(big);
        QElapsedTimer t;
        t.start();
        while (big.RecordCount() + source <= bench.rows)
            big.AppendDataSet(cds);
        for (cds.First(); !cds.Eof() && big.RecordCount() < bench.rows; cds.Next()) {
            big.Append();
            for (int f = 0; f < cds.FieldCount(); ++f)
                if (!cds.Fields(f).IsNull())
                    big.Fields(f).SetValue(cds.Fields(f).Value());
            big.Post();
        }
        std::printf("\n%lld rows (the %lld above, repeated)\n", big.RecordCount(), source);
        PrintLine("filled in", Ms(t));
        qsizetype chars = 0;
        const double copy = MedianMs(bench.runs, [&] {
            const TDataSetReportTable table(big);
            chars = CopyAllText(table).size();
        });
        std::printf("  copy text: %lld characters\n", qint64(chars));
        PrintLine("\"Copiar todos os registros\" text (median)", copy);
        return bestRun <= 1.2 * bestClient ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_report: %s\n", qPrintable(e.Message()));
        return 1;
    }
}
