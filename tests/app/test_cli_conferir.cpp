// tarpon-cli conferir as a scheduled job sees it: the exit status says whether there is an
// "Erro", or that the check could not be made; the findings go to stdout or to a report file.
#include "common/CliRun.h"
#include "common/TestDbEnv.h"
#include "conferencia/ConferenciaFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace conffx;

namespace {

// Three tickets made from one template: "semAut" differs only in having its first transmission
// fail, and "alfa" only in a CNPJ that has letters. The tests expect the run under kCnpj to find
// semAut and no error under alfa's CNPJ.
TConferenciaFixture Fixture()
{
    TBilhete ok;
    ok.Nome = QStringLiteral("ok");
    // Emission and boarding are set to the same moment inside the March 2026 period that Args asks
    // for.
    ok.Emissao = ok.Embarque = QStringLiteral("2026-03-02 10:00:00");
    TBilhete semAut = ok;
    semAut.Nome = QStringLiteral("semAut");
    semAut.Transmissoes.first().Sucesso = 0;
    TBilhete alfa = ok;
    alfa.Nome = QStringLiteral("alfa");
    alfa.CNPJ = QStringLiteral("88AB0001000194");
    return TConferenciaFixture({ok, semAut, alfa});
}

// The summary's table titles, in the order that both the text output's blocks and the workbook's
// sheets must follow; the tests compare them by index.
const QStringList kTitulos = {QStringLiteral("ICMS por CST, CFOP e alíquota"), QStringLiteral("BP-e cancelados"),
                              QStringLiteral("BP-e substituídos"), QStringLiteral("IBS e CBS por CST e cClassTrib"),
                              QStringLiteral("Conciliação com o relatório")};

// The text of several tables: per table its title, its captions and its rows; an empty line
// between tables. Returns the tables' lines, split.
QList<QStringList> Blocos(const QString &texto)
{
    // The blocks are split on a blank line in CRLF, and SkipEmptyParts drops the trailing line
    // ending. Example: "A\r\nB\r\n\r\nC\r\n" gives [["A","B"],["C"]]. Text with bare LF endings
    // would come back as a single block.
    QList<QStringList> blocos;
    for (const QString &b : texto.split(QStringLiteral("\r\n\r\n")))
        blocos << b.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return blocos;
}

} // namespace

// The fixture is inserted once for all the tests and removed at the end, so every test reads the
// same three tickets.
class TestCliConferir : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_ini, m_iniSemServidor;
    std::unique_ptr<TKvZConnection> m_admin;
    TConferenciaFixture m_fx = Fixture();

    // The default start date is typed dd/MM/yyyy and the end date ISO, so each run accepts both
    // forms. The INI path is always the last argument, which naoConferido_data replaces through
    // last().
    QStringList Args(const QString &cnpj, const QString &saida = QStringLiteral("-"),
                     const QString &inicio = QStringLiteral("01/03/2026")) const
    {
        return {"conferir", "--inicio", inicio, "--fim",    "2026-03-31", "--cnpj",
                cnpj,       "--saida",  saida,  "--config", m_ini};
    }

