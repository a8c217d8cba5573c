// The generator's planted faults (`load --anomalias`) against the month's check: per check, the
// findings summary.json promises; each planted ticket found by its own check only, and each near
// case by none. Runs a server of its own: the other tests count on the data without the faults.
#include "conferencia/Conferencia.h"
#include "db/KvZConnection.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The scripts directory of the source tree, made by pasting the literal that
// TARPON_TEST_SOURCE_DIR expands to in front of "/scripts", so the macro must be defined as a
// string literal at build time.
const QString kScripts = QStringLiteral(TARPON_TEST_SOURCE_DIR "/scripts");

// True only when the program starts, ends within 300000 ms (five minutes), exits normally and
// returns 0. A program that cannot be started, or is still running at the limit, counts as a
// failure.
bool Run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Standard error goes straight to the test's own, so the script's complaints show in the test
    // log; standard output stays in the process and is never read.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the sandbox script with a subcommand and the directory, for example {"start", dir} or
// {"load", dir, "--anomalias"}.
bool Sandbox(const QStringList &args)
{
    return Run(kScripts + QStringLiteral("/mariadb-sandbox"), args);
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    // An empty array when the file cannot be opened, so a missing file reads like an empty one:
    // fromJson of it gives an empty object, and the env parse finds no lines.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The findings per check, "1" to "9".
QMap<QString, int> PorVerificacao(const QList<TAchado> &achados)
{
    // Every check from 1 to 9 starts at 0, so a check with no findings still prints as "5:0" and
    // matches the expected map, which lists all nine. A finding whose check lies outside 1 to 9
    // adds a key and makes the texts differ.
    QMap<QString, int> n;
    for (int v = 1; v <= 9; ++v)
        n[QString::number(v)] = 0;
    for (const TAchado &a : achados)
        ++n[QString::number(int(a.Verificacao))];
    return n;
}

// Gives "1:4 2:3 3:0 …" in key order. The keys are single digits, so QMap's string order is also
// the numeric order, and two maps with the same counts give the same text.
QString Texto(const QMap<QString, int> &n)
{
    QStringList s;
    for (auto it = n.cbegin(); it != n.cend(); ++it)
        s << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return s.join(u' ');
}

} // namespace

class TestAnomalias : public QObject {
    Q_OBJECT

private:
    // Holds the sandbox's database directory and the generator's two outputs; all of it is removed
    // when the test object is destroyed.
    QTemporaryDir m_tmp;
    QString m_dir;
    // The "anomalias" object of summary.json: the period, the company, the expected count per
    // check, the pending contingency data and the planted cases.
    QJsonObject m_anomalias;
    // Created in initTestCase and reset in cleanupTestCase, before the server is stopped.
    std::unique_ptr<TKvZConnection> m_conexao;

    // Runs the month's check over the period and company that the summary names. `agora` is the
    // moment the check takes as now, which decides whether the pending contingency tickets are
    // already late.
    QList<TAchado> Conferir(const QDateTime &agora)
    {
        TConferenciaParams p;
        p.DataInicial = QDate::fromString(m_anomalias.value(QStringLiteral("inicio")).toString(), Qt::ISODate);
        p.DataFinal = QDate::fromString(m_anomalias.value(QStringLiteral("fim")).toString(), Qt::ISODate);
        p.CNPJ = m_anomalias.value(QStringLiteral("CNPJ")).toString();
        return RunConferencia(*m_conexao, p, agora);
    }

