#pragma once
// Named text values of the running process ("Sistema_Nome", "login", ...), readable anywhere by
// name, with typed access in the user's regional formats and "{KvSession.<name>}" placeholders.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class TKvSession {
public:
    using TTextEvent = std::function<void(const TKvSession &sender, const QString &valueName, QString &text)>;
    using TChangeEvent = std::function<void(const TKvSession &sender, const QString &valueName)>;

    // One per process: a second one raises "Não é permitido mais que um TKvSession por aplicação."
    TKvSession();
    ~TKvSession();
    TKvSession(const TKvSession &) = delete;
    TKvSession &operator=(const TKvSession &) = delete;

    // name=value entries; names compare without regard to case.
    const QStringList &Items() const { return m_items; }

    // The stored text (empty when absent) after OnGetText.
    QString AsString(const QString &valueName) const;
    // Stores the text after OnSetText, then calls OnChange; the empty text removes the entry.
    void SetAsString(const QString &valueName, const QString &value);

    // Unreadable text gives 0.
    int AsInteger(const QString &valueName) const;
    void SetAsInteger(const QString &valueName, int value);
    // The locale's decimal separator.
    double AsFloat(const QString &valueName) const;
    void SetAsFloat(const QString &valueName, double value);
    // Currency is a double rounded to four decimal places, written with up to four decimals.
    double AsCurrency(const QString &valueName) const;
    void SetAsCurrency(const QString &valueName, double value);
    // The locale's short date and long time patterns (time left out at midnight). Unreadable
    // text gives a null value; a null value removes the entry. A bare time is kept on day zero,
    // 30/12/1899.
    QDateTime AsDateTime(const QString &valueName) const;
    void SetAsDateTime(const QString &valueName, const QDateTime &value);
    QDate AsDate(const QString &valueName) const;
    void SetAsDate(const QString &valueName, const QDate &value);
    QTime AsTime(const QString &valueName) const;
    void SetAsTime(const QString &valueName, const QTime &value);
    // True exactly when the text is "True" in any case; stores "True" or "False".
    bool AsBoolean(const QString &valueName) const;
    void SetAsBoolean(const QString &valueName, bool value);

    // Removes the entry without calling any handler.
    void DeleteValue(const QString &valueName);

    // Replaces each "{KvSession.<name>}" (marker in any case) by AsString(name); a value holding
    // placeholders is substituted in turn. Stops, leaving the rest of the text as it is, at a
    // marker without closing brace or at a placeholder that its own value led back to.
    QString ReplaceValues(const QString &text) const;

    const TTextEvent &OnGetText() const { return m_onGetText; }
    void SetOnGetText(TTextEvent handler) { m_onGetText = std::move(handler); }
    const TTextEvent &OnSetText() const { return m_onSetText; }
    void SetOnSetText(TTextEvent handler) { m_onSetText = std::move(handler); }
    const TChangeEvent &OnChange() const { return m_onChange; }
    void SetOnChange(TChangeEvent handler) { m_onChange = std::move(handler); }

private:
    qsizetype IndexOfName(const QString &valueName) const;

    QStringList m_items;
    TTextEvent m_onGetText;
    TTextEvent m_onSetText;
    TChangeEvent m_onChange;
};

// The process's session values, created on first use (or the instance created directly).
TKvSession &Session();
// Releases the instance Session() created.
void SessionRelease();
