// The report's runs against the sandbox database: which tickets each statement selects, in
// which order, with which values, the exact totals, and the copies' texts.
#include "report/ReportFixture.h"

#include "common/TicketRows.h"
#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "db/KvSqlMonitor.h"
#include "db/KvZConnection.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"
#include "report/ReportSql.h"
#include "util/UserFeedback.h"

#include "report/ReportWriter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace reportfx;

namespace {

TReportParams Params(TTipoPeriodo tipo = TTipoPeriodo::Emissao, QDate inicial = QDate(2032, 3, 1),
                     QDate final_ = QDate(2032, 3, 31))
{
    TReportParams p;
    p.TipoPeriodo = tipo;
    p.DataInicial = inicial;
    p.DataFinal = final_;
    p.CNPJ = kCnpjA;
    p.UFSigla = QStringLiteral("RO");
    return p;
}

QString Col(TKvClientDataSet &cds, const char *field)
{
    return cds.FieldByName(QLatin1String(field)).AsString();
}

TReportParams Marco2026(TTipoPeriodo tipo = TTipoPeriodo::Emissao)
{
    TReportParams p = Params(tipo, QDate(2026, 3, 1), QDate(2026, 3, 31));
    p.IncluirIBSCBS = true;
    return p;
}

// Everything a run hands the user, as text: the grid's copy, the totals and each file format's bytes.
QStringList Outcome(TKvClientDataSet &cds, const TReportTotals &t)
{
    const TDataSetReportTable table(cds);
    QStringList out{CopyAllText(table), QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                            .arg(t.Quantidade)
                                            .arg(t.ValorContabil)
                                            .arg(t.BaseCalculo)
                                            .arg(t.ValorICMS)
                                            .arg(t.BaseIBSCBS)
                                            .arg(t.ValorIBS)
                                            .arg(t.ValorCBS)};
    QTemporaryDir dir;
    for (const char *ext : {"txt", "xml", "html", "csv", "xls"}) {
        const QString path = dir.filePath(QStringLiteral("r.") + QLatin1String(ext));
        ReportWriterFor(path).Write(table, {QStringLiteral("Relatório"), QStringLiteral("período")}, path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        out << QString::fromLatin1(f.readAll().toBase64());
    }
    return out;
}

// Statements of the program's account that the server is still running, whose text holds `mark`.
int Running(TKvZConnection &c, const QString &mark)
{
    TKvQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                            "WHERE ID <> CONNECTION_ID() AND COMMAND <> 'Sleep' AND INFO LIKE :Mark"));
    q.ParamByName(QStringLiteral("Mark")).SetAsString(u'%' + mark + u'%');
    q.Open();
    return int(q.FieldByName(QStringLiteral("n")).AsInteger());
}

// The same once the statements just ended had a moment to leave the list (two seconds at most).
int Settled(TKvZConnection &c, const QString &mark)
{
    int left = Running(c, mark);
    for (int i = 0; i < 20 && left > 0; ++i) {
        QThread::msleep(100);
        left = Running(c, mark);
    }
    return left;
}

// A wait notice whose every repaint runs `tick`.
class TTickFeedback final : public TUserFeedback {
public:
    explicit TTickFeedback(std::function<void()> tick) : m_tick(std::move(tick)) {}
    std::unique_ptr<TWaitNotice> ShowWait(const QString &) override { return std::make_unique<TWait>(m_tick); }
    std::unique_ptr<TProgressNotice> CreateProgress() override { return UserFeedback().CreateProgress(); }

private:
    struct TWait final : TWaitNotice {
        std::function<void()> &tick;
        explicit TWait(std::function<void()> &t) : tick(t) {}
        void SetMsg(const QString &) override {}
        void Update() override { tick(); }
    };
    std::function<void()> m_tick;
};

// The world and one ticket more of the company stored without its leading zero, stored with
// it and later in the month: the statements list the two spellings apart, which a run read in
// parts of the period must keep.
QList<TBilhete> MundoComZeroAEsquerda()
{
    TBilhete zPad = B("zPad", "2032-03-25 10:00:00", "2032-03-25 11:00:00");
    zPad.CNPJ = kCnpjZ;
    // The same in March 2026, whose month the server reads as it reads its parts.
    TBilhete z26 = B("z26", "2026-03-05 10:00:00", "2026-03-05 11:00:00");
    z26.CNPJ = kCnpjZ.mid(1);
    TBilhete zPad26 = B("zPad26", "2026-03-25 10:00:00", "2026-03-25 11:00:00");
    zPad26.CNPJ = kCnpjZ;
    return Mundo() << zPad << z26 << zPad26;
}

// Statements of the regular tickets running for the period's month `mes` ("2033-03").
int RegularesRunning(TKvZConnection &c, const QString &mes)
{
    TKvQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                            "AND COMMAND <> 'Sleep' AND INFO LIKE :Mes AND INFO LIKE :Regulares"));
    q.ParamByName(QStringLiteral("Mes")).SetAsString(QStringLiteral("%DataHoraEmissao >= \"") + mes + u'%');
    q.ParamByName(QStringLiteral("Regulares")).SetAsString(QStringLiteral("%\"\" AS EventoDentroForaMes%"));
    q.Open();
    return int(q.FieldByName(QStringLiteral("n")).AsInteger());
}

const QStringList kIbsCbsCaptions = {"CST IBS/CBS", "Class. trib.", "Base IBS/CBS", "IBS UF %",
                                     "IBS UF",      "IBS mun. %",   "IBS mun.",     "IBS",
                                     "CBS %",       "CBS",          "Total DF-e"};

} // namespace

class TestReportRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<TKvZConnection> m_admin;
    std::unique_ptr<TKvZConnection> m_ro;
    TReportFixture m_fx{MundoComZeroAEsquerda()};

    // A ticket of company A in rows of its own: its key (month `anoMes`, number `numero`), its
    // accepted transmission holding `mensagem` (null: stored without one), the ticket, and a sale
    // for each (passagem, agency), the sales numbered from `venda` on. Returns the key.
    QString InserirBilhete(int chave, int bpe, const QString &anoMes, int numero, const QString &emissao,
                           const QVariant &mensagem, const QList<QPair<int, QString>> &vendas, int &venda)
    {
        m_admin->ExecuteDirect(QStringLiteral("INSERT INTO BPe.ChaveAcesso (Id, IBGEUF, AnoMes, CNPJ, Serie, Numero) "
                                              "VALUES (%1, 11, '%2', '%3', 7, %4)")
                                   .arg(chave)
                                   .arg(anoMes, kCnpjA)
                                   .arg(numero));
        TKvQuery k(m_admin.get());
        k.SetSQL(QStringLiteral("SELECT BPe.ChaveAcessoMontar(%1) AS Chave").arg(chave));
        k.Open();
        const QString key = k.FieldByName(QStringLiteral("Chave")).AsString();
        k.Close();
        TKvQuery t(m_admin.get());
        t.SetSQL(QStringLiteral("INSERT INTO BPe.Transacao (Id, ChaveAcesso_Id, Tipo, Sucesso, Mensagem) "
                                "VALUES (:Id, :Chave, 'BPE', 1, :Msg)"));
        t.ParamByName(QStringLiteral("Id")).SetAsInteger(bpe);
        t.ParamByName(QStringLiteral("Chave")).SetAsInteger(chave);
        if (mensagem.isNull())
            t.ParamByName(QStringLiteral("Msg")).Clear();
        else
            t.ParamByName(QStringLiteral("Msg")).SetAsString(mensagem.toString());
        t.ExecSQL();
        m_admin->ExecuteDirect(QStringLiteral("INSERT INTO BPe.BPe (Id, ChaveAcesso_Id, Transacao_Id, DataHoraEmissao) "
                                              "VALUES (%1, %2, %1, '%3')")
                                   .arg(bpe)
                                   .arg(chave)
                                   .arg(emissao));
        for (const auto &[passagem, agencia] : vendas)
            testdb::InsertVenda(*m_admin, venda++, passagem, agencia, QStringLiteral("R2"), QStringLiteral("R3"), key);
        return key;
    }

    // The keys of the rows in the data set's order, as names of the fixture's tickets.
    QStringList Names(TKvClientDataSet &cds)
    {
        QMap<QString, QString> byKey;
        for (const char *n : {"aut1",   "aut2",     "ne",       "ap",      "replIn", "replOut", "subIn", "subOut",
                              "cancIn", "cancOut",  "cancYear", "cancApr", "roMT",   "ag5",     "cst",   "before",
                              "after",  "semVenda", "sp",       "outra",   "z",      "zPad"})
            byKey.insert(m_fx.Key(QString::fromLatin1(n)), QString::fromLatin1(n));
        for (const TBilhete &b : Ano2026())
            byKey.insert(m_fx.Key(b.Nome), b.Nome);
        for (const char *n : {"alfa", "alfaRepl", "alfaSub", "alfaCanc"})
            byKey.insert(m_fx.Key(QString::fromLatin1(n)), QString::fromLatin1(n));
        QStringList out;
        for (cds.First(); !cds.Eof(); cds.Next())
            out << byKey.value(Col(cds, "BPe_ChaveAcesso"), QStringLiteral("?") + Col(cds, "BPe_ChaveAcesso"));
        cds.First();
        return out;
    }

    TReportTotals Run(const TReportParams &p, TKvClientDataSet &cds)
    {
        TKvQuery q(m_ro.get());
        return RunReport(q, p, cds, UserFeedback());
    }

