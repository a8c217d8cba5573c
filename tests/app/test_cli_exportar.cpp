// tarpon-cli exportar as a scheduled job sees it: exit statuses, the texts on stdout and
// stderr, the folder tree it writes, progress only on a terminal, and Ctrl+C.
#include "common/CliRun.h"
#include "export/ExportWorld.h"
#include "export/ZipRead.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace exportfx;

namespace {

// kCnpj and kMasked are the same company, typed plain and masked. kCnpjAlfa has letters, and
// kBulkCnpj is used only by the Ctrl+C run.
const QString kCnpj = QStringLiteral("86500001000110");
const QString kMasked = QStringLiteral("86.500.001/0001-10");
const QString kCnpjAlfa = QStringLiteral("865AN001000152");
const QString kBulkCnpj = QStringLiteral("86600001000192");
// The Ctrl+C run's ids run from kBulkBase + 1 to kBulkBase + kBulkRows. RemoveBulk clears
// kBulkBase to kBulkBase + 9999, which covers them.
const int kBulkBase = 8660000;
const int kBulkRows = 3000;

using TResult = TCliResult;

// The bulk document: long enough that writing its files takes a while.
QString BulkDoc(const QString &tag)
{
    // The body repeats a 5-character non-ASCII word 800 times, 4000 characters in all. ctrlC
    // compares each file's bytes with this text in UTF-8.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<%1>").arg(tag)
           + QString::fromUtf8("ação ").repeated(800) + QStringLiteral("</%1>\r\n").arg(tag);
}

} // namespace

