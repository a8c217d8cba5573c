// The sandbox database as the program sees it through the read-only account: the tables and
// columns the statements rely on, the access key function, the XML paths, and the cases that the
// export and report tests count on finding in the default data (300 tickets, seed 1).
// Talks to the server with the C API directly, so a fault here is the database's, not ours.

#include <mysql.h>

#include <QXmlStreamReader>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>

namespace {

using Row = QList<std::optional<QString>>;

// Deleters that let unique_ptr close the connection handle and free a result set when they leave
// scope, on every return path.
struct MysqlCloser {
    void operator()(MYSQL *m) const { mysql_close(m); }
};
struct ResultFreer {
    void operator()(MYSQL_RES *r) const { mysql_free_result(r); }
};

// Wraps one C API connection. Open must succeed before Exec is called. LastError and LastErrno
// read whatever the handle's latest call left, so they mean something only right after a failed
// Open or Exec.
class Connection {
public:
    bool Open(QString *error)
    {
        const char *vars[] = {"TARPON_TEST_DB_HOST", "TARPON_TEST_DB_PORT", "TARPON_TEST_DB_NAME",
                              "TARPON_TEST_DB_USER", "TARPON_TEST_DB_PASSWORD"};
        // All five variables must be set before anything is tried. The first one missing is named
        // in the error, together with the commands that set them.
        for (const char *v : vars) {
            if (!qEnvironmentVariableIsSet(v)) {
                *error = QStringLiteral("%1 is not set: start a sandbox (scripts/mariadb-sandbox start DIR; "
                                        "scripts/mariadb-sandbox load DIR) and source DIR/env")
                             .arg(QLatin1String(v));
                return false;
            }
        }
        // Allocates a fresh handle; on a second Open, reset closes the previous one.
        m_.reset(mysql_init(nullptr));
        // Set to utf8mb4 before connecting, so text comes back as UTF-8. Exec decodes it with
        // fromUtf8, and accentsSurvive depends on this.
        mysql_options(m_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const QByteArray host = qgetenv("TARPON_TEST_DB_HOST");
        const QByteArray user = qgetenv("TARPON_TEST_DB_USER");
        const QByteArray password = qgetenv("TARPON_TEST_DB_PASSWORD");
        const QByteArray db = qgetenv("TARPON_TEST_DB_NAME");
        // The port is 0 when the variable is not a number, which the C API takes as its default
        // port.
        const unsigned port = qEnvironmentVariableIntValue("TARPON_TEST_DB_PORT");
        // No socket path and no client flags: the host and port alone say where the server is.
        if (!mysql_real_connect(m_.get(), host.constData(), user.constData(), password.constData(), db.constData(),
                                port, nullptr, 0)) {
            *error = QStringLiteral("cannot connect to %1:%2 as %3: %4")
                         .arg(QString::fromUtf8(host))
                         .arg(port)
                         .arg(QString::fromUtf8(user), LastError());
            // The handle keeps the server's error text, which is already placed in the message.
            return false;
        }
        return true;
    }

    // Runs a statement; false with the server's error number and text on failure.
    bool Exec(const QString &sql, QList<Row> *rows = nullptr)
    {
        const QByteArray text = sql.toUtf8();
        // A statement the server refuses returns false at once and leaves its error number and
        // text on the handle.
        if (mysql_real_query(m_.get(), text.constData(), text.size()) != 0)
            return false;
        // Buffers the whole result on the client; the unique_ptr frees it on every return below.
        std::unique_ptr<MYSQL_RES, ResultFreer> res(mysql_store_result(m_.get()));
        // No result set means success for statements that produce none (field count 0). It means
        // failure when a result was due but could not be stored.
        if (!res)
            return mysql_field_count(m_.get()) == 0;
        // Without a row list the rows are simply freed; readOnlyAccount uses this form.
        if (!rows)
            return true;
        const unsigned n = mysql_num_fields(res.get());
        while (MYSQL_ROW r = mysql_fetch_row(res.get())) {
            // Column lengths come from the server rather than from the terminating zero, so a
            // value with an embedded NUL byte keeps its full length.
            const unsigned long *len = mysql_fetch_lengths(res.get());
            Row row;
            for (unsigned i = 0; i < n; ++i) {
                // A SQL NULL becomes nullopt, kept apart from an empty string. Callers either
                // supply a default with value_or or dereference the value.
                if (r[i])
                    row.append(QString::fromUtf8(r[i], qsizetype(len[i])));
                else
                    row.append(std::nullopt);
            }
            rows->append(row);
        }
        return true;
    }

    QString LastError() const { return QString::fromUtf8(mysql_error(m_.get())); }
    unsigned LastErrno() const { return mysql_errno(m_.get()); }

private:
    // Null until Open; owns the handle and closes it on destruction.
    std::unique_ptr<MYSQL, MysqlCloser> m_;
};

// Amounts as the XML writes them ("123.45") in cents; -1 when it is not such a number.
qint64 Cents(const QString &text)
{
    // Accepts only digits, a dot and exactly two decimals. "123.45" gives 12345, while "123.4",
    // "1,50", "-1.00" and "" give -1, which fails the positivity and equality checks of
    // amountsAddUp.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d\\d)$"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong() : -1;
}

// Modulo 11 over the first 43 characters, each worth its code minus 48 (a letter of an
// alphanumeric CNPJ too).
bool KeyCheckDigitOk(const QString &key)
{
    // The weights run 2, 3, …, 9, then 2 again, from the 43rd character leftwards.
    int sum = 0, weight = 2;
    for (int i = 42; i >= 0; --i) {
        // A digit counts its own value; a letter counts its code minus 48, so 'A' counts 17.
        sum += (key.at(i).unicode() - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    // A remainder of 0 or 1 gives check digit 0; otherwise the digit is 11 minus the remainder, so
    // remainder 7 gives 4. The key needs at least 44 characters; accessKeys calls this only after
    // the shape test has passed.
    const int r = sum % 11;
    return key.at(43).unicode() - '0' == (r < 2 ? 0 : 11 - r);
}

// The accepted ticket messages, with the ticket they belong to.
const char *const kAuthorised = " FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
                                "WHERE Transacao.Tipo = \"BPE\" AND Transacao.Sucesso = 1 ";

} // namespace

// Every test reads the shared database through db_. Rows and Count end the whole run on a refused
// statement, so a data check never passes over SQL that did not run.
class TestSandbox : public QObject {
    Q_OBJECT
private:
    Connection db_;

    // qFatal aborts the process, printing the server's error and the statement, rather than
    // failing only the current test.
    QList<Row> Rows(const QString &sql)
    {
        QList<Row> rows;
        if (!db_.Exec(sql, &rows))
            qFatal("%s\n-- in: %s", qPrintable(db_.LastError()), qPrintable(sql));
        return rows;
    }
    // Returns the first column of the first row as a number. It is -1 when there is no row or the
    // value is NULL, and 0 for text that is not a number.
    qint64 Count(const QString &sql)
    {
        const QList<Row> rows = Rows(sql);
        return rows.isEmpty() || !rows.first().value(0) ? -1 : rows.first().value(0)->toLongLong();
    }

private Q_SLOTS:
    void initTestCase();
    void tablesAndColumns_data();
    void tablesAndColumns();
    void schemaNamesIgnoreCase();
    void readOnlyAccount_data();
    void readOnlyAccount();
    void accessKeys();
    void salesFindTheirTicket();
    void singleValueSubqueriesHold();
    void xmlPathsAnswer_data();
    void xmlPathsAnswer();
    void amountsAddUp();
    void ticketMessagesInTheSchemaOrder();
    void replacementsNameTheReplacedKey();
    void eventsBelongToTheirTicket();
    void accentsSurvive();
    void defaultDataCoversTheCases_data();
    void defaultDataCoversTheCases();
};

// If the connection cannot be opened, initTestCase fails and QtTest runs none of the other tests.
void TestSandbox::initTestCase()
{
    QString error;
    if (!db_.Open(&error))
        QFAIL(qPrintable(error));
}

void TestSandbox::tablesAndColumns_data()
{
    // clang-format off
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // Splits a space-separated list of column names.
    const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u' '); };
    QTest::newRow("BPe.BPe") << "BPe" << "BPe"
                             << cols("Id DataHoraEmissao DataHoraEmbarque Situacao TipoSubstituicao "
                                     "BPESubstituido_Id ChaveAcesso_Id Transacao_Id");
    QTest::newRow("BPe.Transacao") << "BPe" << "Transacao"
                                   << cols("Id Tipo Sucesso ChaveAcesso_Id Mensagem RetornoWebService");
    QTest::newRow("BPe.Evento") << "BPe" << "Evento"
                                << cols("Transacao_Id ChaveAcesso_Id DataHoraRegistro TipoEvento");
    QTest::newRow("BPe.ChaveAcesso") << "BPe" << "ChaveAcesso" << cols("Id CNPJ IBGEUF");
    QTest::newRow("BPe.UF") << "BPe" << "UF" << cols("Id CodigoIBGE Sigla PaisRegiao_Id");
    QTest::newRow("Pakto.MSGPA50") << "Pakto" << "MSGPA50" << cols("Id CodAgExt CodOrig CodDes");
    QTest::newRow("VendaItemBPe") << "bilhetagem" << "VendaItemBPe" << cols("ChaveAcesso MSGPA50_Id");
    QTest::newRow("Seccionamento") << "bilhetagem" << "Seccionamento"
                                   << cols("Id Codigo Nome Tipo Localidade_Id Pessoa_Id CEEM CEEMResponsavel");
    QTest::newRow("Localidade") << "bilhetagem" << "Localidade" << cols("Id Nome UF_Id");
    QTest::newRow("Pessoa") << "bilhetagem" << "Pessoa" << cols("Id");
    QTest::newRow("PaisRegiao") << "bilhetagem" << "PaisRegiao" << cols("Id Pais_Id");
    QTest::newRow("Pais") << "bilhetagem" << "Pais" << cols("Id Nome");
    QTest::newRow("bilhetagem.UF") << "bilhetagem" << "UF" << cols("Id CodigoIBGE Sigla PaisRegiao_Id");
    // clang-format on
}

void TestSandbox::tablesAndColumns()
{
    QFETCH(QString, schema);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    // Selecting the columns by name proves both that they exist and that this account may read them;
    // the default database answers for tables written without a schema.
    const QString from = schema == u"bilhetagem" ? table : schema + u'.' + table;
    QList<Row> rows;
    // LIMIT 1 together with the size check below also requires each table to hold at least one
    // row.
    QVERIFY2(db_.Exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(columns.join(u", "), from), &rows),
             qPrintable(db_.LastError()));
    QCOMPARE(rows.size(), 1);
}

