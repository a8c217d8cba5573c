// tarpon-cli when things go wrong for real: the server killed in the middle of an export and
// of a report, the disk full, and Ctrl+C while the server is still working on a statement.
// The test runs a server of its own, so killing it leaves the other tests' server alone.
#include "common/TestDbEnv.h"
#include "db/KvQuery.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>

namespace {

const QString kSandbox = QStringLiteral(TARPON_TEST_SOURCE_DIR "/scripts/mariadb-sandbox");

QString Cli()
{
    const QString dir = qEnvironmentVariable("TARPON_BIN_DIR");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : dir)
        .filePath(QStringLiteral("tarpon-cli"));
}

struct TResult {
    int code = -1;
    QString out, err;
};

TResult Finish(QProcess &p, int ms = 120000)
{
    if (!p.waitForFinished(ms))
        p.kill();
    p.waitForFinished();
    TResult r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TResult Run(const QStringList &args)
{
    QProcess p;
    p.start(Cli(), args);
    const TResult r = Finish(p);
    if (r.code != 0) // what the program said, for a run a case expected to succeed
        qWarning("tarpon-cli %s: exit %d: %s", qPrintable(args.value(0)), r.code, qPrintable(r.err));
    return r;
}

// Every file under `dir` (hidden ones too, so a left-over temporary file shows) with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(path.mid(dir.size()), f.readAll());
    }
    return files;
}

// What differs between a tree and the one it should equal (or be a part of, when `part`).
QString Diff(const QMap<QString, QByteArray> &got, const QMap<QString, QByteArray> &want, bool part = false)
{
    QStringList d;
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        if (!want.contains(it.key()))
            d << QStringLiteral("extra %1").arg(it.key());
        else if (want.value(it.key()) != it.value())
            d << QStringLiteral("torn %1 (%2 of %3 bytes)")
                     .arg(it.key())
                     .arg(it.value().size())
                     .arg(want.value(it.key()).size());
    }
    if (!part)
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            if (!got.contains(it.key()))
                d << QStringLiteral("missing %1").arg(it.key());
    return d.mid(0, 10).join(u'\n');
}

int FileCount(const QString &dir)
{
    int n = 0;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++n;
    return n;
}

