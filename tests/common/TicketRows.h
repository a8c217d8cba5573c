#pragma once
// Rows the database fixtures of the export and the report tests both insert: a ticket of
// BPe.BPe, whose access key and transaction share its id, and a ticket's place in a list by name.
#include "db/KvQuery.h"
#include "db/KvZConnection.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace testdb {

struct TBPeRow {
    int Id = 0;
    QString Emissao;  // yyyy-MM-dd hh:mm:ss
    QString Embarque; // empty: NULL
    QString Situacao;
    bool TipoSub = false;
    QVariant Substituido; // the replaced ticket's id; null when none
};

inline void InsertBPe(TKvZConnection &c, const TBPeRow &r)
{
    TKvQuery q(&c);
    q.SQL() = QStringLiteral(
        "INSERT INTO BPe.BPe (Id, ChaveAcesso_Id, Transacao_Id, DataHoraEmissao, DataHoraEmbarque, "
        "Situacao, TipoSubstituicao, BPESubstituido_Id) "
        "VALUES (:Id, :Id, :Id, :Emissao, :Embarque, :Situacao, :TipoSub, :Substituido)");
    q.ParamByName(QStringLiteral("Id")).SetAsInteger(r.Id);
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
