// The fiscal summary on the report's fixture: each table's grouping on a small month of its own,
// and the reconciliation with the report's own totals, cause by cause, to the cent.
#include "common/TestDbEnv.h"
#include "common/TicketRows.h"
#include "conferencia/ResumoFiscal.h"
#include "db/KvClientDataSet.h"
#include "db/KvQuery.h"
#include "report/ReportFixture.h"
#include "report/ReportRun.h"
#include "util/UserFeedback.h"

#include <QLocale>
#include <QTest>

using namespace reportfx;

namespace {

enum { kIcms, kCancelados, kSubstituidos, kIbsCbs, kConciliacao };

// June of 2032: a few tickets for the groupings.
QList<TBilhete> Junho()
{
    const auto com = [](TBilhete b, const TIbsCbs &g) {
        b.V.IbsCbs = g;
        b.V.vTotDFe = b.V.vBP;
        return b;
    };
    TBilhete cfop = B("g3", "2032-06-03 10:00:00", "2032-06-03 12:00:00");
    cfop.V.CFOP = QStringLiteral("6357");
    TIbsCbs reduzida = IbsCbs(QStringLiteral("92.84"), QStringLiteral("0.06"), QStringLiteral("0.52"));
    reduzida.CST = QStringLiteral("200");
    reduzida.cClassTrib = QStringLiteral("200052");
    reduzida.vIBSMun = QStringLiteral("0.01");
    TBilhete aliquota = B("g4", "2032-06-04 10:00:00", "2032-06-04 12:00:00");
    aliquota.V.pICMS = QStringLiteral("17.00");
    aliquota.V.vICMS = QStringLiteral("17.94");
    TBilhete isento = B("g5", "2032-06-05 10:00:00", "2032-06-05 12:00:00");
    isento.V.CST = QStringLiteral("40");
    isento.V.vBC = isento.V.pICMS = isento.V.vICMS = QString();
    TBilhete canc = B("gc", "2032-06-06 10:00:00", "2032-06-07 10:00:00", QStringLiteral("CANCELADO"));
    canc.V.vBP = QStringLiteral("80.00");
    canc.Cancelamento = QStringLiteral("2032-06-06 11:00:00");
    TBilhete subst = B("gs", "2032-06-07 10:00:00", "2032-06-08 10:00:00", QStringLiteral("SUBSTITUIDO"));
    subst.V.CST = QStringLiteral("41");
    TBilhete repl = B("gr", "2032-06-07 11:00:00", "2032-06-08 10:00:00");
    repl.Substitui = QStringLiteral("gs");
    return {com(B("g1", "2032-06-01 10:00:00", "2032-06-01 12:00:00"),
                IbsCbs(QStringLiteral("92.84"), QStringLiteral("0.09"), QStringLiteral("0.84"))),
            com(B("g2", "2032-06-02 10:00:00", "2032-06-02 12:00:00"),
                IbsCbs(QStringLiteral("100.00"), QStringLiteral("0.10"), QStringLiteral("0.90"))),
            com(cfop, reduzida),
            aliquota,
            isento,
            canc,
            subst,
            repl};
}

// March of 2032 with a ticket that has a CFOP, one sold twice and a cancelled one without a sale.
QList<TBilhete> Marco()
{
    TBilhete cfop = B("mCfop", "2032-03-14 10:00:00", "2032-03-14 12:00:00");
    cfop.V.CFOP = QStringLiteral("5357");
    TBilhete canc = B("mCancSemVenda", "2032-03-16 10:00:00", "2032-03-20 10:00:00", QStringLiteral("CANCELADO"));
    canc.V.vBC = QStringLiteral("20.00");
    canc.V.vICMS = QStringLiteral("2.40");
    canc.Venda = false;
    canc.Cancelamento = QStringLiteral("2032-03-17 10:00:00");
    return {cfop, B("mDupla", "2032-03-18 10:00:00", "2032-03-18 12:00:00"), canc};
}

// Every cell as the files show it.
QList<QStringList> Linhas(const TResumoTabela &t)
{
    QList<QStringList> out;
    for (qint64 r = 0; r < t.RowCount(); ++r) {
        QStringList linha;
        for (int c = 0; c < t.ColumnCount(); ++c)
            linha << t.DisplayText(r, c);
        out << linha;
    }
    return out;
}

QList<qint64> Valores(const TResumoTabela &t, int linha)
{
    QList<qint64> v;
    for (int c = 1; c < t.ColumnCount(); ++c)
        v << t.Amount(linha, c);
    return v;
}

TConferenciaParams Params(const QDate &inicio, const QDate &fim, const QString &cnpj = kCnpjA,
                          const QString &uf = QStringLiteral("RO"))
{
    TConferenciaParams p;
    p.DataInicial = inicio;
    p.DataFinal = fim;
    p.CNPJ = cnpj;
    p.UFSigla = uf;
    return p;
}

} // namespace

