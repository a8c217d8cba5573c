/*
 * Creates the seven navigation buttons once, hidden and disabled, and then drives them from the
 * active page. UpdateButtons combines each page's visible and enabled button sets with the enabled
 * pages that exist on either side, and LayoutButtons places the visible buttons from the right
 * edge. Page changes go through SetActivePage, which lets OnActivePageChanging redirect the
 * target, swaps page visibility, redoes the layout, refreshes the buttons and moves focus. A click
 * runs the active page's handler first, which can stop the default action, then navigates or fires
 * the wizard's event, and finally reports the button's modal result.
 */
#include "forms/KvJvWizard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

// One button's initial design. Entries are indexed by TKvWizardButtonKind, so the table must stay
// in the enum's order.
struct TButtonDesign {
    const char *name;
    const char *caption;
    int width;
    TKvModalResult result;
};

// Captions, widths and modal results of the navigation buttons, in kind order.
const TButtonDesign kButtonDesign[KvWizardButtonCount] = {
    {"ButtonStart", "Primeira", 85, mrNone}, {"ButtonLast", "Última", 85, mrNone},
    {"ButtonBack", "< Voltar", 75, mrNone},  {"ButtonNext", "Avançar >", 75, mrNone},
    {"ButtonFinish", "Concluir", 75, mrOk},  {"ButtonCancel", "Fechar", 75, mrCancel},
    {"ButtonHelp", "Ajuda", 75, mrNone},
};

// The height is fixed; SetButtonWidth changes only the width.
constexpr int kButtonHeight = 25;
constexpr int kBarMargin = 8;
constexpr int kButtonGap = 8;
// "< Voltar" and "Avançar >" stand together.
constexpr int kPairGap = 2;

} // namespace

// Buttons start hidden and disabled until a page is active and UpdateButtons runs. Because
// autoDefault is off, focus alone never makes a button the Enter default. Each click goes through
// ButtonClicked with the button's kind captured. Cancel starts as the cancel button, and no
// default button is set.
TKvJvWizard::TKvJvWizard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Assistente"));
    for (int k = 0; k < KvWizardButtonCount; ++k) {
        const TButtonDesign &d = kButtonDesign[k];
        auto *b = new QPushButton(QString::fromUtf8(d.caption), this);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setAutoDefault(false);
        b->resize(d.width, kButtonHeight);
        b->setVisible(false);
        b->setEnabled(false);
        m_buttons[k] = b;
        m_modalResults[k] = d.result;
        const auto kind = TKvWizardButtonKind(k);
        connect(b, &QPushButton::clicked, this, [this, kind] { ButtonClicked(kind); });
    }
    m_buttons[bkHelp]->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    SetCancelButton(bkCancel);
}

TKvJvWizard::~TKvJvWizard()
{
    // Pages are children and go with the wizard; they must not call back into it.
    for (TKvJvWizardPage *page : std::as_const(m_pages))
        page->m_wizard = nullptr;
    // A route map that still exists loses its back pointer too.
    if (m_routeMap)
        m_routeMap->m_wizard = nullptr;
}

// Ignores null pages and pages already added, and takes a page away from another wizard first. The
// first page added becomes active directly, without SetActivePage, so no page-change events fire
// for it. Later pages stay hidden until selected, and LayoutChildren gives every page the same
// rectangle.
void TKvJvWizard::AddPage(TKvJvWizardPage *page)
{
    if (!page || m_pages.contains(page))
        return;
    if (page->m_wizard && page->m_wizard != this)
        page->m_wizard->RemovePage(page);
    page->m_wizard = this;
    if (page->parentWidget() != this)
        page->setParent(this);
    m_pages.append(page);
    if (!m_activePage) {
        m_activePage = page;
        page->setVisible(true);
        UpdateButtons();
    } else {
        page->setVisible(false);
    }
    LayoutChildren();
    if (m_routeMap)
        m_routeMap->update();
}

// Only the list entry and the back pointer go; the page keeps its Qt parent. When the active page
// is removed, the first remaining page becomes active directly, without page-change events, even
// if that page is disabled.
void TKvJvWizard::RemovePage(TKvJvWizardPage *page)
{
    if (!m_pages.removeOne(page))
        return;
    page->m_wizard = nullptr;
    if (m_activePage == page) {
        m_activePage = m_pages.isEmpty() ? nullptr : m_pages.first();
        if (m_activePage)
            m_activePage->setVisible(true);
        UpdateButtons();
    }
    if (m_routeMap)
        m_routeMap->update();
}

TKvJvWizardPage *TKvJvWizard::Page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

