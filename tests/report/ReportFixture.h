/*
 * Builds the sandbox rows that the report tests read, from lists of TBilhete that Mundo and
 * Ano2026 return. TReportFixture::Insert first clears its id range. It then adds the localities
 * and sections, an access key per ticket, and after reading the keys back, each ticket's
 * transactions with the message Mensagem renders, its BPe row, its sale and any cancellation
 * event. A ticket's id is kBase plus its place in the list, so the list order fixes ids and
 * numbers. Key and Numero look tickets up by name once Insert has run.
 */
#pragma once
// Tickets for the report tests in the sandbox database: real BP-e messages with components,
// discounts and ICMS, sold between sections whose localities and states exist. Ids from
// 8700000, CNPJs and sections ("R1".."R5", "0871") of these tests only; removed at the end.
#include "common/TestDbEnv.h"
#include "common/TicketRows.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace reportfx {

inline const QString kCnpjA = QStringLiteral("87000001000114");
inline const QString kCnpjZ = QStringLiteral("08700002000103"); // stored as 13 digits
inline const QString kCnpjB = QStringLiteral("87000003000103");
inline const QString kCnpjN = QStringLiteral("87AN0001000102"); // alphanumeric
// Every row these tests write has an Id from kBase to kBase + 99999, which is the range Remove
// deletes; per-ticket extra transactions sit at id + 30000 and id + 60000, inside it.
inline constexpr int kBase = 8700000;

// The IBS/CBS group of a ticket issued under the 2026 rules (the test year's rates).
struct TIbsCbs {
    // Defaults are the group's code and its UF, municipal and CBS rates; the amounts start null,
    // and GrupoIbsCbs writes them as empty elements if left so.
    QString CST = QStringLiteral("000"), cClassTrib = QStringLiteral("000001"), vBC;
    QString pIBSUF = QStringLiteral("0.1000"), vIBSUF, pIBSMun = QStringLiteral("0.0000"),
            vIBSMun = QStringLiteral("0.00"), vIBS;
    QString pCBS = QStringLiteral("0.9000"), vCBS;
};

// Sets vIBS to the UF amount because the municipal amount defaults to 0.00. In the callers the
// base is vBP less vICMS: for the default ticket, 105.50 - 12.66 = 92.84.
inline TIbsCbs IbsCbs(const QString &vBC, const QString &vIBSUF, const QString &vCBS)
{
    TIbsCbs g;
    g.vBC = vBC;
    g.vIBSUF = g.vIBS = vIBSUF;
    g.vCBS = vCBS;
    return g;
}

// Defaults form a consistent ticket: Tarifa 100.00 + Taxa 5.50 = vBP 105.50, no discount, so vPgto
// 105.50, and 12% ICMS on 105.50 is 12.66. Pedagio, Seguro and Outros stay null, so Mensagem
// writes no component for them.
struct TValores {
    QString Tarifa = QStringLiteral("100.00"), Pedagio, Taxa = QStringLiteral("5.50"), Seguro, Outros;
    QString vBP = QStringLiteral("105.50"), vDesconto = QStringLiteral("0.00"), vPgto = QStringLiteral("105.50");
    QString CST = QStringLiteral("00"), vBC = QStringLiteral("105.50"), pICMS = QStringLiteral("12.00"),
            vICMS = QStringLiteral("12.66");
    // Null by default, so Mensagem leaves both discount elements out.
    QString tpDesconto, xDesconto;
    QString CFOP;                  // null: none in the message, as most carry
    std::optional<TIbsCbs> IbsCbs; // with vTotDFe, after the ICMS
    // Only written inside GrupoIbsCbs, so it has no effect while IbsCbs is empty.
    QString vTotDFe;
};

struct TBilhete {
    QString Nome;
    QString CNPJ = kCnpjA;
    // Written to the message's cUF and passed with the access key.
    int IBGE = 11;
    QString Emissao;  // yyyy-MM-dd hh:mm:ss
    QString Embarque; // empty: NULL
    QString Situacao = QStringLiteral("AUTORIZADO");
    QString Substitui;    // name of the ticket it replaced
    QString Cancelamento; // registration of its cancellation event
    // Section codes that Insert creates; Origem and Destino also become the message's cLocOrig and
    // cLocDest.
    QString Agencia = QStringLiteral("R1"), Origem = QStringLiteral("R2"), Destino = QStringLiteral("R3");
    bool Venda = true;     // false: no sale links to it
    bool Recusado = false; // a refused first transmission with other amounts
    TValores V;
};

