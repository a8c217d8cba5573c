/*
 * Implements the data module behind DM(): one lazily created TDM holds the primary read-only
 * connection, set up in the constructor and opened by DataModuleCreate's retry loop through
 * ConectarBancoDados. A second export connection is built on demand by FDConexaoMysqlLeitura, with
 * automatic reconnection. Both connections report to one shared SQL monitor whose log path comes
 * from MonitorPath. Document writing is handed to the document file functions, and
 * OrdenaDataSetGrid switches a client data set between per-field indexes.
 */
#include "data/DataModule.h"

#include "config/ConfigLocal.h"
#include "data/KvDocumentFile.h"
#include "db/KvSessionInfo.h"
#include "db/MysqlClientLibrary.h"
#include "util/UserFeedback.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cstdlib>

namespace {

std::unique_ptr<TDM> g_dm;

const char kConectando[] = "Conectando ao banco de dados em %s...";

// Handed to the monitor as a function; on any failure while reading the configuration it yields an
// empty path.
QString MonitorPath()
{
    // The log must never stop the work it records.
    try {
        return ConfigLocal().SQLMonitor();
    } catch (...) {
        return QString();
    }
}

} // namespace

// m_monitor is declared before m_connection, so it already exists when the constructor body passes
// it to SetMonitor. Port 0 stays in place until ConectarBancoDados applies the configured port.
TDM::TDM() : m_monitor(std::make_shared<TKvSqlMonitor>(&MonitorPath))
{
    m_connection.SetName(QStringLiteral("Connection"));
    m_connection.SetPort(0);
    m_connection.SetAutoCommit(true);
    m_connection.SetReadOnly(true);
    m_connection.SetMonitor(m_monitor);
}

TDM::~TDM() = default;

void TDM::DataModuleCreate(const std::function<bool(const Exception &)> &onFailure)
{
    // The current time in milliseconds, cut to unsigned, seeds std::rand once per start-up.
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    // The loop ends only when the connection is open or an exception leaves it. EAbort is caught
    // first and rethrown, so it never reaches onFailure.
    while (!m_connection.Connected()) {
        try {
            ConectarBancoDados();
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            // With no callback, or when the callback answers false, Abort() ends the start-up;
            // otherwise the loop tries again with whatever settings are current.
            if (!onFailure || !onFailure(e))
                Abort();
        }
    }
}

void TDM::ConectarBancoDados()
{
    TConfigLocal &cfg = ConfigLocal();
    // The notice is kept in a named local so it lasts until the function returns, whether Connect
    // succeeds or throws.
    const auto wait = UserFeedback().ShowWait(FormatPattern(QString::fromUtf8(kConectando), {cfg.SQLServidor()}));
    m_connection.SetLibraryLocation(DefaultMysqlClientLibrary());
    // The connection is closed first so that the new server settings take effect on Connect.
    // Compression is on when either the configuration or the run's flag asks for it.
    m_connection.Disconnect();
    m_connection.SetHostName(cfg.SQLServidor());
    m_connection.SetDatabase(cfg.SQLBanco());
    m_connection.SetPort(cfg.SQLPorta());
    m_connection.SetUser(cfg.SQLUsuario());
    m_connection.SetPassword(cfg.SQLSenha());
    m_connection.SetCompress(cfg.SQLCompressao() || m_compressaoDaExecucao);
    m_connection.Connect();
}

std::unique_ptr<TKvZReadOnlyQuery> TDM::CriarROQuery()
{
    return std::make_unique<TKvZReadOnlyQuery>(&m_connection);
}

QString TDM::FDConnectionName(const QString &login, QTime time)
{
    // Example: login "user1" at 14:05 gives "Kestrel|FD|user1|1405".
    return QStringLiteral("Kestrel|FD|") + login + QLatin1Char('|') + time.toString(QStringLiteral("HHmm"));
}

