// The texts of the result's cells, copies and totals without a database: amounts rounded half
// away from zero on their four decimals, the locale's separators, missing dates left empty.
#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"

#include <QLocale>
#include <QTest>

class TestReportText : public QObject {
    Q_OBJECT

    static void AddRow(TKvClientDataSet &cds, double tarifa, QDate embarque, const QString &agencia)
    {
        cds.Append();
        cds.FieldByName(QStringLiteral("Valor_Tarifa")).SetAsCurrency(tarifa);
        // An invalid date leaves DataHoraEmbarque unset, so that cell stays null and later copies
        // show it as an empty text.
        if (embarque.isValid())
            cds.FieldByName(QStringLiteral("DataHoraEmbarque")).SetAsDate(embarque);
        cds.FieldByName(QStringLiteral("AgenciaEmitente")).SetAsString(agencia);
        cds.Post();
    }

private slots:
    // Each row pairs a locale with an amount and its expected cell text; for example, 999.995
    // rounds up to 1000.00 and gains a thousands separator, giving "1.000,00".
    void amounts_data()
    {
        // clang-format off
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "pt_BR" << 0.0 << "0,00";
        QTest::newRow("thousands") << "pt_BR" << 1234.5 << "1.234,50";
        QTest::newRow("half up on the third decimal") << "pt_BR" << 12.345 << "12,35";
        QTest::newRow("half away from zero below it") << "pt_BR" << -12.345 << "-12,35";
        QTest::newRow("half a centavo") << "pt_BR" << 0.005 << "0,01";
        QTest::newRow("carried into the thousands") << "pt_BR" << 999.995 << "1.000,00";
        QTest::newRow("millions") << "pt_BR" << 1234567.891 << "1.234.567,89";
        QTest::newRow("below half") << "pt_BR" << 2.3449 << "2,34";
        QTest::newRow("en_US separators") << "en_US" << 1234567.891 << "1,234,567.89";
        // clang-format on
    }

    void amounts()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The default locale is process-wide and stays set after this test, so the next test sets
        // its own before formatting.
        QLocale::setDefault(QLocale(locale));
        TKvClientDataSet cds;
        CreateResultDataSet(cds);
        AddRow(cds, value, QDate(), QString());
        const TDataSetReportTable table(cds);
        // Column 15 of the result data set is the fare column, as the caption and kind checks
        // confirm before the text is compared.
        const int tarifa = 15;
        QCOMPARE(table.Caption(tarifa), QStringLiteral("Tarifa"));
        QCOMPARE(table.Kind(tarifa), TReportColumnKind::Money);
        QCOMPARE(table.DisplayText(0, tarifa), text);
        // The cell text and the amount formatted through the "#,##0.00" mask must agree, so both
        // paths yield the same string.
        QCOMPARE(KvFormatAmount(QStringLiteral("#,##0.00"), table.Amount(0, tarifa)), text);
    }

    // The data set's own order, or the rows a sorted view hands over; null dates empty.
    void copiesFollowTheGivenOrder()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        TKvClientDataSet cds;
        CreateResultDataSet(cds);
        AddRow(cds, 30, QDate(2032, 3, 5), QString::fromUtf8("0002 - SÃO JOSÉ"));
        AddRow(cds, 10, QDate(), QStringLiteral("0001 - CENTRO"));
        AddRow(cds, 20, QDate(2032, 3, 5), QString());
        // The helper splits rows on CRLF and cells on tabs; value(c) gives an empty string where a
        // row has no such cell, so trailing empty fields still compare.
        const auto column = [](const QString &text, int c) {
            QStringList out;
            for (const QString &line : text.split(QStringLiteral("\r\n")))
                out << line.split(u'\t').value(c);
            return out;
        };
        const QString all = CopyAllText(TDataSetReportTable(cds));
        QCOMPARE(column(all, 15), QStringList({"Tarifa", "30,00", "10,00", "20,00"}));
        QCOMPARE(column(all, 3), QStringList({"Embarque", "05/03/2032", "", "05/03/2032"}));
        QCOMPARE(column(all, 1), QStringList({QString::fromUtf8("Agência Emitente"),
                                              QString::fromUtf8("0002 - SÃO JOSÉ"), "0001 - CENTRO", ""}));
        // Header plus three rows give three line breaks, each of them CRLF, with none after the
        // last row.
        QCOMPARE(all.count(u'\n'), 3);
        QCOMPARE(all.count(QStringLiteral("\r\n")), 3);

        // The view keeps only columns 15 and 3 and visits data set rows 1, 2, 0, so the undated
        // 10,00 row comes first with an empty date after its tab.
        const TDataSetReportTable sorted(cds, {15, 3}, std::vector<qint64>{1, 2, 0});
        QCOMPARE(CopyAllText(sorted),
                 QStringLiteral("Tarifa\tEmbarque\r\n10,00\t\r\n20,00\t05/03/2032\r\n30,00\t05/03/2032"));
        // The record copy puts each caption and its value on one line, separated by a tab.
        QCOMPARE(CopyRecordText(sorted, 0), QStringLiteral("Tarifa\t10,00\r\nEmbarque\t"));

        // With the index on Valor_Tarifa active, the data set's own order becomes 30, 20, 10, and
        // the table follows it.
        cds.AddIndex(QStringLiteral("tarifa"), QStringLiteral("Valor_Tarifa"), true);
        cds.SetIndexName(QStringLiteral("tarifa"));
        QCOMPARE(column(CopyAllText(TDataSetReportTable(cds)), 15), QStringList({"Tarifa", "30,00", "20,00", "10,00"}));
    }
};

QTEST_GUILESS_MAIN(TestReportText)
#include "test_report_text.moc"
