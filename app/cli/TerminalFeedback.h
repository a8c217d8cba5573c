#pragma once
// The command line's wait and progress: a bar with caption, percentage, rows and elapsed time
// on stderr when stderr is a terminal, nothing otherwise. Ctrl+C asks the run to cancel.
#include "util/UserFeedback.h"

#include <functional>
#include <mutex>
#include <thread>

class TTerminalFeedback final : public TUserFeedback {
public:
    TTerminalFeedback();
    ~TTerminalFeedback() override;

    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override;
    std::unique_ptr<TProgressNotice> CreateProgress() override;

    // True once the user pressed Ctrl+C (SIGINT) or the process got SIGTERM.
    static bool Interrupted();
    // Called on a thread of its own at each Ctrl+C or SIGTERM, so that a statement the server
    // is still running can be stopped from there while the run waits for it.
    void SetOnInterrupt(std::function<void()> handler);
    // Runs the handler set above; called from the thread that noticed the interruption.
    void Interrupt();

private:
    bool m_tty;
    std::mutex m_mutex;
    std::function<void()> m_onInterrupt;
    std::thread m_watcher;
};

// The terminal's feedback whose wait notice ends the run at a Ctrl+C when the run lets it
// repaint: between two statements, and while it waits for statements read beside it.
class TInterruptibleFeedback final : public TUserFeedback {
public:
    explicit TInterruptibleFeedback(TTerminalFeedback &inner) : m_inner(inner) {}
    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override;
    std::unique_ptr<TProgressNotice> CreateProgress() override { return m_inner.CreateProgress(); }

private:
    TTerminalFeedback &m_inner;
};
