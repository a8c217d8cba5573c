#include "util/Cnpj.h"

#include <QtTest>

class TestCnpj : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void weightedDigitSum_data();
    void weightedDigitSum();
    void mod11CheckDigit_data();
    void mod11CheckDigit();
    void isValidCnpj_data();
    void isValidCnpj();
    void formatCnpj_data();
    void formatCnpj();
};

void TestCnpj::weightedDigitSum_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("reset");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("sum");
    // From the right: 1x2 + 0x3 + 0x4 + 0x5 + 8x6 + 7x7 + 6x8 + 5x9 + 4x2 + 3x3 + 2x4 + 1x5.
    QTest::newRow("cnpj first digit") << "123456780001" << 2 << 9 << 2 << 222;
    QTest::newRow("cnpj second digit") << "1234567800019" << 2 << 9 << 2 << 237;
    QTest::newRow("weights wrap to reset") << "1111111111" << 2 << 9 << 2 << 49;
    QTest::newRow("reset differs from first") << "111" << 1 << 3 << 3 << 6;
    QTest::newRow("empty") << "" << 2 << 9 << 2 << 0;
}

void TestCnpj::weightedDigitSum()
{
    QFETCH(QString, digits);
    QFETCH(int, reset);
    QFETCH(int, max);
    QFETCH(int, first);
    QFETCH(int, sum);
    QCOMPARE(WeightedDigitSum(digits, reset, max, first), sum);
}

void TestCnpj::mod11CheckDigit_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("check");
    QTest::newRow("remainder 0") << "0" << 0;
    QTest::newRow("remainder 1") << "6" << 0;   // 12 mod 11 = 1
    QTest::newRow("remainder 2") << "1" << 9;   // 2 mod 11 = 2
    QTest::newRow("remainder 10") << "5" << 1;  // 10 mod 11 = 10
    QTest::newRow("cnpj first") << "123456780001" << 9;
    QTest::newRow("cnpj second") << "1234567800019" << 5;
}

void TestCnpj::mod11CheckDigit()
{
    QFETCH(QString, digits);
    QFETCH(int, check);
    QCOMPARE(Mod11CheckDigit(digits, 2, 9, 2), check);
}

void TestCnpj::isValidCnpj_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << "12345678000195" << true;
    QTest::newRow("valid 2") << "11222333000181" << true;
    QTest::newRow("all zeros") << "00000000000000" << true;
    QTest::newRow("wrong second digit") << "12345678000190" << false;
    QTest::newRow("wrong first digit") << "12345678000185" << false;
    QTest::newRow("swapped digits") << "21345678000195" << false;
    QTest::newRow("13 digits") << "1234567800019" << false;
    QTest::newRow("15 digits") << "123456780001950" << false;
    QTest::newRow("masked") << "12.345.678/0001-95" << false;
    QTest::newRow("letter") << "1234567800019X" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCnpj::isValidCnpj()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidCnpj(text), valid);
}

void TestCnpj::formatCnpj_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("digits") << "12345678000195" << "12.345.678/0001-95";
    QTest::newRow("invalid check digits still masked") << "12345678000100" << "12.345.678/0001-00";
    QTest::newRow("13 digits") << "1234567800019" << "1234567800019";
    QTest::newRow("already masked") << "12.345.678/0001-95" << "12.345.678/0001-95";
    QTest::newRow("14 with letter") << "1234567800019X" << "1234567800019X";
    QTest::newRow("empty") << "" << "";
}

void TestCnpj::formatCnpj()
{
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    QCOMPARE(FormatCnpj(text), formatted);
}

QTEST_GUILESS_MAIN(TestCnpj)
#include "test_cnpj.moc"
