// tarpon-cli relatorio as a month-end script sees it: exit statuses, the checks' messages,
// the rows on stdout as the all-rows copy, and the totals in the user's locale.
#include "common/CliRun.h"
#include "report/ReportFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportfx;

namespace {

using TResult = TCliResult;

// In the given locale; a crash counts as exit status -1.
TResult Run(const QStringList &args, const QString &lang = QStringLiteral("pt_BR.UTF-8"))
{
    // Starting from the runner's own environment keeps whatever the CLI needs from it. Setting
    // both LC_ALL and LANG means the child's number formatting follows `lang` whatever locale
    // variables the runner itself has.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), lang);
    env.insert(QStringLiteral("LANG"), lang);
    TResult r = RunCli(args, env);
    // A crash overwrites whatever status RunCli reported, so a test expecting 0 or 1 fails on a
    // crash instead of passing by chance.
    if (r.crashed)
        r.code = -1;
    return r;
}

// Writes a config file that points at the test database from testdb::Env(). errosEmPortugues uses
// the same WriteIni with a dead host and port instead.
void Ini(const QString &path)
{
    const testdb::TDbEnv e = testdb::Env();
    testdb::WriteIni(path, e.host, e.name, e.port, e.user, e.password);
}

} // namespace

// Each test runs the real executable against one shared set of rows, inserted once in initTestCase
// and removed in cleanupTestCase. QtTest runs initTestCase before any _data function, so m_ini is
// already set when the data rows call Base().
class TestCliRelatorio : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Path of the config file inside m_tmp. Base() copies it into every argument list, so it must
    // be written before any run.
    QString m_ini;
    // Admin connection that inserts and removes the fixture rows. It stays null if initTestCase
    // stopped before connecting, which is why cleanupTestCase checks it.
    std::unique_ptr<TKvZConnection> m_admin;
    // The rows are Mundo()'s tickets plus the August one below. The counts the tests expect (14 in
    // March 2032, 9 in March 2026, 4 for the lettered CNPJ) are read from this data.
    TReportFixture m_fx{Mundo() << Formula()};

    // August: one ticket whose discount name a spreadsheet would run as a formula.
    static TBilhete Formula()
    {
        // The August dates keep this ticket outside the March period Base() asks for, so the March
        // counts and totals are untouched by it.
        TBilhete b = B("formula", "2032-08-10 10:00:00", "2032-08-10 12:00:00");
        b.V.tpDesconto = QStringLiteral("99");
        b.V.xDesconto = QStringLiteral("=HYPERLINK(\"a.co\")"); // the column holds 20 characters
        return b;
    }

    QStringList Base() const
    {
        // The start date is given as dd/MM/yyyy and the end as yyyy-MM-dd, so every run that
        // passes proves both forms are accepted. The CNPJ is masked, the UF is lower case, and "-"
        // sends the rows to stdout.
        return {"relatorio",          "--tipo", "emissao", "--inicio", "01/03/2032", "--fim",    "2032-03-31", "--cnpj",
                "87.000.001/0001-14", "--uf",   "ro",      "--saida",  "-",          "--config", m_ini};
    }
    // Base() with options replaced ("<none>" removes one) and others added.
    QStringList With(const QStringList &changes) const
    {
        QStringList a = Base();
        for (qsizetype c = 0; c + 1 < changes.size(); c += 2) {
            const qsizetype i = a.indexOf(changes.at(c));
            if (i < 0)
                a << changes.at(c) << changes.at(c + 1);
            else if (changes.at(c + 1) == u"<none>")
                a.remove(i, 2);
            else
                a[i + 1] = changes.at(c + 1);
        }
        return a;
    }

