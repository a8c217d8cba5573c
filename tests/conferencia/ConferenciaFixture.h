/*
 * Builds sandbox rows for the month's check from a list of TBilhete descriptions. The constructor
 * numbers the tickets left at zero. Insert clears the id range with Remove, writes one access key
 * per ticket and reads back the keys the database formed, mapped by ticket name. It then writes
 * each ticket's transmissions, its BPe row and its events. Mensagem and Resposta render the stored
 * XML and bend it as the TMensagem and TTransmissao flags ask; Key returns keys only after Insert
 * has run, and Remove is static so cleanup needs no fixture.
 */
#pragma once
// Tickets for the month's check in the sandbox database: for each check a case it must find and
// a near one it must leave alone. Ids from 8800000, CNPJs of these tests only; removed at the end.
#include "common/TicketRows.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QList>
#include <QMap>
#include <QString>

namespace conffx {

// The leading zero matters: curto and dupB store kCnpj.mid(1), the same digits without it, and
// Mensagem pads them back to 14 so their messages still carry this value.
inline const QString kCnpj = QStringLiteral("08800001000122"); // stored as 13 digits too
// Every row lies between kBase and kBase + 99999: tickets and keys at kBase + i, transmissions
// from kBase + 10000, events from kBase + 20000, and kBase + 99999 is the id a missing replaced
// ticket points to.
inline constexpr int kBase = 8800000;

// How a stored message differs from a sound one.
enum class TMensagem { Boa, Vazia, Quebrada, BPeTM, OutraChave, DigitoErrado, OutroCnpj, OutraUF, SemIbsCbs };

// One try to send a ticket, written as one transaction row: Mensagem picks its message and
// Resposta builds its answer from the other fields.
struct TTransmissao {
    // Nonzero marks the try as accepted; Insert stores the last such try's id as the ticket's
    // accepted transaction.
    int Sucesso = 1;
    // Goes into the answer's cStat as is; inside the protocol a "204" is written as "100".
    QString CStat = QStringLiteral("100");
    QString Recebimento;           // dhRecbto; empty: the emission's
    bool ProtocoloDeOutra = false; // the protocol names another key
    // The answer keeps its cStat but carries no protBPe at all.
    bool SemProtocolo = false;
    // The answer is stored as an empty string, whatever the other fields say.
    bool RespostaVazia = false;
    TMensagem Mensagem = TMensagem::Boa;
};

struct TEvento {
    QString Tipo;
    QString Registro;
    int Sucesso = 1;
};

// One ticket and every row written for it; m_keys is keyed by Nome, so names must be unique or a
// later ticket's key hides an earlier one's.
struct TBilhete {
    QString Nome;
    QString Emissao; // yyyy-MM-dd hh:mm:ss
    QString Embarque;
    QString Situacao = QStringLiteral("AUTORIZADO");
    int Serie = 1;
    int Numero = 0; // 0: the next of série 1
    int TipoEmissao = 1;
    int IBGE = 11;
    QString CNPJ = kCnpj;
    int CodigoNumerico = 12345678;
    // Defaults to one sound, accepted try; an empty list leaves the ticket with no transaction and
    // a null accepted id.
    QList<TTransmissao> Transmissoes = {TTransmissao()};
    QList<TEvento> Eventos;
    QString Substitui;             // name of the ticket it replaced
    bool SubstituiAusente = false; // replaces a ticket that is not there
};

inline QString Xml(const QString &corpo)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + corpo;
}

