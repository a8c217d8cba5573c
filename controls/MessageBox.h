#pragma once
// The one routine that builds, places and runs every box of the program; the message helpers
// and the default error display are written on it.
#include "controls/Messages.h"

#include <QString>

struct TMessageBoxParams {
    QString msg;
    TMsgKind kind = TMsgKind::Information;
    TMsgButtons buttons{TMsgButton::OK};
    int offset = 0;
    int vertical = plCenter;
    int horizontal = plCenter;
    TMsgButton defaultButton = TMsgButton::OK;
    // A null title takes the kind's own caption ("Aviso", "Erro", "Informação", "Confirmação").
    QString title;
};

TMsgAnswer ShowMessageBox(const TMessageBoxParams &params);
