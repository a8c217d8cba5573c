/*
 * Text helpers for digits, 1-based positions, case-insensitive search and replace, padding,
 * tokens, accents, UTF-8 prefixes, XML characters and spreadsheet cells. Positions taken or
 * returned are 1-based, with 0 meaning not found. Case-insensitive work goes through UpperText,
 * which keeps the text's length, so indexes found in an uppercased copy also hold in the original.
 */
#include "util/StrUtils.h"

#include <QLocale>

#include <algorithm>

bool IsDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!IsAsciiDigit(c))
            return false;
    }
    return true;
}

QString DigitsOnly(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (IsAsciiDigit(c))
            out += c;
    }
    return out;
}

// 1-based; out of range gives a null QChar.
QChar CharAt(QStringView text, int position)
{
    if (position < 1 || position > text.size())
        return QChar();
    return text.at(position - 1);
}

// The part comes first; an empty part is never contained.
bool Contains(QStringView part, QStringView text)
{
    return !part.isEmpty() && text.contains(part, Qt::CaseSensitive);
}

QString UpperText(const QString &text)
{
    // Locale uppercasing can lengthen text (German ß becomes SS). The per-character mapping is
    // used then, so positions stay valid.
    QString upper = QLocale().toUpper(text);
    if (upper.size() == text.size())
        return upper;
    // The locale expanded some letter: fall back to the simple mapping, which keeps positions.
    upper = text;
    for (QChar &c : upper) {
        // Surrogate halves are left unchanged, so characters outside the BMP are not uppercased
        // here.
        if (!c.isSurrogate())
            c = c.toUpper();
    }
    return upper;
}

bool TextEquals(const QString &a, const QString &b)
{
    // Uppercasing keeps length, so unequal lengths can never match.
    return a.size() == b.size() && UpperText(a) == UpperText(b);
}

bool TextInList(const QString &text, const QStringList &list)
{
    const QString upper = UpperText(text);
    for (const QString &entry : list) {
        if (entry.size() == text.size() && UpperText(entry) == upper)
            return true;
    }
    return false;
}

int PosText(const QString &part, const QString &text)
{
    return PosTextFrom(part, text, 1);
}

int PosTextFrom(const QString &part, const QString &text, int start)
{
    // PosTextFrom("a", "bAa", 2) returns 2. An empty part, or a start below 1 or past the end,
    // returns 0.
    if (part.isEmpty() || start < 1 || start > text.size())
        return 0;
    const qsizetype i = UpperText(text).indexOf(UpperText(part), start - 1, Qt::CaseSensitive);
    return i < 0 ? 0 : int(i + 1);
}

