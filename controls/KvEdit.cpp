#include "controls/KvEdit.h"
#include "controls/KvWindowList.h"

#include "controls/KvEditError.h"
#include "db/KvFieldText.h"
#include "platform/RegionalText.h"
#include "util/DateUtils.h"
#include "util/DisplayFormats.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QValidator>
#include <cmath>

namespace {

[[noreturn]] void RaiseConvert(const char *pattern, const QString &text)
{
    throw EConvertError(FormatPattern(QString::fromUtf8(pattern), {text}));
}

QChar DecimalSeparator()
{
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QChar(u'.') : dp.at(0);
}

// Floating-point text in the locale, without thousands separators.
QLocale PlainNumberLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString FloatText(double value)
{
    return PlainNumberLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

double ReadFloat(const QString &text)
{
    bool ok = false;
    const double v = PlainNumberLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        RaiseConvert("'%s' is not a valid floating point value", text);
    return v;
}

// Currency holds four decimal places; halves go to the even neighbour.
double RoundCurrency(double value)
{
    return std::nearbyint(value * 10000.0) / 10000.0;
}

QString LongTimeFormat()
{
    const QString sep = LocaleTimeSeparator();
    return QStringLiteral("HH") + sep + QStringLiteral("mm") + sep + QStringLiteral("ss");
}

QString ShortTimeFormat()
{
    return QStringLiteral("HH") + LocaleTimeSeparator() + QStringLiteral("mm");
}

QString DateText(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, LocaleShortDateFormat()) : QString();
}

QString LongTimeText(const QTime &time)
{
    return time.isValid() ? QLocale().toString(time, LongTimeFormat()) : QString();
}

QString ShortTimeText(const QTime &time)
{
    return time.isValid() ? QLocale().toString(time, ShortTimeFormat()) : QString();
}

// Date, then the time of day when there is one.
QString DateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    QString text = DateText(value.date());
    if (value.time() != QTime(0, 0))
        text += u' ' + LongTimeText(value.time());
    return text;
}

// A date, a time of day, or both separated by a space.
QDateTime ReadDateTime(const QString &text)
{
    const QString t = text.trimmed();
    try {
        const qsizetype space = t.indexOf(u' ');
        if (space >= 0)
            return QDateTime(ParseDate(t.left(space)), ParseTime(t.mid(space + 1).trimmed()));
        if (t.contains(LocaleTimeSeparator()) && !t.contains(LocaleDateSeparator()))
            return QDateTime(QDate(1899, 12, 30), ParseTime(t));
        return QDateTime(ParseDate(t), QTime(0, 0));
    } catch (const Exception &) {
        RaiseConvert("'%s' is not a valid date and time", text);
    }
}

// Delphi's Trim: spaces and control characters off both ends.
QString TrimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= u' ')
        ++b;
    while (e > b && text.at(e - 1).unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

// Character by character, so the text keeps its length and the cursor its place.
QString InCase(QString text, bool upper)
{
    for (QChar &c : text)
        c = upper ? c.toUpper() : c.toLower();
    return text;
}

// Puts the letters of the text into one case. The line edit applies it to every change of
// the text, typed, pasted or written.
class TCaseValidator final : public QValidator {
public:
    TCaseValidator(bool upper, QObject *parent) : QValidator(parent), m_upper(upper) {}
    State validate(QString &input, int &) const override
    {
        input = InCase(input, m_upper);
        return Acceptable;
    }

private:
    bool m_upper;
};

// Takes away the click whose press moved the focus out of a field that then refused it: the
// press reaches its target only after the field's check, and a button under it would run its
// own check and show the same box again. As with a click a modal box interrupts, the press and
// its release go nowhere. Gone after the release, at the next press, or when no press follows
// before the event loop runs again.
class TClickSwallower : public QObject {
public:
    static void Start()
    {
        auto *s = new TClickSwallower;
        qApp->installEventFilter(s);
        QPointer<TClickSwallower> guard(s);
        QTimer::singleShot(0, qApp, [guard] {
            if (guard && !guard->m_pressed)
                guard->deleteLater();
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_done)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_pressed)
                return Finish(false);
            m_pressed = true;
            // Already let go: nothing more belongs to this click.
            if (QGuiApplication::mouseButtons() == Qt::NoButton)
                return Finish(true);
            return true;
        case QEvent::MouseButtonRelease: return Finish(m_pressed);
        default: return false;
        }
    }

private:
    bool Finish(bool eat)
    {
        m_done = true;
        deleteLater();
        return eat;
    }

    bool m_pressed = false;
    bool m_done = false;
};

} // namespace

TKvEdit::TKvEdit(QWidget *parent) : QLineEdit(parent), TKvLabelled(this)
{
    connect(this, &QLineEdit::textChanged, this, [this] { m_validated = false; });
    InitLabelled();
}

TKvEdit::~TKvEdit() = default;

void TKvEdit::SetAlignment(TKvAlignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    update();
}

