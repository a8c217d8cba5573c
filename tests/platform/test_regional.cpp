/*
 * Tests text conversion of numbers, currency and dates for a given decimal separator or locale,
 * then the internet-settings store kept in an INI-style file. Parse results are optional: they are
 * compared with has_value, or with value_or against a value no successful parse gives in that row.
 * DateTimeFormat supplies the format that both DateTimeToText and ParseDateTime use. The
 * internet-settings slots write through one object and read through a second one on the same path,
 * and also check where the file lives by default.
 */
#include "platform/InternetSettings.h"
#include "platform/RegionalText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Regional;

class TestRegional : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseInt_data();
    void parseInt();
    void floatText_data();
    void floatText();
    void parseFloat_data();
    void parseFloat();
    void truncateDecimals_data();
    void truncateDecimals();
    void currencyText_data();
    void currencyText();
    void dateTimeFormat_data();
    void dateTimeFormat();
    void dateTimeText();
    void parseDateTime_data();
    void parseDateTime();

    void internetSettingsValues();
    void internetSettingsFlag_data();
    void internetSettingsFlag();
    void internetSettingsOpen();
};

// The whole text must be an integer. Leading blanks and a sign are allowed, but anything after the
// digits, even one blank, fails. Values outside the 32-bit range fail instead of wrapping.
void TestRegional::parseInt_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "3306" << 3306 << true;
    QTest::newRow("signs") << "-12" << -12 << true;
    QTest::newRow("plus") << "+7" << 7 << true;
    QTest::newRow("leading blanks") << "  5" << 5 << true;
    QTest::newRow("trailing blank") << "5 " << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("sign only") << "-" << 0 << false;
    QTest::newRow("letters") << "33o6" << 0 << false;
    QTest::newRow("decimal") << "1.0" << 0 << false;
    QTest::newRow("max") << "2147483647" << 2147483647 << true;
    // Written through a long long because the literal 2147483648 does not fit in int before it is
    // negated.
    QTest::newRow("min") << "-2147483648" << int(-2147483648LL) << true;
    QTest::newRow("overflow") << "2147483648" << 0 << false;
    QTest::newRow("huge") << "99999999999999999999" << 0 << false;
    // clang-format on
}

void TestRegional::parseInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, ok);
    const auto v = ParseInt(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// Output keeps at most 15 significant digits and drops trailing zeros. It switches to E notation
// below 1e-5, and at 16 or more integer digits, where 1234567890123456 rounds to
// 1.23456789012346E15.
void TestRegional::floatText_data()
{
    // clang-format off
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("dot");
    QTest::addColumn<QString>("comma");
    QTest::newRow("zero") << 0.0 << "0" << "0";
    QTest::newRow("integer") << 3.0 << "3" << "3";
    QTest::newRow("fraction") << 1.5 << "1.5" << "1,5";
    // The sum is 0.30000000000000004 in binary; rounding to 15 digits prints it as 0.3.
    QTest::newRow("float noise hidden") << 0.1 + 0.2 << "0.3" << "0,3";
    QTest::newRow("negative") << -1234.25 << "-1234.25" << "-1234,25";
    QTest::newRow("small fixed") << 0.00001 << "0.00001" << "0,00001";
    QTest::newRow("smaller goes scientific") << 0.0000012 << "1.2E-6" << "1,2E-6";
    QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345" << "123456789012345";
    QTest::newRow("16 integer digits") << 1234567890123456.0 << "1.23456789012346E15" << "1,23456789012346E15";
    QTest::newRow("big") << 1e20 << "1E20" << "1E20";
    // clang-format on
}

void TestRegional::floatText()
{
    QFETCH(double, value);
    QFETCH(QString, dot);
    QFETCH(QString, comma);
    QCOMPARE(FloatToText(value, u'.'), dot);
    QCOMPARE(FloatToText(value, u','), comma);
    // The parsed dot text must equal the value rounded to 15 digits, not the original double. The
    // -999 fallback makes a failed parse fail the comparison.
    QCOMPARE(ParseFloat(dot, u'.').value_or(-999), QString::number(value, 'g', 15).toDouble());
}

// Only the given decimal separator is accepted. The other mark, or a group separator, fails the
// parse rather than being skipped.
void TestRegional::parseFloat_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decimalPoint");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("dot") << "1.5" << "." << true << 1.5;
    QTest::newRow("comma") << "1,5" << "," << true << 1.5;
    QTest::newRow("dot where comma is the separator") << "1.5" << "," << false << 0.0;
    QTest::newRow("comma where dot is the separator") << "1,5" << "." << false << 0.0;
    QTest::newRow("group separator") << "1.000,5" << "," << false << 0.0;
    QTest::newRow("exponent") << "1,5E3" << "," << true << 1500.0;
    QTest::newRow("blanks") << " -2.25 " << "." << true << -2.25;
    QTest::newRow("empty") << "" << "." << false << 0.0;
    QTest::newRow("text") << "abc" << "." << false << 0.0;
    // nan and inf are rejected, so a parse can only produce a finite number.
    QTest::newRow("nan") << "nan" << "." << false << 0.0;
    QTest::newRow("inf") << "inf" << "." << false << 0.0;
    // clang-format on
}

