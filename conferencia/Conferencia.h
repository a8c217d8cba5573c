#pragma once
// "Conferência do mês": what is missing, late or inconsistent in a period's tickets, found in the
// issuing system's own tables before the month goes to the accountant.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TKvZConnection;

struct TConferenciaParams {
    QDate DataInicial;
    QDate DataFinal;
    QString CNPJ;    // digits and letters only; empty: every company
    QString UFSigla; // empty: every state
    // Sessions the check may read on at once, its own included (the report's setting).
    int Conexoes = 1;
};

enum class TGravidade { Erro, Atencao, Informacao };
QString GravidadeTexto(TGravidade g); // "Erro", "Atenção", "Informação"

// The checks, in the order the findings are listed.
enum class TVerificacao {
    SemAutorizacao = 1,
    ContingenciaForaDoPrazo,
    ContingenciaPendente,
    Numeracao,
    CancelamentoAposEmbarque,
    NaoEmbarqueForaDoPrazo,
    SituacaoSemEvento,
    DocumentoComDefeito,
    IbsCbsAusente,
};
QString VerificacaoNome(TVerificacao v);

struct TAchado {
    TGravidade Gravidade = TGravidade::Erro;
    TVerificacao Verificacao = TVerificacao::SemAutorizacao;
    QString ChaveAcesso; // empty for a gap in the numbering
    QString Serie;
    QString Numero; // "000000125" or a range "000000125–000000127"
    QDateTime Emissao;
    QDateTime Embarque;
    QString Situacao;
    QString Texto; // what is wrong and what to do, for the clerk
};

// Every finding of the tickets emitted in the period (and their events at any date), sorted by
// check, emission and key. `agora` is the time the contingency deadline is counted from.
QList<TAchado> RunConferencia(TKvZConnection &conexao, const TConferenciaParams &params, const QDateTime &agora);

// True when some finding is an "Erro".
bool HaErro(const QList<TAchado> &achados);