// Only the part that TMensagem names differs from a sound message; Vazia and Quebrada never reach
// this function, Insert handles them.
inline QString Mensagem(const TBilhete &b, const QString &chave, const QString &outraChave, TMensagem m)
{
    const QString raiz = m == TMensagem::BPeTM ? QStringLiteral("BPeTM") : QStringLiteral("BPe");
    QString id = chave;
    if (m == TMensagem::OutraChave)
        id = outraChave;
    if (m == TMensagem::DigitoErrado)
        id = chave.left(43) + QChar(u'0' + (chave.at(43).digitValue() + 1) % 10);
    // A 13-digit CNPJ such as 8800001000122 becomes 08800001000122.
    const QString cnpj = m == TMensagem::OutroCnpj ? QStringLiteral("11222333000181") : b.CNPJ.rightJustified(14, u'0');
    const int cUF = m == TMensagem::OutraUF ? 35 : b.IBGE;
    const QString ibs = m == TMensagem::SemIbsCbs
                            ? QString()
                            : QStringLiteral("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib>"
                                             "</IBSCBS>");
    // %1 is filled twice, as the opening and the closing root tag; the chained arg calls then fill
    // %2 to %7 in order: id, cUF, série, number, CNPJ and the IBS/CBS block.
    return Xml(QStringLiteral("<%1 xmlns=\"http://www.portalfiscal.inf.br/bpe\"><infBPe versao=\"1.00\" Id=\"BPe%2\">"
                              "<ide><cUF>%3</cUF><serie>%4</serie><nBP>%5</nBP></ide><emit><CNPJ>%6</CNPJ></emit>"
                              "<imp><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS>%7</imp></infBPe></%1>")
                   .arg(raiz, id)
                   .arg(cUF)
                   .arg(b.Serie)
                   .arg(b.Numero)
                   .arg(cnpj, ibs));
}

inline QString Resposta(const TTransmissao &t, const QString &chave, const QString &outraChave, const QString &emissao)
{
    if (t.RespostaVazia)
        return QString();
    // dhRecbto gets a T and a -03:00 offset: "2026-03-05 10:00:01" becomes
    // "2026-03-05T10:00:01-03:00". An answer with cStat "204" keeps it outside while its protocol
    // reads "100".
    const QString prot = t.SemProtocolo
                             ? QString()
                             : QStringLiteral("<protBPe versao=\"1.00\"><infProt><chBPe>%1</chBPe>"
                                              "<dhRecbto>%2-03:00</dhRecbto><nProt>141260000000001</nProt>"
                                              "<cStat>%3</cStat></infProt></protBPe>")
                                   .arg(t.ProtocoloDeOutra ? outraChave : chave,
                                        QString(t.Recebimento.isEmpty() ? emissao : t.Recebimento).replace(u' ', u'T'),
                                        t.CStat == u"204" ? QStringLiteral("100") : t.CStat);
    return Xml(QStringLiteral("<retBPe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/bpe\"><tpAmb>1</tpAmb>"
                              "<cStat>%1</cStat><xMotivo>x</xMotivo>%2</retBPe>")
                   .arg(t.CStat, prot));
}

class TConferenciaFixture {
public:
    explicit TConferenciaFixture(QList<TBilhete> bilhetes) : m_bilhetes(std::move(bilhetes))
    {
        // Tickets left at 0 take 1, 2, 3… in list order, counting only those tickets and whatever
        // their série.
        int proximo = 1;
        for (TBilhete &b : m_bilhetes)
            if (b.Numero == 0)
                b.Numero = proximo++;
    }

    // Empty for an unknown name or before Insert.
    QString Key(const QString &nome) const { return m_keys.value(nome); }
    QStringList Nomes() const
    {
        QStringList l;
        for (const TBilhete &b : m_bilhetes)
            l << b.Nome;
        return l;
    }

    static void Remove(TKvZConnection &c)
    {
        // Covers 8800000 to 8899999, every id Insert uses.
        const QString range = QStringLiteral(" WHERE Id BETWEEN %1 AND %2").arg(kBase).arg(kBase + 99999);
        // The order runs from rows that carry another table's ids to the rows those ids point at:
        // events and tickets carry transaction ids, and transactions carry the ticket's kBase + i.
        for (const char *t : {"BPe.Evento", "BPe.BPe", "BPe.Transacao", "BPe.ChaveAcesso"})
            c.ExecuteDirect(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + range);
    }

