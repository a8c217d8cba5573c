/*
 * Converts numbers and date-times to and from text in forms that depend only on the decimal point,
 * separators and QLocale passed in. Floats go through TDecimal, a 15-digit decimal form from
 * ToDecimal that FloatToText, TruncateDecimals and FixedText share, so printing and truncation see
 * the same digits. Date-time patterns start as the locale's own: Tokenize splits them into field
 * and literal tokens, Rebuild filters and re-separates them, and Join turns them back into pattern
 * text. Loose relaxes them for reading, and ParseDateTime tries several pattern combinations in
 * turn.
 */
#include "platform/RegionalText.h"

#include <QList>

#include <cmath>
#include <limits>

namespace Regional {

namespace {

// A number as sign, significant digits (no trailing zeros) and the decimal exponent of the first
// digit, rounded to 15 significant digits.
struct TDecimal {
    bool negative = false;
    QString digits; // empty for zero
    int exponent = 0;
};

TDecimal ToDecimal(double value)
{
    TDecimal d;
    if (value == 0.0)
        return d;
    d.negative = value < 0;
    const QString s = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±xx
    const qsizetype e = s.indexOf(u'e');
    // Example: 123.45 prints as "1.23450000000000e+02", so digits becomes "12345" once the point
    // is removed and the zeros are chopped, and the exponent becomes 2.
    d.digits = s.left(e).remove(u'.');
    d.exponent = s.mid(e + 1).toInt();
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    return d;
}

// Plain decimal text of a TDecimal, with '.' as the decimal point.
QString FixedText(const TDecimal &d)
{
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString intPart;
    QString fracPart;
    if (d.exponent < 0) {
        intPart = QStringLiteral("0");
        // The first digit sits -exponent places after the point, so -exponent - 1 zeros come
        // first: digits "15" with exponent -3 give "0.0015".
        fracPart = QString(-d.exponent - 1, u'0') + d.digits;
    } else if (d.exponent + 1 >= d.digits.size()) {
        // All digits are integer digits, padded with zeros up to exponent + 1 of them: "12" with
        // exponent 4 gives "12000".
        intPart = d.digits + QString(d.exponent + 1 - d.digits.size(), u'0');
    } else {
        intPart = d.digits.left(d.exponent + 1);
        fracPart = d.digits.mid(d.exponent + 1);
    }
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += intPart;
    if (!fracPart.isEmpty())
        out += u'.' + fracPart;
    return out;
}

bool IsFieldLetter(QChar c)
{
    return QStringLiteral("dMyhHmszaApPt").contains(c);
}

struct TToken {
    bool field = false;
    QString text;
};

// Splits a QLocale pattern into fields (runs of one letter; AP/ap as one) and literals.
QList<TToken> Tokenize(const QString &pattern)
{
    QList<TToken> out;
    const auto literal = [&out](const QString &s) {
        // Consecutive literal pieces, quoted or not, merge into one token.
        if (!out.isEmpty() && !out.last().field)
            out.last().text += s;
        else
            out.append({false, s});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        // Quoted text is a literal. Inside it, a doubled quote stands for one quote, and a missing
        // closing quote runs the literal to the end of the pattern.
        if (c == u'\'') {
            qsizetype j = i + 1;
            QString lit;
            while (j < pattern.size()) {
                if (pattern.at(j) == u'\'') {
                    if (j + 1 < pattern.size() && pattern.at(j + 1) == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += pattern.at(j++);
            }
            literal(lit);
            i = j + 1;
        } else if (IsFieldLetter(c)) {
            qsizetype j = i;
            // An a or A takes at most one following p or P, so "AP" and "ap" are one field. Every
            // other letter takes its whole run, so "yyyy" is one token.
            if (c.toLower() == u'a') {
                ++j;
                if (j < pattern.size() && pattern.at(j).toLower() == u'p')
                    ++j;
            } else {
                while (j < pattern.size() && pattern.at(j) == c)
                    ++j;
            }
            out.append({true, pattern.mid(i, j - i)});
            i = j;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return out;
}

QString QuoteLiteral(const QString &s)
{
    bool plain = true;
    for (QChar c : s)
        plain = plain && !c.isLetter() && c != u'\'';
    if (plain)
        return s;
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

QString Join(const QList<TToken> &tokens)
{
    QString out;
    for (const TToken &t : tokens)
        out += t.field ? t.text : QuoteLiteral(t.text);
    return out;
}

bool IsAmPm(const TToken &t)
{
    return t.field && t.text.at(0).toLower() == u'a';
}

// Keeps the fields accepted by keep(); the literals between kept fields are the locale's, or
// the given separator (a blank next to an AM/PM field). Leading and trailing literals go when
// a separator is given.
template <typename Keep>
QList<TToken> Rebuild(const QList<TToken> &tokens, Keep keep, QChar separator)
{
    QList<TToken> fields;
    QList<QString> before; // literal before each kept field
    QString pending;
    QString lead;
    for (const TToken &t : tokens) {
        if (!t.field) {
            pending += t.text;
            continue;
        }
        if (!keep(t)) {
            // A dropped field takes its blank separator with it.
            if (pending.trimmed().isEmpty())
                pending.clear();
            continue;
        }
        before.append(pending);
        fields.append(t);
        pending.clear();
    }
    QList<TToken> out;
    // Without a separator, the locale's literals stay, except a blank one before the first field.
    // With a separator, the first field gets no prefix, and each later field gets the separator,
    // or a blank next to an AM/PM field: "h:mm:ss AP" with '.' becomes "h.mm.ss AP".
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString lit = before.at(i);
        if (separator.isNull()) {
            if (i == 0)
                lit = lit.trimmed().isEmpty() ? QString() : lit;
        } else if (i == 0) {
            lit.clear();
        } else if (IsAmPm(fields.at(i)) || IsAmPm(fields.at(i - 1))) {
            lit = QStringLiteral(" ");
        } else {
            lit = QString(separator);
        }
        if (!lit.isEmpty())
            out.append({false, lit});
        out.append(fields.at(i));
    }
    // The trailing literal survives only without a separator, and only when it is not blank.
    if (separator.isNull() && !pending.trimmed().isEmpty())
        out.append({false, pending});
    return out;
}

// Pattern for reading: one-letter numeric fields accept one or two digits.
QString Loose(const QString &pattern, bool withSeconds)
{
    QList<TToken> out;
    for (TToken t : Tokenize(pattern)) {
        if (t.field) {
            const QChar c = t.text.at(0);
            if (c == u's' && !withSeconds) {
                // Dropping the seconds also drops the literal just before them: "H:mm:ss" becomes
                // "H:m".
                if (!out.isEmpty() && !out.last().field)
                    out.removeLast();
                continue;
            }
            // A one-letter numeric field reads one or two digits, so "dd" becomes "d"; longer runs
            // such as "MMM" or "yyyy" stay.
            if ((c == u'd' || c == u'M' || c == u'h' || c == u'H' || c == u'm' || c == u's') && t.text.size() <= 2)
                t.text = c;
        }
        out.append(t);
    }
    return Join(out);
}

} // namespace

std::optional<int> ParseInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    // Empty text, or blanks and a sign with nothing after them, give no value; blanks after the
    // digits are refused by the digit loop.
    if (i >= text.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
        // The bound is one past the int maximum so that "-2147483648" gets through; a positive
        // value that large is refused once the sign is applied.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

QString FloatToText(double value, QChar decimalPoint)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const TDecimal d = ToDecimal(value);
    QString out;
    // Scientific form from exponent -6 down and from 15 up: 0.000001234 has digits "1234" and
    // exponent -6, and becomes "1.234E-6".
    if (!d.digits.isEmpty() && (d.exponent < -5 || d.exponent >= 15)) {
        out = d.negative ? QStringLiteral("-") : QString();
        out += d.digits.left(1);
        if (d.digits.size() > 1)
            out += u'.' + d.digits.mid(1);
        out += u'E' + QString::number(d.exponent);
    } else {
        out = FixedText(d);
    }
    out.replace(u'.', decimalPoint);
    return out;
}

std::optional<double> ParseFloat(const QString &text, QChar decimalPoint)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (decimalPoint != u'.') {
        // With another decimal character, any '.' is refused, so "1.234,5" fails instead of being
        // misread.
        if (t.contains(u'.'))
            return std::nullopt;
        t.replace(decimalPoint, u'.');
    }
    for (QChar c : t) {
        // Only digits, points, signs and exponent letters pass, which keeps out words such as
        // "inf" and "nan".
        if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double TruncateDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    TDecimal d = ToDecimal(value);
    if (decimals < 0)
        decimals = 0;
    // Digits after the point: digits.size() - 1 - exponent.
    const qsizetype keep = qsizetype(d.exponent) + 1 + decimals;
    if (keep <= 0)
        return d.negative ? -0.0 : 0.0;
    if (keep < d.digits.size())
        d.digits.truncate(keep);
    return FixedText(d).toDouble();
}

double RoundCurrency(double value)
{
    // std::round takes halfway scaled values away from zero, so a scaled -2.5 becomes -3.
    return std::round(value * 10000.0) / 10000.0;
}

QString CurrencyToText(double value, QChar decimalPoint)
{
    QString s = QString::number(RoundCurrency(value), 'f', 4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // A small negative value that rounds to zero prints as "-0.0000", which the chops reduce to
    // "-0"; it is shown as "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(u'.', decimalPoint);
    return s;
}

TDateTimeFormat DateTimeFormat(const QLocale &locale, QChar dateSeparator, QChar timeSeparator)
{
    // Only fields starting with d, M or y are kept, and the year is then forced to four letters.
    QList<TToken> date = Rebuild(
        Tokenize(locale.dateFormat(QLocale::ShortFormat)),
        [](const TToken &t) { return QStringLiteral("dMy").contains(t.text.at(0)); }, dateSeparator);
    for (TToken &t : date) {
        if (t.field && t.text.at(0) == u'y')
            t.text = QStringLiteral("yyyy");
    }
    const QList<TToken> time = Rebuild(
        Tokenize(locale.timeFormat(QLocale::LongFormat)), [](const TToken &t) { return t.text.at(0) != u't'; },
        timeSeparator);
    return {Join(date), Join(time).trimmed()};
}

QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

QString DateTimeToText(const QDateTime &value, const TDateTimeFormat &format, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    QString out = locale.toString(value.date(), format.date);
    const QTime t = value.time();
    // Milliseconds are not checked, so a time holding only milliseconds prints as the date alone.
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        out += u' ' + locale.toString(t, format.time);
    return out;
}

std::optional<QDateTime> ParseDateTime(const QString &text, const TDateTimeFormat &format, const QLocale &locale)
{
    // simplified() collapses inner runs of blanks to one, matching the single blank the combined
    // pattern puts between date and time.
    const QString t = text.simplified();
    if (t.isEmpty())
        return std::nullopt;
    const QString date = Loose(format.date, true);
    const QString times[] = {Loose(format.time, true), Loose(format.time, false)};
    // The order matters: date and time with seconds, then without seconds, then the date alone at
    // midnight, then the time alone on ZeroDate().
    for (const QString &time : times) {
        const QDateTime v = locale.toDateTime(t, date + u' ' + time);
        if (v.isValid())
            return v;
    }
    const QDate d = locale.toDate(t, date);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    for (const QString &time : times) {
        const QTime tm = locale.toTime(t, time);
        if (tm.isValid())
            return QDateTime(ZeroDate(), tm);
    }
    return std::nullopt;
}

} // namespace Regional
