/*
 * Tests the configuration layer in three parts. First, the TKvConfig base's typed reads and
 * writes, run through read and write handlers that are backed by an in-memory hash. Second,
 * TConfigLocal against a real INI file in a temporary directory. Third, the proxy address, which
 * lives in a separate settings file named by an environment variable. initTestCase fixes the
 * default locale and builds this user's section name, which the INI fixtures use to write that
 * section by hand. init deletes both files before every test, so each test starts with no file.
 * cleanupTestCase drops the process-wide instance that processInstance creates.
 */
#include "config/ConfigLocal.h"
#include "config/KvConfig.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A store in memory behind the two handlers.
struct TMemoryConfig : TKvConfig {
    // The text the handlers read and write. A test seeds it to stand for stored values, and reads
    // it back to see the exact text a typed write produced.
    QHash<QString, QString> values;
    // Every default handed to the read handler, in call order and already turned into text. This
    // shows how a typed default is formatted, for example 1.239 with 2 places arriving as "1.23".
    QStringList defaultsSeen;

    TMemoryConfig()
    {
        // Records the default, then answers the stored text or, for an absent key, the default's
        // own text. An absent key therefore reaches the typed parser as the default, which is why
        // range rules also apply to the default.
        SetOnRead([this](const TKvConfig &, const QString &ident, const QString &defValue, QString &value) {
            defaultsSeen.append(defValue);
            value = values.value(ident, defValue);
        });
        // QHash::insert replaces an existing key, so the last write to a key is the one a later
        // read sees.
        SetOnWrite([this](TKvConfig &, const QString &ident, const QString &value) { values.insert(ident, value); });
    }
};

// Opens with WriteOnly, which truncates, so each call replaces the whole file. Tests use this to
// rewrite an INI under a live TConfigLocal.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, so a missing file compares equal to an empty
// QByteArray.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QTest runs these slots in declaration order, and each *_data slot feeds rows to the test slot of
// the same name. The order is: base-class conversions, then TConfigLocal over the INI file, then
// the proxy settings file.
class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void baseWithoutHandlers();
    void readInteger_data();
    void readInteger();
    void readFloatAndDec_data();
    void readFloatAndDec();
    void writtenNumberText();
    void dateTimeText();
    void dateTimeReads();
    void readBool_data();
    void readBool();

    void noFile();
    void userValuesFallBackToDefaults();
    void portThatIsNotAnInteger();
    void parallelSessions_data();
    void parallelSessions();
    void compression_data();
    void compression();
    void password_data();
    void password();
    void passwordFallback();
    void usersShareOnlyTheDefaults();
    void writesGoToTheirSections();
    void defaultPath_data();
    void defaultPath();
    void processInstance();

    void proxyRead_data();
    void proxyRead();
    void proxyWrite_data();
    void proxyWrite();
    void proxyWriteThatCannotOpen();

private:
    // A single temporary directory for the whole run; both files tests write live under it.
    QTemporaryDir m_dir;
    // Reassigned in init and removed there, so each test sees the same path with no file behind
    // it.
    QString m_ini;
    // This user's section name. noFile checks that it equals TConfigLocal::SectionName, and
    // several tests write this section directly.
    QString m_user;
    // The path the environment variable points to. Its "cfg/tarpon" folders are not created here,
    // so proxyRead makes them before writing.
    QString m_proxyFile;
};

void TestConfig::initTestCase()
{
    // The stored text must not follow the regional settings.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_user = QStringLiteral("Usuario:") + CurrentUserName();
    m_proxyFile = m_dir.filePath(QStringLiteral("cfg/tarpon/internet-settings.ini"));
    // Must be set before any TConfigLocal reads proxy settings. proxyWriteThatCannotOpen redirects
    // it and points it back afterwards.
    qputenv("TARPON_INTERNET_SETTINGS", m_proxyFile.toLocal8Bit());
}

void TestConfig::init()
{
    m_ini = m_dir.filePath(QStringLiteral("Tarpon.ini"));
    // Deleting the INI is what lets noFile and proxyWrite assert that the file was never created.
    QFile::remove(m_ini);
    QFile::remove(m_proxyFile);
}

