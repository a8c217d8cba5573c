#pragma once
// Number and date-time text as the Windows program's runtime wrote and read it: integers in
// decimal, floats in the general 15-digit form, currency with up to four decimals, date-time as
// the short date pattern followed by the long time pattern (the time left out at midnight).
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace Regional {

// Optional leading blanks and sign, then decimal digits that fit in 32 bits.
std::optional<int> ParseInt(const QString &text);

// 15 significant digits, no trailing zeros, no group separators; scientific form ("1.5E20",
// "1E-7") for values below 0.00001 or with more than 15 integer digits.
QString FloatToText(double value, QChar decimalPoint);
// Surrounding blanks allowed, an exponent allowed; group separators and the other decimal
// character are not. Infinities and NaN are refused.
std::optional<double> ParseFloat(const QString &text, QChar decimalPoint);
// Cuts to the given decimal places toward zero, on the 15-digit decimal form (so 1.15 cut to
// two places stays 1.15). Negative places count as 0.
double TruncateDecimals(double value, int decimals);

// Currency values are kept as doubles rounded to four decimal places.
double RoundCurrency(double value);
// Up to four decimals, trailing zeros dropped ("12,5", "3").
QString CurrencyToText(double value, QChar decimalPoint);

// Date and time patterns in QLocale's syntax.
struct TDateTimeFormat {
    QString date;
    QString time;
};

// The locale's short date and long time patterns without the time-zone field and with the year
// always in four digits (two would lose the century on reading back). Given separators replace
// the locale's own ones between the date fields and between the time fields.
TDateTimeFormat DateTimeFormat(const QLocale &locale, QChar dateSeparator = QChar(), QChar timeSeparator = QChar());

// The date-time that holds a bare time of day: 30/12/1899, day zero of the Windows date-time.
QDate ZeroDate();

// Empty for a null value; the time is left out when hours, minutes and seconds are all zero.
QString DateTimeToText(const QDateTime &value, const TDateTimeFormat &format, const QLocale &locale);
// Accepts date and time, date and time without seconds, date alone (midnight) and time alone
// (on ZeroDate()); one-digit days, months, hours, minutes and seconds are accepted.
std::optional<QDateTime> ParseDateTime(const QString &text, const TDateTimeFormat &format, const QLocale &locale);

} // namespace Regional
