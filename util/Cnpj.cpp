/*
 * Validates, masks and normalizes CNPJ text. HasCnpjShape gates both FormatCnpj and IsValidCnpj:
 * 14 characters, the first 12 ASCII digits or A-Z and the last two digits. IsValidCnpj derives
 * each check digit with Mod11CheckDigit over everything before it, with weights 2 to 9 from the
 * right. The second check digit covers the first 12 characters plus the first check digit.
 */
#include "util/Cnpj.h"

#include "util/StrUtils.h"

namespace {

constexpr bool IsCnpjLetter(QChar c) noexcept
{
    // Only A-Z: lower-case letters fail the shape check, so mixed-case input must go through
    // NormalizeCnpj first.
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}

// 12 digits or upper-case letters, then 2 digits.
bool HasCnpjShape(QStringView text)
{
    if (text.size() != 14)
        return false;
    for (qsizetype i = 0; i < 12; ++i)
        if (!IsAsciiDigit(text.at(i)) && !IsCnpjLetter(text.at(i)))
            return false;
    return IsAsciiDigit(text.at(12)) && IsAsciiDigit(text.at(13));
}

} // namespace

int WeightedDigitSum(QStringView digits, int resetWeight, int maxWeight, int firstWeight)
{
    int sum = 0;
    int weight = firstWeight;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (IsAsciiDigit(c) || IsCnpjLetter(c))
            sum += (c.unicode() - u'0') * weight;
        weight = weight >= maxWeight ? resetWeight : weight + 1;
    }
    return sum;
}

int Mod11CheckDigit(QStringView digits, int resetWeight, int maxWeight, int firstWeight)
{
    // Example: a sum of 22 gives 11 - 0 = 11, above 9, so 0; a sum of 23 gives 11 - 1 = 10, also
    // 0.
    const int d = 11 - WeightedDigitSum(digits, resetWeight, maxWeight, firstWeight) % 11;
    return d > 9 ? 0 : d;
}

bool IsValidCnpj(QStringView text)
{
    if (!HasCnpjShape(text))
        return false;
    const auto digitAt = [&](int i) { return text.at(i).unicode() - u'0'; };
    return Mod11CheckDigit(text.left(12), 2, 9, 2) == digitAt(12)
           && Mod11CheckDigit(text.left(13), 2, 9, 2) == digitAt(13);
}

QString FormatCnpj(const QString &text)
{
    if (!HasCnpjShape(text))
        return text;
    return text.left(2) + u'.' + text.mid(2, 3) + u'.' + text.mid(5, 3) + u'/' + text.mid(8, 4) + u'-'
           + text.mid(12, 2);
}

QString NormalizeCnpj(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (IsAsciiDigit(c) || IsCnpjLetter(c))
            out += c;
        else if (c.unicode() >= u'a' && c.unicode() <= u'z')
            out += QChar(c.unicode() - u'a' + u'A');
    }
    return out;
}
