#include "app/cli/TerminalFeedback.h"

#include "db/KvClientThread.h"
#include "util/Exceptions.h"

#include <QElapsedTimer>
#include <QStringEncoder>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_interrupted{false};

#ifdef Q_OS_WIN
// The console runs its control handler on a thread of its own: it can call the handler itself.
std::atomic<TTerminalFeedback *> g_feedback{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        g_interrupted.store(true);
        if (TTerminalFeedback *f = g_feedback.load()) {
            // The cancel's KILL goes out from this thread.
            const TKvClientThread client;
            f->Interrupt();
        }
        return TRUE;
    default: return FALSE;
    }
}

// The progress line redraws itself with escape sequences, which a console takes only when asked.
bool StderrIsTerminal()
{
    if (_isatty(_fileno(stderr)) != 1)
        return false;
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) && SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
#else
// The signal handler wakes the watcher thread through this pipe (write is async-signal-safe).
int g_wake[2] = {-1, -1};

extern "C" void OnSignal(int)
{
    g_interrupted.store(true);
    if (g_wake[1] >= 0) {
        const int saved = errno;
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &c, 1);
        errno = saved;
    }
}

bool StderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
#endif

void WriteErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString Elapsed(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

class TTerminalWait final : public TWaitNotice {
public:
    TTerminalWait(bool tty, const QString &msg) : m_tty(tty) { SetMsg(msg); }
    ~TTerminalWait() override
    {
        if (m_tty && m_shown)
            WriteErr(QStringLiteral("\r\033[K"));
    }
    void SetMsg(const QString &msg) override
    {
        if (!m_tty)
            return;
        WriteErr(QStringLiteral("\r\033[K") + msg);
        m_shown = true;
    }
    void Update() override {}

private:
    bool m_tty;
    bool m_shown = false;
};

class TInterruptibleWait final : public TWaitNotice {
public:
    explicit TInterruptibleWait(std::unique_ptr<TWaitNotice> inner) : m_inner(std::move(inner)) {}
    void SetMsg(const QString &msg) override { m_inner->SetMsg(msg); }
    void Update() override
    {
        m_inner->Update();
        if (TTerminalFeedback::Interrupted())
            Abort();
    }

private:
    std::unique_ptr<TWaitNotice> m_inner;
};

class TTerminalProgress final : public TProgressNotice {
public:
    explicit TTerminalProgress(bool tty) : m_tty(tty) {}
    ~TTerminalProgress() override
    {
        if (m_tty && m_shown) {
            Draw();
            WriteErr(QStringLiteral("\n"));
        }
    }
    void SetCaption(const QString &caption) override { m_caption = caption; }
    void SetMax(qint64 max) override { m_max = max; }
    void Show() override
    {
        if (m_shown)
            return;
        m_shown = true;
        m_clock.start();
        m_lastDraw = -1000;
        if (m_tty)
            Draw();
    }
    void StepIt() override
    {
        ++m_pos;
        if (m_tty && m_clock.elapsed() - m_lastDraw >= 100)
            Draw();
    }
    bool Canceled() const override { return g_interrupted.load(); }

private:
    void Draw()
    {
        m_lastDraw = m_clock.elapsed();
        const int percent = m_max > 0 ? int(double(m_pos) / double(m_max) * 100.0) : 0;
        const int width = 30;
        const int filled = qBound(0, percent * width / 100, width);
        WriteErr(QStringLiteral("\r\033[K%1 [%2%3] %4% %5/%6 %7")
                     .arg(m_caption, QString(filled, u'#'), QString(width - filled, u'.'))
                     .arg(percent)
                     .arg(m_pos)
                     .arg(m_max)
                     .arg(Elapsed(m_clock.elapsed())));
    }

    bool m_tty;
    bool m_shown = false;
    QString m_caption;
    qint64 m_max = 0;
    qint64 m_pos = 0;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = 0;
};

} // namespace

#ifdef Q_OS_WIN

TTerminalFeedback::TTerminalFeedback() : m_tty(StderrIsTerminal())
{
    g_feedback.store(this);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// The handler stays: a Ctrl+C while the program winds down only sets the flag, so the exit
// status stays 130 and the clean-up is not cut short.
TTerminalFeedback::~TTerminalFeedback()
{
    g_feedback.store(nullptr);
}

#else

TTerminalFeedback::TTerminalFeedback() : m_tty(StderrIsTerminal())
{
    if (::pipe2(g_wake, O_CLOEXEC) == 0) {
        const int readEnd = g_wake[0];
        m_watcher = std::thread([this, readEnd] {
            // A 1 is a signal; the destructor's 0 ends the thread.
            for (;;) {
                char c;
                const ssize_t n = ::read(readEnd, &c, 1);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n != 1 || c == 0)
                    return;
                // The cancel's KILL goes out from this thread.
                const TKvClientThread client;
                Interrupt();
            }
        });
    }
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    // The run goes on to the end of its row: interrupted system calls resume.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// The signal handler and the pipe stay to the end of the process: a second Ctrl+C while the
// program winds down must neither kill it by signal (exit status 130, the clean-up not cut short)
// nor write into a descriptor number that a closed pipe gave back to another file.
TTerminalFeedback::~TTerminalFeedback()
{
    if (m_watcher.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &stop, 1);
        m_watcher.join();
    }
}

#endif

void TTerminalFeedback::Interrupt()
{
    std::function<void()> handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_onInterrupt;
    }
    if (handler)
        handler();
}

void TTerminalFeedback::SetOnInterrupt(std::function<void()> handler)
{
    const std::lock_guard lock(m_mutex);
    m_onInterrupt = std::move(handler);
}

std::unique_ptr<TWaitNotice> TTerminalFeedback::ShowWait(const QString &msg)
{
    return std::make_unique<TTerminalWait>(m_tty, msg);
}

std::unique_ptr<TProgressNotice> TTerminalFeedback::CreateProgress()
{
    return std::make_unique<TTerminalProgress>(m_tty);
}

bool TTerminalFeedback::Interrupted()
{
    return g_interrupted.load();
}

std::unique_ptr<TWaitNotice> TInterruptibleFeedback::ShowWait(const QString &msg)
{
    return std::make_unique<TInterruptibleWait>(m_inner.ShowWait(msg));
}
