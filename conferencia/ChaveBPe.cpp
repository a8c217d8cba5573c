#include "conferencia/ChaveBPe.h"

#include "util/Cnpj.h"

QChar DigitoChaveBPe(QStringView primeiros43)
{
    // Weights 2 to 9 from the right; a rest below 2 gives 0, as for the CNPJ.
    return QChar(u'0' + Mod11CheckDigit(primeiros43, 2, 9, 2));
}

TChaveBPe LerChaveBPe(const QString &chave)
{
    TChaveBPe k;
    k.Chave = chave;
    if (chave.size() != 44)
        return k;
    for (QChar c : chave)
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z')) || c.unicode() > 127)
            return k;
    k.Valida = chave.at(43) == DigitoChaveBPe(QStringView(chave).first(43));
    return k;
}
