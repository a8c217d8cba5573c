#pragma once
// The statement log: when its path names a file, every statement a connection sends is
// appended there (time, connection, text with parameter values, duration, rows or error).
// Passwords never reach it: connecting is logged without them.
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class TKvSqlMonitor {
public:
    // The path is asked at every entry, so a setting saved meanwhile takes effect; empty: off.
    explicit TKvSqlMonitor(std::function<QString()> path);
    static std::shared_ptr<TKvSqlMonitor> ToFile(const QString &path);

    QString Path() const;
    bool Enabled() const { return !Path().isEmpty(); }

    void LogEvent(const QString &connection, const QString &text);
    // rows < 0 leaves the row count out; a non-empty error replaces it.
    void LogStatement(const QString &connection, const QString &sql, const QString &params, qint64 elapsedMs,
                      qint64 rows, const QString &error);

private:
    void Append(const QString &entry);

    std::function<QString()> m_path;
    // Sessions reading side by side log from their own threads: one entry at a time.
    std::mutex m_lock;
};
