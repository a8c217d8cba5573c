/*
 * Writes several named tables into one file, the format picked by the lower-cased text after the
 * file name's last dot: xlsx goes to WriteXlsxSheets, while txt and csv are built in a
 * TReportOutput whose sink writes a TAtomicFile, flushed and then committed. CheckTablesFormat
 * runs before any file is opened, so an unsupported name raises first.
 */
#include "report/writers/TablesWriter.h"

#include "platform/AtomicFile.h"
#include "report/writers/CsvReportWriter.h"
#include "report/writers/ReportOutput.h"
#include "report/writers/TextReportWriter.h"
#include "report/writers/XlsxReportWriter.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QStringList kExtensoes = {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xlsx")};

QString Extensao(const QString &path)
{
    // Taking the file name first keeps a dot in a folder name out of the result; "notas." and
    // "notas" both give an empty extension.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

void WriteTablesText(const std::vector<TNamedTable> &tables, TReportOutput &out)
{
    for (size_t i = 0; i < tables.size(); ++i) {
        // WriteReportText ends a table without CR LF, so this pair closes its last line and leaves
        // one empty line before the next title.
        if (i > 0)
            out.AppendUtf8("\r\n\r\n");
        out.Append(tables[i].Name);
        out.AppendUtf8("\r\n");
        WriteReportText(*tables[i].Table, out);
    }
}

void CheckTablesFormat(const QString &path)
{
    const QString extension = Extensao(path);
    if (kExtensoes.contains(extension))
        return;
    QStringList known;
    for (const QString &e : kExtensoes)
        known << u'.' + e;
    const QString shown = extension.isEmpty() ? QStringLiteral("(sem extensão)") : u'.' + extension;
    RaiseErrorFmt(QStringLiteral("Formato de arquivo não suportado: %s. Use uma destas extensões: %s."),
                  {shown, known.join(QStringLiteral(", "))});
}

void WriteTables(const std::vector<TNamedTable> &tables, const QString &path)
{
    CheckTablesFormat(path);
    const QString extension = Extensao(path);
    if (extension == u"xlsx") {
        WriteXlsxSheets(tables, path);
        return;
    }
    TAtomicFile file(path);
    TReportOutput out([&file](QByteArrayView bytes) { file.Write(bytes); });
    if (extension == u"csv") {
        out.AppendUtf8("\xEF\xBB\xBF");
        for (size_t i = 0; i < tables.size(); ++i) {
            if (i > 0)
                out.AppendUtf8("\r\n");
            AppendCsvField(out, SpreadsheetText(tables[i].Name));
            out.AppendUtf8("\r\n");
            WriteReportCsv(*tables[i].Table, out);
        }
    } else {
        WriteTablesText(tables, out);
    }
    // Flush comes before Commit, or the last partial block would be missing from the committed
    // file.
    out.Flush();
    file.Commit();
}