void TKvEdit::SetDataType(TKvDataType dataType)
{
    if (m_dataType == dataType)
        return;
    m_dataType = dataType;
    const bool numeric = dataType == dtCurrency || dataType == dtFloat || dataType == dtInteger;
    m_alignment = numeric ? taRightJustify : taLeftJustify;
    update();
}

void TKvEdit::SetDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    update();
}

void TKvEdit::SetStrZero(int width)
{
    m_strZero = qBound(0, width, 255);
}

void TKvEdit::SetCharCase(TKvCharCase charCase)
{
    if (m_charCase == charCase)
        return;
    m_charCase = charCase;
    const QValidator *old = validator();
    setValidator(charCase == ecNormal ? nullptr : new TCaseValidator(charCase == ecUpperCase, this));
    delete old;
    if (charCase != ecNormal) {
        const QString converted = InCase(text(), charCase == ecUpperCase);
        if (converted != text())
            setText(converted);
    }
}

// ---- typed access

void TKvEdit::WriteText(const QString &value)
{
    setText(value);
    m_validated = false;
}

void TKvEdit::SetAsString(const QString &value)
{
    WriteText(value);
}

double TKvEdit::AsCurrency() const
{
    return text().isEmpty() ? 0.0 : RoundCurrency(ReadFloat(text()));
}

void TKvEdit::SetAsCurrency(double value)
{
    WriteText(FloatText(RoundCurrency(value)));
}

QDate TKvEdit::AsDate() const
{
    return text().isEmpty() ? QDate() : ParseDate(text());
}

void TKvEdit::SetAsDate(const QDate &value)
{
    WriteText(DateText(value));
}

QDateTime TKvEdit::AsDateTime() const
{
    return text().isEmpty() ? QDateTime() : ReadDateTime(text());
}

void TKvEdit::SetAsDateTime(const QDateTime &value)
{
    WriteText(DateTimeText(value));
}

double TKvEdit::AsFloat() const
{
    return text().isEmpty() ? 0.0 : ReadFloat(text());
}

void TKvEdit::SetAsFloat(double value)
{
    WriteText(FloatText(value));
}

int TKvEdit::AsInteger() const
{
    if (text().isEmpty())
        return 0;
    const std::optional<int> v = Regional::ParseInt(text());
    if (!v)
        RaiseConvert("'%s' is not a valid integer value", text());
    return *v;
}

void TKvEdit::SetAsInteger(int value)
{
    WriteText(QString::number(value));
}

QTime TKvEdit::AsTime() const
{
    return text().isEmpty() ? QTime() : ParseTime(text());
}

void TKvEdit::SetAsTime(const QTime &value)
{
    WriteText(LongTimeText(value));
}

QTime TKvEdit::AsShortTime() const
{
    const QTime t = AsTime();
    return t.isValid() ? QTime(t.hour(), t.minute()) : t;
}

void TKvEdit::SetAsShortTime(const QTime &value)
{
    WriteText(ShortTimeText(value));
}

int TKvEdit::AsTimeZone() const
{
    return ParseTimeZone(text());
}

void TKvEdit::SetAsTimeZone(int minutes)
{
    WriteText(TimeZoneToText(minutes));
}

QString TKvEdit::DisplayText() const
{
    const QString raw = text();
    if (raw.isEmpty())
        return raw;
    try {
        if (!m_displayFormat.isEmpty() && m_dataType != dtString) {
            const QLocale l;
            switch (m_dataType) {
            // Rounded on the four exact decimals, as the grid and the command line do: through
            // the double 0,015 would show as 0,01.
            case dtCurrency: return KvFormatAmount(m_displayFormat, KvAmountOf(AsCurrency()));
            case dtFloat: return FormatNumber(m_displayFormat, AsFloat());
            case dtInteger: return FormatNumber(m_displayFormat, AsInteger());
            case dtDate: return l.toString(AsDate(), m_displayFormat);
            case dtDateTime: return l.toString(AsDateTime(), m_displayFormat);
            case dtTime:
            case dtShortTime: return l.toString(AsTime(), m_displayFormat);
            case dtTimeZone: return FormatTimeZone(m_displayFormat, AsTimeZone());
            case dtString: break;
            }
        }
        switch (m_dataType) {
        case dtCurrency: return FloatText(AsCurrency());
        case dtFloat: return FloatText(AsFloat());
        case dtInteger: return QString::number(AsInteger());
        case dtDate: return DateText(AsDate());
        case dtDateTime: return DateTimeText(AsDateTime());
        case dtTime: return LongTimeText(AsTime());
        case dtShortTime: return ShortTimeText(AsTime());
        case dtTimeZone: return TimeZoneToText(AsTimeZone());
        case dtString: break;
        }
    } catch (const std::exception &) {
    }
    return raw;
}

// ---- validation

