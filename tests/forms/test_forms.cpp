// The base forms and the wizard, driven as the user drives them: buttons, Enter and Escape,
// the closing confirmation, the form viewer, single-instance opening and the page bindings.
#include "common/ModalDriver.h"

#include "controls/ErrorDisplay.h"
#include "controls/KvEdit.h"
#include "controls/KvPassEdit.h"
#include "forms/KvFormText.h"
#include "forms/ShowFormOnce.h"
#include "forms/uBaseAssMap.h"
#include "forms/uBaseDlg.h"
#include "util/Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// A data set that records what the form asks of it.
class TLogDataSet : public QObject, public TKvDataSetIntf {
public:
    // The log list is not owned; the test keeps it on its stack and reads it afterwards. Entries
    // read "name.Action".
    TLogDataSet(const QString &name, QStringList *log, QObject *parent = nullptr)
        : QObject(parent), m_name(name), m_log(log)
    {
    }

    // Public fields let a test put the data set into any state before the form acts on it.
    TKvDataSetState state = TKvDataSetState::dsInactive;
    bool modified = false;
    // Starts with three rows. Delete lowers the count and IsEmpty turns true at zero, so deleting
    // everything must call Delete exactly three times.
    int rows = 3;

    TKvDataSetState State() const override { return state; }
    bool Modified() const override { return modified; }
    // Opening moves the data set to browse, so a later page change finds it active and does not
    // open it again.
    void Open() override
    {
        Log("Open");
        state = TKvDataSetState::dsBrowse;
    }
    void Close() override
    {
        Log("Close");
        state = TKvDataSetState::dsInactive;
    }
    // Post and Cancel both return to browse and clear the modified flag, so a second save check
    // finds nothing pending.
    void Post() override
    {
        Log("Post");
        state = TKvDataSetState::dsBrowse;
        modified = false;
    }
    void Cancel() override
    {
        Log("Cancel");
        state = TKvDataSetState::dsBrowse;
        modified = false;
    }
    bool IsEmpty() const override { return rows == 0; }
    void Last() override { Log("Last"); }
    // Delete is not logged, so the ExcluirTudo log shows only the steps around the deletions; the
    // row count shows how many were made.
    void Delete() override { --rows; }
    void DisableControls() override { Log("Disable"); }
    void EnableControls() override { Log("Enable"); }

private:
    void Log(const char *what) { *m_log << m_name + QLatin1Char('.') + QLatin1String(what); }
    QString m_name;
    QStringList *m_log;
};

// Three pages: pagMestre, pagMeio, pagFim (all with back, next, finish and cancel shown).
class TFWizardTeste : public TFBaseAssMap {
    Q_OBJECT
public:
    // pagMeio and pagFim are created after pagMestre on the same wizard. The route map's node 2 is
    // pagFim in the navigation test.
    explicit TFWizardTeste(QWidget *owner = nullptr) : TFBaseAssMap(owner)
    {
        setWindowTitle(QStringLiteral("Assistente de teste"));
        pagMestre->SetTitle(QStringLiteral("Parâmetros"));
        pagMestre->SetSubtitle(QStringLiteral("Informe os parâmetros e clique em Avançar."));
        pagMestre->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
        pagMeio = new TKvJvWizardPage(Assistente);
        pagMeio->setObjectName(QStringLiteral("pagMeio"));
        pagMeio->SetTitle(QStringLiteral("Meio"));
        pagMeio->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
        pagFim = new TKvJvWizardPage(Assistente);
        pagFim->setObjectName(QStringLiteral("pagFim"));
        pagFim->SetTitle(QStringLiteral("Resultado"));
        pagFim->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
        edtNome = new QLineEdit(pagMestre);
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtNome->setGeometry(15, 80, 200, 21);
    }

    TKvJvWizardPage *pagMeio;
    TKvJvWizardPage *pagFim;
    QLineEdit *edtNome;
    // Called before the base handler on every page change. It can throw to refuse the move or
    // rewrite the target page through the reference.
    std::function<void(TKvJvWizardPage *&)> onChanging;
    int finishClicks = 0;

protected:
    // The target is taken by reference, so a change made by onChanging is what the base handler
    // then sees.
    void AssistenteActivePageChanging(TKvJvWizardPage *&toPage) override
    {
        if (onChanging)
            onChanging(toPage);
        TFBaseAssMap::AssistenteActivePageChanging(toPage);
    }
    // The base handler is not called; this only counts presses of finish, reached by click or by
    // Enter.
    void AssistenteFinishButtonClick() override { ++finishClicks; }
};

class TFDlgTeste : public TFBaseDlg {
    Q_OBJECT
public:
    using TFBaseDlg::TFBaseDlg;
    // Makes FormCloseQuery refuse every close while set.
    bool refuseClose = false;

protected:
    void FormCloseQuery(bool &canClose) override { canClose = !refuseClose; }
};

