// The database settings dialog and the start-up connection loop, with real widgets (offscreen)
// against the sandbox server.
#include "app/Principal.h"
#include "app/Startup.h"
#include "common/TestDbEnv.h"
#include "config/ConfigLocal.h"
#include "config/uBancoDadosDlg.h"
#include "controls/DialogFeedback.h"
#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvEdit.h"
#include "controls/KvPassEdit.h"
#include "controls/KvStdCtrls.h"
#include "data/DataModule.h"
#include "db/KvZConnection.h"
#include "common/ModalDriver.h"
#include "platform/IniFile.h"
#include "util/ErrorDisplay.h"
#include "util/Messages.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace testdb;

namespace {

// A local port nobody listens on: connecting is refused at once.
constexpr int kClosedPort = 1;

struct TSettings {
    QString host, name, user, password;
    int port = 0;
};

TSettings Good()
{
    const TDbEnv e = Env();
    return {e.host, e.name, e.user, e.password, e.port};
}

// What the client library answers for these settings: empty when they connect.
QString DirectError(const TSettings &s)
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
QString ErrorBoxText(const QString &message)
{
    return BoxText(ErrorDisplayText(message));
}

void Fill(TFBancoDadosDlg *dlg, const TSettings &s)
{
    dlg->edtSQLServidor->SetAsString(s.host);
    dlg->edtSQLBanco->SetAsString(s.name);
    dlg->edtSQLPorta->SetAsString(s.port ? QString::number(s.port) : QString());
    dlg->edtSQLUsuario->SetAsString(s.user);
    dlg->edtSQLSenha->SetPassword(s.password);
}

void StoreForUser(const TSettings &s)
{
    TConfigLocal &cfg = ConfigLocal();
    cfg.SetSQLServidor(s.host);
    cfg.SetSQLBanco(s.name);
    cfg.SetSQLPorta(s.port);
    cfg.SetSQLUsuario(s.user);
    cfg.SetSQLSenha(s.password);
}

QByteArray FileBytes(const QString &path)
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

void ReadFields(TFBancoDadosDlg *dlg, TDialogSeen &seen)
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
void OnDialog(std::function<void(TFBancoDadosDlg *)> act)
{
    OnNextModal([act](QWidget *w) {
        if (auto *dlg = qobject_cast<TFBancoDadosDlg *>(w))
            act(dlg);
        else
            w->close();
    });
}

// Clicks the dialog's button with that caption and records the box it brings up (if any).
void ClickAndAnswer(QAbstractButton *button, TSeenBox *box)
{
    AnswerNextBox(box, QStringLiteral("OK"));
    QTest::mouseClick(button, Qt::LeftButton);
}

QPushButton *OkButton(TFBancoDadosDlg *dlg) { return dlg->Assistente->Button(bkFinish); }
QPushButton *CancelButton(TFBancoDadosDlg *dlg) { return dlg->Assistente->Button(bkCancel); }

// Closes whatever modal window is left up after a failed test, so the run goes on.
class TWatchdog : public QObject {
public:
    explicit TWatchdog(int ms)
    {
        m_timer.setInterval(ms);
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                qWarning("watchdog: closing %s", qPrintable(w->windowTitle()));
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    box->reject();
                else
                    w->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ini;
    int m_count = 0;
    std::unique_ptr<TWatchdog> m_watchdog;
    TDialogFeedback m_feedback;

    void NeedDb()
    {
        if (!Env().ok)
            QSKIP("TARPON_TEST_DB_* not set: run under scripts/test or with a sandbox");
    }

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

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("servidor") << "edtSQLServidor" << QRect(15, 85, 130, 21) << "Servidor";
        QTest::newRow("banco") << "edtSQLBanco" << QRect(155, 85, 130, 21) << "Banco de dados";
        QTest::newRow("porta") << "edtSQLPorta" << QRect(295, 85, 80, 21) << "Porta";
        QTest::newRow("usuario") << "edtSQLUsuario" << QRect(15, 135, 130, 21) << "Usuário";
        QTest::newRow("senha") << "edtSQLSenha" << QRect(155, 135, 130, 21) << "Senha";
        QTest::newRow("testar") << "btnSQLTestar" << QRect(295, 133, 80, 25) << "Testar";
        QTest::newRow("monitor") << "edtSQLMonitor" << QRect(15, 185, 361, 21) << "Salvar comandos em";
        QTest::newRow("padrao") << "btnSQLDefinirComoPadrao" << QRect(245, 230, 130, 25) << "Definir como padrão";
        QTest::newRow("layout") << "cbSQLLayout" << QRect(15, 232, 145, 21) << "Layout de gravação";
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);

