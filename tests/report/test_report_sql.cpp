// The report's statements, each compared in full with its stored copy: a change to any shared
// piece shows here as the statement that moved.
#include "report/ReportSql.h"

#include <QFile>
#include <QTest>

class TestReportSql : public QObject {
    Q_OBJECT

private slots:
    void statements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QDate inicial(2024, 1, 1);
        const QDate final_(2024, 2, 29);
        QTest::newRow("embarque") << SqlRelatorioPorEmbarque(inicial, final_) << QStringLiteral("embarque.sql");
        const QStringList emissao = SqlRelatorioPorEmissao(inicial, final_);
        QCOMPARE(emissao.size(), 5);
        for (int i = 0; i < emissao.size(); ++i) {
            const QString name = QStringLiteral("emissao-%1.sql").arg(i + 1);
            QTest::newRow(qPrintable(name)) << emissao[i] << name;
        }
    }
    void statements()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFile file(QStringLiteral(TARPON_TEST_SOURCE_DIR "/tests/report/sql/") + stored);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(text, QString::fromUtf8(file.readAll()));
    }
};

QTEST_GUILESS_MAIN(TestReportSql)
#include "test_report_sql.moc"
