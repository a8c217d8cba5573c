// Fetching a report-sized result (34 columns, 100,000 rows by default) into TKvClientDataSet,
// against the `mariadb` command-line client and a bare C API fetch loop reading the same
// statement in the same run.
//
//   bench_db_fetch [--rows N] [--runs R]
//
// Needs a sandbox (scripts/mariadb-sandbox) and its TARPON_TEST_DB_* variables; the table is
// built once in the schema tarpon_test_bench with the fixture account and read back in a
// read-only session.
#include "BenchCommon.h"

#include "db/KvClientDataSet.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <mysql.h>

#include <cstdio>

namespace {

// The admin account, used both to build the table and, read-only, for every timed read.
struct TEnv {
    QString host, user, password;
    int port = 0;
};

// An unset variable gives an empty string or port 0; main refuses to run with an empty host or
// user.
TEnv Env()
{
    TEnv e;
    e.host = qEnvironmentVariable("TARPON_TEST_DB_HOST");
    e.port = qEnvironmentVariableIntValue("TARPON_TEST_DB_PORT");
    e.user = qEnvironmentVariable("TARPON_TEST_DB_ADMIN_USER");
    e.password = qEnvironmentVariable("TARPON_TEST_DB_ADMIN_PASSWORD");
    return e;
}

// Every connection points at tarpon_test_bench; only readOnly tells the building session from the
// reading one.
void Configure(TKvZConnection &c, const TEnv &e, bool readOnly)
{
    c.SetHostName(e.host);
    c.SetPort(e.port);
    c.SetUser(e.user);
    c.SetPassword(e.password);
    c.SetDatabase(QStringLiteral("tarpon_test_bench"));
    c.SetReadOnly(readOnly);
}

// The shape of the report's result: keys and codes, names, dates, amounts and flags.
const char kCreate[] =
    "CREATE TABLE %1 ("
    " Id INT PRIMARY KEY, ChaveAcesso CHAR(44), CNPJ VARCHAR(14), UF CHAR(2), Situacao VARCHAR(20),"
    " DataHoraEmissao DATETIME, DataHoraEmbarque DATETIME, Numero INT, Serie INT, Origem VARCHAR(60),"
    " Destino VARCHAR(60), Agencia VARCHAR(20), Poltrona INT, ValorTarifa DECIMAL(12,2),"
    " ValorPedagio DECIMAL(12,2), ValorTaxaEmbarque DECIMAL(12,2), ValorSeguro DECIMAL(12,2),"
    " ValorOutros DECIMAL(12,2), ValorDesconto DECIMAL(12,2), ValorTotal DECIMAL(12,2),"
    " BaseCalculo DECIMAL(12,2), AliquotaICMS DECIMAL(5,2), ValorICMS DECIMAL(12,2), TipoDesconto VARCHAR(30),"
    " CST CHAR(2), CFOP CHAR(4), Classificacao VARCHAR(30), DataEvento DATETIME, MesEvento VARCHAR(20),"
    " Passageiro VARCHAR(60), Documento VARCHAR(20), Linha VARCHAR(30), Empresa VARCHAR(60),"
    " Percentual DOUBLE)";

// Row n of the MariaDB sequence table seq_1_to_N gives Id n, so Ids run 1 to N; every seventh row,
// as row 7, gets a discount of 10 and TipoDesconto IDOSO, the others a discount of 0 and NULL.
const char kFill[] = "INSERT INTO %1 SELECT seq, CONCAT('3524121234567800019563001', LPAD(seq, 19, '0')),"
                     " '12345678000195', 'SP', ELT(1 + seq % 5, 'AUTORIZADO', 'SUBSTITUIDO', 'NAO_EMBARQUE',"
                     " 'ALTERACAO_POLTRONA', 'CANCELADO'), '2024-12-01' + INTERVAL seq MINUTE,"
                     " '2024-12-02' + INTERVAL seq MINUTE, seq, 1 + seq % 3, CONCAT('SÃO PAULO - TERMINAL ', seq % 97),"
                     " CONCAT('CAMPINAS - RODOVIÁRIA ', seq % 89), CONCAT('AG', seq % 400), 1 + seq % 46,"
                     " 50 + (seq % 1000) / 10, 3.5, 5.25, 0.80, 0, IF(seq % 7 = 0, 10, 0), 59.55 + (seq % 1000) / 10,"
                     " 59.55 + (seq % 1000) / 10, 12, 7.15, IF(seq % 7 = 0, 'IDOSO', NULL), '00', '5357',"
                     " IF(seq % 11 = 0, 'FORA DO MÊS', 'DENTRO DO MÊS'), IF(seq % 5 = 4, '2024-12-20 10:00:00', NULL),"
                     " IF(seq % 5 = 4, 'DEZEMBRO', NULL), CONCAT('PASSAGEIRO NÚMERO ', seq), LPAD(seq * 7, 11, '0'),"
                     " CONCAT('LINHA ', seq % 30), 'EMPRESA DE ÔNIBUS EXEMPLO LTDA', seq / 3.0"
                     " FROM seq_1_to_%2";

// The table's name carries its row count, so each size gets its own table; an existing table with
// exactly `rows` rows is reused, anything else is dropped and built again.
void EnsureTable(const TEnv &e, const QString &table, qint64 rows)
{
    TKvZConnection c;
    Configure(c, e, false);
    // No database is set yet because tarpon_test_bench may not exist until the next statement
    // creates it.
    c.SetDatabase(QString());
    c.Connect();
    c.ExecuteDirect(QStringLiteral("CREATE DATABASE IF NOT EXISTS tarpon_test_bench"));
    c.ExecuteDirect(QStringLiteral("USE tarpon_test_bench"));
    TKvQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                            "'tarpon_test_bench' AND TABLE_NAME = :T"));
    q.ParamByName(QStringLiteral("T")).SetAsString(table);
    q.Open();
    // One match in information_schema means the table exists, and only then are its rows counted.
    if (q.Fields(0).AsInteger() == 1) {
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.Open();
        if (q.Fields(0).AsInteger() == rows)
            return;
    }
    std::printf("building %s (%lld rows)...\n", qPrintable(table), rows);
    c.ExecuteDirect(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    c.ExecuteDirect(QString::fromLatin1(kCreate).arg(table));
    // %1 is the table and %2 the row count, which picks the sequence table seq_1_to_N that feeds
    // the insert.
    c.ExecuteDirect(QString::fromUtf8(kFill).arg(table).arg(rows));
}

