/*
 * Keeps session values as "name=value" strings in one list, found by a linear case-insensitive
 * search on the text before the first '='. Every typed getter and setter converts through the
 * Regional helpers and goes through AsString or SetAsString, so the get, set and change handlers
 * see typed access too. One instance is tracked in a file-level pointer, and Session() creates and
 * owns one only when none exists. ReplaceValues expands placeholders again and again, tracking
 * which names produced each character so that it can stop on a loop.
 */
#include "db/KvSessionInfo.h"

#include "platform/RegionalText.h"
#include "util/Exceptions.h"

#include <QList>
#include <QLocale>
#include <QSet>

#include <memory>

namespace {

// g_instance points to the live instance, however it was made; g_owned holds only the one made by
// Session().
TKvSession *g_instance = nullptr;
std::unique_ptr<TKvSession> g_owned;

const QString kMarker = QStringLiteral("{KvSession.");

Regional::TDateTimeFormat SessionFormat(const QLocale &locale)
{
    return Regional::DateTimeFormat(locale);
}

} // namespace

TKvSession::TKvSession()
{
    // Because a second instance raises, Session() called after a direct construction returns that
    // instance and does not make another.
    if (g_instance)
        RaiseErrorFmt(QStringLiteral("Não é permitido mais que um %s por aplicação."), {QStringLiteral("TKvSession")});
    g_instance = this;
}

TKvSession::~TKvSession()
{
    if (g_instance == this)
        g_instance = nullptr;
}

qsizetype TKvSession::IndexOfName(const QString &valueName) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString &item = m_items.at(i);
        const qsizetype eq = item.indexOf(u'=');
        // An entry without '=' is compared as a whole and gives an empty value; the first match
        // wins.
        if (QStringView(item).left(eq < 0 ? item.size() : eq).compare(valueName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TKvSession::AsString(const QString &valueName) const
{
    QString text;
    const qsizetype i = IndexOfName(valueName);
    if (i >= 0) {
        const QString &item = m_items.at(i);
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0)
            text = item.mid(eq + 1);
    }
    // The handler runs even for an absent name, so it can supply a value that is not stored.
    if (m_onGetText)
        m_onGetText(*this, valueName, text);
    return text;
}

void TKvSession::SetAsString(const QString &valueName, const QString &value)
{
    QString text = value;
    if (m_onSetText)
        m_onSetText(*this, valueName, text);
    const qsizetype i = IndexOfName(valueName);
    // Empty text after OnSetText removes the entry, and OnChange is still called. A replaced entry
    // keeps its place but takes the caller's spelling of the name; a new one goes at the end.
    if (text.isEmpty()) {
        if (i >= 0)
            m_items.removeAt(i);
    } else if (i >= 0) {
        m_items[i] = valueName + u'=' + text;
    } else {
        m_items.append(valueName + u'=' + text);
    }
    if (m_onChange)
        m_onChange(*this, valueName);
}

int TKvSession::AsInteger(const QString &valueName) const
{
    return Regional::ParseInt(AsString(valueName)).value_or(0);
}

void TKvSession::SetAsInteger(const QString &valueName, int value)
{
    SetAsString(valueName, QString::number(value));
}

double TKvSession::AsFloat(const QString &valueName) const
{
    // Uses the default QLocale's decimal point; text that cannot be read gives 0.0.
    return Regional::ParseFloat(AsString(valueName), QLocale().decimalPoint().at(0)).value_or(0.0);
}

void TKvSession::SetAsFloat(const QString &valueName, double value)
{
    SetAsString(valueName, Regional::FloatToText(value, QLocale().decimalPoint().at(0)));
}

double TKvSession::AsCurrency(const QString &valueName) const
{
    return Regional::RoundCurrency(AsFloat(valueName));
}

void TKvSession::SetAsCurrency(const QString &valueName, double value)
{
    SetAsString(valueName, Regional::CurrencyToText(value, QLocale().decimalPoint().at(0)));
}

QDateTime TKvSession::AsDateTime(const QString &valueName) const
{
    const QLocale locale;
    return Regional::ParseDateTime(AsString(valueName), SessionFormat(locale), locale).value_or(QDateTime());
}

void TKvSession::SetAsDateTime(const QString &valueName, const QDateTime &value)
{
    const QLocale locale;
    SetAsString(valueName, Regional::DateTimeToText(value, SessionFormat(locale), locale));
}

QDate TKvSession::AsDate(const QString &valueName) const
{
    return AsDateTime(valueName).date();
}

void TKvSession::SetAsDate(const QString &valueName, const QDate &value)
{
    // A date is stored at midnight; an invalid date is passed on as a null QDateTime.
    SetAsDateTime(valueName, value.isValid() ? QDateTime(value, QTime(0, 0)) : QDateTime());
}

QTime TKvSession::AsTime(const QString &valueName) const
{
    return AsDateTime(valueName).time();
}

void TKvSession::SetAsTime(const QString &valueName, const QTime &value)
{
    SetAsDateTime(valueName, value.isValid() ? QDateTime(Regional::ZeroDate(), value) : QDateTime());
}

bool TKvSession::AsBoolean(const QString &valueName) const
{
    // "true" and "TRUE" give true; "1" or "yes" give false.
    return AsString(valueName).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void TKvSession::SetAsBoolean(const QString &valueName, bool value)
{
    SetAsString(valueName, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void TKvSession::DeleteValue(const QString &valueName)
{
    const qsizetype i = IndexOfName(valueName);
    if (i >= 0)
        m_items.removeAt(i);
}

QString TKvSession::ReplaceValues(const QString &text) const
{
    // Each character remembers the names whose values it came from, so a placeholder that a
    // value of its own name produced is recognised as a loop.
    QString result = text;
    // origin[i] indexes chains for each character of result; chain 0 is the empty set of the
    // original text.
    QList<int> origin(result.size(), 0);
    QList<QSet<QString>> chains{QSet<QString>()};
    for (;;) {
        const qsizetype start = result.indexOf(kMarker, 0, Qt::CaseInsensitive);
        if (start < 0)
            return result;
        // The name is whatever lies between the marker and the first later '}'.
        const qsizetype close = result.indexOf(u'}', start + kMarker.size());
        if (close < 0)
            return result;
        const QString name = result.mid(start + kMarker.size(), close - start - kMarker.size());
        const QString key = name.toLower();
        QSet<QString> chain;
        // The chain joins the chains of every character in the placeholder, so a placeholder
        // partly made by a substituted value carries that value's names.
        for (qsizetype i = start; i <= close; ++i)
            chain.unite(chains.at(origin.at(i)));
        // Example: a = "{KvSession.b}" and b = "{KvSession.a}". Expanding "{KvSession.a}" gives
        // b's placeholder tagged {a}, then a's placeholder tagged {a,b}, which stops with
        // "{KvSession.a}".
        if (chain.contains(key))
            return result;
        chain.insert(key);
        chains.append(chain);
        // The name is passed as written, so OnGetText sees the placeholder's own spelling.
        const QString value = AsString(name);
        result.replace(start, close - start + 1, value);
        origin.remove(start, close - start + 1);
        origin.insert(start, value.size(), int(chains.size() - 1));
    }
}

TKvSession &Session()
{
    if (!g_instance)
        g_owned = std::make_unique<TKvSession>();
    return *g_instance;
}

void SessionRelease()
{
    // Only the instance Session() made is destroyed, and its destructor clears g_instance; a
    // directly created instance stays registered.
    g_owned.reset();
}
