/*
 * Wraps one MariaDB/MySQL client session. OpenHandle loads the client library, sets the options,
 * connects and then applies the session rules (read-only, autocommit); CloseHandle undoes it and
 * clears the transaction flag. Statements run through RunWithRecovery, which turns a lost
 * connection into Reconnect attempts, unless reconnection is off or a transaction is open. The
 * session id sits in an atomic, so another thread can ask the server to stop the running statement
 * over a connection of its own. Handle and QuotedLiteral need Connect to have succeeded first.
 */
#include "db/KvZConnection.h"

#include "db/MysqlClientLibrary.h"

#include <QElapsedTimer>
#include <QThread>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

namespace {

QByteArray OrNull(const QString &s)
{
    return s.toUtf8();
}
const char *CStr(const QByteArray &b)
{
    // An empty setting goes to the client library as a null pointer, so the library applies its
    // own default.
    return b.isEmpty() ? nullptr : b.constData();
}

} // namespace

bool EKvDatabaseError::ConnectionLost() const
{
    switch (m_code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_CONNECTION_KILLED:
    case 4031: // disconnected by the server for inactivity
        return true;
    default: return false;
    }
}

TKvZConnection::TKvZConnection() = default;

TKvZConnection::~TKvZConnection()
{
    CloseHandle();
}

EKvDatabaseError TKvZConnection::LastError() const
{
    if (!m_mysql)
        return EKvDatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta."), CR_SERVER_GONE_ERROR);
    return EKvDatabaseError(QString::fromUtf8(mysql_error(m_mysql)), mysql_errno(m_mysql),
                            QString::fromLatin1(mysql_sqlstate(m_mysql)));
}

void TKvZConnection::RaiseLastError() const
{
    throw LastError();
}

MYSQL *TKvZConnection::Handle()
{
    if (!m_mysql)
        RaiseLastError();
    return m_mysql;
}

void TKvZConnection::LogStatement(const QString &sql, const QString &params, qint64 elapsedMs, qint64 rows,
                                  const QString &error)
{
    if (m_monitor)
        m_monitor->LogStatement(m_name, sql, params, elapsedMs, rows, error);
}

void TKvZConnection::OpenHandle()
{
    LoadMysqlClientLibrary(m_libraryLocation.isEmpty() ? DefaultMysqlClientLibrary() : m_libraryLocation);
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        throw EKvDatabaseError(QStringLiteral("Memória insuficiente para a conexão com o banco de dados."),
                               CR_OUT_OF_MEMORY);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // At least one second, even when the timeout is set to zero or below.
    unsigned int timeout = unsigned(qMax(1, m_connectTimeout));
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The library's own reconnection would silently drop the read-only session setting.
    my_bool reconnect = 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &reconnect);
    if (m_compress)
        mysql_options(m, MYSQL_OPT_COMPRESS, nullptr);

    const QByteArray host = OrNull(m_host), user = OrNull(m_user), pass = m_password.toUtf8(), db = OrNull(m_database);
    if (m_monitor)
        m_monitor->LogEvent(m_name, QStringLiteral("Conectando a %1:%2, banco %3, usuário %4")
                                        .arg(m_host, QString::number(m_port), m_database, m_user));
    // CLIENT_MULTI_RESULTS lets a call return several result sets, which ExecuteDirect reads one
    // by one. A negative port becomes 0, the library's default.
    if (!mysql_real_connect(m, CStr(host), CStr(user), pass.constData(), CStr(db), unsigned(qMax(0, m_port)), nullptr,
                            CLIENT_MULTI_RESULTS | (m_foundRows ? CLIENT_FOUND_ROWS : 0))) {
        const EKvDatabaseError err(QString::fromUtf8(mysql_error(m)), mysql_errno(m),
                                   QString::fromLatin1(mysql_sqlstate(m)));
        // The failed handle is freed here because m_mysql is not set yet and CloseHandle would not
        // see it.
        mysql_close(m);
        if (m_monitor)
            m_monitor->LogEvent(m_name, QStringLiteral("Falha ao conectar: %1").arg(err.Message()));
        throw err;
    }
    m_mysql = m;
    // Published only after a successful connect, for CancelRunningStatement on another thread.
    m_sessionId.store(mysql_thread_id(m));
    try {
        ApplySession();
    } catch (...) {
        // A session whose read-only or autocommit setting failed is closed rather than kept open
        // without its rules.
        CloseHandle();
        throw;
    }
    if (m_monitor)
        m_monitor->LogEvent(
            m_name, QStringLiteral("Conectado (servidor %1, id %2)").arg(ServerVersion(), QString::number(ThreadId())));
}