void TestRegional::parseFloat()
{
    QFETCH(QString, text);
    QFETCH(QString, decimalPoint);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = ParseFloat(text, decimalPoint.at(0));
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// Cuts toward zero at the given number of places, and negative places act like zero.
void TestRegional::truncateDecimals_data()
{
    // clang-format off
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("cut, not rounded") << 1.999 << 2 << 1.99;
    QTest::newRow("toward zero") << -1.999 << 2 << -1.99;
    // The double nearest 1.15 is slightly below it, so scaling by 100 and flooring could give
    // 1.14. The expected 1.15 requires that this digit is kept.
    QTest::newRow("binary noise does not lose a digit") << 1.15 << 2 << 1.15;
    QTest::newRow("no decimals") << 7.9 << 0 << 7.0;
    QTest::newRow("negative places") << 7.9 << -1 << 7.0;
    QTest::newRow("shorter than places") << 2.5 << 4 << 2.5;
    QTest::newRow("tiny to zero") << 0.0004 << 3 << 0.0;
    QTest::newRow("tiny kept") << 0.000123 << 5 << 0.00012;
    QTest::newRow("big") << 1e20 << 2 << 1e20;
    // clang-format on
}

void TestRegional::truncateDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(TruncateDecimals(value, decimals), expected);
}

// Rounded to four places, then trailing zeros are dropped. A value that rounds to zero prints as
// "0" with no sign.
void TestRegional::currencyText_data()
{
    // clang-format off
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 3.0 << "3";
    QTest::newRow("trailing zeros dropped") << 12.5 << "12,5";
    QTest::newRow("four places") << 0.1234 << "0,1234";
    QTest::newRow("rounded to four places") << 12.34567 << "12,3457";
    QTest::newRow("negative") << -0.5 << "-0,5";
    QTest::newRow("negative zero") << -0.00001 << "0";
    // clang-format on
}

void TestRegional::currencyText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CurrencyToText(value, u','), text);
}

// Each row gives a locale's date and time pattern, first with its own separators, then with '/'
// and ':' forced.
void TestRegional::dateTimeFormat_data()
{
    // clang-format off
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QString>("fixedSeparators");
    const QDateTime v(QDate(2024, 1, 5), QTime(7, 3, 4));
    QTest::newRow("pt_BR") << "pt_BR" << "dd/MM/yyyy HH:mm:ss" << "dd/MM/yyyy HH:mm:ss";
    // Two-digit years would come back in the wrong century.
    QTest::newRow("en_US") << "en_US" << "M/d/yyyy h:mm:ss AP" << "M/d/yyyy h:mm:ss AP";
    // Only de_DE shows the replacement, because its date separator is '.'.
    QTest::newRow("de_DE") << "de_DE" << "dd.MM.yyyy HH:mm:ss" << "dd/MM/yyyy HH:mm:ss";
    // clang-format on
}

