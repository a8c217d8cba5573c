/*
 * Tests a find search that turns a table, its joins, a filter and a list of fields into a SELECT
 * statement, and turns the user's text into typed, named parameters for one chosen field. The
 * buildSql, prepare, conversionError, checkProperties, settings and valueViews slots use no
 * database. The rows and missingPlaces slots run real queries against rows that initTestCase seeds
 * and cleanupTestCase removes, and they do so only when the environment reports admin access.
 * Sections and kSectionsSelect fix one search's description and the exact statement it yields, and
 * the prepare rows extend that statement with their WHERE and ORDER BY parts.
 */
#include "LookupFixture.h"
#include "lookup/KvZFindSearch.h"

#include "db/KvZQuery.h"
#include "util/Exceptions.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// Registering both enums lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(TKvZFindComp)
Q_DECLARE_METATYPE(TKvFieldType)

// The statement a search builds, the values it binds, and what the database gives back for them.
class TestFindSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void buildSql_data();
    void buildSql();
    void prepare_data();
    void prepare();
    void conversionError_data();
    void conversionError();
    void checkProperties();
    void rows_data();
    void rows();
    void missingPlaces();
    void settings();
    void valueViews_data();
    void valueViews();

private:
    // Set once in initTestCase and read by cleanupTestCase and by every TARPON_NEED_DB guard, so
    // database work only happens when the environment reported admin access.
    bool m_db = false;
};

namespace {

// The origin is the SQL expression selected for the field, and the type picks how Prepare converts
// the user's text; it defaults to text.
TKvZFindField Field(const QString &name, const QString &origin, TKvFieldType type = TKvFieldType::ftString)
{
    TKvZFindField f;
    f.FieldName = name;
    f.Origin = origin;
    f.DataType = type;
    return f;
}

// The section search's description.
TKvZFindSearch Sections(const QString &filter = QString())
{
    TKvZFindSearch s;
    s.TableName = QStringLiteral("Seccionamento");
    s.Joins << QStringLiteral("LEFT JOIN Pessoa Empresa ON Empresa.Id = Seccionamento.Pessoa_Id "
                              "LEFT JOIN Localidade ON Localidade.Id = Seccionamento.Localidade_Id "
                              "LEFT JOIN UF ON UF.Id = Localidade.UF_Id "
                              "LEFT JOIN PaisRegiao ON PaisRegiao.Id = UF.PaisRegiao_Id "
                              "LEFT JOIN Pais ON Pais.Id = PaisRegiao.Pais_Id");
    s.Filter = filter;
    // Field indexes used by the tests are 1 for Codigo, 2 for Nome and 8 for CEEM, which is an
    // integer and so binds a converted number.
    s.Fields = {Field("Id", "Seccionamento.Id", TKvFieldType::ftInteger),
                Field("Codigo", "Seccionamento.Codigo"),
                Field("Nome", "Seccionamento.Nome"),
                Field("Tipo", "Seccionamento.Tipo"),
                Field("Localidade_Nome", "Localidade.Nome"),
                Field("UF", "UF.Sigla"),
                Field("Pais", "Pais.Nome"),
                Field("CEEMResponsavel", "Seccionamento.CEEMResponsavel", TKvFieldType::ftInteger),
                Field("CEEM", "Seccionamento.CEEM", TKvFieldType::ftInteger)};
    return s;
}

// This is exactly what BuildSQL gives for Sections() with no filter and no condition. The joins
// end in a newline, and the prepare rows append " WHERE  ..." with two blanks because the filter
// slot is empty.
const QString kSectionsSelect = QStringLiteral(
    "SELECT Seccionamento.Id, Seccionamento.Codigo, Seccionamento.Nome, Seccionamento.Tipo, "
    "Localidade.Nome AS Localidade_Nome, UF.Sigla AS UF, Pais.Nome AS Pais, Seccionamento.CEEMResponsavel, "
    "Seccionamento.CEEM FROM Seccionamento LEFT JOIN Pessoa Empresa ON Empresa.Id = Seccionamento.Pessoa_Id "
    "LEFT JOIN Localidade ON Localidade.Id = Seccionamento.Localidade_Id LEFT JOIN UF ON UF.Id = Localidade.UF_Id "
    "LEFT JOIN PaisRegiao ON PaisRegiao.Id = UF.PaisRegiao_Id LEFT JOIN Pais ON Pais.Id = PaisRegiao.Pais_Id\n");

} // namespace