void TestConfig::cleanupTestCase()
{
    // Releases the shared instance so it does not outlive the temporary directory its file sits
    // in.
    ConfigLocalRelease();
}

void TestConfig::baseWithoutHandlers()
{
    // With no handlers, reads see empty text. ReadString returns that empty text rather than
    // "def", while ReadInteger cannot parse empty text and so falls back to 5.
    TKvConfig c;
    QCOMPARE(c.ReadString(QStringLiteral("x"), QStringLiteral("def")), QString());
    QCOMPARE(c.ReadInteger(QStringLiteral("x"), 5), 5);
    c.WriteString(QStringLiteral("x"), QStringLiteral("1")); // goes nowhere
}

void TestConfig::readInteger_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored"); // "<none>" for an absent key
    QTest::addColumn<int>("def");
    QTest::addColumn<int>("plain");
    // Out-of-range rule: if the default lies within the range it is returned, otherwise the
    // minimum is. For example, "20" with default 50 and range 1..10 gives 1.
    QTest::addColumn<int>("ranged"); // range 1..10

    QTest::newRow("inside") << "7" << 5 << 7 << 7;
    QTest::newRow("above, default inside") << "20" << 5 << 20 << 5;
    QTest::newRow("above, default outside") << "20" << 50 << 20 << 1;
    QTest::newRow("below") << "-3" << 5 << -3 << 5;
    QTest::newRow("bounds are inclusive") << "10" << 5 << 10 << 10;
    // Only whole integer text parses; "abc" and "2.5" both give the default, with or without a
    // range.
    QTest::newRow("not an integer") << "abc" << 5 << 5 << 5;
    QTest::newRow("decimal is not an integer") << "2.5" << 5 << 5 << 5;
    QTest::newRow("absent") << "<none>" << 4 << 4 << 4;
    // An absent key hands over the default 40 as text. That value is parsed, found outside 1..10,
    // and the default is outside too, so the result is the minimum 1.
    QTest::newRow("absent, default outside") << "<none>" << 40 << 40 << 1;
    // clang-format on
}

void TestConfig::readInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, def);
    QFETCH(int, plain);
    QFETCH(int, ranged);
    TMemoryConfig c;
    if (stored != QLatin1String("<none>"))
        c.values.insert(QStringLiteral("k"), stored);
    QCOMPARE(c.ReadInteger(QStringLiteral("k"), def), plain);
    // The default travels to the handler as its decimal text.
    QCOMPARE(c.defaultsSeen.last(), QString::number(def));
    QCOMPARE(c.ReadInteger(QStringLiteral("k"), def, 1, 10), ranged);
}

void TestConfig::readFloatAndDec_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("def");
    QTest::addColumn<double>("plain");
    QTest::addColumn<double>("ranged");     // range 1..10
    // ReadDec truncates the default and both bounds to the given places, but not the stored value.
    // With "2,5", the comma does not parse, so the default 5.25 is cut to 5.2.
    QTest::addColumn<double>("dec");        // ReadDec, 1 place, range 1.05..9.99
    // A dot parses even though the default locale is Brazilian Portuguese, whose decimal separator
    // is a comma.
    QTest::newRow("dot whatever the locale") << "2.5" << 5.0 << 2.5 << 2.5 << 2.5;
    QTest::newRow("comma is unreadable") << "2,5" << 5.25 << 5.25 << 5.25 << 5.2;
    QTest::newRow("above") << "12" << 5.0 << 12.0 << 5.0 << 5.0;
    // 12 lies outside 1..10 and the default 50 does too, so both ranged reads fall to the minimum
    // 1.0.
    QTest::newRow("above, default outside") << "12" << 50.0 << 12.0 << 1.0 << 1.0;
    QTest::newRow("stored value is not cut") << "3.456" << 0.0 << 3.456 << 3.456 << 3.456;
    // The unreadable "x" brings in the default; ReadDec cuts 4.99 to 4.9 rather than rounding it
    // to 5.0.
    QTest::newRow("default cut, not rounded") << "x" << 4.99 << 4.99 << 4.99 << 4.9;
    // clang-format on
}

