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
    CloseWindows<TFBPeGerarXML>();
}

// Enter in the window: the default button, "&Gerar", is pressed as the user would press it,
// so any failure goes to the application's error display.
inline void PressGerar(TFBPeGerarXML *form)
{
    PressEnter(form);
}