QString ReplaceTextAll(const QString &text, const QString &oldPart, const QString &newPart)
{
    if (oldPart.isEmpty())
        return text;
    const QString upperText = UpperText(text);
    const QString upperOld = UpperText(oldPart);
    QString out;
    qsizetype from = 0;
    for (;;) {
        // Matches are found in the uppercased copy and cut from the original, which works because
        // the lengths agree. The search resumes after each match, so "Aa" with "a" replaced by
        // "aa" gives "aaaa".
        const qsizetype i = upperText.indexOf(upperOld, from, Qt::CaseSensitive);
        if (i < 0)
            break;
        out += QStringView(text).mid(from, i - from);
        out += newPart;
        from = i + oldPart.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString PadLeft(const QString &text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // Longer text is cut, not kept: PadLeft("12345", 3, ' ') gives "123".
    if (text.size() >= width)
        return text.left(width);
    return QString(width - text.size(), fill) + text;
}

QString PadZero(const QString &text, int width)
{
    return PadLeft(text, width, u'0');
}

QString IntToStrZero(int value, int width)
{
    // Widened to 64 bits so the magnitude of the smallest int fits.
    const QString digits = QString::number(qAbs(qint64(value)));
    if (value >= 0)
        return digits.size() >= width ? digits : PadZero(digits, width);
    // The '-' counts toward width: -5 at width 3 gives "-05". Longer digits stay whole instead of
    // being cut by PadZero.
    const int digitWidth = width - 1;
    return u'-' + (digits.size() >= digitWidth ? digits : PadZero(digits, digitWidth));
}

QString ReplaceAt(const QString &text, int position, int count, const QString &inserted)
{
    if (position < 1 || position > text.size())
        return text;
    QString out = text;
    // A count past the end removes up to the end; a negative count removes nothing.
    out.remove(position - 1, qMax(count, 0));
    out.insert(position - 1, inserted);
    return out;
}

bool CutToken(QString &text, QString &token, QStringView separators)
{
    const bool hadText = !text.isEmpty();
    qsizetype n = 0;
    while (n < text.size() && !separators.contains(text.at(n)))
        ++n;
    token = text.left(n);
    // Drops the token and its separator; past the end this empties text.
    text.remove(0, n + 1);
    // Reports whether text was non-empty before the cut, so a loop ending on false reads "a,b" as
    // "a" then "b". A trailing separator, as in "a,", gives no extra empty token.
    return hadText;
}

bool CutTokenChar(QString &text, QString &token, QChar separator)
{
    return CutToken(text, token, QStringView(&separator, 1));
}

QString TextBefore(const QString &text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    return i < 0 ? text : text.left(i);
}

QString TextAfter(const QString &text, QChar c)
{
    const qsizetype i = text.indexOf(c);
    return i < 0 ? QString() : text.mid(i + 1);
}

QString JoinNonEmpty(const QString &first, const QString &separator, const QString &second)
{
    if (second.isEmpty())
        return first;
    if (first.isEmpty())
        return second;
    return first + separator + second;
}

namespace {

// Plain letters for Latin-1 codes 192..255; a space marks a character that stays.
constexpr char16_t kFolded[64 + 1] = u"AAAAAA CEEEEIIII NOOOOO  UUUUY  "
                                     u"aaaaaa ceeeeiiii nooooo  uuuuy y";

} // namespace

QString RemoveAccents(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Latin-1 codes index the table at code − 192. A space there keeps the character, and
        // combining accents pass through.
        if (u >= 192 && u <= 255) {
            const char16_t f = kFolded[u - 192];
            if (f != u' ')
                c = QChar(f);
        } else if (u == 376) { // Ÿ
            c = QChar(u'Y');
        }
    }
    return out;
}

qsizetype Utf8Prefix(const char *data, qsizetype size, int chars)
{
    // chars <= 0 also returns the whole size.
    if (chars <= 0 || size <= chars)
        return size; // never more characters than bytes
    qsizetype i = 0;
    int n = 0;
    while (i < size && n < chars) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // The step comes from the lead byte only and is clamped to size, so "h\xC3\xA9llo" with
        // chars 2 gives 3.
        qsizetype step = 1;
        if (c >= 0xF0)
            step = 4;
        else if (c >= 0xE0)
            step = 3;
        else if (c >= 0xC0)
            step = 2;
        i = std::min(size, i + step);
        ++n;
    }
    return i;
}

bool IsXmlChar(char32_t u)
{
    // The code points XML 1.0 allows in a document.
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)
           || (u >= 0x10000 && u <= 0x10FFFF);
}

bool IsXmlText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        // A high surrogate followed by a low one is checked as one code point; a lone half of
        // either kind rejects the text. Empty text passes.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(u))
            return false;
        if (!IsXmlChar(u))
            return false;
    }
    return true;
}

QString WithTrailingSlash(const QString &path)
{
    // An empty path gives "/".
    return path.endsWith(u'/') ? path : path + u'/';
}

bool LooksLikeFormula(QStringView text)
{
    // Text starting with =, +, -, @, tab or carriage return is read as a formula by spreadsheets.
    // SpreadsheetText prefixes it with a single quote so it is taken as text.
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

QString SpreadsheetText(const QString &text)
{
    return LooksLikeFormula(text) ? u'\'' + text : text;
}
