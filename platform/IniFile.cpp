/*
 * Implements TIniFile by reading the whole file into lines on every call and, for writes, editing
 * those lines and saving them all back. Load decodes the ANSI bytes and splits them, and ParseLine
 * classifies one line at a time. FindSection and FindKey locate the first matching header and the
 * first matching key in its body. Save rejoins the lines with the file's own line endings and
 * replaces the file through QSaveFile.
 */
#include "platform/IniFile.h"

#include "platform/AnsiCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// The file as lines. Each line keeps a trailing '\r' when it had one, so writing the lines
// back joined by '\n' reproduces the untouched parts exactly.
struct TIniText {
    QStringList lines;
    bool endsWithNewline = true;
    bool crlf = false;
};

enum class LineKind { Other, Section, Key };

struct TLine {
    LineKind kind = LineKind::Other;
    QString name;  // section name or key
    QString value; // key's value
};

TLine ParseLine(const QString &raw)
{
    TLine l;
    const QString t = raw.trimmed();
    // A header without ']' takes everything after '[' as its name, so "[Proxy" names Proxy. A ';'
    // line, or a line with no '=' or starting with '=', stays Other: it never matches and is
    // written back untouched.
    if (t.startsWith(u'[')) {
        qsizetype close = t.indexOf(u']');
        l.kind = LineKind::Section;
        l.name = t.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (!t.startsWith(u';')) {
        const qsizetype eq = t.indexOf(u'=');
        if (eq > 0) {
            l.kind = LineKind::Key;
            l.name = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
        }
    }
    return l;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TIniText Load(const QString &fileName)
{
    TIniText text;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return text;
    const QString all = AnsiDecode(f.readAll());
    if (all.isEmpty())
        return text;
    text.crlf = all.contains(QLatin1String("\r\n"));
    text.endsWithNewline = all.endsWith(u'\n');
    text.lines = all.split(u'\n');
    // split leaves an empty last element after a final newline: "a\r\nb\r\n" gives "a\r", "b\r",
    // "", and the empty one is dropped. A missing or empty file yields no lines.
    if (text.endsWithNewline)
        text.lines.removeLast();
    return text;
}

// Line range [begin, end) of a section's body: from the line after its header to the next header.
struct TRange {
    qsizetype header = -1;
    qsizetype begin = 0;
    qsizetype end = 0;
};

std::optional<TRange> FindSection(const QStringList &lines, const QString &section)
{
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TLine l = ParseLine(lines.at(i));
        if (l.kind != LineKind::Section || !SameName(l.name, wanted))
            continue;
        TRange r{i, i + 1, i + 1};
        // The body runs to the next header or the end of the file, trailing blank and comment
        // lines included; a later section with the same name is never reached.
        while (r.end < lines.size() && ParseLine(lines.at(r.end)).kind != LineKind::Section)
            ++r.end;
        return r;
    }
    return std::nullopt;
}

qsizetype FindKey(const QStringList &lines, const TRange &r, const QString &ident)
{
    const QString wanted = ident.trimmed();
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const TLine l = ParseLine(lines.at(i));
        if (l.kind == LineKind::Key && SameName(l.name, wanted))
            return i;
    }
    return -1;
}

void Save(const QString &fileName, const TIniText &text)
{
    const QFileInfo info(fileName);
    const auto refuse = [&] {
        throw EIniFileException(FormatPattern(QStringLiteral("Unable to write to %s"), {info.absoluteFilePath()}));
    };
    // The rename below only needs the folder: a read-only file must still refuse the write.
    const bool existed = info.exists();
    if (existed && (!info.isFile() || !info.isWritable()))
        refuse();

    QString all;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        QString l = text.lines.at(i);
        // Only the last line of a file that had no final newline is written bare; with crlf set
        // and a final newline, lines "a" and "b\r" become "a\r\nb\r\n".
        if (i == text.lines.size() - 1 && !text.endsWithNewline) {
            all += l;
            break;
        }
        if (text.crlf && !l.endsWith(u'\r'))
            l += u'\r';
        all += l;
        all += u'\n';
    }

    // QSaveFile keeps the mode of a file it replaces.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        refuse();
    // It holds a database password: only its owner may read a new file.
    if (!existed && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        refuse();
    const QByteArray bytes = AnsiEncode(all);
    // On a short write or a failed commit, QSaveFile discards its temporary file, so the old file
    // stays as it was.
    if (f.write(bytes) != bytes.size() || !f.commit())
        refuse();
}

