/*
 * Draws the wizard's pages as a column of fixed-height nodes joined by a line, and turns clicks on
 * nodes into page changes. NodeRect alone fixes the geometry, 22 px per page below a 10 px top and
 * inset by the indent; painting, hit-testing and the hover cursor all use it. The constructor
 * registers this widget as the wizard's route map, and the destructor withdraws it only if it is
 * still the registered one. The wizard is held through a QPointer, and each handler checks it
 * first.
 */
#include "forms/KvJvWizardRouteMap.h"
#include "forms/KvJvWizard.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kNodeHeight = 22;
constexpr int kNodeTop = 10;

} // namespace

TKvJvWizardRouteMapNodes::TKvJvWizardRouteMapNodes(TKvJvWizard *wizard) : QWidget(wizard), m_wizard(wizard)
{
    setObjectName(QStringLiteral("Mapa"));
    setMouseTracking(true);
    setAutoFillBackground(true);
    resize(135, 100);
    if (wizard)
        wizard->SetRouteMap(this);
}

TKvJvWizardRouteMapNodes::~TKvJvWizardRouteMapNodes()
{
    // Another map may have replaced this one on the wizard, and clearing unconditionally would
    // drop that one.
    if (m_wizard && m_wizard->RouteMap() == this)
        m_wizard->SetRouteMap(nullptr);
}

void TKvJvWizardRouteMapNodes::SetIndent(int indent)
{
    m_indent = qMax(0, indent);
    update();
}

QRect TKvJvWizardRouteMapNodes::NodeRect(int pageIndex) const
{
    // Example: with indent 4, page 2 has top 10 + 2*22 = 54, width width()-8 and height 22; the
    // width is clamped at 0 on very narrow widgets.
    return QRect(m_indent, kNodeTop + pageIndex * kNodeHeight, qMax(0, width() - 2 * m_indent), kNodeHeight);
}

int TKvJvWizardRouteMapNodes::NodeAt(const QPoint &pos) const
{
    if (!m_wizard)
        return -1;
    for (int i = 0; i < m_wizard->PageCount(); ++i)
        if (NodeRect(i).contains(pos))
            return i;
    return -1;
}

void TKvJvWizardRouteMapNodes::paintEvent(QPaintEvent *)
{
    if (!m_wizard)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int count = m_wizard->PageCount();
    const int active = m_wizard->ActivePageIndex();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor dim = palette().color(QPalette::Disabled, QPalette::WindowText);

    // The route: a line through the node markers.
    if (count > 1) {
        p.setPen(QPen(text, 1));
        const int x = m_indent + 9;
        p.drawLine(x, NodeRect(0).center().y(), x, NodeRect(count - 1).center().y());
    }
    for (int i = 0; i < count; ++i) {
        const TKvJvWizardPage *page = m_wizard->Page(i);
        const QRect r = NodeRect(i);
        const bool isActive = i == active;
        if (isActive) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Base));
            p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3, 3);
        }
        const QPoint c(m_indent + 9, r.center().y());
        p.setPen(QPen(page->PageEnabled() ? text : dim, 1));
        // The markers of the active page and of earlier pages are filled and later ones are
        // hollow, showing progress; disabled pages get a dimmed outline and text.
        p.setBrush(isActive || i < active ? QBrush(text) : QBrush(palette().color(QPalette::Base)));
        p.drawEllipse(c, 4, 4);

        QFont f = font();
        f.setBold(isActive);
        p.setFont(f);
        p.setPen(page->PageEnabled() ? text : dim);
        // The text starts 20 px right of the indent, past the 4 px marker, and is elided on the
        // right to fit the node.
        const QRect textRect(m_indent + 20, r.top(), r.right() - m_indent - 20, r.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(page->Caption(), Qt::ElideRight, textRect.width()));
    }
}

void TKvJvWizardRouteMapNodes::mouseMoveEvent(QMouseEvent *event)
{
    const int i = NodeAt(event->position().toPoint());
    const TKvJvWizardPage *page = m_wizard ? m_wizard->Page(i) : nullptr;
    // The hand cursor appears only where a click would actually move the wizard: an enabled,
    // jumpable page that is not already active.
    const bool canJump = page && page->PageEnabled() && page->EnableJumpToPage() && i != m_wizard->ActivePageIndex();
    setCursor(canJump ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TKvJvWizardRouteMapNodes::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!m_wizard || event->button() != Qt::LeftButton)
        return;
    TKvJvWizardPage *page = m_wizard->Page(NodeAt(event->position().toPoint()));
    // Same conditions as the hover cursor, except that the active page is not excluded: clicking
    // its node passes the current page to SetActivePage.
    if (page && page->PageEnabled() && page->EnableJumpToPage())
        m_wizard->SetActivePage(page);
}