TKvZConnection &TDM::FDConexaoMysqlLeitura()
{
    // The name is computed on every call but applied only when the connection is reopened, so it
    // records the login and time of the latest opening.
    const QString name = FDConnectionName(Session().AsString(QStringLiteral("login")), QTime::currentTime());
    if (!m_fdConexao)
        m_fdConexao = std::make_unique<TKvZConnection>();
    // An open connection is returned at once, with no wait notice and no settings reapplied.
    if (m_fdConexao->Connected())
        return *m_fdConexao;

    TConfigLocal &cfg = ConfigLocal();
    const auto wait = UserFeedback().ShowWait(FormatPattern(QString::fromUtf8(kConectando), {cfg.SQLServidor()}));
    TKvZConnection &c = *m_fdConexao;
    c.Disconnect();
    c.SetName(name);
    c.SetHostName(cfg.SQLServidor());
    c.SetDatabase(cfg.SQLBanco());
    c.SetUser(cfg.SQLUsuario());
    c.SetPassword(cfg.SQLSenha());
    c.SetPort(cfg.SQLPorta());
    c.SetAutoCommit(true);
    c.SetReadOnly(true);
    c.SetCompress(cfg.SQLCompressao() || m_compressaoDaExecucao);
    c.SetMonitor(m_monitor);
    // All settings and the recovery callback are set before SetAutoReconnect and Connect, so the
    // first drop already uses them.
    c.SetMaxReconnectAttempts(MaxReconnectAttempts);
    c.SetOnRecover([this](TKvZConnection &conn, const EKvDatabaseError &error, int attempt) {
        return FDConnectionLeituraRecover(conn, error, attempt);
    });
    c.SetAutoReconnect(true);
    c.Connect();
    return c;
}

std::unique_ptr<TKvQuery> TDM::CriarFDQuery()
{
    TKvZConnection &c = FDConexaoMysqlLeitura();
    return std::make_unique<TKvQuery>(&c);
}

TKvRecoverAction TDM::FDConnectionLeituraRecover(TKvZConnection &, const EKvDatabaseError &, int attempt)
{
    // With MaxReconnectAttempts 3, attempts 1 to 3 answer raRetry and attempt 4 answers raFail.
    return attempt <= MaxReconnectAttempts ? TKvRecoverAction::raRetry : TKvRecoverAction::raFail;
}

qint64 TDM::SalvarArquivo(const QString &Arquivo, const QString &Conteudo)
{
    return KvWriteDocumentFile(Arquivo, Conteudo);
}

qint64 TDM::GravarArquivo(const QString &Arquivo, const QByteArray &Bytes)
{
    return KvWriteDocumentBytes(Arquivo, Bytes);
}

// Trace: the first use on "Valor" finds no index definition, so it adds an ascending one. A second
// use finds it current with Descending false, so it deletes it and adds it again as descending.
// Switching to "Data" and then back to "Valor" finds the definition but not current, so it selects
// the existing index unchanged, keeping its last direction.
void TDM::OrdenaDataSetGrid(TKvClientDataSet &CDS, const QString &fieldName)
{
    TKvField *field = CDS.FindField(fieldName);
    // Fields that are not data fields (calculated, lookup, aggregate), memos and BLOBs cannot be
    // indexed, so the call leaves the order unchanged.
    if (!field || field->FieldKind() != TKvFieldKind::fkData || field->DataType() == TKvFieldType::ftBlob
        || field->DataType() == TKvFieldType::ftMemo)
        return;
    const QString name = field->FieldName();
    const bool current = CDS.IndexName().compare(name, Qt::CaseInsensitive) == 0;

    CDS.UpdateIndexDefs();
    QString target = TKvClientDataSet::DefaultOrder;
    bool descending = false;
    if (const TKvIndexDef *def = CDS.FindIndexDef(name)) {
        target = name;
        descending = !def->Descending;
    }
    if (target == TKvClientDataSet::DefaultOrder || current) {
        try {
            if (current)
                CDS.DeleteIndex(name);
            CDS.AddIndex(name, name, descending);
            target = name;
        } catch (const Exception &) {
            target = TKvClientDataSet::DefaultOrder;
        }
    }
    try {
        // If selecting the index fails, the default order is selected instead.
        CDS.SetIndexName(target);
    } catch (const Exception &) {
        CDS.SetIndexName(TKvClientDataSet::DefaultOrder);
    }
}

TDM &DM()
{
    if (!g_dm)
        g_dm = std::make_unique<TDM>();
    return *g_dm;
}

void DMRelease()
{
    g_dm.reset();
}