private slots:
    void initTestCase()
    {
        // The program must exist before anything touches the database.
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
        TARPON_NEED_DB(testdb::Env().adminOk);
        const testdb::TDbEnv e = testdb::Env();
        m_ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
        testdb::WriteIni(m_ini, e.host, e.name, e.port, e.user, e.password);
        // A port nobody listens on.
        m_iniSemServidor = m_tmp.filePath(QStringLiteral("SemServidor.ini"));
        testdb::WriteIni(m_iniSemServidor, QStringLiteral("127.0.0.1"), e.name, 1, e.user, e.password);
        m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
        // Inserts the fixture's rows through the admin connection; cleanupTestCase takes them out.
        m_fx.Insert(*m_admin);
    }

    void cleanupTestCase()
    {
        // Removal runs only when the connection was made, so a skipped or failed setup leaves
        // nothing to delete.
        if (m_admin)
            TConferenciaFixture::Remove(*m_admin);
    }

    // A header, then one finding a line with its key in full; 1 for an "Erro".
    void comErro()
    {
        // Exit status 1 means the check ran and found at least one "Erro".
        const TCliResult r = RunCli(Args(kCnpj));
        QCOMPARE(r.code, 1);
        // SkipEmptyParts drops the empty piece after the final newline, so two lines mean the
        // header plus exactly one finding.
        const QStringList linhas = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(0), QString::fromUtf8("Gravidade\tVerificação\tChave de acesso\tSérie\tNúmero\tEmissão\t"
                                                 "Embarque\tSituação\tO que fazer"));
        const QStringList campos = linhas.at(1).split(u'\t');
        // One field for each of the header's nine captions, even where a field is empty.
        QCOMPARE(campos.size(), 9);
        QCOMPARE(campos.mid(0, 3), (QStringList{QStringLiteral("Erro"), QString::fromUtf8("BP-e sem autorização"),
                                                m_fx.Key(QStringLiteral("semAut"))}));
        // With the findings on stdout, the count line goes to stderr, split by severity.
        QCOMPARE(r.err, QString::fromUtf8("Achados: 1 (Erro: 1, Atenção: 0, Informação: 0)\n"));
    }

    // Read on several sessions, the same lines; more than a run may open is refused.
    void conexoes()
    {
        // Three sessions give the same stdout as one and the same status. Nine is refused with
        // status 2 before any check runs, and the message names the allowed range, 1 to 8.
        const TCliResult umaSessao = RunCli(Args(kCnpj) << QStringLiteral("--conexoes") << QStringLiteral("1"));
        const TCliResult tres = RunCli(Args(kCnpj) << QStringLiteral("--conexoes") << QStringLiteral("3"));
        QCOMPARE(tres.code, 1);
        QCOMPARE(tres.out, umaSessao.out);
        const TCliResult nove = RunCli(Args(kCnpj) << QStringLiteral("--conexoes") << QStringLiteral("9"));
        QCOMPARE(nove.code, 2);
        QVERIFY2(nove.err.contains(QStringLiteral("número de conexões inválido em --conexoes: 9 (use de 1 a 8)")),
                 qPrintable(nove.err));
    }

    // Nothing wrong: the header alone and 0.
    void semErro()
    {
        // alfa's CNPJ, typed with its mask, has no finding: status 0 and only the header line.
        const TCliResult r = RunCli(Args(QStringLiteral("88.AB0.001/0001-94")));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count(u'\n'), 1);
    }

    // To a file by its extension, read back.
    void arquivo()
    {
        // The .csv extension chooses the format. The file holds only findings, so ok's key must
        // not appear.
        const QString csv = m_tmp.filePath(QStringLiteral("conferencia.csv"));
        const TCliResult r = RunCli(Args(kCnpj, csv));
        QCOMPARE(r.code, 1);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY2(texto.contains(m_fx.Key(QStringLiteral("semAut"))), qPrintable(texto));
        QVERIFY(!texto.contains(m_fx.Key(QStringLiteral("ok"))));
        // When the findings go to a file, the count line moves to stdout, unlike comErro where
        // stdout is taken by the findings.
        QVERIFY(r.out.startsWith(QStringLiteral("Achados: 1 ")));
    }

    // The fiscal summary: its tables one after another, each under its title and captions, or a
    // sheet each; the checks still give the exit status.
    void resumoTexto_data()
    {
        QTest::addColumn<QString>("saida");
        QTest::newRow("stdout") << QStringLiteral("-");
        QTest::newRow("txt") << QStringLiteral("resumo.txt");
        QTest::newRow("csv") << QStringLiteral("resumo.csv");
    }
    void resumoTexto()
    {
        QFETCH(QString, saida);
        // "-" stays stdout; any other name is put in the temporary folder.
        const QString path = saida == u"-" ? saida : m_tmp.filePath(saida);
        const TCliResult r = RunCli(Args(kCnpj, path) << QStringLiteral("--resumo"));
        QCOMPARE(r.code, 1);
        QString texto = r.out;
        if (path != u"-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Only the CSV file starts with the UTF-8 byte-order mark. It is removed before
            // parsing so that the first title compares equal.
            QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), saida.endsWith(u".csv"));
            texto = QString::fromUtf8(bytes).remove(QChar(0xFEFF));
            QVERIFY(r.out.startsWith(QStringLiteral("Achados: 1 ")));
        } else {
            // With the tables on stdout, the count line is on stderr.
            QVERIFY(r.err.startsWith(QStringLiteral("Achados: 1 ")));
        }
        const QList<QStringList> blocos = Blocos(texto);
        QCOMPARE(blocos.size(), kTitulos.size());
        // The CSV output separates fields with ';' and the text outputs with a tab; the expected
        // captions are joined with the same separator.
        const QChar sep = saida.endsWith(u".csv") ? u';' : u'\t';
        for (int i = 0; i < blocos.size(); ++i) {
            // Each block needs at least its title and its caption line before its rows are
            // indexed.
            QVERIFY2(blocos[i].size() >= 2, qPrintable(texto));
            QCOMPARE(blocos[i][0], kTitulos[i]);
        }
        QCOMPARE(blocos[0][1], QStringList({"CST", "CFOP", "Alíquota ICMS", "Quantidade", "Valor da operação",
                                            "Base de cálculo", "ICMS"})
                                   .join(sep));
        // Both tickets authorised in the books; the one the check finds without its authorisation
        // has no message to read, so no CST either.
        const auto cstCfopQuantidade = [&sep](const QString &linha) {
            // Keeps columns 0, 1 and 3 (CST, CFOP and Quantidade); value() gives "" for a missing
            // field instead of failing.
            const QStringList c = linha.split(sep);
            return QStringList{c.value(0), c.value(1), c.value(3)};
        };
        // The first data row is semAut's, with no CST or CFOP. The second is the authorised ticket
        // with CST "00". Each counts one.
        QCOMPARE(cstCfopQuantidade(blocos[0][2]), (QStringList{"", "", "1"}));
        QCOMPARE(cstCfopQuantidade(blocos[0][3]), (QStringList{"00", "", "1"}));
        // The remainder, in the locale's decimal separator.
        const QStringList resto = blocos[4].last().split(sep);
        QCOMPARE(resto.size(), 4);
        QCOMPARE(resto[0], QStringLiteral("Diferença não explicada (deve ser zero)"));
        // Either decimal separator is accepted, since the locale the program runs under picks it.
        for (int c = 1; c < 4; ++c)
            QVERIFY2(resto[c] == u"0,00" || resto[c] == u"0.00", qPrintable(resto[c]));
    }

    void resumoPlanilha()
    {
        // The workbook is read back with Python's openpyxl. The test is skipped rather than failed
        // when that module cannot be imported.
        const QString python = QStringLiteral("/usr/bin/python3");
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
            QSKIP("python3-openpyxl is not installed (scripts/setup installs it)");
        const QString path = m_tmp.filePath(QStringLiteral("resumo.xlsx"));
        const TCliResult r = RunCli(Args(kCnpj, path) << QStringLiteral("--resumo"));
        QCOMPARE(r.code, 1);
        // The script prints a JSON list with one [title, rows] pair per sheet, each row being the
        // list of its cell values.
        static const char *script = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[ws.title, [[c.value for c in row] for row in ws.iter_rows()]] for ws in wb.worksheets]))
)";
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
        // Waits up to two minutes for the script.
        QVERIFY(p.waitForFinished(120000));
        const QJsonArray sheets = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QCOMPARE(sheets.size(), kTitulos.size());
        for (int i = 0; i < sheets.size(); ++i)
            QCOMPARE(sheets[i].toArray()[0].toString(), kTitulos[i]);
        const QJsonArray icms = sheets[0].toArray()[1].toArray();
        // The first row holds the captions and the third row holds the "00" data row. Its
        // Quantidade compares as the text "1", so that count is read back as a string.
        QCOMPARE(icms[0].toArray()[0].toString(), QStringLiteral("CST"));
        QCOMPARE(icms[2].toArray()[0].toString(), QStringLiteral("00"));
        QCOMPARE(icms[2].toArray()[3].toString(), QStringLiteral("1"));
        // Amounts as numbers: the reconciliation's remainder is a zero.
        const QJsonArray conciliacao = sheets[4].toArray()[1].toArray();
        QCOMPARE(conciliacao.last().toArray()[3].toDouble(-1), 0.0);
    }

    // The check could not be made: 2, with the reason on stderr and nothing on stdout.
    void naoConferido_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        // Day 32 makes the start date unreadable.
        QTest::newRow("bad date") << Args(kCnpj, QStringLiteral("-"), QStringLiteral("32/03/2026"))
                                  << QStringLiteral("data inválida em --inicio");
        // The start, 1 April, comes after the end, 31 March.
        QTest::newRow("period") << Args(kCnpj, QStringLiteral("-"), QStringLiteral("01/04/2026"))
                                << QStringLiteral("Período inválido.");
        // The program refuses this CNPJ before it connects.
        QTest::newRow("bad cnpj") << Args(QStringLiteral("08800001000123")) << QStringLiteral("CNPJ inválido");
        // The list has neither --saida nor --config.
        QTest::newRow("no output") << QStringList{"conferir", "--inicio", "01/03/2026", "--fim", "31/03/2026"}
                                   << QStringLiteral("falta --saida");
        QTest::newRow("format") << Args(kCnpj, m_tmp.filePath(QStringLiteral("c.doc")))
                                << QStringLiteral("Formato de arquivo não suportado: .doc.");
        // With --resumo, only .txt, .csv and .xlsx are accepted, and the message lists them.
        QTest::newRow("summary format")
            << (Args(kCnpj, m_tmp.filePath(QStringLiteral("r.html"))) << QStringLiteral("--resumo"))
            << QStringLiteral("Formato de arquivo não suportado: .html. Use uma destas extensões: .txt, .csv, .xlsx.");
        // The folder "falta" does not exist, so the file cannot be written. The empty message
        // makes this row check only the status, the empty stdout and a non-empty stderr.
        QTest::newRow("not writable") << Args(kCnpj, m_tmp.filePath(QStringLiteral("falta/c.csv"))) << QString();
        QStringList semServidor = Args(kCnpj);
        // The last argument is the INI path, replaced here by the INI without a server.
        semServidor.last() = m_iniSemServidor;
        QTest::newRow("no server") << semServidor << QString();
    }
    void naoConferido()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        // Status 2 means no check was made, and it must come with nothing on stdout and a reason
        // on stderr.
        const TCliResult r = RunCli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.trimmed().isEmpty());
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliConferir)
#include "test_cli_conferir.moc"
