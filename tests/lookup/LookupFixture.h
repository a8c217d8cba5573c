#pragma once
// Sections the lookup tests search for, inserted through the fixture account and removed again:
// names with quotes, a backslash, LIKE's wildcards, and places whose locality, state or country
// is missing.
#include "common/TestDbEnv.h"
#include "db/KvQuery.h"

namespace lookupdb {

inline void Remove()
{
    auto c = testdb::Connect(true, false, QStringLiteral("fixtures"));
    c->ExecuteDirect(QStringLiteral("DELETE FROM Seccionamento WHERE Id >= 9000"));
    c->ExecuteDirect(QStringLiteral("DELETE FROM Localidade WHERE Id >= 9000"));
}

inline void Insert()
{
    Remove();
    auto c = testdb::Connect(true, false, QStringLiteral("fixtures"));
    // A locality without a state; locality 1 has its state and country.
    c->ExecuteDirect(QStringLiteral("INSERT INTO Localidade (Id, Nome, UF_Id) VALUES (9001, 'ZZLOCAL SEM UF', NULL)"));
    struct Row {
        int id;
        const char *code;
        const char *name;
        const char *locality;
    };
    const Row rows[] = {
        {9001, "Z001", "ZZTESTE O'BRIEN", "1"},        {9002, "Z002", "ZZTESTE C:\\DADOS", "NULL"},
        {9003, "Z003", "ZZTESTE 100% SEGURO", "NULL"}, {9004, "Z004", "ZZTESTE 100X SEGURO", "1"},
        {9005, "Z005", "ZZTESTE A_B", "9001"},         {9006, "Z006", "ZZTESTE AXB SÃO PAULO", "1"},
        {9007, "Z007", "ZZTESTE SAO JOSE", "1"},
    };
    TKvQuery q(c.get());
    for (const Row &r : rows) {
        q.SQL() = QStringLiteral("INSERT INTO Seccionamento (Id, Codigo, Nome, Tipo, Localidade_Id, CEEM) "
                                 "VALUES (:Id, :Codigo, :Nome, 'AGENCIA', %1, :CEEM)")
                      .arg(QLatin1String(r.locality));
        q.ParamByName(QStringLiteral("Id")).SetAsInteger(r.id);
        q.ParamByName(QStringLiteral("Codigo")).SetAsString(QString::fromLatin1(r.code));
        q.ParamByName(QStringLiteral("Nome")).SetAsString(QString::fromUtf8(r.name));
        q.ParamByName(QStringLiteral("CEEM")).SetAsInteger(r.id - 2000);
        q.ExecSQL();
    }
}

} // namespace lookupdb
