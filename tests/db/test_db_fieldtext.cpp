/*
 * Checks how stored values become display text under the Brazilian Portuguese locale. Amounts are
 * formatted with a pattern both by KvFormatAmount and by TKvFieldText reading a currency field,
 * and the two must agree. The remaining checks cover the text of string, date, currency and null
 * cells, with Text taking column then row.
 */
#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"

#include <QLocale>
#include <QtTest>

// What grids, copies and report files show for stored values.
class TestFieldText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void amounts_data();
    void amounts();
    void cells();
};

// Runs before each test function; the expected strings rely on its ',' decimal separator, '.'
// grouping and dd/MM/yyyy dates.
void TestFieldText::init()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestFieldText::amounts_data()
{
    // clang-format off
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // 12.345 is held as 12.3449999... in binary: the exact four-decimal value decides.
    QTest::newRow("half up on the third decimal") << 12.345 << "#,##0.00" << "12,35";
    QTest::newRow("half away below zero") << -12.345 << "#,##0.00" << "-12,35";
    QTest::newRow("below half") << 12.3449 << "#,##0.00" << "12,34";
    QTest::newRow("groups") << 1234567.891 << "#,##0.00" << "1.234.567,89";
    QTest::newRow("zero") << 0.0 << "#,##0.00" << "0,00";
    // -0.004 rounds to zero and is shown without a minus sign.
    QTest::newRow("negative rounding to zero") << -0.004 << "#,##0.00" << "0,00";
    // "###" allows up to three decimals: 2.0005 rounds half up to 2,001.
    QTest::newRow("other pattern") << 2.0005 << "#,##0.###" << "2,001";
    // clang-format on
}

void TestFieldText::amounts()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    // The path through KvAmountOf keeps the four-decimal value, so 12.345 rounds up instead of
    // down.
    QCOMPARE(KvFormatAmount(pattern, KvAmountOf(value)), text);

    // The grid's fast path for the money pattern agrees with the general one.
    TKvClientDataSet cds;
    cds.AddFieldDef(QStringLiteral("V"), TKvFieldType::ftCurrency);
    cds.CreateDataSet();
    cds.Fields(0).SetDisplayFormat(pattern);
    cds.Append();
    cds.Fields(0).SetAsCurrency(value);
    cds.Post();
    QCOMPARE(TKvFieldText(cds).Text(0, 0), text);
}

void TestFieldText::cells()
{
    TKvClientDataSet cds;
    cds.AddFieldDef(QStringLiteral("T"), TKvFieldType::ftString, 10);
    cds.AddFieldDef(QStringLiteral("D"), TKvFieldType::ftDate);
    cds.AddFieldDef(QStringLiteral("V"), TKvFieldType::ftCurrency);
    cds.CreateDataSet();
    cds.Append();
    cds.Fields(0).SetAsString(QStringLiteral("Açaí"));
    cds.Fields(1).SetAsDate(QDate(2025, 3, 5));
    cds.Fields(2).SetAsCurrency(1.5);
    cds.Post();
    cds.Append(); // all null
    cds.Post();

    const TKvFieldText text(cds);
    QCOMPARE(text.Text(0, 0), QStringLiteral("Açaí"));
    QCOMPARE(text.Text(1, 0), QStringLiteral("05/03/2025"));
    // With no display format, currency 1.5 shows "1,5" without fixed decimals.
    QCOMPARE(text.Text(2, 0), QStringLiteral("1,5"));
    // A missing date is empty, never the zero date 30/12/1899.
    QCOMPARE(text.Text(0, 1), QString());
    QCOMPARE(text.Text(1, 1), QString());
    QCOMPARE(text.Text(2, 1), QString());
}

QTEST_GUILESS_MAIN(TestFieldText)
#include "test_db_fieldtext.moc"
