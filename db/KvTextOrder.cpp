/*
 * Orders UTF-8 texts by a key with case and accents set aside, then breaks ties by accents and
 * then by case. Folding has a fast byte-by-byte path for ASCII and the two-byte letters led by
 * 0xC3, and a Qt normalization path for everything else; the fast path's Latin table is filled by
 * the slow path, so both give the same key. TKvTextKeys folds a whole column once into one buffer
 * with per-row offsets, so sorting compares stored keys instead of folding on every comparison.
 */
#include "db/KvTextOrder.h"

#include "db/KvColumnStore.h"

#include <QString>

namespace {

bool IsAscii(QByteArrayView v)
{
    for (char ch : v)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

void AppendFoldedSlow(std::string &out, QByteArrayView v, bool keepAccents)
{
    // Without accents, NFKD splits a letter from its combining marks, the non-spacing marks are
    // dropped, and then the rest is case folded.
    const QString text = QString::fromUtf8(v.data(), v.size());
    QString folded;
    if (keepAccents) {
        folded = text.toCaseFolded();
    } else {
        const QString decomposed = text.normalized(QString::NormalizationForm_KD);
        folded.reserve(decomposed.size());
        for (QChar ch : decomposed)
            if (ch.category() != QChar::Mark_NonSpacing)
                folded += ch;
        folded = folded.toCaseFolded();
    }
    out += folded.toStdString();
}

// The folded form of the letters U+00C0..U+00FF (the accented letters of Portuguese), worked
// out once the slow way so both ways always agree.
const std::string *LatinFolds()
{
    static const std::vector<std::string> folds = [] {
        // Index i is the code point 0xC0 + i, which UTF-8 writes as 0xC3 followed by 0x80 + i, so
        // the second byte minus 0x80 picks the entry.
        std::vector<std::string> f(64);
        for (int i = 0; i < 64; ++i) {
            const QByteArray utf8 = QString(QChar(0xC0 + i)).toUtf8();
            AppendFoldedSlow(f[size_t(i)], QByteArrayView(utf8), false);
        }
        return f;
    }();
    return folds.data();
}

void AppendFolded(std::string &out, QByteArrayView v, bool keepAccents)
{
    if (!keepAccents) {
        // Most texts are ASCII or Latin letters: fold them byte by byte.
        const std::string *latin = LatinFolds();
        // Remembered so that a text the fast path cannot finish is wiped from `out` and folded
        // again from its start by the slow path.
        const size_t start = out.size();
        const qsizetype n = v.size();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const unsigned char ch = static_cast<unsigned char>(v[i]);
            if (ch < 0x80) {
                out += (ch >= 'A' && ch <= 'Z') ? char(ch + ('a' - 'A')) : char(ch);
            } else if (ch == 0xC3 && i + 1 < n && (static_cast<unsigned char>(v[i + 1]) & 0xC0) == 0x80) {
                // For example "É" is C3 89, so entry 9 (U+00C9) gives "e".
                out += latin[static_cast<unsigned char>(v[i + 1]) - 0x80];
                ++i;
            } else {
                break;
            }
        }
        if (i == n)
            return;
        // Any other non-ASCII byte sends the whole text to the slow path, not only the rest of it.
        out.resize(start);
    } else if (IsAscii(v)) {
        // For ASCII, lowering A–Z matches what case folding would give, with no conversion to
        // QString.
        for (char ch : v)
            out += (ch >= 'A' && ch <= 'Z') ? char(ch + ('a' - 'A')) : ch;
        return;
    }
    AppendFoldedSlow(out, v, keepAccents);
}

std::string Folded(QByteArrayView v, bool keepAccents)
{
    std::string s;
    AppendFolded(s, v, keepAccents);
    return s;
}

// Two texts of the same first-level key: the accents decide, then the case.
int CompareTies(QByteArrayView va, QByteArrayView vb, bool caseSensitive)
{
    if (va == vb)
        return 0;
    int c = 0;
    if (IsAscii(va) && IsAscii(vb)) {
        // Equal first-level keys of two ASCII texts differ only in case, so they tie when case
        // does not count.
        if (!caseSensitive)
            return 0;
    } else {
        c = Folded(va, true).compare(Folded(vb, true));
        if (c != 0 || !caseSensitive)
            return c;
    }
    // Equal but for case: the first difference is one of case, and lower case goes first.
    c = std::string_view(va.data(), size_t(va.size())).compare(std::string_view(vb.data(), size_t(vb.size())));
    // ASCII upper case sorts below lower case, so the sign is flipped: "ana" against "Ana"
    // compares 'a' (0x61) with 'A' (0x41), c > 0, and -c puts "ana" first.
    return -c;
}

} // namespace

std::string KvFoldedText(QByteArrayView utf8, bool keepAccents)
{
    return Folded(utf8, keepAccents);
}

int KvCompareText(QByteArrayView a, QByteArrayView b, bool caseSensitive)
{
    // UTF-8 bytes compare in code point order.
    const int c = Folded(a, false).compare(Folded(b, false));
    return c != 0 ? c : CompareTies(a, b, caseSensitive);
}

void TKvTextKeys::Build(const TKvColumn &col)
{
    const qint64 n = col.Size();
    m_buffer.clear();
    // n + 1 offsets: row r's key lies between offsets r and r + 1, and a null row gets an empty
    // key.
    m_offsets.resize(size_t(n) + 1);
    for (qint64 r = 0; r < n; ++r) {
        m_offsets[size_t(r)] = m_buffer.size();
        if (!col.IsNull(r))
            AppendFolded(m_buffer, col.Bytes(r), false);
    }
    m_offsets[size_t(n)] = m_buffer.size();
}

int TKvTextKeys::Compare(const TKvColumn &col, quint32 a, quint32 b, bool caseSensitive) const
{
    const int c = Key(a).compare(Key(b));
    // Ties still read the column's raw bytes, because the stored keys have lost the accents and
    // the case.
    return c != 0 ? c : CompareTies(col.Bytes(a), col.Bytes(b), caseSensitive);
}

std::string_view TKvTextKeys::Key(quint32 row) const
{
    return std::string_view(m_buffer.data() + m_offsets[row], m_offsets[row + 1] - m_offsets[row]);
}
