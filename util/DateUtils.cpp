/*
 * Parses and formats dates, times, durations and time-zone offsets using the current QLocale's
 * separators and field order, raising EConvertError on bad input. ParseDate and ParseTime first
 * try a bare-digit form whose length picks the fields, then fall back to reading with the locale
 * separator. ParseDuration backs ParseTimeZone, and DurationToText backs TimeZoneToText. Two-digit
 * years pass through WindowYear, whose window lives in a process-wide atomic, so
 * SetTwoDigitYearCenturyWindow affects every later parse on any thread.
 */
#include "util/DateUtils.h"

#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QLocale>
#include <QStringList>
#include <atomic>
#include <limits>
#include <optional>

namespace {

std::atomic<int> g_twoDigitYearWindow{50};

[[noreturn]] void RaiseConvert(const char *pattern, const QString &text)
{
    throw EConvertError(FormatPattern(QString::fromUtf8(pattern), {text}));
}

// First character of a Qt date/time format, outside quoted text, that is neither a letter nor a
// space: the separator between the fields.
QChar SeparatorOf(const QString &format, QChar fallback)
{
    // A quote toggles quoting, so text between quotes is skipped. For example, 'dd/MM/yyyy' gives
    // '/' and 'HH:mm' gives ':'.
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// A whole number as typed: leading blanks, an optional sign, ASCII digits, nothing after.
std::optional<int> ToInt(QStringView s)
{
    // Blank, empty or sign-only text has no digits and fails.
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        negative = s.at(i++) == u'-';
    if (i >= s.size())
        return std::nullopt;
    // Accumulates in qint64 and stops once past INT_MAX + 1, so any number of digits fails without
    // overflow. The +1 lets '-2147483648' through, and the final range check rejects
    // '+2147483648'.
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        if (!IsAsciiDigit(s.at(i)))
            return std::nullopt;
        v = v * 10 + (s.at(i).unicode() - u'0');
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(v);
}

// Puts a year into the hundred years starting `window` years before currentYear. With window 50 in
// 2024 the base is 1974: 25 becomes 1925, below 1974, so 2025, while 80 becomes 1980 and stays. A
// window of 0 or less only adds the base's century.
int WindowYear(int year, int currentYear)
{
    const int window = TwoDigitYearCenturyWindow();
    const int base = currentYear - window;
    year += base / 100 * 100;
    if (window > 0 && year < base)
        year += 100;
    return year;
}

// Reads up to nine ASCII digits after optional blanks; `digits` tells how many there were.
bool ScanNumber(QStringView s, qsizetype &pos, int &value, int &digits)
{
    while (pos < s.size() && s.at(pos) == u' ')
        ++pos;
    value = 0;
    digits = 0;
    // Capped at nine digits so the int cannot overflow; a longer run leaves its tenth digit
    // unread, and the callers here then reject the text.
    while (pos < s.size() && IsAsciiDigit(s.at(pos)) && digits < 9) {
        value = value * 10 + (s.at(pos).unicode() - u'0');
        ++digits;
        ++pos;
    }
    return digits > 0;
}

bool ScanChar(QStringView s, qsizetype &pos, QChar c)
{
    while (pos < s.size() && s.at(pos) == u' ')
        ++pos;
    if (pos < s.size() && s.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

enum class DateOrder { DMY, MDY, YMD };

DateOrder OrderOf(const QString &format)
{
    qsizetype d = -1, m = -1, y = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'd' && d < 0)
            d = i;
        else if (c == u'M' && m < 0)
            m = i;
        else if (c == u'y' && y < 0)
            y = i;
    }
    // Year-first applies only when 'y' comes before every day and month letter present; otherwise
    // month before day gives MDY, and everything else, including a format without these letters,
    // is DMY.
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return DateOrder::YMD;
    if (m >= 0 && d >= 0 && m < d)
        return DateOrder::MDY;
    return DateOrder::DMY;
}

// The lenient reading of the locale's short date: day, month and year numbers in the format's
// order, joined by the date separator; the year may be omitted (current year).
std::optional<QDate> LocaleDate(const QString &text, const QDate &today)
{
    const QChar sep = LocaleDateSeparator();
    const DateOrder order = OrderOf(LocaleShortDateFormat());
    const QStringView s(text);
    qsizetype pos = 0;
    int n1, n2, n3, l1, l2, l3;
    if (!ScanNumber(s, pos, n1, l1) || !ScanChar(s, pos, sep) || !ScanNumber(s, pos, n2, l2))
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    // The third number is optional. With only two numbers the year is today's, and the fields are
    // day-month for DMY and month-day for both MDY and YMD.
    if (ScanChar(s, pos, sep) && ScanNumber(s, pos, n3, l3)) {
        int yearDigits = 0;
        switch (order) {
        case DateOrder::DMY:
            d = n1;
            m = n2;
            y = n3;
            yearDigits = l3;
            break;
        case DateOrder::MDY:
            m = n1;
            d = n2;
            y = n3;
            yearDigits = l3;
            break;
        case DateOrder::YMD:
            y = n1;
            m = n2;
            d = n3;
            yearDigits = l1;
            break;
        }
        // Only a year typed with one or two digits is windowed; '0024' typed with four digits
        // stays year 24.
        if (yearDigits <= 2)
            y = WindowYear(y, today.year());
        // One trailing separator after the year is tolerated.
        ScanChar(s, pos, sep);
    } else {
        y = today.year();
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    while (pos < s.size() && s.at(pos) == u' ')
        ++pos;
    if (pos != s.size())
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid() || y < 1)
        return std::nullopt;
    return date;
}

QString TwoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

} // namespace

QChar LocaleDateSeparator()
{
    return SeparatorOf(LocaleShortDateFormat(), u'/');
}

QChar LocaleTimeSeparator()
{
    return SeparatorOf(QLocale().timeFormat(QLocale::ShortFormat), u':');
}

QString LocaleShortDateFormat()
{
    // Dates are typed and read back as numbers; a locale whose short form spells the month
    // (the C locale's "d MMM yyyy") would write text that no date field can read again.
    // Such a locale gets the Brazilian form instead.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    return format.contains(QStringLiteral("MMM")) ? QStringLiteral("dd/MM/yyyy") : format;
}

int TwoDigitYearCenturyWindow()
{
    return g_twoDigitYearWindow.load();
}

void SetTwoDigitYearCenturyWindow(int window)
{
    g_twoDigitYearWindow.store(window);
}

QString DateToSqlText(bool quoted, const QDate &date)
{
    // An invalid date gives empty text, which becomes '' when quoted.
    QString text;
    if (date.isValid()) {
        text = QStringLiteral("%1-%2-%3")
                   .arg(date.year(), 4, 10, QChar(u'0'))
                   .arg(date.month(), 2, 10, QChar(u'0'))
                   .arg(date.day(), 2, 10, QChar(u'0'));
    }
    return quoted ? u'\'' + text + u'\'' : text;
}

QString DateToSqlText(bool quoted, const QDateTime &dateTime)
{
    return DateToSqlText(quoted, dateTime.date());
}

QDate ParseDate(const QString &text)
{
    return ParseDate(text, QDate::currentDate());
}

QDate ParseDate(const QString &text, const QDate &today)
{
    const qsizetype len = text.size();
    // Bare digits are read as D, DD, DDMM, DDMMYY or DDMMYYYY, with month and year missing from
    // the text taken from today. The year test is on the value, not the digit count, so '05030024'
    // is windowed too: 5 March 2024 with the default window in 2024.
    if (text == DigitsOnly(text) && (len == 1 || len == 2 || len == 4 || len == 6 || len == 8)) {
        int year = today.year();
        int month = today.month();
        const int day = text.left(2).toInt();
        if (len >= 4)
            month = text.mid(2, 2).toInt();
        if (len == 6 || len == 8)
            year = text.mid(4).toInt();
        if (year < 100)
            year = WindowYear(year, today.year());
        const QDate date(year, month, day);
        if (!date.isValid() || year < 1)
            throw EConvertError(QStringLiteral("Invalid argument to date encode"));
        return date;
    }
    const std::optional<QDate> date = LocaleDate(text, today);
    if (!date)
        RaiseConvert("'%s' is not a valid date", text);
    return *date;
}

QTime ParseTime(const QString &text)
{
    QString h, m, s;
    // With any non-digit present, the text is cut at the locale time separator into hours, minutes
    // and seconds, and 'h:m' gets 0 seconds. Bare digits are read as H, HH, HHMM or HHMMSS. Any
    // other length, empty text included, leaves the fields empty, so ToInt fails and the text is
    // rejected.
    if (text != DigitsOnly(text)) {
        QString rest = text;
        const QChar sep = LocaleTimeSeparator();
        CutTokenChar(rest, h, sep);
        CutTokenChar(rest, m, sep);
        CutTokenChar(rest, s, sep);
        if (!h.isEmpty() && !m.isEmpty() && s.isEmpty())
            s = QStringLiteral("0");
    } else if (text.size() == 1 || text.size() == 2) {
        h = text;
        m = s = QStringLiteral("0");
    } else if (text.size() == 4) {
        h = text.left(2);
        m = text.mid(2, 2);
        s = QStringLiteral("0");
    } else if (text.size() == 6) {
        h = text.left(2);
        m = text.mid(2, 2);
        s = text.mid(4, 2);
    }
    const std::optional<int> hours = ToInt(h), minutes = ToInt(m), seconds = ToInt(s);
    if (!hours || !minutes || !seconds || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59 || *seconds < 0
        || *seconds > 59)
        RaiseConvert("'%s' is not a valid time", text);
    return QTime(*hours, *minutes, *seconds);
}

int ParseDuration(const QString &text)
{
    qsizetype first = 0, last = text.size();
    // Trims every character up to and including the space from both ends, control characters too,
    // before looking for the sign.
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    QString rest = text.mid(first, last - first);
    const bool negative = rest.startsWith(u'-');
    if (negative)
        rest.remove(0, 1);

    QString h, m;
    if (rest != DigitsOnly(rest)) {
        const QChar sep = LocaleTimeSeparator();
        CutTokenChar(rest, h, sep);
        CutTokenChar(rest, m, sep);
    } else if (rest.size() == 1 || rest.size() == 2) {
        h = rest;
        m = QStringLiteral("0");
    } else if (rest.size() >= 4) {
        h = rest.left(rest.size() - 2);
        m = rest.right(2);
    }
    const std::optional<int> hours = ToInt(h), minutes = ToInt(m);
    if (!hours || !minutes)
        RaiseConvert("'%s' não é um tempo válido.", text);
    // Summed wide: a huge hour count must fail rather than wrap around.
    const qint64 total = qint64(*hours) * 60 + *minutes;
    // The bound is symmetric so that negating total for a leading '-' always fits in an int.
    if (total > std::numeric_limits<int>::max() || total < -qint64(std::numeric_limits<int>::max()))
        RaiseConvert("'%s' não é um tempo válido.", text);
    return negative ? int(-total) : int(total);
}

QString DurationToText(int minutes)
{
    // Works on the 64-bit absolute value so that INT_MIN does not overflow. Hours take at least
    // two digits and may exceed 99; with ':' as separator, -75 gives '-01:15'.
    const qint64 abs = qAbs(qint64(minutes));
    const QString text = TwoDigits(abs / 60) + LocaleTimeSeparator() + TwoDigits(abs % 60);
    return minutes < 0 ? u'-' + text : text;
}

int ParseTimeZone(const QString &text)
{
    try {
        // An explicit sign is stripped before ParseDuration and applied afterwards; any parse
        // error is raised again with the time-zone message and the original text.
        if (text.startsWith(u'+') || text.startsWith(u'-')) {
            const int minutes = ParseDuration(text.mid(1));
            return text.startsWith(u'-') ? -minutes : minutes;
        }
        return ParseDuration(text);
    } catch (const Exception &) {
        RaiseConvert("'%s' não é um fuso horário válido.", text);
    }
}

QString TimeZoneToText(int minutes)
{
    const QString text = DurationToText(minutes);
    // Zero and positive offsets get '+'; negative ones already carry '-' from DurationToText.
    return minutes < 0 ? text : u'+' + text;
}

QString FormatTimeZone(const QString &timePattern, int minutes)
{
    const qint64 abs = qAbs(qint64(minutes));
    // Only the offset modulo one day is shown, because a QTime cannot pass 23:59: 1500 minutes
    // shows as 01:00. Zero gets '+'.
    const QTime time = QTime(0, 0).addSecs(int(abs % 1440) * 60);
    return (minutes < 0 ? u'-' : u'+') + QLocale().toString(time, timePattern);
}

QDateTime DropSeconds(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return dateTime;
    QDateTime out = dateTime;
    const QTime t = dateTime.time();
    // QTime(h, m) zeroes both seconds and milliseconds; the date of the copy is kept.
    out.setTime(QTime(t.hour(), t.minute()));
    return out;
}
