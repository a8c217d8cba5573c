/*
 * Implements the date picker's line edit, which stores only text: Date, DateTime and DropDown all
 * parse the current text through ParseText on each call. The inner button, F4 or Alt+Down open a
 * calendar in a popup frame that Calendar builds on first use; choosing a day closes the popup,
 * writes the date back with SetDate and emits CloseUpDate. Key presses are filtered to digits,
 * separators and control characters. Leaving the field, tracked by m_entered across focus in and
 * out, runs the exit handler and then rewrites the typed date in full, empties blank text or
 * reports a bad date.
 */
#include "controls/KvDateTimePicker.h"
#include "controls/KvWindowList.h"

#include "controls/KvComboEdit.h"
#include "controls/KvEditError.h"
#include "util/DateUtils.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Width handed to PlaceInnerButton for the drop-down button.
constexpr int kButtonWidth = 17;

[[noreturn]] void RaiseNotADate(const QString &text)
{
    throw EConvertError(FormatPattern(QStringLiteral("'%s' is not a valid date"), {text}));
}

enum class Order { DMY, MDY, YMD };

// The order of day, month and year in the locale's short date format.
Order LocaleOrder()
{
    // Whichever of d, M and y comes first decides: yyyy-MM-dd gives YMD, M/d/yyyy gives MDY (y at
    // 4 is not first, and M at 0 is before d at 2), and anything else, including a format lacking
    // d or M, falls to DMY.
    const QString f = LocaleShortDateFormat();
    const qsizetype d = f.indexOf(u'd'), m = f.indexOf(u'M'), y = f.indexOf(u'y');
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return Order::YMD;
    if (m >= 0 && d >= 0 && m < d)
        return Order::MDY;
    return Order::DMY;
}

// The locale's own separator plus the three common ones, so "15/03", "15-03" and "15.03" all read
// alike.
bool IsSeparator(QChar c)
{
    return c == LocaleDateSeparator() || c == u'/' || c == u'-' || c == u'.';
}

} // namespace

TKvwwDBDateTimePicker::TKvwwDBDateTimePicker(QWidget *parent) : QLineEdit(parent), TKvLabelled(this)
{
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    // A field that takes click focus is entered first; if the focus did not arrive here, nothing
    // drops down unless the field takes no focus at all.
    connect(m_button, &QToolButton::clicked, this, [this] {
        if ((focusPolicy() & Qt::ClickFocus) && !hasFocus())
            setFocus(Qt::OtherFocusReason);
        if (window()->focusWidget() == this || focusPolicy() == Qt::NoFocus)
            DropDown();
    });
    UpdateButton();
    InitLabelled();
}

TKvwwDBDateTimePicker::~TKvwwDBDateTimePicker()
{
    // The popup is a parentless top-level frame, so Qt does not delete it with the picker;
    // deleting it also deletes the calendar inside it.
    delete m_popup;
}

QString TKvwwDBDateTimePicker::DateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    QString format = LocaleShortDateFormat();
    // Every run of y is widened to four digits, so a locale format dd/MM/yy shows as dd/MM/yyyy
    // and the text reads back without needing the epoch.
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return QLocale().toString(date, format);
}

