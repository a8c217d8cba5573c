/*
 * Turns MySQL result metadata into a field definition plus the kind and size of buffer a column is
 * fetched into. It also converts fetched BIT, date and time values into the 64-bit numbers the
 * data set keeps. Dates use the Julian-day encodings of KvFieldType, and a time keeps its days and
 * sign in milliseconds.
 */
#include "db/KvMysqlTypes.h"

namespace {

constexpr unsigned kBinaryCharset = 63;
constexpr unsigned long kLongBuffer = 64 * 1024;

} // namespace

TKvMysqlColumn KvMysqlColumnOf(const MYSQL_FIELD &f)
{
    TKvMysqlColumn col;
    TKvFieldDef &d = col.Def;
    d.Name = QString::fromUtf8(f.name, int(f.name_length));
    d.Required = false;
    // Blob columns with the binary charset become Blob instead of Memo, and a binary string's size
    // counts its whole length.
    const bool binary = f.charsetnr == kBinaryCharset;
    // Sets the type and a bytes buffer. Callers may then override Value or Size, as BIT and
    // DECIMAL do.
    auto bytes = [&](TKvFieldType type, unsigned long capacity) {
        d.DataType = type;
        col.Value = TKvMysqlValue::Bytes;
        col.Capacity = capacity;
    };
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
        // LONGLONG reads as Largeint, LONG and INT24 as Integer, and TINY, SHORT and YEAR as
        // Smallint; all of them fetch into the integer buffer.
        d.DataType = (f.type == MYSQL_TYPE_LONGLONG)                             ? TKvFieldType::ftLargeint
                     : (f.type == MYSQL_TYPE_LONG || f.type == MYSQL_TYPE_INT24) ? TKvFieldType::ftInteger
                                                                                 : TKvFieldType::ftSmallint;
        col.Value = TKvMysqlValue::Int;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        d.DataType = TKvFieldType::ftFloat;
        col.Value = TKvMysqlValue::Float;
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        // The decimal is fetched as text into a buffer of length plus two, at most 128. Size holds
        // the number of decimal places.
        bytes(TKvFieldType::ftBCD, qMin<unsigned long>(f.length + 2, 128));
        d.Size = int(f.decimals);
        break;
    case MYSQL_TYPE_BIT:
        // The value is fetched as up to 16 raw bytes and then marked Bit, so KvMysqlBitValue turns
        // it into a number. This override must follow the lambda, which sets Bytes.
        bytes(TKvFieldType::ftLargeint, 16);
        col.Value = TKvMysqlValue::Bit;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        d.DataType = TKvFieldType::ftDate;
        col.Value = TKvMysqlValue::Date;
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP2:
        d.DataType = TKvFieldType::ftDateTime;
        col.Value = TKvMysqlValue::DateTime;
        break;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        d.DataType = TKvFieldType::ftTime;
        col.Value = TKvMysqlValue::Time;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_GEOMETRY:
        bytes((binary || f.type == MYSQL_TYPE_GEOMETRY) ? TKvFieldType::ftBlob : TKvFieldType::ftMemo,
              qMin<unsigned long>(f.length + 1, kLongBuffer));
        break;
    default: // CHAR, VARCHAR, ENUM, SET, NULL
        bytes(TKvFieldType::ftString, qMin<unsigned long>(f.length + 1, kLongBuffer));
        // A length of 400 gives Size 100 for a text column and 400 for a binary one. The buffer
        // holds the length plus one, at most 64 KiB.
        d.Size = int(binary ? f.length : f.length / 4);
        break;
    }
    return col;
}

qint64 KvMysqlBitValue(const char *data, unsigned long length)
{
    quint64 v = 0;
    // Only the first eight bytes count, most significant first: bytes 01 02 give 258, and a length
    // of zero gives 0.
    for (unsigned long k = 0; k < qMin<unsigned long>(length, 8); ++k)
        v = (v << 8) | static_cast<unsigned char>(data[k]);
    return qint64(v);
}

bool KvMysqlDateValue(const MYSQL_TIME &t, bool withTime, qint64 &value)
{
    const QDate date(int(t.year), int(t.month), int(t.day));
    // A zero month or day makes the QDate invalid, so 0000-00-00 and partial dates read as null.
    if (!date.isValid() || t.year == 0)
        return false;
    // Microseconds are truncated to milliseconds, so 123456 gives 123. An invalid clock part
    // encodes as midnight through KvEncodeDateTime.
    value = withTime
                ? KvEncodeDateTime(date, QTime(int(t.hour), int(t.minute), int(t.second), int(t.second_part / 1000)))
                : KvEncodeDate(date);
    return true;
}

qint64 KvMysqlTimeValue(const MYSQL_TIME &t)
{
    // Days fold into hours, so 1 day 02:03:04 gives 93784000 ms, and neg makes it -93784000.
    const qint64 ms = ((qint64(t.day) * 24 + t.hour) * 3600 + qint64(t.minute) * 60 + t.second) * 1000
                      + qint64(t.second_part / 1000);
    return t.neg ? -ms : ms;
}
