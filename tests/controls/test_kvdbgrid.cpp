// The library's data grid: colour rules, check-box columns, keyboard limits, the pop-up menu's
// copies and count, the Shift+F3 search and the automatic column widths.
#include "common/ModalDriver.h"
#include "controls/KvDBGrid.h"
#include "controls/KvDataSetModel.h"
#include "db/KvClientDataSet.h"

#include "KvTestForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QtTest>

Q_DECLARE_METATYPE(TKvDBGridOptions)

namespace {

using O = TKvDBGridOption;

// Three records; "Obs" is hidden, "Fixo" read-only, "Calc" calculated.
void Fill(TKvClientDataSet &cds)
{
    cds.ClearFieldDefs();
    cds.AddFieldDef("Nome", TKvFieldType::ftString, 30);
    cds.AddFieldDef("Ativo", TKvFieldType::ftString, 1);
    cds.AddFieldDef("Obs", TKvFieldType::ftString, 10);
    cds.AddFieldDef("Fixo", TKvFieldType::ftString, 5);
    cds.AddFieldDef("Calc", TKvFieldType::ftString, 5);
    cds.CreateDataSet();
    const char *rows[][2] = {{"Curitiba", "S"}, {"São Paulo", "s"}, {"Santos", "N"}};
    for (const auto &r : rows) {
        cds.Append();
        cds.FieldByName("Nome").SetAsString(QString::fromUtf8(r[0]));
        cds.FieldByName("Ativo").SetAsString(QString::fromUtf8(r[1]));
        cds.FieldByName("Obs").SetAsString("oculta");
        cds.Post();
    }
    cds.FieldByName("Nome").SetDisplayLabel("Cidade");
    cds.FieldByName("Obs").SetVisible(false);
    cds.FieldByName("Fixo").SetReadOnly(true);
    cds.FieldByName("Calc").SetFieldKind(TKvFieldKind::fkCalculated);
    cds.First();
}

QString Clip()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class TestKvDBGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void defaults();
    void colours_data();
    void colours();
    void copies();
    void recordCount();
    void keyboardLimits_data();
    void keyboardLimits();
    void booleanColumns();
    void moveAfterToggle_data();
    void moveAfterToggle();
    void wheelAndHint();
    void popupMenu();
    void search();
    void sharedWidths_data();
    void sharedWidths();
    void adjustColWidths();

private:
    std::unique_ptr<TKvClientDataSet> m_cds;
    std::unique_ptr<TKvDBGrid> m_grid;
};

