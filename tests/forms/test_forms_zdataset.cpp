// A wizard form whose page is bound to an updatable data set on the sandbox: entering the page
// loads it, leaving posts it to the table; Filtrar, ExcluirTudo and VerificarSalvar reach the
// database through it.
#include "common/ModalDriver.h"
#include "common/TestDbEnv.h"

#include "forms/KvZDataSetBinding.h"
#include "forms/uBaseAssMap.h"

#include <QtTest>

#include <memory>

using namespace testdb;

namespace {

// The sandbox table that the queries and the form's metadata both use. It lives in the database
// that initTestCase creates and cleanupTestCase drops.
const QString Table = "tarpon_test_metaform.Linha";

// Reads the table's names in Id order over the connection it is given. Called with a second
// connection, it shows only what the data set has really written, not the rows it holds in memory.
QStringList Names(TKvZConnection &c)
{
    TKvQuery q(&c);
    q.SQL() = "SELECT Nome FROM " + Table + " ORDER BY Id";
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.Fields(0).AsString();
    return names;
}

// The master page offers no Finish, while the added data page does. PageLinks ties pagDados to the
// binding, so cdsLinhas is opened and posted by moving between the pages.
class TFLinhas : public TFBaseAssMap {
public:
    explicit TFLinhas(TKvZConnection *connection) : TFBaseAssMap(nullptr)
    {
        pagMestre->SetVisibleButtons({bkBack, bkNext, bkCancel});
        pagDados = new TKvJvWizardPage(Assistente);
        pagDados->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
        cdsLinhas.SetConnection(connection);
        TKvMetadata &m = cdsLinhas.Metadata();
        m.TableName = Table;
        m.Order = "Id";
        // The server fills Id through AUTO_INCREMENT, so the field is read-only. Nome is
        // ffRequired, which is why posting an empty appended record fails further down.
        m.AddField("Id", TKvFieldType::ftInteger, {ffKey, ffReadOnly});
        m.AddField("Nome", TKvFieldType::ftString, {ffInsert, ffModify, ffRequired});
        cdsLinhas.SetIdField("Id");
        binding = new TKvZDataSetBinding(cdsLinhas, this);
        PageLinks()->Add(pagDados, {binding}, {paOpen, paPost});
    }

    TKvJvWizardPage *pagDados;
    TKvZDataSet cdsLinhas;
    TKvZDataSetBinding *binding;
};

} // namespace

class TestFormsZDataSet : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TKvZConnection> m_admin;

private slots:
    void initTestCase()
    {
        // Gates the whole test case on the admin check of the sandbox environment.
        TARPON_NEED_DB(Env().adminOk);
        m_admin = Connect(true, false);
        m_admin->ExecuteDirect("CREATE DATABASE IF NOT EXISTS tarpon_test_metaform");
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
        // The table is recreated on every run, so the Ids start at 1 and the two inserted rows are
        // Ana and Beto.
        m_admin->ExecuteDirect("CREATE TABLE " + Table
                               + " (Id INT AUTO_INCREMENT PRIMARY KEY, Nome VARCHAR(40) NOT NULL)");
        m_admin->ExecuteDirect("INSERT INTO " + Table + "(Nome) VALUES ('Ana'), ('Beto')");
    }

    void cleanupTestCase()
    {
        // m_admin is null if initTestCase stopped before connecting, so there is nothing to drop.
        if (m_admin)
            m_admin->ExecuteDirect("DROP DATABASE IF EXISTS tarpon_test_metaform");
    }

    void pageBindingsReachTheTable()
    {
        // The reads go over a separate connection, so the checks see only rows that reached the
        // table.
        auto other = Connect(true, false, "other");
        TFLinhas form(m_admin.get());
        QVERIFY(ShowAndWait(&form));
        TKvZDataSet &ds = form.cdsLinhas;
        // The form opens on pagMestre, and the data set is opened only on entering pagDados.
        QVERIFY(!ds.Active());

        form.Assistente->ClickButton(bkNext);
        QCOMPARE(form.Assistente->ActivePage(), form.pagDados);
        // These are the two rows that initTestCase inserted.
        QCOMPARE(ds.RecordCount(), 2);

        ds.Last();
        ds.Edit();
        ds.FieldByName("Nome").SetAsString("Bete");
        ds.Append(); // posts the edit in memory and to the table
        ds.FieldByName("Nome").SetAsString("Caio");
        // Leaving the page posts the pending append. The table then holds Ana, Bete (Beto as
        // edited) and Caio.
        form.Assistente->ClickButton(bkBack);
        QCOMPARE(form.Assistente->ActivePage(), form.pagMestre);
        QCOMPARE(ds.State(), TKvDataSetState::dsBrowse);
        QCOMPARE(Names(*other), QStringList({"Ana", "Bete", "Caio"}));

        // A post that fails keeps the user on the page.
        form.Assistente->ClickButton(bkNext);
        ds.Append();
        // The appended record has no Nome, which is required, so the post on leaving throws and
        // the wizard stays where it was.
        QCOMPARE(ErrorOf([&] { form.Assistente->ClickButton(bkBack); }), QString("Field 'Nome' must have a value"));
        QCOMPARE(form.Assistente->ActivePage(), form.pagDados);

        // Asked whether to save the typed record: No cancels it.
        ds.FieldByName("Nome").SetAsString("Dora");
        // Arranges for the next message box to be answered with "Não". It also records whether the
        // box appeared and what it said.
        auto answer = AnswerNextBox("Não");
        form.VerificarSalvar();
        QVERIFY(answer->handled);
        QCOMPARE(answer->text, QString("Deseja salvar as alterações?"));
        QCOMPARE(ds.State(), TKvDataSetState::dsBrowse);
        // The typed Dora record was cancelled, so the count is back to three.
        QCOMPARE(ds.RecordCount(), 3);

        // Only Bete starts with B.
        form.Filtrar(form.binding, "Nome LIKE 'B%'");
        QCOMPARE(ds.RecordCount(), 1);
        auto info = AnswerNextBox("OK");
        // A filter that matches nothing shows an information box, which is answered with OK.
        form.Filtrar(form.binding, "Nome = 'Zeca'");
        QVERIFY(info->handled);
        QCOMPARE(info->text, QString("Nenhum registro encontrado."));

        // An empty filter brings back all three rows.
        form.Filtrar(form.binding, QString());
        QCOMPARE(ds.RecordCount(), 3);
        // Deletes every record through the binding. The second connection confirms that the table
        // itself is empty too.
        form.ExcluirTudo({form.binding});
        QVERIFY(ds.IsEmpty());
        QVERIFY(Names(*other).isEmpty());
    }
};

QTEST_MAIN(TestFormsZDataSet)
#include "test_forms_zdataset.moc"
