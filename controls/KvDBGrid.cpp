#include "controls/KvDBGrid.h"

#include "db/KvClientDataSet.h"
#include "db/KvDataSet.h"
#include "db/KvFieldText.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"
#include "util/Messages.h"
#include "util/StrUtils.h"

#include <QAbstractTableModel>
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
#include <QScrollBar>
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
}

// The grid's rows over the data set: cells are read on demand by storage row.
class TKvDBGrid::TModel : public QAbstractTableModel, public TKvDataSetListener {
public:
    explicit TModel(TKvDBGrid &grid) : m_grid(grid) {}
    ~TModel() override { Detach(); }

    void Attach(TKvDataSet *ds)
    {
        Detach();
        m_ds = ds;
        if (m_ds)
            m_ds->AddListener(this);
        Reset();
    }
    void Detach()
    {
        if (m_ds)
            m_ds->RemoveListener(this);
        m_ds = nullptr;
    }
    void Reset()
    {
        beginResetModel();
        m_text.reset(m_ds && m_ds->Active() ? new TKvFieldText(*m_ds) : nullptr);
        endResetModel();
    }
    qint64 StorageRow(int row) const
    {
        const quint32 *order = m_ds->OrderData();
        return order ? qint64(order[row]) : qint64(row);
    }
    QString Text(int row, int field) const { return m_text ? m_text->Text(field, StorageRow(row)) : QString(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_text ? 0 : int(m_ds->RecordCount());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_grid.m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !m_text)
            return QVariant();
        const QString name = m_grid.m_columns[size_t(index.column())].FieldName;
        QString t, f;
        if (m_grid.BooleanTexts(name, t, f))
            return QVariant(); // drawn as a check box
        return m_grid.DisplayText(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_grid.m_columns.size()))
            return m_grid.m_columns[size_t(section)].Caption;
        return QVariant();
    }

    void DataSetChanged(TKvDataSet &) override
    {
        m_grid.RebuildColumns();
        m_grid.SyncCurrentRow();
    }
    void RecordChanged(TKvDataSet &) override
    {
        if (m_text)
            m_text.reset(new TKvFieldText(*m_ds));
        if (rowCount() != int(m_ds->RecordCount()))
            return DataSetChanged(*m_ds);
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        m_grid.SyncCurrentRow();
    }

private:
    TKvDBGrid &m_grid;
    TKvDataSet *m_ds = nullptr;
    std::unique_ptr<TKvFieldText> m_text;
};

