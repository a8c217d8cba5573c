#pragma once
// How a column of a MySQL result lands in a data set: its field type, and the kind of buffer
// its values are fetched into; and the fetched values in the form the columns keep them.
#include "db/KvField.h"

#include <mysql.h>

enum class TKvMysqlValue { Int, Float, Bytes, Bit, Date, DateTime, Time };

struct TKvMysqlColumn {
    TKvFieldDef Def;
    TKvMysqlValue Value = TKvMysqlValue::Bytes;
    // Bytes and Bit: the buffer's first capacity (a longer value is read again whole).
    unsigned long Capacity = 0;
};

TKvMysqlColumn KvMysqlColumnOf(const MYSQL_FIELD &field);

// A BIT value: its bytes, most significant first.
qint64 KvMysqlBitValue(const char *data, unsigned long length);
// The stored Date or DateTime; false for the zero date and dates with a zero month or day,
// which read as null.
bool KvMysqlDateValue(const MYSQL_TIME &time, bool withTime, qint64 &value);
// The stored Time: milliseconds, days and sign included.
qint64 KvMysqlTimeValue(const MYSQL_TIME &time);
