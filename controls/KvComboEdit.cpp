/*
 * Builds a line edit with a tool button inside its right edge. PlaceInnerButton fits the button
 * into the edit's contents rectangle and reserves a right text margin while it is visible. The
 * placement reruns on construction, resize, style change, width change and visibility change. A
 * click or the shortcut reaches ButtonClick, which first moves focus to the edit and goes on only
 * if the focus arrived; it then calls the handler, emits ButtonClicked and selects the text when
 * AutoSelect is on. The button follows the edit's enabled state.
 */
#include "controls/KvComboEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace {

// Splits a strip of glyphs into the enabled and disabled pictures of an icon.
QIcon IconFromGlyphs(const QPixmap &glyph, int numGlyphs)
{
    if (glyph.isNull())
        return QIcon();
    if (numGlyphs < 2)
        return QIcon(glyph);
    // Each picture is the strip's width divided by the count. A 22-pixel strip with 2 glyphs gives
    // two 11-pixel pictures, and only the first two pictures are used even when the count is 3 or
    // 4.
    const int w = glyph.width() / numGlyphs;
    QIcon icon;
    icon.addPixmap(glyph.copy(0, 0, w, glyph.height()), QIcon::Normal);
    icon.addPixmap(glyph.copy(w, 0, w, glyph.height()), QIcon::Disabled);
    return icon;
}

} // namespace

void PlaceInnerButton(QLineEdit *edit, QWidget *button, int width, bool visible)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    // The option is set up as for the edit's own frame, so the style returns the same contents
    // rectangle the edit paints.
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect inner = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    // Right-aligns the button in the contents: with an inner rect spanning x 2..97 and width 17,
    // the button covers x 81..97.
    button->setGeometry(inner.right() + 1 - width, inner.top(), width, inner.height());
    // A hidden button still gets its geometry, but the margin drops to 0 so the text uses the full
    // width.
    edit->setTextMargins(0, 0, visible ? width : 0, 0);
    edit->update();
}

QPixmap TKvComboEdit::EllipsisGlyph()
{
    // Two 11 x 3 pictures: black dots, and grey dots with a white shadow.
    QPixmap pm(22, 4);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int i = 0; i < 3; ++i) {
        // Dots start at x 1, 5 and 9. The disabled copy sits 11 pixels to the right, with its
        // white shadow one pixel right of and below each grey dot; the shadow is painted first, so
        // the grey covers where they overlap.
        const int x = 1 + i * 4;
        p.fillRect(x, 1, 2, 2, Qt::black);
        p.fillRect(11 + x + 1, 2, 2, 2, Qt::white);
        p.fillRect(11 + x, 1, 2, 2, QColor(128, 128, 128));
    }
    return pm;
}

TKvComboEdit::TKvComboEdit(QWidget *parent)
    : TKvEdit(parent), m_shortCut(QKeyCombination(Qt::AltModifier, Qt::Key_Down))
{
    m_button = new QToolButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(false);
    connect(m_button, &QToolButton::clicked, this, [this] { ButtonClick(); });
    SetButtonGlyph(EllipsisGlyph(), 2);
    UpdateButtonBounds();
}

TKvComboEdit::~TKvComboEdit()
{
    delete m_button;
}

Qt::CursorShape TKvComboEdit::ButtonCursor() const
{
    return m_button->cursor().shape();
}

void TKvComboEdit::SetButtonCursor(Qt::CursorShape cursor)
{
    m_button->setCursor(cursor);
}

void TKvComboEdit::SetButtonGlyph(const QPixmap &glyph, int numGlyphs)
{
    m_glyph = glyph;
    // Counts outside 1..4 are clamped, so 0 becomes 1 and no width below is divided by zero.
    m_numGlyphs = qBound(1, numGlyphs, 4);
    const QIcon icon = IconFromGlyphs(glyph, m_numGlyphs);
    m_button->setIcon(icon);
    if (!glyph.isNull())
        m_button->setIconSize(QSize(glyph.width() / m_numGlyphs, glyph.height()));
}

QString TKvComboEdit::ButtonHint() const
{
    return m_button->toolTip();
}

void TKvComboEdit::SetButtonHint(const QString &hint)
{
    m_button->setToolTip(hint);
}

void TKvComboEdit::SetButtonVisible(bool visible)
{
    if (m_buttonVisible == visible)
        return;
    m_buttonVisible = visible;
    m_button->setVisible(visible);
    UpdateButtonBounds();
}

void TKvComboEdit::SetButtonWidth(int width)
{
    if (m_buttonWidth == width)
        return;
    m_buttonWidth = qMax(0, width);
    UpdateButtonBounds();
}

void TKvComboEdit::UpdateButtonBounds()
{
    PlaceInnerButton(this, m_button, m_buttonWidth, m_buttonVisible);
}

void TKvComboEdit::ButtonClick()
{
    // Only an edit that takes Tab focus and can receive it is made to take focus before the click
    // goes on.
    if ((focusPolicy() & Qt::TabFocus) && isVisible() && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        // The field that had the focus kept it (its validation failed): no click.
        if (window()->focusWidget() != this)
            return;
    }
    if (m_onButtonClick)
        m_onButtonClick(this);
    emit ButtonClicked();
    if (AutoSelect())
        selectAll();
}

bool TKvComboEdit::AcceptChar(QChar c) const
{
    // One line only.
    if (c == u'\r' || c == u'\n')
        return false;
    return TKvEdit::AcceptChar(c);
}

void TKvComboEdit::keyPressEvent(QKeyEvent *event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (m_buttonVisible && m_button->isEnabled() && !m_shortCut.isEmpty()
        && QKeyCombination(mods, Qt::Key(event->key())) == m_shortCut[0]) {
        event->accept();
        m_button->click();
        return;
    }
    TKvEdit::keyPressEvent(event);
}

void TKvComboEdit::resizeEvent(QResizeEvent *event)
{
    TKvEdit::resizeEvent(event);
    UpdateButtonBounds();
}

void TKvComboEdit::changeEvent(QEvent *event)
{
    TKvEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
    else if (event->type() == QEvent::StyleChange)
        UpdateButtonBounds();
}
