#pragma once
// Files may not grow beyond `bytes` while it lives: writes then fail with "File too large",
// which is how a test fills a disk without mounting one. Windows has no such limit: there
// Supported() is false and the object does nothing.
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#endif

class TFileSizeLimit {
public:
    static constexpr qint64 kNone = -1;
#ifdef Q_OS_WIN
    static constexpr bool Supported()
    {
        return false;
    }
    explicit TFileSizeLimit(qint64) {}
#else
    static constexpr bool Supported()
    {
        return true;
    }
    explicit TFileSizeLimit(qint64 bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        lim.rlim_cur = bytes < 0 ? RLIM_INFINITY : rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
    }
#endif
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
#ifndef Q_OS_WIN
    rlimit m_old{};
#endif
};
