#pragma once
// The windows a wait or progress window disables while it is up, so the user cannot start a
// second operation through them; they are enabled again when the list is released.
#include <QList>
#include <QPointer>
#include <QWidget>

class TKvWindowList {
public:
    TKvWindowList() = default;
    ~TKvWindowList() { EnableAll(); }
    TKvWindowList(const TKvWindowList &) = delete;
    TKvWindowList &operator=(const TKvWindowList &) = delete;

    // Disables every visible, enabled top-level window except `except` and remembers them.
    void DisableOthers(const QWidget *except);
    // Enables the remembered windows that still exist and forgets them.
    void EnableAll();
    bool IsEmpty() const { return m_windows.isEmpty(); }

    // True while windows are being disabled or enabled again: Qt moves the focus then, which
    // is no exit the user made, so the fields run no exit handler nor validation.
    static bool Switching();

private:
    struct TDisabled {
        QPointer<QWidget> Window;
        QPointer<QWidget> Focus; // where the focus was, to give it back
    };
    QList<TDisabled> m_windows;
};
