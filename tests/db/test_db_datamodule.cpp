// The data module against the sandbox server, configured through a real INI file: start-up
// connection, the export connection and its recovery, and the statement log.
#include "common/TestDbEnv.h"
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "db/KvQuery.h"
#include "util/UserFeedback.h"

#include <QtTest>

#include <memory>

using namespace testdb;

namespace {

struct TIniValues {
    QString host, database, user, password;
    int port = 0;
};

TIniValues Values(bool admin = false)
{
    const TDbEnv e = Env();
    return TIniValues{e.host, e.name, admin ? e.adminUser : e.user, admin ? e.adminPassword : e.password, e.port};
}

void WriteIni(const QString &path, const TIniValues &v)
{
    testdb::WriteIni(path, v.host, v.database, v.port, v.user, v.password);
}

// Records the wait notices the data module shows, and whether they were taken down.
class TRecordingFeedback : public TUserFeedback {
public:
    // Every message shown, in order. Both the text passed to ShowWait and any later SetMsg on a
    // notice land here, so a test compares the whole sequence at once.
    QStringList waits;
    // Count of notices still alive. Each TWait raises it when built and lowers it when destroyed,
    // so zero after a call means every notice handed out was destroyed, also when the call threw.
    int open = 0;

    // Holds its recorder by reference, so the recorder must outlive every notice it hands out.
    // Here the recorder is a member of the test object, which outlives all tests.
    class TWait : public TWaitNotice {
    public:
        explicit TWait(TRecordingFeedback &owner) : m_owner(owner) { ++m_owner.open; }
        ~TWait() override { --m_owner.open; }
        void SetMsg(const QString &msg) override { m_owner.waits << msg; }
        void Update() override {}

    private:
        TRecordingFeedback &m_owner;
    };

    // The opening message is recorded before the notice exists, so it counts even when the notice
    // is never updated.
    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override
    {
        waits << msg;
        return std::make_unique<TWait>(*this);
    }
    // Hands out no progress notice; only wait notices are recorded.
    std::unique_ptr<TProgressNotice> CreateProgress() override { return nullptr; }
};

// Sets the statement, opens it and reads column 0 of the current row as an integer. It closes the
// query before returning, so the same query object can run another statement afterwards.
qint64 Count(TKvQuery &q, const QString &sql)
{
    q.SetSQL(sql);
    q.Open();
    const qint64 n = q.Fields(0).AsInteger();
    q.Close();
    return n;
}

// Returns an empty string when the file cannot be opened, so a log that was never created reads as
// empty text instead of failing here.
QString ReadText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// All tests share one data module reached through DM(). init releases it and rewrites a working
// INI before each test, so every test starts unconnected with good settings.
class TestDataModule : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ini;
    // Installed as the global user feedback for the whole run, so it must stay alive until
    // cleanupTestCase uninstalls it.
    TRecordingFeedback m_feedback;

    void Configure(const TIniValues &v) { WriteIni(m_ini, v); }

private slots:
    // The INI path is fixed here and handed to ConfigLocalInit. Every later Configure rewrites
    // this same file.
    void initTestCase()
    {
        TARPON_NEED_DB(Env().ok);
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath("Tarpon.ini");
        ConfigLocalInit(m_ini);
        SetUserFeedback(&m_feedback);
    }

    // The module is released first, while the feedback and configuration it ran with are still
    // installed.
    void cleanupTestCase()
    {
        DMRelease();
        SetUserFeedback(nullptr);
        ConfigLocalRelease();
    }

    // DMRelease drops the module left by the previous test, so the next DM() starts from the INI
    // written here. The wait list is cleared but open is not, because every test expects it back
    // at zero.
    void init()
    {
        DMRelease();
        Configure(Values());
        m_feedback.waits.clear();
    }

    void connectsUnderTheWaitNotice()
    {
        DM().ConectarBancoDados();
        QVERIFY(DM().Connection().Connected());
        // Exactly one wait notice, naming the host taken from the settings.
        QCOMPARE(m_feedback.waits, QStringList{QString("Conectando ao banco de dados em %1...").arg(Env().host)});
        QCOMPARE(m_feedback.open, 0);
        auto q = DM().CriarROQuery();
        QCOMPARE(Count(*q, "SELECT COUNT(*) FROM BPe.BPe") > 0, true);
        QVERIFY(!DM().FDConexaoCriada()); // the export connection waits for the first export
    }

