/*
 * Runs a search-and-pick dialog over a read-only query. The caller adds the searchable fields and
 * joins; Execute then lists the fields and shows the window modally. The nested TForm reports
 * showing, resizing, closing and key presses back to this object. On show, the last field,
 * comparison, value and size are read from a settings section. Search prepares and opens the query
 * that fills the grid. OK is enabled only while the result has rows. On acceptance each field's
 * Value takes the current row's cell, and every close writes the choices back.
 */
#include "lookup/KvZFindDlg.h"

#include "controls/KvCentredDialog.h"
#include "controls/KvDBGrid.h"
#include "db/KvSessionInfo.h"
#include "db/KvZQuery.h"
#include "platform/RegionalText.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {
// The smallest window size. SetWidth, SetHeight and the size read from the settings are all raised
// to these values.
constexpr int kMinWidth = 500;
constexpr int kMinHeight = 300;

// The search button's glyph: a magnifying glass.
QIcon FindGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x20, 0x20, 0x60), 2));
    p.setBrush(QColor(0xD8, 0xE8, 0xFF));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(pm);
}

bool IsNumericOrDate(TKvFieldType t)
{
    // Booleans count as an integer type, but they are excluded so that a display format is never
    // applied to them.
    return KvIsDateTimeType(t) || (KvIsIntegerType(t) && t != TKvFieldType::ftBoolean) || t == TKvFieldType::ftFloat
           || t == TKvFieldType::ftCurrency || t == TKvFieldType::ftBCD;
}

// A confirmed cell as a field's Value: the field's views read numbers with the locale's decimal
// point, so they are stored with it too.
QString ValueText(const TKvField &cell)
{
    const QChar point = QLocale().decimalPoint().at(0);
    // Float and currency values are converted through a number, so a null cell gives an empty
    // string rather than zero.
    switch (cell.DataType()) {
    case TKvFieldType::ftFloat:
    case TKvFieldType::ftCurrency: return cell.IsNull() ? QString() : Regional::FloatToText(cell.AsFloat(), point);
    case TKvFieldType::ftBCD: return cell.AsString().replace(u'.', point); // the server's decimal digits, all kept
    default: return cell.AsString();
    }
}
} // namespace

// The window: passes its size changes, showing, closing and keys (before any control) to the dialog.
class TKvZFindDlg::TForm : public TKvCentredDialog {
public:
    // The owner deletes this window in its destructor, so the reference never outlives the owner.
    TForm(TKvZFindDlg &owner, QWidget *parent) : TKvCentredDialog(parent), m_owner(owner) {}

    void done(int result) override
    {
        // DialogClose runs before the window closes, while the query and the controls still hold
        // the final state. This happens for both accept and reject.
        m_owner.DialogClose(result);
        TKvCentredDialog::done(result);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        TKvCentredDialog::showEvent(event);
        // Spontaneous show events come from the window system, for example when a minimised window
        // is restored. They do not reload the settings or repeat the search.
        if (!event->spontaneous())
            m_owner.DialogShow();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        TKvCentredDialog::resizeEvent(event);
        // Every resize, including one clamped to the minimum size, lays out all the controls
        // again.
        m_owner.ArrangeControls();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A key a control leaves goes on to its parent: the handler hears it at the focus only.
            if (m_owner.OnKeyDown && watched == QApplication::focusWidget())
                m_owner.OnKeyDown(m_owner, key);
            // Return or Enter in the value box runs a search and is swallowed, so the default OK
            // button does not also confirm the dialog.
            if (watched == m_owner.m_valueEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                m_owner.Search();
                return true;
            }
        } else if (watched == m_owner.m_valueEdit
                   && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            // Entering or leaving the value box switches whether OK is the default button.
            m_owner.ValueBoxFocus(event->type() == QEvent::FocusIn);
        }
        return TKvCentredDialog::eventFilter(watched, event);
    }

private:
    TKvZFindDlg &m_owner;
};

