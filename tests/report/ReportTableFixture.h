/*
 * Provides TReportTable implementations for the writer tests. TFixtureTable answers every query by
 * indexing its public Columns and Rows vectors, which RatesReport and SmallReport fill through the
 * cell helpers. TGeneratedTable stores nothing and derives each cell's text, amount and date from
 * the row and column through Mix, so it can report any row count. The same cell always gives the
 * same values.
 */
#pragma once
// Report tables for the writers' tests: a small one held in plain vectors with the awkward
// values, and a generated one of any size whose cells vary (so compressed files stay large).
#include "report/ReportTable.h"

#include <QStringList>
#include <vector>

struct TFixtureColumn {
    QString Caption;
    // Chooses how writers treat the column's cells: Text, Money, Date or Rate.
    TReportColumnKind Kind;
    int Width;
};

// One cell: the text as displayed, plus the typed value of a money or date column.
struct TFixtureCell {
    QString Text;
    // Scaled by 10000: 12345000 is 1234.50 and a Rate of 625 is 0.0625.
    qint64 Amount = 0;
    QDate Date;
    // Marks a missing value; writers see it through IsNull.
    bool Null = false;
};

class TFixtureTable : public TReportTable {
public:
    // Each row must hold one cell per column, because Cell indexes both vectors directly with r
    // and c.
    std::vector<TFixtureColumn> Columns;
    std::vector<std::vector<TFixtureCell>> Rows;

    int ColumnCount() const override { return int(Columns.size()); }
    QString Caption(int c) const override { return Columns[size_t(c)].Caption; }
    TReportColumnKind Kind(int c) const override { return Columns[size_t(c)].Kind; }
    int DisplayWidth(int c) const override { return Columns[size_t(c)].Width; }
    qint64 RowCount() const override { return qint64(Rows.size()); }
    bool IsNull(qint64 r, int c) const override { return Cell(r, c).Null; }
    QString DisplayText(qint64 r, int c) const override { return Cell(r, c).Text; }
    qint64 Amount(qint64 r, int c) const override { return Cell(r, c).Amount; }
    QDate Date(qint64 r, int c) const override { return Cell(r, c).Date; }

private:
    const TFixtureCell &Cell(qint64 r, int c) const { return Rows[size_t(r)][size_t(c)]; }
};

inline TFixtureCell Text(const QString &text)
{
    // An empty text makes the cell null, so Text(QString()) is a missing value.
    return {text, 0, {}, text.isEmpty()};
}
inline TFixtureCell Money(qint64 amount, const QString &shown)
{
    // The shown text is given separately, so it can differ from the amount: 123450 (12.345) is
    // shown as "12,35".
    return {shown, amount, {}, false};
}
inline TFixtureCell NoMoney()
{
    return {QString(), 0, {}, true};
}
inline TFixtureCell Day(int y, int m, int d)
{
    const QDate date(y, m, d);
    // The text uses dd/MM/yyyy and the typed date keeps the value.
    return {date.toString(QStringLiteral("dd/MM/yyyy")), 0, date, false};
}
inline TFixtureCell NoDay()
{
    return {QString(), 0, {}, true};
}

// The IBS/CBS columns' kinds: texts, amounts and rates of four decimals, zero and missing ones.
inline TFixtureTable RatesReport()
{
    TFixtureTable t;
    t.Columns = {{QStringLiteral("CST IBS/CBS"), TReportColumnKind::Text, 11},
                 {QStringLiteral("Base IBS/CBS"), TReportColumnKind::Money, 12},
                 {QStringLiteral("IBS UF %"), TReportColumnKind::Rate, 10},
                 {QStringLiteral("CBS %"), TReportColumnKind::Rate, 10}};
    // Rate cells use Money with the same 10000 scale; the last row has a null CST, base and IBS
    // rate, but a zero CBS rate that is present.
    t.Rows = {
        {Text(QStringLiteral("000")), Money(928400, QStringLiteral("92,84")), Money(1000, QStringLiteral("0,1000")),
         Money(9000, QStringLiteral("0,9000"))},
        {Text(QStringLiteral("200")), Money(0, QStringLiteral("0,00")), Money(625, QStringLiteral("0,0625")),
         Money(123456789, QStringLiteral("12.345,6789"))},
        {Text(QString()), NoMoney(), NoMoney(), Money(0, QStringLiteral("0,0000"))},
    };
    return t;
}

