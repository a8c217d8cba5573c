// The month's check on a fixture that holds, for each check, a case it must find and a near one
// it must leave alone.
#include "common/TestDbEnv.h"
#include "conferencia/Conferencia.h"
#include "conferencia/ConferenciaFixture.h"

#include <QTest>

using namespace conffx;

namespace {

// One fixed "now" for every run: contPendente, emitted two hours before it, is expected as
// pending, while contVencida, emitted two days before, is expected as an error.
const QDateTime kAgora = QDateTime::fromString(QStringLiteral("2026-03-20T12:00:00"), Qt::ISODate);

// An empty boarding takes the emission moment.
TBilhete B(const QString &nome, const QString &emissao, const QString &embarque = QString(),
           const QString &situacao = QStringLiteral("AUTORIZADO"))
{
    TBilhete b;
    b.Nome = nome;
    b.Emissao = emissao;
    b.Embarque = embarque.isEmpty() ? emissao : embarque;
    b.Situacao = situacao;
    return b;
}

TBilhete Transmitido(TBilhete b, QList<TTransmissao> t)
{
    b.Transmissoes = std::move(t);
    return b;
}

TTransmissao T(int sucesso, const QString &cStat)
{
    TTransmissao t;
    t.Sucesso = sucesso;
    t.CStat = cStat;
    return t;
}

TBilhete Contingencia(TBilhete b)
{
    b.TipoEmissao = 2;
    return b;
}

TBilhete ComEvento(TBilhete b, const QString &tipo, const QString &registro, int sucesso = 1)
{
    b.Eventos << TEvento{tipo, registro, sucesso};
    return b;
}

// Alters only the first try, so the ticket must still have one; the default list holds exactly
// one.
TBilhete ComMensagem(TBilhete b, TMensagem m)
{
    b.Transmissoes.first().Mensagem = m;
    return b;
}

TBilhete Numerado(TBilhete b, int serie, int numero)
{
    b.Serie = serie;
    b.Numero = numero;
    return b;
}

// Most cases come in pairs one step apart, one to be found and one to be left alone; achados_data
// lists the findings each must give.
QList<TBilhete> Casos()
{
    const QString canc = QStringLiteral("CANCELADO"), cancelamento = QStringLiteral("CANCELAMENTO"),
                  ne = QStringLiteral("NAO_EMBARQUE");
    // tarde is received 48 h 00 min 01 s after contTarde's emission and noPrazo 22 h after
    // contNoPrazo's; only the first is expected to be reported.
    TTransmissao tarde = T(1, QStringLiteral("150"));
    tarde.Recebimento = QStringLiteral("2026-03-05 10:00:01");
    TTransmissao noPrazo = T(1, QStringLiteral("100"));
    noPrazo.Recebimento = QStringLiteral("2026-03-04 09:00:00");
    // Its protocol names another ticket's key, which gives an error; dup204, whose protocol names
    // its own key, gives none.
    TTransmissao outraChave204 = T(1, QStringLiteral("204"));
    outraChave204.ProtocoloDeOutra = true;
    // A four-digit cStat and no protocol: reported as not authorised.
    TTransmissao quatroDigitos = T(1, QStringLiteral("1002"));
    quatroDigitos.SemProtocolo = true;
    TTransmissao respostaVazia;
    respostaVazia.RespostaVazia = true;
    TTransmissao protocoloDeOutra;
    protocoloDeOutra.ProtocoloDeOutra = true;
    // novo replaces subComNovo, so neither is reported; subSemNovo has no successor and
    // novoSemOriginal points at an id with no ticket, so both are reported.
    TBilhete novo = B("novo", "2026-03-09 10:00:00");
    novo.Substitui = QStringLiteral("subComNovo");
    TBilhete novoSemOriginal = B("novoSemOriginal", "2026-03-09 11:00:00");
    novoSemOriginal.SubstituiAusente = true;
    // Stored with 13 digits; a run for the 14-digit kCnpj must still count it as the company's and
    // find nothing.
    TBilhete curto = B("curto", "2026-03-02 11:00:00");
    curto.CNPJ = kCnpj.mid(1);
    // dupA and dupB share série 3 and number 500 but differ in stored CNPJ form and
    // CodigoNumerico, so their keys differ while both are reported as duplicates.
    TBilhete dupB = Numerado(B("dupB", "2026-03-15 10:00:00"), 3, 500);
    dupB.CNPJ = kCnpj.mid(1);
    dupB.CodigoNumerico = 87654321;
    // The same série and number under another IBGE code is not a duplicate.
    TBilhete dupOutraUF = Numerado(B("dupOutraUF", "2026-03-15 10:00:00"), 3, 500);
    dupOutraUF.IBGE = 35;
    TBilhete alfa = Numerado(B("alfa", "2026-03-02 10:00:00"), 1, 1);
    // A CNPJ with letters, of another company, so the main run never sees it and filtros runs it
    // alone.
    alfa.CNPJ = QStringLiteral("88AB0001000194");

    // Around boarding at 2026-03-11 10:00, the non-boarding events fall one second before it,
    // exactly 24 h after and 24 h 1 s after, and only the exact 24 h is left alone. The
    // cancellations fall two hours after or before boarding, and cancAbril is emitted in March but
    // boards in April.
    QList<TBilhete> l = {
        B("ok", "2026-03-02 10:00:00", "2026-03-02 12:00:00"),
        curto,
        Transmitido(B("semAut", "2026-03-02 12:00:00"), {T(0, QStringLiteral("539"))}),
        Transmitido(B("recusadoDepoisAceito", "2026-03-02 13:00:00"),
                    {T(0, QStringLiteral("228")), T(1, QStringLiteral("100"))}),
        Transmitido(B("dup204", "2026-03-02 14:00:00"), {T(1, QStringLiteral("204"))}),
        Transmitido(B("dup204OutraChave", "2026-03-02 15:00:00"), {outraChave204}),
        Transmitido(B("cStat4", "2026-03-02 16:00:00"), {quatroDigitos}),
        Transmitido(Contingencia(B("contTarde", "2026-03-03 10:00:00")), {tarde}),
        Transmitido(Contingencia(B("contNoPrazo", "2026-03-03 11:00:00")), {noPrazo}),
        Transmitido(Contingencia(B("contPendente", "2026-03-20 10:00:00")), {}),
        Transmitido(Contingencia(B("contVencida", "2026-03-18 10:00:00")), {}),
        ComEvento(B("cancTarde", "2026-03-09 10:00:00", "2026-03-10 10:00:00", canc), cancelamento,
                  "2026-03-10 12:00:00"),
        ComEvento(B("cancCedo", "2026-03-09 10:00:00", "2026-03-10 10:00:00", canc), cancelamento,
                  "2026-03-10 08:00:00"),
        ComEvento(Contingencia(B("cancContingencia", "2026-03-09 10:00:00", "2026-03-10 10:00:00", canc)), cancelamento,
                  "2026-03-10 12:00:00"),
        ComEvento(B("neTarde", "2026-03-10 10:00:00", "2026-03-11 10:00:00", ne), ne, "2026-03-12 10:00:01"),
        ComEvento(B("neAntes", "2026-03-10 10:00:00", "2026-03-11 10:00:00", ne), ne, "2026-03-11 09:59:59"),
        ComEvento(B("neNoPrazo", "2026-03-10 10:00:00", "2026-03-11 10:00:00", ne), ne, "2026-03-12 10:00:00"),
        B("cancSemEvento", "2026-03-12 10:00:00", "2026-03-13 10:00:00", canc),
        ComEvento(B("cancRecusado", "2026-03-12 10:00:00", "2026-03-13 10:00:00", canc), cancelamento,
                  "2026-03-12 11:00:00", 0),
        ComEvento(B("cancAbril", "2026-03-31 20:00:00", "2026-04-02 10:00:00", canc), cancelamento,
                  "2026-04-01 09:00:00"),
        B("neSemEvento", "2026-03-12 10:00:00", "2026-03-13 10:00:00", ne),
        B("subSemNovo", "2026-03-08 10:00:00", "2026-03-09 10:00:00", QStringLiteral("SUBSTITUIDO")),
        B("subComNovo", "2026-03-08 11:00:00", "2026-03-09 10:00:00", QStringLiteral("SUBSTITUIDO")),
        novo,
        novoSemOriginal,
        ComMensagem(B("msgVazia", "2026-03-14 10:00:00"), TMensagem::Vazia),
        ComMensagem(B("msgQuebrada", "2026-03-14 10:01:00"), TMensagem::Quebrada),
        Transmitido(B("respVazia", "2026-03-14 10:02:00"), {respostaVazia}),
        Transmitido(B("protOutraChave", "2026-03-14 10:03:00"), {protocoloDeOutra}),
        ComMensagem(B("idOutraChave", "2026-03-14 10:04:00"), TMensagem::OutraChave),
        ComMensagem(B("idDigito", "2026-03-14 10:05:00"), TMensagem::DigitoErrado),
        ComMensagem(B("outroCnpj", "2026-03-14 10:06:00"), TMensagem::OutroCnpj),
        ComMensagem(B("outraUF", "2026-03-14 10:07:00"), TMensagem::OutraUF),
        ComMensagem(B("tm", "2026-03-14 10:08:00"), TMensagem::BPeTM),
        ComMensagem(B("semIbs", "2026-03-14 10:09:00"), TMensagem::SemIbsCbs),
        Numerado(B("dupA", "2026-03-15 10:00:00"), 3, 500),
        dupB,
        dupOutraUF,
        Numerado(B("dupVizinho", "2026-03-15 10:00:00"), 3, 501),
        alfa,
    };
    // Série 2: 125 to 127 and 130 missing inside the period; 119 and 132 lie at its edges.
    l << Numerado(B("g118", "2026-02-27 10:00:00"), 2, 118) << Numerado(B("g133", "2026-04-01 00:00:00"), 2, 133);
    // The day is n % 28 + 1, zero-padded: 120 gives 2026-03-09 and 131 gives 2026-03-20, all
    // inside the period.
    for (int n : {120, 121, 122, 123, 124, 128, 129, 131})
        l << Numerado(
            B(QStringLiteral("g%1").arg(n), QStringLiteral("2026-03-%1 10:00:00").arg(n % 28 + 1, 2, 10, QChar(u'0'))),
            2, n);
    return l;
}

// One key's findings as sorted "check:severity" strings such as "8:Erro", so the order the run
// gives them does not matter here.
QStringList Resumo(const QList<TAchado> &achados, const QString &chave)
{
    QStringList l;
    for (const TAchado &a : achados)
        if (a.ChaveAcesso == chave)
            l << QStringLiteral("%1:%2").arg(int(a.Verificacao)).arg(GravidadeTexto(a.Gravidade));
    l.sort();
    return l;
}

} // namespace