// Paints each cell with the grid's colour rules and the check boxes of Boolean-like columns.
class TKvDBGrid::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TKvDBGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool selected = opt.state.testFlag(QStyle::State_Selected) &&
                              (m_grid.selectionBehavior() == QAbstractItemView::SelectRows || m_grid.hasFocus());
        if (!selected) {
            QColor brush, font;
            m_grid.CellColors(index.row(), index.column(), brush, font);
            opt.backgroundBrush = brush;
            opt.palette.setColor(QPalette::Text, font);
            opt.state &= ~QStyle::State_Selected;
        }
        QStyledItemDelegate::paint(painter, opt, QModelIndex());
        painter->save();
        if (!selected)
            painter->fillRect(opt.rect, opt.backgroundBrush);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int state = m_grid.BooleanState(index.row(), index.column());
        if (state != -2) {
            DrawCheck(painter, opt.rect, state);
        } else {
            const QRect r = opt.rect.adjusted(2, 0, -2, 0);
            painter->drawText(r, int(m_grid.ColumnAlignment(index.column())) | Qt::AlignVCenter,
                              opt.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        }
        painter->restore();
    }

    // Own pictures: a framed box, a tick for on, a grey fill for null.
    static void DrawCheck(QPainter *p, const QRect &cell, int state)
    {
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
    : QTableView(parent),
      m_model(std::make_unique<TModel>(*this)),
      m_exOptions({TKvDBGridOption::dgCalculatedColor, TKvDBGridOption::dgReadOnlyColor,
                   TKvDBGridOption::dgCurrentRowColor, TKvDBGridOption::dgAllowDelete,
                   TKvDBGridOption::dgAllowInsert}),
      m_calculatedColor(kPaleYellow),
      m_readOnlyColor(kPaleYellow),
      m_currentRowColor(kMoneyGreen),
      m_zebraColor(kPaleYellow),
      m_buttonShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_Down))
{
    setModel(m_model.get());
    setItemDelegate(new TDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setToolTip(QStringLiteral("Pressione SHIFT+F3 para localizar"));
    verticalHeader()->setFixedWidth(kIndicatorWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { LayoutChanged(); });
}

TKvDBGrid::~TKvDBGrid() = default;

void TKvDBGrid::SetDataSet(TKvDataSet *dataSet)
{
    m_dataSet = dataSet;
    m_model->Attach(dataSet);
    RebuildColumns();
    SyncCurrentRow();
}

bool TKvDBGrid::DataLinkActive() const { return m_dataSet && m_dataSet->Active(); }

void TKvDBGrid::SetExOptions(TKvDBGridOptions options)
{
    if (options == m_exOptions)
        return;
    m_exOptions = options;
    viewport()->update();
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}

void TKvDBGrid::SetColor(QColor &slot, const QColor &value)
{
    if (slot == value)
        return;
    slot = value;
    viewport()->update();
}

QColor TKvDBGrid::Color() const { return palette().color(QPalette::Base); }

void TKvDBGrid::SetAutoColWidths(const QStringList &names)
{
    m_autoColWidths = names;
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}

void TKvDBGrid::RebuildColumns()
{
    // Columns follow the data set's visible fields; captions set before stay with their field.
    std::vector<TKvDBGridColumn> old = std::move(m_columns);
    m_columns.clear();
    m_fieldOfColumn.clear();
    if (m_dataSet && m_dataSet->Active()) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
            const TKvField &f = m_dataSet->Fields(i);
            if (!f.Visible())
                continue;
            TKvDBGridColumn c{f.FieldName(), f.DisplayName(), TKvColumnButtonStyle::cbsAuto, {}};
            for (const TKvDBGridColumn &o : old)
                if (o.FieldName.compare(c.FieldName, Qt::CaseInsensitive) == 0) {
                    c.ButtonStyle = o.ButtonStyle;
                    c.PickList = o.PickList;
                }
            m_columns.push_back(c);
            m_fieldOfColumn.push_back(i);
        }
    }
    m_model->Reset();
    // The characters of the display width, or the caption, give the first widths.
    for (int c = 0; c < ColumnCount(); ++c) {
        const TKvField &f = m_dataSet->Fields(m_fieldOfColumn[size_t(c)]);
        const int chars = f.DisplayWidth() > 0 ? f.DisplayWidth() : 10;
        const int w = qMax(fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 4,
                           fontMetrics().horizontalAdvance(m_columns[size_t(c)].Caption) + 8);
        setColumnWidth(c, qMin(w, 400));
    }
    LayoutChanged();
}

