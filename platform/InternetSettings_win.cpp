// The registry behind TInternetSettings on Windows.
#include "platform/InternetSettings.h"

#include <windows.h>
#include <wininet.h>

namespace {

const QString kKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

std::wstring Wide(const QString &s)
{
    return s.toStdWString();
}

// The value's type and bytes; false when the key or the value is missing.
bool Query(const QString &key, const QString &name, DWORD &type, QByteArray &data)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // The first call, with no buffer, only reports the byte size. The second reads into a buffer
    // of that size and writes the count actually copied back into size, which the second resize
    // keeps. If the value grew between the two calls, the second call fails and the query reports
    // false.
    LONG rc = RegQueryValueExW(h, Wide(name).c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        data.resize(qsizetype(size));
        rc = RegQueryValueExW(h, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
        data.resize(qsizetype(size));
    }
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

bool Set(const QString &key, const QString &name, DWORD type, const void *data, DWORD size)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_WRITE, &h) != ERROR_SUCCESS)
        return false;
    // The key is opened for this one write and closed again. Set never creates a key, so a missing
    // key makes the write fail.
    const LONG rc = RegSetValueExW(h, Wide(name).c_str(), 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

} // namespace

QString TInternetSettings::DefaultPath()
{
    // An unset or empty TARPON_INTERNET_SETTINGS falls back to kKey.
    const QString overridden = qEnvironmentVariable("TARPON_INTERNET_SETTINGS");
    return overridden.isEmpty() ? kKey : overridden;
}

TInternetSettings::TInternetSettings(const QString &path) : m_path(path) {}

bool TInternetSettings::Open(bool canCreate)
{
    HKEY h = nullptr;
    LONG rc;
    if (canCreate)
        rc = RegCreateKeyExW(HKEY_CURRENT_USER, Wide(m_path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE, nullptr, &h, nullptr);
    else
        rc = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(m_path).c_str(), 0, KEY_READ, &h);
    // Opening only proves the key exists or could be created; the handle is closed at once. Every
    // later read and write reopens the key by m_path, and m_open merely records this success to
    // gate those calls.
    if (h)
        RegCloseKey(h);
    m_open = rc == ERROR_SUCCESS;
    return m_open;
}

TInternetSettings::Kind TInternetSettings::ValueKind(const QString &name) const
{
    DWORD type = 0;
    QByteArray data;
    if (!m_open || !Query(m_path, name, type, data))
        return Kind::None;
    switch (type) {
    case REG_SZ:
    // Both string types count as Text; ReadText returns REG_EXPAND_SZ bytes as stored, with
    // nothing expanded.
    case REG_EXPAND_SZ: return Kind::Text;
    case REG_DWORD: return Kind::Integer;
    case REG_BINARY: return Kind::Binary;
    default: return Kind::None;
    }
}

std::optional<QString> TInternetSettings::ReadText(const QString &name) const
{
    DWORD type = 0;
    QByteArray data;
    if (!m_open || !Query(m_path, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // The byte count is divided by the width of wchar_t, so an odd trailing byte is left out.
    QString text = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(data.constData()),
                                           int(data.size() / qsizetype(sizeof(wchar_t))));
    // Stored with its terminating null, or without one by a careless writer.
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end >= 0 ? text.left(end) : text;
}

std::optional<qint32> TInternetSettings::ReadInteger(const QString &name) const
{
    DWORD type = 0;
    QByteArray data;
    // Only a four-byte REG_DWORD is accepted, and its bits are copied into a signed value, so a
    // stored 0xFFFFFFFF reads back as -1.
    if (!m_open || !Query(m_path, name, type, data) || type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    qint32 v = 0;
    memcpy(&v, data.constData(), 4);
    return v;
}

std::optional<QByteArray> TInternetSettings::ReadBinary(const QString &name) const
{
    DWORD type = 0;
    QByteArray data;
    if (!m_open || !Query(m_path, name, type, data) || type != REG_BINARY)
        return std::nullopt;
    return data;
}

bool TInternetSettings::WriteText(const QString &name, const QString &value)
{
    const std::wstring w = Wide(value);
    // The size counts the terminating null: "ab" is stored as (2 + 1) × 2 = 6 bytes.
    return m_open && Set(m_path, name, REG_SZ, w.c_str(), DWORD((w.size() + 1) * sizeof(wchar_t)));
}

bool TInternetSettings::WriteInteger(const QString &name, qint32 value)
{
    // A negative value keeps its bit pattern in the DWORD, which ReadInteger turns back into the
    // same number.
    const DWORD v = DWORD(value);
    return m_open && Set(m_path, name, REG_DWORD, &v, sizeof v);
}

bool TInternetSettings::WriteBinary(const QString &name, const QByteArray &value)
{
    return m_open && Set(m_path, name, REG_BINARY, value.constData(), DWORD(value.size()));
}

void TInternetSettings::NotifyChanged()
{
    // The first call tells WinINet its settings changed; the second makes it reload them.
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
}
