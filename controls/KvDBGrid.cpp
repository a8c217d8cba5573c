/*
 * Shows a TKvDataSet through the data model as a grid whose current row follows the data set's
 * cursor. The grid listens to the data set and resyncs its current index on record and data
 * changes. Wheel and search move the cursor by bookmark rather than moving the view. The delegate
 * paints through CellColors, BooleanState and DisplayText, so per-field settings keyed by
 * lower-cased field name, together with the colour options, drive what is drawn. Keys and clicks
 * toggle Boolean-like fields, append and delete rows and open a find dialog, and a context menu
 * copies cells, records or all rows as tab-separated text.
 */
#include "controls/KvDBGrid.h"

#include "controls/KvDataSetModel.h"
#include "controls/Messages.h"
#include "db/KvClientDataSet.h"
#include "db/KvDataSet.h"
#include "db/KvFieldText.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {
// $00BBGGRR values of the original palette.
constexpr QRgb kPaleYellow = qRgb(0xFF, 0xFF, 0xE1);
constexpr QRgb kMoneyGreen = qRgb(0xC0, 0xDC, 0xC0);
// Width of the row indicator, the fixed column left of the data.
constexpr int kIndicatorWidth = 12;

// A text cell goes to the clipboard behind an apostrophe when a spreadsheet would run it as a
// formula; numbers, amounts and dates are no texts.
bool IsTextField(const TKvField &field)
{
    return field.DataType() == TKvFieldType::ftString || field.DataType() == TKvFieldType::ftMemo;
}

} // namespace

// Paints each cell with the grid's colour rules and the check boxes of Boolean-like columns.
class TKvDBGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TKvDBGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Selected cells keep the platform's colours, the others follow the rules.
        const bool selected = opt.state.testFlag(QStyle::State_Selected)
                              && (m_grid.selectionBehavior() == QAbstractItemView::SelectRows || m_grid.hasFocus());
        QColor brush, font;
        if (selected) {
            brush = opt.palette.color(QPalette::Highlight);
            font = opt.palette.color(QPalette::HighlightedText);
        } else {
            m_grid.CellColors(index.row(), index.column(), brush, font);
        }
        painter->save();
        painter->fillRect(opt.rect, brush);
        painter->setPen(font);
        const int state = m_grid.BooleanState(index.row(), index.column());
        // -2 means the column is not Boolean-like. The values 1, 0 and -1 (a value matching
        // neither text) get the check picture instead of text.
        if (state != -2) {
            DrawCheck(painter, opt.rect, state);
        } else {
            const QRect r = opt.rect.adjusted(3, 0, -3, 0);
            // The text is elided with an ellipsis to fit the cell, less 3 pixels on each side.
            painter->drawText(
                r, int(m_grid.ColumnAlignment(index.column())) | Qt::AlignVCenter,
                opt.fontMetrics.elidedText(m_grid.DisplayText(index.row(), index.column()), Qt::ElideRight, r.width()));
        }
        painter->restore();
    }

    // Own pictures: a framed box, a tick for on, a grey fill for null.
    static void DrawCheck(QPainter *p, const QRect &cell, int state)
    {
        // The box is 13 x 13 and centred on the cell. The tick runs from (3,6) down to (5,9) and
        // up to (10,3), measured from the box's corner.
        const QRect box(cell.center().x() - 6, cell.center().y() - 6, 13, 13);
        p->setRenderHint(QPainter::Antialiasing, true);
        p->fillRect(box, state == -1 ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
        p->setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (state == 1) {
            p->setPen(QPen(Qt::black, 2));
            p->drawPolyline(QPolygon({QPoint(box.left() + 3, box.top() + 6), QPoint(box.left() + 5, box.top() + 9),
                                      QPoint(box.left() + 10, box.top() + 3)}));
        }
    }

private:
    TKvDBGrid &m_grid;
};

