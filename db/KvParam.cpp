/*
 * Stores each parameter as a type tag plus a QVariant, filled through the typed setters, and reads
 * it back as text in two ways. AsString gives the plain text form, and LogText builds on it for
 * the statement log, quoting text and dates. Invalid dates and times become NULL instead of being
 * stored. The macro setters only record a kind and its text; the query's macro expansion turns
 * that kind into SQL.
 */
#include "db/KvParam.h"

#include "db/KvAssignVariant.h"

void TKvParam::Clear()
{
    m_type = TKvParamType::ptNull;
    m_value = QVariant();
}

void TKvParam::SetAsString(const QString &value)
{
    m_type = TKvParamType::ptString;
    // A null QString is stored as a non-null empty string, so a string parameter never holds a
    // null variant.
    m_value = value.isNull() ? QStringLiteral("") : value;
}

void TKvParam::SetAsInteger(qint64 value)
{
    m_type = TKvParamType::ptInteger;
    m_value = qlonglong(value);
}

void TKvParam::SetAsFloat(double value)
{
    m_type = TKvParamType::ptFloat;
    m_value = value;
}

void TKvParam::SetAsBoolean(bool value)
{
    m_type = TKvParamType::ptBoolean;
    m_value = value;
}

void TKvParam::SetAsDate(QDate value)
{
    // An invalid date, such as a default-constructed QDate, clears the parameter to NULL rather
    // than keeping a ptDate whose date fields could not be filled.
    if (!value.isValid())
        return Clear();
    m_type = TKvParamType::ptDate;
    m_value = value;
}

void TKvParam::SetAsTime(QTime value)
{
    if (!value.isValid())
        return Clear();
    m_type = TKvParamType::ptTime;
    m_value = value;
}

void TKvParam::SetAsDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return Clear();
    m_type = TKvParamType::ptDateTime;
    m_value = value;
}

void TKvParam::SetAsBytes(const QByteArray &value)
{
    m_type = TKvParamType::ptBytes;
    m_value = value;
}

void TKvParam::SetValue(const QVariant &value)
{
    KvAssignVariant(*this, value);
}

QString TKvParam::AsString() const
{
    switch (m_type) {
    case TKvParamType::ptNull: return QString();
    case TKvParamType::ptDate: return m_value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case TKvParamType::ptTime: return m_value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case TKvParamType::ptDateTime: return m_value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // 'g' with 17 significant digits is enough for the text to read back as the same double; for
    // example, 0.1 prints as 0.10000000000000001.
    case TKvParamType::ptFloat: return QString::number(m_value.toDouble(), 'g', 17);
    // Booleans become "1" or "0".
    case TKvParamType::ptBoolean: return m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TKvParamType::ptBytes: return QString::fromUtf8(m_value.toByteArray());
    default: return m_value.toString();
    }
}

QString TKvParam::LogText() const
{
    switch (m_type) {
    case TKvParamType::ptNull: return QStringLiteral("NULL");
    case TKvParamType::ptInteger:
    case TKvParamType::ptFloat:
    case TKvParamType::ptBoolean: return AsString();
    // Bytes are logged only by their count, for example "<3 bytes>", never by their content.
    case TKvParamType::ptBytes: return QStringLiteral("<%1 bytes>").arg(m_value.toByteArray().size());
    default: {
        QString t = AsString();
        // Single quotes are doubled so the logged value reads as an SQL literal: it's becomes
        // 'it''s'.
        t.replace(u'\'', QStringLiteral("''"));
        return u'\'' + t + u'\'';
    }
    }
}

void TKvMacro::SetAsRaw(const QString &sql)
{
    m_kind = Kind::Raw;
    m_value = sql;
}

void TKvMacro::SetAsLiteral(const QString &text)
{
    m_kind = Kind::Literal;
    m_value = text;
}

void TKvMacro::SetAsNull()
{
    m_kind = Kind::Null;
    m_value.clear();
}

void TKvMacro::Clear()
{
    m_kind = Kind::Unset;
    m_value.clear();
}
