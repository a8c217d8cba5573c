/*
 * Tests the process-wide key/value session. Session() hands out its single instance and
 * SessionRelease() frees it. Names compare case-insensitively, and an empty value removes its
 * entry. Set, change and get handlers can rewrite text, and the typed accessors format and parse
 * by the current default QLocale. ReplaceValues substitutes {KvSession.name} markers. init()
 * releases the session before every test, so each starts with an empty instance and no handlers.
 */
#include "db/KvSessionInfo.h"
#include "util/Exceptions.h"

#include <QLocale>
#include <QtTest>

class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void oneInstancePerProcess();
    void namesAndEmptyValues();
    void handlers();
    void typedValues();
    void unreadableTextGivesZero_data();
    void unreadableTextGivesZero();
    void boolean_data();
    void boolean();
    void replaceValues_data();
    void replaceValues();
};

void TestSession::initTestCase()
{
    // The expected texts below assume pt_BR: a decimal comma and dd/MM/yyyy dates.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestSession::init()
{
    // Without this, values and handlers set by one test would reach the next.
    SessionRelease();
}

void TestSession::cleanupTestCase()
{
    SessionRelease();
}

void TestSession::oneInstancePerProcess()
{
    TKvSession &s = Session();
    QCOMPARE(&Session(), &s);
    // Constructing a second instance while one lives throws, with this message.
    try {
        TKvSession second;
        QFAIL("a second instance was created");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Não é permitido mais que um TKvSession por aplicação."));
    }
    // The failed construction leaves the existing instance in place.
    QCOMPARE(&Session(), &s);
    SessionRelease();
    {
        // An instance created directly is the one Session() hands out while it lives.
        TKvSession own;
        // While `own` lives, Session() returns it instead of creating one.
        QCOMPARE(&Session(), &own);
    }
    // `own` died at the closing brace, so Session() makes a new instance. It holds only x=1,
    // nothing carried over.
    Session().SetAsString(QStringLiteral("x"), QStringLiteral("1"));
    QCOMPARE(Session().Items(), QStringList{QStringLiteral("x=1")});
}

void TestSession::namesAndEmptyValues()
{
    TKvSession &s = Session();
    s.SetAsString(QStringLiteral("Sistema_Nome"), QStringLiteral("Tarpon"));
    // The lookup ignores case.
    QCOMPARE(s.AsString(QStringLiteral("sistema_nome")), QStringLiteral("Tarpon"));
    s.SetAsString(QStringLiteral("SISTEMA_NOME"), QStringLiteral("Tarpon 2"));
    // Setting under another case replaces the one entry, which takes the latest spelling.
    QCOMPARE(s.Items(), QStringList{QStringLiteral("SISTEMA_NOME=Tarpon 2")});
    QCOMPARE(s.AsString(QStringLiteral("login")), QString());

    // The value may contain '='. Items() splits at the first one, giving "login=ana=b".
    s.SetAsString(QStringLiteral("login"), QStringLiteral("ana=b"));
    QCOMPARE(s.AsString(QStringLiteral("LOGIN")), QStringLiteral("ana=b"));
    // An empty value removes the entry rather than storing it.
    s.SetAsString(QStringLiteral("Sistema_Nome"), QString());
    QCOMPARE(s.AsString(QStringLiteral("Sistema_Nome")), QString());
    QCOMPARE(s.Items(), QStringList{QStringLiteral("login=ana=b")});
    s.DeleteValue(QStringLiteral("Login"));
    // Deleting an absent name raises nothing and changes nothing.
    s.DeleteValue(QStringLiteral("nada"));
    QVERIFY(s.Items().isEmpty());
}

void TestSession::handlers()
{
    TKvSession &s = Session();
    QStringList calls;
    // The set handler can rewrite the text before it is stored. The change handler runs after the
    // store and sees "a=X". The get handler sees the stored text, and its edits are what the
    // caller receives.
    s.SetOnSetText([&](const TKvSession &, const QString &name, QString &text) {
        calls << QStringLiteral("set ") + name + u' ' + text;
        text = text.toUpper();
    });
    s.SetOnChange([&](const TKvSession &sender, const QString &name) {
        calls << QStringLiteral("change ") + name + u' ' + sender.Items().join(u',');
    });
    s.SetOnGetText([&](const TKvSession &, const QString &name, QString &text) {
        calls << QStringLiteral("get ") + name + u' ' + text;
        text += u'!';
    });
    s.SetAsString(QStringLiteral("a"), QStringLiteral("x"));
    QCOMPARE(s.AsString(QStringLiteral("A")), QStringLiteral("X!"));
    // An absent name still passes through the get handler, with empty text, giving "!".
    QCOMPARE(s.AsString(QStringLiteral("b")), QStringLiteral("!"));
    // The get handler receives the name as the caller spelled it ("A"), not as stored.
    QCOMPARE(calls, (QStringList{QStringLiteral("set a x"), QStringLiteral("change a a=X"), QStringLiteral("get A X"),
                                 QStringLiteral("get b ")}));
    // Typed reads go through the handler too.
    s.SetOnGetText([](const TKvSession &, const QString &, QString &text) { text = QStringLiteral("42"); });
    // The typed reader parses the handler's text, so even an absent name reads 42.
    QCOMPARE(s.AsInteger(QStringLiteral("anything")), 42);
}

void TestSession::typedValues()
{
    TKvSession &s = Session();
    s.SetAsInteger(QStringLiteral("i"), -7);
    s.SetAsFloat(QStringLiteral("f"), 1234.5);
    s.SetAsCurrency(QStringLiteral("c"), 12.34567);
    s.SetAsDateTime(QStringLiteral("dt"), QDateTime(QDate(2024, 1, 5), QTime(7, 3, 4)));
    s.SetAsDate(QStringLiteral("d"), QDate(2024, 12, 31));
    s.SetAsTime(QStringLiteral("t"), QTime(10, 30));
    s.SetAsBoolean(QStringLiteral("b"), true);
    // In pt_BR the float is "1234,5" and the currency is rounded to four places (12.34567 becomes
    // 12,3457). A time alone is kept as a date-time on 30/12/1899. Items() keeps insertion order.
    QCOMPARE(s.Items(), (QStringList{QStringLiteral("i=-7"), QStringLiteral("f=1234,5"), QStringLiteral("c=12,3457"),
                                     QStringLiteral("dt=05/01/2024 07:03:04"), QStringLiteral("d=31/12/2024"),
                                     QStringLiteral("t=30/12/1899 10:30:00"), QStringLiteral("b=True")}));
    QCOMPARE(s.AsInteger(QStringLiteral("i")), -7);
    QCOMPARE(s.AsFloat(QStringLiteral("f")), 1234.5);
    QCOMPARE(s.AsCurrency(QStringLiteral("c")), 12.3457);
    QCOMPARE(s.AsDateTime(QStringLiteral("dt")), QDateTime(QDate(2024, 1, 5), QTime(7, 3, 4)));
    // AsDate and AsTime take the parts of a stored date-time. A date read as a date-time gives
    // midnight.
    QCOMPARE(s.AsDate(QStringLiteral("dt")), QDate(2024, 1, 5));
    QCOMPARE(s.AsTime(QStringLiteral("dt")), QTime(7, 3, 4));
    QCOMPARE(s.AsDateTime(QStringLiteral("d")), QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    QCOMPARE(s.AsTime(QStringLiteral("t")), QTime(10, 30));

    // The regional formats follow the locale of the moment.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    s.SetAsFloat(QStringLiteral("f"), 1234.5);
    s.SetAsDateTime(QStringLiteral("dt"), QDateTime(QDate(2024, 1, 5), QTime(19, 3, 4)));
    const QString f = s.AsString(QStringLiteral("f"));
    const QString dt = s.AsString(QStringLiteral("dt"));
    const double fRead = s.AsFloat(QStringLiteral("f"));
    // The locale is restored before the compares, so a failing QCOMPARE cannot leave en_US for
    // later tests.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCOMPARE(f, QStringLiteral("1234.5"));
    QCOMPARE(dt, QStringLiteral("1/5/2024 7:03:04 PM"));
    QCOMPARE(fRead, 1234.5);
    // Written under en_US, the text is read back under pt_BR and does not parse, which gives 0.
    QCOMPARE(s.AsFloat(QStringLiteral("f")), 0.0); // "1234.5" is not a number with a decimal comma

    // A null date-time is no value.
    s.SetAsDateTime(QStringLiteral("dt"), QDateTime());
    // A null date-time stores no entry, as an empty string does.
    QVERIFY(!s.Items().join(u',').contains(QStringLiteral("dt=")));
}

void TestSession::unreadableTextGivesZero_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    // Empty text removes the entry, so this row covers an absent name.
    QTest::newRow("absent") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("dot decimal") << "1.5";
    // Day 32 and month 13 cannot form a date.
    QTest::newRow("bad date") << "32/13/2024";
    // clang-format on
}

void TestSession::unreadableTextGivesZero()
{
    QFETCH(QString, text);
    TKvSession &s = Session();
    s.SetAsString(QStringLiteral("v"), text);
    // Every typed reader falls back to zero, null or false instead of throwing.
    QCOMPARE(s.AsInteger(QStringLiteral("v")), 0);
    QCOMPARE(s.AsFloat(QStringLiteral("v")), 0.0);
    QCOMPARE(s.AsCurrency(QStringLiteral("v")), 0.0);
    QCOMPARE(s.AsDateTime(QStringLiteral("v")), QDateTime());
    QCOMPARE(s.AsDate(QStringLiteral("v")), QDate());
    QCOMPARE(s.AsBoolean(QStringLiteral("v")), false);
}

void TestSession::boolean_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    // Only "true" in any case is true. "1", "T" and text with a leading blank read as false.
    QTest::newRow("True") << "True" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("T") << "T" << false;
    QTest::newRow("blank around") << " True" << false;
    // clang-format on
}