int TKvDBGrid::FindColumn(const QString &fieldName) const
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (m_columns[size_t(c)].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

TKvField *TKvDBGrid::ColumnField(int column) const
{
    if (!m_dataSet || column < 0 || column >= ColumnCount())
        return nullptr;
    return &m_dataSet->Fields(m_fieldOfColumn[size_t(column)]);
}

void TKvDBGrid::SetButtonStyle(const QString &fieldName, TKvColumnButtonStyle style)
{
    const int c = FindColumn(fieldName);
    if (c >= 0)
        m_columns[size_t(c)].ButtonStyle = style;
}

void TKvDBGrid::SetPickList(const QString &fieldName, const QStringList &list)
{
    const int c = FindColumn(fieldName);
    if (c >= 0)
        m_columns[size_t(c)].PickList = list;
}

void TKvDBGrid::SetColumnCaption(const QString &fieldName, const QString &caption)
{
    const int c = FindColumn(fieldName);
    if (c < 0)
        return;
    m_columns[size_t(c)].Caption = caption;
    Q_EMIT m_model->headerDataChanged(Qt::Horizontal, c, c);
}

int TKvDBGrid::SelectedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TKvDBGrid::SetSelectedColumn(int column)
{
    if (!DataLinkActive() || column < 0 || column >= ColumnCount() || m_dataSet->IsEmpty())
        return;
    setCurrentIndex(m_model->index(RowOfRecNo(m_dataSet->RecNo()), column));
}

void TKvDBGrid::SyncCurrentRow()
{
    if (m_syncing || !DataLinkActive() || m_dataSet->IsEmpty() || ColumnCount() == 0)
        return;
    const int row = RowOfRecNo(m_dataSet->RecNo());
    const int col = qMax(0, SelectedColumn());
    if (currentIndex().row() == row && currentIndex().column() == col)
        return;
    m_syncing = true;
    const auto done = qScopeGuard([this] { m_syncing = false; });
    setCurrentIndex(m_model->index(row, col));
    viewport()->update();
}

void TKvDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    viewport()->update();
    if (m_syncing || !current.isValid() || !DataLinkActive())
        return;
    if (current.row() != previous.row()) {
        m_syncing = true;
        const auto done = qScopeGuard([this] { m_syncing = false; });
        m_dataSet->SetRecNo(current.row() + 1);
    }
}

void TKvDBGrid::CellColors(int row, int column, QColor &brush, QColor &font) const
{
    font = palette().color(QPalette::Text);
    TKvField *field = ColumnField(column);
    const bool current = DataLinkActive() && RowOfRecNo(m_dataSet->RecNo()) == row;
    if (m_exOptions.Contains(TKvDBGridOption::dgCurrentRowColor) && current)
        brush = m_currentRowColor;
    else if (m_exOptions.Contains(TKvDBGridOption::dgCalculatedColor) && field &&
             field->FieldKind() == TKvFieldKind::fkCalculated)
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
        return true;
    }
    return false;
}

int TKvDBGrid::BooleanState(int row, int column) const
{
    QString t, f;
    if (column < 0 || column >= ColumnCount() || !BooleanTexts(m_columns[size_t(column)].FieldName, t, f))
        return -2;
    if (!DataLinkActive() || m_dataSet->IsEmpty())
        return -1;
    const QString v = DisplayText(row, column);
    if (v.compare(t, Qt::CaseInsensitive) == 0)
        return 1;
    if (v.compare(f, Qt::CaseInsensitive) == 0)
        return 0;
    return -1;
}

bool TKvDBGrid::CanModify(int column) const
{
    TKvField *field = ColumnField(column);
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
    if (!CanModify(column) || m_dataSet->IsEmpty() || !BooleanTexts(m_columns[size_t(column)].FieldName, t, f))
        return;
    auto *cds = static_cast<TKvClientDataSet *>(m_dataSet);
    TKvField &field = *ColumnField(column);
    if (cds->State() == TKvDataSetState::dsBrowse)
        cds->Edit();
    field.SetAsString(field.AsString() == t ? f : t);
    const QString name = field.DisplayName().trimmed();
    if (TextInList(name, {QStringLiteral("X"), QStringLiteral("Selecionado"), QStringLiteral("Selecao")}))
        cds->Post();
}