    // One minute before the summary's "conferido_antes_de" time, so the pending tickets are still
    // within their 24 h. A missing value, or one not in "yyyy-MM-dd hh:mm:ss" form, yields an
    // invalid time.
    QDateTime AntesDoPrazo() const
    {
        const QJsonObject pendente = m_anomalias.value(QStringLiteral("contingencia_pendente")).toObject();
        return QDateTime::fromString(pendente.value(QStringLiteral("conferido_antes_de")).toString(),
                                     QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            .addSecs(-60);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(QStringLiteral("db"));
        // On a machine where the server cannot start, every test of this class is skipped instead
        // of failed.
        if (!Sandbox({"start", m_dir}))
            QSKIP("not run: no MariaDB server could be started here (mariadb-server installed?)");
        // Loads the data with the planted faults. The summary this writes must hold a non-empty
        // "anomalias" object, or nothing below can be checked.
        QVERIFY(Sandbox({"load", m_dir, "--anomalias"}));
        const QJsonObject summary = QJsonDocument::fromJson(Read(m_dir + QStringLiteral("/summary.json"))).object();
        m_anomalias = summary.value(QStringLiteral("anomalias")).toObject();
        QVERIFY(!m_anomalias.isEmpty());

        QMap<QString, QString> env;
        // Matches each "export NAME=value" line of the sandbox's env file. The value is taken as
        // written after "=", quotes included, and lines of any other form are ignored. A missing
        // variable leaves the host, name or user empty and the port 0.
        static const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
        for (const QByteArray &l : Read(m_dir + QStringLiteral("/env")).split('\n')) {
            const auto m = line.match(QString::fromUtf8(l));
            if (m.hasMatch())
                env.insert(m.captured(1), m.captured(2));
        }
        m_conexao = std::make_unique<TKvZConnection>();
        m_conexao->SetHostName(env.value(QStringLiteral("TARPON_TEST_DB_HOST")));
        m_conexao->SetPort(env.value(QStringLiteral("TARPON_TEST_DB_PORT")).toInt());
        m_conexao->SetDatabase(env.value(QStringLiteral("TARPON_TEST_DB_NAME")));
        m_conexao->SetUser(env.value(QStringLiteral("TARPON_TEST_DB_USER")));
        m_conexao->SetPassword(env.value(QStringLiteral("TARPON_TEST_DB_PASSWORD")));
        // Read-only: the check only reads, and nothing here may alter the data that the later
        // tests compare against.
        m_conexao->SetReadOnly(true);
        m_conexao->Connect();
    }

    void cleanupTestCase()
    {
        // The connection goes first, while the server it talks to is still running.
        m_conexao.reset();
        // m_dir is set just before the start attempt, so stop is also called when start failed.
        if (!m_dir.isEmpty())
            Sandbox({"stop", m_dir});
    }

    // The data without the option is the data with it, less the planted company's rows, which
    // come last in every table: the tests and benchmarks that count on it see the same bytes.
    void withoutTheOptionTheDataStaysTheSame()
    {
        // Generates 400 tickets twice with the same seed, once without the option and once with
        // it, into two directories beside the sandbox's.
        const QString sem = m_tmp.filePath(QStringLiteral("sem")), com = m_tmp.filePath(QStringLiteral("com"));
        const QString gerador = kScripts + QStringLiteral("/sandbox/generate.py");
        QVERIFY(Run(QStringLiteral("python3"), {gerador, "--out", sem, "--tickets", "400", "--seed", "5"}));
        QVERIFY(
            Run(QStringLiteral("python3"), {gerador, "--out", com, "--tickets", "400", "--seed", "5", "--anomalias"}));
        int maiores = 0;
        // Each .tsv of the plain run must be non-empty and a byte prefix of its namesake in the
        // other run. `maiores` counts the files the option made longer; files that only the option
        // writes are not examined.
        for (QDirIterator it(sem, {QStringLiteral("*.tsv")}, QDir::Files); it.hasNext();) {
            const QString nome = QFileInfo(it.next()).fileName();
            const QByteArray a = Read(sem + u'/' + nome), b = Read(com + u'/' + nome);
            QVERIFY2(!a.isEmpty() && b.startsWith(a), qPrintable(nome));
            maiores += b.size() > a.size();
        }
        // ChaveAcesso, BPe, Transacao, Evento, the sales, their items and the company itself.
        QCOMPARE(maiores, 7);
        // The plain run's summary must not even carry the "anomalias" key.
        QVERIFY(!QJsonDocument::fromJson(Read(sem + QStringLiteral("/summary.json")))
                     .object()
                     .contains(QStringLiteral("anomalias")));
    }

    void findingsPerCheck_data()
    {
        QTest::addColumn<bool>("dentroDoPrazo");
        // false checks at the current time; true checks one minute before the pending tickets'
        // deadline.
        QTest::newRow("checked now: the unsent contingency tickets are past their 24 h") << false;
        QTest::newRow("checked within their 24 h") << true;
    }

    void findingsPerCheck()
    {
        QFETCH(bool, dentroDoPrazo);
        // The expected counts come from the summary's "achados", keyed "1" to "9". Exactly nine
        // keys are required, and every check except 3 needs at least two findings, so no check can
        // pass by finding nothing.
        QMap<QString, int> esperado;
        const QJsonObject achados = m_anomalias.value(QStringLiteral("achados")).toObject();
        for (auto it = achados.constBegin(); it != achados.constEnd(); ++it)
            esperado[it.key()] = it.value().toInt();
        QCOMPARE(esperado.size(), 9);
        for (int v = 1; v <= 9; ++v)
            QVERIFY2(v == 3 || esperado.value(QString::number(v)) >= 2, qPrintable(Texto(esperado)));
        // Before the deadline, the pending contingency tickets are counted under check 3 rather
        // than check 1. With "1":5, "3":0 and "quantos":2, the expected counts become "1":3 and
        // "3":2.
        if (dentroDoPrazo) {
            const int pendentes = m_anomalias.value(QStringLiteral("contingencia_pendente"))
                                      .toObject()
                                      .value(QStringLiteral("quantos"))
                                      .toInt();
            QVERIFY(pendentes >= 2);
            esperado[QStringLiteral("1")] -= pendentes;
            esperado[QStringLiteral("3")] += pendentes;
        }
        const QList<TAchado> a = Conferir(dentroDoPrazo ? AntesDoPrazo() : QDateTime::currentDateTime());
        QCOMPARE(Texto(PorVerificacao(a)), Texto(esperado));
        // HaErro must hold for the findings at either moment.
        QVERIFY(HaErro(a));
    }

    // Each planted ticket is found by its check and by no other; a near case by none. A gap in
    // the numbering has no key: it is the range that ends just before the ticket's number.
    void eachCaseFoundByItsCheckOnly()
    {
        // Both runs happen once, before the loop, and serve every case below.
        const QList<TAchado> agora = Conferir(QDateTime::currentDateTime());
        const QList<TAchado> cedo = Conferir(AntesDoPrazo());
        const QJsonObject casos = m_anomalias.value(QStringLiteral("casos")).toObject();
        // At least 30 planted cases. Each is an object with "verificacao" and "ChaveAcesso", keyed
        // by a name whose prefix tells its kind.
        QVERIFY(casos.size() >= 30);
        int perto = 0;
        for (auto it = casos.constBegin(); it != casos.constEnd(); ++it) {
            const QJsonObject caso = it.value().toObject();
            const int v = caso.value(QStringLiteral("verificacao")).toInt();
            const QString chave = caso.value(QStringLiteral("ChaveAcesso")).toString();
            // Even a gap case carries a full 44-character key.
            QCOMPARE(chave.size(), 44);
            // Check 0 marks a near case, which no check may report; at least 7 of them are
            // required at the end.
            perto += v == 0;
            const bool pendente = it.key().startsWith(QStringLiteral("contingencia_pendente"));
            QSet<int> deste;
            for (const TAchado &a : agora)
                if (a.ChaveAcesso == chave)
                    deste << int(a.Verificacao);
            // A skipped number has no ticket, so no finding may carry its key. Instead, a
            // Numeracao finding with no key must name the number just before it, either alone or
            // as the end of a range "first–last".
            if (it.key().startsWith(QStringLiteral("numero_pulado"))
                || it.key().startsWith(QStringLiteral("numeros_pulados"))) {
                QVERIFY2(deste.isEmpty(), qPrintable(it.key()));
                // Characters 25 to 33 of the key are its 9-digit number. Key number "000001204"
                // gives "000001203", which must equal a finding's Numero or follow an en dash in
                // it, as in "000001190–000001203".
                const QString antes = QString::number(chave.mid(25, 9).toLongLong() - 1).rightJustified(9, u'0');
                const bool achado = std::any_of(agora.begin(), agora.end(), [&](const TAchado &a) {
                    return a.Verificacao == TVerificacao::Numeracao && a.ChaveAcesso.isEmpty()
                           && (a.Numero == antes || a.Numero.endsWith(u'\u2013' + antes));
                });
                QVERIFY2(achado, qPrintable(it.key()));
                continue;
            }
            // Any other case must be found by exactly its own check, or by none when it is a near
            // case. The message gives the case name and how many checks found it.
            const QSet<int> esperado = v == 0 ? QSet<int>() : QSet<int>{v};
            QVERIFY2(deste == esperado, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(deste.size())));
            // A pending contingency case is found by its own check at the current time. In the
            // early run, it must also appear as ContingenciaPendente with Atencao severity.
            if (pendente) {
                const bool comoPendente = std::any_of(cedo.begin(), cedo.end(), [&](const TAchado &a) {
                    return a.ChaveAcesso == chave && a.Verificacao == TVerificacao::ContingenciaPendente
                           && a.Gravidade == TGravidade::Atencao;
                });
                QVERIFY2(comoPendente, qPrintable(it.key()));
            }
        }
        QVERIFY(perto >= 7);
    }
};

// Runs the class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAnomalias)
#include "test_anomalias.moc"
