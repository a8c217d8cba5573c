// How result columns of the server land in data set fields, without a server: the field type
// and size of each column type, and the decoding of bit, date and time values.
#include "db/KvMysqlTypes.h"

#include <QtTest>

#include <cstring>

// Lets TKvFieldType be a column of test data.
Q_DECLARE_METATYPE(TKvFieldType)

namespace {

// The charset number this test uses for text, where lengths are in bytes at four per character:
// 200 becomes 50.
constexpr unsigned kUtf8mb4 = 45;
// The charset number this test uses for binary columns, whose lengths stay in bytes.
constexpr unsigned kBinary = 63;

// Zeroes the whole struct first, so every member not set here, such as the time type, is zero.
MYSQL_TIME Time(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0,
                unsigned long us = 0, bool neg = false)
{
    MYSQL_TIME t;
    std::memset(&t, 0, sizeof t);
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.second_part = us;
    t.neg = neg;
    return t;
}

} // namespace

class TestMysqlTypes : public QObject {
    Q_OBJECT

private slots:
    // Size is 0 except for text and decimals: a decimal keeps its scale (3), and text gets its
    // length in characters. A BLOB column is a memo under the text charset and a blob under the
    // binary one. BIT lands in a large integer.
    void columnTypes_data()
    {
        // clang-format off
        QTest::addColumn<int>("type");
        QTest::addColumn<unsigned>("charset");
        QTest::addColumn<unsigned long>("length");
        QTest::addColumn<unsigned>("decimals");
        QTest::addColumn<TKvFieldType>("fieldType");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("value");
        const int Int = int(TKvMysqlValue::Int), Bytes = int(TKvMysqlValue::Bytes);
        QTest::newRow("tinyint") << int(MYSQL_TYPE_TINY) << kBinary << 4ul << 0u << TKvFieldType::ftSmallint << 0 << Int;
        QTest::newRow("int") << int(MYSQL_TYPE_LONG) << kBinary << 11ul << 0u << TKvFieldType::ftInteger << 0 << Int;
        QTest::newRow("bigint") << int(MYSQL_TYPE_LONGLONG) << kBinary << 20ul << 0u << TKvFieldType::ftLargeint << 0 << Int;
        QTest::newRow("double") << int(MYSQL_TYPE_DOUBLE) << kBinary << 22ul << 31u << TKvFieldType::ftFloat << 0
                                << int(TKvMysqlValue::Float);
        QTest::newRow("decimal keeps its scale") << int(MYSQL_TYPE_NEWDECIMAL) << kBinary << 12ul << 3u
                                                 << TKvFieldType::ftBCD << 3 << Bytes;
        QTest::newRow("bit") << int(MYSQL_TYPE_BIT) << kBinary << 8ul << 0u << TKvFieldType::ftLargeint << 0
                             << int(TKvMysqlValue::Bit);
        QTest::newRow("date") << int(MYSQL_TYPE_DATE) << kBinary << 10ul << 0u << TKvFieldType::ftDate << 0
                              << int(TKvMysqlValue::Date);
        QTest::newRow("timestamp") << int(MYSQL_TYPE_TIMESTAMP) << kBinary << 19ul << 0u << TKvFieldType::ftDateTime
                                   << 0 << int(TKvMysqlValue::DateTime);
        QTest::newRow("time") << int(MYSQL_TYPE_TIME) << kBinary << 10ul << 0u << TKvFieldType::ftTime << 0
                              << int(TKvMysqlValue::Time);
        // Text lengths come in bytes, four per character.
        QTest::newRow("varchar counts characters") << int(MYSQL_TYPE_VAR_STRING) << kUtf8mb4 << 200ul << 0u
                                                   << TKvFieldType::ftString << 50 << Bytes;
        QTest::newRow("varbinary counts bytes") << int(MYSQL_TYPE_VAR_STRING) << kBinary << 16ul << 0u
                                                << TKvFieldType::ftString << 16 << Bytes;
        QTest::newRow("text is a memo") << int(MYSQL_TYPE_BLOB) << kUtf8mb4 << 262140ul << 0u << TKvFieldType::ftMemo
                                        << 0 << Bytes;
        QTest::newRow("blob is bytes") << int(MYSQL_TYPE_BLOB) << kBinary << 65535ul << 0u << TKvFieldType::ftBlob << 0
                                       << Bytes;
        // clang-format on
    }

    void columnTypes()
    {
        QFETCH(int, type);
        QFETCH(unsigned, charset);
        QFETCH(unsigned long, length);
        QFETCH(unsigned, decimals);
        QFETCH(TKvFieldType, fieldType);
        QFETCH(int, size);
        QFETCH(int, value);
        // Zeroed, so that only the name, type, charset, length and decimals given here affect
        // KvMysqlColumnOf.
        MYSQL_FIELD f;
        std::memset(&f, 0, sizeof f);
        char name[] = "Coluna";
        f.name = name;
        f.name_length = unsigned(std::strlen(name));
        f.type = enum_field_types(type);
        f.charsetnr = charset;
        f.length = length;
        f.decimals = decimals;
        const TKvMysqlColumn c = KvMysqlColumnOf(f);
        QCOMPARE(c.Def.Name, QStringLiteral("Coluna"));
        QCOMPARE(c.Def.DataType, fieldType);
        QCOMPARE(c.Def.Size, size);
        QCOMPARE(int(c.Value), value);
        // Byte values need a buffer, so their column must report a positive capacity.
        if (c.Value == TKvMysqlValue::Bytes)
            QVERIFY(c.Capacity > 0);
    }

    void values()
    {
        // Bit bytes read most significant first: "\x01\x02" is 0x0102 = 258; no bytes give 0.
        QCOMPARE(KvMysqlBitValue("\x01\x02", 2), qint64(0x0102));
        QCOMPARE(KvMysqlBitValue("", 0), qint64(0));

        qint64 v = -1;
        // False means null; v is then not checked. The flag is true in exactly the calls whose
        // value is later decoded as a date-time.
        QVERIFY(!KvMysqlDateValue(Time(0, 0, 0), false, v)); // the zero date reads as null
        // Day 0 of a real month is refused as well.
        QVERIFY(!KvMysqlDateValue(Time(2024, 2, 0), true, v));
        QVERIFY(KvMysqlDateValue(Time(2024, 2, 29), false, v));
        QCOMPARE(KvDecodeDate(v), QDate(2024, 2, 29));
        QVERIFY(KvMysqlDateValue(Time(2024, 12, 31, 23, 59, 58, 123456), true, v));
        // 123456 microseconds are cut to 123 milliseconds.
        QCOMPARE(KvDecodeDateTime(v), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 123)));

        // Times beyond a day and below zero keep their sign and days.
        MYSQL_TIME t = Time(0, 0, 1, 2, 3, 4, 5000);
        // Trace: day 1 adds 24 hours, so 26*3600 + 3*60 + 4 = 93784 seconds, times 1000, plus 5000
        // µs as 5 ms, gives 93784005.
        QCOMPARE(KvMysqlTimeValue(t), qint64(((24 + 2) * 3600 + 3 * 60 + 4) * 1000 + 5));
        t = Time(0, 0, 0, 1, 0, 0, 0, true);
        // neg turns one hour into -3600000 ms.
        QCOMPARE(KvMysqlTimeValue(t), qint64(-3600000));
    }
};

QTEST_GUILESS_MAIN(TestMysqlTypes)
#include "test_db_mysqltypes.moc"
