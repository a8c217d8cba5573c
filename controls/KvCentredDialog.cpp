/*
 * Removes the title bar's help button and, after each show, centres the dialog on the screen
 * through PlaceOuterRect, which supplies the outer size.
 */
#include "controls/KvCentredDialog.h"

#include "platform/WorkArea.h"

#include <QShowEvent>

TKvCentredDialog::TKvCentredDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TKvCentredDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PlaceOuterRect(this, [](QSize size) {
        const QRect screen = ScreenRect();
        return QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
    });
}
