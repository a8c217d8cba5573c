#include "data/KvDocumentFile.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <sys/stat.h>
#endif

namespace {

enum class TEncoding { Utf8, Cp1252, Latin1, Ascii };

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

TEncoding EncodingOf(const QString &name)
{
    const QString n = name.toUpper();
    if (n == u"WINDOWS-1252" || n == u"CP1252" || n == u"X-CP1252")
        return TEncoding::Cp1252;
    if (n == u"ISO-8859-1" || n == u"ISO8859-1" || n == u"LATIN1" || n == u"ISO_8859-1" || n == u"L1")
        return TEncoding::Latin1;
    if (n == u"US-ASCII" || n == u"ASCII")
        return TEncoding::Ascii;
    return TEncoding::Utf8;
}

// The byte of a character in a one-byte encoding; 0 when it has none.
char ByteOf(char32_t u, TEncoding e)
{
    if (u < 0x80)
        return char(u);
    switch (e) {
    case TEncoding::Ascii: return 0;
    case TEncoding::Latin1: return u <= 0xFF ? char(u) : 0;
    case TEncoding::Cp1252:
        if (u >= 0xA0 && u <= 0xFF)
            return char(u);
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] != 0 && kCp1252High[i] == u)
                return char(0x80 + i);
        return 0;
    case TEncoding::Utf8: return 0;
    }
    return 0;
}

// A character the encoding lacks: its base letter when it has one there ("ő" → "o"),
// otherwise "?".
char BestFit(char32_t u, TEncoding e)
{
    const QString decomposed = QString::fromUcs4(&u, 1).normalized(QString::NormalizationForm_KD);
    if (!decomposed.isEmpty()) {
        const char32_t base = decomposed.at(0).unicode();
        if (base != u && !decomposed.at(0).isSurrogate()) {
            const char b = ByteOf(base, e);
            if (b != 0)
                return b;
        }
    }
    return '?';
}

QByteArray Encode(QStringView text, TEncoding e)
{
    if (e == TEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const char b = ByteOf(u, e);
        out += (b != 0 || u == 0) ? b : BestFit(u, e);
    }
    return out;
}

} // namespace

QString KvDocumentEncodingName(const QString &text)
{
    static const QRegularExpression decl(
        QStringLiteral(R"(^\x{FEFF}?\s*<\?xml\b[^>]*?\bencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const QRegularExpressionMatch m = decl.match(text);
    return m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("UTF-8");
}

QByteArray KvDocumentBytes(const QString &text)
{
    QStringView t(text);
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0)
        t = t.left(nul);
    if (t.startsWith(QChar(0xFEFF)))
        t = t.mid(1);
    if (t.isEmpty())
        return QByteArray();

    // The encodings keep CR and LF as the bytes they are, so the breaks are made CR LF after
    // encoding, in one pass over the bytes.
    const QByteArray encoded = Encode(t, EncodingOf(KvDocumentEncodingName(text)));
    const char *p = encoded.constData();
    const qsizetype n = encoded.size();
    const qsizetype breaks = std::count_if(p, p + n, [](char c) { return c == '\r' || c == '\n'; });
    QByteArray out(n + breaks + 2, Qt::Uninitialized); // each break may grow by one, one may be added
    char *o = out.data();
    qsizetype used = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n') {
            o[used++] = '\r';
            o[used++] = '\n';
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else {
            o[used++] = c;
        }
    }
    // The last line ends in a break too; a break at the very end adds no empty line.
    if (p[n - 1] != '\r' && p[n - 1] != '\n') {
        o[used++] = '\r';
        o[used++] = '\n';
    }
    out.truncate(used);
    return out;
}

namespace {

bool SameContent(const QString &target, const QByteArray &bytes)
{
    QFile f(target);
    return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

// Size first: one call to the system, no open, for the common case of a changed document.
bool SameFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
#else
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0 || !S_ISREG(existing.st_mode)
        || existing.st_size != bytes.size())
        return false;
#endif
    return SameContent(path, bytes);
}

} // namespace

qint64 KvWriteDocumentFile(const QString &path, const QString &text)
{
    return KvWriteDocumentBytes(path, KvDocumentBytes(text));
}

qint64 KvWriteDocumentBytes(const QString &path, const QByteArray &bytes)
{
    // A first export of a period meets only new names: write those whole under their name at
    // once, without looking first. Exporting a period again mostly meets the very same
    // documents: leave those alone rather than pay a flush to disk for each one. Which case
    // comes first is guessed from the previous document this thread wrote.
    thread_local bool lastWasNew = true;
    if (lastWasNew && TAtomicFile::CreateNew(path, bytes))
        return bytes.size();
    if (SameFile(path, bytes)) {
        lastWasNew = false;
        return bytes.size();
    }
    if (!lastWasNew && TAtomicFile::CreateNew(path, bytes)) {
        lastWasNew = true;
        return bytes.size();
    }
    // A new document is not flushed: the export writes hundreds of thousands of them.
    TAtomicFile file(path, TAtomicFile::TSync::WhenReplacing);
    file.Write(bytes);
    file.Commit();
    return bytes.size();
}
