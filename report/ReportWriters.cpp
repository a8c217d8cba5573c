#include "report/ReportWriter.h"

#include "util/Exceptions.h"

#include <QFileInfo>

const std::vector<const TReportWriter *> &ReportWriters()
{
    static const std::vector<const TReportWriter *> writers = {};
    return writers;
}

const TReportWriter &ReportWriterFor(const QString &fileName)
{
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
