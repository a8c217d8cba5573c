#pragma once
// Plain library controls: the radio group, the bevel and the panel that reports the mouse
// entering and leaving it.
#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QButtonGroup;
class QRadioButton;

// A group box holding one radio button per item, spread evenly over its area in columns.
class TKvRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TKvRadioGroup(QWidget *parent = nullptr);
    explicit TKvRadioGroup(const QString &caption, QWidget *parent = nullptr);

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &items);
    // -1 when no item is chosen.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    QRadioButton *Button(int index) const { return m_buttons.value(index); }

signals:
    // The chosen item changed, by the user or by SetItemIndex.
    void Click();
    void ItemIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ArrangeButtons();

    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    QButtonGroup *m_group;
    int m_itemIndex = -1;
    int m_columns = 1;
};

enum TKvBevelShape : std::uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TKvBevelStyle : std::uint8_t { bsLowered, bsRaised };

// An etched box, frame or line; it never takes the mouse.
class TKvBevel : public QWidget {
    Q_OBJECT
public:
    explicit TKvBevel(QWidget *parent = nullptr);

    TKvBevelShape Shape() const { return m_shape; }
    void SetShape(TKvBevelShape shape);
    TKvBevelStyle Style() const { return m_style; }
    void SetStyle(TKvBevelStyle style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TKvBevelShape m_shape = bsBox;
    TKvBevelStyle m_style = bsLowered;
};

enum TKvPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised };

// A raised panel with an optional centred caption; tells when the mouse enters and leaves it.
class TKvPanel : public QWidget {
    Q_OBJECT
public:
    explicit TKvPanel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    TKvPanelBevel BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TKvPanelBevel bevel);
    TKvPanelBevel BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TKvPanelBevel bevel);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    // The background, the button face unless changed.
    QColor Color() const;
    void SetColor(const QColor &color);

signals:
    void MouseEnter(TKvPanel *sender);
    void MouseLeave(TKvPanel *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    TKvPanelBevel m_bevelOuter = bvRaised;
    TKvPanelBevel m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};