// Only the name, dates and situation are set; everything else keeps the TBilhete and TValores
// defaults.
inline TBilhete B(const QString &nome, const QString &emissao, const QString &embarque,
                  const QString &situacao = QStringLiteral("AUTORIZADO"))
{
    TBilhete b;
    b.Nome = nome;
    b.Emissao = emissao;
    b.Embarque = embarque;
    b.Situacao = situacao;
    return b;
}

// Returns an empty string when there is no group, so the message ends right after ICMS. Unlike
// Mensagem's helper, this el writes its tag even for a null value, and vTotDFe follows the closing
// IBSCBS tag.
inline QString GrupoIbsCbs(const TValores &v)
{
    if (!v.IbsCbs)
        return QString();
    const TIbsCbs &g = *v.IbsCbs;
    const auto el = [](const char *tag, const QString &value) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
    };
    return QStringLiteral("<IBSCBS>") + el("CST", g.CST) + el("cClassTrib", g.cClassTrib) + QStringLiteral("<gIBSCBS>")
           + el("vBC", g.vBC) + el("gIBSUF", el("pIBSUF", g.pIBSUF) + el("vIBSUF", g.vIBSUF))
           + el("gIBSMun", el("pIBSMun", g.pIBSMun) + el("vIBSMun", g.vIBSMun)) + el("vIBS", g.vIBS)
           + el("gCBS", el("pCBS", g.pCBS) + el("vCBS", g.vCBS)) + QStringLiteral("</gIBSCBS></IBSCBS>")
           + el("vTotDFe", v.vTotDFe);
}

// The ticket's message as the issuing system stores it, namespace and signature block aside.
inline QString Mensagem(const TBilhete &b, int numero, const QString &chaveSubstituida)
{
    const TValores &v = b.V;
    const auto el = [](const char *tag, const QString &value) {
        // Drops the element only for a null value; an empty but non-null string still gives an
        // empty element. Clearing a field with QString() is therefore how a test removes it.
        return value.isNull() ? QString() : QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
    };
    const auto comp = [](const char *tp, const QString &value) {
        return value.isNull()
                   ? QString()
                   : QStringLiteral("<Comp><tpComp>%1</tpComp><vComp>%2</vComp></Comp>").arg(QLatin1String(tp), value);
    };
    // A boarding of "2032-03-02 12:00:00" becomes "2032-03-02T12:00:00-04:00"; an empty Embarque
    // yields a null string, so dhEmb is omitted.
    const QString emb = b.Embarque.isEmpty() ? QString()
                                             : QString(b.Embarque).replace(u' ', u'T') + QStringLiteral("-04:00");
    // Each arg fills the lowest placeholder left: IBGE goes to %1, the number to %2, the emission
    // with T to %3, the CNPJ to %4 and the CFOP element to %5. The emission always carries the
    // -04:00 offset.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BPe xmlns=\"http://www.portalfiscal.inf.br/bpe\">"
               "<infBPe versao=\"1.00\"><ide><cUF>%1</cUF><serie>7</serie><nBP>%2</nBP>"
               "<dhEmi>%3-04:00</dhEmi>%5</ide><emit><CNPJ>%4</CNPJ><enderEmit><xMun>PORTO VELHO</xMun><UF>RO</UF>"
               "</enderEmit></emit>")
               .arg(b.IBGE)
               .arg(numero)
               .arg(QString(b.Emissao).replace(u' ', u'T'), b.CNPJ)
               .arg(el("CFOP", v.CFOP))
           + (chaveSubstituida.isEmpty()
                  ? QString()
                  : QStringLiteral("<infBPeSub><chBPe>%1</chBPe><tpSub>1</tpSub></infBPeSub>").arg(chaveSubstituida))
           + QStringLiteral("<infPassagem><cLocOrig>%1</cLocOrig><xLocOrig>ORIGEM %1</xLocOrig><cLocDest>%2</cLocDest>"
                            "<xLocDest>DESTINO %2</xLocDest>%3</infPassagem>")
                 .arg(b.Origem, b.Destino, el("dhEmb", emb))
           + QStringLiteral("<infValorBPe>") + el("vBP", v.vBP) + el("vDesconto", v.vDesconto) + el("vPgto", v.vPgto)
           + el("tpDesconto", v.tpDesconto) + el("xDesconto", v.xDesconto) + comp("01", v.Tarifa)
           + comp("02", v.Pedagio) + comp("03", v.Taxa) + comp("04", v.Seguro) + comp("99", v.Outros)
           + QStringLiteral("</infValorBPe><imp><ICMS><ICMS00>") + el("CST", v.CST) + el("vBC", v.vBC)
           + el("pICMS", v.pICMS) + el("vICMS", v.vICMS) + QStringLiteral("</ICMS00></ICMS>") + GrupoIbsCbs(v)
           + QStringLiteral("</imp></infBPe></BPe>");
}

