#pragma once
// Rows the database fixtures of the export, the report and the month's check all insert: a
// ticket's access key, its transactions and events, the ticket of BPe.BPe (whose access key
// and transaction share its id), and a ticket's place in a list by name.
#include "db/KvField.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace testdb {

struct TBPeRow {
    int Id = 0;
    QString Emissao;  // yyyy-MM-dd hh:mm:ss
    QString Embarque; // empty: NULL
    QString Situacao;
    bool TipoSub = false;
    QVariant Substituido;                // the replaced ticket's id; null when none
    std::optional<QVariant> Transacao{}; // the accepted transaction (null: none); unset: the ticket's id
};

struct TChaveAcessoRow {
    int Id = 0;
    int IBGE = 0;
    QString Emissao; // yyyy-MM-dd...: gives AnoMes
    QString CNPJ;
    int Serie = 1;
    int Numero = 0;
    int TipoEmissao = 1;
    int CodigoNumerico = 12345678;
};

// The texts bound: a test may plant quotes and backslashes in them.
inline void InsertChaveAcesso(TKvZConnection &c, const TChaveAcessoRow &r)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral(
        "INSERT INTO BPe.ChaveAcesso (Id, IBGEUF, AnoMes, CNPJ, Serie, Numero, TipoEmissao, CodigoNumerico) "
        "VALUES (:Id, :IBGE, :AnoMes, :CNPJ, :Serie, :Numero, :Tipo, :Codigo)");
    q.ParamByName(QStringLiteral("Id")).SetAsInteger(r.Id);
    q.ParamByName(QStringLiteral("IBGE")).SetAsInteger(r.IBGE);
    q.ParamByName(QStringLiteral("AnoMes")).SetAsString(r.Emissao.mid(2, 2) + r.Emissao.mid(5, 2));
    q.ParamByName(QStringLiteral("CNPJ")).SetAsString(r.CNPJ);
    q.ParamByName(QStringLiteral("Serie")).SetAsInteger(r.Serie);
    q.ParamByName(QStringLiteral("Numero")).SetAsInteger(r.Numero);
    q.ParamByName(QStringLiteral("Tipo")).SetAsInteger(r.TipoEmissao);
    q.ParamByName(QStringLiteral("Codigo")).SetAsInteger(r.CodigoNumerico);
    q.ExecSQL();
}

// The access keys the server builds for the ids in [from, to], by id.
inline QMap<qint64, QString> AccessKeys(TKvZConnection &c, int from, int to)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral("SELECT Id, BPe.ChaveAcessoMontar(Id) AS Chave FROM BPe.ChaveAcesso "
                             "WHERE Id BETWEEN %1 AND %2")
                  .arg(from)
                  .arg(to);
    q.Open();
    QMap<qint64, QString> keys;
    for (q.First(); !q.Eof(); q.Next())
        keys.insert(q.FieldByName(QStringLiteral("Id")).AsInteger(), q.FieldByName(QStringLiteral("Chave")).AsString());
    return keys;
}

struct TTransacaoRow {
    int Id = 0;
    int ChaveAcesso = 0;
    QString Tipo; // BPE, EVENTO
    int Sucesso = 1;
    std::optional<QString> Mensagem{}; // none: NULL; a null string is stored empty
    std::optional<QString> Resposta{};
};

inline void InsertTransacao(TKvZConnection &c, const TTransacaoRow &r)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral("INSERT INTO BPe.Transacao (Id, ChaveAcesso_Id, Tipo, Sucesso, Mensagem, "
                             "RetornoWebService) VALUES (:Id, :Chave, :Tipo, :Sucesso, :Msg, :Resp)");
    q.ParamByName(QStringLiteral("Id")).SetAsInteger(r.Id);
    q.ParamByName(QStringLiteral("Chave")).SetAsInteger(r.ChaveAcesso);
    q.ParamByName(QStringLiteral("Tipo")).SetAsString(r.Tipo);
    q.ParamByName(QStringLiteral("Sucesso")).SetAsInteger(r.Sucesso);
    if (r.Mensagem)
        q.ParamByName(QStringLiteral("Msg")).SetAsString(*r.Mensagem);
    else
        q.ParamByName(QStringLiteral("Msg")).SetValue(QVariant());
    if (r.Resposta)
        q.ParamByName(QStringLiteral("Resp")).SetAsString(*r.Resposta);
    else
        q.ParamByName(QStringLiteral("Resp")).SetValue(QVariant());
    q.ExecSQL();
}

