#pragma once
// The settings dialog's tests share this: the dialog's helpers, a watchdog for stuck modal
// windows, and a base that gives each test a fresh INI file.
#include "app/Principal.h"
#include "app/Startup.h"
#include "common/ModalDriver.h"
#include "common/TestDbEnv.h"
#include "config/ConfigLocal.h"
#include "config/uBancoDadosDlg.h"
#include "controls/DialogFeedback.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvEdit.h"
#include "controls/KvPassEdit.h"
#include "controls/KvStdCtrls.h"
#include "controls/Messages.h"
#include "data/DataModule.h"
#include "db/KvZConnection.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace testdb;

namespace settingsfx {

// A local port nobody listens on: connecting is refused at once.
constexpr int kClosedPort = 1;

struct TSettings {
    QString host, name, user, password;
    int port = 0;
};

inline TSettings Good()
{
    const TDbEnv e = Env();
    return {e.host, e.name, e.user, e.password, e.port};
}

// What the client library answers for these settings: empty when they connect.
inline QString DirectError(const TSettings &s)
{
    TKvZConnection c;
    c.SetHostName(s.host);
    c.SetDatabase(s.name);
    c.SetPort(s.port);
    c.SetUser(s.user);
    c.SetPassword(s.password);
    try {
        c.Connect();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// The error box's text for a failure message.
inline QString ErrorBoxText(const QString &message)
{
    return BoxText(ErrorDisplayText(message));
}

inline void Fill(TFBancoDadosDlg *dlg, const TSettings &s)
{
    dlg->edtSQLServidor->SetAsString(s.host);
    dlg->edtSQLBanco->SetAsString(s.name);
    dlg->edtSQLPorta->SetAsString(s.port ? QString::number(s.port) : QString());
    dlg->edtSQLUsuario->SetAsString(s.user);
    dlg->edtSQLSenha->SetPassword(s.password);
}

inline void StoreForUser(const TSettings &s)
{
    TConfigLocal &cfg = ConfigLocal();
    cfg.SetSQLServidor(s.host);
    cfg.SetSQLBanco(s.name);
    cfg.SetSQLPorta(s.port);
    cfg.SetSQLUsuario(s.user);
    cfg.SetSQLSenha(s.password);
}

inline QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a test saw of the dialog while it was up.
struct TDialogSeen {
    bool seen = false;
    QPointer<TFBancoDadosDlg> dlg;
    QString servidor, banco, porta, usuario, senha, monitor, layout;
    int layoutIndex = -2;
};

inline void ReadFields(TFBancoDadosDlg *dlg, TDialogSeen &seen)
{
    seen.seen = true;
    seen.dlg = dlg;
    seen.servidor = dlg->edtSQLServidor->AsString();
    seen.banco = dlg->edtSQLBanco->AsString();
    seen.porta = dlg->edtSQLPorta->AsString();
    seen.usuario = dlg->edtSQLUsuario->AsString();
    seen.senha = dlg->edtSQLSenha->Password();
    seen.monitor = dlg->edtSQLMonitor->AsString();
    seen.layout = dlg->cbSQLLayout->Text();
    seen.layoutIndex = dlg->cbSQLLayout->ItemIndex();
}

// Runs `act` on the settings dialog when it comes up; anything else that comes up is closed.
// The action must end by closing the dialog (or leave it to the caller's next watcher).
inline void OnDialog(std::function<void(TFBancoDadosDlg *)> act)
{
    OnNextModal([act](QWidget *w) {
        if (auto *dlg = qobject_cast<TFBancoDadosDlg *>(w))
            act(dlg);
        else
            w->close();
    });
}

// Clicks the dialog's button with that caption and records the box it brings up (if any).
inline void ClickAndAnswer(QAbstractButton *button, TSeenBox *box)
{
    AnswerNextBox(box, QStringLiteral("OK"));
    QTest::mouseClick(button, Qt::LeftButton);
}

inline QPushButton *OkButton(TFBancoDadosDlg *dlg)
{
    return dlg->Assistente->Button(bkFinish);
}
inline QPushButton *CancelButton(TFBancoDadosDlg *dlg)
{
    return dlg->Assistente->Button(bkCancel);
}

// Closes a modal window left up after a failed test, so the run goes on. Only a window that was
// already on top at the previous tick is stuck: a test that merely runs long on a loaded machine
// keeps its dialogs.
class TWatchdog : public QObject {
public:
    explicit TWatchdog(int ms)
    {
        m_timer.setInterval(ms);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (w == nullptr || w != m_seen) {
                m_seen = w;
                return;
            }
            qWarning("watchdog: closing %s", qPrintable(w->windowTitle()));
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->reject();
            else
                w->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_seen;
};

} // namespace settingsfx

using namespace settingsfx;

class TSettingsTestBase : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir m_dir;
    QString m_ini;
    int m_count = 0;
    std::unique_ptr<TWatchdog> m_watchdog;
    TDialogFeedback m_feedback;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SetUserFeedback(&m_feedback);
    }

    void init()
    {
        m_ini = m_dir.filePath(QStringLiteral("Tarpon%1.ini").arg(++m_count));
        ConfigLocalInit(m_ini);
        m_watchdog = std::make_unique<TWatchdog>(10000);
    }

    void cleanup()
    {
        m_watchdog.reset();
        DMRelease();
        ConfigLocalRelease();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase() { SetUserFeedback(nullptr); }
};
