#pragma once
// The library's data grid: the data grid over a data set's rows with coloured rows, Boolean-like
// check-box columns, a pop-up menu that copies and counts, a Shift+F3 text search in the selected
// column, proportional automatic column widths and finer control over inserting and deleting
// from the keyboard. Columns are the data set's fields (hidden ones hidden), by field index.
#include "controls/KvDataGrid.h"
#include "db/KvDataSet.h"
#include "util/EnumSet.h"

#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QLineEdit;
class QRadioButton;
class TKvField;
class TKvFieldText;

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

class TKvDBGrid : public TKvDataGrid, private TKvDataSetListener {
    Q_OBJECT
public:
    explicit TKvDBGrid(QWidget *parent = nullptr);
    ~TKvDBGrid() override;

    // The rows shown; the grid follows the data set (reopened, moved) and moves its cursor.
    void SetDataSet(TKvDataSet *dataSet);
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
    void SetBooleanFields(const QStringList &entries);
    QKeySequence ButtonShortCut() const { return m_buttonShortCut; }
    void SetButtonShortCut(const QKeySequence &key) { m_buttonShortCut = key; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // The column of the field (case ignored), -1 when none; column i shows field i.
    int FindColumn(const QString &fieldName) const;
    TKvField *ColumnField(int column) const;
    // Nothing happens when no column has the field.
    void SetButtonStyle(const QString &fieldName, TKvColumnButtonStyle style);
    TKvColumnButtonStyle ButtonStyle(int column) const;
    void SetPickList(const QString &fieldName, const QStringList &list);
    QStringList PickList(int column) const;
    // The caption is the field's label, which the copies use too.
    void SetColumnCaption(const QString &fieldName, const QString &caption);
    // Kept by field name while the data set reopens: the text alignment, and a hook that turns a
    // cell's text into the text shown and copied.
    void SetFieldAlignment(const QString &fieldName, Qt::Alignment alignment);
    void SetFieldTextEvent(const QString &fieldName, std::function<QString(const QString &)> event);
    Qt::Alignment ColumnAlignment(int column) const;
    // The text a cell shows (view row, column).
    QString DisplayText(int row, int column) const;
    // The selected column, -1 when none; selecting one keeps the current row.
    int SelectedColumn() const;
    void SetSelectedColumn(int column);
    // The view row of the data set's current record, -1 when none.
    int CurrentRow() const;

    void CopyCell();
    void CopyRecord();
    void CopyAll();
    void FetchAll();
    void ShowRecordCount();
    void AdjustColWidths();
    void ShowFindDialog();
    // The search box of Shift+F3 (created on first use) and one "find next" of a text.
    QDialog *FindDialog() const { return m_findDialog; }
    void FindDialogFind(const QString &text, bool down = true);

    // The menu the grid shows on right click: its own when set, else the default one.
    void SetPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    QMenu *PreparedPopupMenu();

    // The background and font colours of a data cell.
    void CellColors(int row, int column, QColor &brush, QColor &font) const;
    // True with the texts when the field is Boolean-like.
    bool BooleanTexts(const QString &fieldName, QString &trueText, QString &falseText) const;
    // Check-box state of a cell: 1 on, 0 off, -1 null; -2 when the column is not Boolean-like.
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
    // The width AdjustColWidths fills: the cells and the row indicator.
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
    class TDelegate;

    void DataSetChanged(TKvDataSet &dataSet) override;
    void RecordChanged(TKvDataSet &dataSet) override;
    void SetColor(QColor &slot, const QColor &value);
    void SyncCurrentRow();
    bool CanModify(int column) const;
    void SetClipboard(const QString &text);
    void LayoutChanged();
    QString FieldKey(int column) const;
    // A cell as the copies give it: the grid's text of the stored row, and a text that a
    // spreadsheet would run as a formula behind an apostrophe (the copies go to the clipboard).
    QString CopyText(const TKvFieldText &text, int field, qint64 storageRow) const;

    TKvDataSet *m_dataSet = nullptr;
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
    int m_mouseColumn = -1;
    int m_column = -1; // the last selected column, kept while the model starts over
    QHash<QString, TKvColumnButtonStyle> m_buttonStyles;
    QHash<QString, QStringList> m_pickLists;
    QHash<QString, Qt::Alignment> m_alignments;
    QHash<QString, std::function<QString(const QString &)>> m_textEvents;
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