void TestSandbox::schemaNamesIgnoreCase()
{
    // The row count of BPe.BPe must stay the same under three spellings of the schema and table
    // names.
    const qint64 n = Count(QStringLiteral("SELECT COUNT(*) FROM BPe.BPe"));
    QVERIFY(n > 0);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM BPE.BPe")), n);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM bpe.BPE")), n);
    // A column qualified with schema and table, as the event subqueries write it.
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
                 "WHERE (SELECT COUNT(*) FROM BPE.Transacao TransacaoEvento WHERE TransacaoEvento.Tipo = \"EVENTO\" "
                 "AND TransacaoEvento.ChaveAcesso_Id = BPE.Transacao.ChaveAcesso_Id) >= 0")),
             n);
    // With this setting, names are stored in lower case and compared without case, which is what
    // lets BPE and bpe above reach the same table.
    QCOMPARE(Count(QStringLiteral("SELECT @@lower_case_table_names")), 1);
    // Double quotes delimit strings, not names.
    QCOMPARE(Count(QStringLiteral("SELECT \"a\" = 'a'")), 1);
}

void TestSandbox::readOnlyAccount_data()
{
    // clang-format off
    QTest::addColumn<QString>("sql");
    // Each row would change data, a schema or a routine if the account allowed it.
    QTest::newRow("insert BPe") << "INSERT INTO BPe.BPe (ChaveAcesso_Id, DataHoraEmissao) VALUES (1, NOW())";
    QTest::newRow("update Transacao") << "UPDATE BPe.Transacao SET Sucesso = 0 WHERE Id = 1";
    QTest::newRow("delete Evento") << "DELETE FROM BPe.Evento";
    QTest::newRow("insert MSGPA50") << "INSERT INTO Pakto.MSGPA50 (CodAgExt, CodOrig, CodDes) VALUES ('1', '2', '3')";
    QTest::newRow("update Seccionamento") << "UPDATE Seccionamento SET Nome = 'X'";
    QTest::newRow("create table") << "CREATE TABLE bilhetagem.Intrusa (Id INT)";
    QTest::newRow("drop table") << "DROP TABLE BPe.UF";
    QTest::newRow("create schema") << "CREATE DATABASE tarpon_intrusa";
    QTest::newRow("replace function") << "DROP FUNCTION BPe.ChaveAcessoMontar";
    // clang-format on
}