int TKvJvWizard::ActivePageIndex() const
{
    // Gives -1 when no page is active, including after the active page was destroyed, because
    // m_activePage is a QPointer.
    return m_activePage ? int(m_pages.indexOf(m_activePage.data())) : -1;
}

void TKvJvWizard::SetActivePage(TKvJvWizardPage *page)
{
    if (!page || page == m_activePage || !m_pages.contains(page))
        return;
    TKvJvWizardPage *to = page;
    // A refusal raises here, before anything has changed.
    if (OnActivePageChanging)
        OnActivePageChanging(to);
    // The handler may have changed the target, so it is checked again. A null target, the current
    // page or a page that is not in the wizard ends the move quietly.
    if (!to || to == m_activePage || !m_pages.contains(to))
        return;

    TKvJvWizardPage *from = m_activePage;
    // Focus is read before the swap. If it was inside the old page, or nowhere, it moves to the
    // first tab-focusable, visible, enabled widget of the new page, following the focus chain
    // until the chain leaves the page.
    QWidget *focus = window()->focusWidget();
    const bool focusOnOldPage = from && focus && from->isAncestorOf(focus);
    m_activePage = to;
    to->setVisible(true);
    to->raise();
    if (from)
        from->setVisible(false);
    LayoutChildren();
    UpdateButtons();
    if (focusOnOldPage || !focus) {
        QWidget *w = to->nextInFocusChain();
        while (w && w != to && to->isAncestorOf(w)) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(to) && w->isEnabled()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
            w = w->nextInFocusChain();
        }
    }
    if (OnActivePageChanged)
        OnActivePageChanged();
}

void TKvJvWizard::SetActivePageIndex(int index)
{
    SetActivePage(Page(index));
}

// Starts one step past index and skips disabled pages, so index -1 with direction 1 finds the
// first enabled page and index PageCount() with -1 finds the last. For pages A, B (disabled) and
// C, index 0 with direction 1 gives C.
TKvJvWizardPage *TKvJvWizard::FindNextPage(int index, int direction) const
{
    const int step = direction < 0 ? -1 : 1;
    for (int i = index + step; i >= 0 && i < m_pages.size(); i += step)
        if (m_pages.at(i)->PageEnabled())
            return m_pages.at(i);
    return nullptr;
}

void TKvJvWizard::SelectFirstPage()
{
    SetActivePage(FindNextPage(-1, 1));
}

void TKvJvWizard::SelectLastPage()
{
    SetActivePage(FindNextPage(int(m_pages.size()), -1));
}

// With no active page the index is -1, so Prior finds nothing and Next finds the first enabled
// page.
void TKvJvWizard::SelectPriorPage()
{
    SetActivePage(FindNextPage(ActivePageIndex(), -1));
}

void TKvJvWizard::SelectNextPage()
{
    SetActivePage(FindNextPage(ActivePageIndex(), 1));
}

QString TKvJvWizard::ButtonCaption(TKvWizardButtonKind kind) const
{
    return m_buttons[kind]->text();
}

void TKvJvWizard::SetButtonCaption(TKvWizardButtonKind kind, const QString &caption)
{
    m_buttons[kind]->setText(caption);
}

int TKvJvWizard::ButtonWidth(TKvWizardButtonKind kind) const
{
    return m_buttons[kind]->width();
}

// The new width takes effect at once, and the bar is laid out again so the other buttons shift.
void TKvJvWizard::SetButtonWidth(TKvWizardButtonKind kind, int width)
{
    m_buttons[kind]->resize(width, kButtonHeight);
    LayoutButtons();
}

bool TKvJvWizard::IsButtonVisible(TKvWizardButtonKind kind) const
{
    return m_activePage && m_activePage->VisibleButtons().Contains(kind);
}

// The button must be in the active page's enabled set and must also lead somewhere. Start and Last
// need a first or last enabled page other than the active one, and Back and Next need an enabled
// page on their side. Finish, Cancel and Help need only the page's set.
bool TKvJvWizard::IsButtonEnabled(TKvWizardButtonKind kind) const
{
    if (!m_activePage || !m_activePage->EnabledButtons().Contains(kind))
        return false;
    const int index = ActivePageIndex();
    switch (kind) {
    case bkStart: {
        TKvJvWizardPage *first = FindNextPage(-1, 1);
        return first && first != m_activePage;
    }
    case bkLast: {
        TKvJvWizardPage *last = FindNextPage(int(m_pages.size()), -1);
        return last && last != m_activePage;
    }
    case bkBack: return FindNextPage(index, -1) != nullptr;
    case bkNext: return FindNextPage(index, 1) != nullptr;
    default: return true;
    }
}