void TestFindSearch::initTestCase()
{
    // Must run before any conversion. conversionError and valueViews rely on this locale: "1,5"
    // parses as 1.5, "1.5" is rejected, and dates read day first.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Seeding and, in cleanupTestCase, removing happen only with admin access, so the two stay
    // paired.
    m_db = testdb::Env().adminOk;
    if (m_db)
        lookupdb::Insert();
}

void TestFindSearch::cleanupTestCase()
{
    if (m_db)
        lookupdb::Remove();
}

void TestFindSearch::buildSql_data()
{
    // clang-format off
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("joins");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("sql");

    // Fields: T.A (no alias), T.B AS X (alias), C (no table), D (no origin: selected by its name).
    QTest::newRow("bare") << "T" << "" << "" << "" << "" << ""
                          << "SELECT T.A, T.B AS X, C, D FROM T";
    // With an empty filter the filter slot still leaves its blank, so the WHERE is followed by two
    // spaces.
    QTest::newRow("condition without filter: two blanks")
        << "T" << "" << "" << "T.A LIKE :p0" << "" << "T.A"
        << "SELECT T.A, T.B AS X, C, D FROM T WHERE  T.A LIKE :p0 ORDER BY T.A";
    QTest::newRow("filter only") << "T" << "" << "T.A > 0" << "" << "" << ""
                                 << "SELECT T.A, T.B AS X, C, D FROM T WHERE T.A > 0";
    // Filter and condition are joined with AND, the filter first.
    QTest::newRow("filter and condition")
        << "T" << "" << "T.A > 0" << "C = :p0" << "" << "C"
        << "SELECT T.A, T.B AS X, C, D FROM T WHERE T.A > 0 AND C = :p0 ORDER BY C";
    // Each join keeps its newline, and a final newline follows the last one, before " GROUP BY".
    QTest::newRow("joins, group and order")
        << "T" << "JOIN U ON U.Id = T.U_Id\nJOIN V ON V.Id = U.V_Id" << "" << "" << "T.A" << "C"
        << "SELECT T.A, T.B AS X, C, D FROM T JOIN U ON U.Id = T.U_Id\nJOIN V ON V.Id = U.V_Id\n GROUP BY T.A ORDER BY C";
    // clang-format on
}

void TestFindSearch::buildSql()
{
    QFETCH(QString, table);
    QFETCH(QString, joins);
    QFETCH(QString, filter);
    QFETCH(QString, condition);
    QFETCH(QString, group);
    QFETCH(QString, order);
    QFETCH(QString, sql);
    TKvZFindSearch s;
    s.TableName = table;
    // Splitting an empty QString would give one empty element, so an empty column means no joins
    // at all.
    if (!joins.isEmpty())
        s.Joins = joins.split(u'\n');
    s.Filter = filter;
    // A keeps "T.A" unaliased because its column part equals the field name, X gets "T.B AS X", C
    // is a bare origin, and D, with no origin, is selected by its name.
    s.Fields = {Field("A", "T.A"), Field("X", "T.B"), Field("C", "C"), Field("D", "")};
    // The arguments come in the order condition, order, group, although the SQL puts GROUP BY
    // before ORDER BY.
    QCOMPARE(s.BuildSQL(condition, order, group), sql);
}

void TestFindSearch::prepare_data()
{
    // clang-format off
    QTest::addColumn<int>("field");
    QTest::addColumn<TKvZFindComp>("comp");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("bound");

    const QString nome = kSectionsSelect + QStringLiteral(" WHERE  Seccionamento.Nome");
    // Starting with binds the text plus a trailing "%".
    QTest::newRow("starting with: the example statement")
        << 2 << TKvZFindComp::fcStartingWith << "RODO"
        << nome + " LIKE :p0 ORDER BY Seccionamento.Nome" << QVariantList{"RODO%"};
    QTest::newRow("containing") << 2 << TKvZFindComp::fcContaining << "VIA"
                                << nome + " LIKE :p0 ORDER BY Seccionamento.Nome" << QVariantList{"%VIA%"};
    // Leading, trailing and repeated blanks are dropped. Each word gets its own parameter, p0, p1
    // and so on, and the LIKE tests are joined with AND.
    QTest::newRow("words split at runs of blanks")
        << 2 << TKvZFindComp::fcContainingWords << " SAO  PAULO "
        << nome + " LIKE :p0 AND Seccionamento.Nome LIKE :p1 ORDER BY Seccionamento.Nome"
        << QVariantList{"%SAO%", "%PAULO%"};
    QTest::newRow("equal text") << 1 << TKvZFindComp::fcEqual << "0001"
                                << kSectionsSelect + " WHERE  Seccionamento.Codigo = :p0 ORDER BY Seccionamento.Codigo"
                                << QVariantList{"0001"};
    // On an integer field the text is converted before binding, so "007" binds qint64 7 rather
    // than the string.
    QTest::newRow("equal integer 007 binds 7")
        << 8 << TKvZFindComp::fcEqual << "007"
        << kSectionsSelect + " WHERE  Seccionamento.CEEM = :p0 ORDER BY Seccionamento.CEEM" << QVariantList{qint64(7)};
    // Empty text adds no WHERE and binds nothing, but the result is still ordered by the chosen
    // field.
    QTest::newRow("empty value: no condition")
        << 2 << TKvZFindComp::fcContaining << "" << kSectionsSelect + " ORDER BY Seccionamento.Nome" << QVariantList{};
    // Percent, underscore and backslash are each escaped with a backslash before the trailing "%"
    // is added. The quote stays as it is, since it travels in a bound value: 1%_\' becomes
    // 1\%\_\\'%.
    QTest::newRow("wildcards and backslash match themselves")
        << 2 << TKvZFindComp::fcStartingWith << "1%_\\'"
        << nome + " LIKE :p0 ORDER BY Seccionamento.Nome" << QVariantList{"1\\%\\_\\\\'%"};
    // clang-format on
}

