#pragma once
// Text order as people read it, the same on every machine whatever its locale: first by the
// letters with accents and case set aside ("ana" < "Bruno" < "Célia" < "Cid"), then by the
// accents, then (when case counts) lower case before upper case. Texts are UTF-8 bytes.
#include <QByteArrayView>
#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class TKvColumn;

// The first-level key of a text: case folded and, unless `keepAccents`, without its accents.
// Keys compare byte by byte.
std::string KvFoldedText(QByteArrayView utf8, bool keepAccents);

// Negative, zero or positive as `a` goes before, with or after `b`.
int KvCompareText(QByteArrayView a, QByteArrayView b, bool caseSensitive);

// The first-level keys of a whole text column, built once in one buffer (a million rows must
// not mean a million allocations), for comparing its rows.
class TKvTextKeys {
public:
    void Build(const TKvColumn &col);
    // Rows `a` and `b` of `col`, which must hold values; as KvCompareText.
    int Compare(const TKvColumn &col, quint32 a, quint32 b, bool caseSensitive) const;

private:
    std::string_view Key(quint32 row) const;

    std::string m_buffer;
    std::vector<size_t> m_offsets;
};