void TestSession::boolean()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    TKvSession &s = Session();
    s.SetAsString(QStringLiteral("b"), text);
    QCOMPARE(s.AsBoolean(QStringLiteral("b")), value);
    s.SetAsBoolean(QStringLiteral("b"), false);
    // false is written as "False".
    QCOMPARE(s.AsString(QStringLiteral("b")), QStringLiteral("False"));
}

void TestSession::replaceValues_data()
{
    // clang-format off
    QTest::addColumn<QString>("values"); // name=value pairs separated by '|'
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Without the "KvSession." prefix, braces are left as they are.
    QTest::newRow("no marker") << "Sistema_Nome=Tarpon" << "Sistema {Nome}" << "Sistema {Nome}";
    // Both the prefix and the name match regardless of case.
    QTest::newRow("marker in lower case") << "Sistema_Nome=Tarpon" << "[{kvsession.sistema_nome}]" << "[Tarpon]";
    QTest::newRow("several, repeated") << "a=1|b=2" << "{KvSession.a}+{KvSession.b}={KvSession.a}" << "1+2=1";
    QTest::newRow("absent name is empty") << "" << "x{KvSession.nada}y" << "xy";
    // Markers inside a value are expanded too, so a's "{KvSession.b}" becomes "B".
    QTest::newRow("value with placeholder") << "a={KvSession.b}!|b=B" << "<{KvSession.a}>" << "<B!>";
    // a's value "{KvSess" joins with the text's "ion.b}" to form "{KvSession.b}". b is absent, so
    // the result is empty.
    QTest::newRow("placeholder made across the join") << "a={KvSess" << "{KvSession.a}ion.b}" << "";
    // An unclosed marker stays in the output unchanged.
    QTest::newRow("no closing brace") << "a=1" << "{KvSession.a} {KvSession.a" << "1 {KvSession.a";
    // The value's open marker takes the next brace of the text: the name is "x {KvSession.a".
    QTest::newRow("value without closing brace") << "a={KvSession.x" << "{KvSession.a} {KvSession.a}" << "";
    QTest::newRow("value without closing brace at the end") << "a={KvSession.x" << "<{KvSession.a}" << "<{KvSession.x";
    // A value that contains its own marker is left unexpanded, so the replacement ends.
    QTest::newRow("value is its own placeholder") << "a={KvSession.a}" << "[{KvSession.a}]" << "[{KvSession.a}]";
    QTest::newRow("own placeholder and more") << "a=x{KvSession.A}y|b=2" << "{KvSession.a}-{KvSession.b}"
                                             << "x{KvSession.A}y-{KvSession.b}";
    // a leads to b, and b leads back to a, so expansion stops at a's second appearance.
    QTest::newRow("two values leading to each other") << "a={KvSession.b}|b=<{KvSession.a}>" << "{KvSession.a}"
                                                      << "<{KvSession.a}>";
    // The same marker twice in one value expands both times. Only a marker already on the current
    // path is left alone.
    QTest::newRow("same value twice in a value") << "a={KvSession.b}{KvSession.b}|b=z" << "{KvSession.a}" << "zz";
    // clang-format on
}

void TestSession::replaceValues()
{
    QFETCH(QString, values);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TKvSession &s = Session();
    // SkipEmptyParts makes an empty "values" set nothing. Each pair splits at its first '=', so
    // values may contain '='.
    for (const QString &pair : values.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        s.SetAsString(pair.left(eq), pair.mid(eq + 1));
    }
    QCOMPARE(s.ReplaceValues(text), expected);
}

// The session needs no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
