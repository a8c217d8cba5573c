#pragma once
// The stored message and answer of one ticket, for a clerk to read beside a finding.
#include <QString>

class TKvZConnection;

struct TDocumentosDoBilhete {
    bool Achado = false; // the key has a "BPE" transaction
    QString Mensagem;    // the XML message sent
    QString Resposta;    // the web service's answer
};

// The ticket's own transaction (the one the ticket points at) or, without one, its last "BPE"
// transaction, accepted ones first.
TDocumentosDoBilhete LerDocumentosDoBilhete(TKvZConnection &conexao, const QString &chaveAcesso);
