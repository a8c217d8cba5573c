// Writes a report of 100,000 rows x 30 columns (the result grid's shown columns) to each file
// format, and the same cells with a bare libxlsxwriter loop, in the same run. Prints each time,
// the xlsx writer's ratio to the bare loop (target at most 1.1) and the peak resident memory
// before and after each format (target: flat, the writers keep no copy of the result).
#include "db/KvFieldText.h"
#include "report/ReportWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>
#include <xlsxwriter.h>

namespace {

// The kinds of the grid's 30 shown columns, in order.
const char kKinds[] = "TTDDTTTTTTTTTTTMMMMMMMMMTMMMTT";

// The cells held column by column, as a data set holds them; read through the table interface.
class TBenchTable : public TReportTable {
public:
    // Builds every cell up front, column by column, so the writers only read data already in
    // memory.
    explicit TBenchTable(qint64 rows) : m_rows(rows), m_columns(30)
    {
        // A fixed seed makes every run build the same cells; the three shift-and-xor steps below
        // give the next value.
        quint64 x = 88172645463325252ull;
        const auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return x;
        };
        // Columns draw their values one after another from the same sequence, so changing kKinds
        // changes the values of the later columns.
        for (int c = 0; c < 30; ++c) {
            TColumn &col = m_columns[size_t(c)];
            col.Kind = kKinds[c] == 'T'   ? TReportColumnKind::Text
                       : kKinds[c] == 'M' ? TReportColumnKind::Money
                                          : TReportColumnKind::Date;
            col.Caption = QStringLiteral("Coluna %1").arg(c + 1);
            for (qint64 r = 0; r < rows; ++r) {
                const quint64 v = next();
                switch (col.Kind) {
                case TReportColumnKind::Text:
                    // About one text in thirteen is left empty, which IsNull reports as null.
                    col.Texts.push_back(v % 13 == 0 ? QString() : QStringLiteral("Agência São %1").arg(v % 1000000));
                    break;
                case TReportColumnKind::Money:
                // Amounts range from -1,000,000 to 98,999,999 in the units BareXlsx divides by
                // 10,000, so from -100.0000 to 9,899.9999.
                case TReportColumnKind::Rate: col.Amounts.push_back(qint64(v % 100000000) - 1000000); break;
                // Dates fall within the 365 days starting on 2025-01-01.
                case TReportColumnKind::Date: col.Dates.push_back(QDate(2025, 1, 1).addDays(qint64(v % 365))); break;
                }
            }
        }
    }
    int ColumnCount() const override { return int(m_columns.size()); }
    QString Caption(int c) const override { return m_columns[size_t(c)].Caption; }
    TReportColumnKind Kind(int c) const override { return m_columns[size_t(c)].Kind; }
    // Every column is 12 wide, the same width BareXlsx sets.
    int DisplayWidth(int) const override { return 12; }
    qint64 RowCount() const override { return m_rows; }
    bool IsNull(qint64 r, int c) const override
    {
        const TColumn &col = m_columns[size_t(c)];
        // Only text columns can be null, and only when their text is empty.
        return col.Kind == TReportColumnKind::Text && col.Texts[size_t(r)].isEmpty();
    }
    QString DisplayText(qint64 r, int c) const override
    {
        const TColumn &col = m_columns[size_t(c)];
        switch (col.Kind) {
        case TReportColumnKind::Money:
        case TReportColumnKind::Rate: return KvFormatAmount(m_money, col.Amounts[size_t(r)]);
        case TReportColumnKind::Date: return col.Dates[size_t(r)].toString(m_dateFormat);
        case TReportColumnKind::Text: break;
        }
        return col.Texts[size_t(r)];
    }
    qint64 Amount(qint64 r, int c) const override { return m_columns[size_t(c)].Amounts[size_t(r)]; }
    QDate Date(qint64 r, int c) const override { return m_columns[size_t(c)].Dates[size_t(r)]; }

    struct TColumn {
        QString Caption;
        TReportColumnKind Kind = TReportColumnKind::Text;
        std::vector<QString> Texts;
        std::vector<qint64> Amounts;
        std::vector<QDate> Dates;
    };
    // Gives BareXlsx the raw columns so it skips the table interface and the formatting.
    const std::vector<TColumn> &Columns() const { return m_columns; }

private:
    qint64 m_rows;
    std::vector<TColumn> m_columns;
    QString m_money = QStringLiteral("#,##0.00");
    QString m_dateFormat = QStringLiteral("dd/MM/yyyy");
};