void TKvDBGrid::keyPressEvent(QKeyEvent *event)
{
    const int column = SelectedColumn();
    if (column >= 0) {
        const QKeySequence pressed(event->keyCombination());
        if (pressed == m_buttonShortCut && m_columns[size_t(column)].ButtonStyle == TKvColumnButtonStyle::cbsEllipsis) {
            if (OnEditButtonClick)
                OnEditButtonClick(column);
            return;
        }
        if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::ShiftModifier) {
            ShowFindDialog();
            return;
        }
        QString t, f;
        if (BooleanTexts(m_columns[size_t(column)].FieldName, t, f) && CanModify(column) && !m_dataSet->IsEmpty()) {
            if (event->key() == Qt::Key_Space) {
                ToggleBoolean();
                return;
            }
            if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
                event->modifiers() == Qt::NoModifier) {
                auto *cds = static_cast<TKvClientDataSet *>(m_dataSet);
                if (cds->State() == TKvDataSetState::dsBrowse)
                    cds->Edit();
                ColumnField(column)->Clear();
                return;
            }
        }
    }
    // Appending (Down or Tab on the last row, Insert) and deleting (Ctrl+Delete) go only as the
    // options allow.
    auto *cds = dynamic_cast<TKvClientDataSet *>(m_dataSet);
    const bool editable = cds && !m_readOnly && DataLinkActive();
    const bool atEnd = DataLinkActive() && (m_dataSet->IsEmpty() || m_dataSet->RecNo() == m_dataSet->RecordCount());
    const bool mayInsert = editable && m_exOptions.Contains(TKvDBGridOption::dgAllowInsert);
    if (mayInsert && (event->key() == Qt::Key_Insert || (event->key() == Qt::Key_Down && atEnd))) {
        cds->Append();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        if (editable && m_exOptions.Contains(TKvDBGridOption::dgAllowDelete) && !m_dataSet->IsEmpty())
            cds->Delete();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TKvDBGrid::wheelEvent(QWheelEvent *event)
{
    if (!DataLinkActive())
        return QTableView::wheelEvent(event);
    const int dy = event->angleDelta().y();
    if (dy < 0)
        m_dataSet->Next();
    else if (dy > 0)
        m_dataSet->Prior();
    event->accept();
}

void TKvDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    if (!OnHint)
        return;
    const int column = columnAt(int(event->position().x()));
    OnHint(column >= 0 ? m_columns[size_t(column)].FieldName : QString());
    if (column != m_mouseColumn) {
        m_mouseColumn = column;
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    }
}

void TKvDBGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i.isValid() && BooleanState(i.row(), i.column()) != -2 &&
        CanModify(i.column()))
        ToggleBoolean();
}

void TKvDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid() && OnDblClick)
        OnDblClick();
}

QMenu *TKvDBGrid::PreparedPopupMenu()
{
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
        for (QAction *a : menu->actions())
            present = present || a->text() == item->text();
        if (present)
            continue;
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

QString TKvDBGrid::DisplayText(int row, int column) const
{
    const QString text = m_model->Text(row, m_fieldOfColumn[size_t(column)]);
    const auto event = m_textEvents.constFind(m_columns[size_t(column)].FieldName.toLower());
    return event == m_textEvents.cend() ? text : (*event)(text);
}

void TKvDBGrid::SetFieldAlignment(const QString &fieldName, Qt::Alignment alignment)
{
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
    return m_alignments.value(m_columns[size_t(column)].FieldName.toLower(), Qt::AlignLeft);
}

void TKvDBGrid::SetClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }

void TKvDBGrid::CopyCell()
{
    const int column = SelectedColumn();
    if (!DataLinkActive() || column < 0 || m_dataSet->IsEmpty())
        return;
    SetClipboard(DisplayText(RowOfRecNo(m_dataSet->RecNo()), column));
}

void TKvDBGrid::CopyRecord()
{
    if (!DataLinkActive() || m_dataSet->IsEmpty())
        return;
    const int row = RowOfRecNo(m_dataSet->RecNo());
    QStringList lines;
    for (int c = 0; c < ColumnCount(); ++c)
        lines << m_columns[size_t(c)].Caption + u'\t' + DisplayText(row, c);
    SetClipboard(lines.join(QStringLiteral("\r\n")));
}

