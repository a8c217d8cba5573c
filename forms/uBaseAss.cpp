/*
 * Builds the wizard form and runs its page logic. The constructor fills the window with the wizard
 * and its master page, routes the wizard's callbacks to the virtual handlers below and creates the
 * page-link list. Each page change and each showing of the form runs AtualizarPagina and then
 * AtualizarBotoes, so the default button follows the active page. Before a page change, the page
 * links post the leaving page's data sets, open the arriving page's closed ones, and then close
 * the leaving page's. The destructor clears the callbacks because they capture this.
 */
#include "forms/uBaseAss.h"

#include "controls/KvFont.h"
#include "forms/KvHourglass.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Controls whose inner widgets are parts of themselves, not parameters of their own.
bool IsCompoundControl(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w)
           || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// True when an ancestor of w, strictly below top, is a compound control, such as the line edit
// inside a spin box or an editable combo box. The walk stops at top or at the first widget with no
// parent, so top itself is never tested.
bool InsideCompound(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (IsCompoundControl(p))
            return true;
    return false;
}

} // namespace

TFBaseAss::TFBaseAss(QWidget *owner) : TFBase(owner)
{
    setObjectName(QStringLiteral("FBaseAss"));
    setWindowTitle(QStringLiteral("FBaseAss"));

    Assistente = new TKvJvWizard(this);
    // Zero margins and spacing let the wizard fill the whole window.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Assistente);

    pagMestre = new TKvJvWizardPage(Assistente);
    pagMestre->setObjectName(QStringLiteral("pagMestre"));
    pagMestre->SetHeaderHeight(60);
    pagMestre->SetTitle(QStringLiteral("Title"));
    pagMestre->SetTitleFont(KvFormFont(16, true));
    pagMestre->SetSubtitle(QStringLiteral("Subtitle"));
    pagMestre->SetSubtitleFont(KvFormFont(11));
    // The master page shows and enables only Cancel here; the descendant constructors replace both
    // button sets.
    pagMestre->SetVisibleButtons({bkCancel});
    pagMestre->SetEnabledButtons({bkCancel});
    Assistente->SetActivePage(pagMestre);
    SetActiveControl(pagMestre);

    // These handlers capture this, which is why the destructor resets each of them.
    Assistente->OnActivePageChanged = [this] { AssistenteActivePageChanged(); };
    Assistente->OnActivePageChanging = [this](TKvJvWizardPage *&toPage) { AssistenteActivePageChanging(toPage); };
    Assistente->OnCancelButtonClick = [this] { AssistenteCancelButtonClick(); };
    Assistente->OnHelpButtonClick = [this] { AssistenteHelpButtonClick(); };
    Assistente->OnFinishButtonClick = [this] { AssistenteFinishButtonClick(); };
    // A result other than mrNone closes the form when it is shown modally, unless the close query
    // refuses.
    Assistente->OnModalResult = [this](TKvModalResult result) { SetModalResult(result); };

    // FormCreate
    m_pageLinks = std::make_unique<TKvPageLinkList>();
}

TFBaseAss::~TFBaseAss()
{
    // The wizard's handlers point back here; a page change during destruction must not run them.
    Assistente->OnActivePageChanged = nullptr;
    Assistente->OnActivePageChanging = nullptr;
    Assistente->OnCancelButtonClick = nullptr;
    Assistente->OnHelpButtonClick = nullptr;
    Assistente->OnFinishButtonClick = nullptr;
    Assistente->OnModalResult = nullptr;
}

void TFBaseAss::FormShow()
{
    TFBase::FormShow();
    // The page hook runs before the button rule, so any button a descendant shows or enables for
    // the page is already in place when AtualizarBotoes reads it.
    AtualizarPagina();
    AtualizarBotoes();
    // In a non-modal window Escape does not press "Fechar".
    if (!IsShowingModal())
        Assistente->ClearCancelButton();
    // Each page shows and enables its help button only when it has help.
    for (TKvJvWizardPage *page : Assistente->Pages()) {
        const bool help = page->HasHelp();
        page->SetButtonVisible(bkHelp, help);
        page->SetButtonEnabled(bkHelp, help);
    }
}

