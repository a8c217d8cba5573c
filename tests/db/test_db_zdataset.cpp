// The updatable data set against the sandbox: posting through the generated statements, the
// history rows, refreshing, default values and master-detail, on tables the test owns.
#include "common/TestDbEnv.h"
#include "db/KvSessionInfo.h"
#include "db/KvZDataSet.h"

#include <QtTest>

#include <memory>

using namespace testdb;

namespace {

// The test database, created in initTestCase and dropped in cleanupTestCase; History also expects
// every history row to name Schema + ".Cliente".
const QString Schema = "tarpon_test_meta";

// The cursor moves a test makes while a record is edited.
enum TMove { mFirst, mPrior, mNext, mLast, mRecNo, mBookmark };

// Returns the first column of the first row, or a null QVariant when there is none; tests run it
// on m_other so they see what another session reads.
QVariant Scalar(TKvZConnection &c, const QString &sql)
{
    TKvQuery q(&c);
    q.SQL() = sql;
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0).AsVariant();
}

// The history rows written, one "Operacao|Chave|Atributo|Valor|Tipo|Usuario" text each.
QStringList History(TKvZConnection &c)
{
    TKvQuery q(&c);
    // Entidade and DataOperacao are selected only for the check below; a wrong one adds a marker
    // row, which makes any comparison of the whole list fail.
    q.SQL() = "SELECT Operacao, Entidade, Chave, Atributo, Valor, Tipo, DataOperacao, Usuario FROM Historico.Historico "
              "ORDER BY Id";
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.FieldByName("Entidade").AsString() != Schema + ".Cliente"
            || q.FieldByName("DataOperacao").AsDate() != QDate::currentDate())
            rows << "bad entity or date";
        // Field positions follow the SELECT: 0 Operacao, 2 Chave, 3 Atributo, 4 Valor, 5 Tipo, 7
        // Usuario.
        rows << QStringList{q.Fields(0).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString(),
                            q.Fields(4).AsString(), q.Fields(5).AsString(), q.Fields(7).AsString()}
                    .join('|');
    }
    return rows;
}

// The names in the table, by Id.
QStringList Names(TKvZConnection &c)
{
    TKvQuery q(&c);
    q.SQL() = "SELECT Nome FROM " + Schema + ".Cliente ORDER BY Id";
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.Fields(0).AsString();
    return names;
}

// The names the data set holds, in its order.
QStringList Names(TKvZDataSet &ds)
{
    QStringList names;
    // Leaves the cursor at the end, so callers use it only after their other checks.
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName("Nome").AsString();
    return names;
}

// Describes Cliente to the data set. Only Nome and Obs carry ffHistory, so the history holds rows
// for those two fields alone; ordering by Id makes record numbers follow insertion order.
void DescribeCliente(TKvZDataSet &ds)
{
    TKvMetadata &m = ds.Metadata();
    m.TableName = Schema + ".Cliente";
    m.Order = "Id";
    m.AddField("Id", TKvFieldType::ftInteger, {ffKey, ffReadOnly});
    m.AddField("Nome", TKvFieldType::ftString, "Nome", "", 0, {ffInsert, ffModify, ffRequired, ffHistory});
    m.AddField("Obs", TKvFieldType::ftString, {ffInsert, ffModify, ffHistory});
    m.AddField("Criado", TKvFieldType::ftDate, {ffInsert, ffModify});
    // Tests rely on Id holding the server-assigned key after an insert is posted.
    ds.SetIdField("Id");
}

} // namespace

// Needed so TMove can be used as a QTest data column.
Q_DECLARE_METATYPE(TMove)

class TestZDataSet : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TKvZConnection> m_admin; // the data set's session
    std::unique_ptr<TKvZConnection> m_other; // another user's session
    // Holds the session values the data sets read: historyUserAndFailure sets Usuario_Id and
    // defaults sets login.
    std::unique_ptr<TKvSession> m_session;
    bool m_ready = false; // the tables exist: clean them up

