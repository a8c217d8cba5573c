/*
 * Holds the process-wide feedback as a plain pointer, with a do-nothing fallback whose progress
 * never reports a cancel; UserFeedback() returns the installed one or the fallback, and scopes
 * swap the pointer and put the previous one back.
 */
#include "util/UserFeedback.h"

namespace {

class TSilentWait final : public TWaitNotice {
public:
    void SetMsg(const QString &) override {}
    void Update() override {}
};

class TSilentProgress final : public TProgressNotice {
public:
    void SetCaption(const QString &) override {}
    void SetMax(qint64) override {}
    void Show() override {}
    void StepIt() override {}
    // Never canceled, so silent work runs every item to the end.
    bool Canceled() const override { return false; }
};

class TSilentFeedback final : public TUserFeedback {
public:
    std::unique_ptr<TWaitNotice> ShowWait(const QString &) override { return std::make_unique<TSilentWait>(); }
    std::unique_ptr<TProgressNotice> CreateProgress() override { return std::make_unique<TSilentProgress>(); }
};

TSilentFeedback g_silent;
TUserFeedback *g_feedback = nullptr;

} // namespace

TUserFeedback &UserFeedback()
{
    return g_feedback ? *g_feedback : g_silent;
}

void SetUserFeedback(TUserFeedback *feedback)
{
    g_feedback = feedback;
}

// Nested scopes restore correctly only when destroyed in reverse order of creation.
TUserFeedbackScope::TUserFeedbackScope(TUserFeedback *feedback) : m_previous(g_feedback)
{
    g_feedback = feedback;
}

TUserFeedbackScope::~TUserFeedbackScope()
{
    g_feedback = m_previous;
}
