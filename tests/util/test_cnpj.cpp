/*
 * Data-driven Qt tests pin down the CNPJ helpers: the weighted digit sum, its mod 11 check digit,
 * validation of the 14-character text, the dotted mask, and the reduction of typed text. Each slot
 * named X_data builds a table that QtTest feeds row by row to slot X, which fetches the columns by
 * name, so names and types must match in both. The sums in the first table reappear as inputs to
 * the check-digit table. Each validation row is checked both raw and after NormalizeCnpj.
 */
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
    void normalizeCnpj_data();
    void normalizeCnpj();
};

void TestCnpj::weightedDigitSum_data()
{
    // clang-format off
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("reset");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("sum");
    // From the right: 1x2 + 0x3 + 0x4 + 0x5 + 8x6 + 7x7 + 6x8 + 5x9 + 4x2 + 3x3 + 2x4 + 1x5.
    QTest::newRow("cnpj first digit") << "123456780001" << 2 << 9 << 2 << 222;
    // The thirteenth character is the first check digit 9, and every weight shifts one place left,
    // giving 237; the sums 222 and 237 are the inputs to the mod 11 rows below.
    QTest::newRow("cnpj second digit") << "1234567800019" << 2 << 9 << 2 << 237;
    // Ten ones take weights 2 through 9, which sum to 44, then restart at 2 and 3, giving 49.
    QTest::newRow("weights wrap to reset") << "1111111111" << 2 << 9 << 2 << 49;
    // The weight starts at first (3) and wraps past max to reset (1), not back to first, then
    // rises to 2: 3 + 1 + 2 = 6.
    QTest::newRow("reset differs from first") << "111" << 1 << 3 << 3 << 6;
    // No characters means no terms, so the sum is 0 whatever the weights.
    QTest::newRow("empty") << "" << 2 << 9 << 2 << 0;
    // A letter is worth its ASCII code minus 48: 'A' 17, 'Z' 42; anything else nothing.
    QTest::newRow("letters") << "AZ" << 2 << 9 << 2 << 17 * 3 + 42 * 2;
    // Only the Z contributes, at weight 2; the lower-case letter and the dot add nothing.
    QTest::newRow("lower case and signs count 0") << "a.Z" << 2 << 9 << 2 << 42 * 2;
    // clang-format on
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
    // clang-format off
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("check");
    // Together these rows fix the rule: a remainder of 0 or 1 gives 0, and any other remainder r
    // gives 11 minus r.
    QTest::newRow("remainder 0") << "0" << 0;
    QTest::newRow("remainder 1") << "6" << 0;   // 12 mod 11 = 1
    QTest::newRow("remainder 2") << "1" << 9;   // 2 mod 11 = 2
    QTest::newRow("remainder 10") << "5" << 1;  // 10 mod 11 = 10
    // 222 mod 11 is 2, so the digit is 11 - 2 = 9; 237 mod 11 is 6, so the second digit is 5.
    QTest::newRow("cnpj first") << "123456780001" << 9;
    QTest::newRow("cnpj second") << "1234567800019" << 5;
    // With letters worth their code minus 48, the weighted sum is 459; 459 mod 11 is 8, so the
    // digit is 3.
    QTest::newRow("alphanumeric first") << "12ABC34501DE" << 3;
    QTest::newRow("alphanumeric second") << "12ABC34501DE3" << 5;
    // clang-format on
}

void TestCnpj::mod11CheckDigit()
{
    QFETCH(QString, digits);
    QFETCH(int, check);
    // Every row uses the CNPJ weights: starting at 2, rising to 9, then wrapping back to 2.
    QCOMPARE(Mod11CheckDigit(digits, 2, 9, 2), check);
}

