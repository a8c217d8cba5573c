// tarpon-cli's options without a database: the parse functions' answers, and the program's
// whole usage and help texts, exit statuses and parameter checks that fail before connecting.
#include "app/cli/CliOptions.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Lets TCliParseStatus be a QTest column type, so parse_data can store it with addColumn and parse
// can read it back with QFETCH.
Q_DECLARE_METATYPE(TCliParseStatus)

namespace {

QString Cli()
{
    // TARPON_BIN_DIR, when set, chooses the folder holding the program. Otherwise the folder is
    // the bin directory beside the test executable's own directory, which needs the
    // QCoreApplication that QTEST_GUILESS_MAIN creates.
    const QString dir = qEnvironmentVariable("TARPON_BIN_DIR");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : dir)
        .filePath(QStringLiteral("tarpon-cli" TARPON_EXE_SUFFIX));
}

// A run's outcome. crashed is kept apart from code because code is read from exitCode even when
// the process did not exit normally; tests check crashed before trusting code.
struct TResult {
    int code = -1;
    bool crashed = false;
    QString out, err;
};

TResult Run(const QStringList &args)
{
    // Each call starts a fresh process and gives it 60 seconds before killing it. Both output
    // streams are read only after it ends.
    QProcess p;
    p.start(Cli(), args);
    if (!p.waitForFinished(60000))
        p.kill();
    TResult r;
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Complete exportar arguments that parse with status Run. The --pasta folder lies under a path the
// checks test asserts is never created.
const QStringList kExportar = {"--tipo",     "emissao", "--inicio",       "01/03/2031", "--fim",
                               "31/03/2031", "--cnpj",  "86500001000110", "--pasta",    "/nonexistent/out"};
// Complete relatorio arguments; --uf RO is what makes --somente-ro acceptable in the rows below.
const QStringList kRelatorio = {"--tipo", "emissao",        "--inicio", "01/03/2032", "--fim",   "31/03/2032",
                                "--cnpj", "12345678000195", "--uf",     "RO",         "--saida", "-"};

// base with each (option, value) pair replaced; "<none>" drops the option and its value.
QStringList With(QStringList a, const QStringList &changes)
{
    // Changes are read in pairs, and a trailing unpaired entry is ignored. Each pair is applied to
    // the list the earlier pairs already changed, and the option must already be present in it.
    // For example, With(kExportar, {"--tipo", "--inicio"}) puts "--inicio" where "emissao" was,
    // giving "--tipo --inicio --inicio 01/03/2031 ...".
    for (qsizetype c = 0; c + 1 < changes.size(); c += 2) {
        const qsizetype i = a.indexOf(changes.at(c));
        if (changes.at(c + 1) == u"<none>")
            a.remove(i, 2);
        else
            a[i + 1] = changes.at(c + 1);
    }
    return a;
}

} // namespace

