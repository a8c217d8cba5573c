// The statements built from a table's metadata, and its configuration checks.
#include "common/TestDbEnv.h"
#include "db/KvMetadata.h"

#include <QtTest>

#include <functional>

using namespace testdb;

namespace {

// A customer table: Id is the key the server numbers, Nome and Obs are written.
void Plain(TKvMetadata &m)
{
    // Id is a key but read-only, so it never appears in INSERT; Nome and Obs do.
    m.TableName = "Cliente";
    m.AddField("Id", TKvFieldType::ftInteger, {ffKey, ffReadOnly});
    m.AddField("Nome", TKvFieldType::ftString, "Nome do cliente", "", 30, {ffInsert, ffModify, ffRequired});
    m.AddField("Obs", TKvFieldType::ftString, {ffInsert, ffModify});
}

// Aliased table with a join, all three filters, an order, a calculated field and a two-field key.
void Joined(TKvMetadata &m)
{
    // The aliased TableName is used for reading, and UpdateTable supplies the bare name for
    // INSERT, UPDATE and DELETE. The blank second join is kept verbatim, with joins separated by
    // CRLF.
    m.TableName = "Cliente c";
    m.UpdateTable = "Cliente";
    m.Joins() << "LEFT JOIN Cidade d ON d.Id = c.CidadeId"
              << "  ";
    m.ConstFilter = "c.Ativo = 1";
    m.Filter = "c.Nome LIKE 'A%'";
    m.Order = "c.Nome";
    // The origin is selected; "AS name" is added only when its column part differs from the field
    // name, as in d.Nome AS Cidade. Total is calculated and is never selected.
    m.AddField("Empresa", "c.Empresa", TKvFieldType::ftInteger, {ffKey, ffInsert});
    m.AddField("Id", "c.Id", TKvFieldType::ftInteger, {ffKey, ffInsert});
    m.AddField("Cidade", "d.Nome", TKvFieldType::ftString, {ffReadOnly});
    m.AddField("Total", TKvFieldType::ftFloat, {ffCalc});
    m.AddField("Nome", "c.Nome", TKvFieldType::ftString, {ffInsert, ffModify});
}

// Nothing is inserted or modified: only keys and read-only columns.
void ReadOnly(TKvMetadata &m)
{
    m.TableName = "Cliente";
    m.AddField("Id", TKvFieldType::ftInteger, {ffKey});
    m.AddField("Nome", TKvFieldType::ftString, {ffReadOnly});
}

} // namespace

// Lets builder functions be a column of test data.
Q_DECLARE_METATYPE(std::function<void(TKvMetadata &)>)

class TestMetadata : public QObject {
    Q_OBJECT

private slots:
    // The plain row marks "nome", which still matches Nome, so names compare without case. The key
    // Id never enters SET and the unmarked Obs is left out. SELECT separates fields with "," and
    // refresh with ", ". ConstFilter and Filter are wrapped and joined by AND, and a non-blank
    // addFilter is ANDed after them. Refresh swaps the filters for the key condition but keeps
    // addFilter and ORDER BY. UPDATE and DELETE match keys through OLD_ parameters.
    void statements_data()
    {
        // clang-format off
        QTest::addColumn<std::function<void(TKvMetadata &)>>("build");
        QTest::addColumn<QString>("addFilter");
        QTest::addColumn<QStringList>("modified");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("modify");
        QTest::addColumn<QString>("del");

        QTest::newRow("plain") << std::function(Plain) << "" << QStringList{"nome", "Id"}
                               << "SELECT Id,Nome,Obs FROM Cliente"
                               << "SELECT Id, Nome, Obs FROM Cliente WHERE Id = :Id"
                               << "INSERT INTO Cliente(Nome, Obs) VALUES( :Nome,  :Obs)"
                               << "UPDATE Cliente SET Nome = :Nome WHERE Id = :OLD_Id"
                               << "DELETE FROM Cliente WHERE Id = :OLD_Id";
        QTest::newRow("plain, blank filter")
            << std::function(Plain) << "   " << QStringList{"Nome", "Obs"} << "SELECT Id,Nome,Obs FROM Cliente"
            << "SELECT Id, Nome, Obs FROM Cliente WHERE Id = :Id"
            << "INSERT INTO Cliente(Nome, Obs) VALUES( :Nome,  :Obs)"
            << "UPDATE Cliente SET Nome = :Nome, Obs = :Obs WHERE Id = :OLD_Id"
            << "DELETE FROM Cliente WHERE Id = :OLD_Id";
        QTest::newRow("alias, join, filters")
            << std::function(Joined) << "c.Id > :Minimo" << QStringList{"Nome", "Cidade"}
            << "SELECT c.Empresa,c.Id,d.Nome AS Cidade,c.Nome FROM Cliente c LEFT JOIN Cidade d ON d.Id = "
               "c.CidadeId\r\n  \r\n"
               " WHERE (((c.Ativo = 1)) AND (c.Nome LIKE 'A%')) AND (c.Id > :Minimo) ORDER BY c.Nome"
            << "SELECT c.Empresa, c.Id, d.Nome AS Cidade, c.Nome FROM Cliente c LEFT JOIN Cidade d ON d.Id = "
               "c.CidadeId\r\n  \r\n"
               " WHERE (c.Empresa = :Empresa AND c.Id = :Id) AND (c.Id > :Minimo) ORDER BY c.Nome"
            << "INSERT INTO Cliente(Empresa, Id, Nome) VALUES( :Empresa,  :Id,  :Nome)"
            << "UPDATE Cliente SET Nome = :Nome WHERE Empresa = :OLD_Empresa AND Id = :OLD_Id"
            << "DELETE FROM Cliente WHERE Empresa = :OLD_Empresa AND Id = :OLD_Id";
        QTest::newRow("nothing to insert or modify")
            << std::function(ReadOnly) << "Nome <> ''" << QStringList{"Nome", "Id"}
            << "SELECT Id,Nome FROM Cliente WHERE (Nome <> '')"
            << "SELECT Id, Nome FROM Cliente WHERE (Id = :Id) AND (Nome <> '')"
            << ""
            << ""
            << "DELETE FROM Cliente WHERE Id = :OLD_Id";
        // clang-format on
    }