// A subclass with nothing added, so ShowFormOnce can be checked to tell a class from its base.
class TFDlgTesteFilho : public TFDlgTeste {
    Q_OBJECT
public:
    using TFDlgTeste::TFDlgTeste;
};

// Returns false if the window does not become active before QTest's wait times out.
bool ActivateAndWait(QWidget *w)
{
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

} // namespace

class TestForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void buttonDesign_data();
    void buttonDesign();
    void baseFormSettings();
    void navigationFollowsEnabledPages();
    void pageChangingRefusesOrRedirects();
    void defaultButtonRule();
    void enterPressesDefaultButton();
    void escapeAsksInDialog_data();
    void escapeAsksInDialog();
    void escapeInModalFormsAndNonModalMapForm();
    void finishClosesModalDialogWithOk();
    void closeQueryKeepsModalDialogOpen();
    void showFormOnceReusesExactClass();
    void formViewerShowsDescription();
    void formTextNotation();
    void limparParametros();
    void pageBindings();
    void verificarSalvar_data();
    void verificarSalvar();
    void excluirTudoAndFiltrar();
    void renderSampleWizard();
};

// Deletes every form a test left behind, then runs the pending deferred deletions, so the next
// test starts with no open forms. The ShowFormOnce checks depend on this.
void TestForms::cleanup()
{
    for (TFBase *f : TFBase::Forms())
        delete f;
    FlushDeletes();
}

// Start and last are 85 wide, the rest 75. Only finish (Ok) and cancel carry a modal result.
void TestForms::buttonDesign_data()
{
    // clang-format off
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("modalResult");
    QTest::newRow("start") << int(bkStart) << "Primeira" << 85 << int(mrNone);
    QTest::newRow("last") << int(bkLast) << "Última" << 85 << int(mrNone);
    QTest::newRow("back") << int(bkBack) << "< Voltar" << 75 << int(mrNone);
    QTest::newRow("next") << int(bkNext) << "Avançar >" << 75 << int(mrNone);
    QTest::newRow("finish") << int(bkFinish) << "Concluir" << 75 << int(mrOk);
    QTest::newRow("cancel") << int(bkCancel) << "Fechar" << 75 << int(mrCancel);
    QTest::newRow("help") << int(bkHelp) << "Ajuda" << 75 << int(mrNone);
    // clang-format on
}

void TestForms::buttonDesign()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(int, modalResult);
    TKvJvWizard wizard;
    const auto k = TKvWizardButtonKind(kind);
    QCOMPARE(wizard.ButtonCaption(k), caption);
    QCOMPARE(wizard.Button(k)->width(), width);
    QCOMPARE(int(wizard.ButtonModalResult(k)), modalResult);
    // The bar height and the cancel kind are the same for every row: a plain wizard treats
    // bkCancel as its cancel button.
    QCOMPARE(wizard.ButtonBarHeight(), 42);
    QCOMPARE(wizard.CancelButtonKind(), int(bkCancel));
}

// Checks the defaults of the three base forms without showing anything, except the dialog's fixed
// size, which is compared only after it has been shown.
void TestForms::baseFormSettings()
{
    TFBaseAss ass;
    QCOMPARE(ass.windowTitle(), QStringLiteral("FBaseAss"));
    QCOMPARE(ass.pagMestre->HeaderHeight(), 60);
    QCOMPARE(ass.pagMestre->Title(), QStringLiteral("Title"));
    QVERIFY(ass.pagMestre->TitleFont().bold());
    QCOMPARE(ass.pagMestre->TitleFont().pixelSize(), 16);
    QCOMPARE(ass.pagMestre->VisibleButtons(), TKvWizardButtonSet({bkCancel}));
    QVERIFY(!ass.Assistente->ShowRouteMap());
    QVERIFY(ass.PageLinks());

    TFBaseAssMap map;
    QVERIFY(map.Assistente->ShowRouteMap());
    QCOMPARE(map.Mapa->width(), 135);
    QCOMPARE(map.Mapa->palette().color(QPalette::Window), QColor(192, 220, 192));
    // The visible and enabled sets are independent: finish is enabled but not shown, and next is
    // shown but not in the enabled set.
    QCOMPARE(map.pagMestre->VisibleButtons(), TKvWizardButtonSet({bkBack, bkNext, bkCancel}));
    QCOMPARE(map.pagMestre->EnabledButtons(), TKvWizardButtonSet({bkBack, bkFinish, bkCancel}));

    TFBaseDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("FBaseDlg"));
    QCOMPARE(dlg.Assistente->ButtonCaption(bkFinish), QStringLiteral("&Ok"));
    QCOMPARE(dlg.Assistente->ButtonCaption(bkCancel), QStringLiteral("&Cancelar"));
    QCOMPARE(dlg.pagMestre->VisibleButtons(), TKvWizardButtonSet({bkFinish, bkCancel}));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(ShowAndWait(&dlg));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
}