class TestCliOptions : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    // A path in the temporary folder; nothing in this test writes the file. checks passes it with
    // --config so the program does not pick a configuration from elsewhere.
    QString Config() const { return m_tmp.filePath(QStringLiteral("Tarpon.ini")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Stops the whole case at once, printing the path looked for, when the program is absent.
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
    }

    void parse_data()
    {
        // clang-format off
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<TCliParseStatus>("status");
        QTest::addColumn<QString>("message");

        // Rows whose status is Run or Help expect an empty Message; only Usage rows carry text.
        const auto run = TCliParseStatus::Run, help = TCliParseStatus::Help, usage = TCliParseStatus::Usage;
        // The same rows are built for both commands, each row name prefixed with the command so
        // the names stay unique.
        for (const QString &cmd : {QStringLiteral("exportar"), QStringLiteral("relatorio")}) {
            const QStringList base = cmd == u"exportar" ? kExportar : kRelatorio;
            const QByteArray c = cmd.toUtf8() + ": ";
            QTest::newRow(c + "complete") << cmd << base << run << "";
            QTest::newRow(c + "--help first") << cmd << QStringList{"--help"} << help << "";
            QTest::newRow(c + "--help after options") << cmd << (QStringList(base) << "--help") << help << "";
            // --help is honoured even where --tipo expects its value. By contrast, the next row
            // shows that any other option there is reported as the missing value.
            QTest::newRow(c + "--help where a value goes") << cmd << QStringList{"--tipo", "--help"} << help << "";
            QTest::newRow(c + "-h among options") << cmd << (QStringList{"-h"} + base) << help << "";
            QTest::newRow(c + "an option is no value")
                << cmd << With(base, {"--tipo", "--inicio"}) << usage << "falta o valor de --tipo";
            QTest::newRow(c + "value missing at the end")
                << cmd << (QStringList(base) << "--cnpj") << usage << "falta o valor de --cnpj";
            // The --opt=value form takes the text after '=' as the value even when it looks like
            // an option. The CNPJ is not validated at this stage, so the row expects Run.
            QTest::newRow(c + "= takes any value")
                << cmd << (With(base, {"--cnpj", "<none>"}) << "--cnpj=--x") << run << "";
            QTest::newRow(c + "unknown option") << cmd
                                                << (QStringList(base) << "--formato"
                                                                      << "xml")
                                                << usage << "opção desconhecida: --formato";
            QTest::newRow(c + "unknown short option")
                << cmd << (QStringList(base) << "-x") << usage << "opção desconhecida: -x";
            QTest::newRow(c + "repeated option") << cmd
                                                 << (QStringList(base) << "--fim"
                                                                       << "31/03/2031")
                                                 << usage << "opção repetida: --fim";
            QTest::newRow(c + "stray argument")
                << cmd << (QStringList(base) << "sobra") << usage << "argumento inesperado: sobra";
            QTest::newRow(c + "no --tipo") << cmd << With(base, {"--tipo", "<none>"}) << usage << "falta --tipo";
            // The row expects the reported tipo in lower case ("Venda" becomes "venda").
            QTest::newRow(c + "unknown --tipo")
                << cmd << With(base, {"--tipo", "Venda"}) << usage << "tipo inválido: venda";
            // February 30 cannot exist, so the date is refused. The year-first form itself is
            // accepted, as the reversed-period row in checks_data shows.
            QTest::newRow(c + "impossible date")
                << cmd << With(base, {"--inicio", "2031-02-30"}) << usage << "data inválida em --inicio: 2031-02-30";
            QTest::newRow(c + "date in another form")
                << cmd << With(base, {"--fim", "03/31/31"}) << usage << "data inválida em --fim: 03/31/31";
            // Blanks are no date: the checks report the field as empty, as the windows do.
            QTest::newRow(c + "date of blanks") << cmd << With(base, {"--inicio", "   "}) << run << "";
            // kExportar has no --uf, so one is appended; kRelatorio already has one, so it is
            // replaced.
            QTest::newRow(c + "unknown state") << cmd
                                               << (cmd == u"exportar" ? (QStringList(base) << "--uf"
                                                                                           << "XX")
                                                                      : With(base, {"--uf", "XX"}))
                                               << usage << "UF desconhecida: XX";
            QTest::newRow(c + "one session") << cmd << (QStringList(base) << "--conexoes" << "1") << run << "";
            // The accepted range is 1 to 8. Zero, negative values, values above 8, one past the
            // largest int, and non-numbers all give the same message, quoting the text as given.
            QTest::newRow(c + "no session")
                << cmd << (QStringList(base) << "--conexoes" << "0") << usage
                << "número de conexões inválido em --conexoes: 0 (use de 1 a 8)";
            QTest::newRow(c + "negative sessions")
                << cmd << (QStringList(base) << "--conexoes=-2") << usage
                << "número de conexões inválido em --conexoes: -2 (use de 1 a 8)";
            QTest::newRow(c + "the most sessions") << cmd << (QStringList(base) << "--conexoes" << "8") << run << "";
            // The server the program reads sells tickets meanwhile: a run takes 8 sessions at most.
            for (const char *n : {"9", "500", "2147483648"})
                QTest::newRow((c + "sessions " + n).constData())
                    << cmd << (QStringList(base) << "--conexoes" << n) << usage
                    << QStringLiteral("número de conexões inválido em --conexoes: %1 (use de 1 a 8)").arg(QLatin1String(n));
            QTest::newRow(c + "sessions not a number")
                << cmd << (QStringList(base) << "--conexoes" << "três") << usage
                << "número de conexões inválido em --conexoes: três (use de 1 a 8)";
        }
        // Rows from here on concern options that only one of the two commands has.
        QTest::newRow("exportar: no --pasta")
            << "exportar" << With(kExportar, {"--pasta", "<none>"}) << usage << "falta --pasta";
        QTest::newRow("exportar: unknown layout") << "exportar"
                                                  << (QStringList(kExportar) << "--layout"
                                                                             << "XML")
                                                  << usage << "layout desconhecido: XML";
        QTest::newRow("exportar: flag of the other command")
            << "exportar" << (QStringList(kExportar) << "--somente-ro") << usage << "opção desconhecida: --somente-ro";
        QTest::newRow("relatorio: no --saida")
            << "relatorio" << With(kRelatorio, {"--saida", "<none>"}) << usage << "falta --saida";
        QTest::newRow("relatorio: Rondônia box")
            << "relatorio" << (QStringList(kRelatorio) << "--somente-ro") << run << "";
        // --somente-ro is accepted only together with --uf RO; kRelatorio supplies RO for the row
        // above.
        QTest::newRow("relatorio: Rondônia box elsewhere")
            << "relatorio" << (With(kRelatorio, {"--uf", "SP"}) << "--somente-ro") << usage
            << "--somente-ro exige --uf RO";
        QTest::newRow("relatorio: flag with a value") << "relatorio" << (QStringList(kRelatorio) << "--somente-ro=sim")
                                                      << usage << "--somente-ro não recebe valor";
        QTest::newRow("relatorio: flag twice") << "relatorio"
                                               << (QStringList(kRelatorio) << "--somente-ro"
                                                                           << "--somente-ro")
                                               << usage << "opção repetida: --somente-ro";
        // Placed first, the flag does not consume the "--tipo" that follows it, since it takes no
        // value.
        QTest::newRow("relatorio: flag takes no value")
            << "relatorio" << (QStringList{"--somente-ro"} + kRelatorio) << run << "";
        QTest::newRow("relatorio: IBS/CBS") << "relatorio" << (QStringList(kRelatorio) << "--ibscbs") << run << "";
        QTest::newRow("relatorio: IBS/CBS with a value")
            << "relatorio" << (QStringList(kRelatorio) << "--ibscbs=sim") << usage << "--ibscbs não recebe valor";
        QTest::newRow("exportar: IBS/CBS is the report's")
            << "exportar" << (QStringList(kExportar) << "--ibscbs") << usage << "opção desconhecida: --ibscbs";
        // Five characters are refused. Four or fewer are zero-filled when they are all digits (see
        // agency_data).
        QTest::newRow("relatorio: agency too long") << "relatorio"
                                                    << (QStringList(kRelatorio) << "--agencia"
                                                                                << "12345")
                                                    << usage << "código de agência com mais de 4 caracteres: 12345";
        QTest::newRow("relatorio: export's option") << "relatorio"
                                                    << (QStringList(kRelatorio) << "--chave"
                                                                                << "1")
                                                    << usage << "opção desconhecida: --chave";
        // clang-format on
    }

    void parse()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(TCliParseStatus, status);
        QFETCH(QString, message);
        // A fresh option struct is filled for each row, so rows never see each other's values.
        TCliParseResult r;
        if (command == u"exportar") {
            TCliExportar o;
            r = ParseExportar(args, o);
        } else {
            TCliRelatorio o;
            r = ParseRelatorio(args, o);
        }
        // Message is compared first, so a wrong status shows up as the differing text.
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Status, status);
    }

    void zipOption()
    {
        // Off unless asked; a flag without a value.
        TCliExportar e;
        QCOMPARE(ParseExportar(kExportar, e).Status, TCliParseStatus::Run);
        QVERIFY(!e.Params.CompactarPorEmpresa);
        // Reset before each parse so no field set by the previous parse carries over into the next
        // check.
        e = {};
        QCOMPARE(ParseExportar(kExportar + QStringList{"--zip"}, e).Status, TCliParseStatus::Run);
        QVERIFY(e.Params.CompactarPorEmpresa);
        QCOMPARE(e.Pasta, QStringLiteral("/nonexistent/out"));
        e = {};
        QCOMPARE(ParseExportar(kExportar + QStringList{"--zip=sim"}, e).Status, TCliParseStatus::Usage);
    }

    void values()
    {
        TCliExportar e;
        // Fails only because --inicio appears twice: once in kExportar, and again as "--inicio=
        // ".
        QCOMPARE(ParseExportar(kExportar + QStringList{"--uf", "sp", "--layout=dominio", "--inicio=  "}, e).Status,
                 TCliParseStatus::Usage); // --inicio twice
        e = {};
        QCOMPARE(
            ParseExportar(With(kExportar, {"--inicio", " "}) + QStringList{"--uf", "sp", "--layout=dominio"}, e).Status,
            TCliParseStatus::Run);
        QVERIFY(e.InicioText.isEmpty());
        QVERIFY(!e.Params.DataInicial.isValid());
        QCOMPARE(e.FimText, QStringLiteral("31/03/2031"));
        QCOMPARE(e.Params.DataFinal, QDate(2031, 3, 31));
        QCOMPARE(e.Params.UF, QStringLiteral("SP - SÃO PAULO"));
        QCOMPARE(e.UFIndex, 26);
        QCOMPARE(e.Params.Layout.value_or(QString()), QStringLiteral("Domínio"));
        QCOMPARE(e.Pasta, QStringLiteral("/nonexistent/out"));

        TCliRelatorio r;
        // Fails because --tipo is given twice; the next parse replaces it instead of appending it.
        QCOMPARE(ParseRelatorio(kRelatorio + QStringList{"--agencia", "72", "--tipo=embarque"}, r).Status,
                 TCliParseStatus::Usage); // --tipo twice
        r = {};
        QCOMPARE(
            ParseRelatorio(With(kRelatorio, {"--tipo", "embarque"}) + QStringList{"--agencia", "72", "--somente-ro"}, r)
                .Status,
            TCliParseStatus::Run);
        QCOMPARE(r.Params.TipoPeriodo, TTipoPeriodo::Embarque);
        // The agency "72" is zero-filled to 4 digits. --somente-ro sets ConsiderarEstadualRO and
        // leaves IncluirIBSCBS off.
        QCOMPARE(r.Params.AgenciaCodigo, QStringLiteral("0072"));
        QCOMPARE(r.Params.UFSigla, QStringLiteral("RO"));
        QVERIFY(r.Params.ConsiderarEstadualRO);
        QVERIFY(!r.Params.IncluirIBSCBS);
        QCOMPARE(r.Saida, QStringLiteral("-"));
        r = {};
        QCOMPARE(ParseRelatorio(kRelatorio + QStringList{"--ibscbs"}, r).Status, TCliParseStatus::Run);
        QVERIFY(r.Params.IncluirIBSCBS);
        // Without --conexoes the configuration decides, read when the command runs.
        QVERIFY(!r.Conexoes);
        // e still holds the parse made at 661, which had no --conexoes.
        QVERIFY(!e.Conexoes);
        r = {};
        // Surrounding blanks in the value are ignored: " 4 " becomes 4.
        QCOMPARE(ParseRelatorio(kRelatorio + QStringList{"--conexoes", " 4 "}, r).Status, TCliParseStatus::Run);
        QCOMPARE(r.Conexoes.value_or(0), 4);
        e = {};
        QCOMPARE(ParseExportar(kExportar + QStringList{"--conexoes=1"}, e).Status, TCliParseStatus::Run);
        QCOMPARE(e.Conexoes.value_or(0), 1);
        // --compressao: on for the run; without it, the configuration decides.
        QVERIFY(!e.Compressao);
        // e and r still hold the --conexoes parses above, which did not pass --compressao.
        QVERIFY(!r.Compressao);
        r = {};
        QCOMPARE(ParseRelatorio(kRelatorio + QStringList{"--compressao"}, r).Status, TCliParseStatus::Run);
        QVERIFY(r.Compressao);
        e = {};
        QCOMPARE(ParseExportar(kExportar + QStringList{"--compressao"}, e).Status, TCliParseStatus::Run);
        QVERIFY(e.Compressao);
    }

    // The agency code as the window's field takes it: a code of digits zero-filled to 4 (a longer
    // one is refused above).
    void agency_data()
    {
        // clang-format off
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        QTest::newRow("one digit") << "7"
                                   << "0007";
        QTest::newRow("four digits as given") << "0871"
                                              << "0871";
        QTest::newRow("not only digits: not filled") << "A1"
                                                     << "A1";
        // clang-format on
    }

    void agency()
    {
        QFETCH(QString, value);
        QFETCH(QString, code);
        TCliRelatorio r;
        // Every row here must parse with no message, so only the agency code differs between rows.
        const TCliParseResult p = ParseRelatorio(QStringList(kRelatorio) << "--agencia" << value, r);
        QCOMPARE(p.Message, QString());
        QCOMPARE(p.Status, TCliParseStatus::Run);
        QCOMPARE(r.Params.AgenciaCodigo, code);
    }

    // The program prints the whole usage after the error, and the help on stdout with status 0.
    void program_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        // The usage texts come from CliOptions.h, so the expected output follows them byte for
        // byte.
        const QString ex = QString::fromUtf8(kUsoExportar), rel = QString::fromUtf8(kUsoRelatorio);
        QTest::newRow("exportar --help anywhere") << (QStringList{"exportar"} + kExportar << "--help") << 0 << ex << "";
        QTest::newRow("relatorio --help where a value goes")
            << QStringList{"relatorio", "--cnpj", "--help"} << 0 << rel << "";
        // A usage error goes to stderr as "tarpon-cli <command>: <message>", then a blank line,
        // then the whole usage text, with status 2 and nothing on stdout.
        QTest::newRow("exportar: an option is no value")
            << (QStringList{"exportar"} + With(kExportar, {"--tipo", "--inicio"})) << 2 << ""
            << "tarpon-cli exportar: falta o valor de --tipo\n\n" + ex;
        // No required option is given here, yet the unknown option is the error reported.
        QTest::newRow("relatorio: unknown option") << QStringList{"relatorio", "--x", "1"} << 2 << ""
                                                   << "tarpon-cli relatorio: opção desconhecida: --x\n\n" + rel;
        // clang-format on
    }

    void program()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const TResult r = Run(args);
        // Checked first, because code is meaningless for a process that did not exit normally.
        QVERIFY(!r.crashed);
        QCOMPARE(r.err, err);
        QCOMPARE(r.out, out);
        QCOMPARE(r.code, code);
    }

    // The parameter checks run before any connection: the same messages as the windows', status 1.
    void checks_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        for (const QString &cmd : {QStringLiteral("exportar"), QStringLiteral("relatorio")}) {
            // Each row carries the command name first, since these rows run the real program.
            const QStringList base = QStringList{cmd} + (cmd == u"exportar" ? kExportar : kRelatorio);
            const QByteArray c = cmd.toUtf8() + ": ";
            QTest::newRow(c + "no --inicio")
                << With(base, {"--inicio", "<none>"}) << "O campo 'Data inicial' não pode ficar em branco.";
            QTest::newRow(c + "--inicio of blanks")
                << With(base, {"--inicio", "  "}) << "O campo 'Data inicial' não pode ficar em branco.";
            // With both faults present, the blank date is the one reported, so the date check runs
            // before the CNPJ check.
            QTest::newRow(c + "no --inicio before a wrong CNPJ")
                << With(base, {"--inicio", "<none>", "--cnpj", "12345678000190"})
                << "O campo 'Data inicial' não pode ficar em branco.";
            QTest::newRow(c + "--fim of blanks")
                << With(base, {"--fim", " "}) << "O campo 'Data final' não pode ficar em branco.";
            QTest::newRow(c + "reversed period") << With(base, {"--inicio", "2035-04-01"}) << "Período inválido.";
            QTest::newRow(c + "no --cnpj")
                << With(base, {"--cnpj", "<none>"}) << "O campo 'CNPJ' não pode ficar em branco.";
            // The row expects a punctuated CNPJ to be reported as its 14 digits, with a full stop
            // after it.
            QTest::newRow(c + "wrong CNPJ, full stop added")
                << With(base, {"--cnpj", "12.345.678/0001-90"}) << "Número de CNPJ inválido: 12345678000190.";
        }
        // exportar accepts no --uf at all (kExportar has none), but an empty --uf given explicitly
        // is reported as blank.
        QTest::newRow("exportar: empty --uf") << (QStringList{"exportar"} + kExportar << "--uf"
                                                                                      << "")
                                              << "O campo 'UF' não pode ficar em branco.";
        QTest::newRow("relatorio: no --uf") << (QStringList{"relatorio"} + With(kRelatorio, {"--uf", "<none>"}))
                                            << "O campo 'UF' não pode ficar em branco.";
        // clang-format on
    }

    void checks()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // The message must be the whole of stderr, followed by exactly one newline, with status 1.
        const TResult r = Run(args << "--config" << Config());
        QVERIFY(!r.crashed);
        QCOMPARE(r.err, message + u'\n');
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.code, 1);
        // The output folder named in kExportar must not exist afterwards, so a failed check
        // creates nothing on disk.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent/out")));
    }
};

QTEST_GUILESS_MAIN(TestCliOptions)
#include "test_cli_options.moc"
