#pragma once
// What the benchmarks that read a sandbox server share: its connection, the server's and this
// process's CPU time, and the company and state a run measures when none is named.
#include "db/KvField.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

// The value after `name` on the command line, else the fallback.
inline QString Arg(const QStringList &args, const char *name, const QString &fallback)
{
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

inline double Ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// User and system time of this process, in milliseconds: the program's own share of a run
// whose wall time is mostly the server's.
inline double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The server's user and system time so far, in milliseconds, when its process can be read
// (a sandbox of this machine: TARPON_TEST_DB_DIR/mysqld.pid); negative otherwise.
inline double ServerCpuMs()
{
    QFile pidFile(qEnvironmentVariable("TARPON_TEST_DB_DIR") + QStringLiteral("/mysqld.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pidFile.readAll().trimmed())));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's name, which ends with the last ')'.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return double(f.at(11).toLongLong() + f.at(12).toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The read-only account of TARPON_TEST_DB_*.
inline void ConnectToSandbox(TKvZConnection &c)
{
    c.SetHostName(qEnvironmentVariable("TARPON_TEST_DB_HOST"));
    c.SetPort(qEnvironmentVariableIntValue("TARPON_TEST_DB_PORT"));
    c.SetDatabase(qEnvironmentVariable("TARPON_TEST_DB_NAME"));
    c.SetUser(qEnvironmentVariable("TARPON_TEST_DB_USER"));
    c.SetPassword(qEnvironmentVariable("TARPON_TEST_DB_PASSWORD"));
    c.SetReadOnly(true);
    c.Connect();
}

// The company and state with the most tickets emitted in the period.
inline void LargestCompanyState(TKvZConnection &c, const QDate &inicio, const QDate &fim, QString &cnpj, QString &uf)
{
    TKvQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT LPAD(ChaveAcesso.CNPJ, 14, '0') AS CNPJ, UF.Sigla, COUNT(*) AS N FROM BPe.BPe "
                            "JOIN BPe.ChaveAcesso ON ChaveAcesso.Id = BPe.ChaveAcesso_Id "
                            "JOIN BPe.UF ON UF.CodigoIBGE = ChaveAcesso.IBGEUF "
                            "WHERE BPe.DataHoraEmissao BETWEEN :I AND :F GROUP BY 1, 2 ORDER BY 3 DESC LIMIT 1"));
    q.ParamByName(QStringLiteral("I")).SetAsDate(inicio);
    q.ParamByName(QStringLiteral("F")).SetAsDateTime(fim.endOfDay());
    q.Open();
    cnpj = q.FieldByName(QStringLiteral("CNPJ")).AsString();
    uf = q.FieldByName(QStringLiteral("Sigla")).AsString();
}
