#pragma once
// The library's data grid: a table view over a data set's rows (the data set keeps them; the view
// only asks for the cells it draws) with coloured rows, Boolean-like check-box columns, a pop-up
// menu that copies and counts, a Shift+F3 text search in the selected column and proportional
// automatic column widths.
#include "util/EnumSet.h"

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QLineEdit;
#include <QMenu>
class QRadioButton;
class TKvDataSet;
class TKvField;

enum class TKvDBGridOption {
    dgCalculatedColor,
    dgReadOnlyColor,
    dgCurrentRowColor,
    dgZebraColor,
    dgAllowDelete,
    dgAllowInsert,
    dgAutoColWidths
};
using TKvDBGridOptions = TEnumSet<TKvDBGridOption>;

enum class TKvColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// One column of the grid: a field of the data set shown with a caption.
struct TKvDBGridColumn {
    QString FieldName;
    QString Caption;
    TKvColumnButtonStyle ButtonStyle = TKvColumnButtonStyle::cbsAuto;
    QStringList PickList;
};

class TKvDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TKvDBGrid(QWidget *parent = nullptr);
    ~TKvDBGrid() override;

    // The rows shown; the grid listens to the data set and keeps its cursor on the current row.
    void SetDataSet(TKvDataSet *dataSet);
    TKvDataSet *DataSet() const { return m_dataSet; }
    // Open data set with the grid attached.
    bool DataLinkActive() const;

    TKvDBGridOptions ExOptions() const { return m_exOptions; }
    void SetExOptions(TKvDBGridOptions options);
    QColor CalculatedColor() const { return m_calculatedColor; }
    void SetCalculatedColor(const QColor &c) { SetColor(m_calculatedColor, c); }
    QColor ReadOnlyColor() const { return m_readOnlyColor; }
    void SetReadOnlyColor(const QColor &c) { SetColor(m_readOnlyColor, c); }
    QColor CurrentRowColor() const { return m_currentRowColor; }
    void SetCurrentRowColor(const QColor &c) { SetColor(m_currentRowColor, c); }
    QColor ZebraColor() const { return m_zebraColor; }
    void SetZebraColor(const QColor &c) { SetColor(m_zebraColor, c); }
    // The background of cells no rule colours.
    QColor Color() const;

    const QStringList &AutoColWidths() const { return m_autoColWidths; }
    void SetAutoColWidths(const QStringList &names);
    const QStringList &BooleanFields() const { return m_booleanFields; }
    void SetBooleanFields(const QStringList &entries) { m_booleanFields = entries; viewport()->update(); }
    QKeySequence ButtonShortCut() const { return m_buttonShortCut; }
    void SetButtonShortCut(const QKeySequence &key) { m_buttonShortCut = key; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // Columns: one per visible field of the data set, in field order.
    int ColumnCount() const { return int(m_columns.size()); }
    const TKvDBGridColumn &Columns(int index) const { return m_columns[size_t(index)]; }
    int FindColumn(const QString &fieldName) const; // -1 when none
    TKvField *ColumnField(int column) const;
    void SetButtonStyle(const QString &fieldName, TKvColumnButtonStyle style);
    void SetPickList(const QString &fieldName, const QStringList &list);
    void SetColumnCaption(const QString &fieldName, const QString &caption);
    // By field name, kept while columns come and go: the text alignment and a hook that turns a
    // cell's text into the text shown.
    void SetFieldAlignment(const QString &fieldName, Qt::Alignment alignment);
    void SetFieldTextEvent(const QString &fieldName, std::function<QString(const QString &)> event);
    Qt::Alignment ColumnAlignment(int column) const;
    // The text a cell shows (what copies and the search read too).
    QString DisplayText(int row, int column) const;
    // The selected column, -1 when none.
    int SelectedColumn() const;
    void SetSelectedColumn(int column);

    // Row of the view for a record number and back (both in the data set's current order).
    int RowOfRecNo(qint64 recNo) const { return int(recNo - 1); }

    void CopyCell();
    void CopyRecord();
    void CopyAll();
    void FetchAll();
    void ShowRecordCount();
    void AdjustColWidths();
    void ShowFindDialog();
    // The search box of Shift+F3 (created on first use) and one "find next" with its text.
    QDialog *FindDialog() const { return m_findDialog; }
    void FindDialogFind(const QString &text, bool down = true);

    // The menu the grid shows on right click: its own when set, else the default one.
    void SetPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    QMenu *PreparedPopupMenu();

    // The background and font colours a data cell gets.
    void CellColors(int row, int column, QColor &brush, QColor &font) const;
    // Boolean-like: the true and false texts when the column's field is listed.
    bool BooleanTexts(const QString &fieldName, QString &trueText, QString &falseText) const;
    // 1 on, 0 off, -1 null.
    int BooleanState(int row, int column) const;
    void ToggleBoolean();

    std::function<void(bool &canEdit)> OnEditQuery;
    std::function<void(const QString &fieldName)> OnHint;
    std::function<void(TKvField &field, QColor &brush, QColor &font)> OnGetColor;
    std::function<void()> OnLayoutChanged;
    std::function<void(int column)> OnEditButtonClick;
    // Double click on a data row.
    std::function<void()> OnDblClick;

    // Widths shared out by AdjustColWidths: each but the last gets width / sum * free rounded to
    // the nearest (ties to even), the last the rest.
    static std::vector<int> SharedWidths(const std::vector<int> &widths, int freeSpace);
    // The width AdjustColWidths fills: the view and its row indicator.
    int ClientWidth() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    class TModel;
    class TDelegate;
    friend class TModel;

    void SetColor(QColor &slot, const QColor &value);
    void RebuildColumns();
    void SyncCurrentRow();
    bool CanModify(int column) const;
    void SetClipboard(const QString &text);
    void LayoutChanged();

    TKvDataSet *m_dataSet = nullptr;
    std::unique_ptr<TModel> m_model;
    std::vector<TKvDBGridColumn> m_columns;
    std::vector<int> m_fieldOfColumn;
    QHash<QString, Qt::Alignment> m_alignments;
    QHash<QString, std::function<QString(const QString &)>> m_textEvents;
    TKvDBGridOptions m_exOptions;
    QColor m_calculatedColor;
    QColor m_readOnlyColor;
    QColor m_currentRowColor;
    QColor m_zebraColor;
    QStringList m_autoColWidths;
    QStringList m_booleanFields;
    QKeySequence m_buttonShortCut;
    bool m_readOnly = false;
    bool m_adjustingColWidths = false;
    bool m_syncing = false;
    int m_mouseColumn = -1;
    QPointer<QMenu> m_popupMenu;
    std::unique_ptr<QMenu> m_defaultMenu;
    QAction *m_copyCellItem = nullptr;
    QAction *m_copyRecordItem = nullptr;
    QAction *m_copyAllItem = nullptr;
    QAction *m_recordCountItem = nullptr;
    QDialog *m_findDialog = nullptr;
    QLineEdit *m_findText = nullptr;
    QRadioButton *m_findDown = nullptr;
};
