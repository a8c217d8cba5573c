#include "db/KvFieldType.h"

#include <array>
#include <utility>

namespace {

constexpr qint64 kMsPerDay = 86400000;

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
    switch (type) {
    case TKvFieldType::ftFloat:
    case TKvFieldType::ftCurrency:
        return TKvStorage::Float;
    case TKvFieldType::ftSmallint:
    case TKvFieldType::ftInteger:
    case TKvFieldType::ftLargeint:
    case TKvFieldType::ftBoolean:
    case TKvFieldType::ftDate:
    case TKvFieldType::ftTime:
    case TKvFieldType::ftDateTime:
        return TKvStorage::Int;
    default:
        return TKvStorage::Bytes;
    }
}

bool KvIsTextType(TKvFieldType type)
{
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
    for (const auto &[t, n] : kTypeNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return t;
    return TKvFieldType::ftUnknown;
}

QDate KvZeroDate() { return QDate(1899, 12, 30); }

QDateTime KvZeroDateTime() { return QDateTime(KvZeroDate(), QTime(0, 0)); }

qint64 KvEncodeDate(QDate date) { return date.toJulianDay(); }

QDate KvDecodeDate(qint64 value) { return QDate::fromJulianDay(value); }

qint64 KvEncodeTime(QTime time) { return time.msecsSinceStartOfDay(); }

QTime KvDecodeTime(qint64 value) { return QTime::fromMSecsSinceStartOfDay(int(((value % kMsPerDay) + kMsPerDay) % kMsPerDay)); }

qint64 KvEncodeDateTime(const QDateTime &dateTime)
{
    return dateTime.date().toJulianDay() * kMsPerDay + dateTime.time().msecsSinceStartOfDay();
}

QDateTime KvDecodeDateTime(qint64 value)
{
    qint64 day = value / kMsPerDay;
    qint64 ms = value % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}