void TestConfig::readFloatAndDec()
{
    QFETCH(QString, stored);
    QFETCH(double, def);
    QFETCH(double, plain);
    QFETCH(double, ranged);
    QFETCH(double, dec);
    TMemoryConfig c;
    c.values.insert(QStringLiteral("k"), stored);
    QCOMPARE(c.ReadFloat(QStringLiteral("k"), def), plain);
    QCOMPARE(c.ReadFloat(QStringLiteral("k"), def, 1, 10), ranged);
    // min 1.05 cuts to 1.0 (so 1.0 is inside), max 9.99 to 9.9.
    QCOMPARE(c.ReadDec(QStringLiteral("k"), def, 1.05, 9.99, 1), dec);
}

void TestConfig::writtenNumberText()
{
    TMemoryConfig c;
    c.WriteFloat(QStringLiteral("f"), 1234.5);
    // WriteDec truncates toward zero: 2.789 with 2 places is written "2.78", and -2.789 with 0
    // places is written "-2".
    c.WriteDec(QStringLiteral("d"), 2.789, 2);
    c.WriteDec(QStringLiteral("n"), -2.789, 0);
    c.WriteInteger(QStringLiteral("i"), -42);
    QCOMPARE(c.values.value(QStringLiteral("f")), QStringLiteral("1234.5"));
    QCOMPARE(c.values.value(QStringLiteral("d")), QStringLiteral("2.78"));
    QCOMPARE(c.values.value(QStringLiteral("n")), QStringLiteral("-2"));
    QCOMPARE(c.values.value(QStringLiteral("i")), QStringLiteral("-42"));
    // The default is handed to the reader in the same form.
    c.ReadDec(QStringLiteral("absent"), 1.239, 2);
    QCOMPARE(c.defaultsSeen.last(), QStringLiteral("1.23"));
    // With no default given, an absent key reads as 0.0.
    QCOMPARE(c.ReadDec(QStringLiteral("absent"), 2), 0.0);
}

