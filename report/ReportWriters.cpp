/*
 * Keeps one instance of each report writer and finds the writer for a file name. ReportWriters
 * builds the list on its first call. ReportWriterFor walks the list in order and returns the first
 * writer whose extension matches, collecting the others for the error message.
 */
#include "report/ReportWriter.h"

#include "report/writers/CsvReportWriter.h"
#include "report/writers/HtmlReportWriter.h"
#include "report/writers/TextReportWriter.h"
#include "report/writers/XlsReportWriter.h"
#include "report/writers/XlsxReportWriter.h"
#include "report/writers/XmlReportWriter.h"
#include "util/Exceptions.h"

#include <QFileInfo>

const std::vector<const TReportWriter *> &ReportWriters()
{
    static const TXlsxReportWriter xlsx;
    static const TXmlReportWriter xml;
    static const TTextReportWriter txt;
    static const THtmlReportWriter html;
    static const TCsvReportWriter csv;
    // This order is the save dialog's and the lookup's, so of two writers with the same extension
    // only the earlier could be found.
    static const std::vector<const TReportWriter *> writers = {&xlsx, &XlsReportWriter(), &xml, &txt, &html, &csv};
    return writers;
}

const TReportWriter &ReportWriterFor(const QString &fileName)
{
    // Only the name part counts, so a dot in a folder name is no extension: "rel.jan.XLSX" gives
    // "xlsx", while "rel." and "rel" give an empty one, shown as "(sem extensão)".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    QStringList known;
    for (const TReportWriter *w : ReportWriters()) {
        if (w->Extension() == extension)
            return *w;
        known << u'.' + w->Extension();
    }
    const QString shown = extension.isEmpty() ? QStringLiteral("(sem extensão)") : u'.' + extension;
    RaiseErrorFmt(QStringLiteral("Formato de arquivo não suportado: %s. Use uma destas extensões: %s."),
                  {shown, known.join(QStringLiteral(", "))});
}
