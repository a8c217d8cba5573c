#pragma once
// Field types of the in-memory data sets and the zero date of the date fields.
#include <QDate>
#include <QDateTime>
#include <QString>

enum class TKvFieldType {
    ftUnknown,
    ftString, // text with a size in characters
    ftMemo,   // long text
    ftBlob,   // bytes
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency, // a floating-point amount shown as money
    ftBCD,      // exact decimal, kept as its text
    ftDate,
    ftTime,
    ftDateTime,
};

// Where a field's values come from; only data fields hold stored values.
enum class TKvFieldKind { fkData, fkCalculated, fkLookup, fkAggregate };

// How a column keeps its values: whole numbers (also dates and times), floats, or bytes.
enum class TKvStorage { Int, Float, Bytes };

TKvStorage KvStorageOf(TKvFieldType type);
bool KvIsTextType(TKvFieldType type);     // ftString, ftMemo, ftBCD
bool KvIsIntegerType(TKvFieldType type);  // ftSmallint, ftInteger, ftLargeint, ftBoolean
bool KvIsDateTimeType(TKvFieldType type); // ftDate, ftTime, ftDateTime
QString KvFieldTypeName(TKvFieldType type);
TKvFieldType KvFieldTypeFromName(const QString &name); // ftUnknown when unknown

// The date value zero: 30/12/1899, what a null date reads as.
QDate KvZeroDate();
QDateTime KvZeroDateTime();

// Dates, times and date-times are stored as one 64-bit number each.
qint64 KvEncodeDate(QDate date); // Julian day
QDate KvDecodeDate(qint64 value);
qint64 KvEncodeTime(QTime time); // milliseconds of the day
QTime KvDecodeTime(qint64 value);
qint64 KvEncodeDateTime(const QDateTime &dateTime); // Julian day * 86400000 + milliseconds, wall clock
qint64 KvEncodeDateTime(QDate date, QTime time);
QDateTime KvDecodeDateTime(qint64 value);
// The parts of an encoded date-time; building a local QDateTime asks the time zone, which is
// slow when done for every value of a large result.
void KvDecodeDateTime(qint64 value, QDate &date, QTime &time);
// "dd/mm/yyyy", "hh:nn:ss" and "dd/mm/yyyy hh:nn:ss" of the encoded values.
QString KvDateText(qint64 encodedDate);
QString KvTimeText(qint64 encodedTime);
QString KvDateTimeText(qint64 encodedDateTime);

// Days since 30/12/1899 with the time as the fraction, and back.
double KvDateTimeToDays(const QDateTime &value);
QDateTime KvDaysToDateTime(double days);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]" (or with "T"), "dd/mm/yyyy[ hh:mm[:ss]]";
// an invalid QDateTime when the text is none of those.
QDateTime KvParseDateTimeText(const QString &text);
