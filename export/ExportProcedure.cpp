#include "export/ExportProcedure.h"

#include "config/ConfigLocal.h"
#include "data/KvDocumentFile.h"
#include "db/KvParallelReads.h"
#include "db/KvQuery.h"
#include "db/KvRowSpool.h"
#include "db/KvZConnection.h"
#include "util/Cnpj.h"
#include "util/Exceptions.h"
#include "util/SerialWorker.h"
#include "util/StrUtils.h"
#include "util/UserFeedback.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString MensagemCategoria(const QString &categoria)
{
    static const QMap<QString, QString> mensagens = {
        {QStringLiteral("CANCELADO_DENTRO_MES"),
         QStringLiteral("Não foi possível criar o diretório para os cancelados dentro do mês.")},
        {QStringLiteral("CANCELADO_FORA_MES"),
         QStringLiteral("Não foi possível criar o diretório para os cancelados fora do mês.")},
        {QStringLiteral("AUTORIZADO"), QStringLiteral("Não foi possível criar o diretório para os autorizados.")},
        {QStringLiteral("NAO_EMBARQUE"), QStringLiteral("Não foi possível criar o diretório para os não embarques.")},
        {QStringLiteral("ALTERACAO_POLTRONA"),
         QStringLiteral("Não foi possível criar o diretório para as alterações de poltrona.")},
        {QStringLiteral("SUBSTITUIDO_DENTRO_MES"),
         QStringLiteral("Não foi possível criar o diretório para os substituídos dentro do mês.")},
        {QStringLiteral("SUBSTITUIDO_FORA_MES"),
         QStringLiteral("Não foi possível criar o diretório para os substituídos fora do mês.")},
        {QStringLiteral("SUBSTITUIDO"), QStringLiteral("Não foi possível criar o diretório para os substituídos.")},
        {QStringLiteral("CANCELADO"), QStringLiteral("Não foi possível criar o diretório para os cancelados.")},
        {QStringLiteral("SUBSTITUICAO - AUTORIZADOS"),
         QStringLiteral("Não foi possível criar o diretório para as substituições de autorizados.")},
    };
    return mensagens.value(categoria);
}

// A literal for the statement text, quoted with the connection's own escaping; NULL when empty.
QString Literal(const TKvQuery &q, const QString &value)
{
    return value.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(value);
}

} // namespace

void TExportStats::AddFolder(const QString &folder)
{
    if (!Files.contains(folder)) {
        Folders.append(folder);
        Files.insert(folder, 0);
    }
}

void TExportStats::AddFile(const QString &folder, qint64 bytes)
{
    AddFolder(folder);
    ++Files[folder];
    Bytes += bytes;
}

bool CriarDiretorio(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    return QDir().mkdir(path);
}

TExportProcedure::TExportProcedure(const TExportTools &tools, const QString &root, const TExportParams &params,
                                   TUserFeedback &feedback, TExportStats &stats)
    : m_tools(tools), m_root(WithTrailingSlash(root)), m_params(params), m_feedback(feedback), m_stats(stats)
{
}

QString LayoutEfetivo(const TExportParams &params)
{
    return params.Layout ? *params.Layout : ConfigLocal().SQLLayoutPadrao();
}

bool TExportProcedure::LayoutCompleto() const
{
    const QString layout = LayoutEfetivo(m_params);
    return layout == kLayoutTalvik || layout == kLayoutDistribuicao;
}

bool TExportProcedure::LayoutDistribuicao() const
{
    return LayoutEfetivo(m_params) == kLayoutDistribuicao;
}

QString TExportProcedure::Pasta(const QString &categoria) const
{
    return m_pastas.value(categoria);
}

QString TExportProcedure::MainPath(const QString &pasta, const QString &chave)
{
    return pasta + chave + QStringLiteral(".xml");
}

QString TExportProcedure::Companion(const QString &mainPath, const QString &suffix)
{
    // Only the final ".xml" is replaced, whatever the folder names hold.
    return mainPath.left(mainPath.size() - 4) + suffix;
}

void TExportProcedure::Salvar(const QString &pasta, const QString &path, const QString &conteudo)
{
    m_writer->Put([this, pasta, path, arquivo = KvDocumentBytes(conteudo)] {
        m_stats.AddFile(pasta, m_tools.GravarArquivo(path, arquivo));
    });
}

bool TExportProcedure::CriarPasta(const QString &path) const
{
    return m_tools.CriarPasta ? m_tools.CriarPasta(path) : CriarDiretorio(path);
}