void TestConfig::dateTimeText()
{
    TMemoryConfig c;
    c.WriteDateTime(QStringLiteral("dt"), QDateTime(QDate(2024, 1, 5), QTime(7, 3, 4)));
    c.WriteDateTime(QStringLiteral("midnight"), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    c.WriteDate(QStringLiteral("d"), QDate(2024, 12, 31));
    c.WriteTime(QStringLiteral("t"), QTime(10, 30));
    // The expected form is day/month/year then hours:minutes:seconds.
    QCOMPARE(c.values.value(QStringLiteral("dt")), QStringLiteral("05/01/2024 07:03:04"));
    // A date-time at midnight is written with no time part.
    QCOMPARE(c.values.value(QStringLiteral("midnight")), QStringLiteral("05/01/2024"));
    QCOMPARE(c.values.value(QStringLiteral("d")), QStringLiteral("31/12/2024"));
    // A bare time is written with the fixed date 30/12/1899 in front.
    QCOMPARE(c.values.value(QStringLiteral("t")), QStringLiteral("30/12/1899 10:30:00"));

    // German settings still give "/" and ":".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    c.WriteDateTime(QStringLiteral("de"), QDateTime(QDate(2024, 1, 5), QTime(7, 3, 4)));
    // Put back before the comparison, so a failing QCOMPARE, which returns at once, cannot leave
    // the German locale to later tests.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCOMPARE(c.values.value(QStringLiteral("de")), QStringLiteral("05/01/2024 07:03:04"));
}

void TestConfig::dateTimeReads()
{
    TMemoryConfig c;
    const QDateTime def(QDate(2020, 6, 1), QTime(12, 0));
    c.values.insert(QStringLiteral("dt"), QStringLiteral("05/01/2024 07:03:04"));
    // 31 February does not exist, so the parse fails and the default is returned.
    c.values.insert(QStringLiteral("bad"), QStringLiteral("31/02/2024"));
    const QDateTime stored(QDate(2024, 1, 5), QTime(7, 3, 4));

    QCOMPARE(c.ReadDateTime(QStringLiteral("dt")), stored);
    QCOMPARE(c.ReadDateTime(QStringLiteral("bad"), def), def);
    QCOMPARE(c.ReadDateTime(QStringLiteral("absent")), QDateTime());
    // With no default, the handler receives empty text.
    QCOMPARE(c.defaultsSeen.last(), QString());
    QCOMPARE(c.ReadDateTime(QStringLiteral("absent"), def), def);
    QCOMPARE(c.defaultsSeen.last(), QStringLiteral("01/06/2020 12:00:00"));

    // Range: outside with the default inside gives the default, else the minimum.
    const QDateTime lo(QDate(2021, 1, 1), QTime(0, 0));
    const QDateTime hi(QDate(2022, 1, 1), QTime(0, 0));
    QCOMPARE(c.ReadDateTime(QStringLiteral("dt"), QDateTime(QDate(2021, 5, 5), QTime(0, 0)), lo, hi),
             QDateTime(QDate(2021, 5, 5), QTime(0, 0)));
    // The stored 2024 date is outside 2021..2022 and so is the 2020 default, so the minimum lo is
    // returned.
    QCOMPARE(c.ReadDateTime(QStringLiteral("dt"), def, lo, hi), lo);

    QCOMPARE(c.ReadDate(QStringLiteral("dt")), QDate(2024, 1, 5));
    QCOMPARE(c.ReadTime(QStringLiteral("dt")), QTime(7, 3, 4));
    QCOMPARE(c.ReadDate(QStringLiteral("bad"), QDate(2000, 1, 1)), QDate(2000, 1, 1));
    QCOMPARE(c.ReadTime(QStringLiteral("bad"), QTime(9, 0)), QTime(9, 0));
    // The stored 2024 date is outside 2000..2001. The default 2000-01-01 sits on the inclusive
    // lower bound, so it is returned.
    QCOMPARE(c.ReadDate(QStringLiteral("dt"), QDate(2000, 1, 1), QDate(2000, 1, 1), QDate(2001, 1, 1)),
             QDate(2000, 1, 1));
    // 07:03:04 falls before 08:00, while the default 09:00 is inside 08:00..18:00, so the default
    // wins.
    QCOMPARE(c.ReadTime(QStringLiteral("dt"), QTime(9, 0), QTime(8, 0), QTime(18, 0)), QTime(9, 0));

    // Round trips through the write formats, including 23:59:59 and a date written without a time.
    c.WriteTime(QStringLiteral("t"), QTime(23, 59, 59));
    QCOMPARE(c.ReadTime(QStringLiteral("t")), QTime(23, 59, 59));
    c.WriteDate(QStringLiteral("d"), QDate(1999, 2, 28));
    QCOMPARE(c.ReadDate(QStringLiteral("d")), QDate(1999, 2, 28));
}

void TestConfig::readBool_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    // Any integer other than zero is true. "True" is not an integer, so the default false applies.
    QTest::newRow("any non-zero") << "-2" << false << true;
    QTest::newRow("True is not an integer") << "True" << false << false;
    QTest::newRow("default true") << "<none>" << true << true;
    // clang-format on
}

