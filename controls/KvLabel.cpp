/*
 * Places caption labels and linked controls beside a master control, and keeps a labelled
 * control's label and background colour in step with it. TKvLabelled creates the label in the
 * control's parent and, once InitLabelled runs, a TKvLabelWatcher filters the control's and
 * label's events and calls back into it. Moves and resizes re-place the label and the link
 * controls, visibility and parent changes re-parent or hide the label, and enabled or read-only
 * changes recolour the control. Every placement goes through PlaceControl, which works in the
 * target's parent coordinates.
 */
#include "controls/KvLabel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <algorithm>

TKvLabel::TKvLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text, so a caption containing markup shows as typed.
    setTextFormat(Qt::PlainText);
    // A caption never takes a click meant for whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TKvLabel::SetAutoSize(bool on)
{
    // Turning auto-size off keeps the current size; only turning it on re-measures.
    m_autoSize = on;
    if (on)
        adjustSize();
}

namespace {

// The master's rectangle in the coordinates of the target's parent.
QRect MasterRect(QWidget *master, QWidget *target)
{
    // geometry() is relative to the master's parent, so it is used as is when both widgets share a
    // parent. Otherwise it is mapped through global coordinates.
    QRect r = master->geometry();
    QWidget *mp = master->parentWidget();
    QWidget *tp = target->parentWidget();
    if (mp && tp && mp != tp)
        r.moveTopLeft(tp->mapFromGlobal(mp->mapToGlobal(r.topLeft())));
    return r;
}

} // namespace

void PlaceControl(QWidget *master, QWidget *target, TKvPosition pos, bool autoSize, int space)
{
    // A link item whose control was destroyed arrives here with a null target and is skipped.
    if (!master || !target)
        return;

    // Toggling the property off and on makes a self-sizing target such as TKvLabel run adjustSize
    // before its size is read. Targets without a bool autoSize property are left alone.
    const QVariant as = target->property("autoSize");
    if (as.typeId() == QMetaType::Bool && as.toBool()) {
        target->setProperty("autoSize", false);
        target->setProperty("autoSize", true);
    }

    const QRect m = MasterRect(master, target);
    // Enum values from poTopLeft on are treated as top and bottom positions and take the master's
    // width; the others take its height.
    if (autoSize) {
        if (pos >= poTopLeft)
            target->resize(m.width(), target->height());
        else
            target->resize(target->width(), m.height());
    }
    const int tw = target->width();
    const int th = target->height();

    // Example: master at (100,50) sized 80x20, label 40x13, poLeftCenter, space 3: left = 100-3-40
    // = 57 and top = 50+(20-13)/2 = 53.
    int left = 0;
    switch (pos) {
    case poLeftTop:
    case poLeftCenter:
    case poLeftBottom: left = m.left() - space - tw; break;
    case poRightTop:
    case poRightCenter:
    case poRightBottom: left = m.left() + m.width() + space; break;
    case poTopLeft:
    case poBottomLeft: left = m.left(); break;
    case poTopCenter:
    case poBottomCenter: left = m.left() + (m.width() - tw) / 2; break;
    case poTopRight:
    case poBottomRight: left = m.left() + m.width() - tw; break;
    }

    int top = 0;
    switch (pos) {
    case poLeftTop:
    case poRightTop: top = m.top(); break;
    case poLeftCenter:
    case poRightCenter: top = m.top() + (m.height() - th) / 2; break;
    case poLeftBottom:
    case poRightBottom: top = m.top() + m.height() - th; break;
    case poTopLeft:
    case poTopCenter:
    case poTopRight: top = m.top() - space - th; break;
    case poBottomLeft:
    case poBottomCenter:
    case poBottomRight: top = m.top() + m.height() + space; break;
    }
    target->move(left, top);
}

// ---- link controls

void TKvLinkControl::SetControl(QWidget *control)
{
    // Each setter returns early when nothing changes; otherwise the control is placed again at
    // once.
    if (m_control == control)
        return;
    m_control = control;
    AdjustControl();
}

