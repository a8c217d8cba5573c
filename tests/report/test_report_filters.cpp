// The report's filters holding quotes, backslashes, LIKE's wildcards, a NUL and bits of SQL: the
// run selects what a bound parameter selects, whatever way the values reach the server. Tickets
// stored with such characters in their agency, CST and CNPJ make a wrong quoting show as a wrong
// set of rows (a backslash dropped reads "R\1" as "R1", a LIKE lets "R_" match "R1", a string
// cut at its NUL reads "R"), not only as an error or as no rows.
#include "common/CliRun.h"
#include "report/ReportFixture.h"

#include "db/KvClientDataSet.h"
#include "report/ReportRun.h"
#include "util/UserFeedback.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace reportfx;

namespace {

// Selects which field of TReportParams a case overwrites; the switch in filtro() maps each value
// to exactly one field and leaves the rest as Maio() set them.
enum class TFiltro { Cnpj, UF, Agencia, Cst };

// The message a run's exception carries when it selects no row: Rodar turns it into an empty list,
// and cliAceita expects it on stderr, followed by a newline, with exit status 1.
const QString kNenhum = QStringLiteral("Nenhum registro disponível para esta operação.");

// A CNPJ of fourteen characters with a quote, a backslash, a double quote and both wildcards.
const QString kCnpjEstranho = QStringLiteral("87'\\\"%_0001000");

// Puts a NUL between the two parts, so ComNul("R") is two characters long; a reader that stops at
// the NUL would see "R" and select aR, which the cases expect never to happen.
QString ComNul(const QString &antes, const QString &depois = QString())
{
    return antes + QChar(u'\0') + depois;
}

TBilhete Em(const QString &nome, int dia, const QString &situacao = QStringLiteral("AUTORIZADO"))
{
    // Pads the day to two digits: day 2 gives "2034-05-02 ", which then takes 10:00:00 for the
    // first time and 12:00:00 for the second.
    const QString data = QStringLiteral("2034-05-%1 ").arg(dia, 2, 10, QLatin1Char('0'));
    return B(nome, data + QStringLiteral("10:00:00"), data + QStringLiteral("12:00:00"), situacao);
}

// Takes the ticket by value and returns the changed copy, so calls nest around Em, as in
// Cst(Agencia(Em(...), ...), ...).
TBilhete Agencia(TBilhete b, const QString &codigo)
{
    b.Agencia = codigo;
    return b;
}

TBilhete Cst(TBilhete b, const QString &cst)
{
    b.V.CST = cst;
    return b;
}

// One company's May of 2034 in Rondônia, a day per ticket, boarding two hours after the issue but
// for the replaced pair and the cancelled ticket; agency R1 and CST 00 unless said.
QList<TBilhete> Estranhos()
{
    // The only ticket stored under kCnpjEstranho, so the case that filters on that value must
    // return it and nothing else.
    TBilhete cn = Em("cn", 16);
    cn.CNPJ = kCnpjEstranho;
    // A replaced ticket with both wildcards planted; its boarding moves to day 18, after its own
    // issue on the 17th and before replPct's boarding on the 20th.
    TBilhete subPct = Cst(Agencia(Em("subPct", 17, QStringLiteral("SUBSTITUIDO")), QStringLiteral("R%")),
                          QStringLiteral("4%"));
    subPct.Embarque = QStringLiteral("2034-05-18 12:00:00");
    // Substitui names subPct, so the two form the replaced pair; both carry R% and 4% and are
    // expected together under those filters.
    TBilhete replPct = Cst(Agencia(Em("replPct", 19), QStringLiteral("R%")), QStringLiteral("4%"));
    replPct.Substitui = QStringLiteral("subPct");
    replPct.Embarque = QStringLiteral("2034-05-20 12:00:00");
    // A cancelled ticket carrying the backslash codes, so each backslash case expects it beside
    // aBack or cBack; it is cancelled on the 22nd and boards on the 23rd.
    TBilhete cancBack = Cst(Agencia(Em("cancBack", 21, QStringLiteral("CANCELADO")), QStringLiteral("R\\1")),
                            QStringLiteral("4\\1"));
    cancBack.Cancelamento = QStringLiteral("2034-05-22 09:00:00");
    cancBack.Embarque = QStringLiteral("2034-05-23 12:00:00");
    // r1 is the plain R1 / CST 00 ticket, the one a dropped backslash ("R\1" read as "R1") or a
    // LIKE on "R_" would wrongly add to the result.
    return {Em("r1", 2),
            Agencia(Em("aQuote", 3), QStringLiteral("R'1")),
            Agencia(Em("aDquote", 4), QStringLiteral("R\"1")),
            Agencia(Em("aBack", 5), QStringLiteral("R\\1")),
            Agencia(Em("aPct", 6), QStringLiteral("R%")),
            Agencia(Em("aUnd", 7), QStringLiteral("R_")),
            Agencia(Em("aR", 8), QStringLiteral("R")),
            Cst(Em("c41", 9), QStringLiteral("41")),
            Cst(Em("cQuote", 10), QStringLiteral("4'1")),
            Cst(Em("cDquote", 11), QStringLiteral("4\"1")),
            Cst(Em("cBack", 12), QStringLiteral("4\\1")),
            Cst(Em("cPct", 13), QStringLiteral("4%")),
            Cst(Em("cUnd", 14), QStringLiteral("4_")),
            Cst(Em("c4", 15), QStringLiteral("4")),
            cn,
            subPct,
            replPct,
            cancBack};
}

// The agencies of the planted codes, beside the fixture's own.
const QStringList kAgenciasEstranhas = {QStringLiteral("R'1"), QStringLiteral("R\"1"), QStringLiteral("R\\1"),
                                        QStringLiteral("R%"),  QStringLiteral("R_"),   QStringLiteral("R")};

// The whole of May 2034 for company A in RO; each filter case then overwrites one of these fields
// or adds its own.
TReportParams Maio(TTipoPeriodo tipo)
{
    TReportParams p;
    p.TipoPeriodo = tipo;
    p.DataInicial = QDate(2034, 5, 1);
    p.DataFinal = QDate(2034, 5, 31);
    p.CNPJ = kCnpjA;
    p.UFSigla = QStringLiteral("RO");
    return p;
}

} // namespace

