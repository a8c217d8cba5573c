#pragma once
// One statement of the report read into the result's fields, on the session that reads it:
// each ticket's message is read there, row by row as the rows arrive, and only its values
// are kept.
#include "db/KvClientDataSet.h"
#include "fiscal/BPeMessage.h"

#include <QString>

#include <memory>

class TKvQuery;
class TKvZConnection;
struct TReportParams;

// How a statement's rows carry the ticket's message: its column, and what names a row when
// the server has to read the message for us.
struct TMensagemDaLinha {
    QString Coluna = QStringLiteral("Mensagem");
    QString ColunaId = QStringLiteral("BPe_Id");
    TBPeOrigemMensagem Origem = TBPeOrigemMensagem::Transacao;
};

// The report's filters written into `q`'s statement as literals quoted by its own connection,
// or NULL when empty: with bound parameters the server plans for any value and reads the whole
// ticket table, where a literal lets it use the date and key indexes.
void BindReportFilters(TKvQuery &q, const TReportParams &params);

class TLeituraDeLinhas {
public:
    TLeituraDeLinhas(const TReportParams &params, const TMensagemDaLinha &mensagem);
    ~TLeituraDeLinhas();
    TLeituraDeLinhas(const TLeituraDeLinhas &) = delete;
    TLeituraDeLinhas &operator=(const TLeituraDeLinhas &) = delete;

    // Reads `sql` on `session`; the messages the program's reader refuses are asked of the
    // server on the same session once the rows are in.
    void Read(TKvZConnection &session, const QString &sql);
    TKvClientDataSet &Rows();

private:
    class TImpl;
    std::unique_ptr<TImpl> m;
};
