#pragma once
// A shown, active window to put controls on, and a catcher for the errors the controls report
// while the focus moves.
#include "controls/KvEditError.h"
#include "controls/KvFont.h"
#include "util/Exceptions.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>
#include <QTest>
#include <QWidget>

class KvTestForm : public QWidget {
public:
    KvTestForm()
    {
        setFont(KvFormFont());
        resize(420, 300);
    }
    // Shows the window and waits until it is the active one.
    bool ShowActive()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};

class KvErrorCatcher {
public:
    KvErrorCatcher()
    {
        m_previous = SetKvErrorHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception &ex) {
                Errors << ex.Message();
            } catch (const std::exception &ex) {
                Errors << QString::fromUtf8(ex.what());
            }
        });
    }
    ~KvErrorCatcher() { SetKvErrorHandler(m_previous); }
    QStringList Errors;

private:
    TKvErrorHandler m_previous;
};

inline void UseBrazilianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}