void TestSandbox::readOnlyAccount()
{
    QFETCH(QString, sql);
    // The count of successful transactions is compared again after the refused statement, as a
    // check that the data did not change.
    const qint64 before = Count(QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE Sucesso = 1"));
    // Called without a row list; it must return false.
    QVERIFY2(!db_.Exec(sql), "the read-only account changed the database");
    // 1044 schema, 1142 table, 1370 routine: access denied.
    QVERIFY2(QList<unsigned>({1044, 1142, 1370}).contains(db_.LastErrno()), qPrintable(db_.LastError()));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE Sucesso = 1")), before);
}

void TestSandbox::accessKeys()
{
    // One row per ChaveAcesso: its parts padded to their widths, next to the key that the server
    // function builds.
    const QList<Row> rows = Rows(QStringLiteral(
        "SELECT Id, LPAD(IBGEUF, 2, '0'), AnoMes, LPAD(CNPJ, 14, '0'), LPAD(Serie, 3, '0'), LPAD(Numero, 9, '0'), "
        "LPAD(CodigoNumerico, 8, '0'), BPe.ChaveAcessoMontar(Id) FROM BPe.ChaveAcesso ORDER BY Id"));
    // At least 40 keys.
    QVERIFY(rows.size() >= 40);
    // Digits, but for letters of an alphanumeric CNPJ at positions 7 to 18.
    static const QRegularExpression shape(QStringLiteral("^\\d{6}[0-9A-Z]{12}\\d{26}$"));
    QSet<QString> seen;
    for (const Row &r : rows) {
        // A NULL key becomes an empty string, which fails the shape test.
        const QString key = r.at(7).value_or(QString());
        QVERIFY2(shape.match(key).hasMatch(), qPrintable(QStringLiteral("id %1: '%2'").arg(*r.at(0), key)));
        QVERIFY2(KeyCheckDigitOk(key), qPrintable(key));
        // The first 43 characters are the padded parts in order, plus two fixed pieces: "63" after
        // the CNPJ and "1" after the number. That gives 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43, so
        // AnoMes must be four characters; the 44th is the check digit tested above.
        const QString expected = *r.at(1) + *r.at(2) + *r.at(3) + QStringLiteral("63") + *r.at(4) + *r.at(5)
                                 + QStringLiteral("1") + *r.at(6);
        QCOMPARE(key.left(43), expected);
        // No two ids may build the same key.
        QVERIFY2(!seen.contains(key), qPrintable(key));
        seen.insert(key);
    }
    // A key whose CNPJ is stored without its leading zero still has 14 CNPJ digits.
    const QList<Row> short13 = Rows(
        QStringLiteral("SELECT CNPJ, BPe.ChaveAcessoMontar(Id) FROM BPe.ChaveAcesso WHERE LENGTH(CNPJ) = 13 LIMIT 1"));
    QCOMPARE(short13.size(), 1);
    // Characters 6 to 19 of the built key are the CNPJ, so a stored 13-character CNPJ must appear
    // there with one leading "0".
    QCOMPARE(short13.first().at(1)->mid(6, 14), QStringLiteral("0") + *short13.first().at(0));
    // An id with no row builds NULL rather than an empty or partial key.
    QVERIFY(!Rows(QStringLiteral("SELECT BPe.ChaveAcessoMontar(-1)")).first().at(0).has_value());
}

void TestSandbox::salesFindTheirTicket()
{
    // Each sale item names an existing key once, and the report's chain of joins reaches the states.
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM VendaItemBPe LEFT JOIN (SELECT BPe.ChaveAcessoMontar(ChaveAcesso_Id) "
                 "AS Chave FROM BPe.BPe) Chaves ON Chaves.Chave = VendaItemBPe.ChaveAcesso "
                 "WHERE Chaves.Chave IS NULL")),
             0);
    // No key appears in two sale items.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT ChaveAcesso) FROM VendaItemBPe")), 0);
    // Inner joins drop a sale whose ticket, trip record, section, locality or state row is
    // missing, and a section code shared by two rows would add rows. An equal count therefore
    // means every sale item reaches exactly one path.
    const qint64 reached = Count(
        QStringLiteral("SELECT COUNT(*) FROM BPe.BPe "
                       "JOIN VendaItemBPe ON VendaItemBPe.ChaveAcesso = BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) "
                       "JOIN Pakto.MSGPA50 Passagem ON Passagem.Id = VendaItemBPe.MSGPA50_Id "
                       "JOIN Seccionamento AS SeccOrigem ON SeccOrigem.Codigo = Passagem.CodOrig "
                       "JOIN Seccionamento AS SeccDestino ON SeccDestino.Codigo = Passagem.CodDes "
                       "JOIN Localidade AS LocalidadeOrigem ON LocalidadeOrigem.Id = SeccOrigem.Localidade_Id "
                       "JOIN Localidade AS LocalidadeDestino ON LocalidadeDestino.Id = SeccDestino.Localidade_Id "
                       "JOIN UF AS UFOrigem ON UFOrigem.Id = LocalidadeOrigem.UF_Id "
                       "JOIN UF AS UFDestino ON UFDestino.Id = LocalidadeDestino.UF_Id"));
    QCOMPARE(reached, Count(QStringLiteral("SELECT COUNT(*) FROM VendaItemBPe")));
    // The message names the same origin and destination as the sale.
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
                 "JOIN VendaItemBPe ON VendaItemBPe.ChaveAcesso = BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) "
                 "JOIN Pakto.MSGPA50 Passagem ON Passagem.Id = VendaItemBPe.MSGPA50_Id "
                 "WHERE Transacao.Mensagem IS NOT NULL AND (ExtractValue(Transacao.Mensagem, "
                 "\"/BPe/infBPe/infPassagem/cLocOrig\") <> Passagem.CodOrig OR ExtractValue(Transacao.Mensagem, "
                 "\"/BPe/infBPe/infPassagem/cLocDest\") <> Passagem.CodDes)")),
             0);
}