QDate TKvwwDBDateTimePicker::ParseText(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();

    // Numbers and how many digits each had, in the order typed.
    QList<int> values;
    QList<int> widths;
    // Digits alone are cut by length, e.g. "150324" into 15, 03 and 24; eight digits put the
    // four-digit year first only in a YMD locale, and lengths 3, 5, 7 or over 8 raise.
    if (IsDigits(t)) {
        switch (t.size()) {
        case 1:
        case 2: widths = {int(t.size())}; break;
        case 4: widths = {2, 2}; break;
        case 6: widths = {2, 2, 2}; break;
        case 8: widths = LocaleOrder() == Order::YMD ? QList<int>{4, 2, 2} : QList<int>{2, 2, 4}; break;
        default: RaiseNotADate(text);
        }
        qsizetype pos = 0;
        for (int w : widths) {
            values << t.mid(pos, w).toInt();
            pos += w;
        }
    } else {
        QString part;
        // The loop runs one step past the end so the last part is closed like the others; a part
        // that is not all digits, or longer than four characters, raises.
        for (qsizetype i = 0; i <= t.size(); ++i) {
            if (i == t.size() || IsSeparator(t.at(i))) {
                if (!IsDigits(part) || part.size() > 4)
                    RaiseNotADate(text);
                values << part.toInt();
                widths << int(part.size());
                part.clear();
            } else {
                part += t.at(i);
            }
        }
        if (values.size() > 3)
            RaiseNotADate(text);
    }

    const QDate today = QDate::currentDate();
    // Whatever the text leaves out comes from today; yearWidth stays 4 so a defaulted year is
    // never moved by the epoch.
    int day = today.day(), month = today.month(), year = today.year(), yearWidth = 4;
    const Order order = LocaleOrder();
    auto at = [&](int i) { return values.value(i); };
    // One number is always the day; two are day and month in the locale's order. In an MDY locale
    // "3/15" gives 15 March of this year.
    switch (order) {
    case Order::DMY:
        day = at(0);
        if (values.size() > 1)
            month = at(1);
        if (values.size() > 2) {
            year = at(2);
            yearWidth = widths.at(2);
        }
        break;
    case Order::MDY:
        if (values.size() == 1) {
            day = at(0);
            break;
        }
        month = at(0);
        day = at(1);
        if (values.size() > 2) {
            year = at(2);
            yearWidth = widths.at(2);
        }
        break;
    case Order::YMD:
        if (values.size() == 1) {
            day = at(0);
            break;
        }
        if (values.size() == 2) {
            month = at(0);
            day = at(1);
            break;
        }
        year = at(0);
        yearWidth = widths.at(0);
        month = at(1);
        day = at(2);
        break;
    }
    // One- or two-digit years land in the hundred years from m_epoch: with 1950, "24" gives 1924,
    // which is below 1950 and so becomes 2024, while "75" stays 1975.
    if (yearWidth <= 2) {
        year += m_epoch / 100 * 100;
        if (year < m_epoch)
            year += 100;
    }
    const QDate date(year, month, day);
    // A day or month out of range, such as 31/02, or year 0, raises with the text as typed.
    if (year < 1 || !date.isValid())
        RaiseNotADate(text);
    return date;
}

QDate TKvwwDBDateTimePicker::Date() const
{
    // Parses anew on each call, so any caller must be ready for EConvertError.
    return ParseText(text());
}

void TKvwwDBDateTimePicker::SetDate(const QDate &date)
{
    setText(DateText(date));
}

QDateTime TKvwwDBDateTimePicker::DateTime() const
{
    const QDate d = Date();
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

void TKvwwDBDateTimePicker::SetShowButton(bool show)
{
    m_showButton = show;
    UpdateButton();
}

void TKvwwDBDateTimePicker::SetReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
    UpdateButton();
}

void TKvwwDBDateTimePicker::UpdateButton()
{
    m_button->setVisible(m_showButton);
    // The button stays visible when the field is read-only or disabled but cannot be pressed;
    // changeEvent calls this again on each such change.
    m_button->setEnabled(isEnabled() && !isReadOnly());
    PlaceInnerButton(this, m_button, kButtonWidth, m_showButton);
}

QCalendarWidget *TKvwwDBDateTimePicker::Calendar()
{
    if (!m_calendar) {
        // Qt::Popup makes the frame close by itself on a click outside it.
        m_popup = new QFrame(nullptr, Qt::Popup);
        m_popup->setFrameShape(QFrame::Box);
        m_popup->setFrameShadow(QFrame::Plain);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        // Both a click and activation (Enter or double-click) choose a date.
        connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) { CalendarChosen(d); });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) { CalendarChosen(d); });
    }
    return m_calendar;
}

