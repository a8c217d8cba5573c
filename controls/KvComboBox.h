#pragma once
// The labelled combo box. Its background follows only the enabled state.
#include "controls/KvLabel.h"

#include <QComboBox>

enum TKvComboStyle : std::uint8_t {
    csDropDown,    // free typing plus the list
    csDropDownList // the list only
};

class TKvComboBox : public QComboBox, public TKvLabelled {
    Q_OBJECT
public:
    explicit TKvComboBox(QWidget *parent = nullptr);
    ~TKvComboBox() override;

    TKvComboStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TKvComboStyle style);

    QStringList Items() const;
    void SetItems(const QStringList &items);
    // -1 when nothing is selected.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    QString Text() const { return currentText(); }
    // Selects the item equal to text ignoring case, or nothing when none is.
    void SelectText(const QString &text);

protected:
    void ApplyColor(const QColor &color) override;
};
