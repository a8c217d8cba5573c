/*
 * Pairs each save-dialog filter string with its extension by position, and styles the result
 * windows' wait dialogs.
 */
#include "report/ReportSaveTypes.h"

#include "controls/KvFont.h"
#include "controls/KvWaitDlg.h"

#include <QLabel>
#include <QPalette>

const QStringList kTiposArquivo = {QStringLiteral("Excel XLSX (*.xlsx)"), QStringLiteral("Excel (*.xls)"),
                                   QStringLiteral("XML (*.xml)"),         QStringLiteral("Arquivo Texto (*.txt)"),
                                   QStringLiteral("Página Web (*.html)"), QStringLiteral("CSV (*.csv)")};
const QStringList kExtensoes = {QStringLiteral("xlsx"), QStringLiteral("xls"),  QStringLiteral("xml"),
                                QStringLiteral("txt"),  QStringLiteral("html"), QStringLiteral("csv")};

QString ExtensaoDoTipo(const QString &tipo)
{
    const qsizetype i = kTiposArquivo.indexOf(tipo);
    // A type not in the list falls back to the first extension, xlsx.
    return i < 0 ? kExtensoes.first() : kExtensoes.at(i);
}

void ReportWaitLook(TKvWaitDlg &wait)
{
    QFont font = KvFormFont(16, true);
    // The form font is requested at 16 points and then resized to 12, keeping everything else
    // KvFormFont returns.
    font.setPointSize(12);
    wait.SetFont(font);
    // The red colour is applied only when the dialog has a label named lblMsg; otherwise only the
    // font changes.
    if (auto *label = wait.Form()->findChild<QLabel *>(QStringLiteral("lblMsg"))) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(pal);
    }
}
