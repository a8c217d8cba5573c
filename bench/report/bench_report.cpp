// The report by emission date of one company's month, from the first statement to the totals,
// read one statement after the other and with the statements read at once on --conexoes
// sessions, against the mariadb client reading the same five statements one after the other
// into /dev/null in the same run; then the all-rows copy of a million-row result.
//
//   bench_report [--inicio 2024-12-01] [--fim 2024-12-31] [--cnpj C --uf UF] [--runs 3]
//                [--rows 1000000] [--conexoes 3]
//
// Needs TARPON_TEST_DB_* (a sandbox loaded with, say, 100,000 tickets) and the mariadb client.
// Without --cnpj the company and state with the most tickets emitted in the period are taken.
#include "db/BenchCommon.h"
#include "db/BenchServer.h"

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
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>
#include <limits>

namespace {

// The statement as the client gets it: the parameters written as literals.
QString WithLiterals(QString sql, const TReportParams &p)
{
    // An empty value becomes the word NULL; any other value is put between single quotes just as
    // it is, so the client sees the same filter the program binds.
    const auto lit = [](const QString &v) { return v.isEmpty() ? QStringLiteral("NULL") : u'\'' + v + u'\''; };
    // Longest names first: UFSigla_RO before UFSigla; the filters are macros (&) in the text.
    for (const QChar m : {u':', u'&'}) {
        // The RO filter gets the literal RO only when ConsiderarEstadualRO is set and NULL
        // otherwise; both the ':' and the '&' spelling of each name are replaced, since the loop
        // runs once per prefix.
        sql.replace(m + QStringLiteral("UFSigla_RO"), lit(p.ConsiderarEstadualRO ? QStringLiteral("RO") : QString()));
        sql.replace(m + QStringLiteral("UFSigla"), lit(p.UFSigla));
        sql.replace(m + QStringLiteral("CNPJ"), lit(p.CNPJ));
        sql.replace(m + QStringLiteral("AgenciaEmitenteCodigo"), lit(p.AgenciaCodigo));
        sql.replace(m + QStringLiteral("CSTBPe"), lit(p.CSTBPe));
    }
    return sql;
}

// The statement as the program sends it, prepared with its parameters bound, for the client:
// SET of the values, PREPARE of the text with "?" and EXECUTE USING the values.
QString Prepared(const QString &sql, const TReportParams &p)
{
    // The trailing \b keeps :UFSigla from matching the front of :UFSigla_RO, because '_' is a word
    // character, so each occurrence is taken whole whichever form the text uses.
    static const QRegularExpression names(
        QStringLiteral("[:&](UFSigla_RO|UFSigla|CNPJ|AgenciaEmitenteCodigo|CSTBPe)\\b"));
    const QMap<QString, QString> values = {
        {QStringLiteral("CNPJ"), p.CNPJ},
        {QStringLiteral("UFSigla"), p.UFSigla},
        {QStringLiteral("AgenciaEmitenteCodigo"), p.AgenciaCodigo},
        {QStringLiteral("CSTBPe"), p.CSTBPe},
        {QStringLiteral("UFSigla_RO"), p.ConsiderarEstadualRO ? QStringLiteral("RO") : QString()},
    };
    // sets holds one SET per occurrence, text becomes the statement with '?' marks, and vars lists
    // the user variables in the order the marks appear.
    QString sets, text = sql, vars;
    int n = 0;
    // Every occurrence gets its own variable in text order, so a name used twice is bound twice:
    // ":CNPJ ... :UFSigla ... :CNPJ" gives @p0 and @p2 set to the CNPJ, @p1 to the state, and vars
    // "@p0, @p1, @p2".
    for (auto it = names.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QString v = values.value(name);
        sets += QStringLiteral("SET @p%1 = %2; ").arg(n).arg(v.isEmpty() ? QStringLiteral("NULL") : u'\'' + v + u'\'');
        vars += (n ? QStringLiteral(", @p") : QStringLiteral("@p")) + QString::number(n);
        ++n;
    }
    // The same pattern turns each name into '?', so the marks match the variables one for one and
    // in the same order.
    text.replace(names, QStringLiteral("?"));
    // Backslashes are doubled before quotes are escaped: the text goes inside the single-quoted
    // literal of PREPARE, and escaping quotes first would have this step double the backslash put
    // before each quote.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\'', QStringLiteral("\\'"));
    // The whole script runs in one client call, for example "SET @p0 = 'X'; PREPARE st FROM
    // '...?...'; EXECUTE st USING @p0;".
    return sets + QStringLiteral("PREPARE st FROM '") + text + QStringLiteral("'; EXECUTE st USING ") + vars + u';';
}

// Notes when each statement of a run ended: the run updates its wait notice after each one.
class TStatementClock final : public TUserFeedback {
public:
    // Each entry is the elapsed time at one Update call; statement i took Ends[i] minus Ends[i -
    // 1], and the first one took Ends[0].
    std::vector<double> Ends; // ms since the notice went up
    std::unique_ptr<TWaitNotice> ShowWait(const QString &) override
    {
        // Cleared on every ShowWait, so after a run Ends holds only that run's times.
        Ends.clear();
        m_clock.start();
        return std::make_unique<TWait>(*this);
    }
    // Progress is handed to the default feedback; only the wait notice is timed.
    std::unique_ptr<TProgressNotice> CreateProgress() override { return UserFeedback().CreateProgress(); }

private:
    class TWait final : public TWaitNotice {
    public:
        explicit TWait(TStatementClock &c) : m_c(c) {}
        void SetMsg(const QString &) override {}
        // The run calls Update after each statement, so each call marks one statement's end.
        void Update() override { m_c.Ends.push_back(Ms(m_c.m_clock)); }

