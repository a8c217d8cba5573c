// Filling and reading TKvClientDataSet with a report's rows (34 typed fields, a million rows
// by default), against a table of variant rows (one QVariant per value) filled and read with
// the same values in the same run. Sorting by a text column, as a grid title click does, is
// timed too.
//
//   bench_db_clientdataset [--rows N] [--runs R]
#include "BenchCommon.h"

#include "data/DataModule.h"
#include "db/KvClientDataSet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVariant>

#include <cstdio>
#include <vector>

namespace {

// The number of fields each row gets and of entries in the type table; both fill functions and the
// field definitions loop to it.
constexpr int kColumns = 34;
// Rows reuse pool entries by row modulo this size, so row 1000 gets the same text as row 3 (1000 %
// 997 = 3), and the values repeat without a million distinct strings.
constexpr int kPool = 997;

// The column types of the report's result, in order.
TKvFieldType TypeOf(int column)
{
    // Currency and float columns both fall to the default branch of the fill switches and get a
    // double, so only four kinds of setter are timed.
    static const TKvFieldType types[kColumns] = {
        TKvFieldType::ftInteger,  TKvFieldType::ftString,   TKvFieldType::ftString,   TKvFieldType::ftString,
        TKvFieldType::ftString,   TKvFieldType::ftDateTime, TKvFieldType::ftDateTime, TKvFieldType::ftInteger,
        TKvFieldType::ftInteger,  TKvFieldType::ftString,   TKvFieldType::ftString,   TKvFieldType::ftString,
        TKvFieldType::ftInteger,  TKvFieldType::ftCurrency, TKvFieldType::ftCurrency, TKvFieldType::ftCurrency,
        TKvFieldType::ftCurrency, TKvFieldType::ftCurrency, TKvFieldType::ftCurrency, TKvFieldType::ftCurrency,
        TKvFieldType::ftCurrency, TKvFieldType::ftFloat,    TKvFieldType::ftCurrency, TKvFieldType::ftString,
        TKvFieldType::ftString,   TKvFieldType::ftString,   TKvFieldType::ftString,   TKvFieldType::ftDateTime,
        TKvFieldType::ftString,   TKvFieldType::ftString,   TKvFieldType::ftString,   TKvFieldType::ftString,
        TKvFieldType::ftString,   TKvFieldType::ftFloat,
    };
    return types[column];
}

// Text values come from a pool, copied for every row as a fetched value would be.
struct TValues {
    // Only string columns get a pool; the vectors of other columns stay empty, so Text must be
    // called only for a column whose type is ftString.
    std::vector<QString> texts[kColumns];
    // Local date-times cost a time-zone lookup each to compute; both sides get them ready.
    std::vector<QDateTime> times;

