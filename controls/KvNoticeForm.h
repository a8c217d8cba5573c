#pragma once
// The window of the wait and progress dialogs: modeless for the caller, modal for the user.
// While it is up every other window is disabled; it closes only through its owner's Close or a
// confirmed cancel, never through the system's close command.
#include "controls/KvWindowList.h"

#include <QWidget>
#include <functional>

class TKvNoticeForm final : public QWidget {
    Q_OBJECT
public:
    enum class TResult { None, OK, Cancel };

    TKvNoticeForm();

    // Closes the window with the result, when it is showing; returns whether it closed.
    bool CloseWith(TResult result);
    // Shows the window (modeless) with no result yet.
    void ShowModeless();
    // Centres the window on the screen by its outer size.
    void CentreOnScreen();
    // The outer size less the client size (the title bar and borders, once known).
    QSize FrameExtra() const;

    // Called when the window closed; `canceled` is true when it closed with TResult::Cancel.
    std::function<void(bool canceled)> OnClosed;
    // Esc reaches here even when a control has the focus.
    std::function<void()> OnEscape;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TResult m_result = TResult::None;
    TKvWindowList m_disabled;
};
