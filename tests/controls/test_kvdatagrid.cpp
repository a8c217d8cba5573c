// The data grid over a client data set: columns from the fields, a header sort that orders
// the view only, the columns menu, moved columns and the cursor following the current row.
#include "controls/KvDataGrid.h"
#include "controls/KvDataSetModel.h"
#include "db/KvClientDataSet.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

namespace {

struct TRow {
    QVariant nome, valor, data, qtd;
};

// Rows given out of every order, with ties and nulls, so each sort shows what it keeps.
void Fill(TKvClientDataSet &cds)
{
    cds.ClearFieldDefs();
    cds.AddFieldDef("Nome", TKvFieldType::ftString, 20);
    cds.AddFieldDef("Valor", TKvFieldType::ftCurrency);
    cds.AddFieldDef("Data", TKvFieldType::ftDate);
    cds.AddFieldDef("Qtd", TKvFieldType::ftInteger);
    cds.AddFieldDef("Oculto", TKvFieldType::ftString, 5);
    cds.CreateDataSet();
    cds.FieldByName("Nome").SetDisplayLabel(QStringLiteral("Nome do cliente"));
    cds.FieldByName("Nome").SetDisplayWidth(20);
    cds.FieldByName("Valor").SetDisplayLabel(QStringLiteral("Valor"));
    cds.FieldByName("Valor").SetDisplayWidth(10);
    cds.FieldByName("Valor").SetDisplayFormat(QStringLiteral("#,##0.00"));
    cds.FieldByName("Data").SetDisplayWidth(11);
    cds.FieldByName("Qtd").SetDisplayWidth(5);
    cds.FieldByName("Oculto").SetVisible(false);
    const TRow rows[] = {
        {"carla", 10.5, QDate(2024, 3, 2), 3},    {"ana", QVariant(), QDate(2024, 1, 9), 1},
        {"bruno", 1234.5, QVariant(), 2},         {"ana", 10.5, QDate(2023, 12, 31), 5},
        {QVariant(), -2.0, QDate(2024, 3, 2), 4},
    };
    for (const TRow &r : rows) {
        cds.Append();
        cds.FieldByName("Nome").SetValue(r.nome);
        cds.FieldByName("Valor").SetValue(r.valor);
        cds.FieldByName("Data").SetValue(r.data);
        cds.FieldByName("Qtd").SetValue(r.qtd);
        cds.Post();
    }
    cds.First();
}

QList<qint64> ViewRows(const TKvDataGrid &grid)
{
    QList<qint64> rows;
    for (quint32 r : grid.RowOrder())
        rows << r;
    return rows;
}

QStringList ColumnTexts(const TKvDataGrid &grid, int field)
{
    QStringList texts;
    for (int r = 0; r < grid.DataModel()->rowCount(); ++r)
        texts << grid.DataModel()->index(r, field).data().toString();
    return texts;
}

void ClickHeader(TKvDataGrid &grid, int field)
{
    QHeaderView *h = grid.horizontalHeader();
    const int x = h->sectionViewportPosition(field) + h->sectionSize(field) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

} // namespace

class TestKvDataGrid : public QObject {
    Q_OBJECT

private slots:
    void columnsFromFields()
    {
        TKvClientDataSet cds;
        Fill(cds);
        TKvDataGrid grid;
        grid.RebuildColumns(&cds);
        QCOMPARE(grid.DataModel()->columnCount(), 5);
        QCOMPARE(grid.DataModel()->rowCount(), 5);
        QCOMPARE(grid.DataModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome do cliente"));
        QCOMPARE(grid.DataModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Qtd"));
        QVERIFY(grid.isColumnHidden(4));
        QCOMPARE(grid.VisibleFields(), (std::vector<int>{0, 1, 2, 3}));
        const int zero = grid.fontMetrics().horizontalAdvance(u'0');
        QCOMPARE(grid.columnWidth(0), 20 * zero + 8);
        QCOMPARE(grid.columnWidth(1), 10 * zero + 8);
        // Cells as the field shows them, amounts right-aligned, nulls empty.
        QCOMPARE(ColumnTexts(grid, 1), (QStringList{"10,50", "", "1.234,50", "10,50", "-2,00"}));
        QCOMPARE(ColumnTexts(grid, 2), (QStringList{"02/03/2024", "09/01/2024", "", "31/12/2023", "02/03/2024"}));
        QVERIFY(grid.DataModel()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
        QVERIFY(grid.DataModel()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
        // Wide enough to need a horizontal scroll bar in a narrow grid.
        grid.resize(200, 150);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(grid.horizontalScrollBar()->maximum() > 0);
    }

    void headerSortOrdersTheViewOnly_data()
    {
        // clang-format off
        QTest::addColumn<int>("field");
        QTest::addColumn<QList<qint64>>("ascending");
        QTest::addColumn<QList<qint64>>("descending");
        // Nulls first; equal values keep their earlier order both ways.
        QTest::newRow("texto") << 0 << QList<qint64>{4, 1, 3, 2, 0} << QList<qint64>{0, 2, 1, 3, 4};
        QTest::newRow("valor") << 1 << QList<qint64>{1, 4, 0, 3, 2} << QList<qint64>{2, 0, 3, 4, 1};
        QTest::newRow("data") << 2 << QList<qint64>{2, 3, 1, 0, 4} << QList<qint64>{0, 4, 1, 3, 2};
        QTest::newRow("inteiro") << 3 << QList<qint64>{1, 2, 0, 4, 3} << QList<qint64>{3, 4, 0, 2, 1};
        // clang-format on
    }

    void headerSortOrdersTheViewOnly()
    {
        QFETCH(int, field);
        QFETCH(QList<qint64>, ascending);
        QFETCH(QList<qint64>, descending);

        TKvClientDataSet cds;
        Fill(cds);
        TKvDataGrid grid;
        grid.RebuildColumns(&cds);
        grid.resize(900, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(grid.DataModel()->index(2, 0));
        QCOMPARE(cds.CurrentRow(), 2);

        ClickHeader(grid, field);
        QCOMPARE(ViewRows(grid), ascending);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        ClickHeader(grid, field);
        QCOMPARE(ViewRows(grid), descending);
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // The data set keeps its order and its cursor; the current cell follows its row.
        QCOMPARE(cds.CurrentRow(), 2);
        QCOMPARE(grid.CurrentStorageRow(), 2);
        QStringList stored;
        for (cds.First(); !cds.Eof(); cds.Next())
            stored << cds.FieldByName("Qtd").AsString();
        QCOMPARE(stored, (QStringList{"3", "1", "2", "5", "4"}));
    }

    // Texts sort without regard to case and accents first, so a name in capitals or with an
    // accent stands among its letter; equal folded texts keep a fixed order.
    void textSortFoldsCaseAndAccents()
    {
        TKvClientDataSet cds;
        cds.AddFieldDef("Nome", TKvFieldType::ftString, 20);
        cds.CreateDataSet();
        for (const char *nome : {"Zé", "ágata", "Álvaro", "alberto", "Bruno", "ÁGATA", "ação", "acucar", "Çé"}) {
            cds.Append();
            cds.FieldByName("Nome").SetAsString(QString::fromUtf8(nome));
            cds.Post();
        }
        TKvDataGrid grid;
        grid.RebuildColumns(&cds);
        grid.DataModel()->sort(0, Qt::AscendingOrder);
        QCOMPARE(ColumnTexts(grid, 0),
                 (QStringList{"ação", "acucar", "ÁGATA", "ágata", "alberto", "Álvaro", "Bruno", "Çé", "Zé"}));
    }

    void columnsMenuAndMoves()
    {
        TKvClientDataSet cds;
        Fill(cds);
        TKvDataGrid grid;
        grid.RebuildColumns(&cds);

        std::unique_ptr<QMenu> menu(grid.CreateColumnsMenu(nullptr));
        QStringList captions;
        for (QAction *a : menu->actions())
            captions << a->text() + (a->isChecked() ? "+" : "-");
        QCOMPARE(captions, (QStringList{"Nome do cliente+", "Valor+", "Data+", "Qtd+", "Oculto-"}));
        menu->actions().at(1)->trigger(); // hide Valor
        menu->actions().at(4)->trigger(); // show Oculto
        QCOMPARE(grid.VisibleFields(), (std::vector<int>{0, 2, 3, 4}));
        QVERIFY(grid.columnWidth(4) > 0);

        // A moved column comes first in the view's order.
        grid.horizontalHeader()->moveSection(grid.horizontalHeader()->visualIndex(3), 0);
        QCOMPARE(grid.VisibleFields(), (std::vector<int>{3, 0, 2, 4}));

        // The last visible column cannot be hidden.
        for (int f : {0, 2, 4})
            grid.setColumnHidden(f, true);
        menu.reset(grid.CreateColumnsMenu(nullptr));
        for (QAction *a : menu->actions())
            QCOMPARE(a->isEnabled(), !(a->isChecked()));

        // A rebuild puts every column back: field order, hidden exactly as the fields say.
        grid.RebuildColumns(&cds);
        QCOMPARE(grid.VisibleFields(), (std::vector<int>{0, 1, 2, 3}));
    }

    void followsTheDataSet()
    {
        TKvClientDataSet cds;
        Fill(cds);
        TKvDataGrid grid;
        grid.RebuildColumns(&cds);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ClickHeader(grid, 1);
        QCOMPARE(ViewRows(grid), (QList<qint64>{1, 4, 0, 3, 2}));
        cds.Append();
        cds.FieldByName("Nome").SetAsString(QStringLiteral("davi"));
        cds.Post();
        // A change of rows shows them in the data set's order again.
        QCOMPARE(grid.DataModel()->rowCount(), 6);
        QCOMPARE(ViewRows(grid), (QList<qint64>{0, 1, 2, 3, 4, 5}));
        cds.Close();
        QCOMPARE(grid.DataModel()->rowCount(), 0);
        grid.SetDataSet(nullptr);
        QCOMPARE(grid.DataModel()->columnCount(), 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TestKvDataGrid test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kvdatagrid.moc"