    private:
        // Held by reference: the notice must not be used after the clock that made it is gone.
        TStatementClock &m_c;
    };
    QElapsedTimer m_clock;
};

} // namespace

// Exits with 2 when the sandbox variables or the mariadb client are missing, 1 on any error or a
// missed target, and 0 only when both targets checked at the end are met.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const TBenchArgs bench = ReadBenchArgs(args, 1000000);
    // Sets the default locale to Brazilian Portuguese before any amount or date is formatted for
    // output.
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
        ConnectToSandbox(c);

        // At least two sessions: a missing or unreadable value gives 0 from toInt and so 2.
        const int conexoes = qMax(2, Arg(args, "--conexoes", QStringLiteral("3")).toInt());
        TReportParams p;
        p.DataInicial = QDate::fromString(Arg(args, "--inicio", QStringLiteral("2024-12-01")), Qt::ISODate);
        p.DataFinal = QDate::fromString(Arg(args, "--fim", QStringLiteral("2024-12-31")), Qt::ISODate);
        p.CNPJ = Arg(args, "--cnpj", QString());
        p.UFSigla = Arg(args, "--uf", QString()).toUpper();
        // LargestCompanyState fills both CNPJ and UFSigla, so a --uf given without --cnpj is
        // replaced too.
        if (p.CNPJ.isEmpty())
            LargestCompanyState(c, p.DataInicial, p.DataFinal, p.CNPJ, p.UFSigla);
        std::printf("report by emission date, %s to %s, CNPJ %s, UF %s\n",
                    qPrintable(p.DataInicial.toString(Qt::ISODate)), qPrintable(p.DataFinal.toString(Qt::ISODate)),
                    qPrintable(p.CNPJ), qPrintable(p.UFSigla));

        QStringList statements, prepared;
        // Each statement is kept in two client forms at the same index: with literals, and
        // prepared with bound variables.
        for (const QString &s : SqlRelatorioPorEmissao(p.DataInicial, p.DataFinal)) {
            statements << WithLiterals(s, p);
            prepared << Prepared(s, p);
        }
        // The password goes through MYSQL_PWD, not the argument list; --no-defaults keeps option
        // files out, and the output goes to the null device, so the time covers the server's work
        // and the client's reading only.
        const auto runClient = [&](const QString &script) {
            QProcess proc;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("TARPON_TEST_DB_PASSWORD"));
            proc.setProcessEnvironment(env);
            proc.setStandardOutputFile(QProcess::nullDevice());
            proc.start(client, {"--no-defaults", "-h", host, "-P", qEnvironmentVariable("TARPON_TEST_DB_PORT"), "-u",
                                qEnvironmentVariable("TARPON_TEST_DB_USER"), "--default-character-set=utf8mb4",
                                "--batch", qEnvironmentVariable("TARPON_TEST_DB_NAME"), "-e", script});
            // Waits with no time limit; a nonzero exit turns the client's error text into an
            // exception.
            proc.waitForFinished(-1);
            if (proc.exitCode() != 0)
                RaiseError(QStringLiteral("mariadb: ") + QString::fromUtf8(proc.readAllStandardError()));
        };

        TKvClientDataSet cds;
        TReportTotals totals;
        {
            TKvQuery q(&c); // untimed: warms the server
            totals = RunByEmissionDate(q, p, cds, UserFeedback());
            // Both client forms also run once in this untimed pass, before any timing starts.
            for (const QString &st : statements)
                runClient(st);
            for (const QString &st : prepared)
                runClient(st);
        }
        // Each side's best of the runs as a whole, and summed over each statement's best: the
        // server's times vary with the machine's load, and a statement's best is its cost.
        const double kMax = std::numeric_limits<double>::max();
        // Every best starts at the largest double, so the first run's value always replaces it.
        double bestRun = kMax, bestClient = kMax, bestCpu = kMax, bestParallel = kMax;
        double serverSerial = kMax, serverParallel = kMax;
        // Today's way before this one: the server reads every value out of the messages.
        double bestOld = kMax, bestOldParallel = kMax, serverOld = kMax, serverOldParallel = kMax;
        // One best per statement and per side, indexed like statements, so each statement's costs
        // are summed later.
        std::vector<double> clientBest(statements.size(), kMax), reportBest(statements.size(), kMax),
            preparedBest(statements.size(), kMax);
        // Only the serial run of each pass gets the clock; the other runs report to the default
        // feedback.
        TStatementClock clock;
        TReportParams parallel = p;
        parallel.Conexoes = conexoes;
        // Each pass times, in this order, the client per statement in both forms, the serial
        // report, the report on several sessions, and the server-reading way serially and on
        // several sessions.
        for (int r = 0; r < bench.runs; ++r) {
            double client = 0;
            for (qsizetype i = 0; i < statements.size(); ++i) {
                QElapsedTimer t;
                t.start();
                runClient(statements.at(i));
                const double ms = Ms(t);
                client += ms;
                clientBest[size_t(i)] = std::min(clientBest[size_t(i)], ms);
                t.restart();
                runClient(prepared.at(i));
                preparedBest[size_t(i)] = std::min(preparedBest[size_t(i)], Ms(t));
            }
            QElapsedTimer t;
            t.start();
            // CpuMs measures this process and ServerCpuMs the server, both read before and after
            // the run to get the run's share.
            const double cpu0 = CpuMs();
            double server0 = ServerCpuMs();
            {
                TKvQuery q(&c);
                totals = RunByEmissionDate(q, p, cds, clock);
            }
            const double run = Ms(t);
            const double cpu = CpuMs() - cpu0;
            const double server = ServerCpuMs() - server0;
            // Per statement time is the gap between ends: Ends {120, 300, 310} gives 120, 180 and
            // 10 ms; the loop stops at the shorter of the two sizes.
            for (size_t i = 0; i < clock.Ends.size() && i < reportBest.size(); ++i)
                reportBest[i] = std::min(reportBest[i], clock.Ends[i] - (i == 0 ? 0.0 : clock.Ends[i - 1]));

            // Taken before the parallel run refills cds, which all runs share, so the later
            // results can be compared with this text.
            const QString serialText = CopyAllText(TDataSetReportTable(cds));
            t.restart();
            server0 = ServerCpuMs();
            TReportTotals parallelTotals;
            {
                TKvQuery q(&c);
                parallelTotals = RunByEmissionDate(q, parallel, cds, UserFeedback());
            }
            const double par = Ms(t);
            const double serverPar = ServerCpuMs() - server0;
            // The parallel result must match exactly, rows in the same order, or the pass stops
            // with an error.
            if (parallelTotals.Quantidade != totals.Quantidade || parallelTotals.ValorContabil != totals.ValorContabil
                || CopyAllText(TDataSetReportTable(cds)) != serialText)
                RaiseError(QStringLiteral("the statements read at once gave another result"));
            // Runs the report with TValoresDaMensagem::Servidor, keeps the lowest time and server
            // CPU through the two references, and returns this pass's pair for the printed line.
            const auto oldWay = [&](const TReportParams &params, double &best, double &serverBest) {
                QElapsedTimer w;
                w.start();
                const double s0 = ServerCpuMs();
                TReportTotals oldTotals;
                {
                    TKvQuery q(&c);
                    oldTotals = RunByEmissionDate(q, params, cds, UserFeedback(), TValoresDaMensagem::Servidor);
                }
                const double ms = Ms(w);
                const double cpuServer = ServerCpuMs() - s0;
                // The same rows; their order may differ: the issuing system's statement of the
                // replacements outside the month keeps a message in its derived table, which the
                // server keeps on disk and reads back in another order than it wrote.
                const auto sorted = [](const QString &text) {
                    // Splitting on CRLF and sorting the lines makes the comparison ignore row
                    // order while still requiring the same rows.
                    QStringList lines = text.split(QStringLiteral("\r\n"));
                    lines.sort();
                    return lines;
                };
                if (oldTotals.Quantidade != totals.Quantidade || oldTotals.ValorContabil != totals.ValorContabil
                    || sorted(CopyAllText(TDataSetReportTable(cds))) != sorted(serialText)) {
                    // On a mismatch both texts are written out for comparison before the error is
                    // raised.
                    QFile a(QStringLiteral("/tmp/bench_report_server.txt")),
                        b(QStringLiteral("/tmp/bench_report_program.txt"));
                    if (a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly)) {
                        a.write(CopyAllText(TDataSetReportTable(cds)).toUtf8());
                        b.write(serialText.toUtf8());
                    }
                    RaiseError(
                        QStringLiteral("the server reading the messages gave other rows (/tmp/bench_report_*.txt)"));
                }
                best = std::min(best, ms);
                serverBest = std::min(serverBest, cpuServer);
                return std::pair{ms, cpuServer};
            };
            // Called once serially and once with the session count, each filling its own bests.
            const auto [oldMs, oldCpu] = oldWay(p, bestOld, serverOld);
            const auto [oldParMs, oldParCpu] = oldWay(parallel, bestOldParallel, serverOldParallel);
            std::printf("  run %d: client %.1f ms, report %.1f ms (its own CPU %.1f ms), at once on %d sessions "
                        "%.1f ms; server CPU %.0f / %.0f ms; the server reading the messages: %.1f ms / %.1f ms "
                        "at once, server CPU %.0f / %.0f ms\n",
                        r + 1, client, run, cpu, conexoes, par, server, serverPar, oldMs, oldParMs, oldCpu, oldParCpu);
            // Bests are kept per run as a whole, apart from the per-statement bests above.
            bestClient = std::min(bestClient, client);
            bestRun = std::min(bestRun, run);
            bestCpu = std::min(bestCpu, cpu);
            bestParallel = std::min(bestParallel, par);
            serverSerial = std::min(serverSerial, server);
            serverParallel = std::min(serverParallel, serverPar);
        }
        // Summing each statement's best builds a run no single pass may have had, which is the
        // cost compared with the client.
        double sumClient = 0, sumReport = 0, sumPrepared = 0;
        for (size_t i = 0; i < clientBest.size(); ++i) {
            std::printf("  statement %zu: client %.1f ms, client prepared %.1f ms, report %.1f ms (bests)\n", i + 1,
                        clientBest[i], preparedBest[i], reportBest[i]);
            sumClient += clientBest[i];
            sumPrepared += preparedBest[i];
            sumReport += reportBest[i];
        }
        std::printf("  rows %lld, total contábil %s\n", totals.Quantidade,
                    qPrintable(KvFormatAmount(QStringLiteral("#,##0.00"), totals.ValorContabil)));
        PrintLine("mariadb client, five statements one after the other (best)", bestClient);
        PrintLine("RunByEmissionDate to the totals, one after the other (best)", bestRun);
        PrintLine("  of which the report's own CPU (best)", bestCpu);
        PrintLine(qPrintable(QStringLiteral("RunByEmissionDate, at once on %1 sessions (best)").arg(conexoes)),
                  bestParallel);
        PrintLine("server reading the messages, one after the other (best)", bestOld);
        PrintLine(
            qPrintable(QStringLiteral("server reading the messages, at once on %1 sessions (best)").arg(conexoes)),
            bestOldParallel);
        // The server CPU lines and their ratio are printed only when both bests are non-negative.
        if (serverSerial >= 0 && serverParallel >= 0) {
            PrintLine("server CPU, one after the other (best)", serverSerial);
            PrintLine("server CPU, at once (best)", serverParallel);
            PrintLine("server CPU, the server reading the messages (best)", serverOld);
            PrintLine("server CPU, the same at once (best)", serverOldParallel);
            PrintRatio("server CPU at once / the server reading the messages (<= 0.6)", serverParallel,
                       serverOldParallel);
        }
        PrintRatio("report / mariadb client, whole runs", bestRun, bestClient);
        // This 1.2 ratio is one of the two targets that decide the exit code.
        PrintRatio("report / client, statements' bests (<= 1.2)", sumReport, sumClient);
        PrintRatio("report / client prepared, statements' bests", sumReport, sumPrepared);
        // The second target: the report on several sessions must take at most 0.6 of the client's
        // best whole run.
        PrintRatio("report at once / mariadb client (<= 0.6; 0.45 at 100,000 tickets)", bestParallel, bestClient);
        PrintRatio("the server reading the messages at once / mariadb client", bestOldParallel, bestClient);
        PrintRatio("report at once / report one after the other", bestParallel, bestRun);

        // A million rows: the report's rows appended again and again.
        const qint64 source = cds.RecordCount();
        // Whole copies of the report are appended while one more still fits: with 120,000 rows and
        // a target of 1,000,000, eight copies give 960,000, since a ninth would give 1,080,000.
        TKvClientDataSet big;
        CreateResultDataSet(big);
        QElapsedTimer t;
        t.start();
        while (big.RecordCount() + source <= bench.rows)
            big.AppendDataSet(cds);
        // The remainder is filled row by row from the start of cds, here 40,000 rows, so the count
        // ends at exactly the target.
        for (cds.First(); !cds.Eof() && big.RecordCount() < bench.rows; cds.Next()) {
            big.Append();
            // Null fields are skipped, so they stay null in the new record.
            for (int f = 0; f < cds.FieldCount(); ++f)
                if (!cds.Fields(f).IsNull())
                    big.Fields(f).SetValue(cds.Fields(f).Value());
            big.Post();
        }
        std::printf("\n%lld rows (the %lld above, repeated)\n", big.RecordCount(), source);
        PrintLine("filled in", Ms(t));
        qsizetype chars = 0;
        // The copy is timed on the whole table, and the character count of the last run is kept
        // for the printed size.
        const double copy = MedianMs(bench.runs, [&] {
            const TDataSetReportTable table(big);
            chars = CopyAllText(table).size();
        });
        std::printf("  copy text: %lld characters\n", qint64(chars));
        PrintLine("\"Copiar todos os registros\" text (median)", copy);
        // Uses the same two targets printed above.
        return sumReport <= 1.2 * sumClient && bestParallel <= 0.6 * bestClient ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_report: %s\n", qPrintable(e.Message()));
        return 1;
    }
}