void TKvZConnection::ApplySession()
{
    if (m_readOnly) {
        static const char kReadOnly[] = "SET SESSION TRANSACTION READ ONLY";
        QElapsedTimer t;
        t.start();
        // sizeof minus one leaves out the terminating null.
        if (mysql_real_query(m_mysql, kReadOnly, sizeof(kReadOnly) - 1) != 0) {
            const EKvDatabaseError err = LastError();
            LogStatement(QString::fromLatin1(kReadOnly), QString(), t.elapsed(), -1, err.Message());
            throw err;
        }
        LogStatement(QString::fromLatin1(kReadOnly), QString(), t.elapsed(), -1, QString());
    }
    // Set on every open, reconnections included, because a new session starts with the server's
    // autocommit setting.
    if (mysql_autocommit(m_mysql, m_autoCommit ? 1 : 0) != 0)
        RaiseLastError();
}

void TKvZConnection::CloseHandle()
{
    if (m_mysql) {
        // Cleared before the handle is closed, so a cancel from another thread finds no session to
        // stop instead of an id that is going away.
        m_sessionId.store(0);
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    // A transaction does not outlive its session.
    m_inTransaction = false;
}

void TKvZConnection::Connect()
{
    if (m_mysql)
        return;
    OpenHandle();
}

std::unique_ptr<TKvZConnection> TKvZConnection::OpenSibling(const QString &name) const
{
    // Only settings and handlers are copied; the sibling gets its own handle, session id and
    // transaction state. If Connect raises, the unique_ptr frees the half-made sibling.
    auto c = std::make_unique<TKvZConnection>();
    c->m_name = name;
    c->m_libraryLocation = m_libraryLocation;
    c->m_host = m_host;
    c->m_port = m_port;
    c->m_database = m_database;
    c->m_user = m_user;
    c->m_password = m_password;
    c->m_readOnly = m_readOnly;
    c->m_compress = m_compress;
    c->m_autoCommit = m_autoCommit;
    c->m_foundRows = m_foundRows;
    c->m_connectTimeout = m_connectTimeout;
    c->m_autoReconnect = m_autoReconnect;
    c->m_maxReconnectAttempts = m_maxReconnectAttempts;
    c->m_reconnectDelayMs = m_reconnectDelayMs;
    c->m_onRecover = m_onRecover;
    c->m_onStartTransaction = m_onStartTransaction;
    c->m_monitor = m_monitor;
    c->Connect();
    return c;
}

std::vector<std::unique_ptr<TKvZConnection>> TKvZConnection::OpenSiblings(int count) const
{
    std::vector<std::unique_ptr<TKvZConnection>> sessions;
    for (int i = 0; i < count; ++i) {
        try {
            // Names start at "|2", so "name" plus two siblings gives "name|2" and "name|3".
            sessions.push_back(OpenSibling(m_name + QStringLiteral("|%1").arg(i + 2)));
        } catch (const EKvDatabaseError &) {
            // On the first refusal one already open sibling is given up and no more are tried.
            if (!sessions.empty())
                sessions.pop_back();
            break;
        }
    }
    return sessions;
}

void TKvZConnection::Disconnect()
{
    if (!m_mysql)
        return;
    CloseHandle();
    if (m_monitor)
        m_monitor->LogEvent(m_name, QStringLiteral("Desconectado"));
}

void TKvZConnection::RunWithRecovery(const std::function<void()> &work)
{
    // Shared by every reconnection during this one call, so a connection that is lost again after
    // a successful reconnect keeps counting up.
    int attempt = 0;
    for (;;) {
        try {
            // With reconnection off, a closed connection raises here and the catch below reports
            // it as lost.
            if (!m_mysql && !m_autoReconnect)
                RaiseLastError();
            if (!m_mysql)
                throw LastError(); // a connection dropped earlier: recover it like a lost one
            work();
            return;
        } catch (const EKvDatabaseError &e) {
            if (!e.ConnectionLost())
                throw;
            // The library's text alone ("Lost connection ...") does not say it was the database.
            if (!m_autoReconnect || m_inTransaction)
                throw EKvDatabaseError(
                    QStringLiteral("A conexão com o banco de dados foi perdida: %1").arg(e.Message()), e.ErrorCode(),
                    e.SqlState());
            Reconnect(e, attempt);
        }
    }
}

void TKvZConnection::Reconnect(const EKvDatabaseError &cause, int &attempt)
{
    // Attempts are counted over the whole statement, so a server that accepts the connection
    // and drops it again cannot keep the program busy forever.
    EKvDatabaseError last = cause;
    for (;;) {
        ++attempt;
        // The handler is asked even past the limit, but its answer is then overridden. With the
        // limit at 3, attempts 1 to 3 may retry and the fourth fails.
        TKvRecoverAction action = m_onRecover ? m_onRecover(*this, last, attempt) : TKvRecoverAction::raRetry;
        if (attempt > m_maxReconnectAttempts)
            action = TKvRecoverAction::raFail;
        if (action == TKvRecoverAction::raFail) {
            CloseHandle();
            if (m_monitor)
                m_monitor->LogEvent(m_name, QStringLiteral("Reconexão abandonada: %1").arg(last.Message()));
            // The failure to connect again alone would hide why a running export stopped.
            if (last.ErrorCode() == cause.ErrorCode() && last.Message() == cause.Message())
                throw EKvDatabaseError(
                    QStringLiteral("A conexão com o banco de dados foi perdida: %1").arg(cause.Message()),
                    cause.ErrorCode(), cause.SqlState());
            throw EKvDatabaseError(QStringLiteral("A conexão com o banco de dados foi perdida: %1\n%2")
                                       .arg(cause.Message(), last.Message()),
                                   last.ErrorCode(), last.SqlState());
        }
        // The first reconnection is immediate; only later tries wait.
        if (attempt > 1 && m_reconnectDelayMs > 0)
            QThread::msleep(unsigned(m_reconnectDelayMs));
        if (m_monitor)
            m_monitor->LogEvent(m_name,
                                QStringLiteral("Reconectando (tentativa %1): %2").arg(attempt).arg(last.Message()));
        // Frees the broken handle before a new one replaces it.
        CloseHandle();
        try {
            OpenHandle();
            return;
        } catch (const EKvDatabaseError &e) {
            last = e;
        }
    }
}

void TKvZConnection::StartTransaction()
{
    ExecuteDirect(QStringLiteral("START TRANSACTION"));
    // Set only after START TRANSACTION succeeded, so a loss during that statement may still
    // reconnect.
    m_inTransaction = true;
    if (m_onStartTransaction)
        m_onStartTransaction(*this);
}

void TKvZConnection::Commit()
{
    ExecuteDirect(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeded. A lost COMMIT therefore still counts as inside a
    // transaction and is not run again.
    m_inTransaction = false;
}

void TKvZConnection::Rollback()
{
    // Cleared first, so with AutoReconnect a lost connection is reopened and ROLLBACK runs on the
    // new session rather than raising.
    m_inTransaction = false;
    ExecuteDirect(QStringLiteral("ROLLBACK"));
}

qint64 TKvZConnection::ExecuteDirect(const QString &sql)
{
    qint64 affected = 0;
    RunWithRecovery([&] {
        const QByteArray text = sql.toUtf8();
        QElapsedTimer t;
        t.start();
        // Reset on every attempt, so a statement that runs again after a reconnection does not add
        // its counts twice.
        affected = 0;
        auto fail = [&]() {
            const EKvDatabaseError err = LastError();
            LogStatement(sql, QString(), t.elapsed(), -1, err.Message());
            throw err;
        };
        if (mysql_real_query(m_mysql, text.constData(), (unsigned long)text.size()) != 0)
            fail();
        for (;;) {
            MYSQL_RES *res = mysql_store_result(m_mysql);
            if (res) {
                // For a result set the "affected" count is its number of rows.
                affected += qint64(mysql_num_rows(res));
                mysql_free_result(res);
            } else if (mysql_field_count(m_mysql) != 0) {
                fail();
            } else {
                affected += qint64(mysql_affected_rows(m_mysql));
            }
            // mysql_next_result gives 0 when another result follows, -1 after the last one and a
            // positive value on error.
            const int next = mysql_next_result(m_mysql);
            if (next > 0)
                fail();
            if (next != 0)
                break;
        }
        LogStatement(sql, QString(), t.elapsed(), affected, QString());
    });
    return affected;
}

QString TKvZConnection::QuotedLiteral(const QString &text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    MYSQL *m = Handle();
    const QByteArray from = text.toUtf8();
    // Worst case every byte is escaped into two, plus the terminating null the library writes.
    QByteArray to(from.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n = mysql_real_escape_string(m, to.data(), from.constData(), (unsigned long)from.size());
    to.truncate(qsizetype(n));
    return QLatin1Char('\'') + QString::fromUtf8(to) + QLatin1Char('\'');
}

bool TKvZConnection::BackslashEscapes() const
{
    // With no session, the server's default (backslashes escape) is assumed, as in
    // TKvSqlScanOptions.
    if (!m_mysql)
        return true;
    unsigned int status = 0;
    mariadb_get_info(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

QString TKvZConnection::ServerVersion() const
{
    return m_mysql ? QString::fromUtf8(mysql_get_server_info(m_mysql)) : QString();
}

unsigned long TKvZConnection::ThreadId() const
{
    return m_mysql ? mysql_thread_id(m_mysql) : 0;
}

bool TKvZConnection::CancelRunningStatement() const
{
    const unsigned long id = m_sessionId.load();
    if (id == 0)
        return false;
    // A separate session, without a database and with no client flags, because this connection's
    // own handle is busy with the statement being stopped. It is closed whether the KILL worked or
    // not.
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        return false;
    unsigned int timeout = unsigned(qMax(1, m_connectTimeout));
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const QByteArray host = OrNull(m_host), user = OrNull(m_user), pass = m_password.toUtf8();
    bool ok = false;
    if (mysql_real_connect(m, CStr(host), CStr(user), pass.constData(), nullptr, unsigned(qMax(0, m_port)), nullptr,
                           0)) {
        // For a session id of 42 this sends "KILL QUERY 42".
        const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(id));
        ok = mysql_real_query(m, kill.constData(), (unsigned long)kill.size()) == 0;
    }
    mysql_close(m);
    return ok;
}

bool TKvZConnection::StopStatementOf(const TKvZConnection &other)
{
    const unsigned long id = other.m_sessionId.load();
    if (id == 0 || !m_mysql)
        return false;
    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(id));
    // Sent on this connection's handle without RunWithRecovery and without being logged.
    return mysql_real_query(m_mysql, kill.constData(), (unsigned long)kill.size()) == 0;
}
