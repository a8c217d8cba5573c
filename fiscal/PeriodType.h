#pragma once
// Which date of a ticket selects it: the emission or the boarding.
enum class TTipoPeriodo { Emissao = 0, Embarque = 1 };
