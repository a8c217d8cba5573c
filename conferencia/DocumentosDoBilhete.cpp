/*
 * Fetches the stored XML message and web-service answer of one ticket by its access key. It parses
 * the key first, then asks the server for the single best-matching "BPE" transaction.
 */
#include "conferencia/DocumentosDoBilhete.h"

#include "conferencia/ChaveBPe.h"
#include "db/KvField.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

TDocumentosDoBilhete LerDocumentosDoBilhete(TKvZConnection &conexao, const QString &chaveAcesso)
{
    TDocumentosDoBilhete d;
    // A key that does not parse to 44 characters returns the empty result, with Achado false, and
    // sends no query.
    const TChaveBPe chave = LerChaveBPe(chaveAcesso.trimmed());
    if (chave.Chave.size() != 44)
        return d;
    // The ORDER BY ranks first the transaction the ticket row points at (IFNULL turns a missing
    // BPe row into 0), then successful ones, then the newest; LIMIT 1 keeps only the top one.
    TKvQuery q(&conexao);
    // The state narrows the keys before the function builds each one; the key itself goes as a
    // literal, quoted by the connection.
    q.SetSQL(QStringLiteral("SELECT Transacao.Mensagem, Transacao.RetornoWebService "
                            "FROM BPe.ChaveAcesso "
                            "JOIN BPe.Transacao ON Transacao.ChaveAcesso_Id = ChaveAcesso.Id "
                            "AND Transacao.Tipo = \"BPE\" "
                            "LEFT JOIN BPe.BPe ON BPe.ChaveAcesso_Id = ChaveAcesso.Id "
                            "WHERE ChaveAcesso.IBGEUF = %1 AND BPe.ChaveAcessoMontar(ChaveAcesso.Id) = %2 "
                            "ORDER BY IFNULL(Transacao.Id = BPe.Transacao_Id, 0) DESC, Transacao.Sucesso DESC, "
                            "Transacao.Id DESC LIMIT 1")
                 .arg(q.QuoteLiteral(QString::number(chave.UF().toInt())), q.QuoteLiteral(chave.Chave)));
    q.Open();
    // No row leaves Achado false and both texts empty; what that means is left to the caller.
    if (!q.IsEmpty()) {
        d.Achado = true;
        d.Mensagem = q.FieldByName(QStringLiteral("Mensagem")).AsString();
        d.Resposta = q.FieldByName(QStringLiteral("RetornoWebService")).AsString();
    }
    q.Close();
    return d;
}
