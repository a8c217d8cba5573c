#pragma once
// Drives the real modal windows a test opens: a timer watches for the next modal window and
// hands it to an action (answer a box, read a dialog and close it).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

struct TModalSeen {
    bool handled = false;
    QString title;
    QString text;
    QPointer<QTimer> timer;
    // Stops watching (for a window that was expected not to appear).
    void Stop()
    {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
};

// Calls action with the active modal window until it returns true (it should close the window).
inline std::shared_ptr<TModalSeen> OnNextModal(std::function<bool(QWidget *, TModalSeen &)> action,
                                               int timeoutMs = 10000)
{
    auto seen = std::make_shared<TModalSeen>();
    auto *timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, action, elapsed, timeoutMs] {
        *elapsed += 10;
        QWidget *modal = QApplication::activeModalWidget();
        if ((modal && action(modal, *seen)) || *elapsed > timeoutMs) {
            seen->handled = seen->handled || (modal != nullptr && *elapsed <= timeoutMs);
            timer->stop();
            timer->deleteLater();
        }
    });
    seen->timer = timer;
    timer->start();
    return seen;
}

inline QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Answers the next message box by clicking the button with that caption ("Sim", "Não").
inline std::shared_ptr<TModalSeen> AnswerNextBox(const QString &button)
{
    return OnNextModal([button](QWidget *modal, TModalSeen &seen) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        for (QAbstractButton *b : box->buttons()) {
            if (WithoutMnemonic(b->text()) == button) {
                seen.title = box->windowTitle();
                seen.text = box->text();
                b->click();
                return true;
            }
        }
        return false;
    });
}