void TestConfig::readBool()
{
    QFETCH(QString, stored);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    TMemoryConfig c;
    if (stored != QLatin1String("<none>"))
        c.values.insert(QStringLiteral("k"), stored);
    QCOMPARE(c.ReadBool(QStringLiteral("k"), def), expected);
    c.WriteBool(QStringLiteral("w"), expected);
    // Booleans are written as "1" or "0".
    QCOMPARE(c.values.value(QStringLiteral("w")), expected ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestConfig::noFile()
{
    // Only reads are made here, and line-by-line checks below confirm that reading does not create
    // the file.
    TConfigLocal c(m_ini);
    QCOMPARE(c.SectionName(), m_user);
    for (const QString &v : {c.SQLServidor(), c.SQLBanco(), c.SQLUsuario(), c.SQLSenha(), c.SQLMonitor(),
                             c.SQLLayoutPadrao(), c.SQLLeituraServidor(), c.SQLLeituraSenha(), c.ProgGpsEndereco()})
        QCOMPARE(v, QString());
    QCOMPARE(c.SQLPorta(), 0);
    QCOMPARE(c.SQLLeituraPorta(), 0);
    QVERIFY(!QFile::exists(m_ini));
}

void TestConfig::userValuesFallBackToDefaults()
{
    // Defaults live in [ConfigPadrao] under keys ending in "Padrao". With no user section, every
    // user read falls back to them.
    WriteFile(m_ini, "[ConfigPadrao]\nSQLServidorPadrao=db1\nSQLBancoPadrao=bpe\nSQLUsuarioPadrao=leitor\n"
                     "SQLPortaPadrao=3307\nSQLLeituraServidorPadrao=ro1\nSQLLeituraPortaPadrao=3308\n");
    TConfigLocal c(m_ini);
    QCOMPARE(c.SQLServidor(), QStringLiteral("db1"));
    QCOMPARE(c.SQLBanco(), QStringLiteral("bpe"));
    QCOMPARE(c.SQLUsuario(), QStringLiteral("leitor"));
    QCOMPARE(c.SQLPorta(), 3307);
    QCOMPARE(c.SQLLeituraServidor(), QStringLiteral("ro1"));
    QCOMPARE(c.SQLLeituraPorta(), 3308);

    // Present but empty reads empty; only an absent key falls back.
    c.SetSQLServidor(QString());
    QCOMPARE(c.SQLServidor(), QString());
    QCOMPARE(c.SQLBanco(), QStringLiteral("bpe"));
    c.SetSQLPorta(3310);
    QCOMPARE(c.SQLPorta(), 3310);
    // A later change of the default does not reach a value the user has.
    c.SetSQLPortaPadrao(1);
    QCOMPARE(c.SQLPorta(), 3310);
    c.SetSQLBancoPadrao(QStringLiteral("novo"));
    QCOMPARE(c.SQLBanco(), QStringLiteral("novo"));
}

void TestConfig::portThatIsNotAnInteger()
{
    // "33o6" is not an integer, so the port falls back to the default 3307 rather than becoming 0.
    WriteFile(m_ini, "[ConfigPadrao]\nSQLPortaPadrao=3307\n[" + m_user.toUtf8() + "]\nSQLPorta=33o6\n");
    TConfigLocal c(m_ini);
    QCOMPARE(c.SQLPorta(), 3307);
    // Rewritten under the same object: an empty user port and an unparseable default leave 0. The
    // object rereads the file instead of keeping the first values.
    WriteFile(m_ini, "[ConfigPadrao]\nSQLPortaPadrao=x\n[" + m_user.toUtf8() + "]\nSQLPorta=\n");
    QCOMPARE(c.SQLPorta(), 0);
}

void TestConfig::parallelSessions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("expected");
    // With no file, or no key, the count is 3.
    QTest::newRow("no file") << QByteArray() << 3;
    QTest::newRow("absent") << QByteArray("[ConfigPadrao]\nSQLServidorPadrao=db1\n") << 3;
    QTest::newRow("one: serial") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=1\n") << 1;
    QTest::newRow("five") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=5\n") << 5;
    QTest::newRow("the most") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=8\n") << 8;
    // Unlike ReadInteger's range rule, a count above the range is clamped to 8 and one below it to
    // 1, while text that does not parse gives 3.
    QTest::newRow("more counts as the most") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=9\n") << 8;
    QTest::newRow("far more") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=500\n") << 8;
    QTest::newRow("zero counts as one") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=0\n") << 1;
    QTest::newRow("negative counts as one") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=-4\n") << 1;
    QTest::newRow("not a number") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=muitas\n") << 3;
    QTest::newRow("empty") << QByteArray("[ConfigPadrao]\nSQLConexoesParalelas=\n") << 3;
}

void TestConfig::parallelSessions()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, expected);
    // A null QByteArray marks the "no file" row, so nothing is written for it.
    if (!ini.isNull())
        WriteFile(m_ini, ini);
    TConfigLocal c(m_ini);
    QCOMPARE(c.SQLConexoesParalelas(), expected);
    // A default shared by every user of the computer.
    c.SetSQLConexoesParalelas(2);
    QCOMPARE(c.SQLConexoesParalelas(), 2);
    QCOMPARE(TIniFile(m_ini).ReadString(QStringLiteral("ConfigPadrao"), QStringLiteral("SQLConexoesParalelas")),
             QStringLiteral("2"));
}

