#pragma once
// The report window under test: closing what a test left open and pressing its buttons as the
// user does. The modal windows it opens (messages, the save dialog) are answered by TModalDriver.
#include "common/ModalDriver.h"
#include "report/uRelDemoBPe.h"

#include <QApplication>
#include <QtTest>

inline void CloseReportWindows()
{
    CloseWindows<TFRelDemoBPe>();
}

// Clicks a wizard button with the mouse, so a failure goes to the application's error display.
inline void Press(TFRelDemoBPe *f, TKvWizardButtonKind kind)
{
    QTest::mouseClick(f->Assistente->Button(kind), Qt::LeftButton);
}
