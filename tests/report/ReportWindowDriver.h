#pragma once
// Plays the user around the report window: answers every message box (recording what it said),
// answers the save dialog with a file name or Cancel (recording how it came up), and notes the
// wait window's texts.
#include "common/ModalDriver.h"
#include "report/uRelDemoBPe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

struct TSeenSaveDialog {
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString defaultSuffix;
    QString startName; // the name the dialog starts from
    bool confirmsOverwrite = true;
};

class TReportDriver : public QObject {
public:
    // Save dialog: nullopt presses Cancel; a name is typed in and Save pressed.
    std::optional<QString> saveAs;

    QStringList boxes;
    QList<TSeenSaveDialog> saveDialogs;
    QStringList waitTexts;

    TReportDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
        qApp->installEventFilter(this);
    }
    ~TReportDriver() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            if (auto *msg = watched->findChild<QLabel *>(QStringLiteral("lblMsg")))
                waitTexts << msg->text();
            // The form keeps one save dialog: shown again, it is a new question.
            if (watched == m_last)
                m_last = nullptr;
        }
        return false;
    }

private:
    void Later(std::function<void()> act)
    {
        // From a fresh event: an answer that opens another modal window must not run inside
        // this timer's slot, or the timer could not fire again to answer that window.
        QTimer::singleShot(0, this, std::move(act));
    }

    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_last = modal;
            boxes << box->text();
            QPointer<QAbstractButton> ok = box->buttons().value(0);
            Later([ok] {
                if (ok)
                    ok->click();
            });
        } else if (auto *dlg = qobject_cast<QFileDialog *>(modal)) {
            m_last = modal;
            TSeenSaveDialog seen;
            seen.title = dlg->windowTitle();
            seen.filters = dlg->nameFilters();
            seen.selectedFilter = dlg->selectedNameFilter();
            seen.defaultSuffix = dlg->defaultSuffix();
            if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                seen.startName = edit->text();
            seen.confirmsOverwrite = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
            saveDialogs << seen;
            QPointer<QFileDialog> d(dlg);
            const std::optional<QString> name = saveAs;
            Later([d, name] {
                if (!d)
                    return;
                if (!name) {
                    d->reject();
                    return;
                }
                d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(*name);
                QMetaObject::invokeMethod(d, "accept");
            });
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};

inline void CloseReportWindows()
{
    QList<QPointer<TFRelDemoBPe>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFRelDemoBPe *>(w))
            forms << f;
    qDeleteAll(forms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks a wizard button with the mouse, so a failure goes to the application's error display.
inline void Press(TFRelDemoBPe *f, TKvWizardButtonKind kind)
{
    QTest::mouseClick(f->Assistente->Button(kind), Qt::LeftButton);
}

// Enter where the focus is: the default button ("Avançar >" on the first page) is pressed as
// the user would press it, and the focus stays where the user left it.
inline void PressEnter(TFRelDemoBPe *form)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && form->isAncestorOf(target) ? target : form, Qt::Key_Return);
}

inline QString Nome(QWidget *w)
{
    return w ? w->objectName() : QStringLiteral("<nenhum>");
}
