// The CNPJ helpers on any text: no crash, and the mask only ever dresses a valid shape.
#include "FuzzText.h"
#include "util/Cnpj.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // Weights as small signed numbers, the text after them.
    const int reset = int8_t(data[0]), max = int8_t(data[1]), first = int8_t(data[2]);
    const QString text = FuzzText(data + 3, size - 3);
    (void)WeightedDigitSum(text, reset, max, first);
    const int digit = Mod11CheckDigit(text, reset, max, first);
    FUZZ_CHECK(digit >= 0 && digit <= 9);
    const bool valid = IsValidCnpj(text);
    const QString masked = FormatCnpj(text);
    if (valid)
        FUZZ_CHECK(masked.size() == 18);
    if (masked != text) {
        FUZZ_CHECK(masked.size() == 18);
        QString digits = masked;
        digits.remove(u'.').remove(u'/').remove(u'-');
        FUZZ_CHECK(digits == text);
    }
    // What the windows and the command line check: reducing twice changes nothing, and the
    // mask of a valid CNPJ reduces back to it.
    const QString cnpj = NormalizeCnpj(text);
    FUZZ_CHECK(NormalizeCnpj(cnpj) == cnpj);
    if (IsValidCnpj(cnpj))
        FUZZ_CHECK(NormalizeCnpj(FormatCnpj(cnpj)) == cnpj);
    return 0;
}
