#pragma once
// The sandbox database the DB tests run against, as its env file describes it
// (TARPON_TEST_DB_*), and the sessions and files the tests build from it.
#include "db/KvZConnection.h"
#include "util/Exceptions.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

// Ends the calling slot as not run when the sandbox database is not given. ctest matches this
// text and reports the test as not run, never as passed: a suite gated in its start-up slot
// holds only what needs the database.
#define TARPON_NEED_DB(given)                                        \
    do {                                                             \
        if (!(given))                                                \
            QSKIP("no sandbox database (TARPON_TEST_DB_* not set)"); \
    } while (false)

namespace testdb {

struct TDbEnv {
    QString host, name, user, password, adminUser, adminPassword;
    int port = 0;
    bool ok = false;      // the program's read-only account is given
    bool adminOk = false; // and the fixture account too
};

inline TDbEnv Env()
{
    TDbEnv e;
    e.host = qEnvironmentVariable("TARPON_TEST_DB_HOST");
    e.port = qEnvironmentVariableIntValue("TARPON_TEST_DB_PORT");
    e.name = qEnvironmentVariable("TARPON_TEST_DB_NAME");
    e.user = qEnvironmentVariable("TARPON_TEST_DB_USER");
    e.password = qEnvironmentVariable("TARPON_TEST_DB_PASSWORD");
    e.adminUser = qEnvironmentVariable("TARPON_TEST_DB_ADMIN_USER");
    e.adminPassword = qEnvironmentVariable("TARPON_TEST_DB_ADMIN_PASSWORD");
    e.ok = !e.host.isEmpty() && !e.user.isEmpty();
    e.adminOk = e.ok && !e.adminUser.isEmpty();
    return e;
}

// A session on the sandbox database: the program's account, or the fixture account (admin).
inline std::unique_ptr<TKvZConnection> Connect(bool admin = false, bool readOnly = true,
                                               const QString &name = QString())
{
    const TDbEnv e = Env();
    auto c = std::make_unique<TKvZConnection>();
    c->SetName(name.isEmpty() ? (admin ? QStringLiteral("admin") : QStringLiteral("ro")) : name);
    c->SetHostName(e.host);
    c->SetPort(e.port);
    c->SetDatabase(e.name);
    c->SetUser(admin ? e.adminUser : e.user);
    c->SetPassword(admin ? e.adminPassword : e.password);
    c->SetReadOnly(readOnly);
    c->Connect();
    return c;
}

// A session of the sandbox's account allowed one connection at a time; null when the sandbox
// has none (TARPON_TEST_DB_SINGLE_USER).
inline std::unique_ptr<TKvZConnection> ConnectSingleSession()
{
    const QString user = qEnvironmentVariable("TARPON_TEST_DB_SINGLE_USER");
    if (user.isEmpty())
        return nullptr;
    const TDbEnv e = Env();
    auto c = std::make_unique<TKvZConnection>();
    c->SetName(QStringLiteral("um"));
    c->SetHostName(e.host);
    c->SetPort(e.port);
    c->SetDatabase(e.name);
    c->SetUser(user);
    c->SetPassword(e.password);
    c->Connect();
    return c;
}

// Ends a session of the program's account the way a server restart or a network cut would.
// An account may end its own sessions; the fixture account has no right over others'.
inline void KillSession(unsigned long threadId)
{
    auto killer = Connect();
    killer->ExecuteDirect(QStringLiteral("KILL %1").arg(threadId));
}

// A password as Tarpon.ini keeps it: the upper-case hexadecimal text of its Windows-1252
// bytes (the tests' passwords are ASCII).
inline QString PasswordHex(const QString &password)
{
    return QString::fromLatin1(password.toLatin1().toHex().toUpper());
}

// Writes Tarpon.ini as the installer does (defaults only, the password hexadecimal, CR LF line
// ends), with the same script the demo uses, so the two cannot drift apart.
inline void WriteIni(const QString &path, const QString &host, const QString &database, int port, const QString &user,
                     const QString &password, const QString &layout = QStringLiteral("Talvik"))
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral(TARPON_TEST_SOURCE_DIR "/scripts/write-ini"),
                 {path, host, QString::number(port), database, user, password, layout});
    if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        qFatal("scripts/write-ini could not write %s", qPrintable(path));
}

// The message of the error `f` raises; "<no error>" when it raises none.
inline QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace testdb