class TestResumoFiscal : public QObject {
    Q_OBJECT

    TReportFixture m_fx{Mundo() + Marco() + Junho()};
    std::unique_ptr<TKvZConnection> m_admin, m_ro;

private slots:
    void initTestCase()
    {
        TARPON_NEED_DB(testdb::Env().adminOk);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_admin = testdb::Connect(true, false, QStringLiteral("fixtures"));
        m_fx.Insert(*m_admin);
        // A second sale of the same ticket: the report lists it twice.
        const int venda = kBase + 50000;
        testdb::InsertVenda(*m_admin, venda, venda, QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                            m_fx.Key(QStringLiteral("mDupla")));
        m_ro = testdb::Connect();
    }

    void cleanupTestCase()
    {
        if (m_admin)
            TReportFixture::Remove(*m_admin);
    }

    // Per CST, CFOP (the message's, else the setting's) and rate; the cancelled and substituted
    // tickets apart; the IBS/CBS of the same tickets per CST and cClassTrib.
    void agrupamentos_data()
    {
        QTest::addColumn<QString>("cfopPadrao");
        QTest::addColumn<QString>("cfop");
        QTest::newRow("the setting's CFOP") << QStringLiteral("5357") << QStringLiteral("5357");
        QTest::newRow("no setting: blank") << QString() << QString();
    }
    void agrupamentos()
    {
        QFETCH(QString, cfopPadrao);
        QFETCH(QString, cfop);
        const TResumoFiscal r = RunResumoFiscal(*m_ro, Params(QDate(2032, 6, 1), QDate(2032, 6, 30)), cfopPadrao);
        QCOMPARE(r.Tabelas.size(), 5);
        const TResumoTabela &icms = r.Tabelas[kIcms];
        QCOMPARE(icms.Titulo, QStringLiteral("ICMS por CST, CFOP e alíquota"));
        QCOMPARE(icms.Caption(0), QStringLiteral("CST"));
        // g1, g2 and the replacing gr together; the CFOP of g3's message; g4's rate; g5 exempt.
        const QList<QStringList> esperado = {
            {"00", cfop, "12,0000", "3", "316,50", "316,50", "37,98"},
            {"00", cfop, "17,0000", "1", "105,50", "105,50", "17,94"},
            {"00", "6357", "12,0000", "1", "105,50", "105,50", "12,66"},
            {"40", cfop, "0,0000", "1", "105,50", "0,00", "0,00"},
            {"Total", "", "", "6", "633,00", "527,50", "68,58"},
        };
        QCOMPARE(Linhas(icms), esperado);

        const QString gc = m_fx.Key(QStringLiteral("gc")), gs = m_fx.Key(QStringLiteral("gs")),
                      gr = m_fx.Key(QStringLiteral("gr"));
        QCOMPARE(Linhas(r.Tabelas[kCancelados]), (QList<QStringList>{{gc, "06/06/2032", "06/06/2032", "80,00"},
                                                                     {"Total: 1 BP-e cancelado(s)", "", "", "80,00"}}));
        QCOMPARE(Linhas(r.Tabelas[kSubstituidos]),
                 (QList<QStringList>{{gs, "07/06/2032", gr, "41", "105,50", "105,50", "12,66"},
                                     {"Total: 1 BP-e substituído(s)", "", "", "", "105,50", "105,50", "12,66"}}));
        QCOMPARE(Linhas(r.Tabelas[kIbsCbs]),
                 (QList<QStringList>{{"000", "000001", "2", "192,84", "0,19", "0,00", "1,74"},
                                     {"200", "200052", "1", "92,84", "0,06", "0,01", "0,52"},
                                     {"Total", "", "3", "285,68", "0,25", "0,01", "2,26"}}));
    }

