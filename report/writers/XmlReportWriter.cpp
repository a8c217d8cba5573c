/*
 * Writes one report table as an XML Spreadsheet 2003 workbook, streaming the text through a
 * TReportOutput whose sink is a TAtomicFile. The single sheet, "Relatório", holds a bold header
 * row, a width per column, typed cells chosen by each column's kind, a frozen first row and an
 * autofilter over the whole table. A cell with nothing to show is left out, and the next cell
 * written in that row names its own 1-based column. Flush must come before Commit so that the
 * bytes the output still holds reach the file.
 */
#include "report/writers/XmlReportWriter.h"

#include "platform/AtomicFile.h"
#include "report/writers/ReportOutput.h"

namespace {

// A column's width in points from its width in characters: a digit and a little margin each.
QString ColumnWidth(int characters)
{
    // qMax makes a zero or negative width count as one character. Example: 10 characters give 10 ×
    // 5.25 + 3.75 = 56.25, written "56.25"; 0 gives "9.00".
    return QString::number(qMax(characters, 1) * 5.25 + 3.75, 'f', 2);
}

} // namespace

void TXmlReportWriter::Write(const TReportTable &table, const TReportInfo &, const QString &path) const
{
    TAtomicFile file(path);
    // Every byte the writer produces passes through this lambda into the file, so the file sees
    // the text only in the order the Append calls make it.
    TReportOutput out([&file](QByteArrayView bytes) { file.Write(bytes); });
    const int columns = table.ColumnCount();
    const qint64 rows = table.RowCount();
    // Set when any column is of kind Rate; it decides whether the Rate style is declared below.
    bool rates = false;
    for (int c = 0; c < columns; ++c)
        rates = rates || table.Kind(c) == TReportColumnKind::Rate;

    // Every style a cell can name is declared here, before the worksheet, and each line ends in
    // CRLF.
    out.AppendUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                   "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
                   " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
                   " xmlns:x=\"urn:schemas-microsoft-com:office:excel\""
                   " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
                   " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
                   " <Styles>\r\n"
                   "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"/>\r\n"
                   "  <Style ss:ID=\"Header\"><Font ss:Bold=\"1\"/></Style>\r\n"
                   "  <Style ss:ID=\"Money\"><NumberFormat ss:Format=\"#,##0.00\"/></Style>\r\n"
                   "  <Style ss:ID=\"Date\"><NumberFormat ss:Format=\"dd/mm/yyyy\"/></Style>\r\n");
    // Only a table with rates gets their style, so the others' files stay as they were.
    if (rates)
        out.Append(QStringLiteral("  <Style ss:ID=\"Rate\"><NumberFormat ss:Format=\"%1\"/></Style>\r\n")
                       .arg(QLatin1String(kReportRateFormat)));
    out.AppendUtf8(" </Styles>\r\n"
                   " <Worksheet ss:Name=\"Relatório\">\r\n");
    // ExpandedRowCount counts the header row too. Example: 5 data rows and 3 columns give
    // ExpandedColumnCount="3" and ExpandedRowCount="6".
    out.Append(QStringLiteral("  <Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\" x:FullColumns=\"1\" "
                              "x:FullRows=\"1\">\r\n")
                   .arg(columns)
                   .arg(rows + 1));
    // One Column element per column, in column order, so the widths line up with the cells by
    // position.
    for (int c = 0; c < columns; ++c)
        out.Append(QStringLiteral("   <Column ss:Width=\"%1\"/>\r\n").arg(ColumnWidth(table.DisplayWidth(c))));

    out.AppendUtf8("   <Row>");
    // The header cells always carry text, so none of them needs an ss:Index.
    for (int c = 0; c < columns; ++c) {
        out.AppendUtf8("<Cell ss:StyleID=\"Header\"><Data ss:Type=\"String\">");
        out.AppendEscaped(table.Caption(c));
        out.AppendUtf8("</Data></Cell>");
    }
    out.AppendUtf8("</Row>\r\n");

    // The flag is reset for each row, because ss:Index counts only within its own row.
    for (qint64 r = 0; r < rows; ++r) {
        out.AppendUtf8("   <Row>");
        bool skipped = false; // an empty cell before this one: the next cell names its index
        for (int c = 0; c < columns; ++c) {
            QString text;
            const char *open = nullptr;
            // A null cell leaves open unset and is treated as empty below. The same happens to an
            // invalid date and to empty text, while a non-null Money or Rate cell is always
            // written.
            if (!table.IsNull(r, c)) {
                switch (table.Kind(c)) {
                case TReportColumnKind::Money:
                    open = " ss:StyleID=\"Money\"><Data ss:Type=\"Number\">";
                    text = ReportDecimalText(table.Amount(r, c));
                    break;
                case TReportColumnKind::Rate:
                    open = " ss:StyleID=\"Rate\"><Data ss:Type=\"Number\">";
                    text = ReportDecimalText(table.Amount(r, c));
                    break;
                case TReportColumnKind::Date: {
                    const QDate d = table.Date(r, c);
                    if (d.isValid()) {
                        open = " ss:StyleID=\"Date\"><Data ss:Type=\"DateTime\">";
                        // Excel's DateTime wants a time part, so each date is written at midnight.
                        // Example: 2 March 2026 becomes "2026-03-02T00:00:00.000".
                        text = d.toString(Qt::ISODate) + QLatin1StringView("T00:00:00.000");
                    }
                    break;
                }
                case TReportColumnKind::Text:
                    text = table.DisplayText(r, c);
                    if (!text.isEmpty())
                        open = "><Data ss:Type=\"String\">";
                    break;
                }
            }
            // An empty cell writes nothing. Only the next written cell's ss:Index keeps the
            // following cells in their columns.
            if (!open) {
                skipped = true;
                continue;
            }
            out.AppendUtf8("<Cell");
            // Example: with column 1 (0-based) empty, the cell of column 2 is written with
            // ss:Index="3". Without it, Excel would place that value in column 2.
            if (skipped)
                out.Append(QStringLiteral(" ss:Index=\"%1\"").arg(c + 1));
            skipped = false;
            out.AppendUtf8(open);
            out.AppendEscaped(text);
            out.AppendUtf8("</Data></Cell>");
        }
        out.AppendUtf8("</Row>\r\n");
    }

    out.AppendUtf8("  </Table>\r\n"
                   "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
                   "   <FreezePanes/>\r\n"
                   "   <FrozenNoSplit/>\r\n"
                   "   <SplitHorizontal>1</SplitHorizontal>\r\n"
                   "   <TopRowBottomPane>1</TopRowBottomPane>\r\n"
                   "   <ActivePane>2</ActivePane>\r\n"
                   "  </WorksheetOptions>\r\n");
    // The filter spans the header and every data row. Example: 5 rows and 3 columns give
    // R1C1:R6C3. A table with no columns gets no filter.
    if (columns > 0)
        out.Append(QStringLiteral(
                       "  <AutoFilter x:Range=\"R1C1:R%1C%2\" xmlns=\"urn:schemas-microsoft-com:office:excel\"/>\r\n")
                       .arg(rows + 1)
                       .arg(columns));
    out.AppendUtf8(" </Worksheet>\r\n</Workbook>\r\n");
    // Flush is called before Commit so that nothing still held by the output is missing from the
    // committed file.
    out.Flush();
    file.Commit();
}