// The fixture's tickets are inserted once. Each run writes into a fresh folder, so no test reads
// another's files.
class TestCliExportar : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<TKvZConnection> m_admin;
    // A placeholder with no tickets; initTestCase replaces it with the real set before inserting
    // it.
    TFixture m_fx{8650000, {}};
    // The INIs differ in layout (Talvik or Domínio) and, for m_iniSenhaErrada, in the password.
    QString m_ini, m_iniDominio, m_iniSenhaErrada;
    int m_n = 0;

    // Deletes the rows the Ctrl+C run adds.
    void RemoveBulk()
    {
        // Run before the bulk insert as well as at cleanup, so rows left by an earlier run do not
        // collide with new ids.
        for (const char *table : {"BPe", "Transacao", "ChaveAcesso"})
            m_admin->ExecuteDirect(QStringLiteral("DELETE FROM BPe.%1 WHERE Id BETWEEN %2 AND %3")
                                       .arg(QLatin1String(table))
                                       .arg(kBulkBase)
                                       .arg(kBulkBase + 9999));
    }

    // Each call gives a new name, out-1, out-2 and so on. The folder itself is not created here.
    QString NovaPasta() { return m_tmp.filePath(QStringLiteral("out-%1").arg(++m_n)); }

    // March 2031 in dd/MM/yyyy, emission, and the plain CNPJ. The INI comes last and defaults to
    // m_ini.
    QStringList Base(const QString &pasta, const QString &config = QString()) const
    {
        return {"exportar",
                "--tipo",
                "emissao",
                "--inicio",
                "01/03/2031",
                "--fim",
                "31/03/2031",
                "--cnpj",
                kCnpj,
                "--pasta",
                pasta,
                "--config",
                config.isEmpty() ? m_ini : config};
    }

    // Keeps the world's tickets whose names are among these twelve, for both kCnpj and kCnpjAlfa.
    static QList<TTicket> Tickets()
    {
        const QList<TTicket> mundo = Mundo({kCnpj, QString(), kCnpjAlfa});
        QList<TTicket> l;
        for (const TTicket &t : mundo)
            if (QStringList({"aut", "ne", "cancIn", "cancOut", "sp", "spCanc", "subOut", "replOut", "alfaAut",
                             "alfaSub", "alfaRepl", "alfaCanc"})
                    .contains(t.Nome))
                l << t;
        return l;
    }

    // "Operação concluída" and one line per category folder with its files, in creation order.
    static QString Saida(const TExpectation &e)
    {
        // Counts the files directly inside each category folder, not subfolders or deeper files.
        // Example: "X/a.xml", "X/b.xml" and "X/s/c.xml" give the line "X: 2".
        QString s = QString::fromUtf8("Operação concluída\n");
        for (const QString &folder : e.CategoryFolders) {
            int n = 0;
            for (auto it = e.Tree.cbegin(); it != e.Tree.cend(); ++it)
                if (it.value() != kDir && it.key().startsWith(folder + u'/')
                    && !it.key().mid(folder.size() + 1).contains(u'/'))
                    ++n;
            s += QStringLiteral("%1: %2\n").arg(folder).arg(n);
        }
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
        TARPON_NEED_DB(Env().adminOk);
        QVERIFY(m_tmp.isValid());
        m_ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
        m_iniDominio = m_tmp.filePath(QStringLiteral("Dominio.ini"));
        m_iniSenhaErrada = m_tmp.filePath(QStringLiteral("SenhaErrada.ini"));
        WriteIni(m_ini, QStringLiteral("Talvik"));
        WriteIni(m_iniDominio, QString::fromUtf8("Domínio"));
        WriteIni(m_iniSenhaErrada, QStringLiteral("Talvik"), QStringLiteral("errada"));
        // The admin connection inserts the fixture and, in ctrlC, the bulk rows.
        m_admin = ConnectAdmin();
        m_fx = TFixture(8650000, Tickets());
        m_fx.Insert(*m_admin);
    }

    void cleanupTestCase()
    {
        // Both the fixture and any bulk rows are removed, and only when the connection exists.
        if (m_admin) {
            m_fx.Remove(*m_admin);
            RemoveBulk();
        }
    }

    void erroDeConexao()
    {
        const QString pasta = NovaPasta();
        // A refused login ends with status 1, not the 2 that conferir uses.
        const TResult r = RunCli(Base(pasta, m_iniSenhaErrada));
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        // The server's text after the command line's sentence: it ends in ")", so no full stop.
        static const QRegularExpression re(
            QStringLiteral("^Não foi possível conectar ao servidor %1:%2: "
                           "Access denied for user '%3'@'[^']+' \\(using password: YES\\)\\n$")
                .arg(QRegularExpression::escape(Env().host))
                .arg(Env().port)
                .arg(QRegularExpression::escape(Env().user)));
        QVERIFY2(re.match(r.err).hasMatch(), qPrintable(r.err));
        // After a failed connection, nothing is left in the folder.
        QVERIFY(ReadTree(pasta).isEmpty());
    }

    // A server nobody answers at, and an archive that cannot be created (a folder holds its
    // name): the command line's sentence before the technical text.
    void errosEmPortugues()
    {
        const QString morto = m_tmp.filePath(QStringLiteral("Morto.ini"));
        const testdb::TDbEnv e = Env();
        // Nothing listens on port 1.
        testdb::WriteIni(morto, QStringLiteral("127.0.0.1"), e.name, 1, e.user, e.password);
        TResult r = RunCli(Base(NovaPasta(), morto));
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QString::fromUtf8("Não foi possível conectar ao servidor 127.0.0.1:1: ")),
                 qPrintable(r.err));
        // One newline: the program's sentence and the technical text share a single line.
        QCOMPARE(r.err.count(u'\n'), 1);

        const QString pasta = NovaPasta();
        // The archive's name is built from the CNPJ and the period's first and last days. A
        // directory is made under that name, so the file cannot be created.
        const QString zip = pasta + u'/' + kCnpj + QStringLiteral("_20310301_20310331.zip");
        QVERIFY(QDir().mkpath(zip));
        r = RunCli(Base(pasta) << "--zip");
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        const QString frase =
            QString::fromUtf8("Não foi possível criar o arquivo %1: Cannot create file \"%1\". ").arg(zip);
        // The command line's sentence first, then the file system's text, ending in a full stop,
        // all on one line.
        QVERIFY2(r.err.startsWith(frase) && r.err.endsWith(QStringLiteral(".\n")) && r.err.count(u'\n') == 1,
                 qPrintable(r.err));
    }

    void sucesso_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        // The type letter, the layout flag, the UF and the ticket name are passed to Esperado to
        // build the expected tree and lines.
        QTest::addColumn<char>("tipo");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<int>("semProtocolo"); // -1: no such line

        // The "<pasta>" and "@ne" placeholders are replaced in sucesso, where the run's folder and
        // the key are known.
        const QString pasta = QStringLiteral("<pasta>");
        // The same request with ISO dates and a masked CNPJ.
        const QStringList iso = {"exportar", "--tipo", "emissao", "--inicio", "2031-03-01", "--fim", "2031-03-31",
                                 "--cnpj", kMasked, "--pasta", pasta, "--config", m_ini};
        QTest::newRow("emissao, Talvik from the INI") << Base(pasta) << 'E' << true << "" << "" << -1;
        QTest::newRow("ISO dates, masked CNPJ, --layout Dominio") << (iso + QStringList{"--layout", "Dominio"}) << 'E' << false << "" << "" << -1;
        QTest::newRow("Domínio from the INI") << Base(pasta, m_iniDominio) << 'E' << false << "" << "" << -1;
        QTest::newRow("--layout Talvik over a Domínio INI")
            << (Base(pasta, m_iniDominio) << "--layout" << "Talvik") << 'E' << true << "" << "" << -1;
        // Options given as --name=value, and a lower-case UF that should match as "SP".
        QTest::newRow("embarque, --uf in lower case") << (QStringList{"exportar", "--tipo=embarque", "--inicio=01/03/2031",
                                                                     "--fim=31/03/2031", "--cnpj", kCnpj, "--uf", "sp",
                                                                     "--pasta", pasta, "--config", m_ini})
                                                      << 'B' << true << "SP" << "" << -1;
        QTest::newRow("one key") << (Base(pasta) << "--chave" << "@ne") << 'E' << true << "" << "ne" << -1;
        // A key made of quotes and SQL text must still end in status 0, with the tree that
        // Esperado builds for the ticket "-".
        QTest::newRow("hostile key") << (Base(pasta) << "--chave" << "\\' OR 1=1 -- ") << 'E' << true << "" << "-" << -1;
        // The fixture's documents carry no protocol: the full layout's files, each one counted.
        QTest::newRow("--layout Distribuição, nothing to join")
            << (Base(pasta) << "--layout" << "Distribuição") << 'E' << true << "" << "" << 11;
        // clang-format on
    }

    void sucesso()
    {
        QFETCH(QStringList, args);
        QFETCH(char, tipo);
        QFETCH(bool, full);
        QFETCH(QString, uf);
        QFETCH(QString, ticket);
        QFETCH(int, semProtocolo);
        // The folder is created with its parents.
        const QString pasta = NovaPasta() + QStringLiteral("/a/b");
        for (QString &a : args) {
            a.replace(QStringLiteral("<pasta>"), pasta);
            if (a == u"@ne")
                a = m_fx.Key(QStringLiteral("ne"));
        }
        const TResult r = RunCli(args);
        // stderr is compared first, so a failure shows the program's message rather than only the
        // status.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const TExpectation e = Esperado(m_fx, QStringLiteral("2031-03"), tipo, full, {kCnpj, uf, ticket});
        QCOMPARE(r.out,
                 Saida(e) + (semProtocolo < 0 ? QString() : QStringLiteral("sem protocolo: %1\n").arg(semProtocolo)));
        // TreeDiff lists every difference, so an empty string means every path and file content
        // matches.
        const QString diff = TreeDiff(ReadTree(pasta), e.Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Letters in the CNPJ, typed masked in lower case: its folder and keys carry them.
    void cnpjAlfanumerico()
    {
        const QString pasta = NovaPasta();
        QStringList args = Base(pasta);
        // The alphanumeric CNPJ is typed with its mask and in lower case in place of kCnpj.
        args[args.indexOf(kCnpj)] = QStringLiteral("86.5an.001/0001-52");
        const TResult r = RunCli(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const TExpectation e = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kCnpjAlfa, "", ""});
        QCOMPARE(e.Rows, 3);
        QCOMPARE(r.out, Saida(e));
        const QString diff = TreeDiff(ReadTree(pasta), e.Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A key pasted with blanks around it and typed in lower case finds its ticket (its letters
    // are the CNPJ's, stored in capitals).
    void chaveComEspacos()
    {
        const QString pasta = NovaPasta();
        QStringList args = Base(pasta);
        args[args.indexOf(kCnpj)] = kCnpjAlfa;
        const QString chave = m_fx.Key(QStringLiteral("alfaAut"));
        // The key must contain letters, or lower-casing it would test nothing.
        QVERIFY(chave.contains(QStringLiteral("AN")));
        // Surrounding blanks and lower case must both be tolerated when the key is looked up.
        args << "--chave" << QStringLiteral("  %1 ").arg(chave.toLower());
        const TResult r = RunCli(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const TExpectation e = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kCnpjAlfa, "", "alfaAut"});
        QCOMPARE(e.Rows, 1);
        QCOMPARE(r.out, Saida(e));
        const QString diff = TreeDiff(ReadTree(pasta), e.Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // With --zip the lines name the archive and the folder inside it, and the archive's summary
    // gives the company's count of documents without protocol.
    void zipNomeiaArquivoEPasta()
    {
        const QString pasta = NovaPasta();
        const TResult r = RunCli(Base(pasta) << "--zip"
                                             << "--layout" << QString::fromUtf8("Distribuição"));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QString zip = kCnpj + QStringLiteral("_20310301_20310331.zip");
        QString linhas = Saida(Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kCnpj, "", ""}));
        // In the zip run, the lines after the first name the archive instead of the folder. The
        // CNPJ prefix after each newline is replaced by the archive name.
        linhas.replace(u'\n' + kCnpj + u'/', u'\n' + zip + u'/');
        QCOMPARE(r.out, linhas + QStringLiteral("sem protocolo: 11\n") + zip + u'\n');
        QByteArray resumo;
        // Each entry is a name and its bytes; only the summary, resumo.txt, is kept.
        for (const auto &e : ReadZip(pasta + u'/' + zip).Entries)
            if (e.first == u"resumo.txt")
                resumo = e.second;
        QVERIFY2(resumo.contains("\r\nSem protocolo: 11\r\n"), resumo.constData());
    }

    void progressoNoTerminal()
    {
        // Under a terminal the run's captions and a finished bar appear; without one (every
        // case above) stderr stays empty.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("no script(1) to give the program a terminal");
        // Each argument is wrapped in single quotes so that the command string passed to script
        // keeps them whole.
        QStringList cmd;
        for (const QString &a : QStringList{Cli()} + Base(NovaPasta()))
            cmd << QStringLiteral("'%1'").arg(a);
        QProcess p;
        // script runs the command under a pseudo-terminal and sends the typescript to /dev/null.
        // Its -e option makes the exit code the command's own.
        p.start(QStringLiteral("script"), {"-qec", cmd.join(u' '), "/dev/null"});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString tty = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(tty.contains(QString::fromUtf8("Aguarde enquanto o sistema processa os dados de cancelamentos...")),
                 qPrintable(tty));
        QVERIFY2(tty.contains(QString::fromUtf8(
                     "Aguarde enquanto o sistema processa os autorizados, substituídos e não embarques...")),
                 qPrintable(tty));
        // Three cancellation rows, then four emission rows.
        for (const char *bar : {"100% 3/3 \\d\\d:\\d\\d:\\d\\d", "100% 4/4 \\d\\d:\\d\\d:\\d\\d"})
            QVERIFY2(QRegularExpression(QLatin1String(bar)).match(tty).hasMatch(), qPrintable(tty));
        QVERIFY(tty.contains(QString::fromUtf8("Operação concluída")));
    }

    void ctrlC()
    {
        // Thousands of rows, so that the signal lands in the middle of the run.
        const QString doc = BulkDoc(QStringLiteral("BPe")), ret = BulkDoc(QStringLiteral("retBPe"));
        {
            // The query object is used only for the Transacao insert, where the two long documents
            // are bound as parameters instead of pasted into the SQL.
            TKvQuery q(m_admin.get());
            RemoveBulk();
            // The seq_1_to_N table yields 1 to N, so each statement inserts kBulkRows rows, with
            // ids kBulkBase + 1 onwards and number seq.
            m_admin->ExecuteDirect(
                QStringLiteral("INSERT INTO BPe.ChaveAcesso (Id, IBGEUF, AnoMes, CNPJ, Serie, Numero, CodigoNumerico) "
                               "SELECT %1 + seq, 11, '3110', %2, 1, seq, 12345678 FROM seq_1_to_%3")
                    .arg(kBulkBase)
                    .arg(kBulkCnpj)
                    .arg(kBulkRows));
            q.SQL() = QStringLiteral(
                          "INSERT INTO BPe.Transacao (Id, ChaveAcesso_Id, Tipo, Sucesso, Mensagem, RetornoWebService) "
                          "SELECT %1 + seq, %1 + seq, 'BPE', 1, :Msg, :Ret FROM seq_1_to_%2")
                          .arg(kBulkBase)
                          .arg(kBulkRows);
            q.ParamByName(QStringLiteral("Msg")).SetAsString(doc);
            q.ParamByName(QStringLiteral("Ret")).SetAsString(ret);
            q.ExecSQL();
            // Each BPe is authorised, with emission and boarding one second apart through October
            // 2031, the month the run exports.
            m_admin->ExecuteDirect(
                QStringLiteral("INSERT INTO BPe.BPe (Id, ChaveAcesso_Id, Transacao_Id, DataHoraEmissao, "
                               "DataHoraEmbarque, Situacao) "
                               "SELECT %1 + seq, %1 + seq, %1 + seq, TIMESTAMP('2031-10-01') + INTERVAL seq SECOND, "
                               "TIMESTAMP('2031-10-01') + INTERVAL seq SECOND, 'AUTORIZADO' FROM seq_1_to_%2")
                    .arg(kBulkBase)
                    .arg(kBulkRows));
        }
        const QString pasta = NovaPasta();
        // The UF part, 11, matches the IBGEUF given to every bulk key above.
        const QString aut = pasta + u'/' + kBulkCnpj + QStringLiteral("/11/AUTORIZADO");
        QProcess p;
        p.start(Cli(), {"exportar", "--tipo", "emissao", "--inicio", "01/10/2031", "--fim", "31/10/2031", "--cnpj",
                        kBulkCnpj, "--pasta", pasta, "--config", m_ini});
        QVERIFY(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        // Polls every 500 microseconds until 20 files exist, the process ends, or a minute passes.
        while (p.state() == QProcess::Running && t.elapsed() < 60000 && QDir(aut).entryList(QDir::Files).size() < 20)
            QThread::usleep(500);
        QVERIFY2(p.state() == QProcess::Running, "the export ended before the signal: give it more rows");
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(60000));
        // A normal exit with 130 means the program caught the signal and ended by itself with the
        // status shells give a run stopped by SIGINT. Nothing is printed on either stream.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QCOMPARE(p.readAllStandardError(), QByteArray());

        // Every file there is whole, each row has both of its files, and nothing else is left.
        const QStringList files = QDir(aut).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QStringList mains, responses;
        for (const QString &f : files) {
            QFile file(aut + u'/' + f);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A response file must hold the whole response document. Its name, less the 13
            // characters of "_Response.xml", gives the row's name.
            if (f.endsWith(QLatin1String("_Response.xml"))) {
                QCOMPARE(file.readAll(), ret.toUtf8());
                responses << f.chopped(13);
            } else {
                // Every other file must be a 48-character .xml name holding the whole main
                // document.
                QVERIFY2(f.endsWith(QLatin1String(".xml")) && f.size() == 48, qPrintable(f));
                QCOMPARE(file.readAll(), doc.toUtf8());
                mains << f.chopped(4);
            }
        }
        mains.sort();
        responses.sort();
        // Matching sorted lists mean that each row left both of its files and nothing else.
        QCOMPARE(mains, responses);
        // The poll waited for 20 files, two per row, so at least ten rows were done.
        QVERIFY(mains.size() >= 10);
        // Fewer rows than were inserted, so the run really stopped partway.
        QVERIFY2(mains.size() < kBulkRows, "every row was written: the signal came too late");
    }
};

QTEST_GUILESS_MAIN(TestCliExportar)
#include "test_cli_exportar.moc"
