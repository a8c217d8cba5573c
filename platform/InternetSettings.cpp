/*
 * Backs TInternetSettings with an INI file outside Windows. Each value is a key in one section
 * named after the registry path, and its type is a prefix on the stored text. Open decides whether
 * later calls touch the file at all, and each read or write then goes to the file afresh through
 * TIniFile. ReadFlag lies outside the platform block and builds only on ValueKind and the typed
 * readers.
 */
#include "platform/InternetSettings.h"

#include "platform/IniFile.h"
#include "platform/RegionalText.h"

#include <QDir>
#include <QFileInfo>

bool TInternetSettings::ReadFlag(const QString &name) const
{
    switch (ValueKind(name)) {
    case Kind::Text: {
        const QString t = ReadText(name).value_or(QString()).toUpper();
        // The test is a substring search in that list: "yes" and "enabled" count as true, "no"
        // does not.
        return !t.isEmpty() && QStringLiteral("YES,TRUE,T,ENABLED,1").contains(t);
    }
    case Kind::Integer: return ReadInteger(name).value_or(0) != 0;
    case Kind::Binary: {
        const QByteArray b = ReadBinary(name).value_or(QByteArray());
        return !b.isEmpty() && b.at(0) != 0;
    }
    case Kind::None: break;
    }
    return false;
}

#ifndef Q_OS_WIN

namespace {

const QString kSection = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
const QString kText = QStringLiteral("sz:");
const QString kInteger = QStringLiteral("dword:");
const QString kBinary = QStringLiteral("hex:");

} // namespace

QString TInternetSettings::DefaultPath()
{
    const QString overridden = qEnvironmentVariable("TARPON_INTERNET_SETTINGS");
    if (!overridden.isEmpty())
        return overridden;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tarpon/internet-settings.ini");
}

TInternetSettings::TInternetSettings(const QString &path) : m_path(path) {}

bool TInternetSettings::Open(bool canCreate)
{
    if (!canCreate) {
        // The key exists when the file holds its section; a missing file reads as no section.
        m_open = TIniFile(m_path).SectionExists(kSection);
        return m_open;
    }
    const QFileInfo file(m_path);
    // The folder must exist and be writable because TIniFile replaces the file there. The file
    // itself need not exist yet; the first write creates it.
    m_open = QDir().mkpath(file.absolutePath()) && QFileInfo(file.absolutePath()).isWritable()
             && (!file.exists() || (file.isFile() && file.isWritable()));
    return m_open;
}

QString TInternetSettings::Raw(const QString &name) const
{
    if (!m_open)
        return QString();
    return TIniFile(m_path).ReadString(kSection, name);
}

TInternetSettings::Kind TInternetSettings::ValueKind(const QString &name) const
{
    // Existence is checked first because ReadString gives an empty default for a missing key,
    // which would otherwise look like an empty text value.
    if (!m_open || !TIniFile(m_path).ValueExists(kSection, name))
        return Kind::None;
    const QString raw = Raw(name);
    // Prefixes match in any case; anything else, "sz:" or no prefix at all, counts as text.
    if (raw.startsWith(kInteger, Qt::CaseInsensitive))
        return Kind::Integer;
    if (raw.startsWith(kBinary, Qt::CaseInsensitive))
        return Kind::Binary;
    return Kind::Text;
}

std::optional<QString> TInternetSettings::ReadText(const QString &name) const
{
    if (ValueKind(name) != Kind::Text)
        return std::nullopt;
    const QString raw = Raw(name);
    // "sz:proxy:8080" gives "proxy:8080"; a bare "proxy" is returned whole.
    return raw.startsWith(kText, Qt::CaseInsensitive) ? raw.mid(kText.size()) : raw;
}

std::optional<qint32> TInternetSettings::ReadInteger(const QString &name) const
{
    if (ValueKind(name) != Kind::Integer)
        return std::nullopt;
    return Regional::ParseInt(Raw(name).mid(kInteger.size()));
}

std::optional<QByteArray> TInternetSettings::ReadBinary(const QString &name) const
{
    if (ValueKind(name) != Kind::Binary)
        return std::nullopt;
    QByteArray bytes;
    const QString list = Raw(name).mid(kBinary.size());
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint b = part.trimmed().toUInt(&ok, 16);
        // One bad part rejects the whole value: "hex:01, ff" gives 01 FF, "hex:01,1ff" gives
        // nothing, and "hex:" gives an empty array.
        if (!ok || b > 0xFF)
            return std::nullopt;
        bytes += char(b);
    }
    return bytes;
}

bool TInternetSettings::WriteRaw(const QString &name, const QString &raw)
{
    if (!m_open)
        return false;
    try {
        TIniFile(m_path).WriteString(kSection, name, raw);
        return true;
    } catch (const EIniFileException &) {
        return false;
    }
}

bool TInternetSettings::WriteText(const QString &name, const QString &value)
{
    return WriteRaw(name, kText + value);
}

bool TInternetSettings::WriteInteger(const QString &name, qint32 value)
{
    return WriteRaw(name, kInteger + QString::number(value));
}

bool TInternetSettings::WriteBinary(const QString &name, const QByteArray &value)
{
    QStringList parts;
    for (char b : value)
        parts.append(QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0')));
    return WriteRaw(name, kBinary + parts.join(u','));
}

void TInternetSettings::NotifyChanged() {}

#endif
