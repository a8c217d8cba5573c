#include "controls/KvCentredDialog.h"

#include "platform/WorkArea.h"

#include <QShowEvent>
#include <QTimer>

TKvCentredDialog::TKvCentredDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TKvCentredDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Centre();
    // Some window managers report the frame only after the window is mapped.
    QTimer::singleShot(0, this, [this] {
        if (frameGeometry().size() != m_centredSize)
            Centre();
    });
}

void TKvCentredDialog::Centre()
{
    const QRect screen = ScreenRect();
    m_centredSize = frameGeometry().size();
    move((screen.width() - m_centredSize.width()) / 2, (screen.height() - m_centredSize.height()) / 2);
}
