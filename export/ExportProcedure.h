#pragma once
// The procedure every export run shares: the query under a wait notice, the rows under a
// cancellable progress, one folder branch per company and state, and the files of each row.
#include "db/KvRowSpool.h"
#include "export/ExportParams.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TKvDataSet;
class TKvQuery;
class TKvZConnection;
class TSerialWorker;
class TUserFeedback;

// What the runs use, handed in by their caller (the data module supplies both).
struct TExportTools {
    // A new query on the export connection; the run owns it.
    std::function<std::unique_ptr<TKvQuery>()> CriarQuery;
    // Writes one document file from the bytes KvDocumentBytes made of its text (they are made
    // on the reading thread); the number of bytes written. Called on the export's writer
    // thread, one file at a time.
    std::function<qint64(const QString &path, const QByteArray &bytes)> GravarArquivo;
    // Makes one folder (path ending in a separator); false when it cannot be made. Called on
    // the writer thread too. When not given, CriarDiretorio makes it on disk.
    std::function<bool(const QString &path)> CriarPasta = {};
};

// Files written per category folder (absolute path ending in a separator), in creation order.
struct TExportStats {
    QStringList Folders;
    QMap<QString, qint64> Files;
    qint64 Rows = 0;
    qint64 Bytes = 0;
    // Documents and events the distribution layout could not join to a protocol; they are
    // recorded as the full layout records them.
    qint64 SemProtocolo = 0;
    // The same per category folder (absolute path ending in a separator).
    QMap<QString, qint64> SemProtocoloPorPasta;

    void AddFolder(const QString &folder);
    void AddFile(const QString &folder, qint64 bytes);
};

class TExportProcedure {
public:
    TExportProcedure(const TExportTools &tools, const QString &root, const TExportParams &params,
                     TUserFeedback &feedback, TExportStats &stats);
    virtual ~TExportProcedure();

    // Reads the run's rows (under the wait notice) and writes their files. `q`, when given, is
    // the query to read on instead of a new one of the tools.
    void Executar(std::unique_ptr<TKvQuery> q = {});
    // Starts reading the run's rows now on sessions of their own opened like `conexao`, which
    // reads something else meanwhile: `sessoes` at most, `conexao` included, so Executar finds
    // them read or waits for them. With one other session, the whole statement; with more, the
    // period in parts of days, one per session, put together again in the statement's order.
    // False, and nothing started, when the server refuses a session (Executar then reads as
    // usual). The statements still running when the run goes are stopped on the server.
    bool IniciarLeitura(TKvZConnection &conexao, int sessoes = 2);

protected:
    // The run's statement over the days from inicial to final_.
    virtual QString Sql(const QDate &inicial, const QDate &final_) const = 0;
    virtual QString Caption() const = 0;
    virtual QStringList Categorias() const = 0;
    // Classifies the current row and writes its files.
    virtual void ProcessarLinha(const TKvDataSet &q) = 0;

    // The full layout ("Talvik", exactly) writes the companions, and so does the distribution
    // layout, which joins each one to its document where it can; read at each decision.
    bool LayoutCompleto() const;
    bool LayoutDistribuicao() const;
    // A document or event the distribution layout recorded without its protocol in `pasta`.
    void ContarSemProtocolo(const QString &pasta)
    {
        ++m_stats.SemProtocolo;
        ++m_stats.SemProtocoloPorPasta[pasta];
    }
    // The category folder of the current branch.
    QString Pasta(const QString &categoria) const;
    // Writes one file and counts it: queued for the writer thread, in order.
    void Salvar(const QString &pasta, const QString &path, const QString &conteudo);

    static QString MainPath(const QString &pasta, const QString &chave);
    static QString Companion(const QString &mainPath, const QString &suffix);

    const TExportParams &Params() const { return m_params; }

private:
    class TLeitura;

    // The run's statement on `q`: its text (the params' period, or the one given) and its macros.
    void PrepararConsulta(TKvQuery &q) const;
    void PrepararConsulta(TKvQuery &q, const QDate &inicial, const QDate &final_) const;
    // The company, state and key macros of `q`'s text.
    void DefinirFiltros(TKvQuery &q) const;
    // The order in which to read the parts read ahead; none when their keys do not fit the
    // server's order (keys changed while they were read).
    std::optional<std::vector<TKvSpoolSegment>> OrdemDasPartes();
    void PrepararRamo(const TKvDataSet &q);
    bool CriarPasta(const QString &path) const;

    const TExportTools &m_tools;
    QString m_root;
    const TExportParams &m_params;
    TUserFeedback &m_feedback;
    TExportStats &m_stats;
    QString m_cnpj;
    QString m_ibge;
    bool m_temRamo = false;
    QMap<QString, QString> m_pastas;
    // Makes the folders and writes the files, in order; only it touches the folder and file
    // counts while a run lasts.
    TSerialWorker *m_writer = nullptr;
    std::unique_ptr<TLeitura> m_leitura;
};

// The folder exists (a link to a folder counts) or was created; one level only.
bool CriarDiretorio(const QString &path);
