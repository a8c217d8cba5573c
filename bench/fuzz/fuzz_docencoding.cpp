// The XML declaration reader of the document writer: any stored text names an encoding (or
// none) and turns into bytes without a crash.
#include "FuzzText.h"
#include "data/KvDocumentFile.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    const QString name = KvDocumentEncodingName(text);
    FUZZ_CHECK(!name.isEmpty() && name == name.toUpper());
    const QByteArray bytes = KvDocumentBytes(text);
    // The text ends at a NUL and every line ends in CR LF.
    FUZZ_CHECK(!bytes.contains('\0'));
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
        FUZZ_CHECK(i > 0 && bytes.at(i - 1) == '\r');
    return 0;
}