TKvDBGrid::TKvDBGrid(QWidget *parent)
    : TKvDataGrid(parent),
      m_exOptions({TKvDBGridOption::dgCalculatedColor, TKvDBGridOption::dgReadOnlyColor,
                   TKvDBGridOption::dgCurrentRowColor, TKvDBGridOption::dgAllowDelete, TKvDBGridOption::dgAllowInsert}),
      m_calculatedColor(kPaleYellow),
      m_readOnlyColor(kPaleYellow),
      m_currentRowColor(kMoneyGreen),
      m_zebraColor(kPaleYellow),
      m_buttonShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_Down))
{
    setItemDelegate(new TDelegate(*this));
    setAlternatingRowColors(false); // the colour rules paint the rows
    setMouseTracking(true);
    setToolTip(QStringLiteral("Pressione SHIFT+F3 para localizar"));
    // The row indicator: a narrow fixed column left of the cells.
    verticalHeader()->show();
    verticalHeader()->setFixedWidth(kIndicatorWidth);
    // Resizing or moving a header section counts as a layout change, which may rerun the auto
    // column widths.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { LayoutChanged(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { LayoutChanged(); });
}

TKvDBGrid::~TKvDBGrid()
{
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
}

void TKvDBGrid::SetDataSet(TKvDataSet *dataSet)
{
    if (m_dataSet)
        m_dataSet->RemoveListener(this);
    m_dataSet = dataSet;
    // The model listens first, so it has the new rows when the grid hears of them.
    RebuildColumns(dataSet);
    if (m_dataSet)
        m_dataSet->AddListener(this);
    SyncCurrentRow();
    // LayoutChanged refits the columns to the new field set when auto widths are on.
    LayoutChanged();
}

void TKvDBGrid::DataSetChanged(TKvDataSet &)
{
    // The model starts over: the selected column stays selected.
    const int column = m_column;
    RebuildColumns(m_dataSet);
    // The column is restored only when a row is current and the new model still has that column.
    if (column >= 0 && CurrentRow() >= 0 && column < DataModel()->columnCount())
        setCurrentIndex(DataModel()->index(CurrentRow(), column));
    SyncCurrentRow();
    LayoutChanged();
}

void TKvDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TKvDataGrid::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    viewport()->update();
}

void TKvDBGrid::RecordChanged(TKvDataSet &)
{
    SyncCurrentRow();
    // The current-row colour moves with the cursor, so the whole viewport is repainted rather than
    // one row.
    viewport()->update();
}

bool TKvDBGrid::DataLinkActive() const
{
    return m_dataSet && m_dataSet->Active();
}

void TKvDBGrid::SetExOptions(TKvDBGridOptions options)
{
    if (options == m_exOptions)
        return;
    m_exOptions = options;
    viewport()->update();
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}

// Shared by the colour setters: an equal value skips the repaint.
void TKvDBGrid::SetColor(QColor &slot, const QColor &value)
{
    if (slot == value)
        return;
    slot = value;
    viewport()->update();
}

QColor TKvDBGrid::Color() const
{
    return palette().color(QPalette::Base);
}

void TKvDBGrid::SetAutoColWidths(const QStringList &names)
{
    m_autoColWidths = names;
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}

void TKvDBGrid::SetBooleanFields(const QStringList &entries)
{
    m_booleanFields = entries;
    viewport()->update();
}

QString TKvDBGrid::FieldKey(int column) const
{
    // Per-field settings are keyed by the lower-cased field name, so lookups ignore case; a column
    // without a field yields an empty key.
    TKvField *f = ColumnField(column);
    return f ? f->FieldName().toLower() : QString();
}

