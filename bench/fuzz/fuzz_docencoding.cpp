// The XML declaration reader of the document writer: any stored text names an encoding (or
// none) and turns into bytes without a crash; a UTF-8 document's bytes are its lines rebuilt
// one by one.
#include "FuzzText.h"
#include "data/KvDocumentFile.h"

#include <cstdio>

namespace {

// Lines rebuilt one by one on the text, the way the writer first did it: the bytes of a UTF-8
// document must be these.
QByteArray LineByLine(const QString &text)
{
    QStringView t(text);
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0)
        t = t.left(nul);
    if (t.startsWith(QChar(0xFEFF)))
        t = t.mid(1);
    QString lines;
    qsizetype i = 0;
    while (i < t.size()) {
        qsizetype j = i;
        while (j < t.size() && t.at(j) != u'\r' && t.at(j) != u'\n')
            ++j;
        lines += t.mid(i, j - i);
        lines += QStringLiteral("\r\n");
        if (j < t.size() && t.at(j) == u'\r' && j + 1 < t.size() && t.at(j + 1) == u'\n')
            ++j;
        i = j + 1;
    }
    return lines.toUtf8();
}

} // namespace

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
    for (qsizetype i = bytes.indexOf('\r'); i >= 0; i = bytes.indexOf('\r', i + 1))
        FUZZ_CHECK(i + 1 < bytes.size() && bytes.at(i + 1) == '\n');
    if (name == QLatin1String("UTF-8"))
        FUZZ_CHECK(bytes == LineByLine(text));
    return 0;
}
