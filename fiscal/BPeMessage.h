#pragma once
// A ticket's stored message read on our side, in one pass: the values the report's statements
// take from it, each equal to what the server's expression gives (ExtractValue, its CONVERT,
// CAST, IFNULL, LPAD and DATE) but for entities, which the server leaves as written ("S&amp;A")
// and the reader turns into what the ticket says ("S&A"); and a strict reading for the runs
// that need the document as the standard reads it.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

class TKvDataSet;
class TKvField;

// The values, named as the report's columns.
enum class TBPeCampo {
    UFDoEmitente,
    DataDeEmissao,
    DataHoraEmbarque,
    BPe_Serie,
    BPe_Numero,
    LocOrig_Codigo,
    LocOrig_Nome,
    LocDest_Codigo,
    LocDest_Nome,
    Valor_Tarifa,
    Valor_Pedagio,
    Valor_TaxaEmbarque,
    Valor_Seguro,
    Valor_Outros,
    Valor_Total,
    Valor_Descontos,
    Valor_Pago,
    ValorContabil,
    CSTBPe,
    Valor_BaseCalculo,
    ICMS_Percentual,
    ICMS_Valor,
    tpDesconto,
    xDesconto,
    BPeOriginal_ChaveAcesso,
    IBSCBS_CST,
    IBSCBS_cClassTrib,
    IBSCBS_BaseCalculo,
    IBSUF_Percentual,
    IBSUF_Valor,
    IBSMun_Percentual,
    IBSMun_Valor,
    IBS_Valor,
    CBS_Percentual,
    CBS_Valor,
    Valor_TotalDFe,
};
constexpr std::size_t kBPeCampos = std::size_t(TBPeCampo::Valor_TotalDFe) + 1;

// How the server's expression turns the element's text into the column.
enum class TBPeCampoTipo {
    Texto,  // CONVERT(... USING UTF8): NULL when the message is not well-formed
    Numero, // the same, LPAD(..., 10, "0")
    Data,   // DATE(CONVERT(... USING UTF8)): NULL when not a date
    Valor3, // IFNULL(CAST(... AS DECIMAL(10,3)), 0) + 0E0
    Valor4, // the same with four decimals (the IBS/CBS rates)
};

struct TBPeCampoInfo {
    const char *Coluna;
    const char *Caminho; // the XPath the server evaluates
    TBPeCampoTipo Tipo;
};
const TBPeCampoInfo &BPeCampoInfo(TBPeCampo campo);

// The server's expression of a value read from `fonte` (a column or a subquery), as the
// report's statements write it.
QString BPeCampoSql(TBPeCampo campo, const QString &fonte);

enum class TBPeLeitura {
    Lida,                // the values are the server's, entities read
    Nula,                // no message, or one the server does not read: texts and dates NULL, amounts 0
    PerguntarAoServidor, // the standard reader refuses what the server's lenient one may still read
};

struct TBPeValores {
    TBPeLeitura Leitura = TBPeLeitura::Nula;

    // Text and number fields; a null string is the server's NULL.
    QString Texto(TBPeCampo c) const { return m_nulo[size_t(c)] ? QString() : m_texto[size_t(c)]; }
    bool Nulo(TBPeCampo c) const { return m_nulo[size_t(c)]; }
    // Amounts in ten-thousandths, as the result data set keeps them (KvAmountOf).
    qint64 Valor(TBPeCampo c) const { return m_valor[size_t(c)]; }
    // Date fields; invalid for the server's NULL.
    QDate Data(TBPeCampo c) const { return m_data[size_t(c)]; }

private:
    friend class TBPeMessageReader;
    friend TBPeLeitura Nulos(TBPeValores &v, TBPeLeitura leitura);
    friend void BPeValoresDaLinha(const TKvDataSet &linha, TBPeValores &valores);
    std::array<QString, kBPeCampos> m_texto;
    std::array<bool, kBPeCampos> m_nulo{};
    std::array<qint64, kBPeCampos> m_valor{};
    std::array<QDate, kBPeCampos> m_data;
};

// Reads one message per call; kept across the rows of a fetch so its buffers are reused.
// Not shared between threads: one per reading thread.
class TBPeMessageReader {
public:
    TBPeMessageReader();
    ~TBPeMessageReader();
    TBPeMessageReader(const TBPeMessageReader &) = delete;
    TBPeMessageReader &operator=(const TBPeMessageReader &) = delete;

    // The message column of the current row; its NULL gives TBPeLeitura::Nula. Returns
    // valores.Leitura.
    TBPeLeitura Ler(const TKvField &mensagem, TBPeValores &valores);
    // A message's text (never the column's NULL: an empty text is a message the server reads
    // as empty).
    TBPeLeitura Ler(QStringView mensagem, TBPeValores &valores);
    TBPeLeitura Ler(QByteArrayView utf8, TBPeValores &valores);
    // The values of the column's NULL.
    static TBPeLeitura SemMensagem(TBPeValores &valores);

private:
    struct TImpl;
    TImpl *d;
};

// What a row of the fallback statement reads from.
enum class TBPeOrigemMensagem {
    Transacao,       // the ticket's own transaction (BPe.Transacao_Id): the statements by
                     // emission and boarding, and the replaced ticket's message by its id
    TransacaoAceita, // the accepted "BPE" transaction of the ticket's key (the cancellations)
};

// The statement that asks the server for the values of the messages the reader could not
// read, one row per ticket named by its id (column BPe_Id), with the report's expressions.
QString SqlBPeValoresPorId(const QList<qint64> &ids, TBPeOrigemMensagem origem, bool incluirIbsCbs);
// The values of the current row of that statement (or of any row that holds the columns),
// as the reader gives them.
void BPeValoresDaLinha(const TKvDataSet &linha, TBPeValores &valores);

// The CST filter as the server compares the column to :CSTBPe (its collation,
// utf8mb4_general_ci: case and accents ignored, trailing blanks ignored). An empty filter
// takes every row; a NULL CST matches no filter.
bool BPeCstConfere(const QString &cst, const QString &filtro);

// The strict reading: the document as the standard reads it (namespaces included), entities
// resolved.
struct TXmlTrecho {
    qsizetype Inicio = -1; // the '<' of the start tag
    qsizetype Fim = -1;    // just past the end tag's '>'
    bool Achado() const { return Inicio >= 0; }
};
struct TBPeXmlEstrito {
    bool BemFormado = false;
    QString Erro;        // the reader's message when not well-formed
    QString Raiz;        // the root element's local name
    QString CStat;       // the protocol's cStat (infProt or infEvento), else the first one
    QString EmitCNPJ;    // the first CNPJ of an emit element
    TXmlTrecho Elemento; // the first element of the asked local name, in characters of the text
    // With several names asked: the first element of each, in the order asked.
    std::vector<TXmlTrecho> Elementos;
};
TBPeXmlEstrito BPeLerEstrito(QStringView xml, QStringView elemento = {});
// One pass for several elements: a document is parsed once, whatever is asked of it.
TBPeXmlEstrito BPeLerEstrito(QStringView xml, std::initializer_list<QStringView> elementos);