void TestFindSearch::prepare()
{
    QFETCH(int, field);
    QFETCH(TKvZFindComp, comp);
    QFETCH(QString, text);
    QFETCH(QString, sql);
    QFETCH(QVariantList, bound);
    TKvQuery q;
    // Sections() has no filter, so any WHERE comes only from the condition Prepare builds; Prepare
    // writes both the statement and the parameters into q.
    Sections().Prepare(q, field, comp, text);
    QCOMPARE(q.SQL(), sql);
    QCOMPARE(q.ParamCount(), bound.size());
    // Parameters are checked by position as well as by value, with names p0, p1 and so on in
    // order.
    for (int i = 0; i < q.ParamCount(); ++i) {
        QCOMPARE(q.Params(i).Name(), QStringLiteral("p%1").arg(i));
        QCOMPARE(q.Params(i).Value(), bound[i]);
    }
}

void TestFindSearch::conversionError_data()
{
    // clang-format off
    QTest::addColumn<TKvFieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("bound"); // when it converts

    // "<no error>" is what testdb::ErrorOf gives when the call throws nothing.
    QTest::newRow("integer") << TKvFieldType::ftInteger << "7a" << "'7a' is not a valid integer value" << QVariant();
    QTest::newRow("float, locale comma") << TKvFieldType::ftFloat << "1,5" << "<no error>" << QVariant(1.5);
    // Currency goes through the same number parsing as float, so under the Brazilian locale the
    // dot is rejected with the floating point message.
    QTest::newRow("float, dot") << TKvFieldType::ftCurrency << "1.5" << "'1.5' is not a valid floating point value" << QVariant();
    QTest::newRow("date") << TKvFieldType::ftDate << "05/03/2025" << "<no error>" << QVariant(QDate(2025, 3, 5));
    // 31/02 is rejected outright instead of rolling over into March.
    QTest::newRow("bad date") << TKvFieldType::ftDate << "31/02/2025" << "'31/02/2025' is not a valid date" << QVariant();
    QTest::newRow("date-time") << TKvFieldType::ftDateTime << "05/03/2025 10:20"
                               << "<no error>" << QVariant(QDateTime(QDate(2025, 3, 5), QTime(10, 20)));
    QTest::newRow("bad date-time") << TKvFieldType::ftDateTime << "ontem" << "'ontem' is not a valid date and time" << QVariant();
    // clang-format on
}

void TestFindSearch::conversionError()
{
    QFETCH(TKvFieldType, type);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QVariant, bound);
    TKvZFindSearch s;
    s.TableName = QStringLiteral("T");
    s.Fields = {Field("A", "T.A", type)};
    TKvQuery q;
    // The statement is preset so that a failed conversion can be seen: Prepare throws before it
    // rewrites the SQL.
    q.SQL() = QStringLiteral("SELECT 1");
    QCOMPARE(testdb::ErrorOf([&] { s.Prepare(q, 0, TKvZFindComp::fcEqual, text); }), message);
    if (bound.isValid())
        QCOMPARE(q.ParamByName(QStringLiteral("p0")).Value(), bound);
    else
        QCOMPARE(q.SQL(), QStringLiteral("SELECT 1")); // the search is not run
}

