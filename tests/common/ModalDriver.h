#pragma once
// Drives the real modal windows the code under test opens, from the event loop that runs them:
// one watcher (WatchModals) that the one-shot answers and the session driver build on, and the
// small window helpers the GUI tests share.
#include "platform/WorkArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

inline QString WithoutMnemonic(QString text)
{
    return text.remove(u'&');
}

// What a watch saw. The watch ends by itself once it handled a window or ran out of time.
struct TModalWatch {
    bool handled = false;
    bool timedOut = false;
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

// Every 10 ms hands the active modal window to `act` until `act` returns true (it took care of
// the window) or `limitMs` passes (then `*timedOut`, when given, becomes true). A negative limit
// watches until stopped.
inline std::shared_ptr<TModalWatch> WatchModals(std::function<bool(QWidget *, TModalWatch &)> act, int limitMs = 10000,
                                                bool *timedOut = nullptr)
{
    auto watch = std::make_shared<TModalWatch>();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    const QDeadlineTimer deadline(limitMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && act(modal, *watch)) {
            watch->handled = true;
            watch->Stop();
        } else if (deadline.hasExpired()) {
            watch->timedOut = true;
            watch->Stop();
            if (timedOut)
                *timedOut = true;
        }
    });
    watch->timer = timer;
    timer->start();
    return watch;
}

// Runs `act` on the next modal window that comes up above the current one. When none comes up
// within the time limit, nothing is done and `*timedOut` (when given) becomes true.
inline std::shared_ptr<TModalWatch> OnNextModal(std::function<void(QWidget *)> act, bool *timedOut = nullptr,
                                                int limitMs = 5000)
{
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    return WatchModals(
        [=](QWidget *modal, TModalWatch &watch) {
            if (modal == before || !modal->isVisible())
                return false;
            // Stopped first: `act` may open the next window and watch for it.
            watch.Stop();
            act(modal);
            return true;
        },
        limitMs, timedOut);
}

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

// Records the next window and clicks one of its buttons.
inline void AnswerNextBox(TSeenBox *seen, const QString &caption, bool *timedOut = nullptr)
{
    OnNextModal(
        [=](QWidget *w) {
            *seen = Describe(w);
            ClickButton(w, caption);
        },
        timedOut);
}

// Answers the next message box that has a button with that caption ("Sim", "Não"); the watch
// tells whether it came and what it said.
inline std::shared_ptr<TModalWatch> AnswerNextBox(const QString &caption)
{
    return WatchModals([caption](QWidget *modal, TModalWatch &watch) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        for (QAbstractButton *b : box->buttons()) {
            if (WithoutMnemonic(b->text()) == caption) {
                watch.title = box->windowTitle();
                watch.text = box->text();
                b->click();
                return true;
            }
        }
        return false;
    });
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

// A widget's name for messages, "<nenhum>" for none.
inline QString Nome(QWidget *w)
{
    return w ? w->objectName() : QStringLiteral("<nenhum>");
}

// Deletes now the windows that deleteLater() left for the event loop.
inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows the window and waits until it is on screen (ShowActive: until it has the focus too).
inline bool ShowAndWait(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowExposed(w);
}

inline bool ShowActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

struct TSeenModal {
    QString title;
    QString text;
};

// How a save dialog came up.
struct TSeenSaveDialog {
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString defaultSuffix;
    QString startName; // the name the dialog starts from
    bool confirmsOverwrite = true;
};

// Closes the windows of class T a test left open.
template <class T>
void CloseWindows()
{
    // Deleting a form takes its popups along: hold the windows by guarded pointers.
    QList<QPointer<T>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<T *>(w))
            forms << f;
    qDeleteAll(forms);
    FlushDeletes();
}

// Enter where the focus is in the form: its default button is pressed as the user would press
// it, so any failure goes to the application's error display.
inline void PressEnter(QWidget *form)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && form->isAncestorOf(target) ? target : form, Qt::Key_Return);
}

// Plays the user through a whole task: answers every message box (recording what it said),
// fills in or cancels the folder dialog and the save dialog, records the wait and progress windows and can press
// Cancel in the progress window as soon as it comes up. Lives as long as the test needs it.
class TModalDriver : public QObject {
public:
    // Folder dialog: nullopt presses Cancel; a path is typed in and OK pressed.
    std::optional<QString> folder;
    // Save dialog: nullopt presses Cancel; a name is typed in and Save pressed.
    std::optional<QString> saveAs;
    // Save dialog: the type picked from its list before the name is typed (none: left as it opened).
    std::optional<QString> saveType;
    // Answer to "Deseja cancelar esta operação?" and the other questions.
    QString answer = QStringLiteral("Sim");
    // Presses Cancel in the first progress window that comes up.
    bool cancelProgress = false;

