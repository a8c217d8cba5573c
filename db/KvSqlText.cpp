/*
 * Finds &Name macros and :Name parameters in SQL text while skipping quoted text and comments. One
 * scanner, Scan, handles this: it hands each code position to one callback and each skipped span
 * to another. NameAfter decides whether a position starts a name. Collect lists distinct names,
 * KvSqlExpandMacros rebuilds the text with macro values, and KvSqlToPositional puts '?' in place
 * of each parameter and records the names in order.
 */
#include "db/KvSqlText.h"

#include <functional>

namespace {

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Calls onCode(i) for each character outside literals, quoted identifiers and comments;
// onCode returns how many characters it consumed (at least 1).
void Scan(const QString &sql, TKvSqlScanOptions options, const std::function<qsizetype(qsizetype)> &onCode,
          const std::function<void(qsizetype, qsizetype)> &onOpaque)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype start = i;
        // All three quote kinds are scanned alike; a doubled quote stays inside, so 'it''s' is one
        // span of seven characters. An unclosed quote runs to the end of the text.
        if (c == u'\'' || c == u'"' || c == u'`') {
            ++i;
            while (i < n) {
                const QChar d = sql.at(i);
                if (d == u'\\' && c != u'`' && options.BackslashEscapes) {
                    i += 2;
                    continue;
                }
                if (d == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) { // doubled quote
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // A backslash just before the end can move i to n+1, which qMin clamps.
            onOpaque(start, qMin(i, n));
            continue;
        }
        // "--" starts a comment only before whitespace, a control character or the end, so "a--1"
        // stays code.
        const bool dashComment = c == u'-' && i + 1 < n && sql.at(i + 1) == u'-'
                                 && (i + 2 >= n || sql.at(i + 2).isSpace() || sql.at(i + 2).unicode() < 32);
        if (c == u'#' || dashComment) {
            while (i < n && sql.at(i) != u'\n')
                ++i;
            onOpaque(start, i);
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            onOpaque(start, i);
            continue;
        }
        // Every step moves at least one character, so the scan always ends.
        i += qMax<qsizetype>(1, onCode(i));
    }
}

// A marker (':' or '&') followed by a name; a doubled marker is not one.
qsizetype NameAfter(const QString &sql, qsizetype i, QChar marker, QString *name)
{
    const qsizetype n = sql.size();
    // The result is 0 for no name, -2 for a doubled marker (two characters consumed), or the
    // length with the marker included: ":id)" gives 3 and "id".
    if (sql.at(i) != marker)
        return 0;
    if (i + 1 < n && sql.at(i + 1) == marker)
        return -2; // "::" or "&&": two characters of plain text
    // After "::" has been consumed, ":::a" reaches a colon that follows a marker, so it is not a
    // parameter.
    if (i > 0 && sql.at(i - 1) == marker)
        return 0;
    // A name must start with a letter or '_', so ":1" and "& x" stay text.
    if (i + 1 >= n || !IsNameStart(sql.at(i + 1)))
        return 0;
    qsizetype j = i + 1;
    while (j < n && IsNameChar(sql.at(j)))
        ++j;
    *name = sql.mid(i + 1, j - i - 1);
    return j - i;
}

void Collect(const QString &sql, TKvSqlScanOptions options, QChar marker, QStringList &out)
{
    Scan(
        sql, options,
        [&](qsizetype i) -> qsizetype {
            QString name;
            const qsizetype len = NameAfter(sql, i, marker, &name);
            if (len == -2)
                return 2;
            if (len > 0) {
                bool seen = false;
                // Duplicates compare without case, and the first spelling is kept.
                for (const QString &s : out)
                    seen = seen || s.compare(name, Qt::CaseInsensitive) == 0;
                if (!seen)
                    out << name;
                return len;
            }
            return 1;
        },
        [](qsizetype, qsizetype) {});
}

} // namespace

QStringList KvSqlMacroNames(const QString &sql, TKvSqlScanOptions options)
{
    QStringList out;
    Collect(sql, options, u'&', out);
    return out;
}

QStringList KvSqlParamNames(const QString &sql, TKvSqlScanOptions options)
{
    QStringList out;
    Collect(sql, options, u':', out);
    return out;
}

QString KvSqlExpandMacros(const QString &sql, const QHash<QString, QString> &values, TKvSqlScanOptions options)
{
    QString out;
    out.reserve(sql.size() + 64);
    Scan(
        sql, options,
        [&](qsizetype i) -> qsizetype {
            QString name;
            const qsizetype len = NameAfter(sql, i, u'&', &name);
            if (len == -2) {
                out += sql.mid(i, 2);
                return 2;
            }
            if (len > 0) {
                // Lookup upper-cases the name, so the keys of `values` must be upper-case; a macro
                // with no value stays as written.
                const auto it = values.constFind(name.toUpper());
                out += it == values.constEnd() ? sql.mid(i, len) : *it;
                return len;
            }
            out += sql.at(i);
            return 1;
        },
        [&](qsizetype a, qsizetype b) { out += QStringView(sql).mid(a, b - a); });
    return out;
}

TKvPositionalSql KvSqlToPositional(const QString &sql, TKvSqlScanOptions options)
{
    TKvPositionalSql r;
    r.Text.reserve(sql.size());
    Scan(
        sql, options,
        [&](qsizetype i) -> qsizetype {
            QString name;
            const qsizetype len = NameAfter(sql, i, u':', &name);
            if (len == -2) {
                r.Text += sql.mid(i, 2);
                return 2;
            }
            if (len > 0) {
                r.Text += u'?';
                // Each '?' gets one entry in the same order, repeats included: "a=:x or b=:x"
                // gives "a=? or b=?" with [x, x].
                r.Occurrences << name;
                return len;
            }
            r.Text += sql.at(i);
            return 1;
        },
        [&](qsizetype a, qsizetype b) { r.Text += QStringView(sql).mid(a, b - a); });
    return r;
}