void TestFindSearch::checkProperties()
{
    TKvZFindSearch s;
    // The flag tells CheckProperties whether a connection is present; the checks below show the
    // order in which it reports what is missing.
    const auto error = [&](bool connection) { return testdb::ErrorOf([&] { s.CheckProperties(connection); }); };
    QCOMPARE(error(false), QStringLiteral("Propriedade não configurada: 'Connection'"));
    QCOMPARE(error(true), QStringLiteral("Propriedade não configurada: 'TableName'"));
    s.TableName = QStringLiteral("T");
    QCOMPARE(error(true), QStringLiteral("Propriedade não configurada: 'Fields'"));
    // The second field has an empty name, so the FieldName check fails even though the first field
    // is complete.
    s.Fields = {Field("A", "T.A"), Field("", "T.B")};
    QCOMPARE(error(true), QStringLiteral("Propriedade não configurada: 'FieldName'"));
    s.Fields[1] = Field("B", "T.B", TKvFieldType::ftBlob);
    s.Fields[1].DisplayLabel = QStringLiteral("Foto");
    // The unsupported-type message names the field by its display label, not by its field name.
    QCOMPARE(error(true), QStringLiteral("O campo 'Foto' é de um tipo não suportado"));
    s.Fields[1].DataType = TKvFieldType::ftBCD;
    // BCD passes the type check where blob does not.
    QCOMPARE(error(true), QStringLiteral("<no error>"));
}

void TestFindSearch::rows_data()
{
    // clang-format off
    QTest::addColumn<int>("field");
    QTest::addColumn<TKvZFindComp>("comp");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");

    // Empty text returns every row the Z filter admits, ordered by Codigo, the chosen field 1.
    QTest::newRow("empty value: every row of the filter, by the field")
        << 1 << TKvZFindComp::fcContaining << "" << QStringList{"Z001", "Z002", "Z003", "Z004", "Z005", "Z006", "Z007"};
    QTest::newRow("quote") << 2 << TKvZFindComp::fcContaining << "O'BRIEN" << QStringList{"Z001"};
    QTest::newRow("backslash") << 2 << TKvZFindComp::fcContaining << "C:\\DADOS" << QStringList{"Z002"};
    // The escaped "%" must match a literal percent sign, so only Z003 qualifies.
    QTest::newRow("percent is no wildcard") << 2 << TKvZFindComp::fcStartingWith << "ZZTESTE 100%" << QStringList{"Z003"};
    QTest::newRow("underscore is no wildcard") << 2 << TKvZFindComp::fcContaining << "A_B" << QStringList{"Z005"};
    QTest::newRow("equal") << 2 << TKvZFindComp::fcEqual << "ZZTESTE O'BRIEN" << QStringList{"Z001"};
    // "007004" is converted to an integer before binding, so the leading zeros do not stop the
    // match on CEEM.
    QTest::newRow("equal integer with zeros") << 8 << TKvZFindComp::fcEqual << "007004" << QStringList{"Z004"};
    // Both words must appear, in either order. Lower-case input still finds Z006 in this database.
    QTest::newRow("words in any order") << 2 << TKvZFindComp::fcContainingWords << "paulo  axb" << QStringList{"Z006"};
    // The text is bound as a value and never spliced into the statement, so the quotes only become
    // part of a pattern that no row contains.
    QTest::newRow("statement-breaking text finds nothing")
        << 2 << TKvZFindComp::fcContaining << "x' OR '1'='1" << QStringList{};
    // clang-format on
}

void TestFindSearch::rows()
{
    TARPON_NEED_DB(m_db);
    QFETCH(int, field);
    QFETCH(TKvZFindComp, comp);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    auto c = testdb::Connect();
    TKvZReadOnlyQuery q(c.get());
    // The Z filter keeps the results to the seeded rows, whatever else the table holds.
    const TKvZFindSearch s = Sections(QStringLiteral("Seccionamento.Codigo LIKE 'Z%'"));
    s.Prepare(q, field, comp, text);
    q.Open();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << q.FieldByName(QStringLiteral("Codigo")).AsString();
    QCOMPARE(got, codes);
}

void TestFindSearch::missingPlaces()
{
    TARPON_NEED_DB(m_db);
    auto c = testdb::Connect();
    TKvZReadOnlyQuery q(c.get());
    // Field 1 with empty text returns all three filtered rows ordered by Codigo. The LEFT JOINs
    // keep sections whose locality or state is missing.
    Sections(QStringLiteral("Seccionamento.Codigo IN ('Z001', 'Z002', 'Z005')"))
        .Prepare(q, 1, TKvZFindComp::fcContaining, QString());
    q.Open();
    QStringList got;
    for (q.First(); !q.Eof(); q.Next())
        got << QStringList{q.FieldByName(QStringLiteral("Codigo")).AsString(),
                           q.FieldByName(QStringLiteral("Localidade_Nome")).AsString(),
                           q.FieldByName(QStringLiteral("UF")).AsString(),
                           q.FieldByName(QStringLiteral("Pais")).AsString()}
                   .join(u'|');
    QCOMPARE(got.size(), 3);
    QVERIFY2(!got[0].contains(QStringLiteral("||")), qPrintable(got[0])); // locality, state and country known
    // An absent locality leaves the locality, state and country columns all empty, because each
    // join hangs on the one before it.
    QCOMPARE(got[1], QStringLiteral("Z002|||"));                          // no locality
    QCOMPARE(got[2], QStringLiteral("Z005|ZZLOCAL SEM UF||"));            // locality without a state
}

