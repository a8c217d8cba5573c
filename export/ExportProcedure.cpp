#include "export/ExportProcedure.h"

#include "config/ConfigLocal.h"
#include "data/KvDocumentFile.h"
#include "db/KvPartedRead.h"
#include "db/KvQuery.h"
#include "db/KvRowSpool.h"
#include "db/KvZConnection.h"
#include "fiscal/SqlPieces.h"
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

// The statement's company and state columns: its rows are ordered by them first.
const QStringList kRunFields = {QStringLiteral("CNPJ"), QStringLiteral("IBGEUF")};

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

// The statement read ahead on sessions of its own, whole or in parts of the period, one part
// per session; the rows spooled as Executar spools them, each part's runs of company and state
// counted for putting the parts together again. The statement's order ends with a unique key,
// so the parts put together give the whole statement's rows in its order.
class TExportProcedure::TLeitura {
public:
    TLeitura(const TExportProcedure &run, const TKvPartedRead::TOptions &options) : m_leitura(options)
    {
        if (!m_leitura.Pronta())
            return;
        for (size_t i = 0; i < m_leitura.Partes().size(); ++i) {
            m_rows.push_back(std::make_unique<TKvRowSpool>());
            if (m_leitura.Partes().size() > 1)
                m_rows.back()->SetRunFields(kRunFields);
        }
        m_leitura.Start([this, &run](TKvZConnection &session, const TPeriodPart &parte, size_t i) {
            TKvQuery q(&session);
            run.PrepararConsulta(q, parte.Inicial, parte.Final);
            q.OpenToSpool(*m_rows[i]);
        });
    }
    bool Pronta() const { return m_leitura.Pronta(); }
    // Waits for every part, the wait notice kept alive meanwhile; raises the first failing
    // part's error.
    void Wait(TWaitNotice &wait)
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_leitura.Wait(i, [&wait] { wait.Update(); });
    }
    std::vector<TKvRowSpool *> Rows()
    {
        std::vector<TKvRowSpool *> out;
        for (const auto &r : m_rows)
            out.push_back(r.get());
        return out;
    }

private:
    // The rows outlive the reads that fill them.
    std::vector<std::unique_ptr<TKvRowSpool>> m_rows;
    TKvPartedRead m_leitura;
};

TExportProcedure::~TExportProcedure() = default;

void TExportProcedure::DefinirFiltros(TKvQuery &q) const
{
    const QString uf = m_params.UF.left(2);
    if (q.FindMacro(QStringLiteral("ChaveAcesso")))
        q.SetMacro(QStringLiteral("ChaveAcesso"), Literal(q, m_params.ChaveAcesso));
    // Only an empty field means "every company": typed text without a digit or letter matches none.
    QString cnpj = NormalizeCnpj(m_params.CNPJ);
    if (cnpj.isNull())
        cnpj = QStringLiteral("");
    q.SetMacro(QStringLiteral("CNPJ"), m_params.CNPJ.isEmpty() ? QStringLiteral("NULL") : q.QuoteLiteral(cnpj));
    q.SetMacro(QStringLiteral("UFSigla"), Literal(q, uf));
}

void TExportProcedure::PrepararConsulta(TKvQuery &q, const QDate &inicial, const QDate &final_) const
{
    q.SetSQL(Sql(inicial, final_));
    DefinirFiltros(q);
}

void TExportProcedure::PrepararConsulta(TKvQuery &q) const
{
    PrepararConsulta(q, m_params.DataInicial, m_params.DataFinal);
}

bool TExportProcedure::IniciarLeitura(TKvZConnection &conexao, int sessoes)
{
    TKvPartedRead::TOptions options;
    options.Main = &conexao;
    options.MainReads = false;
    options.Sessoes = sessoes;
    options.Inicial = m_params.DataInicial;
    options.Final = m_params.DataFinal;
    auto leitura = std::make_unique<TLeitura>(*this, options);
    if (!leitura->Pronta())
        return false;
    m_leitura = std::move(leitura);
    return true;
}

std::optional<std::vector<TKvSpoolSegment>> TExportProcedure::OrdemDasPartes()
{
    std::vector<std::vector<TKvRowSpool::TRun>> runs;
    for (const TKvRowSpool *parte : m_leitura->Rows())
        runs.push_back(parte->Runs());
    // The server's order of the pairs, asked once the parts are read: every pair they hold is there.
    std::unique_ptr<TKvQuery> q = m_tools.CriarQuery();
    q->SetSQL(SqlCompanyKeys(u'&'));
    DefinirFiltros(*q);
    TKvRowSpool pares;
    pares.SetRunFields(kRunFields);
    q->OpenToSpool(pares);
    std::vector<QByteArray> ordem;
    for (const TKvRowSpool::TRun &par : pares.Runs())
        ordem.push_back(par.Key);
    return KvMergeRuns(runs, ordem);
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
    // The rows in the statement's order: so many from this spool, then so many from that one.
    std::vector<TKvSpoolSegment> segmentos;
    std::vector<TKvRowSpool *> partes{&spool};
    if (m_leitura) {
        m_leitura->Wait(*wait);
        partes = m_leitura->Rows();
        if (partes.size() == 1) {
            segmentos.push_back({0, partes[0]->Count()});
        } else if (std::optional<std::vector<TKvSpoolSegment>> ordem = OrdemDasPartes()) {
            segmentos = std::move(*ordem);
        } else {
            // The keys changed while the parts were read: the whole statement again.
            m_leitura.reset();
            partes = {&spool};
            q = m_tools.CriarQuery();
        }
    }
    if (!m_leitura) {
        struct TCloser {
            TKvQuery &q;
            ~TCloser() { q.Close(); }
        } closer{*q};
        PrepararConsulta(*q);
        q->OpenToSpool(spool);
        segmentos.push_back({0, spool.Count()});
    }
    wait.reset();

    qint64 total = 0;
    for (const TKvSpoolSegment &s : segmentos)
        total += s.Rows;
    if (total == 0)
        return;
    progress = m_feedback.CreateProgress();
    progress->SetCaption(Caption());
    progress->SetMax(total);
    progress->Show();
    // The files are written on a thread of their own while the next rows are read and
    // classified here: the disk's work and this one's overlap. A few hundred files wait at most.
    TSerialWorker writer(256);
    m_writer = &writer;
    const auto detach = qScopeGuard([this] { m_writer = nullptr; });
    try {
        for (const TKvSpoolSegment &segmento : segmentos) {
            TKvRowSpool &rows = *partes[segmento.Part];
            for (qint64 i = 0; i < segmento.Rows && rows.ReadRow(); ++i) {
                PrepararRamo(rows);
                ProcessarLinha(rows);
                ++m_stats.Rows;
                progress->StepIt();
                if (progress->Canceled())
                    Abort();
            }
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
