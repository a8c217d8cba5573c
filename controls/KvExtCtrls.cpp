/*
 * Builds the radio group, the bevel and the panel. The radio group puts one button per item into
 * an exclusive QButtonGroup whose ids equal the item indices. The group's idToggled handler alone
 * keeps m_itemIndex in step and emits the signals, whether the user clicks or SetItemIndex checks
 * a button. The button geometry is recomputed on item, column, resize and font changes. The bevel
 * and the panel share the helpers that pick dark and light palette colours and draw an outline.
 */
#include "controls/KvExtCtrls.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QPainter>
#include <QRadioButton>

// ---- radio group

TKvRadioGroup::TKvRadioGroup(QWidget *parent) : TKvRadioGroup(QString(), parent) {}

TKvRadioGroup::TKvRadioGroup(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    // Only the checked half of a toggle counts, and an id equal to the current index is ignored,
    // so each switch emits ItemIndexChanged then Click once.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && id != m_itemIndex) {
            m_itemIndex = id;
            emit ItemIndexChanged(id);
            emit Click();
        }
    });
}

void TKvRadioGroup::SetItems(const QStringList &items)
{
    // Ids restart at 0 for the new buttons, so each id stays equal to its item index.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        m_buttons << b;
        b->show();
    }
    // Resetting to -1 first makes the reselection below emit the signals for the new buttons. An
    // old index past the new end leaves -1 silently.
    const int old = m_itemIndex;
    m_itemIndex = -1;
    ArrangeButtons();
    if (old >= 0 && old < items.size())
        SetItemIndex(old);
}

void TKvRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= m_buttons.size()) {
        // No item chosen: an exclusive group cannot uncheck by itself.
        m_group->setExclusive(false);
        for (auto *b : m_buttons)
            b->setChecked(false);
        m_group->setExclusive(true);
        if (m_itemIndex != -1) {
            m_itemIndex = -1;
            emit ItemIndexChanged(-1);
            emit Click();
        }
        return;
    }
    // Checking fires idToggled, whose handler updates the index and emits. Checking the button
    // already checked emits nothing.
    m_buttons.at(index)->setChecked(true);
}

void TKvRadioGroup::SetColumns(int columns)
{
    // Clamped to 1..16, so 0 becomes 1 and ArrangeButtons never divides by zero.
    m_columns = qBound(1, columns, 16);
    ArrangeButtons();
}

void TKvRadioGroup::ArrangeButtons()
{
    if (m_buttons.isEmpty())
        return;
    // Below the caption the height is shared evenly by the rows, the width by the columns.
    const int fontHeight = fontMetrics().height();
    // Buttons fill column by column: i / perColumn is the column, i % perColumn the row. Example:
    // 5 items, 2 columns, height 100, font height 15 gives perColumn 3, free 80, buttonHeight 26,
    // topMargin 15 + 1 + (80 % 3) / 2 = 17.
    const int perColumn = (int(m_buttons.size()) + m_columns - 1) / m_columns;
    const int buttonWidth = (width() - 10) / m_columns;
    const int free = height() - fontHeight - 5;
    const int buttonHeight = free / perColumn;
    const int topMargin = fontHeight + 1 + (free % perColumn) / 2;
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons.at(i)->setGeometry((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                                     buttonWidth, buttonHeight);
    }
}

void TKvRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TKvRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ArrangeButtons();
}

// ---- bevel

namespace {

struct BevelColors {
    QColor first;  // top and left edges
    QColor second; // bottom and right edges
};

BevelColors ColorsFor(const QPalette &pal, bool lowered)
{
    // Lowered puts the dark colour on the top and left edges and the light one on the bottom and
    // right; raised swaps them.
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);
    return lowered ? BevelColors{shadow, light} : BevelColors{light, shadow};
}

// The outline of a rectangle: top and left in one colour, bottom and right in the other.
void BevelRect(QPainter &p, const QRect &r, const QColor &first, const QColor &second)
{
    p.setPen(first);
    // drawLine includes both end points, and a QRect's right() is its left plus width minus 1, so
    // QRect(0, 0, w, h) outlines the widget's outermost pixels.
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(second);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

} // namespace

TKvBevel::TKvBevel(QWidget *parent) : QWidget(parent)
{
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TKvBevel::SetShape(TKvBevelShape shape)
{
    m_shape = shape;
    update();
}

void TKvBevel::SetStyle(TKvBevelStyle style)
{
    m_style = style;
    update();
}

void TKvBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const BevelColors c = ColorsFor(palette(), m_style == bsLowered);
    const int w = width(), h = height();
    switch (m_shape) {
    case bsBox: BevelRect(p, QRect(0, 0, w, h), c.first, c.second); break;
    case bsFrame:
        // Two one-colour outlines one pixel apart: the second colour offset by one, then the first
        // drawn at the origin.
        BevelRect(p, QRect(1, 1, w - 1, h - 1), c.second, c.second);
        BevelRect(p, QRect(0, 0, w - 1, h - 1), c.first, c.first);
        break;
    case bsTopLine:
        p.setPen(c.first);
        p.drawLine(0, 0, w - 1, 0);
        p.setPen(c.second);
        p.drawLine(0, 1, w - 1, 1);
        break;
    case bsBottomLine:
        // The two-pixel line sits on the last two rows so it stays inside the widget.
        p.setPen(c.first);
        p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(c.second);
        p.drawLine(0, h - 1, w - 1, h - 1);
        break;
    case bsLeftLine:
        p.setPen(c.first);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(c.second);
        p.drawLine(1, 0, 1, h - 1);
        break;
    case bsRightLine:
        p.setPen(c.first);
        p.drawLine(w - 2, 0, w - 2, h - 1);
        p.setPen(c.second);
        p.drawLine(w - 1, 0, w - 1, h - 1);
        break;
    case bsSpacer: break;
    }
}

// ---- panel

TKvPanel::TKvPanel(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TKvPanel::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TKvPanel::SetBevelOuter(TKvPanelBevel bevel)
{
    m_bevelOuter = bevel;
    update();
}

void TKvPanel::SetBevelInner(TKvPanelBevel bevel)
{
    m_bevelInner = bevel;
    update();
}

void TKvPanel::SetBevelWidth(int width)
{
    // At least one pixel per bevel.
    m_bevelWidth = qMax(1, width);
    update();
}

void TKvPanel::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QColor TKvPanel::Color() const
{
    return palette().color(QPalette::Button);
}

void TKvPanel::SetColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Button, color);
    setPalette(pal);
}

void TKvPanel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit MouseEnter(this);
}

void TKvPanel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit MouseLeave(this);
}

void TKvPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    // Each bevel draws m_bevelWidth nested outlines, shrinking r by one pixel per side each time.
    // The inner bevel starts where the outer ended, and the caption is laid out in what remains.
    auto frame = [&](TKvPanelBevel bevel) {
        if (bevel == bvNone)
            return;
        const BevelColors c = ColorsFor(palette(), bevel == bvLowered);
        for (int i = 0; i < m_bevelWidth; ++i) {
            BevelRect(p, r, c.first, c.second);
            r.adjust(1, 1, -1, -1);
        }
    };
    frame(m_bevelOuter);
    frame(m_bevelInner);
    if (!m_caption.isEmpty()) {
        // The disabled colour group dims the caption while the panel is disabled.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r.adjusted(2, 0, -2, 0), int(m_alignment) | Qt::TextSingleLine, m_caption);
    }
}