void TKvEdit::FormatText(bool raise)
{
    if (text().isEmpty())
        return;
    try {
        QString canonical;
        switch (m_dataType) {
        case dtCurrency: canonical = FloatText(AsCurrency()); break;
        case dtDate: canonical = DateText(AsDate()); break;
        case dtDateTime: canonical = DateTimeText(AsDateTime()); break;
        case dtFloat: canonical = FloatText(AsFloat()); break;
        case dtInteger: canonical = QString::number(AsInteger()); break;
        case dtString: return;
        case dtTime: canonical = LongTimeText(AsTime()); break;
        case dtShortTime: canonical = ShortTimeText(AsTime()); break;
        case dtTimeZone: canonical = TimeZoneToText(AsTimeZone()); break;
        }
        if (canonical != text())
            setText(canonical);
    } catch (const Exception &) {
        if (raise)
            throw;
    }
}

void TKvEdit::Validate()
{
    if (m_validated)
        return;
    if (m_trimText) {
        const QString trimmed = TrimBlanks(text());
        if (trimmed != text())
            setText(trimmed);
    }
    if (m_strZero > 0 && IsDigits(text()))
        setText(PadZero(text(), m_strZero));
    try {
        if (m_required && text().isEmpty()) {
            if (LabelCaption().isEmpty())
                RaiseError(QStringLiteral("O campo não pode ficar em branco"));
            RaiseErrorFmt(QStringLiteral("O campo '%s' não pode ficar em branco"), {LabelCaption()});
        }
        FormatText(true);
        if (m_onValidate)
            m_onValidate(this);
    } catch (...) {
        TakeFocusBack();
        throw;
    }
    m_validated = true;
}

void TKvEdit::TakeFocusBack()
{
    if (!isEnabled() || !isVisible() || focusPolicy() == Qt::NoFocus)
        return;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (m_autoSelect)
        selectAll();
}

bool TKvEdit::IsValidChar(QChar c) const
{
    if (c.unicode() < 32)
        return true;
    if (m_dataType != dtString && c.unicode() > 255)
        return false;
    const bool digit = IsAsciiDigit(c);
    const bool sign = c == u'+' || c == u'-';
    switch (m_dataType) {
    case dtCurrency:
    case dtFloat: return digit || sign || c == DecimalSeparator();
    case dtDate: return digit || c == LocaleDateSeparator();
    case dtDateTime: return digit || c == LocaleDateSeparator() || c == LocaleTimeSeparator();
    case dtInteger: return digit || sign;
    case dtString: return m_validChars.isEmpty() || m_validChars.contains(c);
    case dtTime:
    case dtShortTime: return digit || c == LocaleTimeSeparator();
    case dtTimeZone: return digit || sign || c == LocaleTimeSeparator();
    }
    return false;
}

// ---- events

void TKvEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter and Return are commands for the dialog, not characters.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        for (QChar c : event->text()) {
            // Delete comes with character 127; it edits, it does not insert.
            if (c.unicode() != 127 && !AcceptChar(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TKvEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_entered) {
        m_entered = true;
        if (m_autoSelect && event->reason() != Qt::MouseFocusReason)
            selectAll();
        UpdateColor();
    }
    update();
}

void TKvEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Another window or a popup taking over, or a wait window disabling this one, does not
    // leave the field.
    if (!m_entered || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || TKvWindowList::Switching()) {
        update();
        return;
    }
    m_entered = false;
    // The field or its window going away is no exit the user made.
    if (!isVisible() || !window()->isVisible()) {
        UpdateColor();
        update();
        return;
    }
    DoExit(reason);
}

void TKvEdit::DoExit(Qt::FocusReason reason)
{
    try {
        if (m_onExit)
            m_onExit(this);
        if (m_validateOnExit)
            Validate();
        else
            FormatText(false);
    } catch (...) {
        UpdateColor();
        update();
        KvReportError(std::current_exception());
        // The click that left the field is not delivered: it would act past a field that was
        // refused (a button's own check would show the same box a second time).
        if (reason == Qt::MouseFocusReason)
            TClickSwallower::Start();
        return;
    }
    UpdateColor();
    update();
}

void TKvEdit::paintEvent(QPaintEvent *event)
{
    if (m_entered) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    // The same text rectangle QLineEdit uses: contents, text margins, 2 and 1 pixel margins.
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);

    QString shown = DisplayText();
    if (echoMode() == QLineEdit::Password || echoMode() == QLineEdit::PasswordEchoOnEdit) {
        const QChar mask(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &panel, this));
        shown = QString(shown.size(), mask);
    } else if (echoMode() == QLineEdit::NoEcho) {
        shown.clear();
    }

    const QFontMetrics fm(font());
    const QRect line(r.x(), r.y() + (r.height() - fm.height() + 1) / 2, r.width(), fm.height());
    int align = Qt::AlignLeft;
    if (m_alignment == taRightJustify)
        align = Qt::AlignRight;
    else if (m_alignment == taCenter)
        align = Qt::AlignHCenter;

    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setClipRect(r);
    p.drawText(line, align | Qt::AlignTop | Qt::TextSingleLine, shown);
}