bool WaitFor(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

class TestCliFaults : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_dir; // the private server's folder
    QString m_ini;
    QMap<QString, QString> m_env;
    bool m_up = false;
    QString m_big, m_bigUf, m_small, m_smallUf; // the companies with the most and the fewest tickets
    int m_n = 0;

    QString NovaPasta() { return m_tmp.filePath(QStringLiteral("out-%1").arg(++m_n)); }

    static bool Sandbox(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kSandbox, args);
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Starts the server (again: a restarted server may listen on another port) and points the
    // program's settings at it.
    bool Start()
    {
        if (!Sandbox({"start", m_dir}))
            return false;
        QFile f(m_dir + QStringLiteral("/env"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        static const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
        for (const QByteArray &l : f.readAll().split('\n')) {
            const auto m = line.match(QString::fromUtf8(l));
            if (m.hasMatch())
                m_env.insert(m.captured(1), m.captured(2));
        }
        m_up = true;
        testdb::WriteIni(m_ini, m_env.value("TARPON_TEST_DB_HOST"), m_env.value("TARPON_TEST_DB_NAME"),
                         m_env.value("TARPON_TEST_DB_PORT").toInt(), m_env.value("TARPON_TEST_DB_USER"),
                         m_env.value("TARPON_TEST_DB_PASSWORD"));
        return true;
    }

    void KillServer()
    {
        QFile f(m_dir + QStringLiteral("/mysqld.pid"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(f.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QVERIFY(WaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000));
        m_up = false;
    }

    std::unique_ptr<TKvZConnection> Connect(bool admin)
    {
        auto c = std::make_unique<TKvZConnection>();
        c->SetHostName(m_env.value("TARPON_TEST_DB_HOST"));
        c->SetPort(m_env.value("TARPON_TEST_DB_PORT").toInt());
        c->SetDatabase(m_env.value("TARPON_TEST_DB_NAME"));
        c->SetUser(m_env.value(admin ? "TARPON_TEST_DB_ADMIN_USER" : "TARPON_TEST_DB_USER"));
        c->SetPassword(m_env.value(admin ? "TARPON_TEST_DB_ADMIN_PASSWORD" : "TARPON_TEST_DB_PASSWORD"));
        c->SetReadOnly(!admin);
        c->Connect();
        return c;
    }

    static QString Text(TKvZConnection &c, const QString &sql)
    {
        TKvQuery q(&c);
        q.SQL() = sql;
        q.Open();
        return q.Eof() ? QString() : q.Fields(0).AsString();
    }

    // How many of the program's statements wait for a table another session locked.
    static int WaitingCount(TKvZConnection &watcher)
    {
        return Text(watcher, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                            "WHERE STATE LIKE 'Waiting for table%' AND ID <> CONNECTION_ID()"))
            .toInt();
    }
    static bool Waiting(TKvZConnection &watcher) { return WaitingCount(watcher) > 0; }

    QStringList Exportar(const QString &cnpj, const QString &pasta) const
    {
        return {"exportar", "--tipo", "emissao", "--inicio", "01/11/2024", "--fim", "31/01/2025",
                "--cnpj",   cnpj,     "--pasta", pasta,      "--config",   m_ini};
    }

    QStringList Relatorio(const QString &cnpj, const QString &uf, const QString &saida) const
    {
        return {"relatorio", "--tipo", "emissao", "--inicio", "01/11/2024", "--fim",    "31/01/2025", "--cnpj",
                cnpj,        "--uf",   uf,        "--saida",  saida,        "--config", m_ini};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(QStringLiteral("db"));
        m_ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
        if (!Start())
            QSKIP("not run: no MariaDB server could be started here (mariadb-server installed?)");
        QVERIFY(Sandbox({"load", m_dir, "--tickets", "3000", "--seed", "1"}));
        // The sandbox trades durability for speed (its log reaches the disk about once a second,
        // and a flush asked for did not always cover a bulk load): a clean restart puts the rows
        // just loaded on disk before a test kills the server.
        QVERIFY(Sandbox({"stop", m_dir}));
        QVERIFY(Start());
        auto c = Connect(false);
        const QString companies = QStringLiteral(
            "SELECT CONCAT(LPAD(k.CNPJ, 14, '0'), ' ', u.Sigla) FROM BPe.ChaveAcesso k "
            "JOIN BPe.UF u ON u.CodigoIBGE = k.IBGEUF GROUP BY k.CNPJ, u.Sigla ORDER BY COUNT(*) %1, k.CNPJ LIMIT 1");
        const QStringList big = Text(*c, companies.arg(QLatin1String("DESC"))).split(u' ');
        const QStringList small = Text(*c, companies.arg(QLatin1String("ASC"))).split(u' ');
        QCOMPARE(big.size(), 2);
        QCOMPARE(small.size(), 2);
        m_big = big.at(0);
        m_bigUf = big.at(1);
        m_small = small.at(0);
        m_smallUf = small.at(1);
    }

    // A test that failed half-way may have left the server down.
    void init()
    {
        if (!m_up)
            QVERIFY(Start());
    }

    void cleanupTestCase()
    {
        if (!m_dir.isEmpty())
            Sandbox({"stop", m_dir});
    }

    void serverKilledDuringExport()
    {
        const QString ref = NovaPasta();
        QCOMPARE(Run(Exportar(m_big, ref)).code, 0);
        const QMap<QString, QByteArray> whole = Snapshot(ref);

        // Killed once the first files are on disk: the rest of the run needs the server.
        const QString pasta = NovaPasta();
        QProcess p;
        p.start(Cli(), Exportar(m_big, pasta));
        QVERIFY(p.waitForStarted());
        QVERIFY(WaitFor([&] { return p.state() != QProcess::Running || FileCount(pasta) >= 20; }));
        QVERIFY2(p.state() == QProcess::Running, "the export ended before the server was killed");
        KillServer();
        const TResult r = Finish(p);
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QString::fromUtf8("A conexão com o banco de dados foi perdida: ")),
                 qPrintable(r.err));
        const QMap<QString, QByteArray> partial = Snapshot(pasta);
        QVERIFY(!partial.isEmpty());
        QVERIFY(partial.size() < whole.size());
        const QString diff = Diff(partial, whole, true);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // With the server back, the same export completes the tree.
        QVERIFY(Start());
        QCOMPARE(Run(Exportar(m_big, pasta)).code, 0);
        const QString again = Diff(Snapshot(pasta), whole);
        QVERIFY2(again.isEmpty(), qPrintable(again));
    }

    void serverKilledDuringReport()
    {
        // The earlier report of the same name stays as it was.
        const QString saida = NovaPasta() + QStringLiteral("/relatorio.csv");
        QVERIFY(QDir().mkpath(QFileInfo(saida).path()));
        QCOMPARE(Run(Relatorio(m_big, m_bigUf, saida)).code, 0);
        const QMap<QString, QByteArray> before = Snapshot(QFileInfo(saida).path());
        QCOMPARE(before.size(), 1);

        // The report's statement waits for a table another session holds; then the server dies.
        auto locker = Connect(true);
        auto watcher = Connect(false);
        locker->ExecuteDirect(QStringLiteral("LOCK TABLES BPe.BPe WRITE"));
        QProcess p;
        p.start(Cli(), Relatorio(m_big, m_bigUf, saida));
        QVERIFY(p.waitForStarted());
        QVERIFY(WaitFor([&] { return p.state() != QProcess::Running || Waiting(*watcher); }));
        QVERIFY2(p.state() == QProcess::Running, "the report ended before the server was killed");
        KillServer();
        const TResult r = Finish(p);
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QString::fromUtf8("A conexão com o banco de dados foi perdida: ")),
                 qPrintable(r.err));
        const QString diff = Diff(Snapshot(QFileInfo(saida).path()), before);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        QVERIFY(Start());
        QCOMPARE(Run(Relatorio(m_big, m_bigUf, saida)).code, 0);
        const QString again = Diff(Snapshot(QFileInfo(saida).path()), before);
        QVERIFY2(again.isEmpty(), qPrintable(again));
    }

    void ctrlCWhileTheServerWorks_data()
    {
        // clang-format off
        QTest::addColumn<bool>("report");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("conexoes"); // --conexoes; empty: the configuration's
        QTest::addColumn<int>("waiting");      // statements waiting on the server before Ctrl+C
        QTest::newRow("export, one Ctrl+C") << false << 1 << "" << 1;
        QTest::newRow("export, second Ctrl+C") << false << 2 << "" << 1;
        QTest::newRow("report, one Ctrl+C") << true << 1 << "" << 1;
        QTest::newRow("report, second Ctrl+C") << true << 2 << "" << 1;
        QTest::newRow("export, one session") << false << 1 << "1" << 1;
        QTest::newRow("export, both statements waiting") << false << 1 << "2" << 2;
        QTest::newRow("report, one session") << true << 1 << "1" << 1;
        QTest::newRow("report, three statements waiting") << true << 1 << "3" << 3;
        // clang-format on
    }

    void ctrlCWhileTheServerWorks()
    {
        QFETCH(bool, report);
        QFETCH(int, presses);
        QFETCH(QString, conexoes);
        QFETCH(int, waiting);
        const QString pasta = NovaPasta();
        QStringList args = report ? Relatorio(m_big, m_bigUf, pasta + QStringLiteral(".csv")) : Exportar(m_big, pasta);
        if (!conexoes.isEmpty())
            args << QStringLiteral("--conexoes") << conexoes;
        auto locker = Connect(true);
        auto watcher = Connect(false);
        // The lock stands for a statement the server takes long over; without the statement
        // stopped on the server the program would wait as long as the lock is held.
        locker->ExecuteDirect(QStringLiteral("LOCK TABLES BPe.BPe WRITE"));
        QProcess p;
        p.start(Cli(), args);
        QVERIFY(p.waitForStarted());
        QVERIFY(WaitFor([&] { return p.state() != QProcess::Running || WaitingCount(*watcher) >= waiting; }));
        QVERIFY(p.state() == QProcess::Running);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < presses; ++i) {
            ::kill(pid_t(p.processId()), SIGINT);
            QThread::msleep(50);
        }
        const bool ended = p.waitForFinished(10000);
        const qint64 ms = t.elapsed();
        locker->ExecuteDirect(QStringLiteral("UNLOCK TABLES"));
        QVERIFY2(ended, "Ctrl+C did not stop the program while the server worked");
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        const TResult r = Finish(p);
        QCOMPARE(r.code, 130);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        // The statement is gone from the server too, not merely left behind.
        QVERIFY(!Waiting(*watcher));
        QVERIFY(!QFileInfo::exists(pasta + QStringLiteral(".csv")));
        QVERIFY(Snapshot(pasta).isEmpty());
    }

    void diskFull_data()
    {
        // clang-format off
        QTest::addColumn<bool>("report");
        QTest::newRow("export") << false;
        QTest::newRow("report file") << true;
        // clang-format on
    }

    void diskFull()
    {
        QFETCH(bool, report);
        const QString disk = NovaPasta();
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=32m") != 0)
            QSKIP(qPrintable(QStringLiteral("not run: a small file system cannot be mounted here (%1)")
                                 .arg(QString::fromLocal8Bit(strerror(errno)))));
        const auto unmount = qScopeGuard([&] { ::umount2(disk.toLocal8Bit().constData(), MNT_DETACH); });
        // One company's files on the disk, then another's into the same place once it is full.
        const auto args = [&](const QString &cnpj, const QString &uf, const QString &root) {
            return report ? Relatorio(cnpj, uf, root + QStringLiteral("/relatorio.csv")) : Exportar(cnpj, root);
        };
        const QString out = disk + QStringLiteral("/out"), ref = NovaPasta();
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(ref));
        QCOMPARE(Run(args(m_big, m_bigUf, ref)).code, 0);
        QCOMPARE(Run(args(m_small, m_smallUf, out)).code, 0);
        const QMap<QString, QByteArray> earlier = Snapshot(out), later = Snapshot(ref);
        QVERIFY(!earlier.isEmpty());

        {
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(64 * 1024, 'x');
            while (filler.write(block) == block.size()) {
            }
            while (filler.write("x", 1) == 1) {
            }
        }
        const TResult r = Run(args(m_big, m_bigUf, out));
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        const QRegularExpression message(
            QStringLiteral("^Não foi possível criar o arquivo %1/[^:]+: Cannot create file \"%1/[^\"]+\"\\. No space "
                           "left on device\\.\\n$")
                .arg(QRegularExpression::escape(out)));
        QVERIFY2(message.match(r.err).hasMatch(), qPrintable(r.err));
        // The earlier files as they were; of the new ones, only whole files; nothing else.
        QMap<QString, QByteArray> allowed = later;
        allowed.insert(earlier);
        const QMap<QString, QByteArray> after = Snapshot(out);
        const QString diff = Diff(after, allowed, true);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
            QVERIFY2(after.contains(it.key()), qPrintable(it.key()));

        QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
        QCOMPARE(Run(args(m_big, m_bigUf, out)).code, 0);
        QMap<QString, QByteArray> complete = earlier;
        complete.insert(later);
        const QString again = Diff(Snapshot(out), complete);
        QVERIFY2(again.isEmpty(), qPrintable(again));
    }
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "test_cli_faults.moc"
