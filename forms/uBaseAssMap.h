#pragma once
// The wizard form with its route map at the left.
#include "forms/uBaseAss.h"

class TFBaseAssMap : public TFBaseAss {
    Q_OBJECT

public:
    explicit TFBaseAssMap(QWidget *owner = nullptr);

    TKvJvWizardRouteMapNodes *Mapa = nullptr;
};