void TestSandbox::singleValueSubqueriesHold()
{
    // The export statements read a ticket's accepted message and accepted event with scalar
    // subqueries; a second accepted one would make the server refuse them.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM (SELECT ChaveAcesso_Id FROM BPe.Transacao WHERE Sucesso = 1 "
                                  "GROUP BY ChaveAcesso_Id, Tipo HAVING COUNT(*) > 1) x")),
             0);
    // Each key has at most one ticket row.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT ChaveAcesso_Id) FROM BPe.BPe")), 0);
    // The transaction a ticket points at must be a successful BPE transaction of the same key.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
                                  "WHERE Transacao.Tipo <> \"BPE\" OR Transacao.Sucesso <> 1 "
                                  "OR Transacao.ChaveAcesso_Id <> BPe.ChaveAcesso_Id")),
             0);
}

void TestSandbox::xmlPathsAnswer_data()
{
    // clang-format off
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pattern");
    // Each row pairs an XPath inside the ticket message with the form its value must take.
    QTest::newRow("emitter UF") << "/BPe/infBPe/emit/enderEmit/UF" << "^[A-Z]{2}$";
    QTest::newRow("series") << "/BPe/infBPe/ide/serie" << "^[1-9]\\d{0,2}$";
    QTest::newRow("number") << "/BPe/infBPe/ide/nBP" << "^[1-9]\\d{0,8}$";
    QTest::newRow("emission") << "/BPe/infBPe/ide/dhEmi" << "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[-+]\\d\\d:\\d\\d$";
    QTest::newRow("boarding") << "/BPe/infBPe/infPassagem/dhEmb" << "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[-+]\\d\\d:\\d\\d$";
    QTest::newRow("origin code") << "/BPe/infBPe/infPassagem/cLocOrig" << "^\\w{4}$";
    // Names need at least two characters and must start and end with a non-space.
    QTest::newRow("origin name") << "/BPe/infBPe/infPassagem/xLocOrig" << "^\\S.*\\S$";
    QTest::newRow("destination code") << "/BPe/infBPe/infPassagem/cLocDest" << "^\\w{4}$";
    QTest::newRow("destination name") << "/BPe/infBPe/infPassagem/xLocDest" << "^\\S.*\\S$";
    // The path reaches the SQL inside a double-quoted string, so the escaped quotes become the
    // XPath predicate tpComp="01". Only that component's vComp is selected.
    QTest::newRow("fare") << "/BPe/infBPe/infValorBPe/Comp[tpComp=\\\"01\\\"]/vComp" << "^\\d+\\.\\d\\d$";
    QTest::newRow("total") << "/BPe/infBPe/infValorBPe/vBP" << "^\\d+\\.\\d\\d$";
    QTest::newRow("discount") << "/BPe/infBPe/infValorBPe/vDesconto" << "^\\d+\\.\\d\\d$";
    QTest::newRow("paid") << "/BPe/infBPe/infValorBPe/vPgto" << "^\\d+\\.\\d\\d$";
    // ExtractValue joins several matches with spaces, so a single two-digit CST also means there
    // is exactly one CST element in the message.
    QTest::newRow("CST anywhere") << "//CST" << "^\\d\\d$";
    // clang-format on
}

void TestSandbox::xmlPathsAnswer()
{
    QFETCH(QString, path);
    QFETCH(QString, pattern);
    const QRegularExpression re(pattern);
    // Both schema spellings, as the statements use them.
    for (const QString &schema : {QStringLiteral("BPe"), QStringLiteral("BPE")}) {
        // kAuthorised holds the FROM and WHERE of accepted ticket messages. It starts and ends
        // with a space, so it fits between a select list and a following "AND". Replacing "BPe."
        // changes the schema, and also the qualifier of "BPe.Transacao_Id", which then reads
        // "BPE.Transacao_Id".
        QString from = QString::fromLatin1(kAuthorised);
        from.replace(QStringLiteral("BPe."), schema + u'.');
        // The select list keeps "BPe.Id"; only the FROM part is respelled.
        const QList<Row> rows = Rows(QStringLiteral("SELECT BPe.Id, CONVERT(ExtractValue(Transacao.Mensagem, \"%1\") "
                                                    "USING UTF8)%2AND Transacao.Mensagem IS NOT NULL")
                                         .arg(path, from));
        // At least 35 messages for each spelling.
        QVERIFY(rows.size() >= 35);
        for (const Row &r : rows) {
            // A NULL value is shown as "<NULL>", which matches none of the patterns.
            const QString value = r.at(1).value_or(QStringLiteral("<NULL>"));
            QVERIFY2(re.match(value).hasMatch(), qPrintable(QStringLiteral("BPe %1: '%2'").arg(*r.at(0), value)));
        }
    }
}