// Needed so TFiltro can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(TFiltro)

class TestReportFilters : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Path of the ini written in initTestCase; Args passes it to the command line with --config.
    QString m_ini;
    // Inserts and removes the fixture rows; the runs themselves read on m_ro.
    std::unique_ptr<TKvZConnection> m_admin;
    std::unique_ptr<TKvZConnection> m_ro;
    // Declared before m_fx, so it is built first; m_fx is initialised from it, and reordering
    // these two members would hand m_fx an unbuilt list.
    const QList<TBilhete> m_bilhetes = Estranhos();
    TReportFixture m_fx{m_bilhetes};

    // Linear scan over the planted tickets; an unknown key comes back as "?" plus the key, so an
    // unexpected row shows up in the QCOMPARE output instead of being lost.
    QString NomeDaChave(const QString &chave) const
    {
        for (const TBilhete &b : m_bilhetes)
            if (m_fx.Key(b.Nome) == chave)
                return b.Nome;
        return QStringLiteral("?") + chave;
    }

    QStringList Nomes(TKvClientDataSet &cds) const
    {
        QStringList out;
        // Starts from First and walks to Eof, reading the access key of each row.
        for (cds.First(); !cds.Eof(); cds.Next())
            out << NomeDaChave(cds.FieldByName(QStringLiteral("BPe_ChaveAcesso")).AsString());
        return out;
    }

    // The run's tickets by name; empty when it raised "Nenhum registro", the error otherwise.
    QStringList Rodar(const TReportParams &p)
    {
        TKvClientDataSet cds;
        TKvQuery q(m_ro.get());
        try {
            RunReport(q, p, cds, UserFeedback());
        } catch (const Exception &e) {
            // Any other message is returned as a single "erro: ..." entry, which can never equal a
            // list of ticket names; exceptions of other types are not caught here.
            if (e.Message() == kNenhum)
                return {};
            return {QStringLiteral("erro: ") + e.Message()};
        }
        return Nomes(cds);
    }

    // The names in the boarding run's order.
    QStringList PorEmbarque(QStringList nomes) const
    {
        // Boarding times are fixed-width "yyyy-MM-dd hh:mm:ss" strings, so comparing the strings
        // orders them by time.
        const auto embarque = [this](const QString &nome) {
            return m_bilhetes.at(testdb::IndexOfTicket(m_bilhetes, nome)).Embarque;
        };
        // A stable sort keeps the issue order among tickets that board at the same time. Example:
        // {"aPct","replPct","subPct"} board on the 6th, 20th and 18th and become aPct, subPct,
        // replPct.
        std::stable_sort(nomes.begin(), nomes.end(),
                         [&](const QString &a, const QString &b) { return embarque(a) < embarque(b); });
        return nomes;
    }

    QStringList Args(const QStringList &extra) const
    {
        // The base command line: an issue-date report for May 2034, company A, RO, output "-" and
        // the test's ini; cliRecusa overwrites values in this list in place.
        return QStringList{"relatorio", "--tipo",     "emissao", "--inicio", "01/05/2034",
                           "--fim",     "31/05/2034", "--cnpj",  kCnpjA,     "--uf",
                           "RO",        "--saida",    "-",       "--config", m_ini}
               + extra;
    }

