/*
 * Adds the route map to the wizard form: a 135-pixel list of nodes inside the wizard, on a pale
 * green background with black text.
 */
#include "forms/uBaseAssMap.h"

#include "controls/KvFont.h"

TFBaseAssMap::TFBaseAssMap(QWidget *owner) : TFBaseAss(owner)
{
    setObjectName(QStringLiteral("FBaseAssMap"));
    setWindowTitle(QStringLiteral("FBaseAssMap"));

    Mapa = new TKvJvWizardRouteMapNodes(Assistente);
    Mapa->resize(135, Mapa->height());
    QPalette pal = Mapa->palette();
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    pal.setColor(QPalette::WindowText, Qt::black);
    Mapa->setPalette(pal);
    Mapa->setAutoFillBackground(true);
    Mapa->setFont(KvFormFont(11));
    Mapa->SetIndent(4);
    Assistente->SetShowRouteMap(true);

    // Next is shown but left disabled; AtualizarBotoes enables it on every page before the last
    // reachable one.
    pagMestre->SetVisibleButtons({bkBack, bkNext, bkCancel});
    pagMestre->SetEnabledButtons({bkBack, bkFinish, bkCancel});
}
