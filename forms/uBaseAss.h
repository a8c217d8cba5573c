#pragma once
// The wizard form: the wizard Assistente fills the window, with its first page pagMestre.
// The Enter key presses "Avançar >" on every page but the last reachable one, and the finish
// button there (AtualizarBotoes); Escape presses the cancel button only in a modal form.
#include "forms/KvPageLink.h"
#include "forms/uBase.h"

#include <memory>

class TFBaseAss : public TFBase {
    Q_OBJECT

public:
    explicit TFBaseAss(QWidget *owner = nullptr);
    ~TFBaseAss() override;

    TKvJvWizard *Assistente = nullptr;
    TKvJvWizardPage *pagMestre = nullptr;

    // Hook run on every page change and when the form is shown; does nothing.
    virtual void AtualizarPagina() {}
    // The default-button rule (see the class comment).
    virtual void AtualizarBotoes();
    // Clears the parameters typed inside pagMestre.
    virtual void LimparParametros();
    // Clears every edit and deselects every list and combo box inside parent (at any depth,
    // parent itself excluded); other controls are untouched.
    void LimparParametros(QWidget *parent);

    // Data sets opened, posted and closed as the user moves between pages. Null on a form
    // whose page-changing handler replaces the base one and calls DestroyPageLinks().
    TKvPageLinkList *PageLinks() const { return m_pageLinks.get(); }

protected:
    void FormShow() override;
    // The wizard's events; descendants override and usually call the base first.
    virtual void AssistenteActivePageChanged();
    virtual void AssistenteActivePageChanging(TKvJvWizardPage *&toPage);
    virtual void AssistenteCancelButtonClick();
    virtual void AssistenteHelpButtonClick();
    virtual void AssistenteFinishButtonClick() {}
    // For forms that do not use page bindings.
    void DestroyPageLinks() { m_pageLinks.reset(); }

    QPushButton *DefaultDialogButton() const override;
    QPushButton *CancelDialogButton() const override;

private:
    std::unique_ptr<TKvPageLinkList> m_pageLinks;
};
