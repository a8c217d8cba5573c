#pragma once
// A connection to the issuing system's MariaDB/MySQL server through the client library.
// Sessions are read-only by default: after connecting the session is switched to read-only
// transactions, so no statement of this program can write even by mistake.
#include "db/KvSqlMonitor.h"
#include "util/Exceptions.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

typedef struct st_mysql MYSQL;

// A failure reported by the server or the client library: the message is theirs, unchanged.
class EKvDatabaseError : public Exception {
public:
    EKvDatabaseError(const QString &message, unsigned errorCode, const QString &sqlState = QString())
        : Exception(message), m_code(errorCode), m_sqlState(sqlState)
    {
    }
    unsigned ErrorCode() const { return m_code; }
    const QString &SqlState() const { return m_sqlState; }
    // The connection itself broke (server gone, connection lost or killed).
    bool ConnectionLost() const;

private:
    unsigned m_code;
    QString m_sqlState;
};

enum class TKvRecoverAction { raFail, raRetry };

class TKvZConnection {
public:
    // Asked after a lost connection and after every failed reconnection; `attempt` counts from 1.
    using TRecoverHandler = std::function<TKvRecoverAction(TKvZConnection &, const EKvDatabaseError &, int attempt)>;

    TKvZConnection();
    ~TKvZConnection();
    TKvZConnection(const TKvZConnection &) = delete;
    TKvZConnection &operator=(const TKvZConnection &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    const QString &HostName() const { return m_host; }
    // The client library's file where it is loaded at run time (Windows); empty: libmysql.dll
    // beside the executable.
    const QString &LibraryLocation() const { return m_libraryLocation; }
    void SetLibraryLocation(const QString &v) { m_libraryLocation = v; }
    void SetHostName(const QString &v) { m_host = v; }
    // 0 leaves the port to the client library's default.
    int Port() const { return m_port; }
    void SetPort(int v) { m_port = v; }
    const QString &Database() const { return m_database; }
    void SetDatabase(const QString &v) { m_database = v; }
    const QString &User() const { return m_user; }
    void SetUser(const QString &v) { m_user = v; }
    void SetPassword(const QString &v) { m_password = v; }
    // The protocol's compression (MYSQL_OPT_COMPRESS), set before connecting.
    bool Compress() const { return m_compress; }
    void SetCompress(bool v) { m_compress = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool AutoCommit() const { return m_autoCommit; }
    void SetAutoCommit(bool v) { m_autoCommit = v; }
    // An UPDATE reports the rows it found, not only those it changed (CLIENT_FOUND_ROWS).
    // Asked when the session opens.
    bool FoundRows() const { return m_foundRows; }
    void SetFoundRows(bool v) { m_foundRows = v; }
    // Seconds the client library waits for the server to answer a connection.
    int ConnectTimeout() const { return m_connectTimeout; }
    void SetConnectTimeout(int seconds) { m_connectTimeout = seconds; }

    // Reconnects (with the session settings restored) when a statement finds the connection
    // lost, and runs the statement again; gives up with the server's error after
    // MaxReconnectAttempts failed tries, or when the recover handler answers raFail.
    bool AutoReconnect() const { return m_autoReconnect; }
    void SetAutoReconnect(bool v) { m_autoReconnect = v; }
    int MaxReconnectAttempts() const { return m_maxReconnectAttempts; }
    void SetMaxReconnectAttempts(int v) { m_maxReconnectAttempts = v; }
    void SetReconnectDelayMs(int ms) { m_reconnectDelayMs = ms; }
    void SetOnRecover(TRecoverHandler handler) { m_onRecover = std::move(handler); }
    void SetOnStartTransaction(std::function<void(TKvZConnection &)> handler)
    {
        m_onStartTransaction = std::move(handler);
    }

    void SetMonitor(std::shared_ptr<TKvSqlMonitor> monitor) { m_monitor = std::move(monitor); }
    TKvSqlMonitor *Monitor() const { return m_monitor.get(); }

    // Raises EKvDatabaseError with the server's or the client library's text.
    void Connect();
    // A new session to the same server with this connection's settings and session rules
    // (read-only, autocommit, reconnection, statement log), named `name` and open; raises
    // the server's error when it refuses one more session.
    std::unique_ptr<TKvZConnection> OpenSibling(const QString &name) const;
    // Up to `count` siblings, named after this connection ("name|2", "name|3"...); fewer (none)
    // when the server refuses more, which is no error here. At the account's limit one session
    // is given back: a cancel needs one to send its KILL QUERY.
    std::vector<std::unique_ptr<TKvZConnection>> OpenSiblings(int count) const;
    void Disconnect();
    bool Connected() const { return m_mysql != nullptr; }
    void SetConnected(bool value) { value ? Connect() : Disconnect(); }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Runs a statement as text (no parameters) and returns the rows it affected.
    qint64 ExecuteDirect(const QString &sql);

    // `text` as a single-quoted string literal, escaped by the client library for the
    // connection's character set and mode; a null text gives NULL. Needs a connection.
    QString QuotedLiteral(const QString &text);
    // Whether backslashes escape inside string literals (not under NO_BACKSLASH_ESCAPES).
    bool BackslashEscapes() const;
    QString ServerVersion() const;
    unsigned long ThreadId() const;
    // Asks the server, on a session of its own, to stop the statement this connection is
    // running (KILL QUERY). Callable from another thread while the statement runs: it reads
    // only the settings and the session id. False when there was nothing to stop or the
    // server could not be reached.
    bool CancelRunningStatement() const;
    // The same, sent on this connection (idle, on the calling thread) for `other`'s statement.
    bool StopStatementOf(const TKvZConnection &other);

    // For the query classes: the open handle (raises when there is none).
    MYSQL *Handle();
    EKvDatabaseError LastError() const;
    [[noreturn]] void RaiseLastError() const;
    // Runs `work`, reconnecting and running it again as AutoReconnect says.
    void RunWithRecovery(const std::function<void()> &work);
    void LogStatement(const QString &sql, const QString &params, qint64 elapsedMs, qint64 rows, const QString &error);

private:
    void OpenHandle();
    void CloseHandle();
    void ApplySession();
    void Reconnect(const EKvDatabaseError &cause, int &attempt);

    QString m_name;
    QString m_libraryLocation;
    QString m_host;
    int m_port = 0;
    QString m_database;
    QString m_user;
    QString m_password;
    bool m_readOnly = true;
    bool m_compress = false;
    bool m_autoCommit = true;
    bool m_foundRows = false;
    int m_connectTimeout = 5;
    bool m_autoReconnect = false;
    int m_maxReconnectAttempts = 3;
    int m_reconnectDelayMs = 1000;
    bool m_inTransaction = false;
    TRecoverHandler m_onRecover;
    std::function<void(TKvZConnection &)> m_onStartTransaction;
    std::shared_ptr<TKvSqlMonitor> m_monitor;
    MYSQL *m_mysql = nullptr;
    // The open session's id, for CancelRunningStatement from another thread; 0 when closed.
    std::atomic<unsigned long> m_sessionId{0};
};
