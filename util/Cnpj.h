#pragma once
// Check digits and display mask of the CNPJ, the 14-digit company tax number.
#include <QString>
#include <QStringView>

// Sum of digit x weight, walking the digits from the last to the first; the weight starts at
// firstWeight and goes up by one, back to resetWeight once it has reached maxWeight.
// Callers pass digits only; any other character counts as 0.
int WeightedDigitSum(QStringView digits, int resetWeight, int maxWeight, int firstWeight);

// Modulo-11 check digit over the weighted sum: 11 - (sum mod 11), or 0 when that is above 9.
int Mod11CheckDigit(QStringView digits, int resetWeight, int maxWeight, int firstWeight);

// True for exactly 14 digits whose two last digits are the check digits of the others.
// A masked entry must be reduced with DigitsOnly first.
bool IsValidCnpj(QStringView text);

// "12345678000195" -> "12.345.678/0001-95"; any text that is not 14 digits comes back unchanged.
QString FormatCnpj(const QString &text);
