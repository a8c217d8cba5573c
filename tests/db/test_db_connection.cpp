// The access layer against the sandbox server: connecting, read-only sessions, macros and
// parameters, fetching, reconnection and the statement log.
#include "common/TestDbEnv.h"
#include "db/KvQuery.h"
#include "db/KvRowSpool.h"
#include "db/KvZConnection.h"
#include "db/KvZQuery.h"

#include <QtTest>

#include <memory>

using namespace testdb;

namespace {

// Opens a query on the given connection and returns column 0 of the row it stands on after Open;
// callers use it for statements that yield one row and one column.
QVariant Scalar(TKvZConnection &c, const QString &sql)
{
    TKvQuery q(&c);
    q.SQL() = sql;
    q.Open();
    return q.Fields(0).AsVariant();
}

} // namespace

// Runs against the sandbox server from Env(): initTestCase builds tarpon_test_db with one
// three-row table that several tests read, and cleanupTestCase drops the whole database again.
class TestConnection : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and shared by all tests; it creates and drops the test schema
    // and checks afterwards that refused writes left no rows behind.
    std::unique_ptr<TKvZConnection> m_admin;

private slots:
    void initTestCase()
    {
        // Every step below needs the sandbox server from Env(), so this check comes before any
        // connection attempt.
        TARPON_NEED_DB(Env().ok);
        m_admin = Connect(true, false);
        m_admin->ExecuteDirect("CREATE DATABASE IF NOT EXISTS tarpon_test_db");
        m_admin->ExecuteDirect("DROP TABLE IF EXISTS tarpon_test_db.t");
        // An empty sql_mode lets the server accept the '0000-00-00' values inserted below, which a
        // strict mode would refuse.
        m_admin->ExecuteDirect("SET SESSION sql_mode = ''");
        m_admin->ExecuteDirect("CREATE TABLE tarpon_test_db.t (Id INT PRIMARY KEY, Nome VARCHAR(70), "
                               "D DATE NULL, DT DATETIME NULL, V DECIMAL(10,3) NULL, Texto LONGTEXT NULL, "
                               "B LONGBLOB NULL)");
        // Row 1 holds real values, including a four-byte emoji that needs utf8mb4. Row 2 holds
        // NULLs and zero dates. Row 3 holds REPEAT('ab', 100000), a 200000-character text.
        // fetchedTypesAndZeroDates reads the rows in this order.
        m_admin->ExecuteDirect("INSERT INTO tarpon_test_db.t VALUES "
                               "(1, 'São Paulo 😀', '2024-12-01', '2024-12-01 10:20:30', 12.345, 'abc', x'00FF'),"
                               "(2, NULL, '0000-00-00', '0000-00-00 00:00:00', NULL, NULL, NULL),"
                               "(3, 'x', NULL, NULL, -0.5, REPEAT('ab', 100000), NULL)");
    }

    void cleanupTestCase()
    {
        // m_admin stays null when initTestCase stopped before connecting, so there is nothing to
        // drop.
        if (m_admin)
            m_admin->ExecuteDirect("DROP DATABASE IF EXISTS tarpon_test_db");
    }

    void connectsReadOnlyInUtf8mb4()
    {
        auto c = Connect();
        QVERIFY(c->Connected());
        QVERIFY(!c->ServerVersion().isEmpty());
        // The session the program opens must refuse writes; tx_read_only reads 1 in such a
        // session.
        QCOMPARE(Scalar(*c, "SELECT @@session.tx_read_only").toLongLong(), 1);
        QCOMPARE(Scalar(*c, "SELECT @@character_set_connection").toString(), QString("utf8mb4"));
        QCOMPARE(Scalar(*c, "SELECT @@character_set_results").toString(), QString("utf8mb4"));
        c->Disconnect();
        QVERIFY(!c->Connected());
    }

    void connectErrors_data()
    {
        // clang-format off
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("pattern");
        const TDbEnv e = Env();
        // Each row changes a single setting from Env() and gives an anchored pattern for the whole
        // message. The closed-port row accepts any error number in parentheses.
        QTest::newRow("unknown host") << "host-inexistente.invalid" << e.port << e.user << e.password << e.name
                                      << "^Unknown server host 'host-inexistente.invalid'";
        QTest::newRow("closed port") << "127.0.0.1" << 1 << e.user << e.password << e.name
                                     << "^Can't connect to server on '127.0.0.1' \\(\\d+\\)$";
        QTest::newRow("unknown user") << e.host << e.port << "ninguem" << e.password << e.name
                                      << "^Access denied for user 'ninguem'@'[^']+' \\(using password: YES\\)$";
        QTest::newRow("wrong password") << e.host << e.port << e.user << "errada" << e.name
                                        << QString("^Access denied for user '%1'@'[^']+' \\(using password: YES\\)$").arg(e.user);
        QTest::newRow("unknown database") << e.host << e.port << e.user << e.password << "nao_existe"
                                          << QString("^Access denied for user '%1'@'[^']+' to database 'nao_existe'$").arg(e.user);
        // The same kind of missing database gives the admin account "Unknown database", where the
        // program's account gets "Access denied".
        QTest::newRow("unknown database, admin") << e.host << e.port << e.adminUser << e.adminPassword
                                                 << "tarpon_test_nao_existe"
                                                 << "^Unknown database 'tarpon_test_nao_existe'$";
        // clang-format on
    }

    void connectErrors()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, pattern);
        TKvZConnection c;
        c.SetHostName(host);
        c.SetPort(port);
        c.SetUser(user);
        c.SetPassword(password);
        c.SetDatabase(database);
        // ErrorOf returns the message of what the call threw, or "<no error>" when nothing was
        // thrown.
        const QString msg = ErrorOf([&] { c.Connect(); });
        // QVERIFY2 prints the actual message when the pattern fails, which helps when server
        // wording varies.
        QVERIFY2(QRegularExpression(pattern).match(msg).hasMatch(), qPrintable(msg));
        QVERIFY(!c.Connected());
    }

    void unreachableHostAnswersWithinTheTimeout()
    {
        TKvZConnection c;
        // With a two-second connect timeout, the check below allows up to 6000 ms, three times the
        // timeout, before it counts as hanging.
        c.SetHostName("10.255.255.1"); // routed nowhere
        c.SetPort(3306);
        c.SetUser("x");
        c.SetConnectTimeout(2);
        QElapsedTimer t;
        t.start();
        const QString msg = ErrorOf([&] { c.Connect(); });
        // Where a proxy accepts every connection, the library times out waiting for the greeting.
        QVERIFY2(
            msg.startsWith("Can't connect to server on '10.255.255.1'")
                || msg.startsWith("Lost connection to server at 'handshake: reading initial communication packet'"),
            qPrintable(msg));
        QVERIFY2(t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
    }

    void readOnlySessionRefusesWrites()
    {
        // The writable account, in the program's read-only session: the session refuses.
        auto admin = Connect(true, true);
        TKvQuery q(admin.get());
        q.SQL() = "INSERT INTO tarpon_test_db.t (Id, Nome) VALUES (:Id, :Nome)";
        q.ParamByName("Id").SetAsInteger(10);
        q.ParamByName("Nome").SetAsString("x");
        const QString msg = ErrorOf([&] { q.ExecSQL(); });
        // A parameterised INSERT and a direct UPDATE must both fail with the server's exact
        // read-only message.
        QCOMPARE(msg, QString("Cannot execute statement in a READ ONLY transaction"));
        QCOMPARE(ErrorOf([&] { admin->ExecuteDirect("UPDATE tarpon_test_db.t SET Nome = 'y'"); }),
                 QString("Cannot execute statement in a READ ONLY transaction"));
        // The program's account is refused whatever it tries.
        auto ro = Connect();
        // Only some error is required here, whatever the server says for this account.
        QVERIFY(ErrorOf([&] { ro->ExecuteDirect("DELETE FROM BPe.BPe"); }) != "<no error>");
        // Zero rows with Nome 'y' or Id 10 proves that neither the INSERT nor the UPDATE above
        // took effect.
        QCOMPARE(Scalar(*m_admin, "SELECT COUNT(*) FROM tarpon_test_db.t WHERE Nome = 'y' OR Id = 10").toLongLong(), 0);
    }

    void parameters()
    {
        auto c = Connect();
        TKvQuery q(c.get());
        q.SQL() = "SELECT :Texto AS T, :texto AS T2, :Nulo AS N, :Int AS I, :Float AS F, :Data AS D, "
                  ":Quando AS Q, ':Texto' AS Lit, :Data + INTERVAL 1 DAY AS Amanha";
        // There are nine placeholders but six parameters. :Texto and :texto are one name, since
        // names ignore case. :Data occurs twice. ':Texto' sits inside a string literal and is not
        // a parameter. That leaves Texto, Nulo, Int, Float, Data and Quando.
        QCOMPARE(q.ParamCount(), 6);
        // Holds a quote, backslash, double quote, semicolon, comment marker, a colon-name, accents
        // and an emoji; each would break the statement if pasted instead of bound.
        const QString tricky = QString::fromUtf8("O'Brien \\' \" ; -- :x ção 😀");
        q.ParamByName("TEXTO").SetAsString(tricky);
        q.ParamByName("Nulo").Clear();
        // This value is one past -2^53, so it cannot survive a trip through a double; the exact
        // comparison below proves a 64-bit integer path.
        q.ParamByName("Int").SetAsInteger(-9007199254740993LL);
        q.ParamByName("Float").SetAsFloat(0.1);
        q.ParamByName("Data").SetAsDate(QDate(2024, 2, 29));
        q.ParamByName("Quando").SetAsDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("T").AsString(), tricky);
        QCOMPARE(q.FieldByName("T2").AsString(), tricky);
        QVERIFY(q.FieldByName("N").IsNull());
        QCOMPARE(q.FieldByName("N").AsString(), QString());
        QCOMPARE(q.FieldByName("I").AsInteger(), -9007199254740993LL);
        QCOMPARE(q.FieldByName("F").AsFloat(), 0.1);
        QCOMPARE(q.FieldByName("D").AsDate(), QDate(2024, 2, 29));
        QCOMPARE(q.FieldByName("Q").AsDateTime(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
        QCOMPARE(q.FieldByName("Lit").AsString(), QString(":Texto"));
        QCOMPARE(q.FieldByName("Amanha").AsDate(), QDate(2024, 3, 1));
        // Values are bound, not pasted: the statement sent has placeholders only.
        QVERIFY(!q.LastStatement().contains("Brien"));

        // A NULL parameter switches an "IS NULL OR" filter off; a value switches it on.
        q.Close();
        // :Nome occurs twice, and both occurrences take the same value: NULL gives all 3 rows,
        // while the row 1 name gives just Id 1.
        q.SQL() = "SELECT Id FROM tarpon_test_db.t WHERE (:Nome IS NULL OR Nome = :Nome) ORDER BY Id";
        auto admin = Connect(true, true);
        // The query moves to the admin connection to read tarpon_test_db and keeps its SQL and
        // parameters across the switch.
        q.SetConnection(admin.get());
        q.ParamByName("Nome").Clear();
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
        q.ParamByName("Nome").SetAsString(QString::fromUtf8("São Paulo 😀"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("Id").AsInteger(), 1);

        // Asking for an unknown parameter throws rather than creating one.
        QCOMPARE(ErrorOf([&] { q.ParamByName("Outro"); }), QString("Parameter 'Outro' not found"));
    }

    void macros_data()
    {
        // clang-format off
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::newRow("backslash escapes") << false;
        QTest::newRow("NO_BACKSLASH_ESCAPES") << true;
        // clang-format on
    }

    void macros()
    {
        QFETCH(bool, noBackslashEscapes);
        auto c = Connect();
        // The mode is appended to the session's own sql_mode. BackslashEscapes must follow it,
        // because quoting a literal differs between the two modes.
        if (noBackslashEscapes)
            c->ExecuteDirect("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
        QCOMPARE(c->BackslashEscapes(), !noBackslashEscapes);

        TKvQuery q(c.get());
        q.SQL() = "SELECT &Chave AS K, (&Chave IS NULL) AS EhNulo, &Nada AS N, '&Chave' AS Lit, "
                  "&Coluna AS C, ':p' AS P, :p AS Q";
        // Counts three macros: Chave (used twice), Nada and Coluna. '&Chave' is inside a literal,
        // and :p is a parameter, not a macro.
        QCOMPARE(q.MacroCount(), 3);
        const QString hostile = QString::fromUtf8("x\\' OR 1=1 -- ' \" :p ção");
        // "chave" finds &Chave because the lookup ignores case. SetMacroLiteral quotes the hostile
        // text as a single literal, SetMacroNull inserts NULL, and SetMacro pastes raw SQL, so "1
        // + 1" reads back as 2.
        q.SetMacroLiteral("chave", hostile);
        q.SetMacroNull("Nada");
        q.SetMacro("Coluna", "1 + 1");
        q.ParamByName("p").SetAsString("valor");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("K").AsString(), hostile);
        QCOMPARE(q.FieldByName("EhNulo").AsInteger(), 0);
        QVERIFY(q.FieldByName("N").IsNull());
        QCOMPARE(q.FieldByName("Lit").AsString(), QString("&Chave"));
        QCOMPARE(q.FieldByName("C").AsInteger(), 2);
        QCOMPARE(q.FieldByName("P").AsString(), QString(":p"));
        QCOMPARE(q.FieldByName("Q").AsString(), QString("valor"));

        // Only the macro changes; reopening with the same SQL now makes (&Chave IS NULL) yield 1.
        q.SetMacroNull("Chave");
        q.Open();
        QCOMPARE(q.FieldByName("EhNulo").AsInteger(), 1);

        // What the export does: the user's text quoted by the connection, pasted as a macro.
        // It stays one literal that matches nothing; the statement keeps its meaning.
        TKvQuery w(c.get());
        // The table must have rows, so that COUNT(*) = 0 below means the quoted text matched
        // nothing rather than that the table was empty.
        QVERIFY(Scalar(*c, "SELECT COUNT(*) FROM BPe.ChaveAcesso").toLongLong() > 0);
        for (const QString &attack :
             {QString("\\' OR 1=1 -- "), QString("' OR '1'='1"), QString("\\"), QString("x'); SELECT 1; -- ")}) {
            w.SQL() = "SELECT COUNT(*) AS N, &Texto AS T FROM BPe.ChaveAcesso WHERE CNPJ = &Texto";
            // QuoteLiteral quotes through w's connection, so it follows whichever backslash mode
            // this data row set on c.
            w.SetMacro("Texto", w.QuoteLiteral(attack));
            w.Open();
            QCOMPARE(w.RecordCount(), 1);
            QCOMPARE(w.FieldByName("N").AsInteger(), 0);
            QCOMPARE(w.FieldByName("T").AsString(), attack);
        }
        QCOMPARE(q.QuoteLiteral(QString()), QString("NULL"));
        QCOMPARE(ErrorOf([&] { q.MacroByName("Outra"); }), QString("Macro 'Outra' not found"));
    }

    void fetchedTypesAndZeroDates()
    {
        auto c = Connect(true, true);
        TKvZReadOnlyQuery q(c.get());
        // COUNT(*) OVER () repeats the total row count, 3, on every row.
        q.SQL() = "SELECT Id, Nome, D, DT, V, Texto, B, COUNT(*) OVER () AS Total FROM tarpon_test_db.t ORDER BY Id";
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
        QCOMPARE(q.FieldByName("Id").DataType(), TKvFieldType::ftInteger);
        QCOMPARE(q.FieldByName("Nome").DataType(), TKvFieldType::ftString);
        // VARCHAR(70) reports 70, a size in characters, although utf8mb4 can take up to four bytes
        // per character.
        QCOMPARE(q.FieldByName("Nome").Size(), 70);
        QCOMPARE(q.FieldByName("D").DataType(), TKvFieldType::ftDate);
        QCOMPARE(q.FieldByName("DT").DataType(), TKvFieldType::ftDateTime);
        QCOMPARE(q.FieldByName("V").DataType(), TKvFieldType::ftBCD);
        QCOMPARE(q.FieldByName("Texto").DataType(), TKvFieldType::ftMemo);
        QCOMPARE(q.FieldByName("B").DataType(), TKvFieldType::ftBlob);

        q.First();
        QCOMPARE(q.FieldByName("Nome").AsString(), QString::fromUtf8("São Paulo 😀"));
        QCOMPARE(q.FieldByName("D").AsDate(), QDate(2024, 12, 1));
        QCOMPARE(q.FieldByName("DT").AsDateTime(), QDateTime(QDate(2024, 12, 1), QTime(10, 20, 30)));
        // The DECIMAL(10,3) value keeps its three decimals as text.
        QCOMPARE(q.FieldByName("V").AsString(), QString("12.345"));
        QCOMPARE(q.FieldByName("V").AsFloat(), 12.345);
        // The blob starts with a zero byte, so its length must come from the field and not from a
        // terminator; the expected array has length 2.
        QCOMPARE(q.FieldByName("B").AsBytes(), QByteArray("\x00\xff", 2));
        QCOMPARE(q.FieldByName("Total").AsInteger(), 3);

        q.Next(); // NULLs and the zero date read the same way
        for (const char *f : {"Nome", "D", "DT", "V", "Texto", "B"}) {
            QVERIFY2(q.FieldByName(f).IsNull(), f);
            QCOMPARE(q.FieldByName(f).AsString(), QString());
        }
        // Null and zero date fields read as 1899-12-30; a null DECIMAL reads as 0 both as a float
        // and as an integer.
        QCOMPARE(q.FieldByName("D").AsDate(), QDate(1899, 12, 30));
        QCOMPARE(q.FieldByName("DT").AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(q.FieldByName("V").AsFloat(), 0.0);
        QCOMPARE(q.FieldByName("V").AsInteger(), 0);

        q.Next(); // a text far longer than the first buffer
        // 100000 repeats of 'ab' give 200000 characters.
        QCOMPARE(q.FieldByName("Texto").AsString().size(), 200000);
        QVERIFY(q.FieldByName("Texto").AsString().endsWith("abab"));
        QCOMPARE(q.FieldByName("V").AsFloat(), -0.5);
        q.Next();
        // Next after the third and last row reaches Eof.
        QVERIFY(q.Eof());
    }

    void recordCountsOfRealData()
    {
        auto c = Connect();
        const qint64 total = Scalar(*c, "SELECT COUNT(*) FROM BPe.BPe").toLongLong();
        QVERIFY(total > 0);
        TKvQuery q(c.get());
        q.SQL() = "SELECT BPe.*, Transacao.Mensagem FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id";
        q.Open();
        // Equal counts hold only while every BPe row finds its Transacao; the walk below must then
        // visit the same number of rows.
        QCOMPARE(q.RecordCount(), total);
        qint64 walked = 0;
        for (q.First(); !q.Eof(); q.Next())
            ++walked;
        QCOMPARE(walked, total);
        // Schema names in either case, and a function of the issuing system.
        q.SQL() = "SELECT BPE.ChaveAcessoMontar(BPe.ChaveAcesso_Id) AS Chave FROM BPE.BPe LIMIT 5";
        q.Open();
        QCOMPARE(q.FieldByName("Chave").AsString().size(), 44);
        q.SQL() = "SELECT 1 FROM BPe.BPe WHERE FALSE";
        q.Open();
        QCOMPARE(q.RecordCount(), 0);
        // An empty result is at Eof and Bof together, and its column "1" still exists and reads as
        // null.
        QVERIFY(q.Eof() && q.Bof());
        QVERIFY(q.FieldByName("1").IsNull());
    }

    // The protocol's compression changes the wire, never the rows; a sibling session takes it too.
    void compressedSessionReadsTheSameRows()
    {
        auto plain = Connect();
        // Built by hand from Env() rather than with Connect(), so that SetCompress can be set
        // before Connect.
        auto compressed = std::make_unique<TKvZConnection>();
        {
            const TDbEnv e = Env();
            compressed->SetHostName(e.host);
            compressed->SetPort(e.port);
            compressed->SetDatabase(e.name);
            compressed->SetUser(e.user);
            compressed->SetPassword(e.password);
            compressed->SetCompress(true);
            compressed->Connect();
        }
        const auto status = [](TKvZConnection &c) {
            TKvQuery q(&c);
            q.SQL() = "SHOW SESSION STATUS LIKE 'Compression'";
            q.Open();
            // SHOW STATUS gives Variable_name and Value, so column 1 is the ON or OFF value.
            return q.Fields(1).AsString();
        };
        QCOMPARE(status(*plain), QStringLiteral("OFF"));
        QCOMPARE(status(*compressed), QStringLiteral("ON"));
        // A sibling opened from a compressed connection is compressed too.
        QCOMPARE(status(*compressed->OpenSibling(QStringLiteral("irmã"))), QStringLiteral("ON"));
        const auto rows = [](TKvZConnection &c) {
            TKvQuery q(&c);
            q.SQL() = "SELECT BPe.Id, BPe.DataHoraEmissao, Transacao.Mensagem FROM BPe.BPe "
                      "JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id ORDER BY BPe.Id";
            q.Open();
            QStringList out;
            for (q.First(); !q.Eof(); q.Next())
                out << q.Fields(0).AsString() + u'|' + q.Fields(1).AsString() + u'|' + q.Fields(2).AsString();
            return out;
        };
        const QStringList expected = rows(*plain);
        // More than 100 rows makes the comparison span more than a handful of packets.
        QVERIFY(expected.size() > 100);
        QCOMPARE(rows(*compressed), expected);
    }

    void spooledRowsReadBackAsInMemory()
    {
        auto c = Connect();
        TKvQuery q(c.get());
        q.SQL() =
            "SELECT seq AS Id, seq / 3 AS Dec3, seq * 1.5e0 AS D, IF(seq % 3 = 0, NULL, CONCAT('t', seq, 'ç')) AS T, "
            "IF(seq = 2, REPEAT('ab', 100000), '') AS Longo, DATE('2024-01-01') + INTERVAL seq DAY AS Dia, "
            "TIMESTAMP('2024-01-01 10:00:00') + INTERVAL seq SECOND AS Momento FROM seq_1_to_50";
        q.Open();
        TKvRowSpool rows;
        TKvQuery spooled(c.get());
        spooled.SQL() = q.SQL();
        // OpenToSpool puts the rows into the spool and leaves the query inactive, as the next
        // check shows.
        spooled.OpenToSpool(rows);
        QVERIFY(!spooled.Active());
        QCOMPARE(rows.Count(), q.RecordCount());
        QCOMPARE(rows.FieldNames(), q.FieldNames());
        // Walks the in-memory rows and the spool together; every field must agree in nullness and
        // text.
        for (q.First(); !q.Eof(); q.Next()) {
            QVERIFY(rows.ReadRow());
            for (int i = 0; i < q.FieldCount(); ++i) {
                QCOMPARE(rows.Fields(i).IsNull(), q.Fields(i).IsNull());
                QCOMPARE(rows.Fields(i).AsString(), q.Fields(i).AsString());
            }
        }
        QVERIFY(!rows.ReadRow());
        QVERIFY(rows.Eof());

        // Refused after some rows went by: nothing of them can be read.
        spooled.SQL() = "SELECT seq, IF(seq < 40, 1, (SELECT 1 UNION SELECT 2)) AS X FROM seq_1_to_50";
        QCOMPARE(ErrorOf([&] { spooled.OpenToSpool(rows); }), QString("Subquery returns more than 1 row"));
        // The spool reused from above holds no rows after the failure: neither the earlier 50 nor
        // the 39 that came before the error.
        QCOMPARE(rows.Count(), 0);
        QVERIFY(!rows.ReadRow());
    }

    // A statement ordered by a group first, read in parts of its last sort key and put together
    // by the groups' runs in the server's order of the groups: the whole statement's rows in its
    // order, with the collation's equal spellings ("A", "a ") kept in one group.
    void spooledPartsInTheWholeStatementsOrder()
    {
        auto c = Connect();
        const QString rows = QStringLiteral("SELECT CONVERT(ELT(1 + MOD(seq, 5), 'b', 'A', 'a ', 'B', '0') USING "
                                            "utf8mb4) COLLATE utf8mb4_general_ci AS g, "
                                            "MOD(seq, 2) AS n, seq AS t FROM seq_1_to_60 WHERE seq BETWEEN %1 AND %2");
        const QString ordered = QStringLiteral("SELECT * FROM (%1) r ORDER BY g, n, t");
        TKvQuery whole(c.get());
        whole.SQL() = ordered.arg(rows.arg(1).arg(60));
        whole.Open();

        std::vector<TKvRowSpool> parts(3);
        std::vector<std::vector<TKvRowSpool::TRun>> runs;
        // The first part holds fewer groups than the others.
        const int bounds[3][2] = {{1, 3}, {4, 30}, {31, 60}};
        for (int i = 0; i < 3; ++i) {
            TKvQuery q(c.get());
            q.SQL() = ordered.arg(rows.arg(bounds[i][0]).arg(bounds[i][1]));
            // Run fields are set before OpenToSpool, so the spool records runs of consecutive rows
            // that share g and n.
            parts[size_t(i)].SetRunFields({"g", "n"});
            q.OpenToSpool(parts[size_t(i)]);
            runs.push_back(parts[size_t(i)].Runs());
        }
        TKvQuery keys(c.get());
        // DISTINCT keys, sorted by the server, give the global key order that the parts' runs are
        // merged by.
        keys.SQL() = QStringLiteral("SELECT DISTINCT g, n FROM (%1) r ORDER BY g, n").arg(rows.arg(1).arg(60));
        TKvRowSpool order;
        order.SetRunFields({"g", "n"});
        keys.OpenToSpool(order);
        std::vector<QByteArray> orderKeys;
        for (const TKvRowSpool::TRun &r : order.Runs())
            orderKeys.push_back(r.Key);
        QCOMPARE(orderKeys.size(), size_t(6));

        // The merge yields segments, each naming a part and a row count, in the key order; it is
        // empty when the runs cannot be placed in that order.
        const std::optional<std::vector<TKvSpoolSegment>> merged = KvMergeRuns(runs, orderKeys);
        QVERIFY(merged);
        QStringList got, expected;
        // Each part's spool is read from the front, so consecutive segments of the same part take
        // its next rows.
        for (const TKvSpoolSegment &s : *merged)
            for (qint64 i = 0; i < s.Rows && parts[s.Part].ReadRow(); ++i)
                got << parts[s.Part].Fields(2).AsString();
        for (whole.First(); !whole.Eof(); whole.Next())
            expected << whole.Fields(2).AsString();
        QCOMPARE(got, expected);

        // A part with a key the order lacks, or with its keys out of that order: no order.
        std::vector<QByteArray> lacking = orderKeys;
        // Dropping the last key leaves runs whose key has no place, so the merge must fail.
        lacking.pop_back();
        QVERIFY(!KvMergeRuns(runs, lacking));
        std::vector<QByteArray> reversed(orderKeys.rbegin(), orderKeys.rend());
        // Reversing the order contradicts the order the rows within every part already have, so
        // the merge must fail.
        QVERIFY(!KvMergeRuns(runs, reversed));
    }

    void serverErrorsReachTheCaller()
    {
        auto c = Connect();
        TKvQuery q(c.get());
        q.SQL() = "SELECT (SELECT 1 UNION SELECT 2) AS X";
        QCOMPARE(ErrorOf([&] { q.Open(); }), QString("Subquery returns more than 1 row"));
        // A failed Open leaves the query inactive.
        QVERIFY(!q.Active());
        q.SQL() = "SELECT * FROM BPe.NaoExiste";
        // The server names the table as it resolved it (names are case-insensitive there).
        QCOMPARE(ErrorOf([&] { q.Open(); }).toLower(), QString("table 'bpe.naoexiste' doesn't exist"));
        // The connection stays usable.
        QCOMPARE(Scalar(*c, "SELECT 5").toLongLong(), 5);
    }

    void automaticKeyField()
    {
        auto c = Connect();
        TKvZQuery q(c.get());
        q.SQL() = "SELECT 1 AS Id, 2 AS Outro";
        q.Open();
        // TKvZQuery sets KeyFields to "Id" when the result has a column of that name; Close
        // removes a value set this way.
        QCOMPARE(q.Property("KeyFields"), QString("Id"));
        q.Close();
        QVERIFY(!q.HasProperty("KeyFields"));

        // A value set by the caller survives both Open and Close.
        q.SetProperty("KeyFields", "Outro");
        q.Open();
        QCOMPARE(q.Property("KeyFields"), QString("Outro"));
        q.Close();
        QCOMPARE(q.Property("KeyFields"), QString("Outro"));

        q.RemoveProperty("KeyFields");
        q.SQL() = "SELECT 1 AS Codigo";
        q.Open();
        // Without a column named Id, nothing is set automatically.
        QVERIFY(!q.HasProperty("KeyFields"));

        TKvQuery plain(c.get()); // the export's queries have no such rule
        plain.SQL() = "SELECT 1 AS Id";
        plain.Open();
        QVERIFY(!plain.HasProperty("KeyFields"));
    }

    void reconnectsAfterTheServerDropsTheConnection()
    {
        auto c = Connect();
        c->SetAutoReconnect(true);
        c->SetReconnectDelayMs(10);
        // The server session id before the kill; a different id afterwards proves a new session
        // was opened.
        const unsigned long before = c->ThreadId();
        KillSession(before);
        QCOMPARE(Scalar(*c, "SELECT 7").toLongLong(), 7);
        QVERIFY(c->ThreadId() != before);
        // The new session is read-only again.
        QCOMPARE(Scalar(*c, "SELECT @@session.tx_read_only").toLongLong(), 1);
    }

    void reconnectionGivesUp()
    {
        auto c = Connect();
        c->SetAutoReconnect(true);
        c->SetReconnectDelayMs(10);
        c->SetMaxReconnectAttempts(3);
        QList<int> attempts;
        // The callback records the attempt number it is given each time recovery is tried.
        c->SetOnRecover([&](TKvZConnection &, const EKvDatabaseError &, int attempt) {
            attempts << attempt;
            return TKvRecoverAction::raRetry; // always retry: the bound still ends it
        });
        KillSession(c->ThreadId());
        // Port 1 makes every reconnect attempt fail.
        c->SetPort(1); // the server is now out of reach
        const QString msg = ErrorOf([&] { Scalar(*c, "SELECT 1"); });
        // The message has the lost-connection line, then a newline, then the last connect error
        // for the Env() host.
        QVERIFY2(QRegularExpression(QString("^A conexão com o banco de dados foi perdida: [^\\n]+\\nCan't connect to "
                                            "server on '%1' \\(\\d+\\)$")
                                        .arg(Env().host))
                     .match(msg)
                     .hasMatch(),
                 qPrintable(msg));
        // With a bound of 3 the callback is called four times, numbered 1 to 4. Returning raRetry
        // every time does not go past that.
        QCOMPARE(attempts, (QList<int>{1, 2, 3, 4}));
        QVERIFY(!c->Connected());
        // Once the server is back, the next statement reconnects.
        c->SetPort(Env().port);
        QCOMPARE(Scalar(*c, "SELECT 8").toLongLong(), 8);
    }

    void withoutAutoReconnectTheLossIsReported()
    {
        auto c = Connect();
        KillSession(c->ThreadId());
        const QString msg = ErrorOf([&] { Scalar(*c, "SELECT 1"); });
        // Any of the three wordings counts.
        QVERIFY2(msg.contains("gone away") || msg.contains("Lost connection") || msg.contains("killed"),
                 qPrintable(msg));
    }

    void statementLog()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath("sql.log");
        const TDbEnv e = Env();
        TKvZConnection c;
        // The name shows in the log as the "[Teste]" prefix of each statement.
        c.SetName("Teste");
        c.SetHostName(e.host);
        c.SetPort(e.port);
        c.SetUser(e.user);
        c.SetPassword(e.password);
        c.SetMonitor(TKvSqlMonitor::ToFile(log));
        c.Connect();
        TKvQuery q(&c);
        q.SQL() = "SELECT :Nome AS N FROM BPe.BPe LIMIT 2";
        q.ParamByName("Nome").SetAsString("O'Brien");
        q.Open();
        q.SQL() = "SELECT * FROM NaoExiste";
        ErrorOf([&] { q.Open(); });

        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The log holds the statement with ? placeholders, and the values on their own lines,
        // quoted in SQL form with the quote doubled.
        QVERIFY2(text.contains("[Teste] SELECT ? AS N FROM BPe.BPe LIMIT 2"), qPrintable(text));
        QVERIFY(text.contains(":Nome = 'O''Brien'"));
        // Each logged statement carries its time and row count; LIMIT 2 gives "2 linhas".
        QVERIFY(text.contains("ms, 2 linhas"));
        // The read-only setup that Connect sends shows in the log too.
        QVERIFY(text.contains("SET SESSION TRANSACTION READ ONLY"));
        QVERIFY(text.contains("erro: Table 'bilhetagem.NaoExiste' doesn't exist")
                || text.contains("erro: No database selected"));
        // The password must never reach the log file.
        QVERIFY(!text.contains(e.password));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestConnection)
#include "test_db_connection.moc"
