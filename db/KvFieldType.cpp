/*
 * Maps field types to their storage kind, class and name, and converts dates, times and date-times
 * between Qt values, one 64-bit number, fixed dd/mm/yyyy hh:nn:ss text and day counts from
 * 30/12/1899. A date is stored as its Julian day, a time as its milliseconds of the day, and a
 * date-time as the Julian day times 86400000 plus those milliseconds. The decoders split these
 * numbers back with floor division. The text writers fill a small char buffer by hand rather than
 * going through locale formatting.
 */
#include "db/KvFieldType.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Both name lookups use this table, in enum order. A type missing from it is named "Unknown", and
// a name missing from it reads as ftUnknown.
const std::array<std::pair<TKvFieldType, const char *>, 14> kTypeNames{{
    {TKvFieldType::ftUnknown, "Unknown"},
    {TKvFieldType::ftString, "String"},
    {TKvFieldType::ftMemo, "Memo"},
    {TKvFieldType::ftBlob, "Blob"},
    {TKvFieldType::ftSmallint, "Smallint"},
    {TKvFieldType::ftInteger, "Integer"},
    {TKvFieldType::ftLargeint, "Largeint"},
    {TKvFieldType::ftBoolean, "Boolean"},
    {TKvFieldType::ftFloat, "Float"},
    {TKvFieldType::ftCurrency, "Currency"},
    {TKvFieldType::ftBCD, "BCD"},
    {TKvFieldType::ftDate, "Date"},
    {TKvFieldType::ftTime, "Time"},
    {TKvFieldType::ftDateTime, "DateTime"},
}};

} // namespace

TKvStorage KvStorageOf(TKvFieldType type)
{
    // Currency is kept as a float, like Float. Dates, times and booleans share the integer column.
    // String, Memo, Blob, BCD and Unknown fall to bytes.
    switch (type) {
    case TKvFieldType::ftFloat:
    case TKvFieldType::ftCurrency: return TKvStorage::Float;
    case TKvFieldType::ftSmallint:
    case TKvFieldType::ftInteger:
    case TKvFieldType::ftLargeint:
    case TKvFieldType::ftBoolean:
    case TKvFieldType::ftDate:
    case TKvFieldType::ftTime:
    case TKvFieldType::ftDateTime: return TKvStorage::Int;
    default: return TKvStorage::Bytes;
    }
}

bool KvIsTextType(TKvFieldType type)
{
    // ftUnknown also counts as text here.
    return type == TKvFieldType::ftString || type == TKvFieldType::ftMemo || type == TKvFieldType::ftBCD
           || type == TKvFieldType::ftUnknown;
}

bool KvIsIntegerType(TKvFieldType type)
{
    return type == TKvFieldType::ftSmallint || type == TKvFieldType::ftInteger || type == TKvFieldType::ftLargeint
           || type == TKvFieldType::ftBoolean;
}

bool KvIsDateTimeType(TKvFieldType type)
{
    return type == TKvFieldType::ftDate || type == TKvFieldType::ftTime || type == TKvFieldType::ftDateTime;
}

QString KvFieldTypeName(TKvFieldType type)
{
    for (const auto &[t, name] : kTypeNames)
        if (t == type)
            return QString::fromLatin1(name);
    return QStringLiteral("Unknown");
}