TKvZFindDlg::TKvZFindDlg(QWidget *parent)
    : m_query(std::make_unique<TKvZReadOnlyQuery>()),
      m_settingsFile(KvZFindSettingsPath(QCoreApplication::applicationFilePath()))
{
    m_form = new TForm(*this, parent);
    // No minimise or maximise button; the window can only be resized with the grip, up to the
    // screen size.
    m_form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_form->setSizeGripEnabled(true);
    m_form->resize(kMinWidth, kMinHeight);
    m_form->setMinimumSize(kMinWidth, kMinHeight);
    m_form->setMaximumSize(ScreenRect().size());

    m_fieldList = new QComboBox(m_form);
    m_fieldList->setFixedWidth(130);
    m_fieldList->setToolTip(QStringLiteral("Escolha o campo"));
    m_compList = new QComboBox(m_form);
    m_compList->setFixedWidth(130);
    m_compList->addItems(KvZFindCompTexts());
    m_compList->setToolTip(QStringLiteral("Escolha o tipo de pesquisa"));
    m_valueEdit = new QLineEdit(m_form);
    m_valueEdit->setToolTip(QStringLiteral("Digite aqui o conteúdo da pesquisa\re pressione ENTER"));
    m_findButton = new QToolButton(m_form);
    m_findButton->setAutoRaise(true);
    m_findButton->setIcon(FindGlyph());
    m_findButton->setToolTip(QStringLiteral("Localizar agora"));

    m_grid = new TKvDBGrid(m_form);
    m_grid->SetExOptions({TKvDBGridOption::dgCurrentRowColor, TKvDBGridOption::dgZebraColor});
    m_grid->setTabKeyNavigation(false);
    m_grid->SetReadOnly(true);
    m_grid->SetDataSet(m_query.get());
    m_grid->OnDblClick = [this] {
        // A double click confirms only while OK is enabled, which means the result has rows.
        if (m_okButton->isEnabled())
            m_okButton->click();
    };

    m_cadButton = new QPushButton(QStringLiteral("&Cadastrar"), m_form);
    m_okButton = new QPushButton(QStringLiteral("OK"), m_form);
    m_cancelButton = new QPushButton(QStringLiteral("Cancelar"), m_form);
    for (QPushButton *b : {m_cadButton, m_okButton, m_cancelButton}) {
        b->setFixedSize(75, 25);
        // With autoDefault off, moving the focus onto a button does not make it the default; only
        // ValueBoxFocus changes which button Enter presses.
        b->setAutoDefault(false);
    }
    m_okButton->setDefault(true);
    // The button stays hidden until Execute finds an OnCad or OnCadProc handler.
    m_cadButton->setVisible(false);

    m_statusLine = new QLabel(m_form);
    m_statusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusLine->setFixedHeight(20);
    m_statusLine->setMargin(5);
    m_statusLine->setContentsMargins(0, 0, 0, 0);
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLine->setVisible(false);

    QObject::connect(m_findButton, &QToolButton::clicked, m_form, [this] { Search(); });
    QObject::connect(m_okButton, &QPushButton::clicked, m_form, &QDialog::accept);
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_form, &QDialog::reject);
    QObject::connect(m_cadButton, &QPushButton::clicked, m_form, [this] {
        // When both handlers are set, both run, OnCad first.
        if (OnCad)
            OnCad();
        if (OnCadProc)
            OnCadProc();
    });
    QObject::connect(m_valueEdit, &QLineEdit::textEdited, m_form, [this](const QString &text) {
        // textEdited fires only on the user's typing, so setText here does not call this handler
        // again. The cursor is restored because setText moves it to the end.
        if (m_charCase == TCharCase::ecNormal)
            return;
        const int pos = m_valueEdit->cursorPosition();
        m_valueEdit->setText(m_charCase == TCharCase::ecUpperCase ? text.toUpper() : text.toLower());
        m_valueEdit->setCursorPosition(pos);
    });
    // The filter goes only on the widgets that exist now; a widget created later is not filtered.
    for (QWidget *w : m_form->findChildren<QWidget *>())
        w->installEventFilter(m_form);

    // After each open, the field settings are applied and OK follows whether the result has rows.
    m_query->SetAfterOpen([this](TKvDataSet &) { DataSetAfterOpen(); });
    // A search closes the last result first: if the server then refuses it, no row is left to confirm.
    m_query->SetAfterClose([this](TKvDataSet &) { m_okButton->setEnabled(false); });
}