int TKvDBGrid::FindColumn(const QString &fieldName) const
{
    if (!DataLinkActive())
        return -1;
    // Columns are the data set's fields in order, so the field index is the column index.
    for (int c = 0; c < m_dataSet->FieldCount(); ++c)
        if (m_dataSet->Fields(c).FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

TKvField *TKvDBGrid::ColumnField(int column) const
{
    if (!DataLinkActive() || column < 0 || column >= m_dataSet->FieldCount())
        return nullptr;
    return &m_dataSet->Fields(column);
}

void TKvDBGrid::SetButtonStyle(const QString &fieldName, TKvColumnButtonStyle style)
{
    const int c = FindColumn(fieldName);
    // Unknown names are dropped; the setting is stored under the field's own lower-cased name.
    if (c >= 0)
        m_buttonStyles.insert(FieldKey(c), style);
}

TKvColumnButtonStyle TKvDBGrid::ButtonStyle(int column) const
{
    return m_buttonStyles.value(FieldKey(column), TKvColumnButtonStyle::cbsAuto);
}

void TKvDBGrid::SetPickList(const QString &fieldName, const QStringList &list)
{
    const int c = FindColumn(fieldName);
    if (c >= 0)
        m_pickLists.insert(FieldKey(c), list);
}

QStringList TKvDBGrid::PickList(int column) const
{
    return m_pickLists.value(FieldKey(column));
}

void TKvDBGrid::SetColumnCaption(const QString &fieldName, const QString &caption)
{
    const int c = FindColumn(fieldName);
    if (c < 0)
        return;
    m_dataSet->Fields(c).SetDisplayLabel(caption);
    Q_EMIT DataModel()->headerDataChanged(Qt::Horizontal, c, c);
}

void TKvDBGrid::SetFieldAlignment(const QString &fieldName, Qt::Alignment alignment)
{
    // Unlike the button-style and pick-list setters, this keys by the given name without checking
    // for a field, so the setting can come before the data set.
    m_alignments.insert(fieldName.toLower(), alignment);
    viewport()->update();
}

void TKvDBGrid::SetFieldTextEvent(const QString &fieldName, std::function<QString(const QString &)> event)
{
    if (event)
        m_textEvents.insert(fieldName.toLower(), std::move(event));
    else
        m_textEvents.remove(fieldName.toLower());
    viewport()->update();
}

Qt::Alignment TKvDBGrid::ColumnAlignment(int column) const
{
    const auto a = m_alignments.constFind(FieldKey(column));
    if (a != m_alignments.cend())
        return *a;
    // Without an explicit alignment, the model's alignment for row 0 is used. Only its horizontal
    // part is kept, because the delegate adds vertical centring.
    return DataModel()->data(DataModel()->index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>()
           & Qt::AlignHorizontal_Mask;
}

QString TKvDBGrid::DisplayText(int row, int column) const
{
    const QString text = DataModel()->Text(row, column);
    const auto event = m_textEvents.constFind(FieldKey(column));
    // A registered text event rewrites the model text before it is painted, copied or searched.
    return event == m_textEvents.cend() ? text : (*event)(text);
}

int TKvDBGrid::SelectedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() && !isColumnHidden(i.column()) ? i.column() : -1;
}

void TKvDBGrid::SetSelectedColumn(int column)
{
    const int row = CurrentRow();
    if (row < 0 || column < 0 || column >= DataModel()->columnCount() || isColumnHidden(column))
        return;
    setCurrentIndex(DataModel()->index(row, column));
}

int TKvDBGrid::CurrentRow() const
{
    // Turns the data set's storage row into the view's row, since the view's order can differ.
    return DataLinkActive() ? DataModel()->RowOfStorage(m_dataSet->CurrentRow()) : -1;
}

void TKvDBGrid::SyncCurrentRow()
{
    const int row = CurrentRow();
    // Returns early when there is no current record or the index already sits on it, so repeated
    // events cost little.
    if (row < 0 || currentIndex().row() == row)
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : m_column;
    // Falls back to the first visible field when the remembered column is gone or hidden.
    if (column < 0 || column >= DataModel()->columnCount() || isColumnHidden(column)) {
        const std::vector<int> visible = VisibleFields();
        column = visible.empty() ? -1 : visible.front();
    }
    if (column >= 0)
        setCurrentIndex(DataModel()->index(row, column));
}

void TKvDBGrid::CellColors(int row, int column, QColor &brush, QColor &font) const
{
    font = palette().color(QPalette::Text);
    TKvField *field = ColumnField(column);
    // The rules are checked in order and the first match wins: current row, calculated field,
    // read-only field, zebra, then the base colour. For columns with a field, OnGetColor can still
    // change both colours last.
    if (m_exOptions.Contains(TKvDBGridOption::dgCurrentRowColor) && row == CurrentRow() && row >= 0)
        brush = m_currentRowColor;
    else if (m_exOptions.Contains(TKvDBGridOption::dgCalculatedColor) && field
             && field->FieldKind() == TKvFieldKind::fkCalculated)
        brush = m_calculatedColor;
    else if (m_exOptions.Contains(TKvDBGridOption::dgReadOnlyColor) && field && field->ReadOnly())
        brush = m_readOnlyColor;
    else if (m_exOptions.Contains(TKvDBGridOption::dgZebraColor) && m_dataSet && (row + 1) % 2 == 1)
        brush = m_zebraColor;
    else
        brush = Color();
    if (field && OnGetColor)
        OnGetColor(*field, brush, font);
}

bool TKvDBGrid::BooleanTexts(const QString &fieldName, QString &trueText, QString &falseText) const
{
    for (const QString &entry : m_booleanFields) {
        // An entry is a name, optionally followed by '=' and the on and off texts split at a comma
        // by TextBefore and TextAfter. Both 'Ativo' and 'Ativo=' give True and False.
        const qsizetype eq = entry.indexOf(u'=');
        const QString name = eq < 0 ? entry : entry.left(eq);
        if (name.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        if (eq < 0 || eq == entry.size() - 1) {
            trueText = QStringLiteral("True");
            falseText = QStringLiteral("False");
        } else {
            const QString value = entry.mid(eq + 1);
            trueText = TextBefore(value, u',');
            falseText = TextAfter(value, u',');
        }
        // The first entry whose name matches, ignoring case, wins; later entries for the same name
        // are never read.
        return true;
    }
    return false;
}

int TKvDBGrid::BooleanState(int row, int column) const
{
    QString t, f;
    TKvField *field = ColumnField(column);
    if (!field || !BooleanTexts(field->FieldName(), t, f))
        return -2;
    // Both comparisons ignore case. A value matching neither text gives -1, which is drawn as a
    // grey box.
    const QString v = DataModel()->Text(row, column);
    if (v.compare(t, Qt::CaseInsensitive) == 0)
        return 1;
    if (v.compare(f, Qt::CaseInsensitive) == 0)
        return 0;
    return -1;
}

bool TKvDBGrid::CanModify(int column) const
{
    TKvField *field = ColumnField(column);
    // Only a TKvClientDataSet is edited here. The grid's read-only flag, a missing or read-only
    // field and then OnEditQuery can each refuse the edit.
    if (m_readOnly || !field || field->ReadOnly() || !dynamic_cast<TKvClientDataSet *>(m_dataSet))
        return false;
    bool canEdit = true;
    if (OnEditQuery)
        OnEditQuery(canEdit);
    return canEdit;
}

void TKvDBGrid::ToggleBoolean()
{
    const int column = SelectedColumn();
    QString t, f;
    TKvField *field = ColumnField(column);
    if (!field || !CanModify(column) || m_dataSet->IsEmpty() || !BooleanTexts(field->FieldName(), t, f))
        return;
    auto *cds = static_cast<TKvClientDataSet *>(m_dataSet);
    // A browsing data set is put into edit state before the field is written.
    if (cds->State() == TKvDataSetState::dsBrowse)
        cds->Edit();
    // A value equal to the true text (case counts here) becomes the false text; any other value
    // becomes the true text.
    field->SetAsString(field->AsString() == t ? f : t);
    // Only fields captioned X, Selecionado or Selecao post at once. Other fields are left in edit
    // state without a Post.
    if (TextInList(field->DisplayName().trimmed(),
                   {QStringLiteral("X"), QStringLiteral("Selecionado"), QStringLiteral("Selecao")}))
        cds->Post();
}

void TKvDBGrid::keyPressEvent(QKeyEvent *event)
{
    const int column = SelectedColumn();
    if (column >= 0) {
        // The edit-button shortcut acts only on ellipsis columns, and it never reaches the base
        // grid, even with no OnEditButtonClick set.
        if (QKeySequence(event->keyCombination()) == m_buttonShortCut
            && ButtonStyle(column) == TKvColumnButtonStyle::cbsEllipsis) {
            if (OnEditButtonClick)
                OnEditButtonClick(column);
            return;
        }
        if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::ShiftModifier) {
            ShowFindDialog();
            return;
        }
        // Row 0 serves only to ask whether the column is Boolean-like, since the answer -2 does
        // not depend on the row.
        if (BooleanState(0, column) != -2 && CanModify(column) && !m_dataSet->IsEmpty()) {
            if (event->key() == Qt::Key_Space) {
                ToggleBoolean();
                return;
            }
            if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
                && event->modifiers() == Qt::NoModifier) {
                auto *cds = static_cast<TKvClientDataSet *>(m_dataSet);
                if (cds->State() == TKvDataSetState::dsBrowse)
                    cds->Edit();
                // Backspace and Delete clear the field instead of reaching the base grid.
                ColumnField(column)->Clear();
                return;
            }
        }
    }
    // Appending (Down or Tab on the last row, Insert) and deleting (Ctrl+Delete) go only as far
    // as the options allow.
    auto *cds = dynamic_cast<TKvClientDataSet *>(m_dataSet);
    const bool editable = cds && !m_readOnly && DataLinkActive();
    // atEnd also holds on an empty data set, so Down or Tab on an empty grid appends.
    const bool atEnd = DataLinkActive() && (m_dataSet->IsEmpty() || CurrentRow() == DataModel()->rowCount() - 1);
    const bool mayInsert = editable && m_exOptions.Contains(TKvDBGridOption::dgAllowInsert);
    const bool appendKey = event->key() == Qt::Key_Insert
                           || ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Tab) && atEnd
                               && event->modifiers() == Qt::NoModifier);
    if (appendKey && DataLinkActive()) {
        // Without insert permission the key is still consumed, so Down on the last row does
        // nothing. Tab alone goes on to the base grid, whether or not it appended.
        if (mayInsert)
            cds->Append();
        if (event->key() != Qt::Key_Tab)
            return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        if (!editable || !m_exOptions.Contains(TKvDBGridOption::dgAllowDelete) || m_dataSet->IsEmpty())
            return;
        // Over an updatable data set this deletes the row in the database: never without asking.
        const TMsgAnswer answer = AskCentered(QStringLiteral("Confirma a exclusão do registro?"),
                                              TMsgKind::Confirmation, {TMsgButton::Yes, TMsgButton::No},
                                              TMsgButton::No);
        if (answer == TMsgAnswer::Yes)
            cds->Delete();
        return;
    }
    TKvDataGrid::keyPressEvent(event);
}