void TestRegional::dateTimeFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, regional);
    QFETCH(QString, fixedSeparators);
    const QLocale l(locale);
    const auto own = DateTimeFormat(l);
    QCOMPARE(own.date + u' ' + own.time, regional);
    const auto fixed = DateTimeFormat(l, u'/', u':');
    QCOMPARE(fixed.date + u' ' + fixed.time, fixedSeparators);
}

void TestRegional::dateTimeText()
{
    const QLocale pt(QStringLiteral("pt_BR"));
    const auto f = DateTimeFormat(pt, u'/', u':');
    QCOMPARE(DateTimeToText(QDateTime(QDate(2024, 1, 5), QTime(7, 3, 4)), f, pt),
             QStringLiteral("05/01/2024 07:03:04"));
    // The time part is left out when it is exactly midnight.
    QCOMPARE(DateTimeToText(QDateTime(QDate(2024, 1, 5), QTime(0, 0)), f, pt), QStringLiteral("05/01/2024"));
    // Milliseconds alone do not bring the time back.
    QCOMPARE(DateTimeToText(QDateTime(QDate(2024, 1, 5), QTime(0, 0, 0, 500)), f, pt), QStringLiteral("05/01/2024"));
    // The zero date still prints its date when a time is present.
    QCOMPARE(DateTimeToText(QDateTime(ZeroDate(), QTime(10, 30)), f, pt), QStringLiteral("30/12/1899 10:30:00"));
    // An invalid QDateTime gives an empty string.
    QCOMPARE(DateTimeToText(QDateTime(), f, pt), QString());
    const QLocale us(QStringLiteral("en_US"));
    QCOMPARE(DateTimeToText(QDateTime(QDate(2024, 1, 5), QTime(19, 3, 4)), DateTimeFormat(us, u'/', u':'), us),
             QStringLiteral("1/5/2024 7:03:04 PM"));
}

// Fields may have one digit, and seconds may be left out. A time on its own lands on ZeroDate.
// Rows that must fail expect an invalid QDateTime, which value_or supplies.
void TestRegional::parseDateTime_data()
{
    // clang-format off
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDate d(2024, 1, 5);
    QTest::newRow("full") << "pt_BR" << "05/01/2024 07:03:04" << QDateTime(d, QTime(7, 3, 4));
    QTest::newRow("one digit fields") << "pt_BR" << "5/1/2024 7:3:4" << QDateTime(d, QTime(7, 3, 4));
    QTest::newRow("no seconds") << "pt_BR" << "05/01/2024 07:03" << QDateTime(d, QTime(7, 3));
    QTest::newRow("date alone") << "pt_BR" << "05/01/2024" << QDateTime(d, QTime(0, 0));
    QTest::newRow("time alone") << "pt_BR" << "10:30:00" << QDateTime(ZeroDate(), QTime(10, 30));
    QTest::newRow("extra blanks") << "pt_BR" << " 05/01/2024   07:03:04 " << QDateTime(d, QTime(7, 3, 4));
    QTest::newRow("12-hour clock") << "en_US" << "1/5/2024 7:03:04 PM" << QDateTime(d, QTime(19, 3, 4));
    QTest::newRow("bad day") << "pt_BR" << "32/01/2024" << QDateTime();
    // In pt_BR the first field is the day, so 25 is read as a month and rejected.
    QTest::newRow("month first is wrong here") << "pt_BR" << "01/25/2024" << QDateTime();
    QTest::newRow("text") << "pt_BR" << "amanhã" << QDateTime();
    QTest::newRow("empty") << "pt_BR" << "" << QDateTime();
    // clang-format on
}

void TestRegional::parseDateTime()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QLocale l(locale);
    QCOMPARE(ParseDateTime(text, DateTimeFormat(l, u'/', u':'), l).value_or(QDateTime()), expected);
}