TKvFieldType KvFieldTypeFromName(const QString &name)
{
    // Case is ignored, so "integer" and "INTEGER" both give ftInteger, and the first listed match
    // wins.
    for (const auto &[t, n] : kTypeNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return t;
    return TKvFieldType::ftUnknown;
}

QDate KvZeroDate()
{
    return QDate(1899, 12, 30);
}

QDateTime KvZeroDateTime()
{
    return QDateTime(KvZeroDate(), QTime(0, 0));
}

qint64 KvEncodeDate(QDate date)
{
    return date.toJulianDay();
}

QDate KvDecodeDate(qint64 value)
{
    return QDate::fromJulianDay(value);
}

qint64 KvEncodeTime(QTime time)
{
    return time.msecsSinceStartOfDay();
}

QTime KvDecodeTime(qint64 value)
{
    // Any value is wrapped into one day, negatives included: -1000 gives 86399000, which is
    // 23:59:59, and a day plus one second gives 00:00:01.
    return QTime::fromMSecsSinceStartOfDay(int(((value % kMsPerDay) + kMsPerDay) % kMsPerDay));
}

qint64 KvEncodeDateTime(const QDateTime &dateTime)
{
    return KvEncodeDateTime(dateTime.date(), dateTime.time());
}

qint64 KvEncodeDateTime(QDate date, QTime time)
{
    // An invalid time adds nothing, so the date alone encodes as its midnight.
    return date.toJulianDay() * kMsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

void KvDecodeDateTime(qint64 value, QDate &date, QTime &time)
{
    // Division truncates toward zero, so a negative value first gets a negative remainder, and the
    // correction below turns this into floor division: -1 gives day -1 with 86399999 ms, which is
    // 23:59:59.999.
    qint64 day = value / kMsPerDay;
    qint64 ms = value % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    date = QDate::fromJulianDay(day);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime KvDecodeDateTime(qint64 value)
{
    QDate date;
    QTime time;
    KvDecodeDateTime(value, date, time);
    return QDateTime(date, time);
}

namespace {

// Only the last two digits of v are written, so callers split a year into its hundreds and units.
char *Put2(char *p, int v)
{
    *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
    return p;
}

char *PutDate(char *p, QDate d)
{
    int y = d.year();
    p = Put2(p, d.day());
    *p++ = '/';
    p = Put2(p, d.month());
    *p++ = '/';
    // A year outside 0..9999 would need more than four digits, so it prints as 0000. The year 2024
    // prints as 20 and then 24.
    if (y < 0 || y > 9999)
        y = 0;
    p = Put2(p, y / 100);
    return Put2(p, y % 100);
}

char *PutTime(char *p, QTime t)
{
    p = Put2(p, t.hour());
    *p++ = ':';
    p = Put2(p, t.minute());
    *p++ = ':';
    return Put2(p, t.second());
}

} // namespace

QString KvDateText(qint64 encodedDate)
{
    // The buffer holds the ten Latin-1 characters of dd/mm/yyyy.
    char buf[16];
    const char *end = PutDate(buf, KvDecodeDate(encodedDate));
    return QString::fromLatin1(buf, end - buf);
}

QString KvTimeText(qint64 encodedTime)
{
    char buf[16];
    const char *end = PutTime(buf, KvDecodeTime(encodedTime));
    return QString::fromLatin1(buf, end - buf);
}

QString KvDateTimeText(qint64 encodedDateTime)
{
    QDate d;
    QTime t;
    KvDecodeDateTime(encodedDateTime, d, t);
    // The nineteen characters of date, space and time fit in this buffer.
    char buf[32];
    char *p = PutDate(buf, d);
    *p++ = ' ';
    p = PutTime(p, t);
    return QString::fromLatin1(buf, p - buf);
}

double KvDateTimeToDays(const QDateTime &value)
{
    // 29/12/1899 06:00 gives days -1 and frac 0.25, which reads as -1.25; 31/12/1899 06:00 gives
    // 1.25.
    const qint64 days = value.date().toJulianDay() - KvZeroDate().toJulianDay();
    const double frac = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the zero date the fraction counts away from zero, as the days do.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

QDateTime KvDaysToDateTime(double days)
{
    // The value is split toward zero and the fraction is rounded to milliseconds: -1.25 gives
    // whole -1 and 21600000 ms, which is 29/12/1899 06:00, the inverse of KvDateTimeToDays.
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(frac * double(kMsPerDay)));
    qint64 d = qint64(whole);
    // A fraction that rounds up to a whole day, as 0.9999999999 does, carries into the next day
    // away from zero, so the time stays below 24:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        d += days < 0 ? -1 : 1;
    }
    return QDateTime(KvZeroDate().addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime KvParseDateTimeText(const QString &text)
{
    // Both patterns are built once. The ISO form is tried first, and the dd/mm/yyyy form only when
    // it fails. Missing time groups capture nothing, so toInt makes them 0.
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?)?\s*$)"));
    static const QRegularExpression br(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
        // Up to six fraction digits are padded and then cut to three: "5" reads as 500 ms and
        // "123456" as 123.
        if (m.hasCaptured(7))
            ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    } else {
        m = br.match(text);
        if (!m.hasMatch())
            return QDateTime();
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
    }
    // The patterns accept out-of-range numbers such as 31/02 or 25:00. QDate and QTime reject
    // these here, so the result is invalid rather than a shifted date.
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}