class TestConferencia : public QObject {
    Q_OBJECT

private slots:
    // The check runs once here, and every achados row reads this one result.
    void initTestCase()
    {
        TARPON_NEED_DB(testdb::Env().adminOk);
        // Writes go through an admin connection; the check itself reads on a separate default
        // connection.
        m_admin = testdb::Connect(true, false);
        m_fixture.Insert(*m_admin);
        m_ro = testdb::Connect();
        TConferenciaParams p;
        p.DataInicial = QDate(2026, 3, 1);
        p.DataFinal = QDate(2026, 3, 31);
        p.CNPJ = kCnpj;
        m_achados = RunConferencia(*m_ro, p, kAgora);
    }
    void cleanupTestCase()
    {
        // Null when initTestCase stopped before connecting, and then there is nothing to remove.
        if (m_admin)
            TConferenciaFixture::Remove(*m_admin);
    }

    // Each ticket's findings, all of them: its case found, its near case not.
    void achados_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("esperado");
        // Each row is named after its ticket; an empty list means that key must have no finding at
        // all.
        const auto row = [](const char *nome, QStringList esperado) {
            QTest::newRow(nome) << QString::fromLatin1(nome) << esperado;
        };
        row("ok", {});
        row("curto", {});
        row("semAut", {"1:Erro"});
        row("recusadoDepoisAceito", {});
        row("dup204", {});
        row("dup204OutraChave", {"1:Erro"});
        row("cStat4", {"1:Erro"});
        row("contTarde", {"2:Atenção"});
        row("contNoPrazo", {});
        row("contPendente", {"3:Atenção"});
        row("contVencida", {"1:Erro"});
        row("cancTarde", {"5:Atenção"});
        row("cancCedo", {});
        row("cancContingencia", {});
        row("neTarde", {"6:Atenção"});
        row("neAntes", {"6:Atenção"});
        row("neNoPrazo", {});
        row("cancSemEvento", {"7:Erro"});
        row("cancRecusado", {"7:Erro"});
        row("cancAbril", {});
        row("neSemEvento", {"7:Erro"});
        row("subSemNovo", {"7:Erro"});
        row("subComNovo", {});
        row("novo", {});
        row("novoSemOriginal", {"7:Erro"});
        row("msgVazia", {"8:Erro"});
        row("msgQuebrada", {"8:Erro"});
        row("respVazia", {"8:Erro"});
        row("protOutraChave", {"8:Erro"});
        row("idOutraChave", {"8:Erro"});
        row("idDigito", {"8:Erro"});
        row("outroCnpj", {"8:Erro"});
        row("outraUF", {"8:Erro"});
        row("tm", {"8:Atenção"});
        row("semIbs", {"9:Informação"});
        row("dupA", {"4:Erro"});
        row("dupB", {"4:Erro"});
        row("dupOutraUF", {});
        row("dupVizinho", {});
        row("g118", {});
        row("g120", {});
        row("g133", {});
        row("alfa", {}); // another company: not in this run
    }
    void achados()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, esperado);
        const QString chave = m_fixture.Key(nome);
        // An unknown name gives an empty key, so this catches a misspelt row before the findings
        // are compared.
        QCOMPARE(chave.size(), 44);
        QCOMPARE(Resumo(m_achados, chave), esperado);
        for (const TAchado &a : m_achados)
            if (a.ChaveAcesso == chave) {
                QVERIFY(!a.Texto.isEmpty());
                // Série and number must be slices of the key: three characters from position 22
                // and nine from 25.
                QCOMPARE(a.Serie, chave.mid(22, 3));
                QCOMPARE(a.Numero, chave.mid(25, 9));
            }
    }

    // The gaps, each a range, the period's edges none.
    void numeracao()
    {
        // A finding without a key is a numbering gap; its Numero holds one number or a range
        // joined by an en dash.
        QStringList lacunas;
        for (const TAchado &a : m_achados)
            if (a.ChaveAcesso.isEmpty()) {
                QCOMPARE(a.Verificacao, TVerificacao::Numeracao);
                QCOMPARE(a.Gravidade, TGravidade::Informacao);
                lacunas << a.Serie + u' ' + a.Numero;
            }
        // Compared in order, lower gap first; 119 and 132 are missing too but are not reported.
        QCOMPARE(lacunas, (QStringList{QStringLiteral("002 000000125–000000127"), QStringLiteral("002 000000130")}));
    }

    // A company with letters in its CNPJ (its message's CNPJ matches its key's), and the state.
    void filtros()
    {
        TConferenciaParams p;
        p.DataInicial = QDate(2026, 3, 1);
        p.DataFinal = QDate(2026, 3, 31);
        p.CNPJ = QStringLiteral("88AB0001000194");
        // alfa has no finding, so a run limited to its CNPJ returns nothing.
        const QList<TAchado> achados = RunConferencia(*m_ro, p, kAgora);
        QCOMPARE(achados.size(), 0);
        // The state's filter: the company's tickets are in Rondônia but one.
        p.CNPJ = kCnpj;
        p.UFSigla = QStringLiteral("RO");
        // Only counts are compared: dupOutraUF, the one ticket with IBGE 35, has no finding in the
        // full run, so dropping it leaves the count unchanged.
        QCOMPARE(RunConferencia(*m_ro, p, kAgora).size(), m_achados.size());
        p.UFSigla = QStringLiteral("SP");
        QCOMPARE(RunConferencia(*m_ro, p, kAgora).size(), 0);
    }

    // Read in parts of the month on sessions of their own, the same findings in the same order:
    // the numbering's gaps and the duplicate numbers span parts.
    void emPartes_data()
    {
        // The number of database sessions the month is split over.
        QTest::addColumn<int>("conexoes");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("8") << 8;
    }
    void emPartes()
    {
        QFETCH(int, conexoes);
        TConferenciaParams p;
        p.DataInicial = QDate(2026, 3, 1);
        p.DataFinal = QDate(2026, 3, 31);
        p.CNPJ = kCnpj;
        p.Conexoes = conexoes;
        // Every shown field is joined by '|', so the comparison covers content and order, not just
        // the count.
        const auto linhas = [](const QList<TAchado> &achados) {
            QStringList l;
            for (const TAchado &a : achados)
                l << QStringList{GravidadeTexto(a.Gravidade),
                                 VerificacaoNome(a.Verificacao),
                                 a.ChaveAcesso,
                                 a.Serie,
                                 a.Numero,
                                 a.Emissao.toString(Qt::ISODate),
                                 a.Embarque.toString(Qt::ISODate),
                                 a.Situacao,
                                 a.Texto}
                         .join(u'|');
            return l;
        };
        // The single-session run from initTestCase is the reference.
        QCOMPARE(linhas(RunConferencia(*m_ro, p, kAgora)), linhas(m_achados));
    }

private:
    // Built with the test object, so numbers are assigned before initTestCase inserts the rows.
    TConferenciaFixture m_fixture{Casos()};
    std::unique_ptr<TKvZConnection> m_admin, m_ro;
    QList<TAchado> m_achados;
};

// No GUI is needed: the check runs on the database alone.
QTEST_GUILESS_MAIN(TestConferencia)
#include "test_conferencia.moc"
