/*
 * Wraps QComboBox with item-list helpers and the labelled-control colour hook. The box starts
 * editable, and SetStyle switches it between editable and list-only.
 */
#include "controls/KvComboBox.h"

#include "util/StrUtils.h"

#include <QLineEdit>

TKvComboBox::TKvComboBox(QWidget *parent) : QComboBox(parent), TKvLabelled(this)
{
    setEditable(true);
    InitLabelled();
}

TKvComboBox::~TKvComboBox() = default;

void TKvComboBox::SetStyle(TKvComboStyle style)
{
    setEditable(style == csDropDown);
    // UpdateColor reruns so that a line edit created by becoming editable gets the colour as well.
    UpdateColor();
}

QStringList TKvComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TKvComboBox::SetItems(const QStringList &items)
{
    clear();
    addItems(items);
    // Leaves nothing selected after a refill, so ItemIndex() is -1 until a choice is made.
    setCurrentIndex(-1);
}

void TKvComboBox::SelectText(const QString &text)
{
    for (int i = 0; i < count(); ++i) {
        if (TextEquals(itemText(i), text)) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
}

void TKvComboBox::ApplyColor(const QColor &color)
{
    // A list-only box is painted as a button, an editable one as an edit.
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, color);
        pal.setColor(group, QPalette::Button, color);
    }
    setPalette(pal);
    // An editable box draws its text area through its line edit, which needs the palette too.
    if (lineEdit())
        lineEdit()->setPalette(pal);
}