        QPointer<TFBancoDadosDlg> dlg = new TFBancoDadosDlg;
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        GrabTo(dlg, QStringLiteral("settings_dialog"));

        QCOMPARE(dlg->windowTitle(), QStringLiteral("Configuração do banco de dados"));
        QCOMPARE(dlg->size(), QSize(388, 312));
        QCOMPARE(dlg->BorderStyle(), bsDialog);
        QVERIFY(dlg->Mapa->isHidden());
        QCOMPARE(dlg->Mapa->width(), 130);
        QCOMPARE(dlg->pagMestre->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(dlg->pagMestre->Title(), QStringLiteral("MySQL"));
        QCOMPARE(dlg->pagMestre->Subtitle(), QStringLiteral("Configuração do banco de dados MySQL principal."));
        for (int k = 0; k < KvWizardButtonCount; ++k)
            QCOMPARE(dlg->Assistente->IsButtonVisible(TKvWizardButtonKind(k)), k == bkFinish || k == bkCancel);
        QCOMPARE(OkButton(dlg)->text(), QStringLiteral("Ok"));
        QCOMPARE(CancelButton(dlg)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(dlg->Assistente->DefaultButtonKind(), int(bkFinish));
        QCOMPARE(dlg->focusWidget(), dlg->edtSQLServidor);

        auto *control = dlg->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), dlg->pagMestre);
        QCOMPARE(control->geometry(), geometry);
        if (auto *button = qobject_cast<TKvBitBtn *>(control)) {
            QCOMPARE(button->text(), caption);
        } else {
            auto *labelled = dynamic_cast<TKvLabelled *>(control);
            QVERIFY(labelled);
            QCOMPARE(labelled->LabelCaption(), caption);
            QCOMPARE(labelled->LabelPos(), poTopLeft);
            QCOMPARE(labelled->LabelFont().pixelSize(), 11);
            const QRect label = labelled->Label()->geometry();
            QVERIFY(labelled->Label()->isVisible());
            QCOMPARE(label.left(), geometry.left());
            QCOMPARE(label.top() + label.height() + 3, geometry.top());
        }

        // Tab order: the nine controls in their order.
        const QStringList order = {"edtSQLServidor", "edtSQLBanco",   "edtSQLPorta",
                                   "edtSQLUsuario",  "edtSQLSenha",   "btnSQLTestar",
                                   "edtSQLMonitor",  "btnSQLDefinirComoPadrao", "cbSQLLayout"};
        QStringList seen;
        QWidget *w = dlg->edtSQLServidor;
        do {
            if (order.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus))
                seen << w->objectName();
            w = w->nextInFocusChain();
        } while (w && w != dlg->edtSQLServidor);
        QCOMPARE(seen, order);