TKvZFindDlg::~TKvZFindDlg()
{
    // The grid listens to the query: it goes first.
    delete m_form;
}

void TKvZFindDlg::SetConnection(TKvZConnection *connection)
{
    m_connection = connection;
    m_query->SetConnection(connection);
}

void TKvZFindDlg::SetJoins(const QString &text)
{
    // Splitting on '\n' and dropping a trailing '\r' accepts both line endings. One final empty
    // line is removed, so "A\r\nB\r\n" gives ["A", "B"].
    m_search.Joins = text.split(u'\n');
    for (QString &line : m_search.Joins)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!m_search.Joins.isEmpty() && m_search.Joins.constLast().isEmpty())
        m_search.Joins.removeLast();
}

QDialog *TKvZFindDlg::Form() const
{
    return m_form;
}
QString TKvZFindDlg::Title() const
{
    return m_form->windowTitle();
}
void TKvZFindDlg::SetTitle(const QString &value)
{
    m_form->setWindowTitle(value);
}
QString TKvZFindDlg::FontName() const
{
    return m_form->font().family();
}

void TKvZFindDlg::SetFontName(const QString &value)
{
    QFont f = m_form->font();
    f.setFamily(value);
    m_form->setFont(f);
}

int TKvZFindDlg::Width() const
{
    return m_form->width();
}
int TKvZFindDlg::Height() const
{
    return m_form->height();
}

void TKvZFindDlg::SetWidth(int value)
{
    // A width below the minimum becomes the minimum; SetWidth(300) makes the window 500 wide.
    if (value != m_form->width())
        m_form->resize(qMax(value, kMinWidth), m_form->height());
}

void TKvZFindDlg::SetHeight(int value)
{
    if (value != m_form->height())
        m_form->resize(m_form->width(), qMax(value, kMinHeight));
}

void TKvZFindDlg::SetStatus(const QString &value)
{
    m_status = value;
    m_statusLine->setText(value);
    // The status line appears only when there is text. The layout is redone because the buttons
    // and the grid move up by the status line's height.
    m_statusLine->setVisible(!value.isEmpty());
    ArrangeControls();
}

TKvZFindField &TKvZFindDlg::AddField(const QString &fieldName, TKvFieldType dataType, const QString &displayLabel,
                                     const QString &displayFormat, int displayWidth, const QString &origin)
{
    TKvZFindField f;
    f.FieldName = fieldName;
    f.DataType = dataType;
    f.DisplayLabel = displayLabel;
    f.DisplayFormat = displayFormat;
    f.DisplayWidth = displayWidth;
    f.Origin = origin;
    m_search.Fields.push_back(f);
    // Returns the stored field, so the caller can set its remaining members.
    return m_search.Fields.back();
}

