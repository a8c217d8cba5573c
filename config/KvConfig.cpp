/*
 * Implements the typed reads and writes by turning every value into text and passing it through
 * DoReadString and DoWriteString, which a subclass overrides or the OnRead and OnWrite handlers
 * serve. Each read first formats its default the way the stored text would look and hands that
 * text down, so a backend that answers an absent key with the default gets back exactly the
 * default. Text that then fails to parse also gives the default. Ranged reads clamp the result
 * afterwards through InRange. Dates and times all travel as one date-time text in the locale's
 * pattern with "/" and ":".
 */
#include "config/KvConfig.h"

#include "platform/RegionalText.h"

#include <QLocale>

namespace {

// Shared by every ranged read, so the fallback rule is the same for numbers, dates and times.
// Example: value 50 in range 1..10 gives 5 with default 5, but 1 with default 0, since that
// default lies outside the range.
template <typename T>
T InRange(const T &value, const T &defValue, const T &minValue, const T &maxValue)
{
    if (value < minValue || value > maxValue)
        return (defValue < minValue || defValue > maxValue) ? minValue : defValue;
    return value;
}

// Builds the same format ReadDateTime parses with, so a value written under a locale reads back
// under that locale.
QString DateTimeText(const QDateTime &value)
{
    const QLocale locale;
    return Regional::DateTimeToText(value, Regional::DateTimeFormat(locale, u'/', u':'), locale);
}

QDateTime WithTime(const QTime &t)
{
    // A bare time rides on the zero date so it can be stored as a full date-time; an invalid time
    // becomes a null date-time.
    return t.isValid() ? QDateTime(Regional::ZeroDate(), t) : QDateTime();
}

QDateTime AtMidnight(const QDate &d)
{
    // An invalid date maps to a null date-time, so "no date" round-trips.
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace

void TKvConfig::DoReadString(const QString &ident, const QString &defValue, QString &value) const
{
    // defValue is only passed along; the handler decides whether an absent key takes it.
    if (m_onRead)
        m_onRead(*this, ident, defValue, value);
}

void TKvConfig::DoWriteString(const QString &ident, const QString &value)
{
    if (m_onWrite)
        m_onWrite(*this, ident, value);
}

QString TKvConfig::ReadString(const QString &ident, const QString &defValue) const
{
    // value starts empty, so an override or handler that never assigns it returns empty text
    // rather than defValue.
    QString value;
    DoReadString(ident, defValue, value);
    return value;
}

int TKvConfig::ReadInteger(const QString &ident, int defValue) const
{
    // The default goes down as decimal text, so a default handed back parses to the same number.
    // Text ParseInt rejects also falls back to defValue.
    return Regional::ParseInt(ReadString(ident, QString::number(defValue))).value_or(defValue);
}

int TKvConfig::ReadInteger(const QString &ident, int defValue, int minValue, int maxValue) const
{
    return InRange(ReadInteger(ident, defValue), defValue, minValue, maxValue);
}

double TKvConfig::ReadFloat(const QString &ident, double defValue) const
{
    // Both the default's text and the parse use ".", whatever separator the user's locale has.
    return Regional::ParseFloat(ReadString(ident, Regional::FloatToText(defValue, u'.')), u'.').value_or(defValue);
}

double TKvConfig::ReadFloat(const QString &ident, double defValue, double minValue, double maxValue) const
{
    return InRange(ReadFloat(ident, defValue), defValue, minValue, maxValue);
}

double TKvConfig::ReadDec(const QString &ident, int decimals) const
{
    return ReadDec(ident, 0.0, decimals);
}

double TKvConfig::ReadDec(const QString &ident, double defValue, int decimals) const
{
    // Only the default is cut: default 1.239 with 2 decimals passes 1.23, while a stored "1.239"
    // still reads as 1.239.
    return ReadFloat(ident, Regional::TruncateDecimals(defValue, decimals));
}

double TKvConfig::ReadDec(const QString &ident, double defValue, double minValue, double maxValue, int decimals) const
{
    return ReadFloat(ident, Regional::TruncateDecimals(defValue, decimals),
                     Regional::TruncateDecimals(minValue, decimals), Regional::TruncateDecimals(maxValue, decimals));
}

QDateTime TKvConfig::ReadDateTime(const QString &ident, const QDateTime &defValue) const
{
    const QLocale locale;
    const auto format = Regional::DateTimeFormat(locale, u'/', u':');
    const QString text = ReadString(ident, Regional::DateTimeToText(defValue, format, locale));
    // One format serves for the default's text and the parse, so the default survives a round
    // trip.
    return Regional::ParseDateTime(text, format, locale).value_or(defValue);
}

QDateTime TKvConfig::ReadDateTime(const QString &ident, const QDateTime &defValue, const QDateTime &minValue,
                                  const QDateTime &maxValue) const
{
    return InRange(ReadDateTime(ident, defValue), defValue, minValue, maxValue);
}

QDate TKvConfig::ReadDate(const QString &ident, const QDate &defValue) const
{
    const QDateTime v = ReadDateTime(ident, AtMidnight(defValue));
    // An invalid result, as from a null default with nothing stored, returns defValue rather than
    // a date taken from it.
    return v.isValid() ? v.date() : defValue;
}

QDate TKvConfig::ReadDate(const QString &ident, const QDate &defValue, const QDate &minValue,
                          const QDate &maxValue) const
{
    return InRange(ReadDate(ident, defValue), defValue, minValue, maxValue);
}

QTime TKvConfig::ReadTime(const QString &ident, const QTime &defValue) const
{
    const QDateTime v = ReadDateTime(ident, WithTime(defValue));
    // Any date part of the stored text is dropped; only the time is kept.
    return v.isValid() ? v.time() : defValue;
}

QTime TKvConfig::ReadTime(const QString &ident, const QTime &defValue, const QTime &minValue,
                          const QTime &maxValue) const
{
    return InRange(ReadTime(ident, defValue), defValue, minValue, maxValue);
}

bool TKvConfig::ReadBool(const QString &ident, bool defValue) const
{
    // "2" or "-1" read as true; text that is not an integer gives defValue.
    return ReadInteger(ident, defValue ? 1 : 0) != 0;
}

void TKvConfig::WriteString(const QString &ident, const QString &value)
{
    DoWriteString(ident, value);
}

void TKvConfig::WriteInteger(const QString &ident, int value)
{
    WriteString(ident, QString::number(value));
}

void TKvConfig::WriteFloat(const QString &ident, double value)
{
    WriteString(ident, Regional::FloatToText(value, u'.'));
}

void TKvConfig::WriteDec(const QString &ident, double value, int decimals)
{
    WriteFloat(ident, Regional::TruncateDecimals(value, decimals));
}

void TKvConfig::WriteDateTime(const QString &ident, const QDateTime &value)
{
    WriteString(ident, DateTimeText(value));
}

void TKvConfig::WriteDate(const QString &ident, const QDate &value)
{
    WriteDateTime(ident, AtMidnight(value));
}

void TKvConfig::WriteTime(const QString &ident, const QTime &value)
{
    WriteDateTime(ident, WithTime(value));
}

void TKvConfig::WriteBool(const QString &ident, bool value)
{
    WriteString(ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}