// `valid`: the text as it stands; `typedValid`: the text as the windows and the command line
// check it, reduced by NormalizeCnpj first.
void TestCnpj::isValidCnpj_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("typedValid");
    // Its check digits 9 and 5 are the ones the mod 11 rows derive from 123456780001.
    QTest::newRow("valid") << "12345678000195" << true << true;
    QTest::newRow("valid 2") << "11222333000181" << true << true;
    // Every weighted sum is 0, so both check digits come out as 0 and the text passes.
    QTest::newRow("all zeros") << "00000000000000" << true << true;
    QTest::newRow("wrong second digit") << "12345678000190" << false << false;
    QTest::newRow("wrong first digit") << "12345678000185" << false << false;
    QTest::newRow("swapped digits") << "21345678000195" << false << false;
    QTest::newRow("13 digits") << "1234567800019" << false << false;
    QTest::newRow("15 digits") << "123456780001950" << false << false;
    // The mask makes the raw text longer than 14 characters, so only the reduced form passes.
    QTest::newRow("masked") << "12.345.678/0001-95" << false << true;
    QTest::newRow("letter") << "1234567800019X" << false << false;
    QTest::newRow("empty") << "" << false << false;
    // Alphanumeric: the tax authority's example and others, letters in root and order.
    QTest::newRow("alphanumeric") << "12ABC34501DE35" << true << true;
    QTest::newRow("alphanumeric, letters first") << "AB12CD34000184" << true << true;
    QTest::newRow("alphanumeric, all Z") << "ZZZZZZZZZZZZ62" << true << true;
    QTest::newRow("alphanumeric masked") << "12.ABC.345/01DE-35" << false << true;
    QTest::newRow("alphanumeric wrong first digit") << "12ABC34501DE45" << false << false;
    QTest::newRow("alphanumeric wrong second digit") << "12ABC34501DE36" << false << false;
    QTest::newRow("alphanumeric swapped letters") << "12BAC34501DE35" << false << false;
    // Validation accepts only upper-case letters, so lower-case text passes only after
    // NormalizeCnpj upper-cases it.
    QTest::newRow("alphanumeric lower case") << "12abc34501de35" << false << true;
    QTest::newRow("alphanumeric lower case masked") << "12.abc.345/01de-35" << false << true;
    // The check positions must hold digits, even where the base holds letters.
    QTest::newRow("letter as first check digit") << "12ABC34501DEA5" << false << false;
    QTest::newRow("letter as second check digit") << "12ABC34501DE3E" << false << false;
    QTest::newRow("alphanumeric 13") << "12ABC34501DE3" << false << false;
    QTest::newRow("alphanumeric 15") << "12ABC34501DE350" << false << false;
    // Á is neither an ASCII letter nor a digit: the raw text is rejected, and normalizing drops
    // it, which leaves 13 characters.
    QTest::newRow("accented letter") << QString::fromUtf8("12ÁBC34501DE35") << false << false;
    // clang-format on
}

void TestCnpj::isValidCnpj()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, typedValid);
    QCOMPARE(IsValidCnpj(text), valid);
    // Reduce first, then validate, in the order typed text is checked.
    QCOMPARE(IsValidCnpj(NormalizeCnpj(text)), typedValid);
}

void TestCnpj::formatCnpj_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("digits") << "12345678000195" << "12.345.678/0001-95";
    // Masking looks only at length and characters, never at the check digits.
    QTest::newRow("invalid check digits still masked") << "12345678000100" << "12.345.678/0001-00";
    // Text that is not exactly 14 digits or upper-case letters comes back unchanged, which covers
    // short, already masked and lower-case input.
    QTest::newRow("13 digits") << "1234567800019" << "1234567800019";
    QTest::newRow("already masked") << "12.345.678/0001-95" << "12.345.678/0001-95";
    QTest::newRow("14 with letter") << "1234567800019X" << "1234567800019X";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("alphanumeric") << "12ABC34501DE35" << "12.ABC.345/01DE-35";
    QTest::newRow("alphanumeric lower case") << "12abc34501de35" << "12abc34501de35";
    // clang-format on
}

void TestCnpj::formatCnpj()
{
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    QCOMPARE(FormatCnpj(text), formatted);
}

void TestCnpj::normalizeCnpj_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("numeric masked") << "12.345.678/0001-95" << "12345678000195";
    // Blanks are dropped like any other sign.
    QTest::newRow("numeric other mask") << " 12 345 678 0001 95 " << "12345678000195";
    QTest::newRow("alphanumeric masked") << "12.ABC.345/01DE-35" << "12ABC34501DE35";
    // Letters are upper-cased as well as kept.
    QTest::newRow("lower case") << "12.abc.345/01de-35" << "12ABC34501DE35";
    // Only ASCII digits and letters: what no CNPJ holds is dropped, as DigitsOnly drops it.
    QTest::newRow("accents and full-width digits") << QString::fromUtf8("1Á2é３ç") << "12";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestCnpj::normalizeCnpj()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(NormalizeCnpj(text), normalized);
}

QTEST_GUILESS_MAIN(TestCnpj)
#include "test_cnpj.moc"
