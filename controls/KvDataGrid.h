#pragma once
// A read-only grid over a data set: one column per field with the field's caption and display
// width, hidden when the field is hidden. The user sorts by clicking a header (the view's
// order only), hides and shows columns from the header's context menu, moves and resizes
// columns and scrolls sideways. Moving the current row moves the data set's cursor with it.
#include <QTableView>
#include <vector>

class TKvDataSet;
class TKvDataSetModel;

class TKvDataGrid : public QTableView {
    Q_OBJECT

public:
    explicit TKvDataGrid(QWidget *parent = nullptr);
    ~TKvDataGrid() override;

    TKvDataSetModel *DataModel() const { return m_model; }
    TKvDataSet *DataSet() const;
    // Detaches the grid (nullptr) or shows the data set with the columns as they were.
    void SetDataSet(TKvDataSet *dataSet);
    // Attaches the data set and builds its columns anew: field order, no sort, each column
    // shown exactly when its field is, width from the field's display width.
    void RebuildColumns(TKvDataSet *dataSet);

    // Column width of a display width in characters: that many "0" of the grid's font plus
    // a margin for the cell's padding and grid line.
    int ColumnWidthFor(int displayWidth) const;
    // Fields of the columns the user sees, in the view's order.
    std::vector<int> VisibleFields() const;
    // Storage rows in the view's current order.
    const std::vector<quint32> &RowOrder() const;
    // The field of the focused column; -1 when no column has the focus.
    int FocusedField() const;
    // The storage row of the current row; -1 when there is none.
    qint64 CurrentStorageRow() const;

    // The header's menu of columns, built when asked (for the context menu and the tests).
    QMenu *CreateColumnsMenu(QWidget *parent);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void HeaderClicked(int section);
    void ShowColumnsMenu(const QPoint &pos);

    TKvDataSetModel *m_model = nullptr;
};