void TKvDBGrid::CopyAll()
{
    if (!DataLinkActive())
        return;
    // The cells are read by row without moving the cursor, so the current record stays.
    QStringList lines, cells;
    for (int c = 0; c < ColumnCount(); ++c)
        cells << m_columns[size_t(c)].Caption;
    lines << cells.join(u'\t');
    for (int r = 0; r < int(m_dataSet->RecordCount()); ++r) {
        cells.clear();
        for (int c = 0; c < ColumnCount(); ++c)
            cells << DisplayText(r, c);
        lines << cells.join(u'\t');
    }
    SetClipboard(lines.join(QStringLiteral("\r\n")));
}

void TKvDBGrid::FetchAll()
{
    if (!DataLinkActive())
        return;
    // Every row is already in memory: going to the last and back keeps the old contract.
    m_dataSet->DisableControls();
    const auto enable = qScopeGuard([this] { m_dataSet->EnableControls(); });
    const qint64 bookmark = m_dataSet->GetBookmark();
    m_dataSet->Last();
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
    if (selectionBehavior() == QAbstractItemView::SelectRows || !DataLinkActive() || column < 0)
        return;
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
        connect(next, &QPushButton::clicked, this, [this] { FindDialogFind(m_findText->text(), m_findDown->isChecked()); });
        connect(cancel, &QPushButton::clicked, m_findDialog, &QDialog::close);
    }
    m_findDialog->setWindowTitle(QStringLiteral("Localizar :: ") + ColumnField(column)->DisplayName());
    m_findDialog->show();
    PlaceOuterRect(m_findDialog, [](QSize size) {
        const QRect area = WorkAreaRect();
        return QPoint(ExclusiveRight(area) - size.width(), ExclusiveBottom(area) - size.height());
    });
    m_findText->setFocus();
}

void TKvDBGrid::FindDialogFind(const QString &text, bool down)
{
    const int column = SelectedColumn();
    if (!m_dataSet || !DataLinkActive() || text.isEmpty() || column < 0)
        return;
    const QString wanted = UpperText(RemoveAccents(text));
    const int count = int(m_dataSet->RecordCount());
    const int start = RowOfRecNo(m_dataSet->RecNo());
    // The rows are read in place; the cursor moves once, to the match.
    for (int r = down ? start + 1 : start - 1; r >= 0 && r < count; r += down ? 1 : -1) {
        if (UpperText(RemoveAccents(DisplayText(r, column))).contains(wanted)) {
            m_dataSet->SetRecNo(r + 1);
            return;
        }
    }
    ShowInfo(QStringLiteral("Texto não encontrado."));
}

int TKvDBGrid::ClientWidth() const
{
    return viewport()->width() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
}

std::vector<int> TKvDBGrid::SharedWidths(const std::vector<int> &widths, int freeSpace)
{
    std::vector<int> out = widths;
    double sum = 0;
    for (int w : widths)
        sum += w;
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
    if (m_adjustingColWidths || ColumnCount() == 0)
        return;
    m_adjustingColWidths = true;
    const auto done = qScopeGuard([this] { m_adjustingColWidths = false; });
    int freeSpace = ClientWidth();
    std::vector<int> taking, widths;
    for (int c = 0; c < ColumnCount(); ++c) {
        freeSpace -= columnWidth(c);
        if (m_autoColWidths.isEmpty() || TextInList(m_columns[size_t(c)].FieldName, m_autoColWidths)) {
            taking.push_back(c);
            widths.push_back(columnWidth(c));
        }
    }
    if (taking.empty())
        return;
    if (showGrid())
        freeSpace -= ColumnCount();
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
    if (OnLayoutChanged)
        OnLayoutChanged();
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}

void TKvDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_exOptions.Contains(TKvDBGridOption::dgAutoColWidths))
        AdjustColWidths();
}
