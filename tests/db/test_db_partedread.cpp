// Reading in parts of the period on sessions of their own: never more sessions than the cap,
// only those the work can use, and a cancel that stops the statement where it runs.
#include "common/TestDbEnv.h"
#include "db/KvPartedRead.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// Statements of other sessions whose text holds `mark`, still running.
int Running(TKvZConnection &c, const QString &mark)
{
    TKvQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                            "WHERE ID <> CONNECTION_ID() AND COMMAND <> 'Sleep' AND INFO LIKE :Mark"));
    q.ParamByName(QStringLiteral("Mark")).SetAsString(u'%' + mark + u'%');
    q.Open();
    return int(q.FieldByName(QStringLiteral("n")).AsInteger());
}

// The server's administrator, on the sandbox's socket: what the test accounts may not do.
QString AsServerAdmin(const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral(TARPON_TEST_SOURCE_DIR "/scripts/mariadb-sandbox"),
            {QStringLiteral("sql"), qEnvironmentVariable("TARPON_TEST_DB_DIR"), QStringLiteral("-N"),
             QStringLiteral("-e"), sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestDbPartedRead : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARPON_NEED_DB(testdb::Env().ok); }

    // Whatever is asked, a run holds kKvMaxSessoes sessions at most, its main one included,
    // and no more than its parts (one per day) and its other statements can use.
    void sessions_data()
    {
        QTest::addColumn<int>("pedidas");
        QTest::addColumn<int>("dias");
        QTest::addColumn<bool>("emPartes");
        QTest::addColumn<int>("outras");
        QTest::addColumn<bool>("mainReads");
        QTest::addColumn<int>("sessoes"); // reading sessions
        QTest::addColumn<int>("partes");
        QTest::newRow("report, a month, 500 asked") << 500 << 31 << true << 4 << true << 8 << 8;
        QTest::newRow("export, a month, 500 asked") << 500 << 31 << true << 0 << false << 7 << 7;
        QTest::newRow("export, one day, 40 asked") << 40 << 1 << true << 0 << false << 1 << 1;
        QTest::newRow("boarding report, one day, 40 asked") << 40 << 1 << true << 0 << true << 1 << 1;
        QTest::newRow("boarding report, 3 days, 8 asked") << 8 << 3 << true << 0 << true << 3 << 3;
        QTest::newRow("report, one day, 500 asked") << 500 << 1 << true << 4 << true << 5 << 1;
        QTest::newRow("report whole, a month, 3 asked") << 3 << 31 << false << 4 << true << 3 << 1;
        QTest::newRow("export, a month, 2 asked") << 2 << 31 << true << 0 << false << 1 << 1;
        QTest::newRow("export, a month, 3 asked") << 3 << 31 << true << 0 << false << 2 << 2;
    }

    void sessions()
    {
        QFETCH(int, pedidas);
        QFETCH(int, dias);
        QFETCH(bool, emPartes);
        QFETCH(int, outras);
        QFETCH(bool, mainReads);
        QFETCH(int, sessoes);
        QFETCH(int, partes);
        const std::unique_ptr<TKvZConnection> main = testdb::Connect(false, true, QStringLiteral("cap"));
        TKvPartedRead::TOptions o;
        o.Main = main.get();
        o.MainReads = mainReads;
        o.Sessoes = pedidas;
        o.Inicial = QDate(2031, 3, 1);
        o.Final = o.Inicial.addDays(dias - 1);
        o.EmPartes = emPartes;
        o.Outras = outras;
        TKvPartedRead read(o);
        QCOMPARE(read.Sessoes(), sessoes);
        QCOMPARE(int(read.Partes().size()), partes);
        QCOMPARE(read.Partes().front().Inicial, o.Inicial);
        QCOMPARE(read.Partes().back().Final, o.Final);
    }

    // A cancel while one part has ended and another still runs on the server: the KILL goes,
    // at once, to the session of the statement running, and the run returns without waiting
    // for the statement's end.
    void cancelStopsTheRunningPart()
    {
        if (qEnvironmentVariable("TARPON_TEST_DB_DIR").isEmpty())
            QSKIP("the sandbox's directory is not given (TARPON_TEST_DB_DIR)");
        QCOMPARE(AsServerAdmin(QStringLiteral("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1")),
                 QString());
        const auto logOff = qScopeGuard([] { AsServerAdmin(QStringLiteral("SET GLOBAL general_log = 0")); });
        const std::unique_ptr<TKvZConnection> main = testdb::Connect(false, true, QStringLiteral("cancel"));
        auto watcher = testdb::Connect();
        const QString mark = QStringLiteral("parte lenta %1").arg(QDateTime::currentMSecsSinceEpoch());
        TKvPartedRead::TOptions o;
        o.Main = main.get();
        o.Sessoes = 2;
        o.Inicial = QDate(2031, 3, 1);
        o.Final = QDate(2031, 3, 2);
        TKvPartedRead read(o);
        QCOMPARE(read.Sessoes(), 2);
        // The second part is slow; each part reports the session it ran on. The first part ends
        // only once the second has begun, so that a loaded machine cannot run both, one after
        // the other, on the session that came free first.
        unsigned long ids[2] = {0, 0};
        std::atomic<bool> segundaComecou = false;
        read.Start([&](TKvZConnection &session, const TPeriodPart &, size_t part) {
            ids[part] = session.ThreadId();
            if (part == 1)
                segundaComecou = true;
            for (int i = 0; part == 0 && !segundaComecou && i < 400; ++i)
                QThread::msleep(25);
            TKvQuery q(&session);
            q.SetSQL(QStringLiteral("SELECT SLEEP(%1) AS s, '%2' AS mark").arg(part == 1 ? 60 : 0).arg(mark));
            q.Open();
        });
        read.Wait(0, {});
        for (int i = 0; i < 100 && Running(*watcher, mark) == 0; ++i)
            QThread::msleep(50);
        QCOMPARE(Running(*watcher, mark), 1);
        QElapsedTimer t;
        t.start();
        read.Stop();
        try {
            read.Wait(1, {});
        } catch (const std::exception &) {
            // interrupted: an error or SLEEP's early end, as the server chooses
        }
        QVERIFY(ids[0] != ids[1]);
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(Running(*watcher, mark), 0);
        // One KILL, for the running statement's session; none for the idle one.
        QCOMPARE(
            AsServerAdmin(
                QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE argument = 'KILL QUERY %1'").arg(ids[1])),
            QStringLiteral("1"));
        QCOMPARE(
            AsServerAdmin(
                QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE argument = 'KILL QUERY %1'").arg(ids[0])),
            QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestDbPartedRead)
#include "test_db_partedread.moc"
