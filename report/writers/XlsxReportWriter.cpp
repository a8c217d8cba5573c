#include "report/writers/XlsxReportWriter.h"

#include "platform/AtomicFile.h"
#include "platform/CNumericLocale.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace {

struct TWorkbookFree {
    void operator()(lxw_workbook *wb) const { lxw_workbook_free(wb); }
};
using TWorkbook = std::unique_ptr<lxw_workbook, TWorkbookFree>;

// Excel counts days from 30/12/1899 (for every date after February 1900).
const qint64 kExcelEpoch = QDate(1899, 12, 30).toJulianDay();

// A sheet's name as Excel accepts it.
QByteArray SheetName(const QString &name)
{
    QString n = name;
    for (QChar &c : n)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u' ';
    return n.left(31).trimmed().toUtf8();
}

} // namespace

void TXlsxReportWriter::Write(const TReportTable &table, const TReportInfo &, const QString &path) const
{
    WriteXlsxSheets({{QStringLiteral("Relatório"), &table}}, path);
}

void WriteXlsxSheets(const std::vector<TNamedTable> &sheets, const QString &path)
{
    // libxlsxwriter prints numbers and column widths with the C library's locale.
    const TCNumericLocale numbers;
    TAtomicFile file(path);
    const auto check = [&file](lxw_error err) {
        if (err != LXW_NO_ERROR)
            file.Raise(QString::fromUtf8(lxw_strerror(err)));
    };

    const QByteArray tempName = QFile::encodeName(file.TempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    TWorkbook wb(workbook_new_opt(tempName.constData(), &options));
    if (!wb)
        file.Raise(QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    std::vector<lxw_worksheet *> planilhas;
    bool criadas = true;
    for (const TNamedTable &s : sheets) {
        planilhas.push_back(workbook_add_worksheet(wb.get(), SheetName(s.Name).constData()));
        criadas = criadas && planilhas.back();
    }
    lxw_format *header = workbook_add_format(wb.get());
    lxw_format *money = workbook_add_format(wb.get());
    lxw_format *date = workbook_add_format(wb.get());
    // In constant-memory mode a sheet's rows go to a temporary file, opened here.
    if (!criadas || !header || !money || !date)
        file.Raise(QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_TMPFILE)));
    format_set_bold(header);
    format_set_num_format(money, "#,##0.00");
    format_set_num_format(date, "dd/mm/yyyy");

    // Only a workbook with rates gets their format, so the others stay as they were.
    lxw_format *rate = nullptr;
    for (const TNamedTable &s : sheets)
        for (int c = 0; c < s.Table->ColumnCount() && !rate; ++c) {
            if (s.Table->Kind(c) == TReportColumnKind::Rate) {
                rate = workbook_add_format(wb.get());
                if (!rate)
                    file.Raise(QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
                format_set_num_format(rate, kReportRateFormat);
            }
        }
    for (size_t i = 0; i < sheets.size(); ++i) {
        const TReportTable &table = *sheets[i].Table;
        lxw_worksheet *ws = planilhas[i];
        const int columns = table.ColumnCount();
        const qint64 rows = table.RowCount();
        for (int c = 0; c < columns; ++c)
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), table.DisplayWidth(c), nullptr));
        worksheet_freeze_panes(ws, 1, 0);
        if (columns > 0)
            check(
                worksheet_autofilter(ws, 0, 0, lxw_row_t(qMin<qint64>(rows, LXW_ROW_MAX - 1)), lxw_col_t(columns - 1)));

        for (int c = 0; c < columns; ++c)
            check(worksheet_write_string(ws, 0, lxw_col_t(c), table.Caption(c).toUtf8().constData(), header));
        for (qint64 r = 0; r < rows; ++r) {
            // Past the sheet's last row libxlsxwriter reports the index error, which is raised.
            const lxw_row_t row = lxw_row_t(qMin<qint64>(r + 1, LXW_ROW_MAX));
            for (int c = 0; c < columns; ++c) {
                if (table.IsNull(r, c))
                    continue;
                const lxw_col_t col = lxw_col_t(c);
                switch (table.Kind(c)) {
                case TReportColumnKind::Money:
                    check(worksheet_write_number(ws, row, col, double(table.Amount(r, c)) / 10000.0, money));
                    break;
                case TReportColumnKind::Rate:
                    check(worksheet_write_number(ws, row, col, double(table.Amount(r, c)) / 10000.0, rate));
                    break;
                case TReportColumnKind::Date: {
                    const QDate d = table.Date(r, c);
                    if (d.isValid())
                        check(worksheet_write_number(ws, row, col, double(d.toJulianDay() - kExcelEpoch), date));
                    break;
                }
                case TReportColumnKind::Text: {
                    const QString text = table.DisplayText(r, c);
                    if (!text.isEmpty())
                        check(worksheet_write_string(ws, row, col, text.toUtf8().constData(), nullptr));
                    break;
                }
                }
            }
        }
        // libxlsxwriter leaves the errors of its row file unchecked: a full temporary folder would
        // give a workbook with rows missing. The stream keeps its error, so ask it.
        errno = 0;
        if (ws->optimize_tmpfile && (std::fflush(ws->optimize_tmpfile) != 0 || std::ferror(ws->optimize_tmpfile)))
            file.RaiseErrno(errno != 0 ? errno : EIO);
    }
    // Closing writes the file and frees the workbook, failed or not. A failed write names its
    // cause (a full disk) better through errno than through libxlsxwriter's own text.
    errno = 0;
    const lxw_error closed = workbook_close(wb.release());
    if (closed != LXW_NO_ERROR && errno != 0)
        file.RaiseErrno(errno);
    check(closed);
    file.Commit();
}
