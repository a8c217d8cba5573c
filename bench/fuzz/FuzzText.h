#pragma once
// Turning the fuzzer's bytes into the texts the parsers get.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A first byte with the low bit set reads the rest as raw UTF-16 (lone surrogates, NULs and all
// that a QString can hold); otherwise the rest is UTF-8, as a file or a command line gives it.
inline QString FuzzText(const uint8_t *data, size_t size)
{
    if (size == 0)
        return QString();
    if (data[0] & 1)
        return QString(reinterpret_cast<const QChar *>(data + 1), qsizetype((size - 1) / 2));
    return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
}

// A property that must hold for every input; libFuzzer records the input that breaks it.
#define FUZZ_CHECK(cond)                                                             \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                            \
        }                                                                            \
    } while (0)