        QCOMPARE(dlg->edtSQLPorta->DataType(), dtInteger);
        QCOMPARE(dlg->edtSQLPorta->Alignment(), taRightJustify);
        QCOMPARE(dlg->edtSQLSenha->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->cbSQLLayout->Items(), QStringList({"Domínio", "Talvik"}));
        QCOMPARE(dlg->cbSQLLayout->Style(), csDropDownList);
        QVERIFY(!dlg->btnSQLTestar->icon().isNull());
        QCOMPARE(dlg->edtSQLMonitor->ButtonNumGlyphs(), 2);
        QVERIFY(dlg->edtSQLMonitor->ButtonVisible());
        dlg->close();
    }

    // The fields show the effective values of the configuration.
    void loadsValues_data()
    {
        QTest::addColumn<bool>("padraoOnly");
        QTest::addColumn<QString>("storedLayout");
        QTest::addColumn<int>("layoutIndex");
        QTest::newRow("usuario, talvik minusculo") << false << "talvik" << 1;
        QTest::newRow("usuario, Dominio") << false << "DOMÍNIO" << 0;
        QTest::newRow("padrao, layout desconhecido") << true << "Outro" << -1;
        QTest::newRow("nada gravado") << false << "" << -1;
    }

    void loadsValues()
    {
        QFETCH(bool, padraoOnly);
        QFETCH(QString, storedLayout);
        QFETCH(int, layoutIndex);

        const bool nothing = !padraoOnly && storedLayout.isEmpty();
        const TSettings s{"db.exemplo", "bpe", "operador", "s3nh@é", 3307};
        TConfigLocal &cfg = ConfigLocal();
        if (padraoOnly) {
            cfg.SetSQLServidorPadrao(s.host);
            cfg.SetSQLBancoPadrao(s.name);
            cfg.SetSQLPortaPadrao(s.port);
            cfg.SetSQLUsuarioPadrao(s.user);
            cfg.SetSQLSenhaPadrao(s.password);
        } else if (!nothing) {
            StoreForUser(s);
            cfg.SetSQLMonitor(QStringLiteral("/tmp/comandos.txt"));
        }
        if (!storedLayout.isEmpty())
            cfg.SetSQLLayoutPadrao(storedLayout);

        TDialogSeen seen;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            ReadFields(dlg, seen);
            GrabTo(dlg, QStringLiteral("settings_dialog_loaded"));
            CancelButton(dlg)->click();
        });
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(seen.seen);
        QVERIFY(seen.dlg.isNull());
        if (nothing) {
            QCOMPARE(seen.servidor, QString());
            QCOMPARE(seen.porta, QStringLiteral("0"));
            QCOMPARE(seen.senha, QString());
        } else {
            QCOMPARE(seen.servidor, s.host);
            QCOMPARE(seen.banco, s.name);
            QCOMPARE(seen.porta, QStringLiteral("3307"));
            QCOMPARE(seen.usuario, s.user);
            QCOMPARE(seen.senha, s.password);
            QCOMPARE(seen.monitor, padraoOnly ? QString() : QStringLiteral("/tmp/comandos.txt"));
        }
        QCOMPARE(seen.layoutIndex, layoutIndex);
        QCOMPARE(seen.layout, layoutIndex == 1 ? QStringLiteral("Talvik")
                              : layoutIndex == 0 ? QStringLiteral("Domínio") : QString());
    }

    // "Testar" reports success or the server's own error, and stores nothing.
    void testar_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("ok") << "";
        QTest::newRow("senha errada") << "senha";
        QTest::newRow("usuario desconhecido") << "usuario";
        QTest::newRow("banco inexistente") << "banco";
        QTest::newRow("porta fechada") << "porta";
        QTest::newRow("porta vazia") << "porta vazia";
    }

    void testar()
    {
        NeedDb();
        QFETCH(QString, change);
        TSettings s = Good();
        if (change == "senha")
            s.password += "x";
        else if (change == "usuario")
            s.user = "tarpon_ninguem";
        else if (change == "banco")
            s.name = "tarpon_nao_existe";
        else if (change == "porta")
            s.port = kClosedPort;
        else if (change == "porta vazia")
            s.port = 0;
        const QString expected = DirectError(s);
        QCOMPARE(expected.isEmpty(), change.isEmpty());
        ConfigLocal().SetSQLLayoutPadrao(QStringLiteral("Talvik"));
        const QByteArray before = FileBytes(m_ini);

        TSeenBox box;
        bool stillOpen = false;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, s);
            ClickAndAnswer(dlg->btnSQLTestar, &box);
            stillOpen = dlg->isVisible();
            CancelButton(dlg)->click();
        });
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(box.seen);
        QVERIFY(stillOpen);
        if (expected.isEmpty()) {
            QCOMPARE(box.text, QStringLiteral("Conexão realizada com sucesso!"));
            QCOMPARE(box.icon, QMessageBox::Information);
        } else {
            QCOMPARE(box.text, ErrorBoxText(expected));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.title, QStringLiteral("Tarpon"));
        }
        QCOMPARE(FileBytes(m_ini), before);
    }

    // OK tests, stores the user's values (password in hexadecimal), the log file and the
    // layout, and warns about the next start.
    void okSaves_data()
    {
        QTest::addColumn<QString>("storedLayout");
        QTest::addColumn<int>("chosenIndex"); // -2: left as loaded
        QTest::addColumn<QString>("savedLayout");
        QTest::addColumn<bool>("viaEnter");
        QTest::newRow("talvik minusculo, Enter") << "talvik" << -2 << "Talvik" << true;
        QTest::newRow("Dominio escolhido") << "" << 0 << "Domínio" << false;
        QTest::newRow("nenhum") << "Talvik" << -1 << "" << false;
    }

    void okSaves()
    {
        NeedDb();
        QFETCH(QString, storedLayout);
        QFETCH(int, chosenIndex);
        QFETCH(QString, savedLayout);
        QFETCH(bool, viaEnter);
        TConfigLocal &cfg = ConfigLocal();
        cfg.SetSQLLayoutPadrao(storedLayout);
        StoreForUser({"antigo", "antigo", "antigo", "antigo", 1234});
        const TSettings s = Good();
        const QString monitor = m_dir.filePath(QStringLiteral("comandos.txt"));

        TSeenBox box;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, s);
            dlg->edtSQLMonitor->SetAsString(monitor);
            if (chosenIndex != -2)
                dlg->cbSQLLayout->SetItemIndex(chosenIndex);
            if (viaEnter) {
                AnswerNextBox(&box, QStringLiteral("OK"));
                QTest::keyClick(dlg->edtSQLPorta, Qt::Key_Return);
            } else {
                ClickAndAnswer(OkButton(dlg), &box);
            }
        });
        QVERIFY(ConfigurarBancoDados());
        QVERIFY(box.seen);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, BoxText(TFBancoDadosDlg::AvisoProximaVez()));
        QCOMPARE(box.text, QStringLiteral("Esta alteração terá efeito a partir da próxima vez\n"
                                          "em que este programa for iniciado."));

        QCOMPARE(cfg.SQLServidor(), s.host);
        QCOMPARE(cfg.SQLBanco(), s.name);
        QCOMPARE(cfg.SQLPorta(), s.port);
        QCOMPARE(cfg.SQLUsuario(), s.user);
        QCOMPARE(cfg.SQLSenha(), s.password);
        QCOMPARE(cfg.SQLMonitor(), monitor);
        QCOMPARE(cfg.SQLLayoutPadrao(), savedLayout);
        const TIniFile ini(m_ini);
        QCOMPARE(ini.ReadString(cfg.SectionName(), "SQLSenha"), PasswordHex(s.password));
        // OK writes no defaults besides the layout.
        QVERIFY(!ini.ValueExists("ConfigPadrao", "SQLServidorPadrao"));
        QVERIFY(!ini.ValueExists("ConfigPadrao", "SQLSenhaPadrao"));
    }

    // "Ok" and "Definir como padrão" with settings that do not connect: the server's error,
    // nothing stored, the dialog stays open with the user's entries.
    void refusesFailingSettings_data()
    {
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("Ok") << true;
        QTest::newRow("Definir como padrao") << false;
    }

    void refusesFailingSettings()
    {
        NeedDb();
        QFETCH(bool, viaOk);
        StoreForUser(Good());
        ConfigLocal().SetSQLLayoutPadrao(QStringLiteral("Talvik"));
        const QByteArray before = FileBytes(m_ini);
        TSettings bad = Good();
        bad.password = QStringLiteral("errada");
        const QString expected = DirectError(bad);
        QVERIFY(!expected.isEmpty());

        TSeenBox box;
        bool stillOpen = false;
        QString senhaAfter;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, bad);
            dlg->cbSQLLayout->SetItemIndex(0);
            ClickAndAnswer(viaOk ? static_cast<QAbstractButton *>(OkButton(dlg)) : dlg->btnSQLDefinirComoPadrao,
                           &box);
            stillOpen = dlg->isVisible();
            senhaAfter = dlg->edtSQLSenha->Password();
            CancelButton(dlg)->click();
        });
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(stillOpen);
        QCOMPARE(senhaAfter, bad.password);
        QCOMPARE(box.text, ErrorBoxText(expected));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(FileBytes(m_ini), before);
    }

    // "Ok" whose settings connect but cannot be written: the file's error, and the dialog stays
    // open with the user's entries so nothing typed is lost.
    void okWriteRefused()
    {
        NeedDb();
        ConfigLocalRelease();
        const QString blocker = m_dir.filePath(QStringLiteral("arquivo%1").arg(m_count));
        QFile plain(blocker);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString under = blocker + QStringLiteral("/Tarpon.ini");
        ConfigLocalInit(under);
        const TSettings s = Good();

        TSeenBox box;
        bool stillOpen = false;
        QString servidorAfter, senhaAfter;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, s);
            ClickAndAnswer(OkButton(dlg), &box);
            stillOpen = dlg->isVisible();
            servidorAfter = dlg->edtSQLServidor->AsString();
            senhaAfter = dlg->edtSQLSenha->Password();
            CancelButton(dlg)->click();
        });
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(stillOpen);
        QCOMPARE(box.text, ErrorBoxText(QStringLiteral("Unable to write to ") + under));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(servidorAfter, s.host);
        QCOMPARE(senhaAfter, s.password);
    }

    // Cancelar, Escape (without a question) and the close box store nothing.
    void cancelStoresNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("fechar janela") << 2;
    }

    void cancelStoresNothing()
    {
        QFETCH(int, how);
        StoreForUser({"servidor", "banco", "usuario", "senha", 3306});
        const QByteArray before = FileBytes(m_ini);

        bool boxSeen = false, watchEnded = false;
        QPointer<TFBancoDadosDlg> closed;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, {"outro", "outro", "outro", "outra", 1});
            dlg->edtSQLMonitor->SetAsString(QStringLiteral("/tmp/outro.txt"));
            dlg->cbSQLLayout->SetItemIndex(1);
            // A confirmation would be a modal box above the dialog.
            OnNextModal([&](QWidget *w) { boxSeen = true; w->close(); }, &watchEnded, 300);
            if (how == 0)
                CancelButton(dlg)->click();
            else if (how == 1)
                QTest::keyClick(dlg->focusWidget(), Qt::Key_Escape);
            else
                dlg->close();
            closed = dlg;
        });
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(closed.isNull());
        QTRY_VERIFY(watchEnded);
        QVERIFY(!boxSeen);
        QCOMPARE(FileBytes(m_ini), before);
    }

    // "Definir como padrão" stores the defaults at once, without a message; a later Cancel
    // keeps them but stores no user values.
    void definirComoPadrao()
    {
        NeedDb();
        const TSettings s = Good();
        bool stillOpen = false;
        bool boxSeen = false, watchEnded = false;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, s);
            dlg->cbSQLLayout->SetItemIndex(1);
            OnNextModal([&](QWidget *w) { boxSeen = true; w->close(); }, &watchEnded, 300);
            QTest::mouseClick(dlg->btnSQLDefinirComoPadrao, Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return watchEnded; });
            stillOpen = dlg->isVisible();
            CancelButton(dlg)->click();
        });
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(stillOpen);
        QVERIFY(!boxSeen);

        TConfigLocal &cfg = ConfigLocal();
        QCOMPARE(cfg.SQLServidorPadrao(), s.host);
        QCOMPARE(cfg.SQLBancoPadrao(), s.name);
        QCOMPARE(cfg.SQLPortaPadrao(), s.port);
        QCOMPARE(cfg.SQLUsuarioPadrao(), s.user);
        QCOMPARE(cfg.SQLSenhaPadrao(), s.password);
        QCOMPARE(cfg.SQLLayoutPadrao(), QStringLiteral("Talvik"));
        const TIniFile ini(m_ini);
        QCOMPARE(ini.ReadString("ConfigPadrao", "SQLSenhaPadrao"), PasswordHex(s.password));
        QVERIFY(!ini.SectionExists(cfg.SectionName()));
    }

    // The file choice proposes the field's text and puts the chosen path (with ".txt" added
    // when it has no extension) into the field.
    void monitorFileChoice()
    {
        ConfigLocal().SetSQLMonitor(m_dir.filePath(QStringLiteral("antes.txt")));
        const QString chosen = m_dir.filePath(QStringLiteral("novo_log"));
        QString proposed;
        QString fieldAfter;
        QStringList filters;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            OnNextModal([&](QWidget *w) {
                auto *fd = qobject_cast<QFileDialog *>(w);
                if (!fd) {
                    w->close();
                    return;
                }
                proposed = fd->selectedFiles().value(0);
                if (auto *types = fd->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                    for (int i = 0; i < types->count(); ++i)
                        filters << types->itemText(i);
                fd->selectFile(chosen);
                static_cast<QDialog *>(fd)->accept();
            });
            QTest::mouseClick(dlg->edtSQLMonitor->Button(), Qt::LeftButton);
            fieldAfter = dlg->edtSQLMonitor->AsString();
            CancelButton(dlg)->click();
        });
        QVERIFY(!ConfigurarBancoDados());
        QCOMPARE(proposed, m_dir.filePath(QStringLiteral("antes.txt")));
        QCOMPARE(filters, QStringList({"Arquivos de texto", "Todos arquivos"}));
        QCOMPARE(fieldAfter, chosen + QStringLiteral(".txt"));
        // Cancelled: the stored path stays.
        QCOMPARE(ConfigLocal().SQLMonitor(), m_dir.filePath(QStringLiteral("antes.txt")));
    }

    // The menu's "Banco de dados" opens the dialog.
    void menuOpensDialog()
    {
        TFPrincipal principal;
        bool seen = false;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            seen = true;
            CancelButton(dlg)->click();
        });
        principal.mniBancodeDados->trigger();
        QVERIFY(seen);
    }

    // Start-up against settings that fail: the error box with the server's text, then the
    // dialog. "Ok" with settings that still fail is refused there; fixed settings are stored,
    // tested, and the retry connects.
    void startupRetries()
    {
        NeedDb();
        TSettings bad = Good();
        bad.port = kClosedPort;
        StoreForUser(bad);
        const QString expected = DirectError(bad);
        QVERIFY(!expected.isEmpty());

        const QString monitor = m_dir.filePath(QStringLiteral("inicio.log"));
        TSeenBox first, refused, warning;
        TDialogSeen dialog;
        int errorBoxes = 0;
        AnswerNextBoxThen(&first, [&] {
            ++errorBoxes;
            OnDialog([&](TFBancoDadosDlg *dlg) {
                ReadFields(dlg, dialog);
                ClickAndAnswer(OkButton(dlg), &refused);
                dlg->edtSQLPorta->SetAsInteger(Good().port);
                dlg->edtSQLMonitor->SetAsString(monitor);
                ClickAndAnswer(OkButton(dlg), &warning);
            });
        });
        QVERIFY(CreateDataModule());
        QCOMPARE(errorBoxes, 1);
        QCOMPARE(first.text, ErrorBoxText(expected));
        QCOMPARE(first.title, QStringLiteral("Tarpon"));
        QVERIFY(dialog.seen);
        QCOMPARE(dialog.porta, QString::number(kClosedPort));
        QCOMPARE(refused.text, ErrorBoxText(expected));
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QVERIFY(DM().Connection().Connected());
        QCOMPARE(DM().Connection().Port(), Good().port);
        QCOMPARE(ConfigLocal().SQLPorta(), Good().port);
        // The log file chosen in the dialog records the retried connection, never the password.
        const QByteArray log = FileBytes(monitor);
        QVERIFY2(log.contains(QByteArray::number(Good().port)), log.constData());
        QVERIFY(!log.contains(Good().password.toUtf8()));
    }

    // Cancel in the dialog ends the start-up quietly: no further box, no main window.
    void startupCancel()
    {
        NeedDb();
        TSettings bad = Good();
        bad.password = QStringLiteral("errada");
        StoreForUser(bad);
        const QByteArray before = FileBytes(m_ini);

        TSeenBox first;
        bool dialogSeen = false;
        AnswerNextBoxThen(&first, [&] {
            OnDialog([&](TFBancoDadosDlg *dlg) {
                dialogSeen = true;
                CancelButton(dlg)->click();
            });
        });
        QVERIFY(!CreateDataModule());
        QCOMPARE(first.text, ErrorBoxText(DirectError(bad)));
        QVERIFY(dialogSeen);
        QVERIFY(!DM().Connection().Connected());
        bool anotherBox = false, watchEnded = false;
        OnNextModal([&](QWidget *w) { anotherBox = true; w->close(); }, &watchEnded, 300);
        QTRY_VERIFY(watchEnded);
        QVERIFY(!anotherBox);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(FileBytes(m_ini), before);
    }

    // Settings that work connect at once: no box, no dialog.
    void startupConnects()
    {
        NeedDb();
        StoreForUser(Good());
        bool modalSeen = false, watchEnded = false;
        OnNextModal([&](QWidget *w) { modalSeen = true; w->close(); }, &watchEnded, 1000);
        QVERIFY(CreateDataModule());
        QTRY_VERIFY(watchEnded);
        QVERIFY(!modalSeen);
        QVERIFY(DM().Connection().Connected());
    }

private:
    // Records the next box, clicks its OK, and runs `next` just before (so it can watch for the
    // window the click leads to).
    static void AnswerNextBoxThen(TSeenBox *seen, std::function<void()> next)
    {
        OnNextModal([=](QWidget *w) {
            *seen = Describe(w);
            next();
            ClickButton(w, QStringLiteral("OK"));
        });
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings.moc"
