// The export's statements, each compared in full with its stored copy: a change to any shared
// piece shows here as the statement that moved.
#include "export/ExportSql.h"

#include <QFile>
#include <QTest>

class TestExportSql : public QObject {
    Q_OBJECT

private slots:
    void statements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QDate inicial(2024, 1, 1);
        const QDate final_(2024, 2, 29);
        QTest::newRow("cancelamentos") << SqlExportarCancelamentos(inicial, final_) << QStringLiteral("cancelamentos.sql");
        QTest::newRow("emissao") << SqlExportarPorEmissao(inicial, final_) << QStringLiteral("emissao.sql");
        QTest::newRow("embarque") << SqlExportarPorEmbarque(inicial, final_) << QStringLiteral("embarque.sql");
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
