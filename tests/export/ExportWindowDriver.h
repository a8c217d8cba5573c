#pragma once
// The export window under test: closing what a test left open and pressing "&Gerar" as the
// user does. The modal windows it opens are answered by TModalDriver.
#include "common/ModalDriver.h"
#include "export/BPeGerarXML.h"

#include "controls/KvComboBox.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"
#include "controls/KvExtCtrls.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

// Closes the export windows a test left open.
inline void CloseExportWindows()
{
    // Deleting a form takes its popups along: hold the windows by guarded pointers.
    QList<QPointer<TFBPeGerarXML>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFBPeGerarXML *>(w))
            forms << f;
    qDeleteAll(forms);
    FlushDeletes();
}

// Enter in the window: the default button, "&Gerar", is pressed as the user would press it,
// so any failure goes to the application's error display.
inline void PressGerar(TFBPeGerarXML *form)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && form->isAncestorOf(target) ? target : form, Qt::Key_Return);
}
