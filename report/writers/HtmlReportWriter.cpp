/*
 * Writes the report as a single HTML page through a TReportOutput into a TAtomicFile. The page has
 * a head whose title joins the report title and period, inline styles, a heading, and the period
 * paragraph when there is one. Then comes one table, with a header row of captions and a row per
 * record. Every value taken from the table or the info goes through AppendEscaped; only fixed
 * markup is written raw.
 */
#include "report/writers/HtmlReportWriter.h"

#include "platform/AtomicFile.h"
#include "report/writers/ReportOutput.h"

void THtmlReportWriter::Write(const TReportTable &table, const TReportInfo &info, const QString &path) const
{
    TAtomicFile file(path);
    TReportOutput out([&file](QByteArrayView bytes) { file.Write(bytes); });
    const int columns = table.ColumnCount();
    const qint64 rows = table.RowCount();

    out.AppendUtf8("<!DOCTYPE html>\r\n<html lang=\"pt-BR\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>");
    out.AppendEscaped(info.Title);
    // An empty period is left out of the title and, further down, out of the page.
    if (!info.Period.isEmpty()) {
        out.AppendUtf8(" - ");
        out.AppendEscaped(info.Period);
    }
    // Cells keep their line breaks and runs of spaces, as the values hold them.
    out.AppendUtf8(
        "</title>\r\n<style>\r\n"
        "body { font-family: Tahoma, Verdana, sans-serif; font-size: 10pt; }\r\n"
        "h1 { font-size: 14pt; margin: 0 0 4px; }\r\n"
        "table { border-collapse: collapse; }\r\n"
        "th, td { border: 1px solid #a0a0a0; padding: 2px 6px; white-space: pre-wrap; vertical-align: top; }\r\n"
        "th { background: #e4e4e4; text-align: left; }\r\n"
        "td.n { text-align: right; white-space: nowrap; }\r\n"
        "td.d { white-space: nowrap; }\r\n"
        "</style>\r\n</head>\r\n<body>\r\n<h1>");
    out.AppendEscaped(info.Title);
    out.AppendUtf8("</h1>\r\n");
    if (!info.Period.isEmpty()) {
        out.AppendUtf8("<p>Período: ");
        out.AppendEscaped(info.Period);
        out.AppendUtf8("</p>\r\n");
    }
    out.AppendUtf8("<table>\r\n<thead>\r\n<tr>");
    for (int c = 0; c < columns; ++c) {
        out.AppendUtf8("<th>");
        out.AppendEscaped(table.Caption(c));
        out.AppendUtf8("</th>");
    }
    out.AppendUtf8("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (qint64 r = 0; r < rows; ++r) {
        out.AppendUtf8("<tr>");
        for (int c = 0; c < columns; ++c) {
            // The column kind picks the cell's class: money and rates align right without
            // wrapping, dates do not wrap, and text takes the default style.
            switch (table.Kind(c)) {
            case TReportColumnKind::Money:
            case TReportColumnKind::Rate: out.AppendUtf8("<td class=\"n\">"); break;
            case TReportColumnKind::Date: out.AppendUtf8("<td class=\"d\">"); break;
            case TReportColumnKind::Text: out.AppendUtf8("<td>"); break;
            }
            out.AppendEscaped(table.DisplayText(r, c));
            out.AppendUtf8("</td>");
        }
        out.AppendUtf8("</tr>\r\n");
    }
    out.AppendUtf8("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    // Flushing before Commit writes the last buffered bytes; Commit then puts the finished page in
    // place.
    out.Flush();
    file.Commit();
}
