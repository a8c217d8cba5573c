#pragma once
// Plays the user around the export window: answers every message box (recording what it said),
// fills in or cancels the folder dialog, and can press Cancel in the progress window as soon as
// it comes up.
#include "export/BPeGerarXML.h"

#include "controls/KvComboBox.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

struct TSeenModal {
    QString title;
    QString text;
};

class TModalDriver : public QObject {
public:
    // Folder dialog: nullopt presses Cancel; a path is typed in and OK pressed.
    std::optional<QString> folder;
    // Answer to "Deseja cancelar esta operação?" and the other questions.
    QString answer = QStringLiteral("Sim");
    // Presses Cancel in the first progress window that comes up.
    bool cancelProgress = false;

    QList<TSeenModal> boxes;
    QList<TSeenModal> folderDialogs; // title and prompt
    QStringList folderStartText;
    QStringList progressCaptions;
    QStringList waitTexts;

    TModalDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
        qApp->installEventFilter(this);
    }
    ~TModalDriver() override { qApp->removeEventFilter(this); }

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
        }
        return false;
    }

private:
    // Clicked from a fresh event: a click that opens another modal window must not run inside
    // this timer's slot, or the timer could not fire again to answer that window.
    void Click(QAbstractButton *button)
    {
        QPointer<QAbstractButton> b(button);
        QTimer::singleShot(0, this, [b] {
            if (b)
                b->click();
        });
    }

    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_last = modal;
            boxes << TSeenModal{box->windowTitle(), box->text()};
            QAbstractButton *chosen = nullptr;
            for (QAbstractButton *b : box->buttons()) {
                const QString caption = b->text().remove(u'&');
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
            m_last = modal;
            const auto *prompt = modal->findChild<QLabel *>(QStringLiteral("lblPrompt"));
            folderDialogs << TSeenModal{modal->windowTitle(), prompt ? prompt->text() : QString()};
            folderStartText << edit->text();
            if (folder) {
                edit->setText(*folder);
                Click(modal->findChild<QPushButton *>(QStringLiteral("btnOk")));
            } else {
                Click(modal->findChild<QPushButton *>(QStringLiteral("btnCancel")));
            }
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    bool m_cancelled = false;
};

inline bool ShowActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Closes the export windows a test left open.
inline void CloseExportWindows()
{
    // Deleting a form takes its popups along: hold the windows by guarded pointers.
    QList<QPointer<TFBPeGerarXML>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFBPeGerarXML *>(w))
            forms << f;
    qDeleteAll(forms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Enter in the window: the default button, "&Gerar", is pressed as the user would press it,
// so any failure goes to the application's error display.
inline void PressGerar(TFBPeGerarXML *form)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && form->isAncestorOf(target) ? target : form, Qt::Key_Return);
}