// Construct with the ticket list, call Insert, then use Key and Numero; Remove cleans up
// afterwards. Names must be unique, because m_keys is keyed by name.
class TReportFixture {
public:
    explicit TReportFixture(QList<TBilhete> bilhetes) : m_bilhetes(std::move(bilhetes)) {}

    // Gives an empty string before Insert or for a name not in the list.
    QString Key(const QString &nome) const { return m_keys.value(nome); }
    // kBase % 100000 is 0, so the number is the list position plus one: the first ticket, "ap" in
    // Mundo, is number 1.
    int Numero(const QString &nome) const { return kBase % 100000 + IndexOf(nome) + 1; }

    // Deletes the whole id range from each table. Sections go before the localities they point to.
    static void Remove(TKvZConnection &c)
    {
        const QString range = QStringLiteral(" WHERE Id BETWEEN %1 AND %2").arg(kBase).arg(kBase + 99999);
        for (const char *t : {"BPe.Evento", "BPe.BPe", "BPe.Transacao", "BPe.ChaveAcesso", "Pakto.MSGPA50",
                              "VendaItemBPe", "Seccionamento", "Localidade"})
            c.ExecuteDirect(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + range);
    }

    void Insert(TKvZConnection &c)
    {
        // Clears leftovers first, so a run that stopped before cleanup does not collide with this
        // one.
        Remove(c);
        // Three localities: kBase and kBase + 1 in RO, and kBase + 2 in MT. Each one comes from a
        // SELECT on UF, so a missing state row means no locality.
        Exec(c,
             QStringLiteral(
                 "INSERT INTO Localidade (Id, Nome, UF_Id) SELECT %1, 'PORTO VELHO R', Id FROM UF WHERE Sigla = 'RO' "
                 "UNION ALL SELECT %2, 'ARIQUEMES R', Id FROM UF WHERE Sigla = 'RO' "
                 "UNION ALL SELECT %3, 'CUIABÁ R', Id FROM UF WHERE Sigla = 'MT'")
                 .arg(kBase)
                 .arg(kBase + 1)
                 .arg(kBase + 2));
        // Sections R1, R2 and 0871 lie in locality kBase, R3 and R5 in kBase + 1, and R4 in kBase
        // + 2. R4 is therefore the only section in MT.
        Exec(c, QStringLiteral("INSERT INTO Seccionamento (Id, Codigo, Nome, Localidade_Id) VALUES "
                               "(%1, 'R1', 'AGÊNCIA CENTRAL', %1), (%2, 'R2', 'RODOVIÁRIA R2', %1), "
                               "(%3, 'R3', 'RODOVIÁRIA R3', %4), (%5, 'R4', 'RODOVIÁRIA R4', %6), "
                               "(%7, 'R5', 'AGÊNCIA NORTE', %4), (%8, '0871', 'AGÊNCIA SUL', %1)")
                    .arg(kBase)
                    .arg(kBase + 1)
                    .arg(kBase + 2)
                    .arg(kBase + 1)
                    .arg(kBase + 3)
                    .arg(kBase + 2)
                    .arg(kBase + 4)
                    .arg(kBase + 5));
        // Keys for all tickets are created before any message, because a replacing ticket can come
        // before the one it replaces. In Mundo, replOut precedes subOut. The 7 matches the
        // message's serie.
        for (int i = 0; i < m_bilhetes.size(); ++i) {
            const TBilhete &b = m_bilhetes.at(i);
            testdb::InsertChaveAcesso(c, {kBase + i, b.IBGE, b.Emissao, b.CNPJ, 7, Numero(b.Nome)});
        }
        const QMap<qint64, QString> keys = testdb::AccessKeys(c, kBase, kBase + 99999);
        for (auto k = keys.cbegin(); k != keys.cend(); ++k)
            m_keys.insert(m_bilhetes.at(int(k.key() - kBase)).Nome, k.value());
        for (int i = 0; i < m_bilhetes.size(); ++i) {
            const TBilhete &b = m_bilhetes.at(i);
            const int id = kBase + i;
            // This copy is inserted before the accepted transaction, with 0 instead of 1 and the
            // same BPe id, so only the amounts of the accepted one should reach the report.
            if (b.Recusado) {
                // Sent first, refused, with amounts of its own: it must not show.
                TBilhete r = b;
                r.V.vBP = r.V.vBC = r.V.vICMS = QStringLiteral("999.00");
                testdb::InsertTransacao(
                    c, {id + 30000, id, QStringLiteral("BPE"), 0, Mensagem(r, Numero(b.Nome), QString())});
            }
            // The replaced ticket's key goes into infBPeSub, so Substitui must name a ticket of
            // the same list.
            testdb::InsertTransacao(
                c, {id, id, QStringLiteral("BPE"), 1,
                    Mensagem(b, Numero(b.Nome), b.Substitui.isEmpty() ? QString() : m_keys.value(b.Substitui))});
            // Marks the substitution and links the replaced BPe by its id, kBase plus its index.
            testdb::InsertBPe(c, {id, b.Emissao, b.Embarque, b.Situacao, !b.Substitui.isEmpty(),
                                  b.Substitui.isEmpty() ? QVariant() : QVariant(kBase + IndexOf(b.Substitui))});
            // The sale links the ticket's sections and its own access key.
            if (b.Venda)
                testdb::InsertVenda(c, id, id, b.Agencia, b.Origem, b.Destino, m_keys.value(b.Nome));
            // A cancelled ticket gets an EVENTO transaction at id + 60000 and an event row dated
            // with Cancelamento.
            if (!b.Cancelamento.isEmpty()) {
                testdb::InsertTransacao(c,
                                        {id + 60000, id, QStringLiteral("EVENTO"), 1, QStringLiteral("<eventoBPe/>")});
                testdb::InsertEvento(c, id, id, id + 60000, QStringLiteral("CANCELAMENTO"), b.Cancelamento);
            }
        }
    }

private:
    int IndexOf(const QString &nome) const { return testdb::IndexOfTicket(m_bilhetes, nome); }
    static void Exec(TKvZConnection &c, const QString &sql) { c.ExecuteDirect(sql); }
    QList<TBilhete> m_bilhetes;
    QMap<QString, QString> m_keys;
};

