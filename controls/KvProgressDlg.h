#pragma once
// A fixed-width window with a caption, the elapsed time, the percentage done, a progress bar and
// a cancel button, for a caller that walks a known number of items on the user-interface thread.
// The other windows are disabled while it is up; it reacts to the user only inside StepIt,
// Update and Close.
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class TKvNoticeForm;
class TKvProgressDlg;

using TKvCancelEvent = std::function<void(TKvProgressDlg *sender, bool &canCancel)>;
// A millisecond counter that may wrap around at 2^32.
using TKvTickSource = std::function<quint32()>;

class TKvProgressDlg final : public QObject {
    Q_OBJECT
public:
    TKvProgressDlg();
    ~TKvProgressDlg() override; // closes a showing window first

    // When hidden: records the start tick, Canceled := false, shows the window (modeless).
    // The bar's position is kept.
    void Show();
    // Advances the bar by Step (held within Min..Max), refreshes the texts, then Update.
    void StepIt(bool allowAbort = false);
    // Processes pending events once; after a cancel and with allowAbort, raises the silent abort.
    void Update(bool allowAbort = false);
    // When showing: closes the window (not as a cancel) and processes pending events once.
    void Close();

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QString Title() const;
    void SetTitle(const QString &title);
    bool ShowCancel() const { return m_showCancel; }
    void SetShowCancel(bool show);
    bool ShowElapsedTime() const { return m_showElapsedTime; }
    void SetShowElapsedTime(bool show);
    bool ShowPercent() const { return m_showPercent; }
    void SetShowPercent(bool show);
    int Width() const { return m_width; } // the window's outer width
    void SetWidth(int width);
    int Min() const;
    void SetMin(int min);
    int Max() const;
    void SetMax(int max);
    int Step() const { return m_step; }
    void SetStep(int step) { m_step = step; }
    int Position() const;
    bool Smooth() const { return m_smooth; }
    void SetSmooth(bool smooth) { m_smooth = smooth; }
    bool ConfirmCancel() const { return m_confirmCancel; }
    void SetConfirmCancel(bool confirm) { m_confirmCancel = confirm; }
    int LabelSpace() const { return m_labelSpace; } // gap below each label
    void SetLabelSpace(int space) { m_labelSpace = space; }
    int Space() const { return m_space; } // outer margin and gap around bar and button
    void SetSpace(int space) { m_space = space; }
    const TKvCancelEvent &OnCancel() const { return m_onCancel; }
    void SetOnCancel(TKvCancelEvent handler) { m_onCancel = std::move(handler); }

    bool Canceled() const { return m_canceled; }
    bool Visible() const;

    // The clock of the elapsed time; the system's monotonic milliseconds unless replaced.
    void SetTickSource(TKvTickSource source);

    // "Tempo decorrido: hh:mm:ss" for the milliseconds (hours beyond 99 keep all their digits).
    static QString ElapsedText(quint32 ms);
    // "n% concluído." for the position over the maximum, 0 when the maximum is 0.
    static QString PercentText(int position, int max);

    // The window ("lblCaption", "lblElapsed", "lblPercent", "pbProgress", "btnCancel").
    QWidget *Form() const;

private:
    void UpdateLayout();
    void RefreshTexts();
    void CancelClick();

    std::unique_ptr<TKvNoticeForm> m_form;
    QPushButton *m_btnCancel = nullptr;
    QLabel *m_lblCaption = nullptr;
    QLabel *m_lblElapsed = nullptr;
    QLabel *m_lblPercent = nullptr;
    QProgressBar *m_bar = nullptr;
    TKvTickSource m_tick;
    quint32 m_startTick = 0;
    QString m_caption;
    bool m_canceled = false;
    bool m_confirmCancel = true;
    bool m_showCancel = true;
    bool m_showElapsedTime = true;
    bool m_showPercent = true;
    bool m_smooth = false;
    int m_labelSpace = 5;
    int m_space = 10;
    int m_step = 1;
    int m_width = 450;
    TKvCancelEvent m_onCancel;
};