void TestForms::navigationFollowsEnabledPages()
{
    TFWizardTeste form;
    QVERIFY(ShowAndWait(&form));
    TKvJvWizard *w = form.Assistente;
    QCOMPARE(w->ActivePage(), form.pagMestre);
    // On the first page back is off and next is on.
    QVERIFY(!w->IsButtonEnabled(bkBack));
    QVERIFY(w->IsButtonEnabled(bkNext));

    QVERIFY(w->ClickButton(bkNext));
    QCOMPARE(w->ActivePage(), form.pagMeio);
    QVERIFY(w->IsButtonEnabled(bkBack));
    QVERIFY(w->ClickButton(bkBack));
    QCOMPARE(w->ActivePage(), form.pagMestre);

    // A disabled page is skipped both ways.
    form.pagMeio->setEnabled(false);
    QVERIFY(w->ClickButton(bkNext));
    QCOMPARE(w->ActivePage(), form.pagFim);
    // Next is off both in the wizard's own state and on the push button itself.
    QVERIFY(!w->IsButtonEnabled(bkNext));
    QVERIFY(!w->Button(bkNext)->isEnabled());
    QVERIFY(w->ClickButton(bkBack));
    QCOMPARE(w->ActivePage(), form.pagMestre);

    // Start and last jump to the ends.
    form.pagMeio->setEnabled(true);
    // Visible buttons belong to each page: activating pagMeio shows start and hides next.
    form.pagMeio->SetVisibleButtons({bkStart, bkLast, bkCancel});
    w->SetActivePage(form.pagMeio);
    QVERIFY(w->Button(bkStart)->isVisible());
    QVERIFY(!w->Button(bkNext)->isVisible());
    QVERIFY(w->ClickButton(bkLast));
    QCOMPARE(w->ActivePage(), form.pagFim);
    w->SetActivePage(form.pagMeio);
    QVERIFY(w->ClickButton(bkStart));
    QCOMPARE(w->ActivePage(), form.pagMestre);

    // The route map jumps to the page clicked.
    QVERIFY(form.Mapa->isVisible());
    // Clicking the centre of node 2 activates pagFim.
    QTest::mouseClick(form.Mapa, Qt::LeftButton, {}, form.Mapa->NodeRect(2).center());
    QCOMPARE(w->ActivePage(), form.pagFim);
    // Once jumping to pagMestre is disabled, a click on its node leaves the wizard on pagFim.
    form.pagMestre->SetEnableJumpToPage(false);
    QTest::mouseClick(form.Mapa, Qt::LeftButton, {}, form.Mapa->NodeRect(0).center());
    QCOMPARE(w->ActivePage(), form.pagFim);
}

void TestForms::pageChangingRefusesOrRedirects()
{
    TFWizardTeste form;
    QVERIFY(ShowAndWait(&form));
    // Counts only changes that really happen. The previous handler is still called so the wizard's
    // own work on a page change goes on.
    int changed = 0;
    form.onChanging = [&](TKvJvWizardPage *&to) {
        if (to == form.pagMeio)
            RaiseError(QStringLiteral("Período inválido."));
        if (to == form.pagFim)
            to = form.pagMestre;
    };
    auto previousChanged = form.Assistente->OnActivePageChanged;
    form.Assistente->OnActivePageChanged = [&] {
        ++changed;
        previousChanged();
    };

    // The failure reaches the default error display and the wizard stays where it was.
    auto box = AnswerNextBox(QStringLiteral("OK"));
    QTest::mouseClick(form.Assistente->Button(bkNext), Qt::LeftButton);
    QTRY_VERIFY(box->handled);
    QCOMPARE(box->text, QStringLiteral("Período inválido."));
    QCOMPARE(form.Assistente->ActivePage(), form.pagMestre);
    QCOMPARE(changed, 0);

    // Redirected to the active page itself: no move at all.
    form.Assistente->SetActivePage(form.pagFim);
    QCOMPARE(form.Assistente->ActivePage(), form.pagMestre);
    QCOMPARE(changed, 0);

    // With the hook gone the same request moves to pagFim and signals once.
    form.onChanging = nullptr;
    form.Assistente->SetActivePage(form.pagFim);
    QCOMPARE(form.Assistente->ActivePage(), form.pagFim);
    QCOMPARE(changed, 1);
}