    QList<TSeenModal> boxes;
    QList<TSeenModal> folderDialogs; // title and prompt
    QStringList folderStartText;
    QList<TSeenSaveDialog> saveDialogs;
    QStringList progressCaptions;
    QStringList waitTexts;
    // The wait windows' message font and colour, in the order of waitTexts.
    QList<QFont> waitFonts;
    QList<QColor> waitColors;

    TModalDriver()
    {
        m_watch = WatchModals(
            [this](QWidget *modal, TModalWatch &) {
                Answer(modal);
                return false;
            },
            -1);
        qApp->installEventFilter(this);
    }
    ~TModalDriver() override
    {
        qApp->removeEventFilter(this);
        m_watch->Stop();
    }

    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TSeenModal &b : boxes)
            texts << b.text;
        return texts;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (!w->isWindow())
            return false;
        // A form may keep one dialog and show it again: that is a new question.
        m_handled.removeAll(w);
        if (w->findChild<QWidget *>(QStringLiteral("pbProgress"))) {
            if (auto *caption = w->findChild<QLabel *>(QStringLiteral("lblCaption")))
                progressCaptions << caption->text();
            if (cancelProgress && !m_cancelled) {
                m_cancelled = true;
                // Runs at the progress window's next step, i.e. after the first row.
                QPointer<QWidget> form(w);
                QTimer::singleShot(0, this, [form] {
                    if (form)
                        if (auto *b = form->findChild<QPushButton *>(QStringLiteral("btnCancel")))
                            b->click();
                });
            }
        } else if (auto *msg = w->findChild<QLabel *>(QStringLiteral("lblMsg"))) {
            waitTexts << msg->text();
            waitFonts << msg->font();
            waitColors << msg->palette().color(QPalette::WindowText);
        }
        return false;
    }

private:
    // Clicked from a fresh event: a click that opens another modal window must not run inside
    // the watch's timer slot, or the timer could not fire again to answer that window.
    void Click(QAbstractButton *button)
    {
        QPointer<QAbstractButton> b(button);
        QTimer::singleShot(0, this, [b] {
            if (b)
                b->click();
        });
    }

    void Answer(QWidget *modal)
    {
        // A dialog answered already can still be the top modal for a moment while it closes
        // (a slow machine sees it again after the box it raised is gone).
        if (!modal->isVisible() || m_handled.contains(modal))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_handled << modal;
            boxes << TSeenModal{box->windowTitle(), box->text()};
            QAbstractButton *chosen = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                const QString caption = WithoutMnemonic(b->text());
                if (caption == answer || caption == QLatin1String("OK"))
                    chosen = b;
            }
            if (!chosen && !box->buttons().isEmpty())
                chosen = box->buttons().first();
            if (chosen)
                Click(chosen);
            return;
        }
        if (auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("edtDir"))) {
            m_handled << modal;
            const auto *prompt = modal->findChild<QLabel *>(QStringLiteral("lblPrompt"));
            folderDialogs << TSeenModal{modal->windowTitle(), prompt ? prompt->text() : QString()};
            folderStartText << edit->text();
            if (folder) {
                edit->setText(*folder);
                Click(modal->findChild<QPushButton *>(QStringLiteral("btnOk")));
            } else {
                Click(modal->findChild<QPushButton *>(QStringLiteral("btnCancel")));
            }
        } else if (auto *dlg = qobject_cast<QFileDialog *>(modal)) {
            m_handled << modal;
            TSeenSaveDialog seen;
            seen.title = dlg->windowTitle();
            seen.filters = dlg->nameFilters();
            seen.selectedFilter = dlg->selectedNameFilter();
            seen.defaultSuffix = dlg->defaultSuffix();
            auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (edit)
                seen.startName = edit->text();
            seen.confirmsOverwrite = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
            saveDialogs << seen;
            QPointer<QFileDialog> d(dlg);
            const std::optional<QString> name = saveAs;
            const std::optional<QString> type = saveType;
            QTimer::singleShot(0, this, [d, name, type] {
                if (!d)
                    return;
                if (!name) {
                    d->reject();
                    return;
                }
                // Picked as a click in the list does it: the item activated.
                if (auto *types = type ? d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")) : nullptr) {
                    const int i = types->findText(*type);
                    types->setCurrentIndex(i);
                    emit types->activated(i);
                    emit types->textActivated(*type);
                }
                d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(*name);
                QMetaObject::invokeMethod(d, "accept");
            });
        }
    }

    std::shared_ptr<TModalWatch> m_watch;
    QList<QPointer<QWidget>> m_handled;
    bool m_cancelled = false;
};
