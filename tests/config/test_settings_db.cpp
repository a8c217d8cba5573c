// The database settings dialog and the start-up connection loop against the sandbox server.
#include "config/SettingsFixture.h"
#include "controls/KvNoticeForm.h"

class TestSettingsDb : public TSettingsTestBase {
    Q_OBJECT

private slots:
    // "Testar" reports success or the server's own error, and stores nothing.
    void testar_data()
    {
        // clang-format off
        QTest::addColumn<QString>("change");
        QTest::newRow("ok") << "";
        QTest::newRow("senha errada") << "senha";
        QTest::newRow("usuario desconhecido") << "usuario";
        QTest::newRow("banco inexistente") << "banco";
        QTest::newRow("porta fechada") << "porta";
        QTest::newRow("porta vazia") << "porta vazia";
        // clang-format on
    }

    void testar()
    {
        TARPON_NEED_DB(Env().ok);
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
        // clang-format off
        QTest::addColumn<QString>("storedLayout");
        QTest::addColumn<int>("chosenIndex"); // -2: left as loaded
        QTest::addColumn<QString>("savedLayout");
        QTest::addColumn<bool>("viaEnter");
        QTest::newRow("talvik minusculo, Enter") << "talvik" << -2 << "Talvik" << true;
        QTest::newRow("Dominio escolhido") << "" << 0 << "Domínio" << false;
        QTest::newRow("nenhum") << "Talvik" << -1 << "" << false;
        // clang-format on
    }

    void okSaves()
    {
        TARPON_NEED_DB(Env().ok);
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
        // clang-format off
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("Ok") << true;
        QTest::newRow("Definir como padrao") << false;
        // clang-format on
    }

    void refusesFailingSettings()
    {
        TARPON_NEED_DB(Env().ok);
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
            ClickAndAnswer(viaOk ? static_cast<QAbstractButton *>(OkButton(dlg)) : dlg->btnSQLDefinirComoPadrao, &box);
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
        TARPON_NEED_DB(Env().ok);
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

    // "Definir como padrão" stores the defaults at once, without a message; a later Cancel
    // keeps them but stores no user values.
    void definirComoPadrao()
    {
        TARPON_NEED_DB(Env().ok);
        const TSettings s = Good();
        bool stillOpen = false;
        bool boxSeen = false, watchEnded = false;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            Fill(dlg, s);
            dlg->cbSQLLayout->SetItemIndex(1);
            OnNextModal(
                [&](QWidget *w) {
                    boxSeen = true;
                    w->close();
                },
                &watchEnded, 300);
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

    // Start-up against settings that fail: the error box with the server's text, then the
    // dialog. "Ok" with settings that still fail is refused there; fixed settings are stored,
    // tested, and the retry connects.
    void startupRetries()
    {
        TARPON_NEED_DB(Env().ok);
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
        TARPON_NEED_DB(Env().ok);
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
        OnNextModal(
            [&](QWidget *w) {
                anotherBox = true;
                w->close();
            },
            &watchEnded, 300);
        QTRY_VERIFY(watchEnded);
        QVERIFY(!anotherBox);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(FileBytes(m_ini), before);
    }

    // Settings that work connect at once: no box, no dialog.
    void startupConnects()
    {
        TARPON_NEED_DB(Env().ok);
        StoreForUser(Good());
        // The "Conectando" notice may show while the session opens (a slow machine, a sanitizer
        // build); any other window is a fault.
        bool modalSeen = false, watchEnded = false;
        WatchModals(
            [&](QWidget *w, TModalWatch &) {
                if (qobject_cast<TKvNoticeForm *>(w))
                    return false;
                modalSeen = true;
                w->close();
                return true;
            },
            1000, &watchEnded);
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
    TestSettingsDb test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_db.moc"