private slots:
    void initTestCase()
    {
        // Fails first with the expected path, so a missing build is reported even where no
        // database is configured.
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
        TARPON_NEED_DB(testdb::Env().adminOk);
        m_ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
        Ini(m_ini);
        m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
        // Every test reads these same rows. None of them adds or changes any.
        m_fx.Insert(*m_admin);
    }

    void cleanupTestCase()
    {
        // Null when initTestCase ended before connecting.
        if (m_admin)
            TReportFixture::Remove(*m_admin);
    }

    void checagens_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        // An agency with no rows and a period with no rows must give the same sentence.
        QTest::newRow("unknown agency") << With({"--agencia", "872"}) << "Nenhum registro disponível para esta operação.";
        QTest::newRow("nothing in the period") << With({"--inicio", "01/01/2033", "--fim", "31/01/2033"})
                                               << "Nenhum registro disponível para esta operação.";
        // The message names the rejected extension.
        QTest::newRow("unsupported file") << With({"--saida", m_tmp.filePath(QStringLiteral("r.doc"))})
                                          << "Formato de arquivo não suportado: .doc.";
        // clang-format on
    }

    void checagens()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        const TResult r = Run(args);
        QCOMPARE(r.code, 1);
        // A failed check writes nothing to stdout, so a script that redirects it gets an empty
        // file.
        QVERIFY(r.out.isEmpty());
        // chopped(1) drops the final period, so text may follow the message on the same line. For
        // "Formato..." only this prefix is checked. The rows below also demand the exact whole
        // stderr with a single newline.
        QVERIFY2(r.err.trimmed().startsWith(mensagem.chopped(1)), qPrintable(r.err));
        if (!mensagem.startsWith(QLatin1String("Formato")))
            QCOMPARE(r.err, mensagem + u'\n');
    }

    // The rows as "Copiar todos os registros" gives them, then a line break; the totals on stderr.
    void paraSaidaPadrao()
    {
        const TResult r = Run(Base());
        QCOMPARE(r.code, 0);
        // Exactly one CRLF ends the output, so there is no empty trailing row.
        QVERIFY(r.out.endsWith(QLatin1String("\r\n")) && !r.out.endsWith(QLatin1String("\r\n\r\n")));
        // Removing the final CRLF before splitting avoids an empty last element. 15 lines are the
        // header plus the 14 tickets that the "Quantidade de BP-e: 14" total reports.
        const QStringList lines = r.out.chopped(2).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 15);
        QVERIFY(lines.at(0).startsWith(QString::fromUtf8("UF Emitente\tAgência Emitente\tEmissão\t")));
        // Amounts use pt_BR grouping and a decimal comma, because Run's default locale is pt_BR.
        QVERIFY2(lines.at(1).contains(QString::fromUtf8("\tAUTORIZADO\t1.234,50\t2,35\t0,01\t0,00\t1,10\t1.237,95\t")),
                 qPrintable(lines.at(1)));
        // Two adjacent tabs mean an empty field between the date and "R2".
        QVERIFY(lines.at(1).contains(QStringLiteral("\t01/03/2032\t\tR2\t")));
        // The totals go to stderr, one per line, so stdout holds only the rows.
        QCOMPARE(r.err, QString::fromUtf8("Quantidade de BP-e: 14\nTotal de valor contábil: 2.554,08\n"
                                          "Total de base cálculo: 2.544,08\nTotal de valor ICMS: 305,29\n"));
    }

    // The rows printed are read by scripts, not pasted: the stored text as it is.
    void formulaComoGuardada()
    {
        // In August only the formula ticket exists, so the output is the header and one row.
        const TResult r = Run(With({"--inicio", "01/08/2032", "--fim", "31/08/2032"}));
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.chopped(2).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QStringLiteral("\tDesconto nome")));
        // The value ends the row exactly as stored, with no quote or prefix added.
        QVERIFY2(lines.at(1).endsWith(QStringLiteral("\t=HYPERLINK(\"a.co\")")), qPrintable(lines.at(1)));
    }

    // The command line's own sentence before the client library's or the system's text.
    void errosEmPortugues()
    {
        const QString morto = m_tmp.filePath(QStringLiteral("Morto.ini"));
        const testdb::TDbEnv e = testdb::Env();
        // Nothing listens on port 1.
        testdb::WriteIni(morto, QStringLiteral("127.0.0.1"), e.name, 1, e.user, e.password);
        // With() replaces the --config value, so only the connection target changes.
        TResult r = Run(With({"--config", morto}));
        QCOMPARE(r.code, 1);
        // The CLI's own sentence, with host and port, comes first. The library's text follows
        // after ": ".
        QVERIFY2(r.err.startsWith(QString::fromUtf8("Não foi possível conectar ao servidor 127.0.0.1:1: ")),
                 qPrintable(r.err));
        // However the library words its reason, the whole error stays on one line that ends in a
        // newline.
        QVERIFY2(r.err.contains(QStringLiteral("127.0.0.1")) && r.err.endsWith(u'\n') && r.err.count(u'\n') == 1,
                 qPrintable(r.err));

        // The "falta" directory does not exist in m_tmp, so the file cannot be created.
        const QString falta = m_tmp.filePath(QStringLiteral("falta/relatorio.csv"));
        r = Run(With({"--saida", falta}));
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        // The system's reason follows in the system's language.
        const QString frase =
            QString::fromUtf8("Não foi possível criar o arquivo %1: Cannot create file \"%1\". ").arg(falta);
        // One line that ends with a period and a newline. Nothing is written to stdout.
        QVERIFY2(r.err.startsWith(frase) && r.err.endsWith(QStringLiteral(".\n")) && r.err.count(u'\n') == 1,
                 qPrintable(r.err));
    }

    void filtros_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("totais");
        // "871" without zero padding must select the same agency as "0871" in the next row. The
        // en_US row shows the totals switching to a decimal point.
        QTest::newRow("agency zero-filled, boarding date, en_US")
            << With({"--agencia", "871", "--tipo", "embarque"}) << "en_US.UTF-8"
            << "Quantidade de BP-e: 1\nTotal de valor contábil: 105.50\nTotal de base cálculo: 105.50\nTotal de valor ICMS: 12.66\n";
        QTest::newRow("agency of four digits")
            << With({"--agencia", "0871", "--tipo", "embarque"}) << "pt_BR.UTF-8"
            << QString::fromUtf8(
                   "Quantidade de BP-e: 1\nTotal de valor contábil: 105,50\nTotal de base cálculo: 105,50\n"
                   "Total de valor ICMS: 12,66\n");
        // "--uf" is replaced in place by the upper-case "RO". "--somente-ro" is appended after
        // With() because With() only takes name/value pairs.
        QTest::newRow("CST and the Rondônia box") << (With({"--cst", "41", "--uf", "RO"}) << "--somente-ro") << "pt_BR.UTF-8"
            << QString::fromUtf8("Quantidade de BP-e: 1\nTotal de valor contábil: 50,13\nTotal de base cálculo: 50,13\n"
                                 "Total de valor ICMS: 6,02\n");
        // clang-format on
    }

    // --ibscbs: the eleven columns after the others and three more totals after today's four.
    void ibsCbs_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("totais");
        // March 2026 holds the 9 tickets that carry the IBS/CBS group.
        const QStringList marco = With({"--inicio", "01/03/2026", "--fim", "31/03/2026"});
        // The ICMS totals leave out the exempt ticket, whose only base is the IBS/CBS group's.
        const QString hoje = QString::fromUtf8("Quantidade de BP-e: 9\nTotal de valor contábil: 2.084,00\n"
                                               "Total de base cálculo: 1.978,50\nTotal de valor ICMS: 237,42\n");
        // `marco` is const and reused by the last row, so the flag goes onto a copy.
        QTest::newRow("with --ibscbs")
            << (QStringList(marco) << "--ibscbs") << "pt_BR.UTF-8"
            << hoje + "Total de base IBS/CBS: 1.426,88\nTotal de IBS: 1,40\nTotal de CBS: 12,54\n";
        QTest::newRow("with --ibscbs, en_US")
            << (QStringList(marco) << "--ibscbs") << "en_US.UTF-8"
            << QString::fromUtf8("Quantidade de BP-e: 9\nTotal de valor contábil: 2,084.00\n"
                                 "Total de base cálculo: 1,978.50\nTotal de valor ICMS: 237.42\n"
                                 "Total de base IBS/CBS: 1,426.88\nTotal de IBS: 1.40\n"
                                 "Total de CBS: 12.54\n");
        QTest::newRow("without it") << marco << "pt_BR.UTF-8" << hoje;
        // clang-format on
    }

    void ibsCbs()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, lang);
        QFETCH(QString, totais);
        const TResult r = Run(args, lang);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, totais);
        const QStringList lines = r.out.chopped(2).split(QStringLiteral("\r\n"));
        // The header plus the 9 tickets.
        QCOMPARE(lines.size(), 10);
        const bool with = args.contains(QStringLiteral("--ibscbs"));
        // 29 tabs make 30 columns. 40 tabs make 41, which is the eleven added columns.
        QCOMPARE(lines.at(0).count(u'\t'), with ? 40 : 29);
        QVERIFY(lines.at(0).endsWith(with ? QStringLiteral("\tCBS %\tCBS\tTotal DF-e")
                                          : QStringLiteral("\tDesconto nome")));
    }

    void filtros()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, lang);
        QFETCH(QString, totais);
        const TResult r = Run(args, lang);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, totais);
        // Two CRLFs are the header and the single row that "Quantidade de BP-e: 1" reports.
        QCOMPARE(r.out.count(QStringLiteral("\r\n")), 2);
    }

    // Letters in the CNPJ, typed masked in lower case: the company's rows, keys with its letters.
    void cnpjAlfanumerico()
    {
        // The CNPJ has lower-case letters and a mask. It must still select the company whose CNPJ
        // has letters.
        const TResult r = Run(With({"--cnpj", "87.an0.001/0001-02"}));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString::fromUtf8("Quantidade de BP-e: 4\nTotal de valor contábil: 422,00\n"
                                          "Total de base cálculo: 422,00\nTotal de valor ICMS: 50,64\n"));
        const QStringList lines = r.out.chopped(2).split(QStringLiteral("\r\n"));
        // The header plus 4 rows.
        QCOMPARE(lines.size(), 5);
        // The rows must come out in this order.
        const char *const order[] = {"alfa", "alfaRepl", "alfaSub", "alfaCanc"};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(lines.at(i + 1).contains(QStringLiteral("\t%1\t").arg(m_fx.Key(QLatin1String(order[i])))),
                     qPrintable(lines.at(i + 1)));
        // The fixture's key itself contains kCnpjN, so the row check above proves that keys
        // carrying letters come out intact.
        QVERIFY(m_fx.Key(QStringLiteral("alfa")).contains(kCnpjN));
    }
};

// Only external processes are started, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestCliRelatorio)
#include "test_cli_relatorio.moc"
