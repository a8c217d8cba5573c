/*
 * Renders a double through a picture pattern of up to three ';'-separated sections. FormatNumber
 * picks the section by the value's sign and by whether it rounds to zero. Analyze counts that
 * section's placeholders into a Layout, and RoundedDigits rounds the value at the layout's maximum
 * decimals. Render then walks the section again, placing the digits, the locale's separators and
 * the literal text. TQuoteScan is used in every pass over a pattern, so quoted text is never read
 * as placeholders, points or separators.
 */
#include "util/DisplayFormats.h"

#include <QLocale>
#include <cmath>

// Built on first call and shared by reference. "#,##0" appears twice, so only indexes tell the
// formats apart.
const QStringList &DisplayFormats()
{
    static const QStringList formats = {
        QStringLiteral("#,##0.00"),     QStringLiteral("#,###.##"),  QStringLiteral("#,##0.00##"),
        QStringLiteral("#,##0.00# Kg"), QStringLiteral("#,##0.00%"), QStringLiteral("#,##0%"),
        QStringLiteral("#,##0.###"),    QStringLiteral("#,##0"),     QStringLiteral("0.000000"),
        QStringLiteral("#,##0.0"),      QStringLiteral("#,##0"),     QStringLiteral("#,##0 km/h"),
    };
    return formats;
}