    void Insert(TKvZConnection &c)
    {
        // Clears what an earlier run left, so the fixed ids do not collide.
        Remove(c);
        for (int i = 0; i < m_bilhetes.size(); ++i) {
            const TBilhete &b = m_bilhetes.at(i);
            testdb::InsertChaveAcesso(
                c, {kBase + i, b.IBGE, b.Emissao, b.CNPJ, b.Serie, b.Numero, b.TipoEmissao, b.CodigoNumerico});
        }
        // The key text is read back, not computed here; the map runs from id to key, and id -
        // kBase gives the ticket's index in m_bilhetes.
        const QMap<qint64, QString> keys = testdb::AccessKeys(c, kBase, kBase + 99999);
        for (auto k = keys.cbegin(); k != keys.cend(); ++k)
            m_keys.insert(m_bilhetes.at(int(k.key() - kBase)).Nome, k.value());
        for (int i = 0; i < m_bilhetes.size(); ++i) {
            const TBilhete &b = m_bilhetes.at(i);
            const QString chave = m_keys.value(b.Nome);
            // Another ticket's key for the wrong-key cases: ticket 0 borrows ticket 1's and every
            // other ticket borrows ticket 0's, so the list needs at least two tickets.
            const QString outra = m_keys.value(m_bilhetes.at(i == 0 ? 1 : 0).Nome);
            // Stays null when no try succeeded; otherwise it holds the id of the last successful
            // try.
            QVariant aceita;
            for (int t = 0; t < b.Transmissoes.size(); ++t) {
                const TTransmissao &tr = b.Transmissoes.at(t);
                // Ticket 3's second try gets 8810031; ten tries per ticket fit before the next
                // ticket's ids begin.
                const int id = kBase + 10000 + i * 10 + t;
                const TMensagem m = tr.Mensagem;
                testdb::InsertTransacao(c, {id, kBase + i, QStringLiteral("BPE"), tr.Sucesso,
                                            m == TMensagem::Vazia ? QString()
                                            : m == TMensagem::Quebrada
                                                ? QStringLiteral("<BPe><infBPe Id=\"BPe%1\">").arg(chave)
                                                : Mensagem(b, chave, outra, m),
                                            Resposta(tr, chave, outra, b.Emissao)});
                if (tr.Sucesso)
                    aceita = id;
            }
            // kBase + 99999 is cleared by Remove and is never a ticket's id, so the replaced
            // ticket is absent; otherwise the named ticket's id, or null when nothing is replaced.
            const QVariant substituido = b.SubstituiAusente      ? QVariant(kBase + 99999)
                                         : b.Substitui.isEmpty() ? QVariant()
                                                                 : QVariant(kBase + IndexOf(b.Substitui));
            // The fifth value flags the ticket as a replacement exactly when it points at another.
            testdb::InsertBPe(
                c, {kBase + i, b.Emissao, b.Embarque, b.Situacao, !substituido.isNull(), substituido, aceita});
            for (int e = 0; e < b.Eventos.size(); ++e) {
                const TEvento &ev = b.Eventos.at(e);
                // Ticket 3's first event gets 8820030, and that id serves both its transaction and
                // its event row.
                const int id = kBase + 20000 + i * 10 + e;
                testdb::InsertTransacao(c, {id, kBase + i, QStringLiteral("EVENTO"), ev.Sucesso,
                                            Xml(QStringLiteral("<eventoBPe/>")), QString()});
                testdb::InsertEvento(c, id, kBase + i, id, ev.Tipo, ev.Registro);
            }
        }
    }

private:
    int IndexOf(const QString &nome) const { return testdb::IndexOfTicket(m_bilhetes, nome); }

    QList<TBilhete> m_bilhetes;
    QMap<QString, QString> m_keys;
};

} // namespace conffx
