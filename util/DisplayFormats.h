#pragma once
// Numeric display patterns and the formatter that renders them with the current locale's
// group and decimal separators.
#include <QString>
#include <QStringList>

// The twelve display patterns, indexed from 0.
const QStringList &DisplayFormats();
inline constexpr int kMoneyFormat = 0;    // "#,##0.00"
inline constexpr int kQuantityFormat = 6; // "#,##0.###"

// Formats a number by a picture pattern:
//   0   a digit, shown even when it is a leading or trailing zero
//   #   a digit, left out when it is a leading or trailing zero
//   .   the place of the decimal separator (shown only when decimals follow)
//   ,   group the integer digits by three
//   '..' or ".." literal text; any other character is literal too ("%", " Kg")
//   ;   separates sections for positive;negative;zero values (the negative section shows no sign)
// Rounds half away from zero. An empty pattern gives the general text with 15 significant digits.
QString FormatNumber(const QString &pattern, double value);
