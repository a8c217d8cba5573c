// The database settings dialog as the user meets it, with real widgets (offscreen): its layout,
// the values it loads, cancelling, the monitor file and the menu. Nothing here reaches the database.
#include "config/SettingsFixture.h"

// Each private slot runs once per row of the same-named `_data` slot, and the dialog is created
// fresh in every test, so no widget state carries over between rows.
class TestSettings : public TSettingsTestBase {
    Q_OBJECT

private slots:
    void layout_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // Each row names one child of pagMestre, its expected geometry in pagMestre's coordinates,
        // and the caption shown either on the button or on the label above the field.
        QTest::newRow("servidor") << "edtSQLServidor" << QRect(15, 85, 130, 21) << "Servidor";
        QTest::newRow("banco") << "edtSQLBanco" << QRect(155, 85, 130, 21) << "Banco de dados";
        QTest::newRow("porta") << "edtSQLPorta" << QRect(295, 85, 80, 21) << "Porta";
        QTest::newRow("usuario") << "edtSQLUsuario" << QRect(15, 135, 130, 21) << "Usuário";
        QTest::newRow("senha") << "edtSQLSenha" << QRect(155, 135, 130, 21) << "Senha";
        QTest::newRow("testar") << "btnSQLTestar" << QRect(295, 133, 80, 25) << "Testar";
        QTest::newRow("monitor") << "edtSQLMonitor" << QRect(15, 185, 361, 21) << "Salvar comandos em";
        QTest::newRow("padrao") << "btnSQLDefinirComoPadrao" << QRect(245, 230, 130, 25) << "Definir como padrão";
        QTest::newRow("layout") << "cbSQLLayout" << QRect(15, 232, 145, 21) << "Layout de gravação";
        // clang-format on
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);

        // QPointer becomes null if the dialog is deleted, so later uses cannot reach a freed
        // widget.
        QPointer<TFBancoDadosDlg> dlg = new TFBancoDadosDlg;
        dlg->show();
        // Geometry, focus and the screenshot are only meaningful once the window has actually been
        // shown offscreen.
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
        // Walks every wizard button kind; only Finish and Cancel may be visible, so a stray Next
        // or Back fails here.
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
        // Buttons carry their caption as text; any other control must be a TKvLabelled whose own
        // label holds the caption.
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
            // The label sits 3 pixels above the field: for edtSQLServidor at top 85, the label's
            // top plus its height must be 82.
            QCOMPARE(label.top() + label.height() + 3, geometry.top());
        }

        // Tab order: the nine controls in their order.
        const QStringList order = {"edtSQLServidor", "edtSQLBanco",  "edtSQLPorta",   "edtSQLUsuario",
                                   "edtSQLSenha",    "btnSQLTestar", "edtSQLMonitor", "btnSQLDefinirComoPadrao",
                                   "cbSQLLayout"};
        QStringList seen;
        QWidget *w = dlg->edtSQLServidor;
        // Goes once round the focus chain starting at edtSQLServidor, keeping only the nine named
        // controls that accept Tab. Inner or label widgets are skipped, and the loop stops on a
        // null or on returning to the start, so a broken chain cannot loop forever.
        do {
            if (order.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus))
                seen << w->objectName();
            w = w->nextInFocusChain();
        } while (w && w != dlg->edtSQLServidor);
        QCOMPARE(seen, order);

        QCOMPARE(dlg->edtSQLPorta->DataType(), dtInteger);
        QCOMPARE(dlg->edtSQLPorta->Alignment(), taRightJustify);
        QCOMPARE(dlg->edtSQLSenha->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->cbSQLLayout->Items(), QStringList({"Domínio", "Talvik", "Distribuição"}));
        QCOMPARE(dlg->cbSQLLayout->Style(), csDropDownList);
        QVERIFY(!dlg->btnSQLTestar->icon().isNull());
        QCOMPARE(dlg->edtSQLMonitor->ButtonNumGlyphs(), 2);
        QVERIFY(dlg->edtSQLMonitor->ButtonVisible());
        dlg->close();
    }

    // The fields show the effective values of the configuration.
    void loadsValues_data()
    {
        // clang-format off
        QTest::addColumn<bool>("padraoOnly");
        QTest::addColumn<QString>("storedLayout");
        QTest::addColumn<int>("layoutIndex");
        QTest::newRow("usuario, talvik minusculo") << false << "talvik" << 1;
        QTest::newRow("usuario, Dominio") << false << "DOMÍNIO" << 0;
        QTest::newRow("padrao, layout desconhecido") << true << "Outro" << -1;
        QTest::newRow("nada gravado") << false << "" << -1;
        // clang-format on
    }

    void loadsValues()
    {
        QFETCH(bool, padraoOnly);
        QFETCH(QString, storedLayout);
        QFETCH(int, layoutIndex);

        // Only the "nada gravado" row has neither defaults nor a stored layout, so only it expects
        // empty fields.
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
        // An empty layout is left unwritten rather than stored as an empty string.
        if (!storedLayout.isEmpty())
            cfg.SetSQLLayoutPadrao(storedLayout);

        TDialogSeen seen;
        // Runs while the dialog is open: it records the fields, takes a screenshot and cancels, so
        // the checks below look at what was shown, not at what was stored.
        OnDialog([&](TFBancoDadosDlg *dlg) {
            ReadFields(dlg, seen);
            GrabTo(dlg, QStringLiteral("settings_dialog_loaded"));
            CancelButton(dlg)->click();
        });
        // Cancelling makes ConfigurarBancoDados report false.
        QVERIFY(!ConfigurarBancoDados());
        QVERIFY(seen.seen);
        // A null pointer here shows the dialog was destroyed after it closed, not merely hidden.
        QVERIFY(seen.dlg.isNull());
        if (nothing) {
            QCOMPARE(seen.servidor, QString());
            // With nothing stored, the integer port field shows "0", not an empty string.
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
        // Layout names match regardless of case: "talvik" gives index 1 and "DOMÍNIO" gives 0. An
        // unknown name such as "Outro" gives -1 with empty text.
        QCOMPARE(seen.layoutIndex, layoutIndex);
        QCOMPARE(seen.layout, layoutIndex == 1   ? QStringLiteral("Talvik")
                              : layoutIndex == 0 ? QStringLiteral("Domínio")
                                                 : QString());
    }

    // Cancelar, Escape (without a question) and the close box store nothing.
    void cancelStoresNothing_data()
    {
        // clang-format off
        QTest::addColumn<int>("how");
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("fechar janela") << 2;
        // clang-format on
    }

    void cancelStoresNothing()
    {
        QFETCH(int, how);
        StoreForUser({"servidor", "banco", "usuario", "senha", 3306});
        // The file is compared byte for byte at the end, so even a rewrite with the same values
        // would fail.
        const QByteArray before = FileBytes(m_ini);

        bool boxSeen = false, watchEnded = false;
        QPointer<TFBancoDadosDlg> closed;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            // Every field is changed so that any save at all would alter the stored file.
            Fill(dlg, {"outro", "outro", "outro", "outra", 1});
            dlg->edtSQLMonitor->SetAsString(QStringLiteral("/tmp/outro.txt"));
            dlg->cbSQLLayout->SetItemIndex(1);
            // A confirmation would be a modal box above the dialog.
            OnNextModal(
                [&](QWidget *w) {
                    boxSeen = true;
                    w->close();
                },
                &watchEnded, 300);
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

    // The file choice proposes the field's text and puts the chosen path (with ".txt" added
    // when it has no extension) into the field.
    void monitorFileChoice()
    {
        // The stored path must reach the field and then be offered as the file dialog's initial
        // selection.
        ConfigLocal().SetSQLMonitor(m_dir.filePath(QStringLiteral("antes.txt")));
        const QString chosen = m_dir.filePath(QStringLiteral("novo_log"));
        QString proposed;
        QString fieldAfter;
        QStringList filters;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            OnNextModal([&](QWidget *w) {
                auto *fd = qobject_cast<QFileDialog *>(w);
                // Any other modal is closed at once so it cannot block the click below.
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
        // "novo_log" has no extension, so the field receives "novo_log.txt".
        QCOMPARE(fieldAfter, chosen + QStringLiteral(".txt"));
        // Cancelled: the stored path stays.
        QCOMPARE(ConfigLocal().SQLMonitor(), m_dir.filePath(QStringLiteral("antes.txt")));
    }

    // The menu's "Banco de dados" opens the dialog.
    void menuOpensDialog()
    {
        // The main window is never shown; triggering its menu action is enough to open the dialog
        // modally.
        TFPrincipal principal;
        bool seen = false;
        OnDialog([&](TFBancoDadosDlg *dlg) {
            seen = true;
            CancelButton(dlg)->click();
        });
        // trigger() returns only after the handler's Cancel has closed the dialog, so seen is
        // already set.
        principal.mniBancodeDados->trigger();
        QVERIFY(seen);
    }
};

int main(int argc, char *argv[])
{
    // The application object must exist before any widget is built. qExec then runs every private
    // slot with each of its data rows.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings.moc"