// The command-line client: batch mode, rows streamed as they come, output thrown away.
void RunClient(const TEnv &e, const QString &defaultsFile, const QString &sql)
{
    // Any failure to finish or a nonzero exit code prints the client's error output and ends the
    // whole benchmark with 1, since there is no baseline without it.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--defaults-file=") + defaultsFile, QStringLiteral("--batch"), QStringLiteral("--quick"),
             QStringLiteral("--skip-column-names"), QStringLiteral("--default-character-set=utf8mb4"),
             QStringLiteral("--host=") + e.host, QStringLiteral("--port=") + QString::number(e.port),
             QStringLiteral("--user=") + e.user, QStringLiteral("tarpon_test_bench"), QStringLiteral("-e"), sql});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "mariadb client failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
}

// The least any client must do: the rows in text form, each value touched once.
qint64 RunRawLoop(TKvZConnection &c, const QByteArray &sql)
{
    // Uses the connection's own handle, so the loop shares the session of the timed data set runs;
    // mysql_use_result streams rows from the server instead of storing the whole result first.
    MYSQL *m = c.Handle();
    if (mysql_real_query(m, sql.constData(), (unsigned long)sql.size()) != 0)
        c.RaiseLastError();
    MYSQL_RES *res = mysql_use_result(m);
    if (!res)
        c.RaiseLastError();
    const unsigned n = mysql_num_fields(res);
    qint64 bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *len = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < n; ++i)
            bytes += row[i] ? qint64(len[i]) + (unsigned char)row[i][0] : 0;
    }
    // The result must be freed before the next query can run on this connection.
    mysql_free_result(res);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Returns 2 below when the environment or the client is missing, 1 on a failed open, an
    // exception or a wrong row count.
    const TBenchArgs bench = ReadBenchArgs(app.arguments(), 100000);
    const qint64 rows = bench.rows;
    const int runs = bench.runs;
    const TEnv e = Env();
    if (e.host.isEmpty() || e.user.isEmpty()) {
        std::fprintf(stderr, "TARPON_TEST_DB_* not set: start a sandbox and source its env file\n");
        return 2;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty()) {
        std::fprintf(stderr, "the mariadb command-line client is not installed\n");
        return 2;
    }

    try {
        // With the default size this is relatorio_100000.
        const QString table = QStringLiteral("relatorio_%1").arg(rows);
        EnsureTable(e, table, rows);
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY Id").arg(table);

        // The client reads the password from a private file, not from its command line.
        QTemporaryFile defaults;
        if (!defaults.open())
            return 1;
        defaults.write("[client]\npassword=" + e.password.toUtf8() + "\n");
        // Flushed so the client process finds the password in the file when it starts.
        defaults.flush();

        TKvZConnection c;
        Configure(c, e, true);
        c.Connect();

        // One untimed round of each, so that the server's caches are warm for all.
        RunClient(e, defaults.fileName(), sql);
        RunRawLoop(c, sql.toUtf8());

        const double client = MedianMs(runs, [&] { RunClient(e, defaults.fileName(), sql); });
        const double raw = MedianMs(runs, [&] { RunRawLoop(c, sql.toUtf8()); });

        double openMs = 0, appendMs = 0;
        qint64 count = 0;
        int columns = 0;
        // openMs, appendMs, count and columns are overwritten on every run, so their printed
        // values are those of the last run, not medians.
        const double total = MedianMs(runs, [&] {
            QElapsedTimer t;
            t.start();
            TKvQuery q(&c);
            q.SetSQL(sql);
            q.Open();
            openMs = double(t.nsecsElapsed()) / 1e6;
            // The query and data set are destroyed at the end of the lambda, inside the median's
            // timer, so their teardown counts in the total but in neither part.
            TKvClientDataSet cds;
            cds.LoadFromDataSet(q);
            appendMs = double(t.nsecsElapsed()) / 1e6 - openMs;
            count = cds.RecordCount();
            columns = cds.FieldCount();
        });

        // A load outside the timing, for the read runs; the query is closed before they run, so
        // they touch only the data set.
        TKvQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        TKvClientDataSet cds;
        cds.LoadFromDataSet(q);
        q.Close();
        const double read = MedianMs(runs, [&] { ReadEveryField(cds); });

        std::printf("fetch of %lld rows x %d columns (median of %d runs)\n", count, columns, runs);
        PrintLine("mariadb command-line client (baseline)", client);
        PrintLine("C API text fetch loop", raw);
        PrintLine("TKvQuery.Open (fetch, last run)", openMs);
        PrintLine("LoadFromDataSet (append, last run)", appendMs);
        PrintLine("fetch + append", total);
        PrintLine("read every field as text", read);
        std::printf("ratios\n");
        PrintRatio("fetch + append / mariadb client", total, client);
        PrintRatio("fetch + append / C API loop", total, raw);
        // A row count other than the one asked for is reported and makes the exit code 1.
        if (count != rows)
            std::fprintf(stderr, "expected %lld rows, got %lld\n", rows, count);
        return count == rows ? 0 : 1;
    } catch (const Exception &ex) {
        std::fprintf(stderr, "%s\n", qPrintable(ex.Message()));
        return 1;
    }
}