void TFBaseAss::AtualizarBotoes()
{
    TKvJvWizardPage *active = Assistente->ActivePage();
    if (!active)
        return;
    // Scanning from the end finds the last page that is enabled and allows jumping to it, or -1
    // when there is none. For example, with four pages where page 3 is disabled, last is 2. On
    // page 2, Next is disabled and Finish becomes the default. On pages 0 and 1, Next is enabled
    // and becomes the default.
    int last = -1;
    for (int i = Assistente->PageCount() - 1; i >= 0; --i) {
        const TKvJvWizardPage *page = Assistente->Page(i);
        if (page->PageEnabled() && page->EnableJumpToPage()) {
            last = i;
            break;
        }
    }
    if (last == Assistente->ActivePageIndex()) {
        if (active->VisibleButtons().Contains(bkNext))
            active->SetButtonEnabled(bkNext, false);
        // Finish becomes the default only when it is both visible and enabled; otherwise the
        // default button stays as it was.
        if (active->VisibleButtons().Contains(bkFinish) && active->EnabledButtons().Contains(bkFinish))
            Assistente->SetDefaultButton(bkFinish);
    } else if (active->VisibleButtons().Contains(bkNext)) {
        active->SetButtonEnabled(bkNext, true);
        Assistente->SetDefaultButton(bkNext);
    }
}

void TFBaseAss::LimparParametros()
{
    LimparParametros(pagMestre);
}

void TFBaseAss::LimparParametros(QWidget *parent)
{
    // A widget outside this form is ignored.
    if (!parent || (parent != this && !isAncestorOf(parent)))
        return;
    // findChildren searches at every depth, so controls on nested panels are cleared too.
    for (QWidget *w : parent->findChildren<QWidget *>()) {
        if (InsideCompound(w, parent))
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->clear();
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            spin->clear();
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            text->clear();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->clear();
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Index -1 leaves no item selected; an editable combo box also loses the text typed
            // into it.
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->clearEditText();
        } else if (auto *list = qobject_cast<QListView *>(w)) {
            // Only the selection and the current item are reset; the list's model and its rows are
            // untouched.
            list->clearSelection();
            list->setCurrentIndex(QModelIndex());
        }
    }
}

void TFBaseAss::AssistenteActivePageChanged()
{
    AtualizarPagina();
    AtualizarBotoes();
}

void TFBaseAss::AssistenteActivePageChanging(TKvJvWizardPage *&toPage)
{
    // The list is null after DestroyPageLinks, and then no data set is touched.
    if (!m_pageLinks)
        return;
    TKvHourglass hourglass;
    TKvJvWizardPage *active = Assistente->ActivePage();
    const int count = m_pageLinks->Count();
    // Every post on the leaving page runs before any close. If Post raises, the exception leaves
    // before the open and close passes run.
    for (int i = 0; i < count; ++i) {
        TKvPageLink *link = m_pageLinks->Item(i);
        if (link->Page() == active && link->Actions().Contains(paPost))
            for (TKvDataSetIntf *ds : link->DataSets().Items())
                if (ds->IsEditing())
                    ds->Post();
    }
    for (int i = 0; i < count; ++i) {
        TKvPageLink *link = m_pageLinks->Item(i);
        // Only closed data sets are opened, so one that is already open keeps its current row.
        if (link->Page() == toPage && link->Actions().Contains(paOpen))
            for (TKvDataSetIntf *ds : link->DataSets().Items())
                if (!ds->Active())
                    ds->Open();
    }
    for (int i = 0; i < count; ++i) {
        TKvPageLink *link = m_pageLinks->Item(i);
        if (link->Page() == active && link->Actions().Contains(paClose))
            for (TKvDataSetIntf *ds : link->DataSets().Items())
                ds->Close();
    }
}

void TFBaseAss::AssistenteCancelButtonClick()
{
    // close() passes through the form's close query and then its OnClose handler.
    close();
}

void TFBaseAss::AssistenteHelpButtonClick()
{
    // The program has no help system and its pages define no help, so the button stays hidden.
}

QPushButton *TFBaseAss::DefaultDialogButton() const
{
    // Enter presses this button and Escape presses the next one. Each is used only while the
    // wizard reports it as pressable, so a hidden or disabled button never fires.
    return Assistente->PressableDefaultButton();
}

QPushButton *TFBaseAss::CancelDialogButton() const
{
    return Assistente->PressableCancelButton();
}
