#pragma once
// The caption label that every labelled control carries, the rule that places it (and any
// linked control) beside its master, and the background colour that tells editable fields
// from the others.
#include "controls/KvTypes.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <vector>

// A label that can size itself to its caption. autoSize is a property so that PlaceControl
// can make any such target re-measure itself before placing it.
class TKvLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TKvLabel(QWidget *parent = nullptr);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);

private:
    bool m_autoSize = true;
};

// Places target beside master at position pos, space pixels away; with autoSize the target
// takes the master's height (left/right positions) or width (top/bottom positions).
// Coordinates are those of the target's parent.
void PlaceControl(QWidget *master, QWidget *target, TKvPosition pos, bool autoSize, int space);

class TKvLinkControls;

// A further control kept beside a master control. The linked control is not owned; when it
// is destroyed the item simply becomes empty.
class TKvLinkControl {
public:
    explicit TKvLinkControl(TKvLinkControls *collection) : m_collection(collection) {}

    QWidget *Control() const { return m_control; }
    void SetControl(QWidget *control);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    TKvPosition Position() const { return m_position; }
    void SetPosition(TKvPosition pos);
    int Space() const { return m_space; }
    void SetSpace(int space);

    void AdjustControl();
    void Assign(const TKvLinkControl &other);

private:
    TKvLinkControls *m_collection;
    QPointer<QWidget> m_control;
    bool m_autoSize = false;
    TKvPosition m_position = poRightCenter;
    int m_space = 5;
};

class TKvLinkControls {
public:
    explicit TKvLinkControls(QWidget *master) : m_master(master) {}
    TKvLinkControls(const TKvLinkControls &) = delete;
    TKvLinkControls &operator=(const TKvLinkControls &) = delete;

    QWidget *Master() const { return m_master; }
    TKvLinkControl &Add();
    // Shorthand for Add() with every field set; places the control at once.
    TKvLinkControl &Add(QWidget *control, TKvPosition pos = poRightCenter, int space = 5, bool autoSize = false);
    int Count() const { return int(m_items.size()); }
    TKvLinkControl &Item(int index) { return *m_items.at(std::size_t(index)); }
    const TKvLinkControl &Item(int index) const { return *m_items.at(std::size_t(index)); }
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // Copies the other collection's items (the master stays) and re-places them.
    void Assign(const TKvLinkControls &other);
    void AdjustControls();

private:
    QWidget *m_master;
    std::vector<std::unique_ptr<TKvLinkControl>> m_items;
};

class TKvLabelWatcher;

// The label machinery shared by the labelled controls. A control derives from its Qt widget
// and from this class, and calls InitLabelled() at the end of its constructor.
class TKvLabelled {
public:
    TKvLabelled(const TKvLabelled &) = delete;
    TKvLabelled &operator=(const TKvLabelled &) = delete;
    virtual ~TKvLabelled();

    TKvLabel *Label() const { return m_label; }
    QString LabelCaption() const;
    void SetLabelCaption(const QString &caption);
    QFont LabelFont() const;
    void SetLabelFont(const QFont &font);
    TKvPosition LabelPos() const { return m_labelPos; }
    void SetLabelPos(TKvPosition pos);
    int LabelSpace() const { return m_labelSpace; }
    // 0 to 255 pixels between label and control.
    void SetLabelSpace(int space);
    bool LabelVisible() const { return m_labelVisible; }
    void SetLabelVisible(bool visible);
    // 0 while the label sizes itself to its caption; a value above 0 fixes its width.
    int LabelWidth() const;
    void SetLabelWidth(int width);

    TKvLinkControls &LinkControls() { return *m_linkControls; }
    void SetLinkControls(const TKvLinkControls &links);

    QColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(const QColor &color);
    QColor EnabledColor() const { return m_enabledColor; }
    void SetEnabledColor(const QColor &color);
    // The background the control shows now.
    QColor Color() const { return m_color; }

    void AdjustLabel();
    void UpdateLabel();
    void UpdateColor();

protected:
    explicit TKvLabelled(QWidget *control);
    void InitLabelled();
    // True when the control shows DisabledColor: not enabled (and, for most, read-only).
    virtual bool UsesDisabledColor() const;
    // Puts the background colour into the control's palette.
    virtual void ApplyColor(const QColor &color);

private:
    friend class TKvLabelWatcher;
    void ControlGeometryChanged();
    void ControlEnabledChanged();

    QWidget *m_control;
    QPointer<TKvLabel> m_label;
    std::unique_ptr<TKvLinkControls> m_linkControls;
    std::unique_ptr<TKvLabelWatcher> m_watcher;
    QColor m_disabledColor;
    QColor m_enabledColor;
    QColor m_color;
    TKvPosition m_labelPos = poLeftCenter;
    int m_labelSpace = 3;
    bool m_labelVisible = true;
    bool m_destroying = false;
};