void TestForms::defaultButtonRule()
{
    // Several pages: next is the default until the last reachable page, where finish is.
    TFWizardTeste form;
    QVERIFY(ShowAndWait(&form));
    TKvJvWizard *w = form.Assistente;
    QCOMPARE(w->DefaultButtonKind(), int(bkNext));
    QVERIFY(w->Button(bkNext)->isDefault());
    w->SetActivePage(form.pagFim);
    QCOMPARE(w->DefaultButtonKind(), int(bkFinish));
    // On pagFim next is not in the enabled set, which is why finish takes the default.
    QVERIFY(!form.pagFim->EnabledButtons().Contains(bkNext));
    QVERIFY(w->Button(bkFinish)->isDefault());
    QVERIFY(!w->Button(bkNext)->isDefault());

    // A last page that cannot be jumped to leaves pagMeio as the last reachable one.
    form.pagFim->SetEnableJumpToPage(false);
    w->SetActivePage(form.pagMeio);
    QCOMPARE(w->DefaultButtonKind(), int(bkFinish));
    QVERIFY(!w->IsButtonEnabled(bkNext));

    // A single page: finish becomes the default when visible and enabled.
    TFBaseDlg dlg;
    QVERIFY(ShowAndWait(&dlg));
    QCOMPARE(dlg.Assistente->DefaultButtonKind(), int(bkFinish));

    // Finish not visible: no default button.
    TFBaseAss ass;
    QVERIFY(ShowAndWait(&ass));
    // -1 means no button is the default, and nothing can be pressed by Enter.
    QCOMPARE(ass.Assistente->DefaultButtonKind(), -1);
    QVERIFY(!ass.Assistente->PressableDefaultButton());

    // The operations themselves.
    dlg.Assistente->SetDefaultButton(bkCancel);
    QVERIFY(dlg.Assistente->Button(bkCancel)->isDefault());
    QVERIFY(!dlg.Assistente->Button(bkFinish)->isDefault());
    dlg.Assistente->ClearDefaultButton();
    QVERIFY(!dlg.Assistente->Button(bkCancel)->isDefault());
    // The input focus lives in the active window only; ass was shown last.
    QVERIFY(ActivateAndWait(&dlg));
    dlg.Assistente->SetFocusButton(bkFinish);
    QTRY_VERIFY(dlg.Assistente->Button(bkFinish)->hasFocus());
    QCOMPARE(QApplication::focusWidget(), dlg.Assistente->Button(bkFinish));
}

void TestForms::enterPressesDefaultButton()
{
    TFWizardTeste form;
    QVERIFY(ShowAndWait(&form));
    form.edtNome->setFocus();
    // Return in an edit presses the default button, next on the first page. Keypad Enter on the
    // page does the same from pagMeio.
    QTest::keyClick(form.edtNome, Qt::Key_Return);
    QCOMPARE(form.Assistente->ActivePage(), form.pagMeio);
    QTest::keyClick(form.Assistente->ActivePage(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(form.Assistente->ActivePage(), form.pagFim);
    // On pagFim the default is finish, so Return counts one finish press.
    QTest::keyClick(&form, Qt::Key_Return);
    QCOMPARE(form.finishClicks, 1);
    // Non-modal: the finish button's modal result does not close the window.
    QVERIFY(form.isVisible());
    // A focused button that is not the default takes Enter itself: "< Voltar" goes back.
    for (const Qt::KeyboardModifier mod : {Qt::NoModifier, Qt::KeypadModifier}) {
        QPushButton *back = form.Assistente->Button(bkBack);
        QVERIFY(back->isEnabled() && !back->isDefault());
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, mod == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, mod);
        QCOMPARE(form.Assistente->ActivePage(), form.pagMeio);
        QCOMPARE(form.finishClicks, 1);
        // Back moved to pagMeio, so the wizard is put back on pagFim for the next key.
        form.Assistente->SetActivePage(form.pagFim);
    }
}

void TestForms::escapeAsksInDialog_data()
{
    // clang-format off
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("Sim") << "Sim" << true;
    QTest::newRow("Não") << "Não" << false;
    // clang-format on
}

void TestForms::escapeAsksInDialog()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    // QPointer because a closed dialog deletes itself; it turns null once the deferred deletions
    // run.
    QPointer<TFDlgTeste> form = new TFDlgTeste;
    auto *edit = new QLineEdit(form->pagMestre);
    edit->setGeometry(15, 80, 100, 21);
    form->SetActiveControl(edit);
    QVERIFY(ShowAndWait(form));
    QTRY_VERIFY(edit->hasFocus());

    // Answers the confirmation with "Sim" or "Não" depending on the row.
    auto box = AnswerNextBox(answer);
    // The key goes to the focused edit; the form sees it first.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(box->handled);
    QCOMPARE(box->text, QStringLiteral("Deseja fechar janela?"));
    QCOMPARE(box->title, QStringLiteral("Confirmação"));
    QCOMPARE(form->isVisible(), !closed);
    FlushDeletes();
    QCOMPARE(form.isNull(), closed);
    // Deleting a null pointer does nothing, so this frees the dialog only in the row where it
    // stayed open.
    delete form.data();
}

