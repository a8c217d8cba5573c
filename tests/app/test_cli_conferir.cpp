// tarpon-cli conferir as a scheduled job sees it: the exit status says whether there is an
// "Erro", or that the check could not be made; the findings go to stdout or to a report file.
#include "common/CliRun.h"
#include "common/TestDbEnv.h"
#include "conferencia/ConferenciaFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace conffx;

namespace {

TConferenciaFixture Fixture()
{
    TBilhete ok;
    ok.Nome = QStringLiteral("ok");
    ok.Emissao = ok.Embarque = QStringLiteral("2026-03-02 10:00:00");
    TBilhete semAut = ok;
    semAut.Nome = QStringLiteral("semAut");
    semAut.Transmissoes.first().Sucesso = 0;
    TBilhete alfa = ok;
    alfa.Nome = QStringLiteral("alfa");
    alfa.CNPJ = QStringLiteral("88AB0001000194");
    return TConferenciaFixture({ok, semAut, alfa});
}

} // namespace

class TestCliConferir : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_ini, m_iniSemServidor;
    std::unique_ptr<TKvZConnection> m_admin;
    TConferenciaFixture m_fx = Fixture();

    QStringList Args(const QString &cnpj, const QString &saida = QStringLiteral("-"),
                     const QString &inicio = QStringLiteral("01/03/2026")) const
    {
        return {"conferir", "--inicio", inicio, "--fim",    "2026-03-31", "--cnpj",
                cnpj,       "--saida",  saida,  "--config", m_ini};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
        TARPON_NEED_DB(testdb::Env().adminOk);
        const testdb::TDbEnv e = testdb::Env();
        m_ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
        testdb::WriteIni(m_ini, e.host, e.name, e.port, e.user, e.password);
        // A port nobody listens on.
        m_iniSemServidor = m_tmp.filePath(QStringLiteral("SemServidor.ini"));
        testdb::WriteIni(m_iniSemServidor, QStringLiteral("127.0.0.1"), e.name, 1, e.user, e.password);
        m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
        m_fx.Insert(*m_admin);
    }

    void cleanupTestCase()
    {
        if (m_admin)
            TConferenciaFixture::Remove(*m_admin);
    }

    // A header, then one finding a line with its key in full; 1 for an "Erro".
    void comErro()
    {
        const TCliResult r = RunCli(Args(kCnpj));
        QCOMPARE(r.code, 1);
        const QStringList linhas = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(0), QString::fromUtf8("Gravidade\tVerificação\tChave de acesso\tSérie\tNúmero\tEmissão\t"
                                                 "Embarque\tSituação\tO que fazer"));
        const QStringList campos = linhas.at(1).split(u'\t');
        QCOMPARE(campos.size(), 9);
        QCOMPARE(campos.mid(0, 3), (QStringList{QStringLiteral("Erro"), QString::fromUtf8("BP-e sem autorização"),
                                                m_fx.Key(QStringLiteral("semAut"))}));
        QCOMPARE(r.err, QString::fromUtf8("Achados: 1 (Erro: 1, Atenção: 0, Informação: 0)\n"));
    }

    // Nothing wrong: the header alone and 0.
    void semErro()
    {
        const TCliResult r = RunCli(Args(QStringLiteral("88.AB0.001/0001-94")));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count(u'\n'), 1);
    }

    // To a file by its extension, read back.
    void arquivo()
    {
        const QString csv = m_tmp.filePath(QStringLiteral("conferencia.csv"));
        const TCliResult r = RunCli(Args(kCnpj, csv));
        QCOMPARE(r.code, 1);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY2(texto.contains(m_fx.Key(QStringLiteral("semAut"))), qPrintable(texto));
        QVERIFY(!texto.contains(m_fx.Key(QStringLiteral("ok"))));
        QVERIFY(r.out.startsWith(QStringLiteral("Achados: 1 ")));
    }

    // The check could not be made: 2, with the reason on stderr and nothing on stdout.
    void naoConferido_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("bad date") << Args(kCnpj, QStringLiteral("-"), QStringLiteral("32/03/2026"))
                                  << QStringLiteral("data inválida em --inicio");
        QTest::newRow("period") << Args(kCnpj, QStringLiteral("-"), QStringLiteral("01/04/2026"))
                                << QStringLiteral("Período inválido.");
        QTest::newRow("bad cnpj") << Args(QStringLiteral("08800001000123")) << QStringLiteral("CNPJ inválido");
        QTest::newRow("no output") << QStringList{"conferir", "--inicio", "01/03/2026", "--fim", "31/03/2026"}
                                   << QStringLiteral("falta --saida");
        QTest::newRow("format") << Args(kCnpj, m_tmp.filePath(QStringLiteral("c.doc")))
                                << QStringLiteral("Formato de arquivo não suportado: .doc.");
        QTest::newRow("not writable") << Args(kCnpj, m_tmp.filePath(QStringLiteral("falta/c.csv"))) << QString();
        QStringList semServidor = Args(kCnpj);
        semServidor.last() = m_iniSemServidor;
        QTest::newRow("no server") << semServidor << QString();
    }
    void naoConferido()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        const TCliResult r = RunCli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.trimmed().isEmpty());
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliConferir)
#include "test_cli_conferir.moc"