// Accents, quotes, tabs, line breaks, markup, empty texts and dates, zero, negative and large
// amounts, amounts ending in 5 at the third decimal (shown rounded, stored exact), and texts a
// spreadsheet would run as formulas.
inline TFixtureTable SmallReport()
{
    TFixtureTable t;
    t.Columns = {{QStringLiteral("Agência Emitente"), TReportColumnKind::Text, 35},
                 {QStringLiteral("Emissão"), TReportColumnKind::Date, 11},
                 {QStringLiteral("Tarifa"), TReportColumnKind::Money, 10},
                 {QStringLiteral("Observação <&> \"citada\""), TReportColumnKind::Text, 20},
                 {QStringLiteral("ICMS R$"), TReportColumnKind::Money, 10},
                 {QStringLiteral("Embarque"), TReportColumnKind::Date, 11}};
    // Money(1, "0,00") is a nonzero amount shown as zero, and 987654321098700 is the large amount.
    t.Rows = {
        {Text(QStringLiteral("São João d'Aliança")), Day(2025, 3, 5), Money(12345000, QStringLiteral("1.234,50")),
         Text(QStringLiteral("a <b> & \"c\" </td>")), Money(0, QStringLiteral("0,00")), NoDay()},
        {Text(QString()), NoDay(), Money(-9876500, QStringLiteral("-987,65")), Text(QStringLiteral("tab\tno meio")),
         Money(987654321098700, QStringLiteral("98.765.432.109,87")), Day(2025, 12, 31)},
        {Text(QStringLiteral("linha 1\r\nlinha 2\nlinha 3")), Day(2024, 2, 29), Money(123450, QStringLiteral("12,35")),
         Text(QStringLiteral("  espaços  ")), NoMoney(), Day(2025, 1, 1)},
        {Text(QStringLiteral("Ação; \"aspas\"; fim")), Day(2025, 3, 31), Money(-23450, QStringLiteral("-2,35")),
         Text(QString()), Money(1, QStringLiteral("0,00")), Day(2025, 3, 1)},
        {Text(QStringLiteral("=HYPERLINK(\"https://exemplo.com/desconto\";\"Clique aqui\")")), Day(2025, 3, 2),
         Money(-20000, QStringLiteral("-2,00")), Text(QStringLiteral("-2+3")), Money(30000, QStringLiteral("3,00")),
         NoDay()},
    };
    return t;
}

// Rows of changing numbers and texts, computed on demand.
class TGeneratedTable : public TReportTable {
public:
    explicit TGeneratedTable(qint64 rows) : m_rows(rows) {}
    // Columns 0 and 3 are text, 1 is money and 2 is a date; Kind never gives Rate here.
    int ColumnCount() const override { return 4; }
    QString Caption(int c) const override { return QStringLiteral("Coluna %1").arg(c + 1); }
    TReportColumnKind Kind(int c) const override
    {
        return c == 1 ? TReportColumnKind::Money : c == 2 ? TReportColumnKind::Date : TReportColumnKind::Text;
    }
    int DisplayWidth(int) const override { return 12; }
    qint64 RowCount() const override { return m_rows; }
    bool IsNull(qint64, int) const override { return false; }
    QString DisplayText(qint64 r, int c) const override
    {
        switch (Kind(c)) {
        case TReportColumnKind::Money:
        // Divides by the 10000 scale and shows two decimals with a dot.
        case TReportColumnKind::Rate: return QString::number(double(Amount(r, c)) / 10000.0, 'f', 2);
        case TReportColumnKind::Date: return Date(r, c).toString(QStringLiteral("dd/MM/yyyy"));
        case TReportColumnKind::Text: break;
        }
        // The text is the cell's Mix in base 36, so cells rarely repeat.
        return QStringLiteral("texto %1").arg(Mix(r, c), 0, 36);
    }
    // The remainder keeps amounts below 100000000, that is, under 10000.00.
    qint64 Amount(qint64 r, int c) const override { return qint64(Mix(r, c) % 100000000); }
    // Dates range over 2025, from January 1 plus 0 to 364 days.
    QDate Date(qint64 r, int c) const override { return QDate(2025, 1, 1).addDays(qint64(Mix(r, c) % 365)); }

private:
    // Mixes row and column into 64 bits deterministically, so repeated calls for a cell agree and
    // neighbouring cells differ.
    static quint64 Mix(qint64 r, int c)
    {
        quint64 x = quint64(r) * 0x9E3779B97F4A7C15ull + quint64(c) * 0xBF58476D1CE4E5B9ull;
        x ^= x >> 31;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 29);
    }
    qint64 m_rows;
};