void TKvLinkControl::SetAutoSize(bool on)
{
    if (m_autoSize == on)
        return;
    m_autoSize = on;
    AdjustControl();
}

void TKvLinkControl::SetPosition(TKvPosition pos)
{
    if (m_position == pos)
        return;
    m_position = pos;
    AdjustControl();
}

void TKvLinkControl::SetSpace(int space)
{
    if (m_space == space)
        return;
    m_space = space;
    AdjustControl();
}

void TKvLinkControl::AdjustControl()
{
    // Does nothing outside a collection. With no control, PlaceControl returns at once.
    if (m_collection)
        PlaceControl(m_collection->Master(), m_control, m_position, m_autoSize, m_space);
}

void TKvLinkControl::Assign(const TKvLinkControl &other)
{
    // Every field but the collection is copied, so the item stays in its own collection and is
    // placed beside that collection's master.
    m_control = other.m_control;
    m_autoSize = other.m_autoSize;
    m_position = other.m_position;
    m_space = other.m_space;
    AdjustControl();
}

TKvLinkControl &TKvLinkControls::Add()
{
    // Items are held through unique_ptr, so a returned reference stays valid while the vector
    // grows, until that item is deleted, cleared or replaced by Assign.
    m_items.push_back(std::make_unique<TKvLinkControl>(this));
    return *m_items.back();
}

TKvLinkControl &TKvLinkControls::Add(QWidget *control, TKvPosition pos, int space, bool autoSize)
{
    TKvLinkControl &item = Add();
    item.SetPosition(pos);
    item.SetSpace(space);
    item.SetAutoSize(autoSize);
    item.SetControl(control);
    item.AdjustControl();
    return item;
}

void TKvLinkControls::Delete(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TKvLinkControls::Assign(const TKvLinkControls &other)
{
    // Without this check, clearing would destroy the very items about to be copied.
    if (&other == this)
        return;
    m_items.clear();
    for (const auto &item : other.m_items)
        Add().Assign(*item);
    AdjustControls();
}

void TKvLinkControls::AdjustControls()
{
    for (auto &item : m_items)
        item->AdjustControl();
}

// ---- the labelled control

// Watches the control and its label for the changes that move, show or recolour the label.
class TKvLabelWatcher : public QObject {
public:
    explicit TKvLabelWatcher(TKvLabelled *owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Always returns false, so every event still reaches the control and label as usual.
        // ParentChange lets UpdateLabel move the label to the control's new parent.
        if (watched == m_owner->m_control) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize: m_owner->ControlGeometryChanged(); break;
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
            case QEvent::ParentChange: m_owner->UpdateLabel(); break;
            case QEvent::EnabledChange: m_owner->ControlEnabledChanged(); break;
            case QEvent::ReadOnlyChange: m_owner->UpdateColor(); break;
            default: break;
            }
        } else if (watched == m_owner->m_label && event->type() == QEvent::FontChange) {
            m_owner->AdjustLabel();
        }
        return false;
    }

private:
    TKvLabelled *m_owner;
};

TKvLabelled::TKvLabelled(QWidget *control)
    : m_control(control),
      m_linkControls(std::make_unique<TKvLinkControls>(control)),
      m_disabledColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Button)),
      m_enabledColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Base))
{
    // The label is a sibling of the control, not its child. Setting it as buddy lets the caption's
    // mnemonic focus the control.
    m_label = new TKvLabel(control->parentWidget());
    m_label->setBuddy(control);
}

TKvLabelled::~TKvLabelled()
{
    // The watcher goes first, so deleting the label no longer calls back into this half-destroyed
    // object. The QPointer is null if the label was already destroyed, and deleting null does
    // nothing.
    m_destroying = true;
    m_watcher.reset();
    delete m_label.data();
}