void TestSandbox::amountsAddUp()
{
    // The columns are: every Comp/vComp joined by spaces, vBP, vDesconto, vPgto, vBC, pICMS, vICMS
    // and CST. The "//" paths match at any depth.
    const QList<Row> rows = Rows(
        QStringLiteral("SELECT BPe.Id, ExtractValue(Mensagem, \"/BPe/infBPe/infValorBPe/Comp/vComp\"), "
                       "ExtractValue(Mensagem, \"/BPe/infBPe/infValorBPe/vBP\"), ExtractValue(Mensagem, "
                       "\"/BPe/infBPe/infValorBPe/vDesconto\"), "
                       "ExtractValue(Mensagem, \"/BPe/infBPe/infValorBPe/vPgto\"), ExtractValue(Mensagem, \"//vBC\"), "
                       "ExtractValue(Mensagem, \"//pICMS\"), ExtractValue(Mensagem, \"//vICMS\"), "
                       "ExtractValue(Mensagem, \"//CST\")")
        + QLatin1String(kAuthorised) + QStringLiteral("AND Mensagem IS NOT NULL"));
    QVERIFY(rows.size() >= 35);
    for (const Row &r : rows) {
        const QString id = *r.at(0);
        qint64 sum = 0;
        // The components must add up to the total: "30.00 12.50" gives 3000 + 1250 = 4250, which
        // vBP must equal as "42.50".
        for (const QString &comp : r.at(1)->split(u' ', Qt::SkipEmptyParts))
            sum += Cents(comp);
        const qint64 vbp = Cents(*r.at(2)), desconto = Cents(*r.at(3)), pgto = Cents(*r.at(4));
        QVERIFY2(vbp > 0 && sum == vbp, qPrintable(id));
        // vDesconto must be present and well formed, since an empty one gives -1. The amount paid
        // is the total minus the discount.
        QVERIFY2(desconto >= 0 && pgto == vbp - desconto, qPrintable(id));
        // With CST 40, both the base and the tax amount must be empty, and the tax checks below
        // are skipped.
        if (*r.at(8) == u"40") {
            QVERIFY2(r.at(5)->isEmpty() && r.at(7)->isEmpty(), qPrintable(id));
            continue;
        }
        const qint64 bc = Cents(*r.at(5)), aliq = Cents(*r.at(6)), icms = Cents(*r.at(7));
        QVERIFY2(bc > 0 && bc <= pgto && aliq > 0, qPrintable(id));
        // pICMS read through Cents is in hundredths of a percent, so tax = base × rate / 10000,
        // rounded half up. vBC 100.00 and pICMS 12.00 give (10000 × 1200 + 5000) / 10000 = 1200,
        // that is 12.00. vBC 0.05 and pICMS 17.00 give (5 × 1700 + 5000) / 10000 = 1.
        QVERIFY2(icms == (bc * aliq + 5000) / 10000, qPrintable(id));
    }
}

namespace {

// The children of each group, in the order the published schema of the ticket sets them;
// "+" may repeat, "?" may be absent.
const QStringList kBPe{"infBPe", "infBPeSupl", "Signature"};
// A "?" step matches at most once, so a message with no infBPeSub passes and one with two
// infBPeSub is reported.
const QStringList kInfBPe{"ide",         "emit", "comp?", "agencia?", "infBPeSub?", "infPassagem", "infViagem+",
                          "infValorBPe", "imp",  "pag+",  "autXML?",  "infAdic?",   "infRespTec?"};
const QStringList kIde{"cUF",     "tpAmb", "mod",     "serie",   "nBP",   "cBP",     "cDV",
                       "modal",   "dhEmi", "tpEmis",  "verProc", "tpBPe", "indPres", "UFIni",
                       "cMunIni", "UFFim", "cMunFim", "dhCont?", "xJust?"};

// Whether `names` follows `order`; the first misplaced name otherwise.
QString OutOfOrder(const QStringList &names, const QStringList &order)
{
    // i walks the child names while the loop walks the order list once.
    qsizetype i = 0;
    for (const QString &step : order) {
        // The suffix is dropped to get the element name.
        const QString name = step.endsWith(u'?') || step.endsWith(u'+') ? step.chopped(1) : step;
        const bool required = !step.endsWith(u'?');
        const bool repeats = step.endsWith(u'+');
        // A match consumes the name, and a "+" step then consumes every further copy of it.
        if (i < names.size() && names.at(i) == name) {
            ++i;
            while (repeats && i < names.size() && names.at(i) == name)
                ++i;
        } else if (required) {
            return QStringLiteral("%1 where %2 belongs").arg(names.value(i, QStringLiteral("end")), name);
        }
    }
    // Children still left once every step has passed, such as a second infRespTec, are reported by
    // the first of them as "… after the last".
    return i == names.size() ? QString() : QStringLiteral("%1 after the last").arg(names.at(i));
}

} // namespace

