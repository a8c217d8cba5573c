// The report's runs against the sandbox database: which tickets each statement selects, in
// which order, with which values, the exact totals, and the copies' texts.
#include "report/ReportFixture.h"

#include "db/KvClientDataSet.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"
#include "util/UserFeedback.h"

#include <QLocale>
#include <QTest>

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

QString Col(TKvClientDataSet &cds, const char *field) { return cds.FieldByName(QLatin1String(field)).AsString(); }

} // namespace

class TestReportRuns : public QObject {
    Q_OBJECT

    std::unique_ptr<TKvZConnection> m_admin;
    std::unique_ptr<TKvZConnection> m_ro;
    TReportFixture m_fx{Mundo()};

    // The keys of the rows in the data set's order, as names of the fixture's tickets.
    QStringList Names(TKvClientDataSet &cds)
    {
        QMap<QString, QString> byKey;
        for (const QString &n : {"aut1", "aut2", "ne", "ap", "replIn", "replOut", "subIn", "subOut", "cancIn", "cancOut",
                                 "cancYear", "cancApr", "roMT", "ag5", "cst", "before", "after", "semVenda", "sp", "outra", "z"})
            byKey.insert(m_fx.Key(n), n);
        for (const QString &n : {"alfa", "alfaRepl", "alfaSub", "alfaCanc"})
            byKey.insert(m_fx.Key(n), n);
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
        QTest::newRow("CNPJ stored without its leading zero") << p << QStringList{"z"};
        p = Params(TTipoPeriodo::Embarque);
        p.CNPJ = kCnpjN;
        QTest::newRow("alphanumeric CNPJ, boarding") << p << QStringList{"alfaSub", "alfa", "alfaRepl", "alfaCanc"};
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
        const char *cols[] = {"SEFAZ_Situacao", "BPe_Tipo", "EventoDentroForaMes", "BPe_MesDeEmissao",
                              "BPeOriginal_MesDeEmissao", "BPeOriginal_ChaveAcesso", "DataDeEmissao", "CSTBPe", "ValorContabil"};
        int i = 0;
        for (cds.First(); !cds.Eof(); cds.Next(), ++i) {
            QStringList v;
            for (const char *c : cols)
                v << Col(cds, c);
            rows.insert(names.at(i), v);
        }
        const auto row = [](std::initializer_list<QString> l) { return QStringList(l); };
        QCOMPARE(rows.value("aut1"), row({"AUTORIZADO", "BPe normal", "", "3", "3", "", "01/03/2032", "00", "1237.95"}));
        QCOMPARE(rows.value("replIn"), row({"AUTORIZADO", "BPe substituição", "", "3", "3", m_fx.Key("subIn"), "03/03/2032", "00", "105.5"}));
        QCOMPARE(rows.value("replOut"), row({"AUTORIZADO", "BPe substituição", "", "3", "2", m_fx.Key("subOut"), "04/03/2032", "00", "105.5"}));
        QCOMPARE(rows.value("subIn"), row({"SUBSTITUIDO", "BPe normal", "Dentro do mês", "3", "3", "", "01/03/2032", "00", "105.5"}));
        // Described by the replaced ticket, its dates read from its message.
        QCOMPARE(rows.value("subOut"), row({"SUBSTITUIDO", "BPe normal", "Fora do mês", "", "", "", "20/02/2032", "41", "50.125"}));
        QCOMPARE(rows.value("cancIn"), row({"CANCELADO", "BPe normal", "Dentro do mês", "3", "", "", "06/03/2032", "00", "105.5"}));
        QCOMPARE(rows.value("cancYear"), row({"CANCELADO", "BPe normal", "Dentro do mês", "3", "", "", "20/03/2031", "00", "105.5"}));
        QCOMPARE(rows.value("cancOut"), row({"CANCELADO", "BPe normal", "Fora do mês", "2", "", "", "25/02/2032", "00", "105.5"}));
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
                 QStringLiteral("UF Emitente\tAgência Emitente\tEmissão\tEmbarque\tCódigo origem\tNome origem\tCódigo destino\t"
                                "Nome destino\tUF Origem\tUF Destino\tSérie\tNúmero\tChave de acesso\tTipo\tSituação\tTarifa\t"
                                "Pedágio\tTaxa emb.\tSeguro\tOutros\tTotal\tDescontos\tValor pago\tValor contábil\tCST\t"
                                "Base cálculo\tICMS %\tICMS R$\tDesconto código\tDesconto nome"));
        const QString numero = QStringLiteral("%1").arg(m_fx.Numero("aut1"), 10, 10, QLatin1Char('0'));
        QCOMPARE(lines.at(1), QStringLiteral("RO\tR1 - AGÊNCIA CENTRAL\t01/03/2032\t\tR2\tORIGEM R2\tR3\tDESTINO R3\tRO\tRO\t7\t")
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
};

QTEST_GUILESS_MAIN(TestReportRuns)
#include "test_report_runs.moc"
