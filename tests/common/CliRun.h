#pragma once
// tarpon-cli as a script runs it: the program beside the tests' build, one run with its exit
// status and the texts of its two streams.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString Cli()
{
    const QString dir = qEnvironmentVariable("TARPON_BIN_DIR");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin") : dir)
        .filePath(QStringLiteral("tarpon-cli" TARPON_EXE_SUFFIX));
}

struct TCliResult {
    int code = -1;
    bool crashed = false;
    QString out, err;
};

// Waits up to two minutes, then kills the program.
inline TCliResult RunCli(const QStringList &args,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Cli(), args);
    if (!p.waitForFinished(120000))
        p.kill();
    TCliResult r;
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
