#pragma once
// Dates, times of day, durations and time-zone offsets between text and values.
// The locale settings (separators, short date format) are those of the default QLocale,
// read at every call. Failures raise EConvertError (util/Exceptions.h).
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The current locale's settings, as the parsers read them.
QChar LocaleDateSeparator();
QChar LocaleTimeSeparator();
QString LocaleShortDateFormat();

// Two-digit years fall in the hundred years that start this many years before the current one.
// Process-wide, 50 unless changed.
int TwoDigitYearCenturyWindow();
void SetTwoDigitYearCenturyWindow(int window);

// "yyyy-mm-dd" whatever the locale, in single quotes when `quoted`. An invalid date gives an empty
// text ('' when quoted).
QString DateToSqlText(bool quoted, const QDate &date);
QString DateToSqlText(bool quoted, const QDateTime &dateTime);

// All-digit short forms relative to today (5, 0512, 051224, 05122024), otherwise the locale's
// short date format with the day, month and year numbers in its order (the year may be left
// out, 1 or 2 digits for day and month are fine).
// Raises "Invalid argument to date encode" or "'<text>' is not a valid date".
QDate ParseDate(const QString &text);
QDate ParseDate(const QString &text, const QDate &today);

// "8:30", "8:30:15", "8", "0830", "083015" -> time of day. Raises "'<text>' is not a valid time".
QTime ParseTime(const QString &text);

// Hours and minutes as signed minutes: "1:30", "-1:30", "0130", "1" -> 90, -90, 90, 60.
// Raises "'<text>' não é um tempo válido.".
int ParseDuration(const QString &text);
// 90 -> "01:30", -90 -> "-01:30", 6000 -> "100:00" (with the locale's time separator).
QString DurationToText(int minutes);

// "+03:00", "-0300", "3" -> 180, -180, 180. Raises "'<text>' não é um fuso horário válido.".
int ParseTimeZone(const QString &text);
// Always signed: 0 -> "+00:00", -180 -> "-03:00".
QString TimeZoneToText(int minutes);
// The absolute offset as a time of day formatted with a QTime pattern ("hh:mm"), after its sign.
QString FormatTimeZone(const QString &timePattern, int minutes);

// The same moment with the seconds and milliseconds cut.
QDateTime DropSeconds(const QDateTime &dateTime);
