// The export's and the report's statements, built from shared pieces, each compared in full
// with its stored copy: a change to any piece shows here as the statements that moved.
#include "export/ExportSql.h"
#include "report/ReportSql.h"

#include <QFile>
#include <QTest>

class TestExportSql : public QObject {
    Q_OBJECT

private slots:
    void statements_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QDate inicial(2024, 1, 1);
        const QDate final_(2024, 2, 29);
        const auto row = [](const QString &name, const QString &text) {
            QTest::newRow(qPrintable(name)) << text << name + QStringLiteral(".sql");
        };
        row(QStringLiteral("exportar-cancelamentos"), SqlExportarCancelamentos(inicial, final_));
        row(QStringLiteral("exportar-emissao"), SqlExportarPorEmissao(inicial, final_));
        row(QStringLiteral("exportar-embarque"), SqlExportarPorEmbarque(inicial, final_));
        row(QStringLiteral("relatorio-embarque"), SqlRelatorioPorEmbarque(inicial, final_));
        const QStringList emissao = SqlRelatorioPorEmissao(inicial, final_);
        QCOMPARE(emissao.size(), 5);
        for (int i = 0; i < emissao.size(); ++i)
            row(QStringLiteral("relatorio-emissao-%1").arg(i + 1), emissao[i]);
        // The same statements with the IBS and CBS columns.
        row(QStringLiteral("relatorio-embarque-ibscbs"), SqlRelatorioPorEmbarque(inicial, final_, true));
        const QStringList ibsCbs = SqlRelatorioPorEmissao(inicial, final_, true);
        QCOMPARE(ibsCbs.size(), 5);
        for (int i = 0; i < ibsCbs.size(); ++i)
            row(QStringLiteral("relatorio-emissao-%1-ibscbs").arg(i + 1), ibsCbs[i]);
        // As the program sends them: the message selected once, its values read on our side.
        const auto programa = TValoresDaMensagem::Programa;
        row(QStringLiteral("relatorio-embarque-mensagem"), SqlRelatorioPorEmbarque(inicial, final_, false, programa));
        const QStringList mensagem = SqlRelatorioPorEmissao(inicial, final_, true, programa);
        for (int i = 0; i < mensagem.size(); ++i)
            row(QStringLiteral("relatorio-emissao-%1-mensagem").arg(i + 1), mensagem[i]);
        // clang-format on
    }
    void statements()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFile file(QStringLiteral(TARPON_TEST_SOURCE_DIR "/tests/export/sql/") + stored);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(text, QString::fromUtf8(file.readAll()));
    }
};

QTEST_GUILESS_MAIN(TestExportSql)
#include "test_export_sql.moc"
