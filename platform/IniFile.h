#pragma once
// A Windows profile (INI) file: sections in brackets, key=value lines, ';' comments.
// Section and key names match without regard to case and surrounding blanks are trimmed.
// Nothing is cached: every read goes to the file, every write replaces the file at once
// (a temporary file in the same folder renamed over it, so a crash never leaves half a file).
// The file is in the ANSI code page (Windows-1252).
#include "util/Exceptions.h"

#include <QString>
#include <QStringList>

// A write the system refused.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    // Longest value a read returns; longer values are cut.
    static constexpr qsizetype MaxValueLength = 2047;

    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }

    // Missing file, section or key gives the default.
    QString ReadString(const QString &section, const QString &ident, const QString &defValue = QString()) const;
    // Decimal text; anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int defValue = 0) const;

    // Creates the file (mode 0600), the section and the key when missing; other lines are kept as
    // they were. Line breaks in the value become blanks (they would start new lines in the file).
    // Raises EIniFileException("Unable to write to <full path>") when the file cannot be written.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    // Removes the section with its lines; nothing is written when it is missing.
    void EraseSection(const QString &section);
    // Removes the key's line; nothing is written when it is missing.
    void DeleteKey(const QString &section, const QString &ident);

private:
    QString m_fileName;
};