void TestForms::escapeInModalFormsAndNonModalMapForm()
{
    // A modal map form: Escape presses its cancel button without asking.
    QPointer<TFBaseAssMap> map = new TFBaseAssMap;
    // Acts only on the map form's modal window; any other window is left alone by this callback.
    auto seen = WatchModals([&](QWidget *modal, TModalWatch &) {
        if (modal != map)
            return false;
        QTest::keyClick(modal, Qt::Key_Escape);
        return true;
    });
    // Escape in a modal map form presses cancel with no question, so ShowModal returns mrCancel.
    QCOMPARE(map->ShowModal(), int(mrCancel));
    QVERIFY(seen->handled);
    // The minimise button comes back after the modal run.
    QVERIFY(map->windowFlags() & Qt::WindowMinimizeButtonHint);
    FlushDeletes();
    // The modal form freed itself once the deferred deletions ran.
    QVERIFY(map.isNull());

    // A modal dialog asks as well; No keeps it modal, then Yes closes it with Cancel.
    QPointer<TFDlgTeste> dlg = new TFDlgTeste;
    int asked = 0;
    auto driver = WatchModals([&](QWidget *modal, TModalWatch &) {
        if (modal != dlg)
            return false;
        // The first Escape is answered No and the dialog stays open. A second Escape answered Yes
        // then closes it, so two questions are counted.
        auto no = AnswerNextBox(QStringLiteral("Não"));
        QTest::keyClick(modal, Qt::Key_Escape);
        asked += no->handled;
        // Stops after the first answer should No have closed the dialog.
        if (!dlg->isVisible())
            return true;
        auto yes = AnswerNextBox(QStringLiteral("Sim"));
        QTest::keyClick(modal, Qt::Key_Escape);
        asked += yes->handled;
        return true;
    });
    QCOMPARE(dlg->ShowModal(), int(mrCancel));
    QCOMPARE(asked, 2);

    // Non-modal map form: Escape does not press "Fechar".
    TFBaseAssMap nonModal;
    QVERIFY(ShowAndWait(&nonModal));
    // A non-modal map form has no cancel kind (-1), so Escape presses nothing and the window
    // stays.
    QCOMPARE(nonModal.Assistente->CancelButtonKind(), -1);
    QTest::keyClick(&nonModal, Qt::Key_Escape);
    QVERIFY(nonModal.isVisible());
    // "Fechar" itself still closes it.
    QVERIFY(nonModal.Assistente->ClickButton(bkCancel));
    QVERIFY(!nonModal.isVisible());
    // Closing through "Fechar" marks the form as released.
    QVERIFY(nonModal.IsReleased());
}

void TestForms::finishClosesModalDialogWithOk()
{
    QPointer<TFDlgTeste> dlg = new TFDlgTeste;
    WatchModals([&](QWidget *modal, TModalWatch &) {
        if (modal != dlg)
            return false;
        // Return presses the default finish button, so the modal run ends with mrOk.
        QTest::keyClick(modal, Qt::Key_Return);
        return true;
    });
    QCOMPARE(dlg->ShowModal(), int(mrOk));
    // Still readable until control returns to the event loop.
    QVERIFY(!dlg.isNull());
    // The result is still readable until the deferred deletion runs.
    QCOMPARE(dlg->ModalResult(), int(mrOk));
    FlushDeletes();
    QVERIFY(dlg.isNull());
}

void TestForms::closeQueryKeepsModalDialogOpen()
{
    QPointer<TFDlgTeste> dlg = new TFDlgTeste;
    dlg->refuseClose = true;
    int attempts = 0;
    WatchModals([&](QWidget *modal, TModalWatch &) {
        if (modal != dlg)
            return false;
        // The close is refused, so the dialog stays visible and its modal result stays mrNone. The
        // callback then allows closing and presses cancel, ending with mrCancel.
        dlg->Assistente->ClickButton(bkFinish);
        ++attempts;
        if (dlg->isVisible() && dlg->ModalResult() == mrNone) {
            dlg->refuseClose = false;
            dlg->Assistente->ClickButton(bkCancel);
        }
        return true;
    });
    QCOMPARE(dlg->ShowModal(), int(mrCancel));
    // The callback ran once: the refused finish did not end the modal run.
    QCOMPARE(attempts, 1);
}

void TestForms::showFormOnceReusesExactClass()
{
    QPointer<TFDlgTeste> first = ShowFormOnce<TFDlgTeste>();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Asking for the class again returns the same window and restores it from minimised.
    first->showMinimized();
    QCOMPARE(TFBase::ClassExibir<TFDlgTeste>(), first.data());
    QVERIFY(!first->isMinimized());

    // An open subclass does not count for its base class, nor the base for the subclass.
    QPointer<TFDlgTesteFilho> child = ShowFormOnce<TFDlgTesteFilho>();
    // The cast to TFBase lets pointers of the two classes be compared. The subclass got a window
    // of its own.
    QVERIFY(child.data() != static_cast<TFBase *>(first.data()));
    QCOMPARE(ShowFormOnce<TFDlgTeste>(), first.data());
    QCOMPARE(ShowFormOnce<TFDlgTesteFilho>(), child.data());

    // Closing frees the window; the next call opens a new one.
    first->close();
    QVERIFY(first->IsReleased());
    TFDlgTeste *second = ShowFormOnce<TFDlgTeste>();
    QVERIFY(second != first.data());
    FlushDeletes();
    QVERIFY(first.isNull());
    // Once the first form is gone, the second is the one reused.
    QCOMPARE(ShowFormOnce<TFDlgTeste>(), second);
}

