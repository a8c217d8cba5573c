#pragma once
// Named parameters (bound values of a prepared statement) and text macros of a query.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

enum class TKvParamType { ptNull, ptString, ptInteger, ptFloat, ptBoolean, ptDate, ptTime, ptDateTime, ptBytes };

class TKvParam {
public:
    explicit TKvParam(const QString &name = QString()) : m_name(name) {}

    const QString &Name() const { return m_name; }
    TKvParamType DataType() const { return m_type; }
    bool IsNull() const { return m_type == TKvParamType::ptNull; }
    const QVariant &Value() const { return m_value; }

    // The server receives NULL.
    void Clear();
    void SetAsString(const QString &value);
    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDate(QDate value); // an invalid date clears
    void SetAsTime(QTime value);
    void SetAsDateTime(const QDateTime &value);
    void SetAsBytes(const QByteArray &value);
    void SetValue(const QVariant &value); // by the variant's type; invalid or null clears

    QString AsString() const;
    // The value as the statement log shows it: NULL, a number, or quoted text.
    QString LogText() const;

private:
    QString m_name;
    TKvParamType m_type = TKvParamType::ptNull;
    QVariant m_value;
};

// A macro stands for SQL text put in place of every &Name before the statement runs.
class TKvMacro {
public:
    enum class Kind { Unset, Raw, Literal, Null };

    explicit TKvMacro(const QString &name = QString()) : m_name(name) {}

    const QString &Name() const { return m_name; }
    Kind MacroKind() const { return m_kind; }
    const QString &Value() const { return m_value; }

    // SQL text pasted as written.
    void SetAsRaw(const QString &sql);
    // A string literal: quoted and escaped by the client library for the connection when
    // the statement runs, so nothing in the text can end the literal.
    void SetAsLiteral(const QString &text);
    // The keyword NULL.
    void SetAsNull();
    void Clear();

private:
    QString m_name;
    Kind m_kind = Kind::Unset;
    QString m_value;
};
