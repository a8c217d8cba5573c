#pragma once
// Long work tells its user what is going on through these interfaces, so the same core code
// serves the program's wait and progress windows and the command line's terminal output.
#include <QString>
#include <QtGlobal>
#include <memory>

// A "please wait" notice that is up while the object lives; destroying it takes it down
// (and, in the windows, re-enables the other windows) on every exit path.
class TWaitNotice {
public:
    virtual ~TWaitNotice() = default;
    virtual void SetMsg(const QString &msg) = 0;
    // Lets the notice repaint; the only moment a window processes pending events.
    virtual void Update() = 0;
};

// Step progress over a known number of items, with a cancel the user may confirm.
// The caller steps once per item and tests Canceled() after the item's work.
class TProgressNotice {
public:
    virtual ~TProgressNotice() = default;
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetMax(qint64 max) = 0;
    virtual void Show() = 0;
    virtual void StepIt() = 0;
    virtual bool Canceled() const = 0;
};

class TUserFeedback {
public:
    virtual ~TUserFeedback() = default;
    virtual std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) = 0;
    virtual std::unique_ptr<TProgressNotice> CreateProgress() = 0;
};

// The process-wide feedback; without one installed, work runs silently.
TUserFeedback &UserFeedback();
// Installs (or with nullptr removes) the feedback; the caller keeps ownership.
void SetUserFeedback(TUserFeedback *feedback);

// Installs a feedback for its lifetime and puts back the one installed before on every way out.
class TUserFeedbackScope {
public:
    explicit TUserFeedbackScope(TUserFeedback *feedback);
    ~TUserFeedbackScope();
    TUserFeedbackScope(const TUserFeedbackScope &) = delete;
    TUserFeedbackScope &operator=(const TUserFeedbackScope &) = delete;

private:
    TUserFeedback *m_previous;
};
