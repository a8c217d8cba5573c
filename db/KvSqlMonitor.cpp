/*
 * Formats log entries with the local time to the millisecond and appends them as UTF-8 to whatever
 * file the path function names at that moment. Each entry opens and closes the file under the
 * mutex, so entries from several threads do not mix.
 */
#include "db/KvSqlMonitor.h"

#include <QDateTime>
#include <QFile>

TKvSqlMonitor::TKvSqlMonitor(std::function<QString()> path) : m_path(std::move(path)) {}

std::shared_ptr<TKvSqlMonitor> TKvSqlMonitor::ToFile(const QString &path)
{
    return std::make_shared<TKvSqlMonitor>([path] { return path; });
}

QString TKvSqlMonitor::Path() const
{
    // No function, or a path of blanks only, gives an empty path, which turns the log off.
    return m_path ? m_path().trimmed() : QString();
}

void TKvSqlMonitor::Append(const QString &entry)
{
    const std::lock_guard lock(m_lock);
    const QString path = Path();
    if (path.isEmpty())
        return;
    // The log is a help for whoever looks at it; failing to write it must not stop the work.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(entry.toUtf8());
}

void TKvSqlMonitor::LogEvent(const QString &connection, const QString &text)
{
    // This early return skips formatting only when there is no function; an empty path is dropped
    // later in Append.
    if (!m_path)
        return;
    Append(
        QStringLiteral("%1 [%2] %3\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), connection, text));
}

void TKvSqlMonitor::LogStatement(const QString &connection, const QString &sql, const QString &params, qint64 elapsedMs,
                                 qint64 rows, const QString &error)
{
    if (!m_path)
        return;
    QString text = sql;
    // Continuation lines are indented four spaces, so a multi-line statement stays under its
    // header line.
    text.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    QString entry = QStringLiteral("%1 [%2] %3\n")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                             connection, text);
    if (!params.isEmpty())
        entry += QStringLiteral("    Parâmetros: %1\n").arg(params);
    // Example: an error prints "12 ms, erro: ..." whatever rows is; rows -1 with no error prints
    // just "12 ms".
    if (!error.isEmpty())
        entry += QStringLiteral("    %1 ms, erro: %2\n").arg(elapsedMs).arg(error);
    else if (rows >= 0)
        entry += QStringLiteral("    %1 ms, %2 linhas\n").arg(elapsedMs).arg(rows);
    else
        entry += QStringLiteral("    %1 ms\n").arg(elapsedMs);
    Append(entry);
}