void TestConfig::compression_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("expected");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("absent") << QByteArray("[ConfigPadrao]\nSQLServidorPadrao=db1\n") << false;
    QTest::newRow("on") << QByteArray("[ConfigPadrao]\nSQLCompressao=1\n") << true;
    QTest::newRow("off") << QByteArray("[ConfigPadrao]\nSQLCompressao=0\n") << false;
    QTest::newRow("empty") << QByteArray("[ConfigPadrao]\nSQLCompressao=\n") << false;
    QTest::newRow("not a number") << QByteArray("[ConfigPadrao]\nSQLCompressao=sim\n") << false;
    // A user-section value is not read; compression comes only from [ConfigPadrao].
    QTest::newRow("only the user's section") << ("[" + m_user.toUtf8() + "]\nSQLCompressao=1\n") << false;
}

void TestConfig::compression()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, expected);
    if (!ini.isNull())
        WriteFile(m_ini, ini);
    TConfigLocal c(m_ini);
    QCOMPARE(c.SQLCompressao(), expected);
    // A default shared by every user of the computer.
    c.SetSQLCompressao(true);
    QVERIFY(c.SQLCompressao());
    QCOMPARE(TIniFile(m_ini).ReadString(QStringLiteral("ConfigPadrao"), QStringLiteral("SQLCompressao")),
             QStringLiteral("1"));
    // The false value must be written back and read as false, not merely left out.
    c.SetSQLCompressao(false);
    QVERIFY(!c.SQLCompressao());
}

void TestConfig::password_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("decoded");
    // Each character is stored as a two-digit hex byte; both digit cases decode.
    QTest::newRow("abc") << "616263" << "abc";
    QTest::newRow("lower case digits") << "6a6B" << "jk";
    // A trailing odd digit is dropped.
    QTest::newRow("odd length drops the last char") << "6162636" << "abc";
    // Decoding keeps the characters before the first pair that is not hex and stops there.
    QTest::newRow("stops at a bad pair") << "6162ZZ63" << "ab";
    QTest::newRow("bad first pair") << "G1" << "";
    // Characters outside ASCII take one Windows-1252 byte each.
    QTest::newRow("Windows-1252 bytes") << "53E96E686180" << "Sénha€";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestConfig::password()
{
    QFETCH(QString, stored);
    QFETCH(QString, decoded);
    QCOMPARE(TConfigLocal::DecodePassword(stored), decoded);
    // The encoded text is checked only where the stored text is in the form the encoder produces:
    // upper case, even length, two digits per character. "616263" qualifies, while "6a6B" and
    // "6162636" do not.
    if (stored == stored.toUpper() && stored.size() % 2 == 0 && decoded.size() * 2 == stored.size())
        QCOMPARE(TConfigLocal::EncodePassword(decoded), stored);

    TConfigLocal c(m_ini);
    // Checks the same decoding through the file, not just the static helpers.
    c.SetSQLSenhaPadrao(decoded);
    QCOMPARE(c.SQLSenhaPadrao(), decoded);
}

void TestConfig::passwordFallback()
{
    TConfigLocal c(m_ini);
    c.SetSQLSenhaPadrao(QStringLiteral("abc"));
    c.SetSQLLeituraSenhaPadrao(QStringLiteral("ro"));
    // The default password is written to the file as upper-case hex.
    QVERIFY(ReadFile(m_ini).contains("SQLSenhaPadrao=616263\n"));
    QCOMPARE(c.SQLSenha(), QStringLiteral("abc")); // absent
    c.SetSQLSenha(QString());
    // Unlike SQLServidor, a password that is present but empty still falls back to the default.
    QCOMPARE(c.SQLSenha(), QStringLiteral("abc")); // present, empty
    c.SetSQLSenha(QStringLiteral("minha"));
    QCOMPARE(c.SQLSenha(), QStringLiteral("minha"));
    QCOMPARE(c.SQLLeituraSenha(), QStringLiteral("ro"));
    // Undecodable from the first pair is empty, so the default applies too.
    WriteFile(m_ini, ReadFile(m_ini).replace("SQLSenha=6D696E6861", "SQLSenha=zz"));
    QCOMPARE(c.SQLSenha(), QStringLiteral("abc"));
}