void TestSandbox::ticketMessagesInTheSchemaOrder()
{
    // Every ticket message, refused tries and keys never authorised too: whole documents, the
    // check digit of the key in ide, and only the payment kinds the version-1.00 list holds.
    const QList<Row> rows = Rows(QStringLiteral(
        "SELECT Id, Mensagem FROM BPe.Transacao WHERE Tipo = \"BPE\" AND Mensagem IS NOT NULL ORDER BY Id"));
    // At least 300 ticket messages, refused ones included.
    QVERIFY(rows.size() >= 300);
    const QStringList kinds{"01", "02", "03", "04", "05", "06", "99"};
    for (const Row &r : rows) {
        QXmlStreamReader xml(*r.at(1));
        // path is the stack of open elements. The children of the root, of infBPe and of ide are
        // collected by name.
        QStringList path, bpe, infBPe, ide, pagamentos;
        QString key, cdv;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QString name = xml.name().toString();
                const QString parent = path.value(path.size() - 1);
                // Depth 1 means the parent is the root element, whose own name is not checked.
                if (path.size() == 1)
                    bpe << name;
                else if (parent == u"infBPe")
                    infBPe << name;
                else if (parent == u"ide")
                    ide << name;
                // The key is the infBPe Id attribute without its first three characters.
                if (name == u"infBPe")
                    key = xml.attributes().value(QStringLiteral("Id")).toString().mid(3);
                else if (name == u"cDV")
                    cdv = xml.readElementText();
                else if (name == u"tPag")
                    pagamentos << xml.readElementText();
                // After readElementText the element is already closed; pushing it would leave an
                // entry that no end tag removes.
                if (xml.isStartElement())
                    path << name;
            } else if (token == QXmlStreamReader::EndElement) {
                path.removeLast();
            }
        }
        const QString where = QStringLiteral("Transacao %1: ").arg(*r.at(0));
        // A malformed or truncated document sets the reader's error.
        QVERIFY2(!xml.hasError(), qPrintable(where + xml.errorString()));
        const std::pair<QStringList, QStringList> groups[] = {{bpe, kBPe}, {infBPe, kInfBPe}, {ide, kIde}};
        for (const auto &[names, order] : groups) {
            const QString fault = OutOfOrder(names, order);
            QVERIFY2(fault.isEmpty(), qPrintable(where + fault));
        }
        // The key taken from the attribute must be 44 characters long and end in the cDV value.
        QCOMPARE(key.size(), 44);
        QCOMPARE(cdv, key.right(1));
        // Every tPag value must be one of `kinds`.
        for (const QString &kind : pagamentos)
            QVERIFY2(kinds.contains(kind), qPrintable(where + kind));
    }
}

void TestSandbox::replacementsNameTheReplacedKey()
{
    // The columns are: the key in infBPeSub/chBPe, the replaced ticket's built key, its situation,
    // the replacement type and tpBPe. The join to Original keeps only replacement tickets.
    const QList<Row> rows = Rows(QStringLiteral(
        "SELECT BPe.Id, CONVERT(ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/infBPeSub/chBPe\") USING UTF8), "
        "BPe.ChaveAcessoMontar(Original.ChaveAcesso_Id), Original.Situacao, BPe.TipoSubstituicao, "
        "ExtractValue(Transacao.Mensagem, \"/BPe/infBPe/ide/tpBPe\") "
        "FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
        "JOIN BPe.BPe Original ON Original.Id = BPe.BPESubstituido_Id"));
    // At least 8 replacements.
    QVERIFY(rows.size() >= 8);
    for (const Row &r : rows) {
        QCOMPARE(*r.at(1), *r.at(2));
        QCOMPARE(*r.at(3), QStringLiteral("SUBSTITUIDO"));
        QVERIFY2(r.at(4).has_value(), qPrintable(*r.at(0)));
        QCOMPARE(*r.at(5), QStringLiteral("3"));
    }
    // Every replaced ticket has its replacement, and only replacements carry a replacement type.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM BPe.BPe WHERE Situacao = \"SUBSTITUIDO\" AND NOT EXISTS "
                                  "(SELECT 1 FROM BPe.BPe Substituto WHERE Substituto.BPESubstituido_Id = BPe.Id)")),
             0);
    // TipoSubstituicao and BPESubstituido_Id must be NULL together or set together.
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM BPe.BPe WHERE (TipoSubstituicao IS NULL) <> (BPESubstituido_Id IS NULL)")),
             0);
    // No accepted ticket that replaces nothing may name a replaced key in its message.
    QCOMPARE(
        Count(
            QStringLiteral("SELECT COUNT(*)") + QLatin1String(kAuthorised)
            + QStringLiteral(
                "AND BPe.BPESubstituido_Id IS NULL AND ExtractValue(Mensagem, \"/BPe/infBPe/infBPeSub/chBPe\") <> ''")),
        0);
}

void TestSandbox::eventsBelongToTheirTicket()
{
    // An event row points at its accepted EVENTO transaction of the same key, whose message names
    // the ticket's key, and the ticket's situation follows from the event.
    const QList<Row> rows = Rows(QStringLiteral(
        "SELECT Evento.TipoEvento, BPe.Situacao, Transacao.Tipo, Transacao.Sucesso, "
        "ExtractValue(Transacao.Mensagem, \"/eventoBPe/infEvento/chBPe\"), BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id), "
        "ExtractValue(Transacao.Mensagem, \"/eventoBPe/infEvento/tpEvento\"), "
        "ExtractValue(Transacao.RetornoWebService, \"/retEventoBPe/infEvento/cStat\") "
        "FROM BPe.Evento JOIN BPe.Transacao ON Transacao.Id = Evento.Transacao_Id "
        "JOIN BPe.BPe ON BPe.ChaveAcesso_Id = Evento.ChaveAcesso_Id "
        "WHERE Transacao.ChaveAcesso_Id = Evento.ChaveAcesso_Id"));
    // The inner joins need each event's transaction and a ticket of the same key. A count equal to
    // the Evento rows means no event row falls out.
    QCOMPARE(qint64(rows.size()), Count(QStringLiteral("SELECT COUNT(*) FROM BPe.Evento")));
    // Maps each event type to the ticket situation it leaves and to the tpEvento code its message
    // carries.
    const QHash<QString, QPair<QString, QString>> kinds{
        {QStringLiteral("CANCELAMENTO"), {QStringLiteral("CANCELADO"), QStringLiteral("110111")}},
        {QStringLiteral("NAO_EMBARQUE"), {QStringLiteral("NAO_EMBARQUE"), QStringLiteral("110115")}},
        {QStringLiteral("ALTERACAO_POLTRONA"), {QStringLiteral("ALTERACAO_POLTRONA"), QStringLiteral("110116")}}};
    for (const Row &r : rows) {
        // An unknown type fails here, before the lookups below.
        QVERIFY2(kinds.contains(*r.at(0)), qPrintable(*r.at(0)));
        QCOMPARE(*r.at(1), kinds[*r.at(0)].first);
        QCOMPARE(*r.at(2), QStringLiteral("EVENTO"));
        // The C API returns every value as text, so Sucesso compares as "1".
        QCOMPARE(*r.at(3), QStringLiteral("1"));
        QCOMPARE(*r.at(4), *r.at(5));
        QCOMPARE(*r.at(6), kinds[*r.at(0)].second);
        // Every event answer must carry cStat 135.
        QCOMPARE(*r.at(7), QStringLiteral("135"));
    }
    // The web service's answer to each accepted ticket names its key.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*)") + QLatin1String(kAuthorised)
                   + QStringLiteral("AND RetornoWebService IS NOT NULL AND ExtractValue(RetornoWebService, "
                                    "\"/retBPe/protBPe/infProt/chBPe\") <> BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id)")),
             0);
}

