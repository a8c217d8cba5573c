#pragma once
// The command line's wait and progress: a bar with caption, percentage, rows and elapsed time
// on stderr when stderr is a terminal, nothing otherwise. Ctrl+C asks the run to cancel.
#include "util/UserFeedback.h"

class TTerminalFeedback final : public TUserFeedback {
public:
    TTerminalFeedback();
    ~TTerminalFeedback() override;

    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override;
    std::unique_ptr<TProgressNotice> CreateProgress() override;

    // True once the user pressed Ctrl+C (SIGINT) or the process got SIGTERM.
    static bool Interrupted();

private:
    bool m_tty;
};