// The same company's March of 2026, its tickets carrying the IBS/CBS group (a reduced rate with
// a municipal IBS in one, exempt from ICMS, amounts with a third decimal in two), but one issued
// without it.
inline QList<TBilhete> Ano2026()
{
    // The vTotDFe default of 105.50 matches the default vBP; tickets with other totals pass their
    // own.
    const auto com = [](TBilhete b, const TIbsCbs &g, const QString &vTotDFe = QStringLiteral("105.50")) {
        b.V.IbsCbs = g;
        b.V.vTotDFe = vTotDFe;
        return b;
    };
    // Tarifa 1234.50 + Taxa 5.50 gives 1240.00, and 12% of it is 148.80. The group base passed
    // below is 1240.00 - 148.80 = 1091.20.
    TBilhete ibs2 = B("ibs2", "2026-03-05 10:00:00", "2026-03-05 12:00:00");
    ibs2.V.Tarifa = QStringLiteral("1234.50");
    ibs2.V.vBP = ibs2.V.vPgto = ibs2.V.vBC = QStringLiteral("1240.00");
    ibs2.V.vICMS = QStringLiteral("148.80");
    // Exempt from ICMS: no base of its own, only the group's.
    TBilhete ibsRed = B("ibsRed", "2026-03-06 10:00:00", "2026-03-06 12:00:00");
    ibsRed.V.CST = QStringLiteral("40");
    ibsRed.V.vBC = ibsRed.V.pICMS = ibsRed.V.vICMS = QString();
    TIbsCbs reduzida = IbsCbs(QStringLiteral("92.84"), QStringLiteral("0.06"), QStringLiteral("0.52"));
    reduzida.CST = QStringLiteral("200");
    reduzida.cClassTrib = QStringLiteral("200052");
    reduzida.pIBSUF = QStringLiteral("0.0625");
    reduzida.pIBSMun = QStringLiteral("0.0125");
    reduzida.vIBSMun = QStringLiteral("0.01");
    reduzida.vIBS = QStringLiteral("0.07");
    reduzida.pCBS = QStringLiteral("0.5625");
    // Issued and cancelled within March, with the group present.
    TBilhete ibsCanc = B("ibsCanc", "2026-03-08 10:00:00", "2026-03-09 10:00:00", "CANCELADO");
    ibsCanc.Cancelamento = QStringLiteral("2026-03-08 12:00:00");
    TBilhete ibsReplIn = B("ibsReplIn", "2026-03-04 10:00:00", "2026-03-04 12:00:00");
    ibsReplIn.Substitui = QStringLiteral("ibsSubIn");
    TBilhete ibsReplOut = B("ibsReplOut", "2026-03-09 11:00:00", "2026-03-09 12:00:00");
    ibsReplOut.Substitui = QStringLiteral("ibsSubOut");
    // Ids follow Mundo's 25 tickets, since Mundo appends this list. ibsSubIn and ibsReplIn both
    // fall in March, while ibsSubOut is from February and is replaced in March.
    return {com(B("ibs1", "2026-03-02 10:00:00", "2026-03-02 12:00:00"),
                IbsCbs(QStringLiteral("92.84"), QStringLiteral("0.09"), QStringLiteral("0.84"))),
            com(ibs2, IbsCbs(QStringLiteral("1091.20"), QStringLiteral("1.09"), QStringLiteral("9.825")),
                QStringLiteral("1240.00")),
            com(ibsRed, reduzida),
            B("ibsSem", "2026-03-07 10:00:00", "2026-03-07 12:00:00"),
            com(ibsCanc, IbsCbs(QStringLiteral("50.00"), QStringLiteral("0.05"), QStringLiteral("0.455"))),
            com(B("ibsSubIn", "2026-03-03 10:00:00", "2026-03-03 12:00:00", "SUBSTITUIDO"),
                IbsCbs(QStringLiteral("10.00"), QStringLiteral("0.01"), QStringLiteral("0.09"))),
            com(ibsReplIn, IbsCbs(QStringLiteral("20.00"), QStringLiteral("0.02"), QStringLiteral("0.18"))),
            com(B("ibsSubOut", "2026-02-20 10:00:00", "2026-02-21 10:00:00", "SUBSTITUIDO"),
                IbsCbs(QStringLiteral("30.00"), QStringLiteral("0.03"), QStringLiteral("0.27"))),
            com(ibsReplOut, IbsCbs(QStringLiteral("40.00"), QStringLiteral("0.04"), QStringLiteral("0.36")))};
}

