#pragma once
// Answers the modal windows the code under test opens, from the event loop that runs them.
#include "platform/WorkArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

// Runs `act` on the next modal window that comes up above the current one. When none comes up
// within the time limit, nothing is done and `*timedOut` (when given) becomes true.
inline void OnNextModal(std::function<void(QWidget *)> act, bool *timedOut = nullptr, int limitMs = 5000)
{
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    const QDeadlineTimer deadline(limitMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (timedOut)
                *timedOut = true;
        }
    });
    timer->start();
}

inline QString WithoutMnemonic(QString text) { return text.remove(u'&'); }

// Clicks the window's button whose caption (without "&") is `caption`; false when absent.
inline bool ClickButton(QWidget *window, const QString &caption)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (WithoutMnemonic(button->text()) == caption && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}

// What a message box showed.
struct TSeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QRect geometry;
};

inline TSeenBox Describe(QWidget *window)
{
    TSeenBox seen;
    seen.seen = true;
    seen.title = window->windowTitle();
    seen.geometry = window->frameGeometry();
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << WithoutMnemonic(b->text());
    }
    return seen;
}

// Records the next box and clicks one of its buttons.
inline void AnswerNextBox(TSeenBox *seen, const QString &caption, bool *timedOut = nullptr)
{
    OnNextModal(
        [=](QWidget *w) {
            *seen = Describe(w);
            ClickButton(w, caption);
        },
        timedOut);
}

// Checks that a window's outer rectangle is centred on the screen.
inline void VerifyCentred(const QRect &outer)
{
    const QRect screen = ScreenRect();
    QCOMPARE(outer.x(), (screen.width() - outer.width()) / 2);
    QCOMPARE(outer.y(), (screen.height() - outer.height()) / 2);
}

// Saves a picture of the widget when TARPON_GRAB_DIR names a folder, to look at by eye.
inline void GrabTo(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("TARPON_GRAB_DIR");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}