void TestKvDBGrid::init()
{
    m_cds = std::make_unique<TKvClientDataSet>();
    Fill(*m_cds);
    m_grid = std::make_unique<TKvDBGrid>();
    m_grid->resize(600, 200);
    m_grid->SetDataSet(m_cds.get());
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestKvDBGrid::cleanup()
{
    m_grid.reset();
    m_cds.reset();
}

void TestKvDBGrid::defaults()
{
    const TKvDBGrid &g = *m_grid;
    QCOMPARE(g.ExOptions(), TKvDBGridOptions({O::dgCalculatedColor, O::dgReadOnlyColor, O::dgCurrentRowColor,
                                              O::dgAllowDelete, O::dgAllowInsert}));
    QCOMPARE(g.CurrentRowColor(), QColor(0xC0, 0xDC, 0xC0)); // $00C0DCC0
    QCOMPARE(g.ZebraColor(), QColor(0xFF, 0xFF, 0xE1));      // $00E1FFFF
    QCOMPARE(g.ReadOnlyColor(), g.ZebraColor());
    QCOMPARE(g.CalculatedColor(), g.ZebraColor());
    QCOMPARE(g.ButtonShortCut(), QKeySequence(Qt::ALT | Qt::Key_Down));
    QCOMPARE(g.toolTip(), QStringLiteral("Pressione SHIFT+F3 para localizar"));
    QVERIFY(g.isColumnHidden(2)); // the hidden field
    QCOMPARE(g.FindColumn("ATIVO"), 1);
    QCOMPARE(g.FindColumn("Nada"), -1);
}

void TestKvDBGrid::colours_data()
{
    // clang-format off
    QTest::addColumn<TKvDBGridOptions>("options");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected"); // per row: B base, Z zebra, C current, R read-only, K calculated

    // The current record is the second one.
    QTest::newRow("zebra: records 1 and 3") << TKvDBGridOptions{O::dgZebraColor} << 0 << "ZBZ";
    QTest::newRow("current row first") << TKvDBGridOptions{O::dgZebraColor, O::dgCurrentRowColor} << 0 << "ZCZ";
    QTest::newRow("read-only before zebra") << TKvDBGridOptions{O::dgZebraColor, O::dgReadOnlyColor} << 3 << "RRR";
    QTest::newRow("current before read-only") << TKvDBGridOptions{O::dgCurrentRowColor, O::dgReadOnlyColor} << 3 << "RCR";
    QTest::newRow("calculated") << TKvDBGridOptions{O::dgCalculatedColor, O::dgZebraColor} << 4 << "KKK";
    QTest::newRow("no options") << TKvDBGridOptions{} << 3 << "BBB";
    // clang-format on
}

void TestKvDBGrid::colours()
{
    QFETCH(TKvDBGridOptions, options);
    QFETCH(int, column);
    QFETCH(QString, expected);
    // Distinct colours so each rule shows which one won.
    m_grid->SetZebraColor(Qt::yellow);
    m_grid->SetCurrentRowColor(Qt::green);
    m_grid->SetReadOnlyColor(Qt::gray);
    m_grid->SetCalculatedColor(Qt::cyan);
    m_grid->SetExOptions(options);
    m_cds->SetRecNo(2);
    const QHash<QChar, QColor> colours{
        {u'B', m_grid->Color()}, {u'Z', Qt::yellow}, {u'C', Qt::green}, {u'R', Qt::gray}, {u'K', Qt::cyan}};
    for (int row = 0; row < 3; ++row) {
        QColor brush, font;
        m_grid->CellColors(row, column, brush, font);
        QVERIFY2(brush == colours.value(expected[row]), qPrintable(QStringLiteral("row %1").arg(row)));
    }
    // OnGetColor has the last word.
    m_grid->OnGetColor = [](TKvField &field, QColor &brush, QColor &font) {
        if (field.FieldName() == "Fixo") {
            brush = Qt::red;
            font = Qt::white;
        }
    };
    QColor brush, font;
    m_grid->CellColors(0, 3, brush, font);
    QCOMPARE(brush, QColor(Qt::red));
    QCOMPARE(font, QColor(Qt::white));
    m_grid->CellColors(0, 0, brush, font);
    QVERIFY(brush != QColor(Qt::red));
}

void TestKvDBGrid::copies()
{
    m_cds->SetRecNo(2);
    m_grid->SetSelectedColumn(0);
    m_grid->CopyCell();
    QCOMPARE(Clip(), QStringLiteral("São Paulo"));
    m_grid->CopyRecord();
    QCOMPARE(Clip(), QStringLiteral("Cidade\tSão Paulo\r\nAtivo\ts\r\nFixo\t\r\nCalc\t"));
    m_grid->CopyAll();
    QCOMPARE(Clip(),
             QStringLiteral("Cidade\tAtivo\tFixo\tCalc\r\nCuritiba\tS\t\t\r\nSão Paulo\ts\t\t\r\nSantos\tN\t\t"));
    QCOMPARE(m_cds->RecNo(), 2); // still on the record it was on
    // Two visible columns: the copies follow the columns shown and the hook on the text.
    m_grid->setColumnHidden(3, true);
    m_grid->setColumnHidden(4, true);
    m_grid->SetFieldTextEvent("Ativo", [](const QString &t) { return t.toUpper() == "S" ? "Sim" : "Não"; });
    m_grid->CopyAll();
    QCOMPARE(Clip(), QStringLiteral("Cidade\tAtivo\r\nCuritiba\tSim\r\nSão Paulo\tSim\r\nSantos\tNão"));
    m_grid->CopyRecord();
    QCOMPARE(Clip(), QStringLiteral("Cidade\tSão Paulo\r\nAtivo\tSim"));
    // A text that a spreadsheet would run as a formula reaches the clipboard behind an apostrophe.
    m_cds->SetRecNo(3);
    m_cds->Edit();
    m_cds->FieldByName("Nome").SetAsString("=1+2");
    m_cds->Post();
    m_grid->SetSelectedColumn(0);
    m_grid->CopyCell();
    QCOMPARE(Clip(), QStringLiteral("'=1+2"));
    m_grid->CopyRecord();
    // The edit laid the columns out again from the fields: all four are shown.
    QCOMPARE(Clip(), QStringLiteral("Cidade\t'=1+2\r\nAtivo\tNão\r\nFixo\t\r\nCalc\t"));
    m_grid->CopyAll();
    QVERIFY2(Clip().endsWith(QStringLiteral("\r\n'=1+2\tNão\t\t")), qPrintable(Clip()));
}

void TestKvDBGrid::recordCount()
{
    TSeenBox seen;
    AnswerNextBox(&seen, "OK");
    m_grid->ShowRecordCount();
    QCOMPARE(seen.text, QStringLiteral("3 registro(s)"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    // Without an open data set nothing is counted.
    m_cds->Close();
    bool timedOut = false;
    AnswerNextBox(&seen, "OK", &timedOut);
    m_grid->ShowRecordCount();
    QTRY_VERIFY_WITH_TIMEOUT(timedOut, 6000);
}

void TestKvDBGrid::keyboardLimits_data()
{
    // clang-format off
    QTest::addColumn<TKvDBGridOptions>("options");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("answer"); // to the confirmation; empty: none may come
    QTest::addColumn<int>("records");

    const TKvDBGridOptions none;
    const TKvDBGridOptions both{O::dgAllowInsert, O::dgAllowDelete};
    QTest::newRow("down on the last: no append") << none << false << int(Qt::Key_Down) << 0 << "" << 3;
    QTest::newRow("down on the last: append") << both << false << int(Qt::Key_Down) << 0 << "" << 4;
    QTest::newRow("insert: none") << none << false << int(Qt::Key_Insert) << 0 << "" << 3;
    QTest::newRow("insert") << both << false << int(Qt::Key_Insert) << 0 << "" << 4;
    QTest::newRow("ctrl+delete: none") << TKvDBGridOptions{O::dgAllowInsert} << false << int(Qt::Key_Delete)
                                       << int(Qt::ControlModifier) << "" << 3;
    QTest::newRow("ctrl+delete: yes") << both << false << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "Sim" << 2;
    QTest::newRow("ctrl+delete: no") << both << false << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "Não" << 3;
    QTest::newRow("read-only grid") << both << true << int(Qt::Key_Down) << 0 << "" << 3;
    // clang-format on
}

void TestKvDBGrid::keyboardLimits()
{
    QFETCH(TKvDBGridOptions, options);
    QFETCH(bool, readOnly);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, answer);
    QFETCH(int, records);
    m_grid->SetExOptions(options);
    m_grid->SetReadOnly(readOnly);
    m_cds->Last();
    m_grid->setFocus();
    TSeenBox seen;
    QString defaultButton;
    auto watch = WatchModals([&](QWidget *modal, TModalWatch &) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        seen = Describe(box);
        defaultButton = box->defaultButton() ? WithoutMnemonic(box->defaultButton()->text()) : QString();
        ClickButton(box, answer.isEmpty() ? QStringLiteral("Não") : answer);
        return true;
    });
    QTest::keyClick(m_grid.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    watch->Stop();
    QCOMPARE(seen.seen, !answer.isEmpty());
    if (seen.seen) {
        QCOMPARE(seen.text, QStringLiteral("Confirma a exclusão do registro?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, QStringList({"Sim", "Não"}));
        QCOMPARE(defaultButton, QStringLiteral("Não"));
    }
    if (m_cds->State() != TKvDataSetState::dsBrowse)
        m_cds->Post();
    QCOMPARE(m_cds->RecordCount(), qint64(records));
}

void TestKvDBGrid::booleanColumns()
{
    m_grid->SetBooleanFields({"Ativo=S,N", "Fixo"});
    m_cds->Append();
    m_cds->FieldByName("Ativo").SetAsString("x");
    m_cds->Post();
    m_cds->First();
    // S and s on, N off, anything else null; a plain entry uses True and False.
    QCOMPARE(m_grid->BooleanState(0, 1), 1);
    QCOMPARE(m_grid->BooleanState(1, 1), 1);
    QCOMPARE(m_grid->BooleanState(2, 1), 0);
    QCOMPARE(m_grid->BooleanState(3, 1), -1);
    QCOMPARE(m_grid->BooleanState(0, 0), -2);
    QString t, f;
    QVERIFY(m_grid->BooleanTexts("fixo", t, f));
    QCOMPARE(t + f, QStringLiteral("TrueFalse"));

    // Space on s: only the exact true text counts as true, so it becomes S.
    m_cds->SetRecNo(2);
    m_grid->SetSelectedColumn(1);
    m_grid->setFocus();
    QTest::keyClick(m_grid.get(), Qt::Key_Space);
    QCOMPARE(m_cds->FieldByName("Ativo").AsString(), QStringLiteral("S"));
    QCOMPARE(m_cds->State(), TKvDataSetState::dsEdit); // not a selection column: left to post
    QTest::keyClick(m_grid.get(), Qt::Key_Space);
    QCOMPARE(m_cds->FieldByName("Ativo").AsString(), QStringLiteral("N"));
    QTest::keyClick(m_grid.get(), Qt::Key_Backspace);
    QVERIFY(m_cds->FieldByName("Ativo").IsNull());
    m_cds->Post();

    // A column captioned "Selecionado" posts at once.
    m_cds->FieldByName("Ativo").SetDisplayLabel(" selecionado ");
    QTest::keyClick(m_grid.get(), Qt::Key_Space);
    QCOMPARE(m_cds->State(), TKvDataSetState::dsBrowse);
    QCOMPARE(m_cds->FieldByName("Ativo").AsString(), QStringLiteral("S"));

    // Nothing changes in a read-only grid or when OnEditQuery says no.
    m_grid->OnEditQuery = [](bool &canEdit) { canEdit = false; };
    QTest::keyClick(m_grid.get(), Qt::Key_Space);
    QCOMPARE(m_cds->FieldByName("Ativo").AsString(), QStringLiteral("S"));
    m_grid->OnEditQuery = nullptr;
    m_grid->SetReadOnly(true);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete);
    QCOMPARE(m_cds->FieldByName("Ativo").AsString(), QStringLiteral("S"));
    GrabTo(m_grid.get(), "kvdbgrid-booleans");
}

void TestKvDBGrid::moveAfterToggle_data()
{
    // clang-format off
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("recNo"); // after the move
    QTest::newRow("down") << "Down" << 3;
    QTest::newRow("up") << "Up" << 1;
    QTest::newRow("click") << "Click" << 3;
    QTest::newRow("wheel") << "Wheel" << 3;
    // clang-format on
}

// A toggled check box leaves the record in edit: moving to another row posts it there, so a
// later Cancel has nothing to undo; a post that fails keeps the grid and the data set on it.
void TestKvDBGrid::moveAfterToggle()
{
    QFETCH(QString, move);
    QFETCH(int, recNo);
    m_grid->SetBooleanFields({"Ativo=S,N"});
    m_cds->SetRecNo(2);
    m_grid->SetSelectedColumn(1);
    m_grid->setFocus();
    const auto moveAway = [&](int column) {
        if (move == "Click") {
            QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                              m_grid->visualRect(m_grid->DataModel()->index(2, column)).center());
        } else if (move == "Wheel") {
            const QPoint at = m_grid->viewport()->rect().center();
            QWheelEvent down(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_grid->viewport(), &down);
        } else {
            QTest::keyClick(m_grid.get(), move == "Up" ? Qt::Key_Up : Qt::Key_Down);
        }
    };

    QTest::keyClick(m_grid.get(), Qt::Key_Space);
    QCOMPARE(m_cds->State(), TKvDataSetState::dsEdit);
    moveAway(0);
    QCOMPARE(m_cds->State(), TKvDataSetState::dsBrowse);
    QCOMPARE(m_cds->RecNo(), qint64(recNo));
    QCOMPARE(m_grid->CurrentRow(), recNo - 1);
    m_cds->Cancel();
    QStringList ativo;
    for (int row = 0; row < 3; ++row)
        ativo << m_grid->DisplayText(row, 1);
    QCOMPARE(ativo, QStringList({"S", "S", "N"}));
    if (move == "Wheel")
        return; // a wheel step raises its error to the event's sender, like any other handler

    // Cleared in a required column: the post fails, the error is shown and nothing moves.
    m_cds->FieldByName("Ativo").SetRequired(true);
    m_cds->SetRecNo(2);
    m_grid->SetSelectedColumn(1);
    KvErrorCatcher errors;
    QTest::keyClick(m_grid.get(), Qt::Key_Backspace);
    moveAway(1); // a click on the check box below toggles nothing either
    QCOMPARE(errors.Errors, QStringList{"Field 'Ativo' must have a value"});
    QCOMPARE(m_cds->State(), TKvDataSetState::dsEdit);
    QVERIFY(m_cds->FieldByName("Ativo").IsNull());
    QCOMPARE(m_cds->RecNo(), qint64(2));
    QCOMPARE(m_grid->CurrentRow(), 1);
    QCOMPARE(m_grid->currentIndex().row(), 1);
    m_cds->Cancel();
    QCOMPARE(m_grid->DisplayText(1, 1), QStringLiteral("S"));
}

void TestKvDBGrid::wheelAndHint()
{
    m_cds->First();
    const QPoint at = m_grid->viewport()->rect().center();
    QWheelEvent down(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_grid->viewport(), &down);
    QCOMPARE(m_cds->RecNo(), 2); // one record, however far the wheel turned
    QWheelEvent up(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_grid->viewport(), &up);
    QCOMPARE(m_cds->RecNo(), 1);

    QStringList hints;
    m_grid->OnHint = [&](const QString &name) { hints << name; };
    const int y = m_grid->rowViewportPosition(0) + 2;
    QTest::mouseMove(m_grid->viewport(), QPoint(m_grid->columnViewportPosition(1) + 3, y));
    QTest::mouseMove(m_grid->viewport(), QPoint(m_grid->viewport()->width() - 2, y));
    QCOMPARE(hints.value(0), QStringLiteral("Ativo"));
    QCOMPARE(hints.last(), QString()); // beyond the last column
}

void TestKvDBGrid::popupMenu()
{
    // The grid's own menu with an item: a separator, then the four commands once.
    QMenu own;
    own.addAction("Outro");
    m_grid->SetPopupMenu(&own);
    m_grid->PreparedPopupMenu();
    m_grid->PreparedPopupMenu();
    QStringList texts;
    for (QAction *a : own.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, QStringList({"Outro", "-", "Copiar a célula selecionada", "Copiar o registro corrente",
                                 "Copiar todos os registros", "Contar registros"}));
    for (QAction *a : own.actions())
        QVERIFY(a->isEnabled());

    // The default menu starts empty: no separator. Without records only nothing is enabled;
    // whole-row selection disables copying a cell.
    m_grid->SetPopupMenu(nullptr);
    m_cds->EmptyDataSet();
    QMenu *menu = m_grid->PreparedPopupMenu();
    QCOMPARE(menu->actions().size(), 4);
    for (QAction *a : menu->actions())
        QVERIFY(!a->isEnabled());
    Fill(*m_cds);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    menu = m_grid->PreparedPopupMenu();
    QVERIFY(!menu->actions().at(0)->isEnabled());
    QVERIFY(menu->actions().at(1)->isEnabled());
}

void TestKvDBGrid::search()
{
    m_cds->First();
    m_grid->SetSelectedColumn(0);
    m_grid->setFocus();
    QTest::keyClick(m_grid.get(), Qt::Key_F3, Qt::ShiftModifier);
    QDialog *find = m_grid->FindDialog();
    QVERIFY(find && find->isVisible());
    QCOMPARE(find->windowTitle(), QStringLiteral("Localizar :: Cidade"));
    QVERIFY(!find->isModal());
    const QRect area = WorkAreaRect();
    QTRY_COMPARE(find->frameGeometry().bottomRight(), area.bottomRight());
    GrabTo(find, "kvdbgrid-find");

    // Accents and case do not matter either way.
    m_grid->FindDialogFind("sao");
    QCOMPARE(m_cds->RecNo(), 2);
    m_grid->FindDialogFind("SANT");
    QCOMPARE(m_cds->RecNo(), 3);
    m_grid->FindDialogFind("curitíba", false);
    QCOMPARE(m_cds->RecNo(), 1);
    // Nothing further down: the box, and the record stays.
    TSeenBox seen;
    AnswerNextBox(&seen, "OK");
    m_grid->FindDialogFind("curitiba");
    QCOMPARE(seen.text, QStringLiteral("Texto não encontrado."));
    QCOMPARE(m_cds->RecNo(), 1);
    find->close();
}

void TestKvDBGrid::sharedWidths_data()
{
    // clang-format off
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("freeSpace");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("2.5 goes to the even 2") << QList<int>{100, 300} << 10 << QList<int>{102, 308};
    QTest::newRow("1.5 goes to the even 2") << QList<int>{100, 300} << 6 << QList<int>{102, 304};
    QTest::newRow("shrinking") << QList<int>{100, 300} << -10 << QList<int>{98, 292};
    QTest::newRow("the last takes the rest") << QList<int>{50, 50, 50} << 10 << QList<int>{53, 53, 54};
    QTest::newRow("nothing to share") << QList<int>{80} << 0 << QList<int>{80};
    // clang-format on
}

void TestKvDBGrid::sharedWidths()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, freeSpace);
    QFETCH(QList<int>, expected);
    const std::vector<int> out = TKvDBGrid::SharedWidths({widths.begin(), widths.end()}, freeSpace);
    QCOMPARE(QList<int>(out.begin(), out.end()), expected);
}

void TestKvDBGrid::adjustColWidths()
{
    // Two taking-part columns of 100 and 300 among two others; 24 pixels free before the
    // column lines (4) and the indicator (12): 8 to share.
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 300);
    m_grid->setColumnWidth(3, 50);
    m_grid->setColumnWidth(4, 50);
    m_grid->SetAutoColWidths({"nome", "ATIVO"});
    const int extra = m_grid->width() - m_grid->ClientWidth();
    m_grid->resize(500 + 24 + extra, 200);
    QCOMPARE(m_grid->ClientWidth(), 524);
    m_grid->SetExOptions(m_grid->ExOptions().Include(O::dgAutoColWidths));
    QCOMPARE(m_grid->columnWidth(0), 102);
    QCOMPARE(m_grid->columnWidth(1), 306);
    QCOMPARE(m_grid->columnWidth(3), 50);
    // It runs again on every size change.
    m_grid->resize(m_grid->width() - 40, 200);
    QCOMPARE(m_grid->columnWidth(0) + m_grid->columnWidth(1), 102 + 306 - 40);
    GrabTo(m_grid.get(), "kvdbgrid");
}

QTEST_MAIN(TestKvDBGrid)
#include "test_kvdbgrid.moc"