private slots:
    void initTestCase()
    {
        TARPON_NEED_DB(testdb::Env().adminOk);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
        m_fx.Insert(*m_admin);
        m_ro = testdb::Connect();
    }

    void cleanupTestCase()
    {
        if (m_admin)
            TReportFixture::Remove(*m_admin);
    }

    void selection_data()
    {
        // clang-format off
        QTest::addColumn<TReportParams>("params");
        QTest::addColumn<QStringList>("expected");
        const QStringList emissao = {"aut1", "replIn", "replOut", "ne", "aut2", "roMT", "ag5", "cst", "ap",
                                     "subIn", "subOut", "cancIn", "cancYear", "cancOut"};
        QTest::newRow("emission: five statements in order, each by company, state and date") << Params() << emissao;
        QTest::newRow("boarding: every status, by boarding date")
            << Params(TTipoPeriodo::Embarque)
            << QStringList{"cancOut", "before", "subIn", "replOut", "ne", "roMT", "aut2", "ag5", "cst", "replIn", "cancIn"};
        QTest::newRow("cancellation of the month before only") << Params(TTipoPeriodo::Emissao, QDate(2032, 4, 2), QDate(2032, 4, 30))
                                                             << QStringList{"cancApr"};
        TReportParams p = Params();
        p.AgenciaCodigo = QStringLiteral("R5");
        QTest::newRow("agency") << p << QStringList{"ag5"};
        p = Params();
        p.CSTBPe = QStringLiteral("40");
        QTest::newRow("CST") << p << QStringList{"cst"};
        p.CSTBPe = QStringLiteral("41");
        QTest::newRow("CST of the replaced ticket outside the month") << p << QStringList{"subOut"};
        p.CSTBPe = QStringLiteral("4");
        QTest::newRow("CST compared whole") << p << QStringList{};
        p = Params();
        p.ConsiderarEstadualRO = true;
        QStringList semMT = emissao;
        semMT.removeAll(QStringLiteral("roMT"));
        QTest::newRow("origin and destination in Rondônia") << p << semMT;
        p = Params(TTipoPeriodo::Embarque);
        p.CSTBPe = QStringLiteral("40");
        QTest::newRow("boarding CST") << p << QStringList{"cst"};
        p = Params();
        p.UFSigla = QStringLiteral("SP");
        QTest::newRow("state") << p << QStringList{"sp"};
        p = Params();
        p.CNPJ = kCnpjZ;
        QTest::newRow("CNPJ stored without its leading zero and with it") << p << QStringList{"zPad", "z"};
        p = Marco2026();
        const QStringList marco = {"ibs1",       "ibsReplIn", "ibs2",      "ibsRed", "ibsSem",
                                   "ibsReplOut", "ibsSubIn",  "ibsSubOut", "ibsCanc"};
        QTest::newRow("2026 with the IBS/CBS columns") << p << marco;
        p.IncluirIBSCBS = false;
        QTest::newRow("2026 without them") << p << marco;
        // The ICMS's CST, not the IBS/CBS group's element of the same name.
        QStringList tributados = marco;
        tributados.removeAll(QStringLiteral("ibsRed"));
        p.CSTBPe = QStringLiteral("00");
        QTest::newRow("2026 CST of the ICMS") << p << tributados;
        p.CSTBPe = QStringLiteral("40");
        QTest::newRow("2026 CST of the ICMS, exempt") << p << QStringList{"ibsRed"};
        p.CSTBPe = QStringLiteral("000");
        QTest::newRow("2026 CST of the IBS/CBS group is not the ticket's") << p << QStringList{};
        p = Marco2026(TTipoPeriodo::Embarque);
        const QStringList marcoEmbarque = {"ibs1", "ibsSubIn", "ibsReplIn", "ibs2", "ibsRed", "ibsSem", "ibsCanc", "ibsReplOut"};
        QTest::newRow("2026 by boarding date with the IBS/CBS columns") << p << marcoEmbarque;
        p.CSTBPe = QStringLiteral("40");
        QTest::newRow("2026 by boarding date, CST of the ICMS") << p << QStringList{"ibsRed"};
        p = Params(TTipoPeriodo::Embarque);
        p.CNPJ = kCnpjN;
        QTest::newRow("alphanumeric CNPJ, boarding") << p << QStringList{"alfaSub", "alfa", "alfaRepl", "alfaCanc"};
        // clang-format on
    }

    void selection()
    {
        QFETCH(TReportParams, params);
        QFETCH(QStringList, expected);
        TKvClientDataSet cds;
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Exception, Run(params, cds));
            try {
                Run(params, cds);
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), QStringLiteral("Nenhum registro disponível para esta operação."));
            }
            return;
        }
        const TReportTotals t = Run(params, cds);
        QCOMPARE(Names(cds), expected);
        QCOMPARE(t.Quantidade, qint64(expected.size()));
        QCOMPARE(cds.RecNo(), qint64(1));
        // The IBS/CBS fields come only with the option.
        QCOMPARE(cds.FieldCount(), params.IncluirIBSCBS ? 45 : 34);
        QCOMPARE(TDataSetReportTable(cds).ColumnCount(), params.IncluirIBSCBS ? 41 : 30);
    }

    // What each statement reads of the group (the replaced ticket's outside the month), the rates
    // with four decimals, a ticket without the group, and the three totals to the last
    // ten-thousandth.
    void ibsCbsColumnsAndTotals_data()
    {
        // clang-format off
        QTest::addColumn<TReportParams>("params");
        QTest::addColumn<QList<qint64>>("totals"); // base, IBS, CBS
        QTest::newRow("emission") << Marco2026() << QList<qint64>{14268800, 14000, 125400};
        QTest::newRow("boarding") << Marco2026(TTipoPeriodo::Embarque) << QList<qint64>{13968800, 13700, 122700};
        // clang-format on
    }

    void ibsCbsColumnsAndTotals()
    {
        QFETCH(TReportParams, params);
        QFETCH(QList<qint64>, totals);
        TKvClientDataSet cds;
        const TReportTotals t = Run(params, cds);
        QCOMPARE((QList<qint64>{t.BaseIBSCBS, t.ValorIBS, t.ValorCBS}), totals);

        const TDataSetReportTable table(cds);
        QStringList captions;
        for (int c = 30; c < table.ColumnCount(); ++c)
            captions << table.Caption(c);
        QCOMPARE(captions, kIbsCbsCaptions);
        QCOMPARE(table.Kind(29), TReportColumnKind::Text);
        QCOMPARE(table.Kind(32), TReportColumnKind::Money);
        QCOMPARE(table.Kind(33), TReportColumnKind::Rate);
        QCOMPARE(table.Kind(40), TReportColumnKind::Money);

        // Each row's copy ends with the eleven values, after the discount's name.
        QMap<QString, QString> tails;
        const QStringList names = Names(cds);
        const QStringList lines = CopyAllText(table).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(0).section(u'\t', 30), kIbsCbsCaptions.join(u'\t'));
        for (int i = 0; i < names.size(); ++i)
            tails.insert(names.at(i), lines.at(i + 1).section(u'\t', 30));
        QCOMPARE(tails.value("ibs1"),
                 QStringLiteral("000\t000001\t92,84\t0,1000\t0,09\t0,0000\t0,00\t0,09\t0,9000\t0,84\t105,50"));
        QCOMPARE(tails.value("ibsRed"),
                 QStringLiteral("200\t200052\t92,84\t0,0625\t0,06\t0,0125\t0,01\t0,07\t0,5625\t0,52\t105,50"));
        QCOMPARE(tails.value("ibs2"),
                 QStringLiteral("000\t000001\t1.091,20\t0,1000\t1,09\t0,0000\t0,00\t1,09\t0,9000\t9,83\t1.240,00"));
        QCOMPARE(tails.value("ibsSem"),
                 QStringLiteral("\t\t0,00\t0,0000\t0,00\t0,0000\t0,00\t0,00\t0,0000\t0,00\t0,00"));
        QCOMPARE(tails.value("ibsCanc").section(u'\t', 2, 2), QStringLiteral("50,00"));
        QCOMPARE(tails.value("ibsReplOut").section(u'\t', 2, 2), QStringLiteral("40,00"));
        if (params.TipoPeriodo == TTipoPeriodo::Emissao)
            QCOMPARE(tails.value("ibsSubOut").section(u'\t', 2, 2), QStringLiteral("30,00"));
        // The ICMS's CST and base, never joined with or taken from the group's elements of the
        // same names: the exempt ticket has no base of its own.
        for (cds.First(); !cds.Eof(); cds.Next()) {
            const bool isento = Col(cds, "BPe_ChaveAcesso") == m_fx.Key(QStringLiteral("ibsRed"));
            QCOMPARE(Col(cds, "CSTBPe"), isento ? QStringLiteral("40") : QStringLiteral("00"));
            if (isento)
                QCOMPARE(cds.FieldByName(QStringLiteral("Valor_BaseCalculo")).AsFloat(), 0.0);
        }
        cds.First();
        const qint64 red = names.indexOf(QStringLiteral("ibsRed"));
        QCOMPARE(table.Amount(red, 33), qint64(625));
        QCOMPARE(table.Amount(red, 38), qint64(5625));
    }

    // The workbook read back by openpyxl: the IBS/CBS columns after the others, amounts and
    // rates as numbers in their formats.
    void ibsCbsWorkbook()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
            QSKIP("python3-openpyxl is not installed (scripts/setup installs it)");
        TKvClientDataSet cds;
        Run(Marco2026(), cds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("marco.xlsx"));
        ReportWriterFor(path).Write(TDataSetReportTable(cds), {QStringLiteral("Relatório"), QString()}, path);

        static const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[[c.value, c.number_format] for c in row] for row in ws.iter_rows(min_col=31, max_col=41)]))
)";
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
        QVERIFY(p.waitForFinished(120000));
        const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 10);
        QStringList header;
        for (const QJsonValue &c : rows[0].toArray())
            header << c.toArray()[0].toString();
        QCOMPARE(header, kIbsCbsCaptions);
        const QJsonArray red = rows[Names(cds).indexOf(QStringLiteral("ibsRed")) + 1].toArray();
        const auto cell = [&red](int c) { return red[c].toArray(); };
        QCOMPARE(cell(0)[0].toString(), QStringLiteral("200"));
        QCOMPARE(cell(2)[0].toDouble(), 92.84);
        QCOMPARE(cell(2)[1].toString(), QStringLiteral("#,##0.00"));
        for (const int c : {3, 5, 8})
            QCOMPARE(cell(c)[1].toString(), QStringLiteral("#,##0.0000"));
        QCOMPARE(cell(3)[0].toDouble(), 0.0625);
        QCOMPARE(cell(8)[0].toDouble(), 0.5625);
        QCOMPARE(cell(10)[0].toDouble(), 105.5);
    }

    // What each statement says of a row, and the totals to the last ten-thousandth.
    void columnsAndTotals()
    {
        TKvClientDataSet cds;
        const TReportTotals t = Run(Params(), cds);
        QCOMPARE(t.Quantidade, qint64(14));
        QCOMPARE(t.ValorContabil, qint64(25540750));
        QCOMPARE(t.BaseCalculo, qint64(25440750));
        QCOMPARE(t.ValorICMS, qint64(3052890));

        QMap<QString, QStringList> rows;
        const QStringList names = Names(cds);
        const char *cols[] = {"SEFAZ_Situacao",
                              "BPe_Tipo",
                              "EventoDentroForaMes",
                              "BPe_MesDeEmissao",
                              "BPeOriginal_MesDeEmissao",
                              "BPeOriginal_ChaveAcesso",
                              "DataDeEmissao",
                              "CSTBPe",
                              "ValorContabil"};
        int i = 0;
        for (cds.First(); !cds.Eof(); cds.Next(), ++i) {
            QStringList v;
            for (const char *c : cols)
                v << Col(cds, c);
            rows.insert(names.at(i), v);
        }
        const auto row = [](std::initializer_list<QString> l) { return QStringList(l); };
        QCOMPARE(rows.value("aut1"),
                 row({"AUTORIZADO", "BPe normal", "", "3", "3", "", "01/03/2032", "00", "1237.95"}));
        QCOMPARE(rows.value("replIn"),
                 row({"AUTORIZADO", "BPe substituição", "", "3", "3", m_fx.Key("subIn"), "03/03/2032", "00", "105.5"}));
        QCOMPARE(rows.value("replOut"), row({"AUTORIZADO", "BPe substituição", "", "3", "2", m_fx.Key("subOut"),
                                             "04/03/2032", "00", "105.5"}));
        QCOMPARE(rows.value("subIn"),
                 row({"SUBSTITUIDO", "BPe normal", "Dentro do mês", "3", "3", "", "01/03/2032", "00", "105.5"}));
        // Described by the replaced ticket, its dates read from its message.
        QCOMPARE(rows.value("subOut"),
                 row({"SUBSTITUIDO", "BPe normal", "Fora do mês", "", "", "", "20/02/2032", "41", "50.125"}));
        QCOMPARE(rows.value("cancIn"),
                 row({"CANCELADO", "BPe normal", "Dentro do mês", "3", "", "", "06/03/2032", "00", "105.5"}));
        QCOMPARE(rows.value("cancYear"),
                 row({"CANCELADO", "BPe normal", "Dentro do mês", "3", "", "", "20/03/2031", "00", "105.5"}));
        QCOMPARE(rows.value("cancOut"),
                 row({"CANCELADO", "BPe normal", "Fora do mês", "2", "", "", "25/02/2032", "00", "105.5"}));
    }

    // The letters of the CNPJ in the keys, the replaced ticket's key read from the message too.
    void alphanumericKeys()
    {
        TReportParams p = Params();
        p.CNPJ = kCnpjN;
        TKvClientDataSet cds;
        Run(p, cds);
        QCOMPARE(Names(cds), QStringList({"alfa", "alfaRepl", "alfaSub", "alfaCanc"}));
        for (cds.First(); !cds.Eof(); cds.Next())
            QCOMPARE(Col(cds, "BPe_ChaveAcesso").mid(6, 14), kCnpjN);
        cds.First();
        cds.Next();
        QCOMPARE(Col(cds, "BPeOriginal_ChaveAcesso"), m_fx.Key("alfaSub"));
        QCOMPARE(m_fx.Key("alfaSub").mid(6, 14), kCnpjN);
    }

    void agencyName()
    {
        TKvQuery q(m_ro.get());
        QCOMPARE(NomeAgencia(q, QStringLiteral("0871")), QString::fromUtf8("AGÊNCIA SUL"));
        try {
            NomeAgencia(q, QStringLiteral("0872"));
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Nenhum registro disponível para esta operação."));
        }
    }

    // Captions, the shown fields' texts under pt_BR, a missing date left empty, CR LF between lines.
    void copies()
    {
        TKvClientDataSet cds;
        Run(Params(), cds);
        const TDataSetReportTable table(cds);
        QCOMPARE(table.ColumnCount(), 30);
        const QString all = CopyAllText(table);
        const QStringList lines = all.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 15);
        QVERIFY(!all.endsWith(u'\n'));
        QCOMPARE(lines.at(0),
                 QStringLiteral(
                     "UF Emitente\tAgência Emitente\tEmissão\tEmbarque\tCódigo origem\tNome origem\tCódigo destino\t"
                     "Nome destino\tUF Origem\tUF Destino\tSérie\tNúmero\tChave de acesso\tTipo\tSituação\tTarifa\t"
                     "Pedágio\tTaxa emb.\tSeguro\tOutros\tTotal\tDescontos\tValor pago\tValor contábil\tCST\t"
                     "Base cálculo\tICMS %\tICMS R$\tDesconto código\tDesconto nome"));
        const QString numero = QStringLiteral("%1").arg(m_fx.Numero("aut1"), 10, 10, QLatin1Char('0'));
        QCOMPARE(lines.at(1),
                 QStringLiteral("RO\tR1 - AGÊNCIA CENTRAL\t01/03/2032\t\tR2\tORIGEM R2\tR3\tDESTINO R3\tRO\tRO\t7\t")
                     + numero + u'\t' + m_fx.Key("aut1")
                     + QStringLiteral("\tBPe normal\tAUTORIZADO\t1.234,50\t2,35\t0,01\t0,00\t1,10\t1.237,95\t10,00\t"
                                      "1.227,95\t1.237,95\t00\t1.227,95\t12,00\t147,35\t01\tIDOSO"));
        QVERIFY(table.IsNull(0, 3));
        QVERIFY(!table.Date(0, 3).isValid());
        QCOMPARE(table.Amount(0, 16), qint64(23450));

        const QStringList record = CopyRecordText(table, 0).split(QStringLiteral("\r\n"));
        QCOMPARE(record.size(), 30);
        QCOMPARE(record.at(3), QStringLiteral("Embarque\t"));
        QCOMPARE(record.at(15), QStringLiteral("Tarifa\t1.234,50"));
        QCOMPARE(record.at(29), QStringLiteral("Desconto nome\tIDOSO"));
    }

    // The statements read at once give what reading them one after the other gives: the same
    // rows in the same order, the same totals, the same files.
    void parallelSameAsSerial_data()
    {
        QTest::addColumn<TReportParams>("params");
        QTest::addColumn<int>("conexoes");
        // Parts of the long statement, read one per session: as many as the sessions, since the
        // statements' order ends with a unique key; one where the company is stored in two ways.
        QTest::addColumn<int>("partes");
        for (const int n : {2, 3, 5}) {
            QTest::addRow("emission, %d sessions", n) << Params() << n << n;
            QTest::addRow("emission 2026 with IBS/CBS, %d sessions", n) << Marco2026() << n << n;
            TReportParams p = Params();
            p.CSTBPe = QStringLiteral("41");
            QTest::addRow("emission, rows of one statement only, %d sessions", n) << p << n << n;
            QTest::addRow("boarding, %d sessions", n) << Params(TTipoPeriodo::Embarque) << n << n;
            p = Params();
            p.CNPJ = kCnpjZ;
            QTest::addRow("emission, a CNPJ stored in two ways, %d sessions", n) << p << n << 1;
            p = Marco2026();
            p.CNPJ = kCnpjZ;
            QTest::addRow("emission 2026, a CNPJ stored in two ways, %d sessions", n) << p << n << 1;
        }
        QTest::newRow("emission, one day, 3 sessions")
            << Params(TTipoPeriodo::Emissao, QDate(2032, 3, 10), QDate(2032, 3, 10)) << 3 << 1;
        QTest::newRow("emission, two days, 5 sessions")
            << Params(TTipoPeriodo::Emissao, QDate(2032, 3, 10), QDate(2032, 3, 11)) << 5 << 2;
    }

    void parallelSameAsSerial()
    {
        QFETCH(TReportParams, params);
        QFETCH(int, conexoes);
        QFETCH(int, partes);
        TKvClientDataSet serial, parallel;
        const QStringList expected = Outcome(serial, Run(params, serial));
        params.Conexoes = conexoes;
        // The statements the sessions send, from the statement log they share.
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sql.log"));
        m_ro->SetMonitor(TKvSqlMonitor::ToFile(log));
        const auto off = qScopeGuard([this] { m_ro->SetMonitor(nullptr); });
        const QStringList got = Outcome(parallel, Run(params, parallel));
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), expected.at(i));
        QCOMPARE(parallel.RecNo(), qint64(1));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString longo = params.TipoPeriodo == TTipoPeriodo::Emissao
                                  ? QStringLiteral("\"\" AS EventoDentroForaMes")
                                  : QStringLiteral(
                                      "ORDER BY ChaveAcesso.CNPJ, ChaveAcesso.IBGEUF, BPe.DataHoraEmbarque");
        int lidas = 0;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
            lidas += line.contains(longo) ? 1 : 0;
        QCOMPARE(lidas, partes);
    }

    // Tickets of the same company, state and second: a higher ticket id on a lower key id, and
    // a ticket sold twice whose sale rows run against their sales' ids. The rows come by ticket
    // id, then sale id, read whole or in parts, one order for any split.
    void sameSecondOrder()
    {
        const QString segundo = QStringLiteral("2034-05-10 10:00:00");
        // key id offset, ticket id offset, emission, sales (MSGPA50 id offset and agency, in the
        // order their sale rows are stored)
        struct TLinha {
            int chave, bpe;
            QString emissao;
            QList<QPair<int, QString>> vendas;
        };
        const QList<TLinha> linhas = {
            {50001, 50013, segundo, {{50031, "R1"}}},
            {50002, 50012, segundo, {{50032, "R1"}}},
            {50003, 50011, segundo, {{50034, "R5"}, {50033, "R1"}}},
            {50004, 50014, QStringLiteral("2034-05-01 08:00:00"), {{50035, "R1"}}},
            {50005, 50015, QStringLiteral("2034-05-31 20:00:00"), {{50036, "R1"}}},
        };
        const auto drop = [this] {
            const QString range = QStringLiteral(" WHERE Id BETWEEN %1 AND %2").arg(kBase + 50000).arg(kBase + 50099);
            for (const char *t : {"BPe.BPe", "BPe.Transacao", "BPe.ChaveAcesso", "Pakto.MSGPA50", "VendaItemBPe"})
                m_admin->ExecuteDirect(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + range);
        };
        drop();
        const auto cleanup = qScopeGuard(drop);
        int venda = kBase + 50060;
        for (const TLinha &l : linhas) {
            QList<QPair<int, QString>> vendas;
            for (const auto &[passagem, agencia] : l.vendas)
                vendas.append({kBase + passagem, agencia});
            InserirBilhete(kBase + l.chave, kBase + l.bpe, QStringLiteral("3405"), l.chave, l.emissao,
                           Mensagem(B(QStringLiteral("t%1").arg(l.chave), l.emissao, QString()), l.chave, QString()),
                           vendas, venda);
        }
        const QStringList expected = {"50004 R1", "50003 R1", "50003 R5", "50002 R1", "50001 R1", "50005 R1"};
        for (const int conexoes : {1, 3, 5}) {
            TReportParams p = Params(TTipoPeriodo::Emissao, QDate(2034, 5, 1), QDate(2034, 5, 31));
            p.Conexoes = conexoes;
            TKvClientDataSet cds;
            Run(p, cds);
            QStringList got;
            for (cds.First(); !cds.Eof(); cds.Next())
                got << QString::number(Col(cds, "BPe_Numero").toInt()) + u' ' + Col(cds, "AgenciaEmitente").left(2);
            QCOMPARE(got, expected);
        }
    }

    // The program reads each ticket's values from its message itself; the issuing system's own
    // statements have the server read them. Both give the same rows, field by field, whole or in
    // parts, with and without the IBS/CBS, under the tax situation filter (trailing blanks as the
    // server's comparison ignores them), and for a message the program's reader refuses (an
    // undefined entity) but the server still reads: its values are asked of the server.
    void sameValuesAsTheServer_data()
    {
        QTest::addColumn<TReportParams>("params");
        QTest::newRow("emission") << Params();
        QTest::newRow("boarding") << Params(TTipoPeriodo::Embarque);
        QTest::newRow("emission 2026 with IBS/CBS") << Marco2026();
        QTest::newRow("boarding 2026 with IBS/CBS") << Marco2026(TTipoPeriodo::Embarque);
        for (const char *cst : {"00", "00 ", "40", "41"}) {
            TReportParams p = Params();
            p.CSTBPe = QLatin1String(cst);
            QTest::addRow("emission, CST '%s'", cst) << p;
            p.TipoPeriodo = TTipoPeriodo::Embarque;
            QTest::addRow("boarding, CST '%s'", cst) << p;
        }
        TReportParams p = Params(TTipoPeriodo::Emissao, QDate(2034, 7, 1), QDate(2034, 7, 31));
        QTest::newRow("a message only the server reads") << p;
        p.CSTBPe = QStringLiteral("00");
        QTest::newRow("a message only the server reads, CST '00'") << p;
        p.CSTBPe = QStringLiteral("40");
        QTest::newRow("a message only the server reads, CST '40'") << p;
    }

    void sameValuesAsTheServer()
    {
        QFETCH(TReportParams, params);
        // July 2034: a ticket whose discount name holds an entity XML does not define.
        const int id = kBase + 50200;
        const auto drop = [this, id] {
            const QString range = QStringLiteral(" WHERE Id BETWEEN %1 AND %2").arg(id).arg(id + 9);
            for (const char *t : {"BPe.BPe", "BPe.Transacao", "BPe.ChaveAcesso", "Pakto.MSGPA50", "VendaItemBPe"})
                m_admin->ExecuteDirect(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + range);
        };
        drop();
        const auto cleanup = qScopeGuard(drop);
        // Then a ticket stored without its message, and one after it: a derived table that
        // holds messages is kept on disk, where a short row may be read back before longer ones.
        for (int i = 0; i < 4; ++i) {
            const int t = id + i;
            TBilhete b = B(QStringLiteral("nbsp%1").arg(i), QStringLiteral("2034-07-1%1 10:00:00").arg(i), QString());
            b.V.tpDesconto = QStringLiteral("02");
            b.V.xDesconto = i == 0 ? QStringLiteral("MEIA&nbsp;ENTRADA") : QStringLiteral("ESTUDANTE");
            int venda = t;
            InserirBilhete(t, t, QStringLiteral("3407"), t, b.Emissao,
                           i == 2 ? QVariant() : QVariant(Mensagem(b, 70 + i, QString())), {{t, QStringLiteral("R1")}},
                           venda);
        }
        const bool ibsCbs = params.IncluirIBSCBS;
        const QStringList statements = params.TipoPeriodo == TTipoPeriodo::Embarque
                                           ? QStringList{SqlRelatorioPorEmbarque(params.DataInicial, params.DataFinal,
                                                                                 ibsCbs)}
                                           : SqlRelatorioPorEmissao(params.DataInicial, params.DataFinal, ibsCbs);
        for (const int conexoes : {1, 3}) {
            params.Conexoes = conexoes;
            TKvClientDataSet cds;
            // No row at all is told as such; the server must then have none either.
            const QString erro = testdb::ErrorOf([&] { Run(params, cds); });
            if (erro != QStringLiteral("<no error>")) {
                QCOMPARE(erro, QStringLiteral("Nenhum registro disponível para esta operação."));
                CreateResultDataSet(cds, ibsCbs);
            }
            cds.First();
            int rows = 0;
            for (const QString &sql : statements) {
                TKvQuery q(m_ro.get());
                q.SetSQL(sql);
                const auto set = [&q](const char *name, const QString &value) {
                    if (q.FindMacro(QLatin1String(name)))
                        q.SetMacro(QLatin1String(name),
                                   value.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(value));
                };
                set("CNPJ", params.CNPJ);
                set("UFSigla", params.UFSigla);
                set("AgenciaEmitenteCodigo", params.AgenciaCodigo);
                set("CSTBPe", params.CSTBPe);
                set("UFSigla_RO", params.ConsiderarEstadualRO ? QStringLiteral("RO") : QString());
                q.Open();
                for (q.First(); !q.Eof(); q.Next(), cds.Next(), ++rows) {
                    QVERIFY2(!cds.Eof(), qPrintable(QStringLiteral("row %1 missing").arg(rows)));
                    for (int i = 0; i < cds.FieldCount(); ++i) {
                        const TKvField &mine = cds.Fields(i);
                        const TKvField &server = q.FieldByName(mine.FieldName());
                        const QString where = QStringLiteral("row %1, %2").arg(rows).arg(mine.FieldName());
                        switch (mine.DataType()) {
                        case TKvFieldType::ftDate:
                            QVERIFY2(mine.IsNull() == server.IsNull(), qPrintable(where));
                            if (!server.IsNull())
                                QCOMPARE(mine.AsDate(), server.AsDate());
                            break;
                        case TKvFieldType::ftCurrency:
                            QVERIFY2(KvAmountOf(mine.AsFloat()) == (server.IsNull() ? 0 : KvAmountOf(server.AsFloat())),
                                     qPrintable(where + QStringLiteral(": ") + mine.AsString() + QStringLiteral(" / ")
                                                + server.AsString()));
                            break;
                        default:
                            QVERIFY2(mine.AsString() == server.AsString(),
                                     qPrintable(where + QStringLiteral(": ") + mine.AsString() + QStringLiteral(" / ")
                                                + server.AsString()));
                        }
                    }
                }
            }
            QVERIFY2(cds.Eof(), qPrintable(QStringLiteral("more rows than the server's %1").arg(rows)));
            QVERIFY(rows > 0 || !params.CSTBPe.isEmpty());
        }
    }

    // A column that keeps fractions of a second: a ticket at 23:59:59.500 of a part's last day,
    // or of the period's, is read whole and in parts alike, and belongs to its month.
    void fractionsOfASecond()
    {
        const auto drop = [this] {
            const QString range = QStringLiteral(" WHERE Id BETWEEN %1 AND %2").arg(kBase + 50100).arg(kBase + 50199);
            for (const char *t : {"BPe.BPe", "BPe.Transacao", "BPe.ChaveAcesso", "Pakto.MSGPA50", "VendaItemBPe"})
                m_admin->ExecuteDirect(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + range);
        };
        drop();
        m_admin->ExecuteDirect(QStringLiteral("ALTER TABLE BPe.BPe MODIFY DataHoraEmissao DATETIME(3) NOT NULL"));
        const auto cleanup = qScopeGuard([&] {
            drop();
            m_admin->ExecuteDirect(QStringLiteral("ALTER TABLE BPe.BPe MODIFY DataHoraEmissao DATETIME NOT NULL"));
        });
        // June 2034 in three parts: 1-10, 11-20, 21-30.
        const QStringList instantes = {"2034-06-01 00:00:00.000", "2034-06-10 23:59:59.500", "2034-06-20 23:59:59.500",
                                       "2034-06-30 23:59:59.500", "2034-07-01 00:00:00.000"};
        for (int i = 0; i < instantes.size(); ++i) {
            const int id = kBase + 50100 + i;
            int venda = id;
            InserirBilhete(
                id, id, QStringLiteral("3406"), id, instantes.at(i),
                Mensagem(B(QStringLiteral("f%1").arg(i), instantes.at(i).left(19), QString()), 60 + i, QString()),
                {{id, QStringLiteral("R1")}}, venda);
        }
        for (const int conexoes : {1, 3}) {
            TReportParams p = Params(TTipoPeriodo::Emissao, QDate(2034, 6, 1), QDate(2034, 6, 30));
            p.Conexoes = conexoes;
            TKvClientDataSet cds;
            Run(p, cds);
            QStringList got;
            for (cds.First(); !cds.Eof(); cds.Next())
                got << QString::number(Col(cds, "BPe_Numero").toInt());
            QCOMPARE(got, (QStringList{"60", "61", "62", "63"}));
        }
    }

    // The third statement of five fails on the server: the run stops with its error, whatever
    // the sessions, and leaves nothing running.
    void parallelErrorOfThirdStatement_data()
    {
        QTest::addColumn<int>("conexoes");
        QTest::newRow("one after the other") << 1;
        QTest::newRow("three sessions") << 3;
        QTest::newRow("five sessions") << 5;
    }

    void parallelErrorOfThirdStatement()
    {
        QFETCH(int, conexoes);
        // A second ticket row on the replaced ticket's key: statement 3's subquery on that key
        // returns two rows; the other statements do not read it.
        const int substituido = kBase + m_fx.Numero(QStringLiteral("subOut")) - kBase % 100000 - 1;
        m_admin->ExecuteDirect(QStringLiteral("INSERT INTO BPe.BPe (Id, ChaveAcesso_Id, Transacao_Id, DataHoraEmissao, "
                                              "Situacao) VALUES (%1, %2, %2, '2019-01-10 10:00:00', 'AUTORIZADO')")
                                   .arg(kBase + 90000)
                                   .arg(substituido));
        const auto remove = qScopeGuard(
            [this] { m_admin->ExecuteDirect(QStringLiteral("DELETE FROM BPe.BPe WHERE Id = %1").arg(kBase + 90000)); });
        TReportParams p = Params();
        p.Conexoes = conexoes;
        TKvClientDataSet cds;
        QCOMPARE(testdb::ErrorOf([&] { Run(p, cds); }), QStringLiteral("Subquery returns more than 1 row"));
        // None of the run's statements of March 2032 is left on the server.
        QCOMPARE(Settled(*m_ro, QStringLiteral("< \"2032-0_-__ 00:00:00\"")), 0);
    }

    // A cancel while three statements wait on the server stops all of them there (KILL QUERY),
    // not only the one of the run's own connection.
    void parallelCancel_data()
    {
        QTest::addColumn<int>("conexoes");
        QTest::newRow("three sessions") << 3;
        QTest::newRow("five sessions") << 5;
    }

    void parallelCancel()
    {
        QFETCH(int, conexoes);
        // The sale table, read by the report's statements only, locked by another session:
        // every statement waits on the server until killed.
        auto locker = testdb::Connect(true, false, QStringLiteral("locker"));
        locker->ExecuteDirect(QStringLiteral("LOCK TABLES VendaItemBPe WRITE"));
        // Should the run not stop them, the lock goes after a while and the test fails, not hangs.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
                testdb::Connect(true, false)->ExecuteDirect(QStringLiteral("KILL %1").arg(locker->ThreadId()));
        });
        const auto release = qScopeGuard([&] {
            {
                const std::lock_guard lock(m);
                done = true;
            }
            cv.notify_all();
            watchdog.join();
        });

        // A month no other test reads.
        const QString mark = QStringLiteral("2033-03-");
        auto watcher = testdb::Connect();
        int seen = 0;
        TTickFeedback feedback([&] {
            seen = qMax(seen, RegularesRunning(*watcher, mark));
            if (seen >= 3)
                Abort();
        });
        TReportParams p = Params(TTipoPeriodo::Emissao, QDate(2033, 3, 1), QDate(2033, 3, 30));
        p.Conexoes = conexoes;
        TKvClientDataSet cds;
        TKvQuery q(m_ro.get());
        QElapsedTimer t;
        t.start();
        try {
            RunReport(q, p, cds, feedback);
            QFAIL("the run was not stopped");
        } catch (const EAbort &) {
        }
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(seen >= 3);
        QCOMPARE(Settled(*watcher, mark), 0);
        // The run's own connection is usable again.
        TKvClientDataSet again;
        locker->ExecuteDirect(QStringLiteral("UNLOCK TABLES"));
        QCOMPARE(Run(Params(), again).Quantidade, qint64(14));
    }

    // An account allowed one session: the run reads on that one alone, without an error.
    void parallelFallbackToOneSession()
    {
        const std::unique_ptr<TKvZConnection> um = testdb::ConnectSingleSession();
        if (!um)
            QSKIP("the sandbox has no one-session account (TARPON_TEST_DB_SINGLE_USER)");
        TKvZConnection &c = *um;
        for (const TReportParams &base : {Params(), Params(TTipoPeriodo::Embarque)}) {
            TKvClientDataSet serial, parallel;
            const QStringList expected = Outcome(serial, Run(base, serial));
            TReportParams p = base;
            p.Conexoes = 3;
            TKvQuery q(&c);
            QCOMPARE(Outcome(parallel, RunReport(q, p, parallel, UserFeedback())), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestReportRuns)
#include "test_report_runs.moc"
