#pragma once
// A plain dialog on the wizard frame: "&Ok" and "&Cancelar", a fixed dialog border, and
// Escape asks "Deseja fechar janela?" before closing.
#include "forms/uBaseAss.h"

class TFBaseDlg : public TFBaseAss {
    Q_OBJECT

public:
    explicit TFBaseDlg(QWidget *owner = nullptr);

    // Escape asks for confirmation: Yes closes the form, No ends the key silently.
    void FormKeyDown(int &key, Qt::KeyboardModifiers shift) override;
};
