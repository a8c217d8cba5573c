#include "platform/AnsiCodePage.h"

#include <QHash>

#ifdef Q_OS_WIN
#include <windows.h>

// The system's own code page and conversion, as the INI functions use them.
QByteArray AnsiEncode(const QString &input)
{
    if (input.isEmpty())
        return QByteArray();
    // A character beyond the BMP is one character: one '?', not one per UTF-16 unit.
    QString text = input;
    for (qsizetype i = text.size() - 1; i > 0; --i) {
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) {
            text.replace(i - 1, 2, QLatin1Char('?'));
            --i;
        }
    }
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    // No best-fit mapping: an 'ā' must not quietly become an 'a'.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(CP_ACP, flags, wide, int(text.size()), nullptr, 0, "?", nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, flags, wide, int(text.size()), out.data(), n, "?", nullptr);
    return out;
}

QString AnsiDecode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(out.data()), n);
    return out;
}

#else

namespace {

// 0x80..0x9F; the rest of the code page matches Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char> &HighBytes()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            t.insert(kHigh[i], char(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

QByteArray AnsiEncode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto &high = HighBytes();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += char(c);
        } else if (auto it = high.constFind(c); it != high.constEnd()) {
            out += it.value();
        } else {
            // A surrogate pair is one character: one '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            out += '?';
        }
    }
    return out;
}

QString AnsiDecode(const QByteArray &bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

#endif
