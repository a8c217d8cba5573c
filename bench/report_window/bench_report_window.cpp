// The result grid on a large result: the time to show it (model reset and first paint), to
// sort it by a header, to scroll to its end, and of "Copiar todos os registros".
//   bench_report_window [rows]   (default 1000000; runs offscreen unless a display is given)
#include "db/BenchCommon.h"

#include "controls/KvDataGrid.h"
#include "controls/KvDataSetModel.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>

namespace {

// A thousand rows of every field type, with texts and amounts that vary.
void FillSample(TKvClientDataSet &cds, int rows)
{
    // Creates the same fields as the report's result, so the sample can be appended to it.
    CreateResultDataSet(cds);
    for (int r = 0; r < rows; ++r) {
        cds.Append();
        for (int f = 0; f < cds.FieldCount(); ++f) {
            TKvField &field = cds.Fields(f);
            switch (field.DataType()) {
            case TKvFieldType::ftCurrency:
            // Amounts vary by row and field: row 1, field 2 gives (7919 + 262) % 250000 = 8181,
            // stored as 81.81.
            case TKvFieldType::ftFloat: field.SetAsFloat(double((r * 7919 + f * 131) % 250000) / 100.0); break;
            case TKvFieldType::ftDate:
            case TKvFieldType::ftDateTime: field.SetAsDate(QDate(2025, 3, 1).addDays(r % 31)); break;
            case TKvFieldType::ftInteger:
            case TKvFieldType::ftSmallint:
            case TKvFieldType::ftLargeint: field.SetAsInteger((r * 31 + f) % 100000); break;
            default: {
                QString text = QStringLiteral("%1 %2 AGÊNCIA").arg(field.FieldName()).arg((r * 37) % 1000);
                // Text is cut to the field's size when it has one.
                if (field.Size() > 0)
                    text.truncate(field.Size());
                field.SetAsString(text);
            }
            }
        }
        cds.Post();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Runs offscreen only when neither a platform nor a display is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Defaults to a million rows.
    const qint64 rows = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    TKvClientDataSet sample;
    FillSample(sample, 1000);
    TKvClientDataSet cds;
    CreateResultDataSet(cds);
    QElapsedTimer load;
    load.start();
    // Appends the thousand-row sample whole, so the count rounds up to a multiple of it: 1,500
    // asked gives 2,000.
    for (qint64 n = 0; n < rows; n += sample.RecordCount())
        cds.AppendDataSet(sample);
    std::printf("report grid, %lld rows x %d fields (loaded in %.0f ms)\n", cds.RecordCount(), cds.FieldCount(),
                double(load.nsecsElapsed()) / 1e6);

    TKvDataGrid grid;
    grid.resize(1280, 800);
    grid.show();
    // grab forces a full paint, so each time covers the model reset and the first paint.
    const double open = MedianMs(3, [&] {
        grid.RebuildColumns(&cds);
        grid.grab();
    });
    PrintLine("model reset + first paint", open);

    const double scroll = MedianMs(3, [&] {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        grid.grab();
        // Each run goes back to the top, so the next one scrolls the whole length again.
        grid.verticalScrollBar()->setValue(0);
    });
    PrintLine("scroll to the end + paint", scroll);

    const int tarifa = cds.FieldByName(QStringLiteral("Valor_Tarifa")).Index();
    const int agencia = cds.FieldByName(QStringLiteral("AgenciaEmitente")).Index();
    const int emissao = cds.FieldByName(QStringLiteral("DataDeEmissao")).Index();
    const auto sortBy = [&](int field) {
        return MedianMs(3, [&] {
            grid.DataModel()->sort(field, Qt::AscendingOrder);
            grid.grab();
            // Sorting by -1 restores the unsorted order, so each run sorts from the same starting
            // order.
            grid.DataModel()->sort(-1);
        });
    };
    PrintLine("header sort by an amount + paint", sortBy(tarifa));
    PrintLine("header sort by a text + paint", sortBy(agencia));
    PrintLine("header sort by a date + paint", sortBy(emissao));

    QString text;
    const double copyText = MedianMs(3, [&] {
        // Only the grid's visible fields are copied.
        const TDataSetReportTable table(cds, grid.VisibleFields());
        text = CopyAllText(table);
    });
    PrintLine("CopyAll text", copyText);
    const double clip = MedianMs(3, [&] { QGuiApplication::clipboard()->setText(text); });
    PrintLine("CopyAll to the clipboard", clip);
    // Each UTF-16 character takes two bytes.
    std::printf("  %-42s %10.1f MB\n", "CopyAll text size (UTF-16)", double(text.size()) * 2 / 1e6);
    return 0;
}
