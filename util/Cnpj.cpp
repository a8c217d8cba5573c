#include "util/Cnpj.h"

#include "util/StrUtils.h"

int WeightedDigitSum(QStringView digits, int resetWeight, int maxWeight, int firstWeight)
{
    int sum = 0;
    int weight = firstWeight;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (IsAsciiDigit(c))
            sum += (c.unicode() - u'0') * weight;
        weight = weight >= maxWeight ? resetWeight : weight + 1;
    }
    return sum;
}

int Mod11CheckDigit(QStringView digits, int resetWeight, int maxWeight, int firstWeight)
{
    const int d = 11 - WeightedDigitSum(digits, resetWeight, maxWeight, firstWeight) % 11;
    return d > 9 ? 0 : d;
}

bool IsValidCnpj(QStringView text)
{
    if (text.size() != 14 || !IsDigits(text))
        return false;
    const auto digitAt = [&](int i) { return text.at(i).unicode() - u'0'; };
    return Mod11CheckDigit(text.left(12), 2, 9, 2) == digitAt(12)
        && Mod11CheckDigit(text.left(13), 2, 9, 2) == digitAt(13);
}

QString FormatCnpj(const QString &text)
{
    if (text.size() != 14 || !IsDigits(text))
        return text;
    return text.left(2) + u'.' + text.mid(2, 3) + u'.' + text.mid(5, 3) + u'/' + text.mid(8, 4)
        + u'-' + text.mid(12, 2);
}
