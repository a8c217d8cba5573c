#pragma once
// The program's windows behind the core's user feedback: a wait notice is a TKvWaitDlg and a
// progress notice a TKvProgressDlg (smooth bar, cancel button shown).
#include "util/UserFeedback.h"

class TDialogFeedback final : public TUserFeedback {
public:
    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override;
    std::unique_ptr<TProgressNotice> CreateProgress() override;
};