    // Built once in main before any timing, so the pool cost counts on neither side.
    TValues()
    {
        const QDateTime base(QDate(2024, 12, 1), QTime(0, 0));
        for (int i = 0; i < kPool; ++i)
            times.push_back(base.addSecs(qint64(i) * 3607));
        for (int c = 0; c < kColumns; ++c)
            if (TypeOf(c) == TKvFieldType::ftString)
                for (int i = 0; i < kPool; ++i)
                    texts[c].push_back(QStringLiteral("VALOR %1 DA COLUNA %2 - SÃO JOÃO").arg(i * 7919 % 10007).arg(c));
    }
    // The copy from raw characters gives every row a string with its own buffer, instead of a
    // shared reference to the pool entry.
    QString Text(int column, qint64 row) const
    {
        const QString &s = texts[column][size_t(row % kPool)];
        return QString(s.constData(), s.size());
    }
    // Row 2 of column 7 gives 2 * 31 + 7 = 69.
    qint64 Int(int column, qint64 row) const { return row * 31 + column; }
    // Row 123456 of column 13 gives 23456 / 100.0 + 13 = 247.56.
    double Float(int column, qint64 row) const { return double(row % 100000) / 100.0 + column; }
    // Adding the column shifts the pool index, so the date-time columns of one row hold different
    // values.
    const QDateTime &When(int column, qint64 row) const { return times[size_t((row + column) % kPool)]; }
};

// Defines the fields anew on every call, with a size of 60 for text and 0 for the rest, before
// appending `rows` records.
void FillDataSet(TKvClientDataSet &cds, const TValues &v, qint64 rows)
{
    cds.ClearFieldDefs();
    for (int c = 0; c < kColumns; ++c)
        cds.AddFieldDef(QStringLiteral("C%1").arg(c), TypeOf(c), TypeOf(c) == TKvFieldType::ftString ? 60 : 0);
    cds.CreateDataSet();
    // The field pointers are looked up once, so the row loop does no lookup by index for each
    // value.
    std::vector<TKvField *> fields;
    for (int c = 0; c < kColumns; ++c)
        fields.push_back(&cds.Fields(c));
    for (qint64 r = 0; r < rows; ++r) {
        cds.Append();
        for (int c = 0; c < kColumns; ++c) {
            switch (TypeOf(c)) {
            case TKvFieldType::ftString: fields[size_t(c)]->SetAsString(v.Text(c, r)); break;
            case TKvFieldType::ftInteger: fields[size_t(c)]->SetAsInteger(v.Int(c, r)); break;
            case TKvFieldType::ftDateTime: fields[size_t(c)]->SetAsDateTime(v.When(c, r)); break;
            default: fields[size_t(c)]->SetAsFloat(v.Float(c, r)); break;
            }
        }
        cds.Post();
    }
}

using TVariantTable = std::vector<std::vector<QVariant>>;

// Clears the table on every call, so each timed run fills from empty; the reserve keeps the outer
// vector from growing during the fill.
void FillVariants(TVariantTable &table, const TValues &v, qint64 rows)
{
    table.clear();
    table.reserve(size_t(rows));
    for (qint64 r = 0; r < rows; ++r) {
        std::vector<QVariant> row;
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            switch (TypeOf(c)) {
            case TKvFieldType::ftString: row.emplace_back(v.Text(c, r)); break;
            // The cast makes the variant hold a 64-bit integer, as the data set's integer setter
            // receives.
            case TKvFieldType::ftInteger: row.emplace_back(qlonglong(v.Int(c, r))); break;
            case TKvFieldType::ftDateTime: row.emplace_back(v.When(c, r)); break;
            default: row.emplace_back(v.Float(c, r)); break;
            }
        }
        // The row is moved in, so its values are not copied a second time.
        table.push_back(std::move(row));
    }
}

// Converts every variant to text and sums the lengths, the same work ReadEveryField does on the
// data set.
qint64 ReadVariants(const TVariantTable &table)
{
    qint64 chars = 0;
    for (const auto &row : table)
        for (const QVariant &value : row)
            chars += value.toString().size();
    return chars;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TBenchArgs bench = ReadBenchArgs(app.arguments(), 1000000);
    const qint64 rows = bench.rows;
    const int runs = bench.runs;
    const TValues values;

    double fillVariants = 0, readVariants = 0;
    {
        TVariantTable table;
        fillVariants = MedianMs(runs, [&] { FillVariants(table, values, rows); });
        // Reads the table left by the last fill run.
        readVariants = MedianMs(runs, [&] { ReadVariants(table); });
    }

    TKvClientDataSet cds;
    const double fill = MedianMs(runs, [&] { FillDataSet(cds, values, rows); });
    const double read = MedianMs(runs, [&] { ReadEveryField(cds); });
    // Every run sorts from the data set's own order, with no index left from the one before.
    const auto sortBy = [&](const QString &field) {
        return MedianMs(runs, [&] {
            // Goes back to the default order and deletes every index, so each timed sort builds
            // its index from nothing.
            cds.SetIndexName(TKvClientDataSet::DefaultOrder);
            while (!cds.IndexDefs().empty())
                cds.DeleteIndex(cds.IndexDefs().front().Name);
            TDM::OrdenaDataSetGrid(cds, field);
        });
    };
    // C9 is a string column and C13 the first currency column in the type table.
    const double sort = sortBy(QStringLiteral("C9"));
    const double sortNumber = sortBy(QStringLiteral("C13"));

    std::printf("%lld rows x %d fields in memory (median of %d runs)\n", rows, kColumns, runs);
    PrintLine("variant rows: fill (baseline)", fillVariants);
    PrintLine("variant rows: read as text (baseline)", readVariants);
    PrintLine("TKvClientDataSet: Append/Set/Post", fill);
    PrintLine("TKvClientDataSet: read every field as text", read);
    PrintLine("TKvClientDataSet: sort by a text field", sort);
    PrintLine("TKvClientDataSet: sort by a currency field", sortNumber);
    std::printf("ratios\n");
    PrintRatio("fill / variant rows", fill, fillVariants);
    PrintRatio("read / variant rows", read, readVariants);
    // Exits with 1 when the last fill left a different number of records than asked for.
    return cds.RecordCount() == rows ? 0 : 1;
}