// One company's March of 2032 in Rondônia with every kind of row the report lists, the
// tickets it must leave out, and a few of other months, states and companies, one of them
// with letters in its CNPJ.
inline QList<TBilhete> Mundo()
{
    QList<TBilhete> l;
    // Null boarding, so its message has no dhEmb; it is issued at the first second of March.
    TBilhete aut1 = B("aut1", "2032-03-01 00:00:00", QString());
    // The components 1234.50 + 2.345 + 0.005 + 1.10 sum to vBP 1237.950; less the 10.000 discount,
    // vPgto is 1227.950; and 12% of 1227.95 is 147.354.
    aut1.V.Tarifa = QStringLiteral("1234.50");
    aut1.V.Pedagio = QStringLiteral("2.345");
    aut1.V.Taxa = QStringLiteral("0.005");
    aut1.V.Outros = QStringLiteral("1.10");
    aut1.V.vBP = QStringLiteral("1237.950");
    aut1.V.vDesconto = QStringLiteral("10.000");
    aut1.V.vPgto = QStringLiteral("1227.950");
    aut1.V.vBC = QStringLiteral("1227.95");
    aut1.V.vICMS = QStringLiteral("147.354");
    aut1.V.tpDesconto = QStringLiteral("01");
    aut1.V.xDesconto = QStringLiteral("IDOSO");
    // Issued in February with CST 41 and three-decimal amounts; its replacement replOut is in
    // March.
    TBilhete subOut = B("subOut", "2032-02-20 10:00:00", "2032-02-21 10:00:00", "SUBSTITUIDO");
    subOut.V.CST = QStringLiteral("41");
    subOut.V.vBP = subOut.V.vBC = QStringLiteral("50.125");
    subOut.V.vICMS = QStringLiteral("6.015");
    TBilhete replIn = B("replIn", "2032-03-03 10:00:00", "2032-03-15 10:00:00");
    replIn.Substitui = QStringLiteral("subIn");
    TBilhete replOut = B("replOut", "2032-03-04 10:00:00", "2032-03-04 12:00:00");
    replOut.Substitui = QStringLiteral("subOut");
    // The period's ends: boarded or cancelled at 00:00:00 of its first day or 23:59:59 of its last.
    TBilhete cancIn = B("cancIn", "2032-03-06 10:00:00", "2032-03-31 23:59:59", "CANCELADO");
    cancIn.Cancelamento = QStringLiteral("2032-03-07 09:00:00");
    // Besides its accepted message, it gets the 999.00 transaction that Insert adds for Recusado.
    cancIn.Recusado = true;
    TBilhete cancOut = B("cancOut", "2032-02-25 10:00:00", "2032-03-01 00:00:00", "CANCELADO");
    cancOut.Cancelamento = QStringLiteral("2032-03-01 00:00:00");
    // Issued in 2031 but cancelled at the last second of March 2032.
    TBilhete cancYear = B("cancYear", "2031-03-20 10:00:00", "2031-03-21 10:00:00", "CANCELADO");
    cancYear.Cancelamento = QStringLiteral("2032-03-31 23:59:59");
    TBilhete cancApr = B("cancApr", "2032-03-15 10:00:00", "2032-05-01 10:00:00", "CANCELADO");
    cancApr.Cancelamento = QStringLiteral("2032-04-03 09:00:00");
    TBilhete roMT = B("roMT", "2032-03-11 10:00:00", "2032-03-11 12:00:00");
    // R4 is the only section that Insert puts in MT.
    roMT.Destino = QStringLiteral("R4");
    TBilhete ag5 = B("ag5", "2032-03-12 10:00:00", "2032-03-12 12:00:00");
    ag5.Agencia = QStringLiteral("R5");
    TBilhete cst = B("cst", "2032-03-13 10:00:00", "2032-03-13 12:00:00");
    cst.V.CST = QStringLiteral("40");
    // 0871 is the all-digit section code, here combined with CST 40.
    cst.Agencia = QStringLiteral("0871");
    TBilhete semVenda = B("semVenda", "2032-03-10 11:00:00", "2032-03-10 12:00:00");
    semVenda.Venda = false;
    TBilhete sp = B("sp", "2032-03-10 12:00:00", "2032-03-10 13:00:00");
    sp.IBGE = 35;
    TBilhete outra = B("outra", "2032-03-10 13:00:00", "2032-03-10 14:00:00");
    outra.CNPJ = kCnpjB;
    TBilhete z = B("z", "2032-03-10 14:00:00", "2032-03-10 15:00:00");
    // mid(1) drops the leading zero, giving the 13 characters 8700002000103.
    z.CNPJ = kCnpjZ.mid(1);
    const auto alfa = [](const QString &nome, const QString &emissao, const QString &embarque,
                         const QString &situacao) {
        TBilhete b = B(nome, emissao, embarque, situacao);
        b.CNPJ = kCnpjN;
        return b;
    };
    TBilhete alfaRepl = alfa("alfaRepl", "2032-03-05 10:00:00", "2032-03-06 10:00:00", "AUTORIZADO");
    alfaRepl.Substitui = QStringLiteral("alfaSub");
    TBilhete alfaCanc = alfa("alfaCanc", "2032-03-08 10:00:00", "2032-03-09 10:00:00", "CANCELADO");
    alfaCanc.Cancelamento = QStringLiteral("2032-03-08 11:00:00");
    // Inserted out of the order the report lists them in.
    l << B("ap", "2032-03-31 23:59:59", "2032-04-02 10:00:00", "ALTERACAO_POLTRONA") << cst << ag5 << roMT
      << B("aut2", "2032-03-10 10:00:00", "2032-03-12 08:00:00")
      << B("ne", "2032-03-05 10:00:00", "2032-03-06 10:00:00", "NAO_EMBARQUE") << cancOut << cancYear << cancIn
      << cancApr << replOut << replIn << subOut
      << B("subIn", "2032-03-01 00:00:00", "2032-03-02 12:00:00", "SUBSTITUIDO") << aut1
      << B("before", "2032-02-29 23:59:59", "2032-03-01 09:00:00")
      << B("after", "2032-04-01 00:00:00", "2032-04-01 10:00:00") << semVenda << sp << outra << z;
    l << alfaCanc << alfaRepl << alfa("alfaSub", "2032-03-02 10:00:00", "2032-03-03 10:00:00", "SUBSTITUIDO")
      << alfa("alfa", "2032-03-04 10:00:00", "2032-03-04 12:00:00", "AUTORIZADO");
    // Names must stay distinct across both lists, because Insert keys tickets by name.
    return l + Ano2026();
}

} // namespace reportfx