private slots:
    void initTestCase()
    {
        // Checks that the command-line executable exists before any database work is done.
        QVERIFY2(QFileInfo(Cli()).isExecutable(), qPrintable(Cli()));
        TARPON_NEED_DB(testdb::Env().adminOk);
        // Set before any run, because the copies' texts are expected in pt_BR.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
        m_fx.Insert(*m_admin);
        // Gives each planted agency code a Seccionamento row of its own, with ids from kBase + 10
        // and a name of "AGÊNCIA " plus the code, all bound as parameters.
        for (int i = 0; i < kAgenciasEstranhas.size(); ++i) {
            TKvQuery q(m_admin.get());
            q.SQL() = QStringLiteral("INSERT INTO Seccionamento (Id, Codigo, Nome, Localidade_Id) "
                                     "VALUES (:Id, :Codigo, :Nome, :Localidade)");
            q.ParamByName(QStringLiteral("Id")).SetAsInteger(kBase + 10 + i);
            q.ParamByName(QStringLiteral("Codigo")).SetAsString(kAgenciasEstranhas.at(i));
            q.ParamByName(QStringLiteral("Nome")).SetAsString(QStringLiteral("AGÊNCIA ") + kAgenciasEstranhas.at(i));
            q.ParamByName(QStringLiteral("Localidade")).SetAsInteger(kBase);
            q.ExecSQL();
        }
        // The read connection is opened only after the fixture rows are in place.
        m_ro = testdb::Connect();
        m_ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
        const testdb::TDbEnv e = testdb::Env();
        // Points the command line at the same database the in-process runs read.
        testdb::WriteIni(m_ini, e.host, e.name, e.port, e.user, e.password);
    }

    void cleanupTestCase()
    {
        // m_admin stays null when initTestCase stopped before connecting, and then there is
        // nothing to remove.
        if (m_admin)
            TReportFixture::Remove(*m_admin);
    }

    // Every filter with each awkward value, by issue and by boarding date, on one session and on
    // three (the long statement then read in parts). `expected` is what the value bound as a
    // parameter selects, in the issue run's order.
    void filtro_data()
    {
        QTest::addColumn<TFiltro>("filtro");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<TTipoPeriodo>("tipo");
        QTest::addColumn<int>("conexoes");
        struct TCaso {
            const char *nome;
            TFiltro filtro;
            QString valor;
            QStringList expected;
        };
        // The wildcard cases expect exactly the tickets stored with that literal code: "R%"
        // selects the three R% tickets and not every R agency, while "%" alone selects none.
        const QList<TCaso> casos = {
            // clang-format off
            {"agency with a quote", TFiltro::Agencia, "R'1", {"aQuote"}},
            {"agency with a double quote", TFiltro::Agencia, "R\"1", {"aDquote"}},
            {"agency with a backslash, not R1", TFiltro::Agencia, "R\\1", {"aBack", "cancBack"}},
            {"agency with %, not every R", TFiltro::Agencia, "R%", {"aPct", "replPct", "subPct"}},
            {"agency with _, not R1", TFiltro::Agencia, "R_", {"aUnd"}},
            {"agency % alone", TFiltro::Agencia, "%", {}},
            {"agency with a NUL, not R", TFiltro::Agencia, ComNul("R"), {}},
            {"agency with a NUL inside", TFiltro::Agencia, ComNul("R", "1"), {}},
            {"agency, quote and OR", TFiltro::Agencia, "R1' OR '1'='1", {}},
            {"agency, escaped quote and comment", TFiltro::Agencia, "\\' OR TRUE -- ", {}},
            {"agency, backslash at the end", TFiltro::Agencia, "R\\", {}},
            {"CST with a quote", TFiltro::Cst, "4'1", {"cQuote"}},
            {"CST with a double quote", TFiltro::Cst, "4\"1", {"cDquote"}},
            {"CST with a backslash, not 41", TFiltro::Cst, "4\\1", {"cBack", "cancBack"}},
            {"CST with %, not every 4", TFiltro::Cst, "4%", {"cPct", "replPct", "subPct"}},
            {"CST with _, not 41", TFiltro::Cst, "4_", {"cUnd"}},
            {"CST with a NUL, not 4", TFiltro::Cst, ComNul("4"), {}},
            {"CST, quote and OR", TFiltro::Cst, "' OR ''='", {}},
            {"CST, double quote and OR", TFiltro::Cst, "\" OR \"\"=\"", {}},
            {"CST, escaped quote and hash comment", TFiltro::Cst, "\\' OR TRUE #", {}},
            {"CST naming a parameter", TFiltro::Cst, ":CNPJ", {}},
            {"CST with a question mark and an ampersand", TFiltro::Cst, "?&CST", {}},
            {"CNPJ stored with a quote, a backslash and wildcards", TFiltro::Cnpj, kCnpjEstranho, {"cn"}},
            {"CNPJ with a backslash, not the company", TFiltro::Cnpj, "8700000\\1000114", {}},
            {"CNPJ with _, not the company", TFiltro::Cnpj, "8700000_000114", {}},
            {"CNPJ % alone", TFiltro::Cnpj, "%", {}},
            {"CNPJ with a NUL after the company", TFiltro::Cnpj, ComNul(kCnpjA), {}},
            {"CNPJ, quote and OR", TFiltro::Cnpj, "87000001000114' OR '1'='1", {}},
            {"CNPJ, double quote and OR", TFiltro::Cnpj, "87000001000114\" OR \"1\"=\"1", {}},
            {"state with a backslash, not RO", TFiltro::UF, "R\\O", {}},
            {"state with _, not RO", TFiltro::UF, "R_", {}},
            {"state % alone", TFiltro::UF, "%", {}},
            {"state with a NUL after RO", TFiltro::UF, ComNul("RO"), {}},
            {"state, quote and OR", TFiltro::UF, "RO' OR '1'='1", {}},
            {"state, double quote", TFiltro::UF, "R\"", {}},
            // clang-format on
        };
        // Each of the 35 cases becomes four rows (issue or boarding, one or three sessions), 140
        // in all; the row names carry both choices so they stay unique.
        for (const TCaso &c : casos) {
            for (const int conexoes : {1, 3}) {
                QTest::addRow("%s, issue, %d session(s)", c.nome, conexoes)
                    << c.filtro << c.valor << c.expected << TTipoPeriodo::Emissao << conexoes;
                QTest::addRow("%s, boarding, %d session(s)", c.nome, conexoes)
                    << c.filtro << c.valor << c.expected << TTipoPeriodo::Embarque << conexoes;
            }
        }
    }

    void filtro()
    {
        QFETCH(TFiltro, filtro);
        QFETCH(QString, valor);
        QFETCH(QStringList, expected);
        QFETCH(TTipoPeriodo, tipo);
        QFETCH(int, conexoes);
        TReportParams p = Maio(tipo);
        // With three sessions, the long statement is read in parts, and each case must give the
        // same rows it gives on one session.
        p.Conexoes = conexoes;
        switch (filtro) {
        case TFiltro::Cnpj: p.CNPJ = valor; break;
        case TFiltro::UF: p.UFSigla = valor; break;
        case TFiltro::Agencia: p.AgenciaCodigo = valor; break;
        case TFiltro::Cst: p.CSTBPe = valor; break;
        }
        // Expected lists are written in issue order; for a boarding run they are re-sorted by
        // boarding time before the compare.
        QCOMPARE(Rodar(p), tipo == TTipoPeriodo::Embarque ? PorEmbarque(expected) : expected);
    }

    // The command line takes an agency of up to four characters and a CST of up to eighteen as
    // typed: those reach the statements and select what the run does.
    void cliAceita_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("agency with a quote") << QStringList{"--agencia", "R'1"} << QStringList{"aQuote"};
        QTest::newRow("agency with a double quote") << QStringList{"--agencia", "R\"1"} << QStringList{"aDquote"};
        QTest::newRow("agency with a backslash")
            << QStringList{"--agencia", "R\\1"} << QStringList{"aBack", "cancBack"};
        QTest::newRow("agency with %") << QStringList{"--agencia", "R%"} << QStringList{"aPct", "replPct", "subPct"};
        QTest::newRow("agency with _") << QStringList{"--agencia", "R_"} << QStringList{"aUnd"};
        QTest::newRow("agency % alone") << QStringList{"--agencia", "%"} << QStringList{};
        // "'-- " is four characters long, within the agency limit, so it reaches the statements
        // and must select nothing.
        QTest::newRow("agency, quote and comment") << QStringList{"--agencia", "'-- "} << QStringList{};
        QTest::newRow("CST with a quote") << QStringList{"--cst", "4'1"} << QStringList{"cQuote"};
        QTest::newRow("CST with a double quote") << QStringList{"--cst", "4\"1"} << QStringList{"cDquote"};
        QTest::newRow("CST with a backslash") << QStringList{"--cst", "4\\1"} << QStringList{"cBack", "cancBack"};
        QTest::newRow("CST with %") << QStringList{"--cst", "4%"} << QStringList{"cPct", "replPct", "subPct"};
        QTest::newRow("CST with _") << QStringList{"--cst", "4_"} << QStringList{"cUnd"};
        QTest::newRow("CST, quote and OR") << QStringList{"--cst", "' OR ''='"} << QStringList{};
        QTest::newRow("CST, escaped quote and comment") << QStringList{"--cst", "\\' OR TRUE #"} << QStringList{};
    }

    void cliAceita()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        const TCliResult r = RunCli(Args(args));
        // Checked first so that a crash is reported as such and not as a wrong status or wrong
        // output.
        QVERIFY(!r.crashed);
        // An empty selection must leave stdout empty and put exactly the no-record message plus
        // "\n" on stderr.
        if (expected.isEmpty()) {
            QCOMPARE(r.err, kNenhum + u'\n');
            QCOMPARE(r.code, 1);
            QVERIFY(r.out.isEmpty());
            return;
        }
        QCOMPARE(r.code, 0);
        // Lines end in CRLF; SkipEmptyParts drops the empty piece after the last CRLF.
        QStringList lines = r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        lines.removeFirst(); // the captions
        QStringList nomes;
        for (const QString &line : lines)
            nomes << NomeDaChave(line.section(u'\t', 12, 12));
        QCOMPARE(nomes, expected);
    }

    // The others are refused before any statement is built: the usage errors with status 2, the
    // CNPJ by the parameter checks with status 1, as in the window.
    void cliRecusa_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // "R1' OR '1'='1" has 13 characters, beyond the 4 allowed for an agency, so it is refused
        // as a usage error with status 2.
        QTest::newRow("agency, quote and OR")
            << QStringList{"--agencia", "R1' OR '1'='1"} << 2
            << QString::fromUtf8("tarpon-cli relatorio: código de agência com mais de 4 caracteres: R1' OR '1'='1");
        // This CST value has 21 characters, beyond the limit of 18, so it is refused before any
        // statement is built.
        QTest::newRow("CST, quote and OR beyond 18 characters")
            << QStringList{"--cst", "4' OR '1'='1' OR ''='"} << 2
            << QStringLiteral("tarpon-cli relatorio: CST com mais de 18 caracteres: 4' OR '1'='1' OR ''='");
        QTest::newRow("state with a quote")
            << QStringList{"--uf", "R'"} << 2 << QStringLiteral("tarpon-cli relatorio: UF desconhecida: R'");
        QTest::newRow("state with a backslash")
            << QStringList{"--uf", "R\\O"} << 2 << QStringLiteral("tarpon-cli relatorio: UF desconhecida: R\\O");
        QTest::newRow("state with _") << QStringList{"--uf", "R_"} << 2
                                      << QStringLiteral("tarpon-cli relatorio: UF desconhecida: R_");
        QTest::newRow("state, quote and OR") << QStringList{"--uf", "RO' OR '1'='1"} << 2
                                             << QStringLiteral("tarpon-cli relatorio: UF desconhecida: RO' OR '1'='1");
        // The CNPJ rows give only the start of the message, since cliRecusa compares with
        // startsWith.
        QTest::newRow("CNPJ stored with a quote and a backslash")
            << QStringList{"--cnpj", kCnpjEstranho} << 1 << QString::fromUtf8("Número de CNPJ inválido: ");
        QTest::newRow("CNPJ, quote and OR") << QStringList{"--cnpj", "87000001000114' OR '1'='1"} << 1
                                            << QString::fromUtf8("Número de CNPJ inválido: ");
        QTest::newRow("CNPJ with _") << QStringList{"--cnpj", "8700000_000114"} << 1
                                     << QString::fromUtf8("Número de CNPJ inválido: ");
    }

    void cliRecusa()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // An option of the base takes the new value.
        QStringList all = Args({});
        // Walks the arguments as option/value pairs. --cnpj and --uf are in the base, so their
        // values are replaced there; --agencia and --cst are appended. A trailing option without a
        // value is ignored.
        for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
            const qsizetype at = all.indexOf(args.at(i));
            if (at < 0)
                all << args.at(i) << args.at(i + 1);
            else
                all[at + 1] = args.at(i + 1);
        }
        const TCliResult r = RunCli(all);
        QVERIFY(!r.crashed);
        // Checks the exit status first: 2 for usage errors and 1 for the CNPJ checks, as the data
        // rows give.
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestReportFilters)
#include "test_report_filters.moc"