// Checks the computed state rather than the widget's, so a call made before UpdateButtons has run
// still follows the current page.
bool TKvJvWizard::ClickButton(TKvWizardButtonKind kind)
{
    if (!IsButtonVisible(kind) || !IsButtonEnabled(kind))
        return false;
    m_buttons[kind]->click();
    return true;
}

// Checks the state again because the button widget can lag behind the page. The page handler can
// set stop to prevent both the default action and the modal result, and the QPointer detects a
// handler that destroyed the wizard.
void TKvJvWizard::ButtonClicked(TKvWizardButtonKind kind)
{
    if (!IsButtonVisible(kind) || !IsButtonEnabled(kind))
        return;
    QPointer<TKvJvWizard> self(this);
    bool stop = false;
    if (TKvJvWizardPage *page = m_activePage; page && page->m_handlers[kind])
        page->m_handlers[kind](stop);
    if (!self || stop)
        return;
    // Navigation kinds change the page and the others fire the wizard's events. The kind's modal
    // result is reported afterwards in either case; Finish reports mrOk by default.
    switch (kind) {
    case bkStart: SelectFirstPage(); break;
    case bkLast: SelectLastPage(); break;
    case bkBack: SelectPriorPage(); break;
    case bkNext: SelectNextPage(); break;
    case bkFinish:
        if (OnFinishButtonClick)
            OnFinishButtonClick();
        break;
    case bkCancel:
        if (OnCancelButtonClick)
            OnCancelButtonClick();
        break;
    case bkHelp:
        if (OnHelpButtonClick)
            OnHelpButtonClick();
        break;
    }
    // A handler that raised never gets here: the form stays open.
    if (self && m_modalResults[kind] != mrNone && OnModalResult)
        OnModalResult(m_modalResults[kind]);
}

void TKvJvWizard::SetFocusButton(TKvWizardButtonKind kind)
{
    // Does nothing when the button is hidden or disabled.
    QPushButton *b = m_buttons[kind];
    if (b->isVisible() && b->isEnabled())
        b->setFocus(Qt::OtherFocusReason);
}

// Only one button is the default at a time: making Finish the default clears the flag on all the
// others.
void TKvJvWizard::SetDefaultButton(TKvWizardButtonKind kind)
{
    m_defaultButton = int(kind);
    for (int k = 0; k < KvWizardButtonCount; ++k)
        m_buttons[k]->setDefault(k == m_defaultButton);
}

// Only records the kind; PressableCancelButton reports it when the active page lets it be pressed.
void TKvJvWizard::SetCancelButton(TKvWizardButtonKind kind)
{
    m_cancelButton = int(kind);
}

void TKvJvWizard::ClearDefaultButton()
{
    m_defaultButton = -1;
    for (QPushButton *b : m_buttons)
        b->setDefault(false);
}

void TKvJvWizard::ClearCancelButton()
{
    m_cancelButton = -1;
}

// Null when no default is set or when the active page makes it hidden or disabled, for example a
// default Next on the last enabled page.
QPushButton *TKvJvWizard::PressableDefaultButton() const
{
    if (m_defaultButton < 0)
        return nullptr;
    const auto kind = TKvWizardButtonKind(m_defaultButton);
    return IsButtonVisible(kind) && IsButtonEnabled(kind) ? m_buttons[kind] : nullptr;
}

QPushButton *TKvJvWizard::PressableCancelButton() const
{
    if (m_cancelButton < 0)
        return nullptr;
    const auto kind = TKvWizardButtonKind(m_cancelButton);
    return IsButtonVisible(kind) && IsButtonEnabled(kind) ? m_buttons[kind] : nullptr;
}

QString TKvJvWizard::DefaultButtonName() const
{
    return m_defaultButton < 0 ? QString() : KvWizardButtonKindName(TKvWizardButtonKind(m_defaultButton));
}

QString TKvJvWizard::CancelButtonName() const
{
    return m_cancelButton < 0 ? QString() : KvWizardButtonKindName(TKvWizardButtonKind(m_cancelButton));
}

void TKvJvWizard::SetButtonBarHeight(int height)
{
    // Negative heights become 0, which also stops paintEvent from drawing the etched line.
    m_buttonBarHeight = qMax(0, height);
    LayoutChildren();
    update();
}

void TKvJvWizard::SetShowRouteMap(bool show)
{
    m_showRouteMap = show;
    if (m_routeMap)
        m_routeMap->setVisible(show);
    LayoutChildren();
}

// Moves the event filter from the old map to the new one and takes the visibility flag from the
// map itself, so eventFilter can follow later shows and hides.
void TKvJvWizard::SetRouteMap(TKvJvWizardRouteMapNodes *map)
{
    if (m_routeMap)
        m_routeMap->removeEventFilter(this);
    m_routeMap = map;
    if (map) {
        map->installEventFilter(this);
        m_showRouteMap = !map->isHidden();
    } else {
        m_showRouteMap = false;
    }
    LayoutChildren();
}