void TestForms::formViewerShowsDescription()
{
    TFDlgTeste form;
    form.setWindowTitle(QStringLiteral("Gerar XML"));
    form.pagMestre->SetTitle(QStringLiteral("Gerar XML"));
    auto *uf = new QComboBox(form.pagMestre);
    uf->setObjectName(QStringLiteral("cbxUF"));
    uf->addItems({QString(), QStringLiteral("SP - SÃO PAULO")});
    uf->setGeometry(270, 180, 250, 21);
    auto *porta = new TKvEdit(form.pagMestre);
    porta->setObjectName(QStringLiteral("edtSQLPorta"));
    porta->SetDataType(dtInteger);
    porta->SetLabelCaption(QStringLiteral("Porta"));
    porta->SetLabelPos(poTopLeft);
    auto *senha = new TKvPassEdit(form.pagMestre);
    senha->setObjectName(QStringLiteral("edtSQLSenha"));
    senha->SetPassword(QStringLiteral("segredo"));
    QVERIFY(ShowAndWait(&form));

    QString text;
    QSize size;
    bool readOnly = false;
    QPlainTextEdit::LineWrapMode wrap = QPlainTextEdit::WidgetWidth;
    // Ignores the test form itself and inspects only the viewer window: its title, its size and
    // its text box, before closing it.
    auto seen = WatchModals([&](QWidget *modal, TModalWatch &s) {
        if (modal == &form)
            return false;
        s.title = modal->windowTitle();
        size = modal->size();
        if (auto *memo = modal->findChild<QPlainTextEdit *>()) {
            text = memo->toPlainText();
            readOnly = memo->isReadOnly();
            wrap = memo->lineWrapMode();
        }
        modal->close();
        return true;
    });
    // The viewer opens on Ctrl+Alt+Shift+F12.
    QTest::keyClick(&form, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QVERIFY(seen->handled);
    QCOMPARE(seen->title, QStringLiteral("Formulário"));
    const QRect screen = form.screen()->geometry();
    // Integer 80% of the screen: on 1920x1080 it is 1536x864.
    QCOMPARE(size, QSize(screen.width() * 8 / 10, screen.height() * 8 / 10));
    QVERIFY(readOnly);
    QCOMPARE(wrap, QPlainTextEdit::NoWrap);
    // Each fragment must appear verbatim: object headers as "object name: class", properties as
    // "name = value", with the form's own settings and its added controls.
    for (const char *piece :
         {"object FBaseDlg: TFDlgTeste", "Caption = 'Gerar XML'", "object Assistente: TKvJvWizard",
          "object pagMestre: TKvJvWizardPage", "HeaderTitle = 'Gerar XML'", "object ButtonFinish: QPushButton",
          "text = '&Ok'", "object cbxUF: QComboBox", "Left = 270", "'SP - SÃO PAULO'",
          "VisibleButtons = '[bkFinish, bkCancel]'", "ButtonBarHeight = 42", "object edtSQLPorta: TKvEdit",
          "LabelCaption = 'Porta'", "LabelPos = poTopLeft", "DataType = dtInteger", "object edtSQLSenha: TKvPassEdit"})
        QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
    // The viewer does not give the masked password away.
    QVERIFY(!text.contains(QStringLiteral("segredo")));
    // The last non-blank line of the text is "end".
    QVERIFY(text.trimmed().endsWith(QStringLiteral("end")));

    // Without Alt the key is not the viewer's.
    auto none = WatchModals(
        [&](QWidget *modal, TModalWatch &) {
            if (modal == &form)
                return false;
            modal->close();
            return true;
        },
        300);
    QTest::keyClick(&form, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(400);
    none->Stop();
    QVERIFY(!none->handled);
}

void TestForms::formTextNotation()
{
    // Text is quoted with inner quotes doubled. CR and LF are written as #13#10 between quoted
    // pieces, an empty string as '', and booleans and numbers are unquoted.
    QCOMPARE(KvFormTextValue(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    QCOMPARE(KvFormTextValue(QStringLiteral("a\r\nb")), QStringLiteral("'a'#13#10'b'"));
    QCOMPARE(KvFormTextValue(QString()), QStringLiteral("''"));
    QCOMPARE(KvFormTextValue(true), QStringLiteral("True"));
    QCOMPARE(KvFormTextValue(42), QStringLiteral("42"));

    // Nesting follows the parents; hidden controls say so.
    QWidget root;
    root.setObjectName(QStringLiteral("Raiz"));
    auto *group = new QGroupBox(QStringLiteral("  Período  "), &root);
    group->setObjectName(QStringLiteral("gbx"));
    auto *check = new QCheckBox(QStringLiteral("Marca"), group);
    check->setObjectName(QStringLiteral("chk"));
    check->setVisible(false);
    const QStringList lines = KvFormText(&root).split(QLatin1Char('\n'));
    // Each nesting level adds two spaces: gbx is a child of the root at 2, chk at 4, and chk's own
    // properties at 6.
    const int g = int(lines.indexOf(QStringLiteral("  object gbx: QGroupBox")));
    const int c = int(lines.indexOf(QStringLiteral("    object chk: QCheckBox")));
    QVERIFY(g > 0);
    QVERIFY(c > g);
    QVERIFY(lines.contains(QStringLiteral("    title = '  Período  '")));
    QVERIFY(lines.contains(QStringLiteral("      Visible = False")));
}

void TestForms::limparParametros()
{
    TFWizardTeste form;
    auto *group = new QGroupBox(form.pagMestre);
    auto *inGroup = new QLineEdit(QStringLiteral("12345678000195"), group);
    auto *combo = new QComboBox(form.pagMestre);
    combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
    combo->setCurrentIndex(1);
    auto *check = new QCheckBox(form.pagMestre);
    check->setChecked(true);
    auto *otherCombo = new QComboBox(form.pagMeio);
    otherCombo->addItems({QStringLiteral("X"), QStringLiteral("Y")});
    otherCombo->setCurrentIndex(1);
    auto *otherEdit = new QLineEdit(QStringLiteral("fica"), form.pagMeio);
    form.edtNome->setText(QStringLiteral("nome"));

    // With no page given only pagMestre is cleared, including the edit inside the group box.
    // Combos go to -1, check boxes are left as they are, and pagMeio is untouched.
    form.LimparParametros();
    QVERIFY(inGroup->text().isEmpty());
    QVERIFY(form.edtNome->text().isEmpty());
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(check->isChecked());
    QCOMPARE(otherCombo->currentIndex(), 1);
    QCOMPARE(otherEdit->text(), QStringLiteral("fica"));

    // Given pagMeio, its own combo and edit are cleared.
    form.LimparParametros(form.pagMeio);
    QCOMPARE(otherCombo->currentIndex(), -1);
    QVERIFY(otherEdit->text().isEmpty());
}

void TestForms::pageBindings()
{
    TFWizardTeste form;
    QStringList log;
    auto *a = new TLogDataSet(QStringLiteral("a"), &log, &form);
    auto *b = new TLogDataSet(QStringLiteral("b"), &log, &form);
    // Leaving pagMestre posts and closes a; entering pagMeio opens a and b.
    form.PageLinks()->Add(form.pagMestre, {a}, {paPost, paClose});
    form.PageLinks()->Add(form.pagMeio, {a, b}, {paOpen});
    // A link added with no page, then removed, so only the two links above act.
    TKvPageLink *empty = form.PageLinks()->Add();
    QCOMPARE(empty->Page(), nullptr);
    QCOMPARE(form.PageLinks()->Count(), 3);
    form.PageLinks()->Delete(2);
    QVERIFY(ShowAndWait(&form));

    // a is in edit, so leaving pagMestre posts it. b is opened on entering pagMeio and only then
    // is a closed: the new page's opens come before the old page's closes.
    a->state = TKvDataSetState::dsEdit;
    form.Assistente->ClickButton(bkNext);
    // Post on leaving, open what is not active on entering, close on leaving.
    QCOMPARE(log, QStringList({"a.Post", "b.Open", "a.Close"}));
    QCOMPARE(form.Assistente->ActivePage(), form.pagMeio);

    log.clear();
    // Leaving pagMeio and entering pagMestre have no actions, so nothing is logged.
    form.Assistente->ClickButton(bkBack);
    QVERIFY(log.isEmpty());
    form.Assistente->ClickButton(bkNext);
    // a is now inactive, so it is neither posted nor skipped on opening. b is still browsing from
    // before and is not opened again.
    QCOMPARE(log, QStringList({"a.Open", "a.Close"}));

    // The data set list: removing every occurrence.
    TKvDataSetList list;
    // a is added twice; Delete removes both occurrences and leaves only b.
    list.Add({a, b, a});
    list.Delete(a);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0), b);
}

void TestForms::verificarSalvar_data()
{
    // clang-format off
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("aborted");
    // One question covers all modified data sets. Yes posts them, No cancels them, and Cancelar
    // throws EAbort and leaves them as they were.
    QTest::newRow("Sim") << "Sim" << QStringList({"a.Post", "b.Post"}) << false;
    QTest::newRow("Não") << "Não" << QStringList({"a.Cancel", "b.Cancel"}) << false;
    QTest::newRow("Cancelar") << "Cancelar" << QStringList() << true;
    // clang-format on
}

void TestForms::verificarSalvar()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    QFETCH(bool, aborted);
    TFBaseDlg form;
    QStringList log;
    auto *a = new TLogDataSet(QStringLiteral("a"), &log, &form);
    auto *b = new TLogDataSet(QStringLiteral("b"), &log, &form);
    // c is browsing, not editing, and must never appear in the log.
    auto *browse = new TLogDataSet(QStringLiteral("c"), &log, &form);
    browse->state = TKvDataSetState::dsBrowse;
    a->state = TKvDataSetState::dsEdit;
    a->modified = true;
    b->state = TKvDataSetState::dsInsert;
    b->modified = true;

    auto box = AnswerNextBox(answer);
    bool gotAbort = false;
    try {
        form.VerificarSalvar();
    } catch (const EAbort &) {
        gotAbort = true;
    }
    QVERIFY(box->handled);
    QCOMPARE(box->text, QStringLiteral("Deseja salvar as alterações?"));
    QCOMPARE(gotAbort, aborted);
    QCOMPARE(log, expected);

    // Nothing modified: editing data sets are cancelled without a question.
    log.clear();
    a->state = TKvDataSetState::dsEdit;
    a->modified = false;
    b->state = TKvDataSetState::dsBrowse;
    auto never = AnswerNextBox(QStringLiteral("Sim"));
    // Given list: a is editing but unmodified, so it is cancelled without asking, and the browsing
    // b is left alone.
    form.VerificarSalvar({a, b});
    // Gives any box time to appear before the watch is stopped.
    QTest::qWait(50);
    never->Stop();
    QVERIFY(!never->handled);
    QCOMPARE(log, QStringList({"a.Cancel"}));
}

void TestForms::excluirTudoAndFiltrar()
{
    TFBaseDlg form;
    QStringList log;
    TLogDataSet closed(QStringLiteral("a"), &log);
    TLogDataSet open(QStringLiteral("b"), &log);
    open.state = TKvDataSetState::dsBrowse;
    // The closed data set is opened for the deletion and closed again; the open one stays open.
    // Controls are disabled around the work, and Last is logged before the three deletions.
    form.ExcluirTudo({&closed, &open});
    QCOMPARE(closed.rows, 0);
    QCOMPARE(open.rows, 0);
    QCOMPARE(log,
             QStringList({"a.Disable", "a.Open", "a.Last", "a.Enable", "a.Close", "b.Disable", "b.Last", "b.Enable"}));
    QVERIFY(!closed.Active());
    QVERIFY(open.Active());

    // Without metadata Filtrar leaves the data set alone.
    log.clear();
    // The filter text is ignored and the data set is not touched.
    form.Filtrar(&open, QStringLiteral("Codigo = 1"));
    QVERIFY(log.isEmpty());
}

void TestForms::renderSampleWizard()
{
    TFWizardTeste form;
    form.resize(686, 451);
    form.pagMestre->SetHeaderHeight(50);
    auto *group = new QGroupBox(QStringLiteral("  Período  "), form.pagMestre);
    group->setGeometry(15, 65, 250, 85);
    auto *combo = new QComboBox(form.pagMestre);
    combo->addItems({QStringLiteral("SP - SÃO PAULO")});
    combo->setGeometry(15, 180, 250, 21);
    QVERIFY(ShowAndWait(&form));
    const QImage image = form.grab().toImage();
    QVERIFY(!image.isNull());
    // The route map's pale green strip at the left.
    QCOMPARE(image.pixelColor(3, 200), QColor(192, 220, 192));
    // The header is painted white above the page's button-face body.
    QCOMPARE(image.pixelColor(300, 5), form.palette().color(QPalette::Base));
    // Images are written only when this variable names a directory.
    const QString dir = qEnvironmentVariable("TARPON_RENDER_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + QStringLiteral("/wizard.png"));
        TFDlgTeste dlg;
        dlg.setWindowTitle(QStringLiteral("Gerar XML"));
        dlg.resize(534, 316);
        dlg.pagMestre->SetHeaderHeight(50);
        dlg.pagMestre->SetTitle(QStringLiteral("Gerar XML"));
        dlg.pagMestre->SetSubtitle(QStringLiteral("Informe os parâmetros e clique em Gerar."));
        QVERIFY(ShowAndWait(&dlg));
        dlg.grab().save(dir + QStringLiteral("/dialog.png"));
    }
}

int main(int argc, char *argv[])
{
    // The application object is built here rather than through QTEST_MAIN, and the name is set
    // before any test runs.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    TestForms test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_forms.moc"