inline void InsertEvento(TKvZConnection &c, int id, int chaveAcesso, int transacao, const QString &tipo,
                         const QString &registro)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral("INSERT INTO BPe.Evento (Id, ChaveAcesso_Id, Transacao_Id, TipoEvento, DataHoraRegistro) "
                             "VALUES (:Id, :Chave, :Transacao, :Tipo, :Registro)");
    q.ParamByName(QStringLiteral("Id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("Chave")).SetAsInteger(chaveAcesso);
    q.ParamByName(QStringLiteral("Transacao")).SetAsInteger(transacao);
    q.ParamByName(QStringLiteral("Tipo")).SetAsString(tipo);
    q.ParamByName(QStringLiteral("Registro")).SetAsString(registro);
    q.ExecSQL();
}

// A sale of the ticket whose access key is `chave`: the passage (Pakto.MSGPA50) and its item.
inline void InsertVenda(TKvZConnection &c, int venda, int passagem, const QString &agencia, const QString &origem,
                        const QString &destino, const QString &chave)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral("INSERT INTO Pakto.MSGPA50 (Id, CodAgExt, CodOrig, CodDes) "
                             "VALUES (:Id, :Agencia, :Origem, :Destino)");
    q.ParamByName(QStringLiteral("Id")).SetAsInteger(passagem);
    q.ParamByName(QStringLiteral("Agencia")).SetAsString(agencia);
    q.ParamByName(QStringLiteral("Origem")).SetAsString(origem);
    q.ParamByName(QStringLiteral("Destino")).SetAsString(destino);
    q.ExecSQL();
    TKvQuery v(&c);
    v.SQL() = QStringLiteral("INSERT INTO VendaItemBPe (Id, MSGPA50_Id, ChaveAcesso) VALUES (:Id, :Passagem, :Chave)");
    v.ParamByName(QStringLiteral("Id")).SetAsInteger(venda);
    v.ParamByName(QStringLiteral("Passagem")).SetAsInteger(passagem);
    v.ParamByName(QStringLiteral("Chave")).SetAsString(chave);
    v.ExecSQL();
}

inline void InsertBPe(TKvZConnection &c, const TBPeRow &r)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral(
        "INSERT INTO BPe.BPe (Id, ChaveAcesso_Id, Transacao_Id, DataHoraEmissao, DataHoraEmbarque, "
        "Situacao, TipoSubstituicao, BPESubstituido_Id) "
        "VALUES (:Id, :Id, :Transacao, :Emissao, :Embarque, :Situacao, :TipoSub, :Substituido)");
    q.ParamByName(QStringLiteral("Id")).SetAsInteger(r.Id);
    q.ParamByName(QStringLiteral("Transacao")).SetValue(r.Transacao ? *r.Transacao : QVariant(r.Id));
    q.ParamByName(QStringLiteral("Emissao")).SetAsString(r.Emissao);
    q.ParamByName(QStringLiteral("Embarque")).SetValue(r.Embarque.isEmpty() ? QVariant() : QVariant(r.Embarque));
    q.ParamByName(QStringLiteral("Situacao")).SetAsString(r.Situacao);
    q.ParamByName(QStringLiteral("TipoSub")).SetValue(r.TipoSub ? QVariant(1) : QVariant());
    q.ParamByName(QStringLiteral("Substituido")).SetValue(r.Substituido);
    q.ExecSQL();
}

// The index of the ticket called nome; a fixture naming a ticket it lacks stops the test.
template <class T>
int IndexOfTicket(const QList<T> &tickets, const QString &nome)
{
    for (int i = 0; i < tickets.size(); ++i)
        if (tickets.at(i).Nome == nome)
            return i;
    qFatal("no ticket %s", qPrintable(nome));
}

} // namespace testdb