void TestSandbox::accentsSurvive()
{
    // Distinct origin names of the accepted messages, converted to UTF-8 for the connection.
    const QList<Row> rows = Rows(
        QStringLiteral(
            "SELECT DISTINCT CONVERT(ExtractValue(Mensagem, \"/BPe/infBPe/infPassagem/xLocOrig\") USING UTF8)")
        + QLatin1String(kAuthorised));
    QStringList names;
    for (const Row &r : rows)
        names << r.at(0).value_or(QString());
    // Passes only if the stored accents arrive as the same UTF-8 text that the test source holds.
    QVERIFY2(names.contains(QStringLiteral("SÃO PAULO")), qPrintable(names.join(u", ")));
    QVERIFY2(names.contains(QStringLiteral("GOIÂNIA")), qPrintable(names.join(u", ")));
    // The message's name is the locality's, byte for byte.
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM Localidade WHERE Nome IN (\"SÃO PAULO\", \"GOIÂNIA\", \"PINGO D'ÁGUA\")")),
             3);
}

void TestSandbox::defaultDataCoversTheCases_data()
{
    // clang-format off
    QTest::addColumn<QString>("sql");
    // Compares year and month. QString::arg fills only %1 and %2, leaving %Y and %m for
    // DATE_FORMAT.
    const QString sameMonth = QStringLiteral("DATE_FORMAT(%1, '%Y%m') = DATE_FORMAT(%2, '%Y%m')");
    // One row per ticket situation.
    for (const char *s : {"AUTORIZADO", "SUBSTITUIDO", "NAO_EMBARQUE", "ALTERACAO_POLTRONA", "CANCELADO"})
        QTest::newRow(s) << QStringLiteral("SELECT COUNT(*) FROM BPe.BPe WHERE Situacao = \"%1\"").arg(QLatin1String(s));
    // Joins each replacement to the ticket it replaces; each row's condition is appended after
    // WHERE.
    const QString replacement = QStringLiteral(
        "SELECT COUNT(*) FROM BPe.BPe JOIN BPe.BPe Original ON Original.Id = BPe.BPESubstituido_Id WHERE ");
    QTest::newRow("replacement within the month")
        << replacement + sameMonth.arg(QStringLiteral("Original.DataHoraEmissao"), QStringLiteral("BPe.DataHoraEmissao"));
    // PERIOD_DIFF of two yyyymm values counts months, so 1 means the next calendar month, December
    // to January included.
    QTest::newRow("replacement in the next month")
        << replacement + QStringLiteral("PERIOD_DIFF(DATE_FORMAT(BPe.DataHoraEmissao, '%Y%m'), "
                                        "DATE_FORMAT(Original.DataHoraEmissao, '%Y%m')) = 1");
    // An earlier year but the same month.
    QTest::newRow("replacement a year later")
        << replacement + QStringLiteral("YEAR(Original.DataHoraEmissao) < YEAR(BPe.DataHoraEmissao) "
                                        "AND MONTH(Original.DataHoraEmissao) = MONTH(BPe.DataHoraEmissao)");
    // The replaced ticket itself replaces another one.
    QTest::newRow("replacement chain")
        << replacement + QStringLiteral("Original.BPESubstituido_Id IS NOT NULL");
    QTest::newRow("replacement not authorised") << replacement + QStringLiteral("BPe.Situacao <> \"AUTORIZADO\"");
    // The replaced ticket's transaction has no message.
    QTest::newRow("replaced message missing") << replacement + QStringLiteral(
        "(SELECT Mensagem FROM BPe.Transacao WHERE Transacao.Id = Original.Transacao_Id) IS NULL");
    // Joins each event to its ticket.
    const QString event = QStringLiteral(
        "SELECT COUNT(*) FROM BPe.Evento JOIN BPe.BPe ON BPe.ChaveAcesso_Id = Evento.ChaveAcesso_Id WHERE ");
    QTest::newRow("cancelled within the month")
        << event + QStringLiteral("TipoEvento = \"CANCELAMENTO\" AND ")
               + sameMonth.arg(QStringLiteral("Evento.DataHoraRegistro"), QStringLiteral("BPe.DataHoraEmissao"));
    QTest::newRow("cancelled in the next month")
        << event + QStringLiteral("TipoEvento = \"CANCELAMENTO\" AND PERIOD_DIFF(DATE_FORMAT(DataHoraRegistro, '%Y%m'), "
                                  "DATE_FORMAT(DataHoraEmissao, '%Y%m')) = 1");
    QTest::newRow("cancelled a year later")
        << event + QStringLiteral("TipoEvento = \"CANCELAMENTO\" AND YEAR(DataHoraEmissao) < YEAR(DataHoraRegistro) "
                                  "AND MONTH(DataHoraEmissao) = MONTH(DataHoraRegistro)");
    QTest::newRow("no-boarding registered next month")
        << event + QStringLiteral("TipoEvento = \"NAO_EMBARQUE\" AND MONTH(DataHoraRegistro) <> MONTH(DataHoraEmbarque)");
    // Refused ticket messages for keys that do have a ticket.
    QTest::newRow("rejected ticket message") << QStringLiteral(
        "SELECT COUNT(*) FROM BPe.Transacao JOIN BPe.BPe ON BPe.ChaveAcesso_Id = Transacao.ChaveAcesso_Id "
        "WHERE Tipo = \"BPE\" AND Sucesso = 0");
    // Refused transactions for a key with no ticket at all.
    QTest::newRow("key never authorised") << QStringLiteral(
        "SELECT COUNT(*) FROM BPe.Transacao WHERE Sucesso = 0 AND NOT EXISTS "
        "(SELECT 1 FROM BPe.BPe WHERE BPe.ChaveAcesso_Id = Transacao.ChaveAcesso_Id)");
    QTest::newRow("rejected event") << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE Tipo = \"EVENTO\" AND Sucesso = 0");
    QTest::newRow("message NULL") << QStringLiteral("SELECT COUNT(*)") + QLatin1String(kAuthorised)
                                         + QStringLiteral("AND Mensagem IS NULL");
    QTest::newRow("answer NULL") << QStringLiteral("SELECT COUNT(*)") + QLatin1String(kAuthorised)
                                        + QStringLiteral("AND RetornoWebService IS NULL");
    // INSTR gives a position, or 0 when the text is absent, so it serves as the truth value. A
    // NULL message counts in none of these four rows.
    QTest::newRow("CR LF lines") << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE INSTR(Mensagem, CONCAT(CHAR(13), CHAR(10)))");
    QTest::newRow("LF lines") << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE INSTR(Mensagem, CHAR(10)) AND NOT INSTR(Mensagem, CHAR(13))");
    QTest::newRow("CR lines") << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE INSTR(Mensagem, CHAR(13)) AND NOT INSTR(Mensagem, CHAR(10))");
    QTest::newRow("one line") << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE NOT INSTR(Mensagem, CHAR(10)) AND NOT INSTR(Mensagem, CHAR(13))");
    QTest::newRow("CNPJ of 13 digits") << QStringLiteral("SELECT COUNT(*) FROM BPe.ChaveAcesso WHERE LENGTH(CNPJ) = 13");
    // CAST AS BINARY makes REGEXP compare bytes, so [A-Z] needs capital letters. The ticket also
    // needs an event, and its built key must hold the CNPJ right after the first six characters.
    QTest::newRow("alphanumeric CNPJ") << QStringLiteral(
        "SELECT COUNT(*) FROM BPe.BPe JOIN BPe.ChaveAcesso ON ChaveAcesso.Id = BPe.ChaveAcesso_Id "
        "WHERE CAST(ChaveAcesso.CNPJ AS BINARY) REGEXP '^[0-9A-Z]{12}[0-9]{2}$' "
        "AND CAST(ChaveAcesso.CNPJ AS BINARY) REGEXP '[A-Z]' "
        "AND EXISTS (SELECT 1 FROM BPe.Evento WHERE Evento.ChaveAcesso_Id = BPe.ChaveAcesso_Id) "
        "AND BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id) LIKE CONCAT('______', ChaveAcesso.CNPJ, '%')");
    // A CNPJ whose keys carry more than one IBGEUF.
    QTest::newRow("CNPJ in two states") << QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT CNPJ FROM BPe.ChaveAcesso GROUP BY CNPJ HAVING COUNT(DISTINCT IBGEUF) > 1) x");
    QTest::newRow("trip inside RO") << QStringLiteral(
        "SELECT COUNT(*) FROM Pakto.MSGPA50 Passagem "
        "JOIN Seccionamento SO ON SO.Codigo = Passagem.CodOrig JOIN Localidade LO ON LO.Id = SO.Localidade_Id "
        "JOIN UF UO ON UO.Id = LO.UF_Id JOIN Seccionamento SD ON SD.Codigo = Passagem.CodDes "
        "JOIN Localidade LD ON LD.Id = SD.Localidade_Id JOIN UF UD ON UD.Id = LD.UF_Id "
        "WHERE UO.Sigla = \"RO\" AND UD.Sigla = \"RO\"");
    // A ticket whose built key no sale item names.
    QTest::newRow("ticket without sale") << QStringLiteral(
        "SELECT COUNT(*) FROM BPe.BPe WHERE NOT EXISTS (SELECT 1 FROM VendaItemBPe "
        "WHERE VendaItemBPe.ChaveAcesso = BPe.ChaveAcessoMontar(BPe.ChaveAcesso_Id))");
    // A sale by an agency code that no section has.
    QTest::newRow("sale by an unregistered agency") << QStringLiteral(
        "SELECT COUNT(*) FROM Pakto.MSGPA50 WHERE CodAgExt NOT IN (SELECT Codigo FROM Seccionamento)");
    QTest::newRow("section without locality") << QStringLiteral("SELECT COUNT(*) FROM Seccionamento WHERE Localidade_Id IS NULL");
    QTest::newRow("locality without state") << QStringLiteral("SELECT COUNT(*) FROM Localidade WHERE UF_Id IS NULL");
    // Any transaction whose message has a tpDesconto.
    QTest::newRow("discount") << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE ExtractValue(Mensagem, "
                                                "\"/BPe/infBPe/infValorBPe/tpDesconto\") <> ''");
    // One row per CST value.
    for (const char *cst : {"00", "20", "40"})
        QTest::newRow(qPrintable(QStringLiteral("CST %1").arg(QLatin1String(cst))))
            << QStringLiteral("SELECT COUNT(*) FROM BPe.Transacao WHERE Tipo = \"BPE\" AND ExtractValue(Mensagem, \"//CST\") = \"%1\"")
                   .arg(QLatin1String(cst));
    // clang-format on
}

void TestSandbox::defaultDataCoversTheCases()
{
    QFETCH(QString, sql);
    // Each row needs at least one match; a NULL count reads as -1 and fails as well.
    QVERIFY2(Count(sql) > 0, qPrintable(sql));
}

// Runs the class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSandbox)
#include "test_sandbox.moc"