    void statements()
    {
        QFETCH(std::function<void(TKvMetadata &)>, build);
        QFETCH(QString, addFilter);
        QFETCH(QStringList, modified);
        TKvMetadata m;
        build(m);
        for (const QString &name : modified)
            m.SetModified(name, true);
        // Marking an unknown name neither throws nor changes any statement.
        m.SetModified("NoSuchField", true); // ignored
        QTEST(m.SelectSQL(addFilter), "select");
        QTEST(m.RefreshSQL(addFilter), "refresh");
        QTEST(m.InsertSQL(), "insert");
        QTEST(m.ModifySQL(), "modify");
        QTEST(m.DeleteSQL(), "del");
        // Clearing every mark leaves nothing to update, so ModifySQL is empty.
        m.SetModified(false);
        QCOMPARE(m.ModifySQL(), QString());
    }

    // A table without key fields: a statement that finds the record by its key is refused as
    // misconfigured instead of ending in a bare WHERE; a refresh with a filter of its own runs.
    void withoutKeys()
    {
        TKvMetadata m;
        m.TableName = "T";
        m.AddField("A", TKvFieldType::ftString, {ffInsert, ffModify});
        m.SetModified(true);
        const QString noKey = "Nenhum campo chave configurado para a tabela T.";
        QCOMPARE(ErrorOf([&] { m.RefreshSQL(); }), noKey);
        QCOMPARE(ErrorOf([&] { m.ModifySQL(); }), noKey);
        QCOMPARE(ErrorOf([&] { m.DeleteSQL(); }), noKey);
        QCOMPARE(m.RefreshSQL("A = 1"), QString("SELECT A FROM T WHERE (A = 1)"));
    }

    // A TableName of only spaces counts as unset for all five statements. The messages name
    // TKvMetadata for TableName but the object's name for Fields.
    void configuration()
    {
        TKvMetadata m;
        m.SetName("mdCliente");
        m.TableName = "  ";
        m.AddField("Id", TKvFieldType::ftInteger, {ffKey});
        const QString noTable = "Propriedade não configurada: TKvMetadata.TableName";
        QCOMPARE(ErrorOf([&] { m.SelectSQL(); }), noTable);
        QCOMPARE(ErrorOf([&] { m.RefreshSQL(); }), noTable);
        QCOMPARE(ErrorOf([&] { m.InsertSQL(); }), noTable);
        QCOMPARE(ErrorOf([&] { m.ModifySQL(); }), noTable);
        QCOMPARE(ErrorOf([&] { m.DeleteSQL(); }), noTable);
        m.TableName = "Cliente";
        m.SetFields(nullptr);
        QCOMPARE(m.FieldCount(), 0);
        QCOMPARE(ErrorOf([&] { m.SelectSQL(); }), QString("Propriedade não configurada: mdCliente.Fields"));
    }

    // GetUpdateTable falls back to TableName. A new field defaults to string with insert and
    // modify. GetOriginField drops the first dotted part: "x.y.z" becomes "y.z". DisplayName falls
    // back to FieldName.
    void fields()
    {
        TKvMetadata m;
        Joined(m);
        QCOMPARE(m.GetUpdateTable(), QString("Cliente"));
        m.UpdateTable.clear();
        QCOMPARE(m.GetUpdateTable(), QString("Cliente c"));

        TKvMetaField *f = m.AddField();
        QCOMPARE(f->Flags, (TKvMetaFieldFlags{ffInsert, ffModify}));
        QCOMPARE(f->DataType, TKvFieldType::ftString);
        QVERIFY(!f->DefaultValue.isValid());
        f->FieldName = "Rotulo";
        f->Origin = "x.y.z";
        QCOMPARE(f->GetOriginField(), QString("y.z"));
        QCOMPARE(f->DisplayName(), QString("Rotulo"));
        f->DisplayLabel = "Rótulo";
        QCOMPARE(f->DisplayName(), QString("Rótulo"));

        // FindField ignores case and returns null when nothing matches. GetOrigin falls back to
        // the field name when there is no origin, as for Total.
        QCOMPARE(m.FindField("CIDADE")->GetOrigin(), QString("d.Nome"));
        QCOMPARE(m.FindField("Total")->GetOrigin(), QString("Total"));
        QVERIFY(!m.FindField("Nada"));
        QCOMPARE(ErrorOf([&] { m.FieldByName("Nada"); }), QString("Campo não encontrado: Nada"));

        TKvMetadata copy;
        // SetFields copies the fields, and the copies point back to the new metadata, not to m.
        copy.SetFields(&m.Fields());
        QCOMPARE(copy.FieldCount(), m.FieldCount());
        QCOMPARE(copy.Fields()[2].Origin, QString("d.Nome"));
        QVERIFY(copy.Fields().Metadata() == &copy);
        copy.SetJoins(&m.Joins());
        QCOMPARE(copy.Joins(), m.Joins());
        // Passing null clears the joins instead of keeping the old ones.
        copy.SetJoins(nullptr);
        QVERIFY(copy.Joins().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMetadata)
#include "test_db_metadata.moc"