void TestConfig::usersShareOnlyTheDefaults()
{
    // Another user's section is neither read nor changed; only [ConfigPadrao] is shared.
    WriteFile(m_ini, "[ConfigPadrao]\nSQLServidorPadrao=db1\n"
                     "[Usuario:outro-usuario-qualquer]\nSQLServidor=db-outro\nSQLSenha=616263\n");
    TConfigLocal c(m_ini);
    QCOMPARE(c.SQLServidor(), QStringLiteral("db1"));
    QCOMPARE(c.SQLSenha(), QString());
    c.SetSQLServidor(QStringLiteral("meu"));
    QCOMPARE(
        TIniFile(m_ini).ReadString(QStringLiteral("Usuario:outro-usuario-qualquer"), QStringLiteral("SQLServidor")),
        QStringLiteral("db-outro"));
    QCOMPARE(TIniFile(m_ini).ReadString(m_user, QStringLiteral("SQLServidor")), QStringLiteral("meu"));
}

void TestConfig::writesGoToTheirSections()
{
    TConfigLocal c(m_ini);
    c.SetSQLServidorPadrao(QStringLiteral("db1"));
    c.SetSQLLayoutPadrao(QStringLiteral("Domínio"));
    c.SetSQLServidor(QStringLiteral("db2"));
    c.SetSQLPorta(3306);
    c.SetSQLSenha(QStringLiteral("x"));
    c.SetSQLMonitor(QStringLiteral("/tmp/mon.txt"));
    c.SetProgGpsEndereco(QStringLiteral("gps:9"));
    // Sections appear in the order they are first written, separated by a blank line. "Domínio" is
    // written as one byte per character, and the password "x" as "78".
    QCOMPARE(ReadFile(m_ini), QByteArray("[ConfigPadrao]\nSQLServidorPadrao=db1\nSQLLayoutPadrao=Dom\xEDnio\n\n[")
                                  + m_user.toLocal8Bit()
                                  + "]\nSQLServidor=db2\nSQLPorta=3306\nSQLSenha=78\nSQLMonitor=/tmp/mon.txt\n\n"
                                    "[ProgGps]\nEndereco=gps:9\n");
    QCOMPARE(c.SQLLayoutPadrao(), QStringLiteral("Domínio"));
    // Every read goes to the file: another writer is seen at once.
    TConfigLocal(m_ini).SetSQLServidor(QStringLiteral("db3"));
    QCOMPARE(c.SQLServidor(), QStringLiteral("db3"));
}

void TestConfig::defaultPath_data()
{
    // clang-format off
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("ini");
    // Only the last suffix of the file name is replaced, and ".ini" is appended when there is
    // none; dots in folder names are left alone.
    QTest::newRow("no extension") << "/opt/tarpon/Tarpon" << "/opt/tarpon/Tarpon.ini";
    QTest::newRow("extension replaced") << "C:/Tarpon/Tarpon.exe" << "C:/Tarpon/Tarpon.ini";
    QTest::newRow("dot in the folder") << "/opt/v1.2/tarpon-cli" << "/opt/v1.2/tarpon-cli.ini";
    QTest::newRow("last extension only") << "/x/a.b.c" << "/x/a.b.ini";
    // clang-format on
}

void TestConfig::defaultPath()
{
    QFETCH(QString, exe);
    QFETCH(QString, ini);
    QCOMPARE(ConfigLocalDefaultPath(exe), ini);
}

void TestConfig::processInstance()
{
    // After a release, ConfigLocal() builds a new instance on the default path next to the test
    // executable.
    ConfigLocalRelease();
    QCOMPARE(ConfigLocal().FileName(), ConfigLocalDefaultPath(QCoreApplication::applicationFilePath()));
    // Every call returns the same instance.
    QCOMPARE(&ConfigLocal(), &ConfigLocal());
    // Init points the shared instance at a chosen file.
    ConfigLocalInit(m_ini);
    QCOMPARE(ConfigLocal().FileName(), m_ini);
    ConfigLocal().SetSQLBancoPadrao(QStringLiteral("bpe"));
    // Another object on the same file sees the shared instance's write.
    QCOMPARE(TConfigLocal(m_ini).SQLBanco(), QStringLiteral("bpe"));
    ConfigLocalRelease();
}