bool TKvwwDBDateTimePicker::IsDroppedDown() const
{
    return m_popup && m_popup->isVisible();
}

void TKvwwDBDateTimePicker::DropDown()
{
    if (isReadOnly() || !isEnabled())
        return;
    QCalendarWidget *cal = Calendar();
    QDate current;
    // Text that is no date does not stop the drop-down; the calendar then opens on today.
    try {
        current = Date();
    } catch (const Exception &) {
    }
    cal->setSelectedDate(current.isValid() ? current : QDate::currentDate());

    // Placed under the field, moved above it when it would pass the screen's bottom, pulled left
    // at the right edge and finally kept inside the top-left of the available area.
    m_popup->adjustSize();
    const QSize size = m_popup->sizeHint();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (pos.y() + size.height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        if (pos.x() + size.width() > area.right())
            pos.setX(area.right() - size.width());
        pos.setX(qMax(pos.x(), area.left()));
        pos.setY(qMax(pos.y(), area.top()));
    }
    m_popup->move(pos);
    m_popup->show();
    // PopupFocusReason makes focusOutEvent treat the move into the calendar as no exit from the
    // field.
    cal->setFocus(Qt::PopupFocusReason);
}

void TKvwwDBDateTimePicker::CloseUp()
{
    if (m_popup)
        m_popup->hide();
}

void TKvwwDBDateTimePicker::CalendarChosen(const QDate &date)
{
    CloseUp();
    SetDate(date);
    // m_entered is still set from before the popup, so this return of focus does not select all
    // again.
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::PopupFocusReason);
    emit CloseUpDate(date);
}

bool TKvwwDBDateTimePicker::IsValidChar(QChar c) const
{
    // Codes below 32 and 127 let Backspace, Tab and Delete through.
    return c.unicode() < 32 || c.unicode() == 127 || IsAsciiDigit(c) || IsSeparator(c);
}

void TKvwwDBDateTimePicker::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped so Alt+Down on the keypad also opens the calendar.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Down && mods == Qt::AltModifier)
        || (event->key() == Qt::Key_F4 && mods == Qt::NoModifier)) {
        event->accept();
        DropDown();
        return;
    }
    // Return and Enter carry a carriage return in their text, which must reach the dialog rather
    // than be refused.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        for (QChar c : event->text()) {
            if (!IsValidChar(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TKvwwDBDateTimePicker::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Only the first focus after an exit counts as entering; returns from the popup or another
    // window keep the cursor and selection as they were.
    if (!m_entered) {
        m_entered = true;
        if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
            selectAll();
    }
}

void TKvwwDBDateTimePicker::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // A wait window disabling this one is no exit either.
    if (!m_entered || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || TKvWindowList::Switching())
        return;
    // Cleared before any check, so the next focus-in counts as a new entry.
    m_entered = false;
    if (!isVisible() || !window()->isVisible())
        return;
    DoExit();
}

void TKvwwDBDateTimePicker::DoExit()
{
    // An exception from the exit handler is reported and the typed date is not checked.
    try {
        if (m_onExit)
            m_onExit(this);
    } catch (...) {
        KvReportError(std::current_exception());
        return;
    }
    // The typed date is checked and shown in full; an empty text means no date.
    try {
        // A valid date is rewritten in full, e.g. "1503" in a DMY locale becomes 15/03 of this
        // year with four-digit year; blank text is emptied.
        const QDate d = Date();
        if (d.isValid())
            SetDate(d);
        else if (!text().isEmpty())
            clear();
    } catch (...) {
        // Focus is pulled back and the text selected before the error is shown, so the user can
        // retype it at once.
        if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        }
        KvReportError(std::current_exception());
    }
}

void TKvwwDBDateTimePicker::resizeEvent(QResizeEvent *event)
{
    // The inner button follows the field's new size.
    QLineEdit::resizeEvent(event);
    UpdateButton();
}

void TKvwwDBDateTimePicker::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange
        || event->type() == QEvent::StyleChange)
        UpdateButton();
}