void TestFindSearch::settings()
{
    // The executable's extension is replaced by ".find", or ".find" is appended when there is
    // none.
    QCOMPARE(KvZFindSettingsPath(QStringLiteral("/opt/tarpon/Tarpon")), QStringLiteral("/opt/tarpon/Tarpon.find"));
    QCOMPARE(KvZFindSettingsPath(QStringLiteral("C:/Kv/Tarpon.exe")), QStringLiteral("C:/Kv/Tarpon.find"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tarpon.find"));
    // Positional order is Field, Comp, Value, Width, Height. These defaults come back whenever the
    // file or the key has no entry.
    TKvZFindSettings defaults{QStringLiteral("Nome"), 1, QString(), 500, 300};
    const TKvZFindSettings none = KvZFindReadSettings(file, QStringLiteral("Seccionamento:7"), defaults);
    QCOMPARE(none.Field, QStringLiteral("Nome"));
    QCOMPARE(none.Comp, 1);
    // A value holding "=" and ";" must round-trip unchanged.
    QVERIFY(KvZFindWriteSettings(file, QStringLiteral("Seccionamento:7"),
                                 {QStringLiteral("Código"), 0, QStringLiteral("a=b;c"), 640, 480}));
    const TKvZFindSettings back = KvZFindReadSettings(file, QStringLiteral("Seccionamento:7"), defaults);
    QCOMPARE(back.Field, QStringLiteral("Código"));
    QCOMPARE(back.Comp, 0);
    QCOMPARE(back.Value, QStringLiteral("a=b;c"));
    QCOMPARE(back.Width, 640);
    QCOMPARE(back.Height, 480);
    // Another section keeps its own.
    QCOMPARE(KvZFindReadSettings(file, QStringLiteral("Seccionamento:8"), defaults).Field, QStringLiteral("Nome"));
    // A folder that does not exist: the write fails quietly.
    QVERIFY(!KvZFindWriteSettings(dir.filePath(QStringLiteral("no/such/Tarpon.find")), QStringLiteral("S"), back));
}

void TestFindSearch::valueViews_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<double>("asFloat");
    QTest::addColumn<QDateTime>("asDateTime");

    // This is what AsDateTime gives for any value that is not a date and time.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("integer") << "9001" << qint64(9001) << 9001.0 << zero;
    // Under the Brazilian locale the comma is read as the decimal mark, while the integer view
    // gives 0 for non-integer text.
    QTest::newRow("decimal comma") << "12,5" << qint64(0) << 12.5 << zero;
    QTest::newRow("date and time") << "05/03/2025 10:20:30" << qint64(0) << 0.0
                                   << QDateTime(QDate(2025, 3, 5), QTime(10, 20, 30));
    QTest::newRow("text") << "ZZTESTE" << qint64(0) << 0.0 << zero;
    // clang-format on
}

void TestFindSearch::valueViews()
{
    QFETCH(QString, value);
    QFETCH(qint64, asInteger);
    QFETCH(double, asFloat);
    QFETCH(QDateTime, asDateTime);
    TKvZFindField f;
    f.Value = value;
    QCOMPARE(f.AsString(), value);
    QCOMPARE(f.AsInteger(), asInteger);
    QCOMPARE(f.AsFloat(), asFloat);
    // AsCurrency matches AsFloat in every row.
    QCOMPARE(f.AsCurrency(), asFloat);
    QCOMPARE(f.AsDateTime(), asDateTime);

    // The name shown: label, else field name, else origin.
    f.Origin = QStringLiteral("T.A");
    QCOMPARE(f.DisplayName(), QStringLiteral("T.A"));
    f.FieldName = QStringLiteral("A");
    QCOMPARE(f.DisplayName(), QStringLiteral("A"));
    f.DisplayLabel = QStringLiteral("Campo A");
    QCOMPARE(f.DisplayName(), QStringLiteral("Campo A"));
}

// Runs without a GUI application, and the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestFindSearch)
#include "test_findsearch.moc"