void TestConfig::proxyRead_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("expected");
    // Section and values are in a registry-export style, each value prefixed with its type, such
    // as "sz:" or "dword:".
    const QByteArray head = "[Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\n";
    QTest::newRow("no settings") << QByteArray() << "";
    QTest::newRow("host and port") << head + "ProxyServer=sz:proxy.local:3128\nProxyEnable=dword:1\n" << "proxy.local:3128";
    QTest::newRow("disabled does not matter") << head + "ProxyServer=sz:proxy:8080\nProxyEnable=dword:0\n" << "proxy:8080";
    // On read, a missing, empty or non-numeric port becomes 80; a missing host empties the whole
    // result.
    QTest::newRow("no port") << head + "ProxyServer=sz:proxy\n" << "proxy:80";
    QTest::newRow("empty port") << head + "ProxyServer=sz:proxy:\n" << "proxy:80";
    QTest::newRow("port not a number") << head + "ProxyServer=sz:proxy:abc\n" << "proxy:80";
    QTest::newRow("no host") << head + "ProxyServer=sz::3128\n" << "";
    QTest::newRow("empty") << head + "ProxyServer=sz:\nProxyEnable=sz:yes\n" << "";
    // A ProxyServer value whose type is not "sz:" is ignored.
    QTest::newRow("server of another kind") << head + "ProxyServer=dword:5\n" << "";
    QTest::newRow("no server value") << head + "ProxyEnable=hex:01\n" << "";
    // clang-format on
}

void TestConfig::proxyRead()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the registry holds these settings, not this file");
#endif
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    // The "no settings" row creates neither the file nor its folders.
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(m_proxyFile).absolutePath()));
        WriteFile(m_proxyFile, file);
    }
    // ProxyEnable plays no part in the read, as the "disabled does not matter" row shows.
    QCOMPARE(TConfigLocal(m_ini).ProxyEndereco(), expected);
}

void TestConfig::proxyWrite_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("host and port") << "proxy.local:3128" << "sz:proxy.local:3128" << "dword:1" << "proxy.local:3128";
    // On write, a missing or non-numeric port is stored as 0 and read back as "proxy:0", not as
    // the 80 used for a missing port on read.
    QTest::newRow("no port gives 0") << "proxy" << "sz:proxy:0" << "dword:1" << "proxy:0";
    QTest::newRow("port not a number") << "proxy:x" << "sz:proxy:0" << "dword:1" << "proxy:0";
    QTest::newRow("empty disables") << "" << "sz:" << "dword:0" << "";
    // A host made only of spaces counts as empty: ProxyServer is written as "sz:" and ProxyEnable
    // as "dword:0".
    QTest::newRow("blank host disables") << "  :8080" << "sz:" << "dword:0" << "";
    // clang-format on
}

void TestConfig::proxyWrite()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the registry holds these settings, not this file");
#endif
    QFETCH(QString, value);
    QFETCH(QString, server);
    QFETCH(QString, enable);
    QFETCH(QString, readBack);
    TConfigLocal c(m_ini);
    c.SetProxyEndereco(value);
    const QString section = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    TIniFile settings(m_proxyFile);
    QCOMPARE(settings.ReadString(section, QStringLiteral("ProxyServer")), server);
    QCOMPARE(settings.ReadString(section, QStringLiteral("ProxyEnable")), enable);
    QCOMPARE(c.ProxyEndereco(), readBack);
    // Proxy writes go only to the settings file; the INI is never created.
    QVERIFY(!QFile::exists(m_ini));
}

void TestConfig::proxyWriteThatCannotOpen()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the registry holds these settings, not this file");
#endif
    // Putting the settings path under a regular file makes the folder impossible to create.
    const QString plain = m_dir.filePath(QStringLiteral("plain"));
    WriteFile(plain, "x");
    qputenv("TARPON_INTERNET_SETTINGS", (plain + QStringLiteral("/settings.ini")).toLocal8Bit());
    TConfigLocal c(m_ini);
    // SetProxyEndereco neither writes nor throws, and a read afterwards finds no address.
    c.SetProxyEndereco(QStringLiteral("proxy:1")); // nothing written, nothing raised
    QCOMPARE(c.ProxyEndereco(), QString());
    // Points the variable back to the path initTestCase set.
    qputenv("TARPON_INTERNET_SETTINGS", m_proxyFile.toLocal8Bit());
}

QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
