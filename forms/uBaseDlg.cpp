/*
 * Turns the wizard frame into a plain dialog with a fixed border, where Finish reads "&Ok" and
 * Cancel reads "&Cancelar".
 */
#include "forms/uBaseDlg.h"

#include "controls/Messages.h"
#include "util/Exceptions.h"

TFBaseDlg::TFBaseDlg(QWidget *owner) : TFBaseAss(owner)
{
    setObjectName(QStringLiteral("FBaseDlg"));
    setWindowTitle(QStringLiteral("FBaseDlg"));
    SetBorderStyle(bsDialog);
    Assistente->SetButtonCaption(bkFinish, QStringLiteral("&Ok"));
    Assistente->SetButtonCaption(bkCancel, QStringLiteral("&Cancelar"));
    pagMestre->SetVisibleButtons({bkFinish, bkCancel});
    pagMestre->SetEnabledButtons({bkFinish, bkCancel});
}

void TFBaseDlg::FormKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    TFBaseAss::FormKeyDown(key, shift);
    if (key != Qt::Key_Escape)
        return;
    // Setting key to 0 consumes Escape, so no control sees it. When the user answers No, Abort
    // ends the key's processing silently and the form stays open.
    key = 0;
    if (AskCentered(QStringLiteral("Deseja fechar janela?"), TMsgKind::Confirmation, {TMsgButton::Yes, TMsgButton::No},
                    TMsgButton::Yes)
        == TMsgAnswer::Yes)
        close();
    else
        Abort();
}