    // Each row breaks one setting and gives a regex for the error text the caller must receive
    // as-is. The patterns leave room for parts that vary, such as the client host and the number
    // in parentheses.
    void connectErrorsReachTheCallerUnchanged_data()
    {
        // clang-format off
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("pattern");
        const TDbEnv e = Env();
        QTest::newRow("wrong password") << e.host << e.port << "errada" << e.name
                                        << QString("^Access denied for user '%1'@'[^']+' \\(using password: YES\\)$").arg(e.user);
        QTest::newRow("unknown database") << e.host << e.port << e.password << "nao_existe"
                                          << QString("^Access denied for user '%1'@'[^']+' to database 'nao_existe'$").arg(e.user);
        QTest::newRow("server down") << e.host << 1 << e.password << e.name
                                     << QString("^Can't connect to server on '%1' \\(\\d+\\)$").arg(e.host);
        QTest::newRow("unknown host") << "host-inexistente.invalid" << e.port << e.password << e.name
                                      << "^Unknown server host 'host-inexistente.invalid'";
        // Where a proxy accepts every connection, the library times out waiting for the greeting.
        QTest::newRow("unreachable host") << "10.255.255.1" << 3306 << e.password << e.name
                                          << "^(Can't connect to server on '10.255.255.1'|Lost connection to server at 'handshake)";
        // clang-format on
    }

