#pragma once
// The parts of a BP-e access key (44 characters): cUF 1-2, AAMM 3-6, CNPJ 7-20 (letters allowed
// since the alphanumeric CNPJ), model 21-22, série 23-25, nBP 26-34, tpEmis 35, cBP 36-43 and
// the modulo-11 check digit 44. Every part is kept as text: a CNPJ may hold letters.
#include <QString>
#include <QStringView>

struct TChaveBPe {
    QString Chave;
    bool Valida = false; // 44 characters, the check digit right

    QString UF() const { return Chave.mid(0, 2); }
    QString CNPJ() const { return Chave.mid(6, 14); }
    QString Serie() const { return Chave.mid(22, 3); }
    QString Numero() const { return Chave.mid(25, 9); }
    QChar TipoEmissao() const { return Chave.size() > 34 ? Chave.at(34) : QChar(); }
    bool Contingencia() const { return TipoEmissao() == u'2'; }
};

TChaveBPe LerChaveBPe(const QString &chave);

// The check digit the first 43 characters call for, as a digit.
QChar DigitoChaveBPe(QStringView primeiros43);