// The same cells straight from the columns to libxlsxwriter, nothing checked.
void BareXlsx(const TBenchTable &t, const QByteArray &path)
{
    // Constant memory mode makes libxlsxwriter write each row out as it goes, which requires rows
    // to be written in increasing order, as the loop below does.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    const auto &cols = t.Columns();
    const lxw_col_t n = lxw_col_t(cols.size());
    for (lxw_col_t c = 0; c < n; ++c) {
        worksheet_set_column(ws, c, c, 12, nullptr);
        // Row 0 holds the bold captions, so data rows start at 1.
        worksheet_write_string(ws, 0, c, cols[c].Caption.toUtf8().constData(), bold);
    }
    const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    for (qint64 r = 0; r < t.RowCount(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (lxw_col_t c = 0; c < n; ++c) {
            const TBenchTable::TColumn &col = cols[c];
            switch (col.Kind) {
            case TReportColumnKind::Text:
                // An empty text writes nothing and leaves the cell blank, like a null.
                if (!col.Texts[size_t(r)].isEmpty())
                    worksheet_write_string(ws, row, c, col.Texts[size_t(r)].toUtf8().constData(), nullptr);
                break;
            case TReportColumnKind::Money:
            case TReportColumnKind::Rate:
                // Stored amounts are divided by 10,000: 12,345,678 becomes 1,234.5678 and shows as
                // 1,234.57.
                worksheet_write_number(ws, row, c, double(col.Amounts[size_t(r)]) / 10000.0, money);
                break;
            case TReportColumnKind::Date:
                // Dates are written as day counts from 1899-12-30, the spreadsheet's day zero, so
                // 1900-01-01 becomes 2.
                worksheet_write_number(ws, row, c, double(col.Dates[size_t(r)].toJulianDay() - epoch), date);
                break;
            }
        }
    }
    workbook_close(wb);
}

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // The peak resident size of the process so far, in kilobytes on Linux; it never falls, so a
    // rise between before and after shows memory a step used.
    return u.ru_maxrss;
}

double MedianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Takes the middle of the sorted times: index 1 of 3, or the upper middle, index 2, of 4; runs
    // must be at least one.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 rows = 100000;
    int runs = 3;
    const QStringList args = app.arguments();
    // Reads each flag with the value after it; a flag at the end with no value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toLongLong();
        else if (args[i] == u"--runs")
            runs = qMax(1, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    const TBenchTable table(rows);
    const TReportInfo info{QStringLiteral("Relatório demonstrativo de BP-e"),
                           QStringLiteral("01/03/2025 a 31/03/2025")};
    std::printf("%lld rows x %d columns, median of %d runs; peak memory with the table built: %ld MB\n", rows,
                table.ColumnCount(), runs, PeakKb() / 1024);

    const QString barePath = dir.filePath(QStringLiteral("bare.xlsx"));
    const long bareBefore = PeakKb();
    // The bare loop runs first, so its peak memory is measured before any writer has run.
    const double bare = MedianMs(runs, [&] { BareXlsx(table, QFile::encodeName(barePath)); });
    std::printf("  %-22s %9.0f ms  %9lld bytes  peak %ld -> %ld MB\n", "bare libxlsxwriter", bare,
                QFile(barePath).size(), bareBefore / 1024, PeakKb() / 1024);
    double xlsx = 0;
    for (const TReportWriter *w : ReportWriters()) {
        const QString path = dir.filePath(QStringLiteral("relatorio.") + w->Extension());
        const long before = PeakKb();
        const double ms = MedianMs(runs, [&] { w->Write(table, info, path); });
        // Only the xlsx time is kept, for the ratio to the bare loop.
        if (w->Extension() == u"xlsx")
            xlsx = ms;
        std::printf("  %-22s %9.0f ms  %9lld bytes  peak %ld -> %ld MB\n", qPrintable(w->Extension()), ms,
                    QFile(path).size(), before / 1024, PeakKb() / 1024);
    }
    // Prints 0 when the bare time is not positive instead of dividing by it.
    std::printf("  xlsx writer / bare libxlsxwriter loop: %.3f (target at most 1.1)\n", bare > 0 ? xlsx / bare : 0.0);
    return 0;
}
