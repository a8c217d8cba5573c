/*
 * Turns the core's wait and progress notices into dialog windows, each notice owning its dialog,
 * so the window lives exactly as long as the returned pointer. ShowWait builds the wait dialog,
 * applies the optional look and shows it at once. CreateProgress returns a progress dialog that
 * the caller captions, sizes and shows itself.
 */
#include "controls/DialogFeedback.h"

#include "controls/KvProgressDlg.h"
#include "controls/KvWaitDlg.h"

#include <limits>

namespace {

class TWaitDlgNotice final : public TWaitNotice {
public:
    TWaitDlgNotice(const QString &msg, const TDialogFeedback::TWaitLook &look)
    {
        // The look is applied before Show, so the first paint already uses it.
        if (look)
            look(m_dlg);
        m_dlg.Show(msg);
    }
    void SetMsg(const QString &msg) override { m_dlg.SetMsg(msg); }
    void Update() override { m_dlg.Update(false); }

private:
    TKvWaitDlg m_dlg;
};

class TProgressDlgNotice final : public TProgressNotice {
public:
    TProgressDlgNotice()
    {
        m_dlg.SetSmooth(true);
        m_dlg.SetShowCancel(true);
    }
    void SetCaption(const QString &caption) override { m_dlg.SetCaption(caption); }
    void SetMax(qint64 max) override
    {
        // The max is clamped to 0..INT_MAX before the cast, so 5,000,000,000 becomes 2147483647
        // and -1 becomes 0 rather than wrapping.
        m_dlg.SetMax(static_cast<int>(qBound<qint64>(qint64(0), max, qint64(std::numeric_limits<int>::max()))));
    }
    void Show() override { m_dlg.Show(); }
    void StepIt() override { m_dlg.StepIt(false); }
    bool Canceled() const override { return m_dlg.Canceled(); }

private:
    TKvProgressDlg m_dlg;
};

} // namespace

std::unique_ptr<TWaitNotice> TDialogFeedback::ShowWait(const QString &msg)
{
    return std::make_unique<TWaitDlgNotice>(msg, m_waitLook);
}

std::unique_ptr<TProgressNotice> TDialogFeedback::CreateProgress()
{
    return std::make_unique<TProgressDlgNotice>();
}
