#pragma once
// The program's ready-made searches over the issuing system's registers, on the find dialog.
// One instance per process, obtained through Busca().
#include <QString>

// A section (bus station, stop or agency) a search chose.
struct TSeccionamento {
    int Id = 0;
    QString Codigo;
    QString Nome;
    QString Cidade; // left as the caller passed it
    QString UF;
    QString Pais;
};

class TBusca {
public:
    // Raises "O objeto Busca já foi criado." when an instance exists.
    TBusca();
    ~TBusca();
    TBusca(const TBusca &) = delete;
    TBusca &operator=(const TBusca &) = delete;

    // True when the user chose a section, which then fills `Dados`; false leaves it unchanged.
    // `RestringirSetor` is accepted and not used.
    bool Seccionamento(TSeccionamento &Dados, const QString &Filtro, const QString &Titulo, bool RestringirSetor);
    bool Seccionamento(TSeccionamento &Dados, const QString &Filtro, bool RestringirSetor);
    bool Seccionamento(TSeccionamento &Dados, bool RestringirSetor);
};

// The single instance, created on first use and freed when the program ends.
TBusca &Busca();