TKvZFindField &TKvZFindDlg::FieldByName(const QString &fieldName)
{
    for (TKvZFindField &f : m_search.Fields)
        if (f.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return f;
    // The match ignores case. When no field matches, an error is raised with the name in upper
    // case.
    RaiseErrorFmt(QStringLiteral("Campo não encontrado: '%s'"), {fieldName.toUpper()});
}

QString TKvZFindDlg::SettingsSection() const
{
    // The section is the ini section, or else the table name, plus ':' and the user. For example,
    // table "CLIENTE" and user "7" give "CLIENTE:7". When both the ini section and the table name
    // are empty, the result is empty and the settings are neither read nor written.
    QString section = m_iniSection.isEmpty() ? m_search.TableName : m_iniSection;
    if (section.isEmpty())
        return section;
    const QString user = m_user.isEmpty() ? Session().AsString(QStringLiteral("Usuario_Id")) : m_user;
    if (!user.isEmpty())
        section += u':' + user;
    return section;
}

void TKvZFindDlg::CheckProperties() const
{
    m_search.CheckProperties(m_connection != nullptr);
}

bool TKvZFindDlg::Execute()
{
    // Properties are checked before the window opens; whether a connection has been set is passed
    // to the check.
    CheckProperties();
    m_cadButton->setVisible(OnCad || OnCadProc);
    ArrangeControls();
    m_fieldList->clear();
    m_listedFields.clear();
    // Only fields that are visible and marked for filtering are listed. m_listedFields maps each
    // row of the combo box to the field's index: with Fields [A hidden, B, C], the rows are B and
    // C, and the map is [1, 2].
    for (size_t i = 0; i < m_search.Fields.size(); ++i) {
        const TKvZFindField &f = m_search.Fields[i];
        if (f.Visible && f.FilterBy) {
            m_fieldList->addItem(f.DisplayName());
            m_listedFields.push_back(int(i));
        }
    }
    return m_form->exec() == QDialog::Accepted;
}

void TKvZFindDlg::ArrangeControls()
{
    const int w = m_form->width();
    const int h = m_form->height();
    // Heights from the size hints: a control not shown yet has no height of its own.
    m_fieldList->setGeometry(10, 10, m_fieldList->width(), m_fieldList->sizeHint().height());
    m_compList->setGeometry(m_fieldList->x() + m_fieldList->width() + 10, 10, m_compList->width(),
                            m_compList->sizeHint().height());
    const int side = m_valueEdit->sizeHint().height();
    const int valueLeft = m_compList->x() + m_compList->width() + 10;
    // The value box takes the remaining width, leaving room for the square search button and the
    // margins.
    m_valueEdit->setGeometry(valueLeft, 10, w - valueLeft - side - 15, side);
    m_findButton->setGeometry(m_valueEdit->x() + m_valueEdit->width() + 5, 10, side, side);
    // The buttons sit 35 pixels above the bottom edge, or above the status line when it is shown.
    // isVisibleTo is used because the form may not be on screen yet. For example, with 500×300 and
    // no status line, bottom is 265, OK is at x 335 and Cancel is at 415.
    const int bottom = h - 35 - (m_statusLine->isVisibleTo(m_form) ? m_statusLine->height() : 0);
    m_cadButton->move(10, bottom);
    m_okButton->move(w - 165, bottom);
    m_cancelButton->move(m_okButton->x() + m_okButton->width() + 5, bottom);
    const int gridTop = m_fieldList->y() + m_fieldList->height() + 10;
    m_grid->setGeometry(10, gridTop, w - 20, bottom - 10 - gridTop);
    m_statusLine->setGeometry(0, h - m_statusLine->height(), w, m_statusLine->height());
}

int TKvZFindDlg::ChosenField() const
{
    const int i = m_fieldList->currentIndex();
    // Returns -1 when no row is chosen or the row has no entry in the map.
    return i >= 0 && i < int(m_listedFields.size()) ? m_listedFields[size_t(i)] : -1;
}

void TKvZFindDlg::DialogShow()
{
    // OK stays disabled until a search returns rows.
    m_okButton->setEnabled(false);
    const QString section = SettingsSection();
    TKvZFindSettings s;
    if (!section.isEmpty()) {
        TKvZFindSettings defaults;
        defaults.Field = m_defField;
        defaults.Comp = int(m_defComp);
        defaults.Width = m_form->width();
        defaults.Height = m_form->height();
        // The defaults are the default field and comparison and the current size, and the stored
        // size is still raised to the minimum. Without a section, s keeps its default-constructed
        // values.
        s = KvZFindReadSettings(m_settingsFile, section, defaults);
        m_valueEdit->setText(s.Value);
        m_form->resize(qMax(s.Width, kMinWidth), qMax(s.Height, kMinHeight));
    }
    const int field = m_fieldList->findText(s.Field, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // The stored field is found by its exact displayed text. If it is not found, the first row is
    // chosen, or no row when the list is empty.
    m_fieldList->setCurrentIndex(field >= 0 ? field : (m_fieldList->count() > 0 ? 0 : -1));
    // A stored comparison outside the list falls back to the first one.
    m_compList->setCurrentIndex(s.Comp >= 0 && s.Comp < m_compList->count() ? s.Comp : 0);
    m_valueEdit->setFocus();
    // With m_findClick set, the search runs as soon as the window appears, using the value
    // restored from the settings.
    if (m_findClick)
        Search();
}

void TKvZFindDlg::Search()
{
    const int field = ChosenField();
    if (field < 0)
        RaiseError(QStringLiteral("Campo inválido"));
    const int comp = m_compList->currentIndex();
    // Only the four comparisons 0 to 3 are accepted; anything else raises an error.
    if (comp < 0 || comp > 3)
        RaiseError(QStringLiteral("Comparação inválida"));
    m_search.Prepare(*m_query, field, TKvZFindComp(comp), m_valueEdit->text());
    m_query->Open();
    // With rows, the focus moves to the grid and the column of the searched field is selected.
    // With an empty result, the focus stays where it was.
    if (!m_query->IsEmpty()) {
        m_grid->setFocus();
        m_grid->SetSelectedColumn(m_grid->FindColumn(m_search.Fields[size_t(field)].FieldName));
    }
}

void TKvZFindDlg::DataSetAfterOpen()
{
    m_okButton->setEnabled(!m_query->IsEmpty());
    // Fields[i] matches column i of the query by position. The loop stops at whichever list is
    // shorter.
    for (size_t i = 0; i < m_search.Fields.size() && int(i) < m_query->FieldCount(); ++i) {
        const TKvZFindField &f = m_search.Fields[i];
        TKvField &r = m_query->Fields(int(i));
        r.SetDisplayLabel(f.DisplayName());
        // int(Alignment) is used directly as an index into this table; haDefault skips it.
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        if (f.Alignment != TKvHorzAlign::haDefault)
            m_grid->SetFieldAlignment(r.FieldName(), aligns[int(f.Alignment)]);
        // A display format is applied only to numeric and date columns.
        if (!f.DisplayFormat.isEmpty() && IsNumericOrDate(r.DataType()))
            r.SetDisplayFormat(f.DisplayFormat);
        if (f.DisplayWidth != 0)
            r.SetDisplayWidth(f.DisplayWidth);
        r.SetVisible(f.Visible);
        // Every column's text event is set, even when the field has no handler.
        m_grid->SetFieldTextEvent(r.FieldName(), f.OnGetText);
    }
}

void TKvZFindDlg::ValueBoxFocus(bool entering)
{
    // Enter in the value box searches; elsewhere it confirms.
    m_okButton->setDefault(!entering);
}

void TKvZFindDlg::DialogClose(int result)
{
    // Values are copied only when the dialog is accepted and the open query has rows. They come
    // from the query's current row.
    if (result == QDialog::Accepted && m_query->Active() && !m_query->IsEmpty()) {
        for (size_t i = 0; i < m_search.Fields.size() && int(i) < m_query->FieldCount(); ++i)
            m_search.Fields[i].Value = ValueText(m_query->Fields(int(i)));
    }
    const QString section = SettingsSection();
    if (section.isEmpty())
        return;
    TKvZFindSettings s;
    // The field is saved by its displayed text, which DialogShow looks up. The settings are
    // written whether the dialog was accepted or cancelled.
    s.Field = m_fieldList->currentText();
    s.Comp = m_compList->currentIndex();
    s.Value = m_valueEdit->text();
    s.Width = m_form->width();
    s.Height = m_form->height();
    // A settings file that cannot be written costs the remembered choice, not the search.
    KvZFindWriteSettings(m_settingsFile, section, s);
}