namespace {

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

enum class TQuoted { No, Mark, Inside };

// Follows the quoted literal text of a pattern, character by character: a quote opens a
// literal that runs to the same quote.
class TQuoteScan {
public:
    // Returns Mark for the opening and closing quote so callers drop them, and Inside for
    // everything between. A quote of the other kind inside a literal counts as Inside text.
    TQuoted Next(QChar c)
    {
        if (!m_quote.isNull()) {
            if (c != m_quote)
                return TQuoted::Inside;
            m_quote = QChar();
            return TQuoted::Mark;
        }
        if (IsQuote(c)) {
            m_quote = c;
            return TQuoted::Mark;
        }
        return TQuoted::No;
    }

private:
    // Null outside a literal, otherwise the quote that opened it.
    QChar m_quote;
};

// Splits only on ';' outside quotes, keeping the quotes for Render. An empty pattern yields one
// empty section.
QStringList SplitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    TQuoteScan quotes;
    for (QChar c : pattern) {
        if (quotes.Next(c) == TQuoted::No && c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// minInt is how many integer digits are always shown, maxDec the decimals rounded to, and minDec
// the decimals kept even when they are trailing zeros.
struct Layout {
    int intPlaceholders = 0;
    int minInt = 0;
    int maxDec = 0;
    int minDec = 0;
    bool grouping = false;
    bool hasPlaceholders = false;
};

Layout Analyze(const QString &section)
{
    Layout l;
    int firstZero = -1;
    bool afterPoint = false;
    TQuoteScan quotes;
    for (QChar c : section) {
        if (quotes.Next(c) != TQuoted::No)
            continue;
        if (c == u'0' || c == u'#') {
            l.hasPlaceholders = true;
            if (afterPoint) {
                ++l.maxDec;
                // minDec follows the last '0': in "0.0#0#" it ends at 3 while maxDec ends at 4.
                if (c == u'0')
                    l.minDec = l.maxDec;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = l.intPlaceholders;
                ++l.intPlaceholders;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            l.grouping = true;
        }
    }
    // Every integer placeholder from the first '0' on is forced: "#,#00" has 4 placeholders with
    // its first zero at index 2, so minInt = 2.
    l.minInt = firstZero < 0 ? 0 : l.intPlaceholders - firstZero;
    return l;
}

struct Digits {
    QString intPart;  // no leading zeros; empty for zero
    QString fracPart; // exactly the requested number of decimals
    bool IsZero() const { return intPart.isEmpty() && fracPart.count(u'0') == fracPart.size(); }
};

// Decimal digits of |value| rounded half away from zero at `decimals` places, taken from its
// 17 significant digits so that binary noise (2.675 held as 2.67499...) is not rounded up.
Digits RoundedDigits(double value, int decimals)
{
    const QString e = QString::number(std::fabs(value), 'e', 16);
    const qsizetype ePos = e.indexOf(u'e');
    // d holds the 17 digits without the point, and point is how many of them stand before the
    // decimal point (exponent + 1).
    QString d = e.left(1) + e.mid(2, ePos - 2);
    int point = e.mid(ePos + 1).toInt() + 1;
    const int cut = point + decimals;
    // 0.0004 at 2 decimals gives point = -3, cut = -1, and all digits vanish. 0.006 gives cut = 0
    // and rounds up through the empty string to "1" with point -1, i.e. 0.01.
    if (cut < 0) {
        d.clear();
    } else if (cut < d.size()) {
        const bool up = d.at(cut).unicode() >= u'5';
        d.truncate(cut);
        if (up) {
            qsizetype i = d.size() - 1;
            // The carry passes over 9s; when every digit was 9 a leading 1 is added and the point
            // moves right, so 99.96 at 1 decimal becomes "1000" with point 3.
            while (i >= 0 && d.at(i) == u'9')
                d[i--] = u'0';
            if (i >= 0) {
                d[i] = QChar(d.at(i).unicode() + 1);
            } else {
                d.prepend(u'1');
                ++point;
            }
        }
    }
    Digits out;
    if (point <= 0) {
        out.fracPart = QString(-point, u'0') + d;
    } else {
        // Zeros fill in when the exponent reaches past the 17 digits, as for 1e20.
        out.intPart = d.left(point).leftJustified(point, u'0');
        out.fracPart = d.mid(point);
    }
    out.fracPart = out.fracPart.leftJustified(decimals, u'0', true);
    // For zero this leaves an empty intPart; Render pads it back to minInt.
    qsizetype lead = 0;
    while (lead < out.intPart.size() && out.intPart.at(lead) == u'0')
        ++lead;
    out.intPart.remove(0, lead);
    return out;
}

QString Render(const QString &section, const Layout &l, const Digits &digits)
{
    const QLocale locale;
    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();

    // With no forced integer digit, zero prints nothing before the point: "#.##" renders 0.5 as
    // ".5".
    const QString intText = digits.intPart.rightJustified(l.minInt, u'0');
    QString fracText = digits.fracPart;
    // "#,##0.00##" shows 1.5 as "1.50" and 1.2345 as "1.2345".
    while (fracText.size() > l.minDec && fracText.endsWith(u'0'))
        fracText.chop(1);

    QString out;
    const auto putIntDigit = [&](qsizetype j) {
        out += intText.at(j);
        const qsizetype after = intText.size() - 1 - j;
        if (l.grouping && after > 0 && after % 3 == 0)
            out += group;
    };
    bool intDone = false;
    // Digits beyond the placeholder count all go before the first placeholder: "#,##0" renders
    // 1234567 as "1,234,567".
    const auto putLeadingDigits = [&](qsizetype upTo) {
        for (qsizetype j = 0; j < upTo; ++j)
            putIntDigit(j);
        intDone = true;
    };
    int intSeen = 0;
    int fracSeen = 0;
    bool afterPoint = false;
    TQuoteScan quotes;
    for (QChar c : section) {
        const TQuoted quoted = quotes.Next(c);
        if (quoted == TQuoted::Inside) {
            out += c;
        } else if (quoted == TQuoted::Mark) {
            continue;
        } else if ((c == u'0' || c == u'#') && !afterPoint) {
            // Negative when placeholders outnumber digits; those leading placeholders print
            // nothing.
            const qsizetype extra = intText.size() - l.intPlaceholders;
            if (!intDone)
                putLeadingDigits(qMax<qsizetype>(extra, 0));
            const qsizetype j = extra + intSeen++;
            if (j >= 0)
                putIntDigit(j);
        } else if (c == u'0' || c == u'#') {
            if (!intDone)
                putLeadingDigits(intText.size());
            if (fracSeen < fracText.size())
                out += fracText.at(fracSeen);
            ++fracSeen;
        } else if (c == u'.') {
            // Only the first '.' is the decimal point; later ones are dropped.
            if (afterPoint)
                continue;
            if (!intDone)
                putLeadingDigits(intText.size());
            afterPoint = true;
            // "#,##0.##" shows 2.0 as "2", with no point.
            if (!fracText.isEmpty())
                out += point;
        } else if (c == u',') {
            continue;
        } else {
            // '%' is copied as is; the value is not scaled by 100.
            out += c;
        }
    }
    return out;
}

QString GeneralText(double value)
{
    // No grouping; only the point is localised.
    return QString::number(value, 'g', 15).replace(u'.', QLocale().decimalPoint());
}

} // namespace

QString FormatNumber(const QString &pattern, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const QStringList sections = SplitSections(pattern);
    const auto sectionAt = [&](int i) { return i < sections.size() ? sections.at(i) : QString(); };

    QString section = sectionAt(0);
    bool showSign = value < 0;
    // A non-empty negative section carries its own sign. Otherwise '-' is prefixed to the first
    // section's text at the end.
    if (value < 0 && !sectionAt(1).isEmpty()) {
        section = sectionAt(1);
        showSign = false;
    }
    // An empty pattern, or ";0" for a positive value, falls back to the general text.
    if (section.isEmpty())
        return GeneralText(value);

    Layout layout = Analyze(section);
    Digits digits = RoundedDigits(value, layout.maxDec);
    // Zero is judged after rounding: -0.004 under "0.00" is zero, so it shows no sign.
    if (digits.IsZero()) {
        showSign = false;
        if (!sectionAt(2).isEmpty()) {
            section = sectionAt(2);
            layout = Analyze(section);
            // The zero section is rounded from 0.0, with its own decimals.
            digits = RoundedDigits(0.0, layout.maxDec);
        } else if (value < 0 && section != sectionAt(0)) {
            // A negative value that rounds to zero is shown as zero, without its sign's section.
            section = sectionAt(0);
            if (section.isEmpty())
                return GeneralText(0.0);
            layout = Analyze(section);
            digits = RoundedDigits(0.0, layout.maxDec);
        }
    }
    const QString text = Render(section, layout, digits);
    return showSign ? u'-' + text : text;
}
