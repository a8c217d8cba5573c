#pragma once
// Text helpers shared by the forms and controls. Positions count from 1, as the users of these
// helpers (masks, fixed-width fields) think of them; out-of-range positions give neutral results.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// Only '0'..'9' are digits; other Unicode digits (full-width, Arabic-Indic...) are not.
constexpr bool IsAsciiDigit(QChar c) noexcept
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// True when the text is not empty and every character is a digit.
bool IsDigits(QStringView text);
// The digits of the text in their order.
QString DigitsOnly(QStringView text);

// The character at a 1-based position; the null character outside the text.
QChar CharAt(QStringView text, int position);

// Case-sensitive; an empty part never occurs.
bool Contains(QStringView part, QStringView text);

// Upper case under the current locale, one code unit for one code unit, so positions found in
// the upper-cased text are positions in the original (no "ß" -> "SS" expansion).
QString UpperText(const QString &text);

// Comparisons and searches that ignore case under the current locale.
bool TextEquals(const QString &a, const QString &b);
bool TextInList(const QString &text, const QStringList &list);
// 1-based position of the first occurrence, 0 when absent or when the part is empty.
int PosText(const QString &part, const QString &text);
// As PosText, from a 1-based start; 0 when the start lies outside the text.
int PosTextFrom(const QString &part, const QString &text, int start);
// Every occurrence of oldPart (matched ignoring case) replaced; an empty oldPart changes nothing.
QString ReplaceTextAll(const QString &text, const QString &oldPart, const QString &newPart);

// Exactly `width` characters: fill characters on the left, or the text cut on the right when longer.
QString PadLeft(const QString &text, int width, QChar fill);
QString PadZero(const QString &text, int width);
// The decimal text of the number with zeros after the sign up to `width` characters;
// the digits of a number are never cut (-5, 4 -> "-005"; 12345, 3 -> "12345").
QString IntToStrZero(int value, int width);

// `count` characters at the 1-based position replaced by `inserted`; the text unchanged when the
// position is outside it.
QString ReplaceAt(const QString &text, int position, int count, const QString &inserted);

// Moves the characters before the first separator into `token` and drops them and the separator
// from `text`. Consecutive separators give empty tokens. Returns whether `text` was not empty.
bool CutToken(QString &text, QString &token, QStringView separators);
bool CutTokenChar(QString &text, QString &token, QChar separator);

// The part before / after the first occurrence of the character; when absent, the whole text /
// an empty text.
QString TextBefore(const QString &text, QChar c);
QString TextAfter(const QString &text, QChar c);

// The path ending in '/' (one is added when missing): folder paths joined by plain concatenation.
QString WithTrailingSlash(const QString &path);

// first + separator + second, leaving out the separator when either side is empty.
QString JoinNonEmpty(const QString &first, const QString &separator, const QString &second);

// Folds the accented Latin-1 letters (and Ÿ) to their plain letter; Æ, Ø, ß and the like stay.
QString RemoveAccents(const QString &text);

// The number of bytes of the first `chars` characters of a UTF-8 text (all of it when `chars` <= 0).
qsizetype Utf8Prefix(const char *data, qsizetype size, int chars);

// Whether XML 1.0 can carry the character (tab, line breaks and the characters from U+0020 on,
// except surrogates, U+FFFE and U+FFFF).
bool IsXmlChar(char32_t u);
// Whether XML 1.0 can carry every character of the text (an unpaired surrogate cannot).
bool IsXmlText(QStringView text);

// Whether a spreadsheet program would run the text as a formula when it takes it as a cell
// (it starts with '=', '+', '-', '@', a tab or a carriage return).
bool LooksLikeFormula(QStringView text);
// The text as a cell a spreadsheet keeps as text: behind an apostrophe when it looks like a formula.
QString SpreadsheetText(const QString &text);
