#pragma once
// The wizard frame of every task window: interior pages with a header, a bar of seven
// navigation buttons whose visibility and state follow the active page, and an optional
// route map of the pages at the left.
#include "forms/KvJvWizardPage.h"
#include "forms/KvJvWizardRouteMap.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

class TKvJvWizard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int ButtonBarHeight READ ButtonBarHeight WRITE SetButtonBarHeight)
    Q_PROPERTY(bool ShowRouteMap READ ShowRouteMap WRITE SetShowRouteMap)
    Q_PROPERTY(int ActivePageIndex READ ActivePageIndex)
    Q_PROPERTY(QString DefaultButton READ DefaultButtonName)
    Q_PROPERTY(QString CancelButton READ CancelButtonName)

public:
    explicit TKvJvWizard(QWidget *parent = nullptr);
    ~TKvJvWizard() override;

    // Pages, in order.
    void AddPage(TKvJvWizardPage *page);
    void RemovePage(TKvJvWizardPage *page);
    const QList<TKvJvWizardPage *> &Pages() const { return m_pages; }
    int PageCount() const { return int(m_pages.size()); }
    TKvJvWizardPage *Page(int index) const;

    TKvJvWizardPage *ActivePage() const { return m_activePage; }
    int ActivePageIndex() const;
    // Moves to the page: the page-changing event may redirect or refuse the move by raising;
    // the page-changed event follows a completed move.
    void SetActivePage(TKvJvWizardPage *page);
    void SetActivePageIndex(int index);

    // The next (direction 1) or previous (-1) enabled page after index; nullptr when none.
    TKvJvWizardPage *FindNextPage(int index, int direction) const;
    void SelectFirstPage();
    void SelectLastPage();
    void SelectPriorPage();
    void SelectNextPage();

    // Navigation buttons.
    QPushButton *Button(TKvWizardButtonKind kind) const { return m_buttons[kind]; }
    QString ButtonCaption(TKvWizardButtonKind kind) const;
    void SetButtonCaption(TKvWizardButtonKind kind, const QString &caption);
    int ButtonWidth(TKvWizardButtonKind kind) const;
    void SetButtonWidth(TKvWizardButtonKind kind, int width);
    TKvModalResult ButtonModalResult(TKvWizardButtonKind kind) const { return m_modalResults[kind]; }
    void SetButtonModalResult(TKvWizardButtonKind kind, TKvModalResult result) { m_modalResults[kind] = result; }
    // The button's state as the active page and the available pages make it.
    bool IsButtonVisible(TKvWizardButtonKind kind) const;
    bool IsButtonEnabled(TKvWizardButtonKind kind) const;
    // Clicks a visible, enabled button (as the mouse would).
    bool ClickButton(TKvWizardButtonKind kind);

    void SetFocusButton(TKvWizardButtonKind kind);
    void SetDefaultButton(TKvWizardButtonKind kind);
    void SetCancelButton(TKvWizardButtonKind kind);
    void ClearDefaultButton();
    void ClearCancelButton();
    // -1 when none.
    int DefaultButtonKind() const { return m_defaultButton; }
    int CancelButtonKind() const { return m_cancelButton; }
    // The default (Enter) and cancel (Escape) buttons when they can be pressed now.
    QPushButton *PressableDefaultButton() const;
    QPushButton *PressableCancelButton() const;

    int ButtonBarHeight() const { return m_buttonBarHeight; }
    void SetButtonBarHeight(int height);
    bool ShowRouteMap() const { return m_showRouteMap; }
    void SetShowRouteMap(bool show);
    TKvJvWizardRouteMapNodes *RouteMap() const { return m_routeMap; }

    // Events. The changing handler receives the page about to become active and may change it.
    std::function<void(TKvJvWizardPage *&toPage)> OnActivePageChanging;
    std::function<void()> OnActivePageChanged;
    std::function<void()> OnFinishButtonClick;
    std::function<void()> OnCancelButtonClick;
    std::function<void()> OnHelpButtonClick;
    // After a button with a modal result ran its handlers: the form takes the result.
    std::function<void(TKvModalResult)> OnModalResult;

    // Re-reads the active page's button settings into the bar.
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TKvJvWizardRouteMapNodes;
    void SetRouteMap(TKvJvWizardRouteMapNodes *map);
    void ButtonClicked(TKvWizardButtonKind kind);
    void LayoutChildren();
    void LayoutButtons();
    void MoveButtonsLastInTabOrder();
    QString DefaultButtonName() const;
    QString CancelButtonName() const;

    QList<TKvJvWizardPage *> m_pages;
    QPointer<TKvJvWizardPage> m_activePage;
    QPushButton *m_buttons[KvWizardButtonCount] = {};
    TKvModalResult m_modalResults[KvWizardButtonCount] = {};
    int m_defaultButton = -1;
    int m_cancelButton = -1;
    int m_buttonBarHeight = 42;
    bool m_showRouteMap = false;
    QPointer<TKvJvWizardRouteMapNodes> m_routeMap;
};
