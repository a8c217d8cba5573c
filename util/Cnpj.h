#pragma once
// Check digits and display mask of the CNPJ, the company tax number: 12 characters that are
// digits or, since the alphanumeric CNPJ, upper-case letters A-Z (8 of root, 4 of order), then
// 2 check digits, which are always digits.
#include <QString>
#include <QStringView>

// Sum of value x weight, walking the characters from the last to the first; the weight starts
// at firstWeight and goes up by one, back to resetWeight once it has reached maxWeight. A digit
// or an upper-case letter A-Z is worth its ASCII code minus 48 ('0' 0, 'A' 17, 'Z' 42); any
// other character counts as 0.
int WeightedDigitSum(QStringView digits, int resetWeight, int maxWeight, int firstWeight);

// Modulo-11 check digit over the weighted sum: 11 - (sum mod 11), or 0 when that is above 9.
int Mod11CheckDigit(QStringView digits, int resetWeight, int maxWeight, int firstWeight);

// True for 12 digits or upper-case letters followed by the two check digits of them.
// A masked or lower-case entry must be reduced with NormalizeCnpj first.
bool IsValidCnpj(QStringView text);

// "12345678000195" -> "12.345.678/0001-95", "12ABC34501DE35" -> "12.ABC.345/01DE-35"; any text
// that is not 12 digits or upper-case letters and 2 digits comes back unchanged.
QString FormatCnpj(const QString &text);

// The CNPJ as statements and checks take it: its digits and letters in their order, letters
// upper-cased, every other character (the mask) removed. A numeric CNPJ gives its DigitsOnly.
QString NormalizeCnpj(QStringView text);