void TKvDBGrid::wheelEvent(QWheelEvent *event)
{
    // Without active data, the base grid scrolls as usual.
    if (!DataLinkActive())
        return TKvDataGrid::wheelEvent(event);
    // One record per wheel message, in the order the grid shows.
    const int dy = event->angleDelta().y();
    // A negative delta (wheel turned towards the user) moves one row down and a positive one moves
    // one row up. Only one row moves however large the delta is.
    const int row = CurrentRow() + (dy < 0 ? 1 : dy > 0 ? -1 : 0);
    if (row >= 0 && row < DataModel()->rowCount() && row != CurrentRow())
        m_dataSet->GotoBookmark(DataModel()->StorageRow(row));
    event->accept();
}

void TKvDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    TKvDataGrid::mouseMoveEvent(event);
    if (!OnHint)
        return;
    // OnHint gets the field name under the pointer, or an empty name where there is no field.
    const int column = columnAt(int(event->position().x()));
    TKvField *field = ColumnField(column);
    OnHint(field ? field->FieldName() : QString());
    // The tooltip is shown again only when the pointer enters another column, not on every move.
    if (column != m_mouseColumn) {
        m_mouseColumn = column;
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    }
}

void TKvDBGrid::mousePressEvent(QMouseEvent *event)
{
    TKvDataGrid::mousePressEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    // Not when the record left behind could not be posted: the cursor is still there.
    if (event->button() == Qt::LeftButton && i.isValid() && i.row() == CurrentRow()
        && BooleanState(i.row(), i.column()) != -2 && CanModify(i.column()))
        ToggleBoolean();
}

void TKvDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    TKvDataGrid::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid() && OnDblClick)
        OnDblClick();
}

QMenu *TKvDBGrid::PreparedPopupMenu()
{
    // A menu the caller set is used as is; otherwise one default menu is made once and kept.
    QMenu *menu = m_popupMenu;
    if (!menu) {
        if (!m_defaultMenu)
            m_defaultMenu = std::make_unique<QMenu>(this);
        menu = m_defaultMenu.get();
    }
    if (!m_copyCellItem) {
        m_copyCellItem = new QAction(this);
        m_copyRecordItem = new QAction(this);
        m_copyAllItem = new QAction(this);
        m_recordCountItem = new QAction(this);
        connect(m_copyCellItem, &QAction::triggered, this, [this] { CopyCell(); });
        connect(m_copyRecordItem, &QAction::triggered, this, [this] { CopyRecord(); });
        connect(m_copyAllItem, &QAction::triggered, this, [this] { CopyAll(); });
        connect(m_recordCountItem, &QAction::triggered, this, [this] { ShowRecordCount(); });
    }
    const bool hasRecord = DataLinkActive() && !m_dataSet->IsEmpty();
    m_copyCellItem->setText(QStringLiteral("Copiar a célula selecionada"));
    m_copyCellItem->setEnabled(hasRecord && selectionBehavior() != QAbstractItemView::SelectRows);
    m_copyRecordItem->setText(QStringLiteral("Copiar o registro corrente"));
    m_copyAllItem->setText(QStringLiteral("Copiar todos os registros"));
    m_recordCountItem->setText(QStringLiteral("Contar registros"));
    for (QAction *a : {m_copyRecordItem, m_copyAllItem, m_recordCountItem})
        a->setEnabled(hasRecord);

    bool first = true;
    for (QAction *item : {m_copyCellItem, m_copyRecordItem, m_copyAllItem, m_recordCountItem}) {
        bool present = false;
        // Items are matched by text, so a menu that already holds an item with the same caption
        // does not get a second one, and later openings add nothing.
        for (QAction *a : menu->actions())
            present = present || a->text() == item->text();
        if (present)
            continue;
        // One separator goes before the first item added, unless the menu is empty or already ends
        // with a separator.
        if (first && !menu->actions().isEmpty() && !menu->actions().constLast()->isSeparator())
            menu->addSeparator();
        first = false;
        menu->addAction(item);
    }
    return menu;
}

void TKvDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    PreparedPopupMenu()->popup(event->globalPos());
}

void TKvDBGrid::SetClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString TKvDBGrid::CopyText(const TKvFieldText &text, int field, qint64 storageRow) const
{
    // Applies the same text event as the painted cell, found by the column's field key.
    QString t = text.Text(field, storageRow);
    const auto event = m_textEvents.constFind(FieldKey(field));
    if (event != m_textEvents.cend())
        t = (*event)(t);
    return IsTextField(m_dataSet->Fields(field)) ? SpreadsheetText(t) : t;
}

void TKvDBGrid::CopyCell()
{
    const int column = SelectedColumn();
    const int row = CurrentRow();
    if (column < 0 || row < 0)
        return;
    // The grid's columns are the data set's fields.
    const QString text = DisplayText(row, column);
    // The copy uses the painted text, text event included.
    SetClipboard(IsTextField(m_dataSet->Fields(column)) ? SpreadsheetText(text) : text);
}

void TKvDBGrid::CopyRecord()
{
    const int row = CurrentRow();
    if (row < 0)
        return;
    const TKvFieldText text(*m_dataSet);
    QStringList lines;
    for (const int field : VisibleFields())
        lines << m_dataSet->Fields(field).DisplayName() + u'\t' + CopyText(text, field, m_dataSet->CurrentRow());
    SetClipboard(lines.join(QLatin1String("\r\n")));
}