void TExportProcedure::PrepararRamo(const TKvDataSet &q)
{
    const QString cnpj = q.FieldByName(QStringLiteral("CNPJ")).AsString();
    const QString ibge = q.FieldByName(QStringLiteral("IBGEUF")).AsString();
    // A new state of the same company gets its own branch too: its files must not be filed
    // under the first state's folder.
    if (m_temRamo && TextEquals(cnpj, m_cnpj) && ibge == m_ibge)
        return;
    if (cnpj.isEmpty())
        RaiseErrorFmt(QStringLiteral("O BP-e de chave de acesso \"%s\" não possui CNPJ."),
                      {q.FieldByName(QStringLiteral("ChaveAcesso")).AsString()});

    const QString pastaCnpj = WithTrailingSlash(m_root + cnpj);
    const QString pastaIbge = WithTrailingSlash(pastaCnpj + ibge);
    const QStringList categorias = Categorias();
    m_pastas.clear();
    for (const QString &categoria : categorias)
        m_pastas.insert(categoria, WithTrailingSlash(pastaIbge + categoria));
    // The folders are made by the writer thread too, in their place among the files: a fault
    // stops the run exactly where doing everything here would have stopped it.
    m_writer->Put([this, cnpj, ibge, pastaCnpj, pastaIbge, categorias] {
        if (!CriarPasta(pastaCnpj))
            RaiseErrorFmt(QStringLiteral("Não foi possível criar o diretório para o CNPJ \"%s.\""), {cnpj});
        if (!CriarPasta(pastaIbge))
            RaiseErrorFmt(QStringLiteral("Não foi possível criar o diretório para o código da UF \"%s.\""), {ibge});
        for (const QString &categoria : categorias) {
            const QString pasta = WithTrailingSlash(pastaIbge + categoria);
            if (!CriarPasta(pasta))
                RaiseError(MensagemCategoria(categoria));
            m_stats.AddFolder(pasta);
        }
    });
    m_cnpj = cnpj;
    m_ibge = ibge;
    m_temRamo = true;
}

// The statement read ahead on a session of its own, its rows spooled as Executar spools them.
class TExportProcedure::TLeitura {
public:
    TLeitura(std::unique_ptr<TKvZConnection> sessao, std::unique_ptr<TKvQuery> q)
        : m_sessao(std::move(sessao)),
          m_query(std::move(q)),
          m_reads(std::vector<TKvZConnection *>{m_sessao.get()},
                  std::vector<TKvParallelReads::TJob>{[this](TKvZConnection &) { m_query->OpenToSpool(m_rows); }})
    {
    }
    // Waits for the rows, the wait notice kept alive meanwhile; raises the statement's error.
    TKvRowSpool &Rows(TWaitNotice &wait)
    {
        m_reads.Wait(0, [&wait] { wait.Update(); });
        return m_rows;
    }

private:
    // Declared in the order they must go in reverse: the reads stop before the rows, the query
    // and the session they use.
    std::unique_ptr<TKvZConnection> m_sessao;
    std::unique_ptr<TKvQuery> m_query;
    TKvRowSpool m_rows;
    TKvParallelReads m_reads;
};

TExportProcedure::~TExportProcedure() = default;

void TExportProcedure::PrepararConsulta(TKvQuery &q) const
{
    q.SetSQL(Sql());
    const QString uf = m_params.UF.left(2);
    q.SetMacro(QStringLiteral("ChaveAcesso"), Literal(q, m_params.ChaveAcesso));
    // Only an empty field means "every company": typed text without a digit or letter matches none.
    QString cnpj = NormalizeCnpj(m_params.CNPJ);
    if (cnpj.isNull())
        cnpj = QStringLiteral("");
    q.SetMacro(QStringLiteral("CNPJ"), m_params.CNPJ.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(cnpj));
    q.SetMacro(QStringLiteral("UFSigla"), Literal(q, uf));
}

bool TExportProcedure::IniciarLeitura(const TKvZConnection &conexao)
{
    std::unique_ptr<TKvZConnection> sessao;
    try {
        sessao = conexao.OpenSibling(conexao.Name() + QStringLiteral("|2"));
    } catch (const EKvDatabaseError &) {
        return false;
    }
    auto q = std::make_unique<TKvQuery>(sessao.get());
    PrepararConsulta(*q);
    m_leitura = std::make_unique<TLeitura>(std::move(sessao), std::move(q));
    return true;
}

void TExportProcedure::Executar(std::unique_ptr<TKvQuery> q)
{
    if (!q && !m_leitura)
        q = m_tools.CriarQuery();
    std::unique_ptr<TWaitNotice> wait = m_feedback.ShowWait(
        QStringLiteral("Aguarde enquanto o sistema busca os dados..."));
    std::unique_ptr<TProgressNotice> progress;
    // The rows wait in a temporary file rather than in memory: the progress knows their
    // number, a statement the server refuses half-way writes nothing, and a large month
    // needs no more memory than a small one.
    TKvRowSpool spool;
    TKvRowSpool *lidas = &spool;
    if (m_leitura) {
        lidas = &m_leitura->Rows(*wait);
    } else {
        struct TCloser {
            TKvQuery &q;
            ~TCloser() { q.Close(); }
        } closer{*q};
        PrepararConsulta(*q);
        q->OpenToSpool(spool);
    }
    TKvRowSpool &rows = *lidas;
    wait.reset();

    if (rows.Count() == 0)
        return;
    progress = m_feedback.CreateProgress();
    progress->SetCaption(Caption());
    progress->SetMax(rows.Count());
    progress->Show();
    // The files are written on a thread of their own while the next rows are read and
    // classified here: the disk's work and this one's overlap. A few hundred files wait at most.
    TSerialWorker writer(256);
    m_writer = &writer;
    const auto detach = qScopeGuard([this] { m_writer = nullptr; });
    try {
        while (rows.ReadRow()) {
            PrepararRamo(rows);
            ProcessarLinha(rows);
            ++m_stats.Rows;
            progress->StepIt();
            if (progress->Canceled())
                Abort();
        }
        writer.Finish();
    } catch (...) {
        // On a fault or a cancel, the files of the rows already counted are written, as they
        // would have been one by one; a file that could not be written came first and is the
        // error told.
        writer.Finish();
        throw;
    }
}
