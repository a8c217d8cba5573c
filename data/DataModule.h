#pragma once
// The data module: owns the program's two connections to the issuing system's database,
// hands out queries on them, writes the exported documents and orders client data sets.
// Windows are never shown from here: wait notices go through UserFeedback().
#include "db/KvClientDataSet.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "db/KvZQuery.h"

#include <QString>
#include <QTime>
#include <functional>
#include <memory>

class TDM {
public:
    // Reconnections of the export connection before it gives up with the server's error.
    static constexpr int MaxReconnectAttempts = 3;

    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // Start-up: seeds the random generator, then connects until it works. After each failure
    // of the program's error class, `onFailure` shows it and the settings dialog and answers
    // whether to try again; when it answers false the start-up ends with a silent abort.
    // Other failures pass unchanged.
    void DataModuleCreate(const std::function<bool(const Exception &)> &onFailure);

    // Applies the configured server, database, port, user and password to Connection and
    // connects, under the wait notice "Conectando ao banco de dados em %s...".
    void ConectarBancoDados();
    // The protocol's compression for this run's sessions even when the configuration has it
    // off (tarpon-cli --compressao); taken at the next connection.
    void SetCompressaoDaExecucao(bool value) { m_compressaoDaExecucao = value; }
    // The primary connection (report, find dialog, section search).
    TKvZConnection &Connection() { return m_connection; }

    // A new read-only query on Connection; the caller owns it.
    std::unique_ptr<TKvZReadOnlyQuery> CriarROQuery();
    // The export connection: created on first use and opened (under a wait notice) whenever
    // it is not open; it reconnects by itself when the server drops it.
    TKvZConnection &FDConexaoMysqlLeitura();
    // A new query on FDConexaoMysqlLeitura(); the caller owns it.
    std::unique_ptr<TKvQuery> CriarFDQuery();
    // Recovery of the export connection: retry, up to MaxReconnectAttempts.
    TKvRecoverAction FDConnectionLeituraRecover(TKvZConnection &connection, const EKvDatabaseError &error, int attempt);
    // "Kestrel|FD|" + login + "|" + hhmm.
    static QString FDConnectionName(const QString &login, QTime time);
    bool FDConexaoCriada() const { return m_fdConexao != nullptr; }

    // Writes a document file (see KvWriteDocumentFile); the number of bytes written.
    static qint64 SalvarArquivo(const QString &Arquivo, const QString &Conteudo);
    // The same for the bytes KvDocumentBytes made of a document (the export makes them apart).
    static qint64 GravarArquivo(const QString &Arquivo, const QByteArray &Bytes);

    // Orders CDS by the field: the first use sorts ascending, using it again on the same
    // field reverses the direction, going back to a field sorted before reuses its last
    // direction. Calculated, lookup and aggregate fields, memos and BLOBs are left alone.
    static void OrdenaDataSetGrid(TKvClientDataSet &CDS, const QString &fieldName);

private:
    std::shared_ptr<TKvSqlMonitor> m_monitor;
    TKvZConnection m_connection;
    std::unique_ptr<TKvZConnection> m_fdConexao;
    bool m_compressaoDaExecucao = false;
};

// The process's data module, created on first use.
TDM &DM();
// Releases it (program exit, tests); the next DM() creates a new one.
void DMRelease();