void TKvDBGrid::CopyAll()
{
    if (!DataLinkActive())
        return;
    // Read in place, row by row in the view's order: the current record never moves. The
    // captions, then one line per row: tab-separated, CR LF between lines and none after the last.
    const std::vector<int> fields = VisibleFields();
    const TKvFieldText text(*m_dataSet);
    QString out;
    for (const int field : fields) {
        if (field != fields.front())
            out += u'\t';
        out += m_dataSet->Fields(field).DisplayName();
    }
    for (const quint32 row : RowOrder()) {
        out += QLatin1String("\r\n");
        for (const int field : fields) {
            if (field != fields.front())
                out += u'\t';
            out += CopyText(text, field, row);
        }
    }
    SetClipboard(out);
}

void TKvDBGrid::FetchAll()
{
    if (!DataLinkActive())
        return;
    // Every row is already in memory; going to the last record and back keeps the contract.
    m_dataSet->DisableControls();
    // Controls stay disabled during the jump, and the guard re-enables them even if Last or
    // GotoBookmark throws.
    const auto enable = qScopeGuard([this] { m_dataSet->EnableControls(); });
    const qint64 bookmark = m_dataSet->GetBookmark();
    m_dataSet->Last();
    // A negative bookmark leaves the cursor on the last record.
    if (bookmark >= 0)
        m_dataSet->GotoBookmark(bookmark);
}

void TKvDBGrid::ShowRecordCount()
{
    if (!DataLinkActive())
        return;
    FetchAll();
    ShowInfo(FormatPattern(QStringLiteral("%d registro(s)"), {QString::number(m_dataSet->RecordCount())}));
}

void TKvDBGrid::ShowFindDialog()
{
    const int column = SelectedColumn();
    // The search needs a selected column, so row selection or an inactive data set never opens it.
    if (selectionBehavior() == QAbstractItemView::SelectRows || !DataLinkActive() || column < 0)
        return;
    // The dialog is built once as the grid's child and reused; only its title changes with the
    // column.
    if (!m_findDialog) {
        m_findDialog = new QDialog(this, Qt::Dialog);
        m_findDialog->setModal(false);
        auto *label = new QLabel(QStringLiteral("Locali&zar:"), m_findDialog);
        m_findText = new QLineEdit(m_findDialog);
        label->setBuddy(m_findText);
        auto *direction = new QGroupBox(QStringLiteral("Direção"), m_findDialog);
        auto *up = new QRadioButton(QStringLiteral("A&cima"), direction);
        m_findDown = new QRadioButton(QStringLiteral("A&baixo"), direction);
        m_findDown->setChecked(true);
        auto *dirLayout = new QHBoxLayout(direction);
        dirLayout->addWidget(up);
        dirLayout->addWidget(m_findDown);
        auto *next = new QPushButton(QStringLiteral("&Localizar próxima"), m_findDialog);
        next->setDefault(true);
        auto *cancel = new QPushButton(QStringLiteral("Cancelar"), m_findDialog);
        auto *left = new QVBoxLayout;
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(m_findText);
        left->addLayout(row);
        left->addWidget(direction);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(next);
        buttons->addWidget(cancel);
        buttons->addStretch();
        auto *layout = new QHBoxLayout(m_findDialog);
        layout->addLayout(left);
        layout->addLayout(buttons);
        connect(next, &QPushButton::clicked, this,
                [this] { FindDialogFind(m_findText->text(), m_findDown->isChecked()); });
        connect(cancel, &QPushButton::clicked, m_findDialog, &QDialog::close);
    }
    m_findDialog->setWindowTitle(QStringLiteral("Localizar :: ") + ColumnField(column)->DisplayName());
    m_findDialog->show();
    // Placed in the work area's bottom-right corner after show, so that PlaceOuterRect has the
    // frame's full size.
    PlaceOuterRect(m_findDialog, [](QSize size) {
        const QRect area = WorkAreaRect();
        return QPoint(ExclusiveRight(area) - size.width(), ExclusiveBottom(area) - size.height());
    });
    m_findText->setFocus();
}

