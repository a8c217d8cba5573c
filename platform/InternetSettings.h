#pragma once
// The current user's Internet settings: on Windows the registry key
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings (another key
// under HKEY_CURRENT_USER when $TARPON_INTERNET_SETTINGS names one). Elsewhere a per-user file
// stands in for it: $TARPON_INTERNET_SETTINGS when set, else
// $XDG_CONFIG_HOME/tarpon/internet-settings.ini (~/.config when XDG_CONFIG_HOME is unset), with
// values typed like registry values and stored as "Name=sz:text", "Name=dword:<decimal>" or
// "Name=hex:01,ff,...".
#include <QByteArray>
#include <QString>

#include <optional>

class TInternetSettings {
public:
    enum class Kind { None, Text, Integer, Binary };

    static QString DefaultPath();

    explicit TInternetSettings(const QString &path = DefaultPath());

    const QString &Path() const { return m_path; }

    // Without canCreate: true when the key exists. With canCreate: makes the folder when missing
    // and tells whether the key can be written. Nothing is read or written after a false.
    bool Open(bool canCreate);

    Kind ValueKind(const QString &name) const;
    // Empty when the value is missing or of another kind.
    std::optional<QString> ReadText(const QString &name) const;
    std::optional<qint32> ReadInteger(const QString &name) const;
    std::optional<QByteArray> ReadBinary(const QString &name) const;
    // A value read as a truth value: text when its upper-case form occurs within
    // "YES,TRUE,T,ENABLED,1", an integer when non-zero, binary data by its first byte.
    bool ReadFlag(const QString &name) const;

    // False when the file refused the write.
    bool WriteText(const QString &name, const QString &value);
    bool WriteInteger(const QString &name, qint32 value);
    bool WriteBinary(const QString &name, const QByteArray &value);

    // Tells running programs that the settings changed (on Windows; nothing listens elsewhere).
    static void NotifyChanged();

private:
    QString Raw(const QString &name) const;
    bool WriteRaw(const QString &name, const QString &raw);

    QString m_path;
    bool m_open = false;
};
