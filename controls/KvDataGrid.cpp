/*
 * Sets up a read-only table view with single-cell selection over a TKvDataSetModel and keeps the
 * data set's cursor in step with the view's current row. The constructor fixes the row height and
 * wires the column header: a click sorts, a right click opens a checkable list of columns. Column
 * layout is rebuilt from each field's visibility and display width. Sorting changes only the
 * model's row order, so the grid maps view rows to storage rows through the model. A failed cursor
 * move sends the view back to the data set's current row and reports the error.
 */
#include "controls/KvDataGrid.h"

#include "controls/KvDataSetModel.h"
#include "controls/KvEditError.h"
#include "db/KvDataSet.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>

TKvDataGrid::TKvDataGrid(QWidget *parent) : QTableView(parent), m_model(new TKvDataSetModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setAlternatingRowColors(true);

    // Rows of one height: the view then never measures a million rows.
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Font height plus 6 pixels of padding; a 16-pixel font gives 22-pixel rows.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();

    QHeaderView *columns = horizontalHeader();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    // A custom policy makes the header emit customContextMenuRequested, which opens the columns
    // menu.
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(columns, &QHeaderView::sectionClicked, this, &TKvDataGrid::HeaderClicked);
    connect(columns, &QWidget::customContextMenuRequested, this, &TKvDataGrid::ShowColumnsMenu);
}

TKvDataGrid::~TKvDataGrid() = default;

TKvDataSet *TKvDataGrid::DataSet() const
{
    return m_model->DataSet();
}

void TKvDataGrid::SetDataSet(TKvDataSet *dataSet)
{
    m_model->SetDataSet(dataSet);
    // Reloading the model drops its sort, so the indicator is hidden to match.
    horizontalHeader()->setSortIndicatorShown(false);
}

void TKvDataGrid::RebuildColumns(TKvDataSet *dataSet)
{
    // Updates stay off while every column is hidden and resized, so the grid repaints once at the
    // end.
    setUpdatesEnabled(false);
    SetDataSet(dataSet);
    QHeaderView *columns = horizontalHeader();
    // Back to field order: undo the user's moves.
    for (int visual = 0; visual < columns->count(); ++visual) {
        // Here visual serves as the logical index: the loop finds where field visual now sits and
        // moves it to position visual. For shown order [2,0,1], step 0 moves field 0 to give
        // [0,2,1], and step 1 moves field 1 to give [0,1,2].
        const int at = columns->visualIndex(visual);
        if (at != visual)
            columns->moveSection(at, visual);
    }
    // With no data set the model has no columns either, so nothing is sized.
    const int count = dataSet ? m_model->columnCount() : 0;
    for (int field = 0; field < count; ++field) {
        const TKvField &f = dataSet->Fields(field);
        setColumnHidden(field, !f.Visible());
        setColumnWidth(field, ColumnWidthFor(f.DisplayWidth()));
    }
    setUpdatesEnabled(true);
}

int TKvDataGrid::ColumnWidthFor(int displayWidth) const
{
    // For example, display width 10 with a 7-pixel "0" gives 10 * 7 + 8 = 78 pixels.
    return displayWidth * fontMetrics().horizontalAdvance(u'0') + 8;
}

std::vector<int> TKvDataGrid::VisibleFields() const
{
    std::vector<int> fields;
    const QHeaderView *columns = horizontalHeader();
    for (int visual = 0; visual < columns->count(); ++visual) {
        // Walks the screen positions and maps each one back to its field, skipping hidden
        // sections.
        const int field = columns->logicalIndex(visual);
        if (!columns->isSectionHidden(field))
            fields.push_back(field);
    }
    return fields;
}

const std::vector<quint32> &TKvDataGrid::RowOrder() const
{
    return m_model->RowOrder();
}

int TKvDataGrid::FocusedField() const
{
    const QModelIndex current = currentIndex();
    // A current cell in a hidden column counts as no focus.
    return current.isValid() && !isColumnHidden(current.column()) ? current.column() : -1;
}

qint64 TKvDataGrid::CurrentStorageRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_model->StorageRow(current.row()) : -1;
}

void TKvDataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    TKvDataSet *dataSet = DataSet();
    const qint64 row = current.isValid() ? m_model->StorageRow(current.row()) : -1;
    // This also returns when the setCurrentIndex below calls back in, because the view row then
    // matches the data set's row.
    if (!dataSet || !dataSet->Active() || row < 0 || row == dataSet->CurrentRow())
        return;
    try {
        // This may throw when the record being edited cannot be posted.
        dataSet->GotoBookmark(row);
    } catch (...) {
        // The record being edited could not be posted: the data set stayed, so does the view.
        // The error cannot travel through the item view's own handling of the move.
        const int stay = m_model->RowOfStorage(dataSet->CurrentRow());
        if (stay >= 0)
            setCurrentIndex(m_model->index(stay, current.column()));
        KvReportError(std::current_exception());
    }
}

void TKvDataGrid::HeaderClicked(int section)
{
    // The first click sorts ascending, each further click on the same column reverses it.
    const Qt::SortOrder order = m_model->SortColumn() == section && m_model->SortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    {
        // A million texts take about a second.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor even when the sort throws.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        m_model->sort(section, order);
    }
    QHeaderView *columns = horizontalHeader();
    columns->setSortIndicator(section, order);
    columns->setSortIndicatorShown(true);
    // The current row keeps its record through the sort, so the view scrolls to where it moved.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

QMenu *TKvDataGrid::CreateColumnsMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QHeaderView *columns = horizontalHeader();
    const int shown = int(VisibleFields().size());
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int field = columns->logicalIndex(visual);
        QAction *action = menu->addAction(m_model->headerData(field, Qt::Horizontal).toString());
        action->setCheckable(true);
        const bool visible = !columns->isSectionHidden(field);
        action->setChecked(visible);
        // The last shown column stays: a grid without columns could not show its menu again.
        action->setEnabled(!visible || shown > 1);
        connect(action, &QAction::toggled, this, [this, field](bool on) {
            setColumnHidden(field, !on);
            // A column shown again at zero width gets room for 10 characters.
            if (on && columnWidth(field) == 0)
                setColumnWidth(field, ColumnWidthFor(10));
        });
    }
    return menu;
}

void TKvDataGrid::ShowColumnsMenu(const QPoint &pos)
{
    QMenu *menu = CreateColumnsMenu(this);
    // Each right click builds a new menu, which deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position arrives in the header viewport's coordinates.
    menu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
}