    // The report's totals, the summary's, and the difference cause by cause: nothing left over.
    void conciliacao_data()
    {
        QTest::addColumn<TConferenciaParams>("params");
        QTest::addColumn<QList<QList<qint64>>>("causas");
        const QList<qint64> padrao = {1055000, 1055000, 126600};
        const auto vezes = [](const QList<qint64> &v, qint64 n) { return QList<qint64>{v[0] * n, v[1] * n, v[2] * n}; };
        // cancIn, cancOut and cancYear (its event in the same month number) at the default values,
        // and the cancellation without a sale; subIn; subOut's values through replOut; semVenda and
        // that cancellation not listed; mDupla twice.
        const QList<qint64> cancSemVenda = {1055000, 200000, 24000};
        QList<qint64> cancelados = vezes(padrao, 3);
        QList<qint64> semVenda = vezes(padrao, -1);
        for (int i = 0; i < 3; ++i) {
            cancelados[i] += cancSemVenda[i];
            semVenda[i] -= cancSemVenda[i];
        }
        QTest::newRow("March: every cause")
            << Params(QDate(2032, 3, 1), QDate(2032, 3, 31))
            << QList<QList<qint64>>{cancelados, padrao, {501250, 501250, 60150}, semVenda, padrao};
        QTest::newRow("June: a cancellation and a substitution within the month")
            << Params(QDate(2032, 6, 1), QDate(2032, 6, 30))
            << QList<QList<qint64>>{{800000, 1055000, 126600}, padrao, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    }
    void conciliacao()
    {
        QFETCH(TConferenciaParams, params);
        QFETCH(QList<QList<qint64>>, causas);
        const TResumoFiscal r = RunResumoFiscal(*m_ro, params, QString());
        const TResumoTabela &c = r.Tabelas[kConciliacao];
        QCOMPARE(c.RowCount(), 9);

        // The report's own run with the same filters.
        TReportParams rp;
        rp.DataInicial = params.DataInicial;
        rp.DataFinal = params.DataFinal;
        rp.CNPJ = params.CNPJ;
        rp.UFSigla = params.UFSigla;
        TKvQuery q(m_ro.get());
        TKvClientDataSet cds;
        const TReportTotals t = RunByEmissionDate(q, rp, cds, UserFeedback());
        QCOMPARE(Valores(c, 0), (QList<qint64>{t.ValorContabil, t.BaseCalculo, t.ValorICMS}));
        // The summary's line is the ICMS table's total.
        const TResumoTabela &icms = r.Tabelas[kIcms];
        const qint64 total = icms.RowCount() - 1;
        QCOMPARE(Valores(c, 1), (QList<qint64>{icms.Amount(total, 4), icms.Amount(total, 5), icms.Amount(total, 6)}));
        for (int i = 0; i < causas.size(); ++i)
            QCOMPARE(Valores(c, 3 + i), causas[i]);
        QCOMPARE(Valores(c, 8), (QList<qint64>{0, 0, 0}));
        QCOMPARE(c.DisplayText(8, 3), QStringLiteral("0,00"));
    }
};

QTEST_GUILESS_MAIN(TestResumoFiscal)
#include "test_resumo_fiscal.moc"
