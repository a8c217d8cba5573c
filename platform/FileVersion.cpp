/*
 * Reads the two 32-bit version numbers of an executable and formats them as four dotted 16-bit
 * parts. On Windows they come from the file's version resource through the system's version API.
 * Elsewhere the whole file is scanned for a 16-byte marker that is followed by the two numbers and
 * then their bitwise complements, so a chance match of the marker alone is rejected. Any failure
 * gives the zeroed TFileVersion.
 */
#include "platform/FileVersion.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <QVarLengthArray>
#include <windows.h>

// The executable's version resource, written by the resource compiler at build time.
TFileVersion FileVersion(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    if (size == 0)
        return {};
    QVarLengthArray<char, 2048> block(qsizetype(size), '\0');
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data()))
        return {};
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root query "\\" yields the fixed block; a missing or shorter answer counts as no
    // version.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) || !fixed
        || length < sizeof(VS_FIXEDFILEINFO))
        return {};
    return {quint32(fixed->dwFileVersionMS), quint32(fixed->dwFileVersionLS)};
}

#else

namespace {

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    // Little-endian whatever the host order: bytes 02 00 01 00 give 0x00010002.
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// Built at run time so the reader itself never holds the marker as one literal.
QByteArray marker()
{
    static const unsigned char scrambled[16] = {0x11, 0x2C, 0x1C, 0x33, 0x36, 0x3F, 0x0C, 0x3F,
                                                0x28, 0x29, 0x33, 0x35, 0x34, 0xE7, 0x5E, 0xB5};
    QByteArray m(16, '\0');
    for (int i = 0; i < 16; ++i)
        m[i] = char(scrambled[i] ^ 0x5A);
    return m;
}

} // namespace

TFileVersion FileVersion(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    const QByteArray m = marker();
    qsizetype at = 0;
    while ((at = data.indexOf(m, at)) >= 0) {
        const qsizetype p = at + m.size();
        if (p + 16 <= data.size()) {
            const quint32 ms = le32(data.constData() + p);
            const quint32 ls = le32(data.constData() + p + 4);
            // The third and fourth words must be the complements of the first two, so ms
            // 0x00010002 needs 0xFFFEFFFD two words later; otherwise the scan resumes just past
            // this marker.
            if (le32(data.constData() + p + 8) == ~ms && le32(data.constData() + p + 12) == ~ls)
                return {ms, ls};
        }
        at = p;
    }
    return {};
}

#endif

QString FileVersionText(const TFileVersion &v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v.ms >> 16).arg(v.ms & 0xFFFF).arg(v.ls >> 16).arg(v.ls & 0xFFFF);
}
