#pragma once
// The program's windows behind the core's user feedback: a wait notice is a TKvWaitDlg and a
// progress notice a TKvProgressDlg (smooth bar, cancel button shown).
#include "util/UserFeedback.h"

#include <functional>

class TKvWaitDlg;

class TDialogFeedback final : public TUserFeedback {
public:
    using TWaitLook = std::function<void(TKvWaitDlg &)>;
    TDialogFeedback() = default;
    // Each wait window is given this look (a caller's own font) before it shows.
    explicit TDialogFeedback(TWaitLook waitLook) : m_waitLook(std::move(waitLook)) {}

    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override;
    std::unique_ptr<TProgressNotice> CreateProgress() override;

private:
    TWaitLook m_waitLook;
};