void TKvLabelled::InitLabelled()
{
    // This must run at the end of the derived constructor: UpdateColor calls the virtual
    // UsesDisabledColor and ApplyColor, and the overrides only take effect once the derived part
    // exists.
    m_watcher = std::make_unique<TKvLabelWatcher>(this);
    m_control->installEventFilter(m_watcher.get());
    if (m_label)
        m_label->installEventFilter(m_watcher.get());
    UpdateColor();
    UpdateLabel();
    AdjustLabel();
}

QString TKvLabelled::LabelCaption() const
{
    return m_label ? m_label->text() : QString();
}

void TKvLabelled::SetLabelCaption(const QString &caption)
{
    if (!m_label || m_label->text() == caption)
        return;
    m_label->setText(caption);
    AdjustLabel();
}

QFont TKvLabelled::LabelFont() const
{
    // Falls back to the control's font once the label is gone.
    return m_label ? m_label->font() : m_control->font();
}

void TKvLabelled::SetLabelFont(const QFont &font)
{
    if (!m_label)
        return;
    m_label->setFont(font);
    AdjustLabel();
}

void TKvLabelled::SetLabelPos(TKvPosition pos)
{
    m_labelPos = pos;
    AdjustLabel();
}

void TKvLabelled::SetLabelSpace(int space)
{
    // For example, 300 becomes 255 and -4 becomes 0.
    m_labelSpace = std::clamp(space, 0, 255);
    AdjustLabel();
}

void TKvLabelled::SetLabelVisible(bool visible)
{
    m_labelVisible = visible;
    UpdateLabel();
}

int TKvLabelled::LabelWidth() const
{
    if (!m_label || m_label->AutoSize())
        return 0;
    return m_label->width();
}

void TKvLabelled::SetLabelWidth(int width)
{
    if (!m_label)
        return;
    if (width > 0) {
        // Auto-size is turned off first so the fixed width is not undone. The height still follows
        // the caption's natural height.
        m_label->SetAutoSize(false);
        m_label->resize(width, m_label->sizeHint().height());
    } else {
        m_label->SetAutoSize(true);
    }
    AdjustLabel();
}

void TKvLabelled::SetLinkControls(const TKvLinkControls &links)
{
    m_linkControls->Assign(links);
}

void TKvLabelled::SetDisabledColor(const QColor &color)
{
    m_disabledColor = color;
    UpdateColor();
}

void TKvLabelled::SetEnabledColor(const QColor &color)
{
    m_enabledColor = color;
    UpdateColor();
}

void TKvLabelled::AdjustLabel()
{
    PlaceControl(m_control, m_label, m_labelPos, false, m_labelSpace);
}

void TKvLabelled::UpdateLabel()
{
    if (!m_label)
        return;
    // A hidden label is taken out of the window instead of being merely hidden. isHidden checks
    // only the control's own flag, so the label follows an explicit show or hide even before the
    // parent is shown.
    QWidget *parent = m_labelVisible ? m_control->parentWidget() : nullptr;
    if (m_label->parentWidget() != parent)
        m_label->setParent(parent);
    // A label without a parent would be a window of its own: it stays hidden.
    m_label->setVisible(parent && !m_control->isHidden());
    AdjustLabel();
}

bool TKvLabelled::UsesDisabledColor() const
{
    return !m_control->isEnabled();
}

void TKvLabelled::ApplyColor(const QColor &color)
{
    QPalette pal = m_control->palette();
    // All three groups are set, so a disabled or inactive control shows the chosen colour rather
    // than the style's own.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, color);
    m_control->setPalette(pal);
}

void TKvLabelled::UpdateColor()
{
    const QColor c = UsesDisabledColor() ? m_disabledColor : m_enabledColor;
    // Kept so Color() reports the colour last applied.
    m_color = c;
    ApplyColor(c);
}

void TKvLabelled::ControlGeometryChanged()
{
    AdjustLabel();
    if (!m_destroying)
        m_linkControls->AdjustControls();
}

void TKvLabelled::ControlEnabledChanged()
{
    // The caption greys out with its control.
    if (m_label)
        m_label->setEnabled(m_control->isEnabled());
    UpdateColor();
}