// Keeps m_showRouteMap and the layout in step with the map's own show, hide and resize events; the
// event is always passed on.
bool TKvJvWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_routeMap) {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            m_showRouteMap = !m_routeMap->isHidden();
            LayoutChildren();
            break;
        case QEvent::Resize: LayoutChildren(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Applies the computed visibility and enabled state to each button widget, then places them and
// asks the route map to repaint.
void TKvJvWizard::UpdateButtons()
{
    for (int k = 0; k < KvWizardButtonCount; ++k) {
        const auto kind = TKvWizardButtonKind(k);
        m_buttons[k]->setVisible(IsButtonVisible(kind));
        m_buttons[k]->setEnabled(IsButtonEnabled(kind));
    }
    LayoutButtons();
    if (m_routeMap)
        m_routeMap->update();
}

// The bar takes the bottom m_buttonBarHeight pixels, a visible route map keeps its own width at
// the left down to the bar, and every page gets the rest. For a 600x400 wizard with a 42-pixel bar
// and a 150-wide map, pages get (150, 0, 450x358). Geometry is set only when it changes, so the
// map's Resize event does not send layout into a loop.
void TKvJvWizard::LayoutChildren()
{
    const int barTop = qMax(0, height() - m_buttonBarHeight);
    int left = 0;
    if (m_routeMap && !m_routeMap->isHidden()) {
        const QRect mapRect(0, 0, m_routeMap->width(), barTop);
        if (m_routeMap->geometry() != mapRect)
            m_routeMap->setGeometry(mapRect);
        left = mapRect.width();
    }
    const QRect pageRect(left, 0, qMax(0, width() - left), barTop);
    for (TKvJvWizardPage *page : std::as_const(m_pages))
        if (page->geometry() != pageRect)
            page->setGeometry(pageRect);
    LayoutButtons();
    update();
}

void TKvJvWizard::LayoutButtons()
{
    const int barTop = height() - m_buttonBarHeight;
    // Centres the 25-pixel buttons in the bar with at least 2 pixels above them; a 42-pixel bar
    // puts them at barTop + 9.
    const int top = barTop + qMax(2, (m_buttonBarHeight - kButtonHeight) / 2 + 1);
    int right = width() - kBarMargin;
    // Right to left: Cancel, Finish, Next, Back, Last, Start; Help at the left edge.
    const TKvWizardButtonKind order[] = {bkCancel, bkFinish, bkNext, bkBack, bkLast, bkStart};
    TKvWizardButtonKind previous = bkHelp;
    bool first = true;
    for (TKvWizardButtonKind kind : order) {
        QPushButton *b = m_buttons[kind];
        if (!IsButtonVisible(kind))
            continue;
        if (!first)
            right -= (kind == bkBack && previous == bkNext) ? kPairGap : kButtonGap;
        b->move(right - b->width(), top);
        right -= b->width();
        previous = kind;
        first = false;
    }
    m_buttons[bkHelp]->move(kBarMargin, top);
}

// Finds the last widget inside the wizard in the window's focus chain that is not a button, and
// chains the buttons after it in the order Help, Start, Last, Back, Next, Finish, Cancel. When the
// wizard holds no other widget, the tab order stays as it is.
void TKvJvWizard::MoveButtonsLastInTabOrder()
{
    QWidget *win = window();
    auto isButton = [this](QWidget *w) {
        for (QPushButton *b : m_buttons)
            if (b == w)
                return true;
        return false;
    };
    QWidget *last = nullptr;
    for (QWidget *w = win->nextInFocusChain(); w && w != win; w = w->nextInFocusChain())
        if (!isButton(w) && isAncestorOf(w))
            last = w;
    if (!last)
        return;
    const TKvWizardButtonKind tabOrder[] = {bkHelp, bkStart, bkLast, bkBack, bkNext, bkFinish, bkCancel};
    QWidget *previous = last;
    for (TKvWizardButtonKind kind : tabOrder) {
        QWidget::setTabOrder(previous, m_buttons[kind]);
        previous = m_buttons[kind];
    }
}

void TKvJvWizard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void TKvJvWizard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows caused by the program redo the tab order, buttons and layout; a spontaneous show
    // from the window system does not.
    if (!event->spontaneous()) {
        MoveButtonsLastInTabOrder();
        UpdateButtons();
        LayoutChildren();
    }
}

void TKvJvWizard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The etched line marks the top edge of the button bar.
    if (m_buttonBarHeight > 0)
        KvDrawEtchedLine(p, height() - m_buttonBarHeight, 0, width(), palette());
}