QString OneLine(QString s)
{
    // Each break becomes one blank, so "a\r\nb" becomes "a  b".
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName) {}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defValue) const
{
    const TIniText text = Load(m_fileName);
    const auto r = FindSection(text.lines, section);
    if (!r)
        return defValue.left(MaxValueLength);
    const qsizetype k = FindKey(text.lines, *r, ident);
    if (k < 0)
        return defValue.left(MaxValueLength);
    // A missing section or key gives the default, cut to MaxValueLength just like a stored value.
    return ParseLine(text.lines.at(k)).value.left(MaxValueLength);
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int defValue) const
{
    bool ok = false;
    // With an empty default, a missing key fails toInt and falls back to defValue; ParseLine
    // already trimmed the value, so "key= 42 " reads 42.
    const int v = ReadString(section, ident).toInt(&ok, 10);
    return ok ? v : defValue;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    TIniText text = Load(m_fileName);
    const QString key = ident.trimmed();
    // The line is rebuilt from the trimmed ident, so an existing "Key = x" is rewritten in the
    // caller's spelling with no blanks around '='.
    const QString line = key + u'=' + OneLine(value);
    if (const auto r = FindSection(text.lines, section)) {
        const qsizetype k = FindKey(text.lines, *r, key);
        if (k >= 0) {
            text.lines[k] = line;
        } else {
            // After the section's last non-blank line, before the blank lines that part it from the next.
            qsizetype at = r->end;
            while (at > r->begin && text.lines.at(at - 1).trimmed().isEmpty())
                --at;
            text.lines.insert(at, line);
        }
    } else {
        // A blank line parts the new section from non-blank text above it. Setting endsWithNewline
        // makes the old last line and the new key line both end with a newline.
        if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty())
            text.lines.append(QString());
        text.lines.append(u'[' + section.trimmed() + u']');
        text.lines.append(line);
        text.endsWithNewline = true;
    }
    Save(m_fileName, text);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(Load(m_fileName).lines, section).has_value();
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const TIniText text = Load(m_fileName);
    const auto r = FindSection(text.lines, section);
    return r && FindKey(text.lines, *r, ident) >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const TIniText text = Load(m_fileName);
    if (const auto r = FindSection(text.lines, section)) {
        for (qsizetype i = r->begin; i < r->end; ++i) {
            const TLine l = ParseLine(text.lines.at(i));
            if (l.kind == LineKind::Key)
                keys.append(l.name);
        }
    }
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    for (const QString &line : Load(m_fileName).lines) {
        const TLine l = ParseLine(line);
        if (l.kind == LineKind::Section)
            sections.append(l.name);
    }
    return sections;
}

void TIniFile::EraseSection(const QString &section)
{
    TIniText text = Load(m_fileName);
    const auto r = FindSection(text.lines, section);
    if (!r)
        return;
    // Removes the header through the end of the body, so blank lines before the next header go
    // with it.
    text.lines.remove(r->header, r->end - r->header);
    Save(m_fileName, text);
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    TIniText text = Load(m_fileName);
    const auto r = FindSection(text.lines, section);
    if (!r)
        return;
    const qsizetype k = FindKey(text.lines, *r, ident);
    if (k < 0)
        return;
    // Only the first matching key is removed; a repeated key further down then becomes the one
    // reads find.
    text.lines.removeAt(k);
    Save(m_fileName, text);
}