void TestRegional::internetSettingsValues()
{
    QTemporaryDir dir;
    TInternetSettings key(dir.filePath(QStringLiteral("sub/internet-settings.ini")));
    // Open(false) fails when there is no file. Open(true) creates it, including the missing sub
    // folder.
    QVERIFY(!key.Open(false));
    QVERIFY(key.Open(true));
    QVERIFY(key.WriteText(QStringLiteral("ProxyServer"), QStringLiteral("proxy:3128")));
    QVERIFY(key.WriteInteger(QStringLiteral("ProxyEnable"), 1));
    QVERIFY(key.WriteBinary(QStringLiteral("Blob"), QByteArray("\x01\xFF", 2)));

    TInternetSettings reader(key.Path());
    QVERIFY(reader.Open(false));
    // Value names match regardless of case.
    QCOMPARE(reader.ValueKind(QStringLiteral("proxyserver")), TInternetSettings::Kind::Text);
    QCOMPARE(reader.ReadText(QStringLiteral("ProxyServer")).value_or(QString()), QStringLiteral("proxy:3128"));
    QCOMPARE(reader.ReadInteger(QStringLiteral("ProxyEnable")).value_or(-1), 1);
    QCOMPARE(reader.ReadBinary(QStringLiteral("Blob")).value_or(QByteArray()), QByteArray("\x01\xFF", 2));
    // A value of another kind does not read as text.
    QVERIFY(!reader.ReadText(QStringLiteral("ProxyEnable")));
    QCOMPARE(reader.ValueKind(QStringLiteral("Nada")), TInternetSettings::Kind::None);
}

// The stored text carries a type prefix: sz for text, dword for an integer, hex for bytes. Text
// reads as enabled for yes, Enabled, 1 and ABL, and as disabled for no, 0 and empty. An integer is
// enabled when it is nonzero, bytes when the first byte is nonzero, and an empty binary is
// disabled.
void TestRegional::internetSettingsFlag_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("yes") << "sz:yes" << true;
    QTest::newRow("Enabled") << "sz:Enabled" << true;
    QTest::newRow("1 as text") << "sz:1" << true;
    QTest::newRow("part of the list") << "sz:ABL" << true;
    QTest::newRow("no") << "sz:no" << false;
    QTest::newRow("0 as text") << "sz:0" << false;
    QTest::newRow("empty text") << "sz:" << false;
    QTest::newRow("integer 0") << "dword:0" << false;
    QTest::newRow("integer 2") << "dword:2" << true;
    QTest::newRow("binary first byte 1") << "hex:01,00" << true;
    QTest::newRow("binary first byte 0") << "hex:00,01" << false;
    QTest::newRow("empty binary") << "hex:" << false;
    // clang-format on
}

void TestRegional::internetSettingsFlag()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the registry holds these settings, not this file");
#endif
    QFETCH(QString, stored);
    QFETCH(bool, enabled);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The values sit under a single section named after the registry key path.
    f.write("[Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\nProxyEnable=" + stored.toLatin1()
            + "\n");
    f.close();
    TInternetSettings key(path);
    QVERIFY(key.Open(false));
    QCOMPARE(key.ReadFlag(QStringLiteral("ProxyEnable")), enabled);
}

void TestRegional::internetSettingsOpen()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the registry holds these settings, not this file");
#endif
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    TInternetSettings key(plain + QStringLiteral("/tarpon/internet-settings.ini"));
    // The path runs through a regular file, so the folder cannot be created. Open and writes
    // report false rather than throwing.
    QVERIFY(!key.Open(true));
    QVERIFY(!key.WriteText(QStringLiteral("ProxyServer"), QStringLiteral("x")));

    qputenv("TARPON_INTERNET_SETTINGS", "/somewhere/settings.ini");
    // The override variable is used exactly as given. Once it is unset, the file goes into its own
    // folder under XDG_CONFIG_HOME.
    QCOMPARE(TInternetSettings::DefaultPath(), QStringLiteral("/somewhere/settings.ini"));
    qunsetenv("TARPON_INTERNET_SETTINGS");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    QCOMPARE(TInternetSettings::DefaultPath(), QStringLiteral("/cfg/tarpon/internet-settings.ini"));
}

QTEST_GUILESS_MAIN(TestRegional)
#include "test_regional.moc"