void TKvDBGrid::FindDialogFind(const QString &text, bool down)
{
    const int column = SelectedColumn();
    const int start = CurrentRow();
    if (!DataLinkActive() || text.isEmpty() || column < 0 || start < 0)
        return;
    // The wanted text and each cell go through the same RemoveAccents and UpperText, and any
    // substring counts as a match.
    const QString wanted = UpperText(RemoveAccents(text));
    const int count = DataModel()->rowCount();
    // The cells are read in place; the cursor moves once, to the match.
    for (int r = down ? start + 1 : start - 1; r >= 0 && r < count; r += down ? 1 : -1) {
        if (UpperText(RemoveAccents(DisplayText(r, column))).contains(wanted)) {
            m_dataSet->GotoBookmark(DataModel()->StorageRow(r));
            return;
        }
    }
    ShowInfo(QStringLiteral("Texto não encontrado."));
}

int TKvDBGrid::ClientWidth() const
{
    // The indicator column counts as client width, and AdjustColWidths takes it off again.
    return viewport()->width() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
}

std::vector<int> TKvDBGrid::SharedWidths(const std::vector<int> &widths, int freeSpace)
{
    // Shares freeSpace in proportion to the widths and gives the last column the remainder, so the
    // total comes out exact. With widths 50, 100, 50 and 21 free, 5.25 rounds to 5, 10.5 rounds to
    // 10 (ties to even), and the last gets 6, giving 55, 110, 56.
    std::vector<int> out = widths;
    double sum = 0;
    for (int w : widths)
        sum += w;
    // No columns, zero free space or a non-positive width sum return the widths unchanged. A
    // negative freeSpace shrinks the columns.
    if (widths.empty() || freeSpace == 0 || sum <= 0)
        return out;
    int given = 0;
    for (size_t i = 0; i + 1 < widths.size(); ++i) {
        const int add = int(std::nearbyint(widths[i] / sum * freeSpace)); // ties to even
        out[i] += add;
        given += add;
    }
    out.back() += freeSpace - given;
    return out;
}

void TKvDBGrid::AdjustColWidths()
{
    const std::vector<int> shown = VisibleFields();
    // The flag blocks reentry: setColumnWidth emits sectionResized, which calls LayoutChanged, and
    // that returns while this runs.
    if (m_adjustingColWidths || shown.empty())
        return;
    m_adjustingColWidths = true;
    const auto done = qScopeGuard([this] { m_adjustingColWidths = false; });
    int freeSpace = ClientWidth();
    std::vector<int> taking, widths;
    for (int c : shown) {
        freeSpace -= columnWidth(c);
        // Free space is the client width less every visible column's width. With no names listed
        // every visible column shares it; otherwise only the listed fields do.
        if (m_autoColWidths.isEmpty() || TextInList(ColumnField(c)->FieldName(), m_autoColWidths)) {
            taking.push_back(c);
            widths.push_back(columnWidth(c));
        }
    }
    if (taking.empty())
        return;
    // When grid lines show, one pixel per visible column comes off, and so does the indicator
    // width when the vertical header is visible.
    if (showGrid())
        freeSpace -= int(shown.size());
    if (verticalHeader()->isVisible())
        freeSpace -= kIndicatorWidth;
    if (freeSpace == 0)
        return;
    const std::vector<int> out = SharedWidths(widths, freeSpace);
    for (size_t i = 0; i < taking.size(); ++i)
        setColumnWidth(taking[i], out[i]);
}

void TKvDBGrid::LayoutChanged()
{
    if (m_adjustingColWidths)
        return;
    // OnLayoutChanged runs before the widths are refitted, and not at all during a refit.
    if (OnLayoutChanged)
        OnLayoutChanged();
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}

void TKvDBGrid::resizeEvent(QResizeEvent *event)
{
    TKvDataGrid::resizeEvent(event);
    // Each resize refits, so the sharing columns follow the grid's width.
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}
