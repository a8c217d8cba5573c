#pragma once
// A small "please wait" window for long synchronous work on the user-interface thread. It sizes
// itself to its message and centres itself on the screen; the other windows are disabled while
// it is up. It repaints and reacts to its cancel button only when the caller calls Update.
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TKvNoticeForm;
class TKvWaitDlg;

// Called after a cancel was asked (and confirmed); the handler may change the decision.
using TKvWaitCancelEvent = std::function<void(TKvWaitDlg *sender, bool &cancel)>;

class TKvWaitDlg final : public QObject {
    Q_OBJECT
public:
    TKvWaitDlg();
    ~TKvWaitDlg() override; // closes a showing window first

    // Canceled := false, lays out, shows (modeless) when hidden, then Update(false).
    void Show();
    void Show(const QString &msg);
    // The pattern formatted with FormatPattern ("%s", "%d", "%%").
    void Show(const QString &msg, const QStringList &args);
    void Show(const QString &title, const QString &msg);
    // Processes pending events once; after a cancel and with allowAbort, raises the silent abort.
    void Update(bool allowAbort = false);
    // Closes the window, not as a cancel; nothing when it is not showing.
    void Close();

    const QString &Msg() const { return m_msg; }
    void SetMsg(const QString &msg); // a new text lays the window out again; "\r" breaks the line
    QString Title() const;
    void SetTitle(const QString &title);
    QFont Font() const;
    void SetFont(const QFont &font); // any font change lays the window out again
    bool ShowCancel() const { return m_showCancel; }
    void SetShowCancel(bool show);
    bool ConfirmCancel() const { return m_confirmCancel; }
    void SetConfirmCancel(bool confirm) { m_confirmCancel = confirm; }
    const TKvWaitCancelEvent &OnCancel() const { return m_onCancel; }
    void SetOnCancel(TKvWaitCancelEvent handler) { m_onCancel = std::move(handler); }

    bool Canceled() const { return m_canceled; }
    bool Visible() const;
    void SetVisible(bool visible); // true: Show; false: Close

    // The window itself (its message label is "lblMsg", its button "btnCancel").
    QWidget *Form() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateLayout();
    void CancelClick();

    std::unique_ptr<TKvNoticeForm> m_form;
    QLabel *m_label = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QString m_msg;
    bool m_canceled = false;
    bool m_showCancel = false;
    bool m_confirmCancel = true;
    bool m_ready = false;
    TKvWaitCancelEvent m_onCancel;
};
