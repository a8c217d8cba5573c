/*
 * Keeps one TBusca per process and implements its section search. g_busca points at whichever
 * instance exists; the constructor refuses a second one, and the destructor clears the pointer
 * only for itself. Busca() returns that instance and creates one held by g_owned when none exists.
 * Seccionamento sets up a find dialog over the Seccionamento table joined to Pessoa, Localidade,
 * UF, PaisRegiao and Pais, lets the user pick a row, and copies Id, Codigo, Nome, UF and Pais into
 * the caller's record. The shorter overloads supply the default title and an empty filter.
 */
#include "lookup/uBusca.h"

#include "data/DataModule.h"
#include "lookup/KvZFindDlg.h"
#include "util/Exceptions.h"

#include <QApplication>
#include <memory>

namespace {
TBusca *g_busca = nullptr;
// Owns the instance Busca() created, so the program's end frees it.
std::unique_ptr<TBusca> g_owned;

const QString kTitle = QStringLiteral("Localizar seccionamento");
} // namespace

TBusca::TBusca()
{
    if (g_busca)
        RaiseError(QStringLiteral("O objeto Busca já foi criado."));
    g_busca = this;
}

TBusca::~TBusca()
{
    if (g_busca == this)
        g_busca = nullptr;
}

TBusca &Busca()
{
    // An instance constructed elsewhere is returned as it is and is not owned here; g_owned takes
    // an instance only when none exists.
    if (!g_busca)
        g_owned = std::make_unique<TBusca>();
    return *g_busca;
}

bool TBusca::Seccionamento(TSeccionamento &Dados, const QString &Filtro, const QString &Titulo, bool)
{
    TKvZFindDlg dlg(QApplication::activeWindow());
    dlg.SetTitle(Titulo);
    dlg.SetConnection(&DM().Connection());
    dlg.SetTableName(QStringLiteral("Seccionamento"));
    // The five joins form one list entry, so JoinsText adds a single line break after all of them.
    dlg.Joins() = QStringList{QStringLiteral("LEFT JOIN Pessoa Empresa ON Empresa.Id = Seccionamento.Pessoa_Id "
                                             "LEFT JOIN Localidade ON Localidade.Id = Seccionamento.Localidade_Id "
                                             "LEFT JOIN UF ON UF.Id = Localidade.UF_Id "
                                             "LEFT JOIN PaisRegiao ON PaisRegiao.Id = UF.PaisRegiao_Id "
                                             "LEFT JOIN Pais ON Pais.Id = PaisRegiao.Pais_Id")};
    // An empty Filtro adds no fixed WHERE condition.
    dlg.SetFilter(Filtro);

    using T = TKvFieldType;
    dlg.AddField(QStringLiteral("Id"), T::ftInteger, QStringLiteral("Id"), QString(), 6,
                 QStringLiteral("Seccionamento.Id"));
    dlg.AddField(QStringLiteral("Codigo"), T::ftString, QStringLiteral("Código"), QString(), 6,
                 QStringLiteral("Seccionamento.Codigo"));
    dlg.AddField(QStringLiteral("Nome"), T::ftString, QStringLiteral("Nome"), QString(), 30,
                 QStringLiteral("Seccionamento.Nome"));
    dlg.AddField(QStringLiteral("Tipo"), T::ftString, QStringLiteral("Tipo"), QString(), 15,
                 QStringLiteral("Seccionamento.Tipo"));
    dlg.AddField(QStringLiteral("Localidade_Nome"), T::ftString, QStringLiteral("Localidade"), QString(), 20,
                 QStringLiteral("Localidade.Nome"));
    dlg.AddField(QStringLiteral("UF"), T::ftString, QStringLiteral("UF"), QString(), 2, QStringLiteral("UF.Sigla"));
    dlg.AddField(QStringLiteral("Pais"), T::ftString, QStringLiteral("País"), QString(), 15,
                 QStringLiteral("Pais.Nome"));
    dlg.AddField(QStringLiteral("CEEMResponsavel"), T::ftInteger, QStringLiteral("Código CEEM Responsável"), QString(),
                 10, QStringLiteral("Seccionamento.CEEMResponsavel"));
    dlg.AddField(QStringLiteral("CEEM"), T::ftInteger, QStringLiteral("Código CEEM"), QString(), 10,
                 QStringLiteral("Seccionamento.CEEM"));
    // Id stays among the fields although it is not Visible, so the statement still selects it and
    // its Value can be read after confirmation.
    dlg.FieldByName(QStringLiteral("Id")).Visible = false;
    dlg.SetDefField(QStringLiteral("Nome"));
    dlg.SetDefComp(TKvZFindComp::fcStartingWith);

    if (!dlg.Execute())
        return false;
    // AsInteger gives 0 when the Id text is not a number. Tipo, Localidade_Nome and both CEEM
    // fields are shown in the dialog but not copied into Dados.
    Dados.Id = int(dlg.FieldByName(QStringLiteral("Id")).AsInteger());
    Dados.Codigo = dlg.FieldByName(QStringLiteral("Codigo")).AsString();
    Dados.Nome = dlg.FieldByName(QStringLiteral("Nome")).AsString();
    Dados.UF = dlg.FieldByName(QStringLiteral("UF")).AsString();
    Dados.Pais = dlg.FieldByName(QStringLiteral("Pais")).AsString();
    return true;
}

bool TBusca::Seccionamento(TSeccionamento &Dados, const QString &Filtro, bool RestringirSetor)
{
    return Seccionamento(Dados, Filtro, kTitle, RestringirSetor);
}

bool TBusca::Seccionamento(TSeccionamento &Dados, bool RestringirSetor)
{
    return Seccionamento(Dados, QString(), kTitle, RestringirSetor);
}
