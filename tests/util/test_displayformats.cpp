/*
 * Checks the table of number display patterns returned by DisplayFormats and how FormatNumber
 * renders a double through such a pattern. Each test starts from the Brazilian Portuguese default
 * locale set in init, so expected texts group with '.' and mark decimals with ','.
 * followsTheLocale switches to US English to show that both marks come from the locale, not from
 * the pattern. formatNumber is data-driven: formatNumber_data lists pattern, value and expected
 * text, and formatNumber compares one row at a time.
 */
#include "util/DisplayFormats.h"

#include <QLocale>
#include <QtTest>

class TestDisplayFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void table();
    void formatNumber_data();
    void formatNumber();
    void followsTheLocale();
};

// QtTest calls init before every test function, so the locale switch in followsTheLocale cannot
// leak into a test that runs after it.
void TestDisplayFormats::init()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestDisplayFormats::table()
{
    // The rows in formatNumber_data pick patterns by bare index, so the order of this table
    // matters as much as its content.
    const QStringList &f = DisplayFormats();
    QCOMPARE(f.size(), 12);
    QCOMPARE(f.at(kMoneyFormat), QStringLiteral("#,##0.00"));
    QCOMPARE(f.at(kQuantityFormat), QStringLiteral("#,##0.###"));
    QCOMPARE(f.at(3), QStringLiteral("#,##0.00# Kg"));
    QCOMPARE(f.at(11), QStringLiteral("#,##0 km/h"));
}

void TestDisplayFormats::formatNumber_data()
{
    // clang-format off
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const QStringList &f = DisplayFormats();
    QTest::newRow("money") << f.at(0) << 1234567.891 << "1.234.567,89";
    QTest::newRow("money zero") << f.at(0) << 0.0 << "0,00";
    QTest::newRow("money below one") << f.at(0) << 0.5 << "0,50";
    QTest::newRow("money negative") << f.at(0) << -1234.5 << "-1.234,50";
    // Ties round away from zero: 0.125 is exact in binary, so it becomes 0,13 and -0.125 becomes
    // -0,13.
    QTest::newRow("money half away from zero") << f.at(0) << 0.125 << "0,13";
    QTest::newRow("money negative half") << f.at(0) << -0.125 << "-0,13";
    // 2.675 is stored as a double slightly below 2.675, so it rounds down to 2,67; rounding works
    // on the stored value, not on the decimal text.
    QTest::newRow("money binary noise") << f.at(0) << 2.675 << "2,67";
    QTest::newRow("money carry") << f.at(0) << 999.995 << "1.000,00";
    // A negative value that rounds to zero prints without a sign.
    QTest::newRow("money negative to zero") << f.at(0) << -0.001 << "0,00";
    QTest::newRow("money exact group") << f.at(0) << 100000.0 << "100.000,00";
    QTest::newRow("money large") << f.at(0) << 12345678901.25 << "12.345.678.901,25";
    QTest::newRow("quantity whole") << f.at(6) << 2.0 << "2";
    QTest::newRow("quantity decimals") << f.at(6) << 1234.5 << "1.234,5";
    QTest::newRow("quantity three decimals") << f.at(6) << 0.0015 << "0,002";
    // With this pattern zero prints as an empty string and 0.5 as ',5', so no integer digit is
    // forced.
    QTest::newRow("optional digits, zero") << f.at(1) << 0.0 << "";
    QTest::newRow("optional digits, fraction") << f.at(1) << 0.5 << ",5";
    QTest::newRow("optional digits") << f.at(1) << 1234.567 << "1.234,57";
    QTest::newRow("two to four decimals") << f.at(2) << 1.23456 << "1,2346";
    QTest::newRow("two to four decimals, min") << f.at(2) << 1.2 << "1,20";
    QTest::newRow("Kg suffix") << f.at(3) << 12.5 << "12,50 Kg";
    QTest::newRow("percent literal") << f.at(4) << 12.5 << "12,50%";
    QTest::newRow("percent whole") << f.at(5) << 7.0 << "7%";
    QTest::newRow("integer rounds") << f.at(7) << 999999.5 << "1.000.000";
    QTest::newRow("six decimals") << f.at(8) << 3.14159265 << "3,141593";
    // The expected text shows that pattern 8 adds no group separators even above 999.
    QTest::newRow("six decimals, no grouping") << f.at(8) << 1234.0 << "1234,000000";
    QTest::newRow("one decimal carry") << f.at(9) << 999.96 << "1.000,0";
    QTest::newRow("km/h") << f.at(11) << 80.4 << "80 km/h";
    // A '0' placeholder pads with leading zeros, integer digits beyond the placeholders are never
    // cut, and a pattern with no integer placeholder still prints them.
    QTest::newRow("leading zeros") << "0000" << 12.0 << "0012";
    QTest::newRow("digits beyond placeholders") << "00" << 12345.0 << "12345";
    QTest::newRow("no integer placeholder") << ".00" << 12.5 << "12,50";
    // Text in single or double quotes is copied as it stands, placeholder characters included, and
    // a minus sign goes before such a prefix.
    QTest::newRow("quoted prefix") << "'R$ '#,##0.00" << 5.0 << "R$ 5,00";
    QTest::newRow("quoted placeholders") << "0 \"#0.\"" << 5.0 << "5 #0.";
    QTest::newRow("sign before prefix") << "'R$ '#,##0.00" << -5.0 << "-R$ 5,00";
    // Sections split by ';' are positive, negative and zero. The negative section prints the
    // absolute value with its own decoration and no '-', and the zero section is chosen after
    // rounding, so 0.001 lands in it.
    QTest::newRow("negative section") << "0.00;(0.00);'zero'" << -5.0 << "(5,00)";
    QTest::newRow("zero section") << "0.00;(0.00);'zero'" << 0.0 << "zero";
    QTest::newRow("rounds into zero section") << "0.00;(0.00);'zero'" << 0.001 << "zero";
    QTest::newRow("positive section") << "0.00;(0.00);'zero'" << 5.0 << "5,00";
    // An empty negative section falls back to the positive one with a '-' in front; -1.25 rounds
    // away from zero to -1,3.
    QTest::newRow("empty negative section") << "0.0;;'-'" << -1.25 << "-1,3";
    QTest::newRow("empty pattern") << "" << 1.5 << "1,5";
    // clang-format on
}

void TestDisplayFormats::formatNumber()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(pattern, value), text);
}

void TestDisplayFormats::followsTheLocale()
{
    // The same patterns under US English swap the grouping and decimal marks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(FormatNumber(DisplayFormats().at(kMoneyFormat), 1234567.5), QStringLiteral("1,234,567.50"));
    QCOMPARE(FormatNumber(DisplayFormats().at(kQuantityFormat), 0.25), QStringLiteral("0.25"));
}

QTEST_GUILESS_MAIN(TestDisplayFormats)
#include "test_displayformats.moc"