private slots:
    void initTestCase()
    {
        TARPON_NEED_DB(Env().adminOk);
        m_session = std::make_unique<TKvSession>();
        m_admin = Connect(true, false);
        m_other = Connect(true, false, "other");
        m_admin->ExecuteDirect("CREATE DATABASE IF NOT EXISTS " + Schema);
        // Error 1044 means the account may not create Historico; any other error is passed on.
        try {
            m_admin->ExecuteDirect("CREATE DATABASE IF NOT EXISTS Historico");
        } catch (const EKvDatabaseError &e) {
            if (e.ErrorCode() == 1044) // ER_DBACCESS_DENIED_ERROR
                QSKIP("the fixture account has no rights on Historico: a sandbox started before they were granted; "
                      "restart it");
            throw;
        }
        // The history table is recreated so its columns are known; historyUserAndFailure later
        // narrows Valor and restores it.
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS Historico.Historico");
        m_admin->ExecuteDirect(
            "CREATE TABLE Historico.Historico (Id INT AUTO_INCREMENT PRIMARY KEY, Operacao VARCHAR(20),"
            " Entidade VARCHAR(100), Chave VARCHAR(100), Atributo VARCHAR(100), Valor TEXT, Tipo INT,"
            " DataOperacao DATE, HoraOperacao TIME, Usuario VARCHAR(50))");
        // Set only after everything above succeeded, so a skipped or failed setup drops nothing.
        m_ready = true;
    }

    // Each test starts with empty Cliente and Item tables and no history rows; Linha is dropped
    // here because changedKey creates it.
    void init()
    {
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS " + Schema + ".Item");
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS " + Schema + ".Linha");
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS " + Schema + ".Cliente");
        m_admin->ExecuteDirect("CREATE TABLE " + Schema
                               + ".Cliente (Id INT AUTO_INCREMENT PRIMARY KEY,"
                                 " Nome VARCHAR(60) NOT NULL, Obs VARCHAR(200) NULL, Criado DATE NULL)");
        m_admin->ExecuteDirect("CREATE TABLE " + Schema
                               + ".Item (Id INT AUTO_INCREMENT PRIMARY KEY,"
                                 " ClienteId INT NOT NULL, Descr VARCHAR(40))");
        m_admin->ExecuteDirect("DELETE FROM Historico.Historico");
    }

    void cleanupTestCase()
    {
        if (!m_ready)
            return;
        m_admin->ExecuteDirect("DROP DATABASE IF EXISTS " + Schema);
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS Historico.Historico");
    }

    // Insert, edit and delete reach the table; the history keeps what changed, and a value made
    // to break out of a quoted literal is stored as the characters it is.
    void roundTrip()
    {
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        // This name appears as the last field of each history row below.
        ds.SetUser("ana");
        DescribeCliente(ds);
        ds.Open();
        QVERIFY(ds.IsEmpty());
        QVERIFY(ds.FieldByName("Id").ReadOnly());

        ds.Append();
        ds.FieldByName("Nome").SetAsString("João");
        ds.FieldByName("Obs").SetAsString("primeira");
        ds.Post();
        // After Post, the data set holds the key the server assigned.
        const qint64 id = ds.FieldByName("Id").AsInteger();
        QVERIFY(id > 0);
        QVERIFY(ds.FieldByName("Id").ReadOnly());
        const QString where = QString(" FROM %1.Cliente WHERE Id = %2").arg(Schema).arg(id);
        // The value is read back through the other session, which shows the row was written to the
        // table and not only held in memory.
        QCOMPARE(Scalar(*m_other, "SELECT Nome" + where).toString(), QString("João"));

        // Contains a single quote, a backslash before a quote, a closing parenthesis, a statement
        // terminator, a dash comment and a double quote.
        const QString hostile = "O'Brien \\' ), ('x'); DROP TABLE Historico.Historico; -- \"";
        ds.Edit();
        ds.FieldByName("Obs").SetAsString(hostile);
        QVERIFY(ds.Modified());
        QVERIFY(ds.FieldModified("Obs"));
        QVERIFY(!ds.FieldModified("Nome"));
        // OldValue keeps the value from before the Edit until the Post.
        QCOMPARE(ds.OldValue("Obs").toString(), QString("primeira"));
        ds.Post();
        QCOMPARE(Scalar(*m_other, "SELECT Obs" + where).toString(), hostile);

        ds.Edit();
        ds.Post(); // nothing changed: no statement, no history
        // A delete writes one history row for each history field, holding the values the record
        // had.
        ds.Delete();
        QVERIFY(ds.IsEmpty());
        QVERIFY(Scalar(*m_other, "SELECT COUNT(*)" + where).toInt() == 0);

        const QString k = QString::number(id);
        // The insert and the delete each give one row per history field, Nome and Obs; the edit
        // gives a row only for Obs, the only field it changed; the empty Edit and Post add
        // nothing.
        QCOMPARE(History(*m_other),
                 (QStringList{"Inclusao|" + k + "|Nome|João|1|ana", "Inclusao|" + k + "|Obs|primeira|1|ana",
                              "Alteracao|" + k + "|Obs|" + hostile + "|1|ana", "Exclusao|" + k + "|Nome|João|1|ana",
                              "Exclusao|" + k + "|Obs|" + hostile + "|1|ana"}));
    }

    // Without a user of its own the data set records the session's user; a failed history
    // write takes the record's write back with it.
    void historyUserAndFailure()
    {
        m_session->SetAsString("Usuario_Id", "42");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        ds.Open();
        ds.Append();
        ds.FieldByName("Nome").SetAsString("Maria");
        ds.Post();
        // Takes the Usuario field of the first history row.
        QCOMPARE(History(*m_other).first().section('|', -1), QString("42"));

        // With Valor cut to 6 characters and strict mode on, the history row for "Maria Aparecida"
        // (15 characters) fails instead of being truncated.
        m_admin->ExecuteDirect("ALTER TABLE Historico.Historico MODIFY Valor VARCHAR(6)");
        m_admin->ExecuteDirect("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
        // The guard restores the column even when a check below fails.
        auto restore = qScopeGuard(
            [&] { m_admin->ExecuteDirect("ALTER TABLE Historico.Historico MODIFY Valor TEXT"); });
        ds.Edit();
        ds.FieldByName("Nome").SetAsString("Maria Aparecida");
        QVERIFY(ErrorOf([&] { ds.Post(); }) != "<no error>");
        // The data set stays in edit, and the other session still sees "Maria", so the Cliente
        // update did not stay in the table either.
        QCOMPARE(ds.State(), TKvDataSetState::dsEdit);
        QCOMPARE(Scalar(*m_other, "SELECT Nome FROM " + Schema + ".Cliente").toString(), QString("Maria"));
        ds.Cancel();
        QCOMPARE(ds.FieldByName("Nome").AsString(), QString("Maria"));
    }

    // A key typed by the user can change: the row is found by its old value.
    void changedKey()
    {
        // Codigo has no auto-increment: the key is the value typed, and rtAll reloads every row
        // after a post.
        m_admin->ExecuteDirect("CREATE TABLE " + Schema + ".Linha (Codigo INT PRIMARY KEY, Nome VARCHAR(20))");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        ds.SetRefreshType(TKvRefreshType::rtAll);
        ds.Metadata().TableName = Schema + ".Linha";
        ds.Metadata().Order = "Codigo";
        ds.Metadata().AddField("Codigo", TKvFieldType::ftInteger, {ffKey, ffInsert, ffModify});
        ds.Metadata().AddField("Nome", TKvFieldType::ftString, {ffInsert, ffModify});
        ds.Open();
        for (int codigo : {1, 5}) {
            ds.Append();
            ds.FieldByName("Codigo").SetAsInteger(codigo);
            ds.FieldByName("Nome").SetAsString(QString("L%1").arg(codigo));
            ds.Post();
        }
        ds.First();
        ds.Edit();
        // The UPDATE has to find the row by the old value 1. After the reload, ordering by Codigo
        // puts 9 last, yet the cursor stays on the edited record.
        ds.FieldByName("Codigo").SetAsInteger(9);
        ds.Post();
        QCOMPARE(ds.FieldByName("Nome").AsString(), QString("L1")); // found again after reloading
        ds.First();
        // With 1 now 9, the first record is the one with Codigo 5.
        QCOMPARE(ds.FieldByName("Codigo").AsInteger(), 5);
        QCOMPARE(Scalar(*m_other, "SELECT GROUP_CONCAT(Codigo ORDER BY Codigo) FROM " + Schema + ".Linha").toString(),
                 QString("5,9"));
    }

    void refresh()
    {
        m_admin->ExecuteDirect("INSERT INTO " + Schema + ".Cliente(Nome) VALUES ('A'), ('B')");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        // The filter has a named parameter, which Prepare makes available to ParamByName before
        // the first Open.
        ds.Metadata().Filter = "Nome <> :Fora";
        ds.Prepare();
        ds.ParamByName("Fora").SetAsString("A");
        ds.Open();
        // Only "B" passes the filter "Nome <> 'A'"; the new value takes effect after Close and
        // Open.
        QCOMPARE(ds.RecordCount(), 1);
        ds.Close();
        ds.ParamByName("Fora").SetAsString("x");
        ds.Open();
        QCOMPARE(ds.RecordCount(), 2);
        ds.Last();
        m_other->ExecuteDirect("UPDATE " + Schema + ".Cliente SET Obs = 'mudou' WHERE Nome = 'B'");
        // RefreshRecord rereads only the current row, so it picks up the other session's change.
        ds.RefreshRecord();
        QCOMPARE(ds.FieldByName("Obs").AsString(), QString("mudou"));

        m_other->ExecuteDirect("INSERT INTO " + Schema + ".Cliente(Nome) VALUES ('C')");
        // RefreshAll reloads every row, which includes the new "C", and returns the cursor to the
        // record it was on.
        ds.RefreshAll();
        QCOMPARE(ds.RecordCount(), 3);
        QCOMPARE(ds.FieldByName("Nome").AsString(), QString("B")); // still on the same record
        QCOMPARE(ds.FieldByName("Obs").AsString(), QString("mudou"));

        m_other->ExecuteDirect("DELETE FROM " + Schema + ".Cliente WHERE Nome = 'B'");
        // Once the current row is gone, RefreshRecord raises an error instead of keeping the old
        // values.
        QCOMPARE(ErrorOf([&] { ds.RefreshRecord(); }), QString("Record not found or changed by another user"));
    }

    void requiredAndForced()
    {
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        ds.Open();
        bool focused = false;
        ds.FieldByName("Nome").SetFocusControl([&] { focused = true; });
        ds.Append();
        // The required check runs before any statement, calls the focus callback of the failing
        // field, and nothing is inserted.
        QCOMPARE(ErrorOf([&] { ds.Post(); }), QString("Field 'Nome' must have a value"));
        QVERIFY(focused);
        QCOMPARE(Scalar(*m_other, "SELECT COUNT(*) FROM " + Schema + ".Cliente").toInt(), 0);

        focused = false;
        // Id is skipped, so the callback reached is Nome's.
        ds.FocusFirstEditField(); // Id is read-only
        QVERIFY(focused);
        QCOMPARE(ErrorOf([&] { ds.FieldByName("Id").SetAsInteger(7); }), QString("Field 'Id' cannot be modified"));
        // ForceText and ForceValue write past the read-only flag without clearing it. The date
        // text "31/12/2024" is read as day, month, year.
        ds.ForceText("Id", "7");
        ds.ForceValue(ds.FieldByName("Criado"), "31/12/2024");
        QCOMPARE(ds.FieldByName("Id").AsInteger(), 7);
        QCOMPARE(ds.FieldByName("Criado").AsDate(), QDate(2024, 12, 31));
        QVERIFY(ds.FieldByName("Id").ReadOnly());
        ds.Cancel();
    }

    // Placeholders are replaced only in a default that is one of the date placeholders or
    // holds a session placeholder.
    void defaults()
    {
        // "{date}" matches in any case as the whole default. Obs holds a session placeholder, so
        // each of its placeholders is filled, with the date as dd/MM/yyyy and the time as the last
        // 8 characters. Nome's default is neither kind, so it is kept as written.
        m_session->SetAsString("login", "maria");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        ds.Metadata().FieldByName("Criado").DefaultValue = "{date}";
        ds.Metadata().FieldByName("Obs").DefaultValue = "{KvSession.login} em {Date} às {TIME}";
        ds.Metadata().FieldByName("Nome").DefaultValue = "Hoje {DATE}";
        ds.Open();
        ds.Append();
        const QDate today = QDate::currentDate();
        QCOMPARE(ds.FieldByName("Criado").AsDate(), today);
        const QString obs = ds.FieldByName("Obs").AsString();
        QVERIFY2(obs.startsWith("maria em " + today.toString("dd/MM/yyyy") + " às "), qPrintable(obs));
        QVERIFY2(QTime::fromString(obs.right(8), "HH:mm:ss").isValid(), qPrintable(obs));
        QCOMPARE(ds.FieldByName("Nome").AsString(), QString("Hoje {DATE}"));
        // Post still inserts the row, and Criado gets its default date.
        QVERIFY(!ds.Modified()); // defaults alone are no change
        ds.Post();
        QCOMPARE(Scalar(*m_other, "SELECT Criado FROM " + Schema + ".Cliente").toDate(), today);
    }

    // A move while a record is edited or inserted settles that record first, as the platform's
    // data sets do: a changed one is posted, an untouched one given up; a post that fails keeps
    // the cursor. So the finishing Post or Cancel never reaches another row.
    void moveWhileEditing_data()
    {
        // clang-format off
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("start");    // the record edited
        QTest::addColumn<QString>("nome"); // typed; "-" types nothing
        QTest::addColumn<TMove>("move");
        QTest::addColumn<bool>("post"); // the finishing Post, else Cancel
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("recNo"); // after the move
        QTest::addColumn<QStringList>("memory");
        QTest::addColumn<QStringList>("table");

        const QString none = "<no error>";
        const QStringList abc{"A", "B", "C"};
        const QStringList xbc{"X", "B", "C"};
        // An untouched edited record is given up on the move, so the later Post, now in browse,
        // writes nothing.
        QTest::newRow("edit untouched, next, post") << false << 1 << "-" << mNext << true << none << 2 << abc << abc;
        QTest::newRow("edit untouched, next, cancel") << false << 1 << "-" << mNext << false << none << 2 << abc << abc;
        QTest::newRow("edit, prior, cancel") << false << 2 << "X" << mPrior << false << none << 1
                                             << QStringList{"A", "X", "C"} << QStringList{"A", "X", "C"};
        QTest::newRow("edit, last, post") << false << 1 << "X" << mLast << true << none << 3 << xbc << xbc;
        QTest::newRow("edit, record number, post") << false << 1 << "X" << mRecNo << true << none << 3 << xbc << xbc;
        // Record 1 is changed to "X" and posted on the move; after the bookmark move, the cursor
        // ends on record 2.
        QTest::newRow("edit, bookmark, cancel") << false << 1 << "X" << mBookmark << false << none << 2 << xbc << xbc;
        // The empty appended record is discarded by First, so no row is written.
        QTest::newRow("append untouched, first, cancel")
            << true << 0 << "-" << mFirst << false << none << 1 << abc << abc;
        QTest::newRow("append, first, cancel") << true << 0 << "D" << mFirst << false << none << 1
                                               << QStringList{"A", "B", "C", "D"} << QStringList{"A", "B", "C", "D"};
        // Clearing Nome on record 2 makes the post on the move fail, so the cursor stays on 2 in
        // edit, and Cancel brings back "B".
        QTest::newRow("failed post keeps the record")
            << false << 2 << "" << mNext << false << QString("Field 'Nome' must have a value") << 2 << abc << abc;
        // clang-format on
    }

    void moveWhileEditing()
    {
        QFETCH(bool, insert);
        QFETCH(int, start);
        QFETCH(QString, nome);
        QFETCH(TMove, move);
        QFETCH(bool, post);
        QFETCH(QString, error);
        QFETCH(int, recNo);
        QFETCH(QStringList, memory);
        QFETCH(QStringList, table);

        // The rows get Ids 1 to 3 and, ordered by Id, record numbers 1 to 3.
        m_admin->ExecuteDirect("INSERT INTO " + Schema + ".Cliente(Nome) VALUES ('A'), ('B'), ('C')");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        ds.Open();
        if (insert) {
            ds.Append();
        } else {
            // Record numbers start at 1, as the expected RecNo of 1 after First shows.
            ds.SetRecNo(start);
            ds.Edit();
        }
        if (nome != "-")
            ds.FieldByName("Nome").SetAsString(nome);
        // Taken before the move; a failed move must leave this state unchanged.
        const TKvDataSetState editing = ds.State();

        QCOMPARE(ErrorOf([&] {
                     switch (move) {
                     case mFirst: ds.First(); break;
                     case mPrior: ds.Prior(); break;
                     case mNext: ds.Next(); break;
                     case mLast: ds.Last(); break;
                     case mRecNo: ds.SetRecNo(3); break;
                     case mBookmark: ds.GotoBookmark(1); break;
                     }
                 }),
                 error);
        QCOMPARE(ds.RecNo(), qint64(recNo));
        QCOMPARE(ds.State(), error == "<no error>" ? TKvDataSetState::dsBrowse : editing);

        post ? ds.Post() : ds.Cancel();
        QCOMPARE(ds.State(), TKvDataSetState::dsBrowse);
        // The table is read through the other session and the memory through the data set itself,
        // so both must agree with the row's expectations.
        QCOMPARE(Names(*m_other), table);
        QCOMPARE(Names(ds), memory);
    }

    // A record another user deleted is reported before anything changes in memory, whatever
    // is read back afterwards. An UPDATE that writes the values the row already has found
    // it all the same (the data set's session counts found rows, other sessions do not).
    void staleRecord_data()
    {
        // clang-format off
        QTest::addColumn<bool>("refreshAll");
        QTest::addColumn<bool>("remove");   // Delete instead of an edit and Post
        QTest::addColumn<QString>("other"); // what another user did meanwhile to the row of A
        QTest::addColumn<QString>("error");

        // %1 is filled with the table name in staleRecord.
        const QString deleted = "DELETE FROM %1 WHERE Nome = 'A'";
        const QString sameValues = "UPDATE %1 SET Nome = 'X' WHERE Nome = 'A'";
        const QString notFound = "Record not found or changed by another user";
        const QString none = "<no error>";
        QTest::newRow("post, refresh record") << false << false << deleted << notFound;
        QTest::newRow("post, refresh all") << true << false << deleted << notFound;
        QTest::newRow("delete") << false << true << deleted << notFound;
        // The other user writes "X" first, so the data set's own UPDATE changes nothing, yet it
        // must still count the row as found.
        QTest::newRow("post of the values already there") << false << false << sameValues << none;
        QTest::newRow("post of the values already there, refresh all") << true << false << sameValues << none;
        // clang-format on
    }

    void staleRecord()
    {
        QFETCH(bool, refreshAll);
        QFETCH(bool, remove);
        QFETCH(QString, other);
        QFETCH(QString, error);

        const QString table = Schema + ".Cliente";
        m_admin->ExecuteDirect("INSERT INTO " + table + "(Nome) VALUES ('A'), ('B')");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        // Both refresh types are tried to show that the error comes before any reread.
        ds.SetRefreshType(refreshAll ? TKvRefreshType::rtAll : TKvRefreshType::rtRecord);
        ds.Open();
        if (!remove) {
            ds.Edit();
            ds.FieldByName("Nome").SetAsString("X");
        }
        // The other session acts between the edit and the post or delete.
        m_other->ExecuteDirect(other.arg(table));
        const TKvDataSetState before = ds.State();
        QCOMPARE(ErrorOf([&] { remove ? ds.Delete() : ds.Post(); }), error);
        if (error != "<no error>") {
            // After the error, the state, row count, cursor and typed or untouched Nome are all as
            // before, and no history row was written.
            QCOMPARE(ds.State(), before);
            QCOMPARE(ds.RecordCount(), qint64(2));
            QCOMPARE(ds.RecNo(), qint64(1));
            QCOMPARE(ds.FieldByName("Nome").AsString(), QString(remove ? "A" : "X"));
            QVERIFY(History(*m_other).isEmpty());
            return;
        }
        QCOMPARE(ds.State(), TKvDataSetState::dsBrowse);
        QCOMPARE(ds.FieldByName("Nome").AsString(), QString("X"));
        QCOMPARE(Names(*m_other), (QStringList{"X", "B"}));
        // Another session still counts the rows an UPDATE changed.
        QCOMPARE(m_other->ExecuteDirect("UPDATE " + table + " SET Nome = Nome"), qint64(0));
    }

    // The UPDATE sets only the fields the user changed: what another user wrote meanwhile into
    // the other columns stays.
    void onlyChangedFieldsWritten()
    {
        const QString table = Schema + ".Cliente";
        m_admin->ExecuteDirect("INSERT INTO " + table + "(Nome, Obs, Criado) VALUES ('A', 'antes', '2024-01-02')");
        TKvZDataSet ds;
        ds.SetConnection(m_admin.get());
        DescribeCliente(ds);
        ds.Open();
        ds.Edit();
        ds.FieldByName("Nome").SetAsString("X");
        // The other user changes Obs and Criado after the data set read them but before it posts
        // Nome.
        m_other->ExecuteDirect("UPDATE " + table + " SET Obs = 'outro', Criado = '2025-05-06'");
        ds.Post();
        TKvQuery q(m_other.get());
        q.SQL() = "SELECT Nome, Obs, Criado FROM " + table;
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QString("X"));
        QCOMPARE(q.Fields(1).AsString(), QString("outro"));
        QCOMPARE(q.Fields(2).AsDate(), QDate(2025, 5, 6));
        // The data set rereads the row after the post, so it shows the other user's Obs.
        QCOMPARE(ds.FieldByName("Obs").AsString(), QString("outro")); // read back after the post
    }

    void masterDetail()
    {
        TKvZDataSet master;
        master.SetConnection(m_admin.get());
        DescribeCliente(master);
        TKvZDataSet detail;
        detail.SetConnection(m_admin.get());
        detail.Metadata().TableName = Schema + ".Item";
        detail.Metadata().AddField("Id", TKvFieldType::ftInteger, {ffKey, ffReadOnly});
        // Master-detail link: master Id supplies detail ClienteId, so a detail row can only be
        // added under a master record.
        detail.Metadata().AddField("ClienteId", TKvFieldType::ftInteger, {ffInsert});
        detail.Metadata().AddField("Descr", TKvFieldType::ftString, {ffInsert, ffModify});
        detail.SetIdField("Id");
        detail.SetMasterSource(&master);
        detail.SetMasterFields("Id");
        detail.SetDetailFields("ClienteId");

        master.Open();
        detail.Open();
        // With no master record, Append is refused and the detail data set stays in browse.
        QCOMPARE(ErrorOf([&] { detail.Append(); }), QString("Falta o registro principal."));
        QCOMPARE(detail.State(), TKvDataSetState::dsBrowse);

        master.Append();
        master.FieldByName("Nome").SetAsString("Pedro");
        detail.Append(); // posts the master first
        const qint64 pedro = master.FieldByName("Id").AsInteger();
        QVERIFY(pedro > 0);
        // The master's new key is copied into the link field of the appended detail record.
        QCOMPARE(detail.FieldByName("ClienteId").AsInteger(), pedro);
        detail.FieldByName("Descr").SetAsString("mala");
        detail.Post();

        master.Append();
        master.FieldByName("Nome").SetAsString("Paula");
        master.Post();
        // Posting "Paula" makes her the current master, and she has no items.
        QVERIFY(detail.IsEmpty()); // follows the new current master
        master.First();
        // Back on "Pedro", the detail shows his single item again.
        QCOMPARE(detail.RecordCount(), 1);
        QCOMPARE(detail.FieldByName("Descr").AsString(), QString("mala"));
        QCOMPARE(Scalar(*m_other, "SELECT ClienteId FROM " + Schema + ".Item").toLongLong(), pedro);
    }
};

QTEST_GUILESS_MAIN(TestZDataSet)
#include "test_db_zdataset.moc"