    // Only the broken setting differs from the working environment, so the error can come from
    // that setting alone.
    void connectErrorsReachTheCallerUnchanged()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, pattern);
        TIniValues v = Values();
        v.host = host;
        v.port = port;
        v.password = password;
        v.database = database;
        Configure(v);
        QElapsedTimer t;
        t.start();
        // Measures the whole attempt, so a failure that hangs instead of erroring fails the time
        // check below.
        const QString msg = ErrorOf([] { DM().ConectarBancoDados(); });
        QVERIFY2(QRegularExpression(pattern).match(msg).hasMatch(), qPrintable(msg));
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed()))); // the connect timeout
        QVERIFY(!DM().Connection().Connected());
        // The notice names the configured host even when that host does not resolve.
        QCOMPARE(m_feedback.waits, QStringList{QString("Conectando ao banco de dados em %1...").arg(host)});
        QCOMPARE(m_feedback.open, 0);
    }

    // DataModuleCreate reports each connect failure to the callback, and the callback's return
    // value decides whether another attempt follows.
    void startUpLoop()
    {
        // A failure, then the settings are fixed and confirmed: the loop connects.
        TIniValues bad = Values();
        bad.password = "errada";
        Configure(bad);
        QStringList shown;
        // The callback rewrites a working INI and returns true, and the next attempt connects.
        // This shows the settings are read again on each pass.
        DM().DataModuleCreate([&](const Exception &e) {
            shown << e.Message();
            Configure(Values());
            return true;
        });
        QVERIFY(DM().Connection().Connected());
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Access denied"), qPrintable(shown[0]));

        // The settings dialog cancelled: a silent abort, never connected.
        DMRelease();
        Configure(bad);
        shown.clear();
        // Returning false ends the loop with EAbort after one failure, leaving the module
        // unconnected.
        QVERIFY_THROWS_EXCEPTION(EAbort, DM().DataModuleCreate([&](const Exception &e) {
            shown << e.Message();
            return false;
        }));
        QCOMPARE(shown.size(), 1);
        QVERIFY(!DM().Connection().Connected());
    }

    // The protocol's compression: off unless the INI or the run asks for it, on both connections.
    void compressionFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("ini");
        QTest::addColumn<bool>("execucao");
        QTest::addColumn<QString>("expected");
        QTest::newRow("off by default") << false << false << "OFF";
        QTest::newRow("SQLCompressao=1") << true << false << "ON";
        QTest::newRow("tarpon-cli --compressao") << false << true << "ON";
    }
    // The INI flag and the run flag are set separately; either one alone turns compression on for
    // both connections.
    void compressionFollowsTheSetting()
    {
        QFETCH(bool, ini);
        QFETCH(bool, execucao);
        QFETCH(QString, expected);
        if (ini)
            ConfigLocal().SetSQLCompressao(true);
        // Set on every row, so a true left by an earlier row cannot leak into the "off by default"
        // case.
        DM().SetCompressaoDaExecucao(execucao);
        DM().ConectarBancoDados();
        // Asks the server for the session's own state. Column 1 of SHOW SESSION STATUS holds the
        // value, ON or OFF.
        const auto status = [](TKvZConnection &c) {
            TKvQuery q(&c);
            q.SetSQL("SHOW SESSION STATUS LIKE 'Compression'");
            q.Open();
            return q.Fields(1).AsString();
        };
        QCOMPARE(status(DM().Connection()), expected);
        QCOMPARE(status(DM().FDConexaoMysqlLeitura()), expected);
    }

    // The module is pointed at an account that may write. The read-only state must come from the
    // module's sessions, not from the account's grants.
    void bothConnectionsAreReadOnly()
    {
        // Even an account that may write cannot, through the program's sessions.
        const TIniValues admin = Values(true);
        // A session outside the data module builds the scratch table and later checks and drops
        // it.
        const auto fixtureSession = Connect(true, false);
        TKvZConnection &fixture = *fixtureSession;
        fixture.ExecuteDirect("CREATE DATABASE IF NOT EXISTS tarpon_test_dm");
        fixture.ExecuteDirect("CREATE OR REPLACE TABLE tarpon_test_dm.t (Id INT PRIMARY KEY)");
        fixture.ExecuteDirect("INSERT INTO tarpon_test_dm.t VALUES (1)");
        // Drops the scratch database when the test ends, also when a failed QCOMPARE returns
        // early.
        struct TDrop {
            TKvZConnection &c;
            ~TDrop() { c.ExecuteDirect("DROP DATABASE IF EXISTS tarpon_test_dm"); }
        } drop{fixture};

        Configure(admin);
        DM().ConectarBancoDados();
        // Both query kinds must be refused with the server's exact read-only message.
        const QString refused("Cannot execute statement in a READ ONLY transaction");
        auto ro = DM().CriarROQuery();
        ro->SetSQL("DELETE FROM tarpon_test_dm.t");
        QCOMPARE(ErrorOf([&] { ro->ExecSQL(); }), refused);
        auto fd = DM().CriarFDQuery();
        fd->SetSQL("UPDATE tarpon_test_dm.t SET Id = :Id");
        fd->ParamByName("Id").SetAsInteger(2);
        QCOMPARE(ErrorOf([&] { fd->ExecSQL(); }), refused);
        TKvQuery check(&fixture);
        // Read through the fixture session: the row is still there with its old Id.
        QCOMPARE(Count(check, "SELECT COUNT(*) FROM tarpon_test_dm.t WHERE Id = 1"), 1);
    }

    void exportConnectionOnFirstQuery()
    {
        DM().ConectarBancoDados();
        // Cleared after the primary connect, so only the export connection's notice is counted.
        m_feedback.waits.clear();
        // before and after bracket the creation, so the name matches even if the minute turns
        // during the call. For example, a start at 09:59:59.9 and an end at 10:00:00.1 accept
        // either 0959 or 1000.
        const QTime before = QTime::currentTime();
        auto q = DM().CriarFDQuery();
        const QTime after = QTime::currentTime();
        QVERIFY(DM().FDConexaoCriada());
        TKvZConnection &fd = DM().FDConexaoMysqlLeitura();
        QCOMPARE(q->Connection(), &fd);
        // A connection object of its own, not the primary one.
        QVERIFY(&fd != &DM().Connection());
        QVERIFY(fd.Connected());
        QCOMPARE(m_feedback.waits, QStringList{QString("Conectando ao banco de dados em %1...").arg(Env().host)});
        QCOMPARE(m_feedback.open, 0);
        // "Kestrel|FD|" + the session's login (never set here) + "|" + hhmm of the opening.
        const QStringList names{TDM::FDConnectionName(QString(), before), TDM::FDConnectionName(QString(), after)};
        QVERIFY2(names.contains(fd.Name()), qPrintable(fd.Name()));
        QVERIFY(QRegularExpression("^Kestrel\\|FD\\|\\|\\d{4}$").match(fd.Name()).hasMatch());

        QVERIFY(Count(*q, "SELECT COUNT(*) FROM BPe.BPe") > 0);
        // Later exports find it open: no wait notice.
        auto again = DM().CriarFDQuery();
        // Still one message: the second CriarFDQuery reused the open connection without showing a
        // notice.
        QCOMPARE(m_feedback.waits.size(), 1);
        QCOMPARE(again->Connection(), &fd);
    }

    void exportConnectionReadsTheSettingsWhenItOpens()
    {
        DM().ConectarBancoDados();
        // Settings saved before the first export are the ones it uses.
        TIniValues v = Values();
        // These settings are saved after the primary connection is open but before any export, and
        // they must reach only the export connection.
        v.port = 1;
        Configure(v);
        const QString msg = ErrorOf([] { DM().CriarFDQuery(); });
        QVERIFY2(msg.startsWith("Can't connect to server on"), qPrintable(msg));
        QCOMPARE(m_feedback.open, 0);
        QVERIFY(DM().FDConexaoCriada()); // it exists, unconnected
        // The next request tries again, with the settings as they are now.
        Configure(Values());
        auto q = DM().CriarFDQuery();
        QVERIFY(q->Connection()->Connected());
        QVERIFY(DM().Connection().Connected()); // the primary connection never noticed
    }

    void exportConnectionRecoversALostSession()
    {
        const QString log = m_dir.filePath("recover.log");
        // The log is set before the first export, so the recovery of the export connection is
        // written to it.
        ConfigLocal().SetSQLMonitor(log);
        auto q = DM().CriarFDQuery();
        TKvZConnection &fd = *q->Connection();
        const unsigned long before = fd.ThreadId();
        // With its server session gone, the next query must reconnect on its own.
        KillSession(before);
        QVERIFY(Count(*q, "SELECT COUNT(*) FROM BPe.BPe") > 0);
        // A different thread id shows a new session was opened.
        QVERIFY(fd.ThreadId() != before);
        q->SetSQL("SELECT @@session.tx_read_only");
        q->Open();
        QCOMPARE(q->Fields(0).AsInteger(), 1); // read-only again after reconnecting
        q->Close();
        const QString text = ReadText(log);
        // Exactly one reconnect attempt was logged.
        QVERIFY2(text.contains("Reconectando (tentativa 1)"), qPrintable(text));
        QVERIFY(!text.contains("tentativa 2"));
        // Switched off, so later tests do not write to this log.
        ConfigLocal().SetSQLMonitor(QString());
    }

    void exportConnectionGivesUpAfterTheBound()
    {
        // The decision depends on the attempt number. Attempts 1 through MaxReconnectAttempts
        // retry and the one after fails; with a bound of 3, attempt 3 retries and attempt 4 gives
        // up.
        QCOMPARE(DM().FDConnectionLeituraRecover(DM().Connection(), EKvDatabaseError("x", 2013), 1),
                 TKvRecoverAction::raRetry);
        QCOMPARE(
            DM().FDConnectionLeituraRecover(DM().Connection(), EKvDatabaseError("x", 2013), TDM::MaxReconnectAttempts),
            TKvRecoverAction::raRetry);
        QCOMPARE(DM().FDConnectionLeituraRecover(DM().Connection(), EKvDatabaseError("x", 2013),
                                                 TDM::MaxReconnectAttempts + 1),
                 TKvRecoverAction::raFail);

        const QString log = m_dir.filePath("giveup.log");
        ConfigLocal().SetSQLMonitor(log);
        auto q = DM().CriarFDQuery();
        TKvZConnection &fd = *q->Connection();
        // The server goes away for good: the session ends and new connections are refused.
        fd.SetPort(1);
        KillSession(fd.ThreadId());
        QElapsedTimer t;
        t.start();
        const QString msg = ErrorOf([&] { Count(*q, "SELECT 1"); });
        // The message carries the loss first and, on the next line, the last connect failure.
        QVERIFY2(QRegularExpression(QString("^A conexão com o banco de dados foi perdida: [^\\n]+\\nCan't connect to "
                                            "server on '%1' \\(\\d+\\)$")
                                        .arg(Env().host))
                     .match(msg)
                     .hasMatch(),
                 qPrintable(msg));
        // All attempts together must finish within this time.
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!fd.Connected());
        const QString text = ReadText(log);
        // Each attempt up to the bound is logged, none past it, followed by the give-up line.
        for (int i = 1; i <= TDM::MaxReconnectAttempts; ++i)
            QVERIFY2(text.contains(QString("Reconectando (tentativa %1)").arg(i)), qPrintable(text));
        QVERIFY(!text.contains(QString("Reconectando (tentativa %1)").arg(TDM::MaxReconnectAttempts + 1)));
        QVERIFY(text.contains("Reconexão abandonada"));
        ConfigLocal().SetSQLMonitor(QString());

        // The next export opens it again from the settings.
        auto next = DM().CriarFDQuery();
        // This succeeds because the export connection is opened again from the INI settings, not
        // from the port set on the lost one.
        QVERIFY(Count(*next, "SELECT COUNT(*) FROM BPe.BPe") > 0);
    }

    void statementLogFollowsTheSetting()
    {
        const QString log = m_dir.filePath("comandos.log");
        // Removed first, so the size and contents come from this test alone.
        QFile::remove(log);
        ConfigLocal().SetSQLMonitor(log);
        DM().ConectarBancoDados();
        auto ro = DM().CriarROQuery();
        // The log must show each parameter as ? in the statement, with the values listed after it.
        // The quote in O'Brien appears doubled.
        ro->SetSQL("SELECT Id FROM BPe.BPe WHERE Id <= :Ate AND :Texto IS NOT NULL LIMIT 3");
        ro->ParamByName("Ate").SetAsInteger(1000000);
        ro->ParamByName("Texto").SetAsString("O'Brien");
        ro->Open();
        auto fd = DM().CriarFDQuery();
        // Macros are expanded before logging, so the logged line shows the final SQL under the
        // export connection's name.
        fd->SetSQL("SELECT &Coluna FROM BPe.BPe WHERE &Filtro");
        fd->SetMacro("Coluna", "COUNT(*)");
        fd->SetMacro("Filtro", "Situacao = " + fd->QuoteLiteral("CANCELADO"));
        fd->Open();
        fd->SetSQL("SELECT * FROM BPe.NaoExiste");
        // A failing statement is logged too, with its error; the throw itself is ignored.
        ErrorOf([&] { fd->Open(); });
        const QString fdName = DM().FDConexaoMysqlLeitura().Name();

        // Switched off: nothing more is written.
        ConfigLocal().SetSQLMonitor(QString());
        // The size is taken after logging is switched off, and a further statement must leave it
        // unchanged.
        const qint64 size = QFileInfo(log).size();
        fd->SetSQL("SELECT 'depois'");
        fd->Open();
        QCOMPARE(QFileInfo(log).size(), size);

        const QString text = ReadText(log);
        QVERIFY2(text.contains("[Connection] SELECT Id FROM BPe.BPe WHERE Id <= ? AND ? IS NOT NULL LIMIT 3"),
                 qPrintable(text));
        QVERIFY(text.contains(":Ate = 1000000, :Texto = 'O''Brien'"));
        // Each entry carries its time and row count; LIMIT 3 yields "3 linhas".
        QVERIFY(text.contains("ms, 3 linhas"));
        QVERIFY(text.contains(QString("[%1] SELECT COUNT(*) FROM BPe.BPe WHERE Situacao = 'CANCELADO'").arg(fdName)));
        QVERIFY(QRegularExpression("erro: Table '[^']+' doesn't exist", QRegularExpression::CaseInsensitiveOption)
                    .match(text)
                    .hasMatch());
        QVERIFY(!text.contains("depois"));
        // Never the password, in clear or as stored.
        const QString password = Env().password;
        QVERIFY(!text.contains(password));
        // Also checks the hex form of the password's Latin-1 bytes, in either letter case.
        QVERIFY(!text.contains(QString::fromLatin1(password.toLatin1().toHex()), Qt::CaseInsensitive));
    }

    // The log path lies in a folder that does not exist. Connecting and querying must still
    // succeed.
    void statementLogThatCannotBeWrittenDoesNotStopTheWork()
    {
        ConfigLocal().SetSQLMonitor(m_dir.filePath("nao_existe/comandos.log"));
        DM().ConectarBancoDados();
        auto q = DM().CriarFDQuery();
        QVERIFY(Count(*q, "SELECT COUNT(*) FROM BPe.BPe") > 0);
        ConfigLocal().SetSQLMonitor(QString());
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "test_db_datamodule.moc"
