#include "db/KvField.h"

#include "db/KvAssignVariant.h"
#include "db/KvDataSet.h"
#include "util/Exceptions.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;

QString FloatText(double v) { return QString::number(v, 'g', 15); }

bool ParseFloat(const QString &text, double &out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A single comma is taken as the decimal separator of a Brazilian number.
    if (t.contains(u',') && !t.contains(u'.'))
        t.replace(u',', u'.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

bool ParseInt(const QString &text, qint64 &out)
{
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

bool ParseBool(const QString &text, bool &out)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"1" || t == u"s" || t == u"sim" || t == u"y" || t == u"yes") {
        out = true;
        return true;
    }
    if (t == u"false" || t == u"f" || t == u"0" || t == u"n" || t == u"não" || t == u"nao" || t == u"no") {
        out = false;
        return true;
    }
    return false;
}

} // namespace

qsizetype KvUtf8Prefix(const char *data, qsizetype size, int chars)
{
    if (chars <= 0 || size <= chars)
        return size; // never more characters than bytes
    qsizetype i = 0;
    int n = 0;
    while (i < size && n < chars) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        qsizetype step = 1;
        if (c >= 0xF0)
            step = 4;
        else if (c >= 0xE0)
            step = 3;
        else if (c >= 0xC0)
            step = 2;
        i = std::min(size, i + step);
        ++n;
    }
    return i;
}

double KvDateTimeToDays(const QDateTime &value)
{
    const qint64 days = value.date().toJulianDay() - KvZeroDate().toJulianDay();
    const double frac = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the zero date the fraction counts away from zero, as the days do.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

QDateTime KvDaysToDateTime(double days)
{
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(frac * double(kMsPerDay)));
    qint64 d = qint64(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        d += days < 0 ? -1 : 1;
    }
    return QDateTime(KvZeroDate().addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime KvParseDateTimeText(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,6}))?)?)?\s*$)"));
    static const QRegularExpression br(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
        if (m.hasCaptured(7))
            ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    } else {
        m = br.match(text);
        if (!m.hasMatch())
            return QDateTime();
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

TKvField::TKvField(TKvDataSet *dataSet, int index, const TKvFieldDef &def)
    : m_dataSet(dataSet), m_index(index), m_def(def)
{
}

int TKvField::DisplayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    if (m_def.DataType == TKvFieldType::ftString && m_def.Size > 0)
        return m_def.Size;
    return 10;
}

void TKvField::FocusControl() const
{
    if (m_focus)
        m_focus();
}

qint64 TKvField::Row() const { return m_dataSet->CurrentRow(); }

bool TKvField::IsNull() const { return !Cell().first; }

std::pair<const TKvColumn *, qint64> TKvField::Cell() const
{
    const qint64 row = Row();
    if (row < 0)
        return {nullptr, row};
    const TKvColumn &c = m_dataSet->Store().Column(m_index);
    return {c.IsNull(row) ? nullptr : &c, row};
}

void TKvField::ConvertError(const QString &text, const char *what) const
{
    throw EConvertError(FormatPattern(QStringLiteral("'%s' is not a valid %s"), {text, QString::fromLatin1(what)}));
}

QString TKvField::AsString() const
{
    const auto [c, row] = Cell();
    if (!c)
        return QString();
    switch (c->Storage()) {
    case TKvStorage::Bytes: {
        const QByteArrayView v = c->Bytes(row);
        return QString::fromUtf8(v.data(), v.size());
    }
    case TKvStorage::Float:
        return FloatText(c->Float(row));
    case TKvStorage::Int:
        break;
    }
    const qint64 v = c->Int(row);
    switch (m_def.DataType) {
    case TKvFieldType::ftBoolean: return v ? QStringLiteral("True") : QStringLiteral("False");
    case TKvFieldType::ftDate: return KvDateText(v);
    case TKvFieldType::ftTime: return KvTimeText(v);
    case TKvFieldType::ftDateTime: return KvDateTimeText(v);
    default: return QString::number(v);
    }
}

qint64 TKvField::AsInteger() const
{
    const auto [c, row] = Cell();
    if (!c)
        return 0;
    switch (c->Storage()) {
    case TKvStorage::Int:
        if (KvIsDateTimeType(m_def.DataType))
            return qint64(std::floor(AsFloat()));
        return c->Int(row);
    case TKvStorage::Float:
        return std::llround(c->Float(row));
    case TKvStorage::Bytes:
        break;
    }
    const QString t = AsString();
    qint64 v = 0;
    if (!ParseInt(t, v)) {
        double d = 0;
        if (m_def.DataType == TKvFieldType::ftBCD && ParseFloat(t, d))
            return std::llround(d);
        ConvertError(t, "integer value");
    }
    return v;
}

double TKvField::AsFloat() const
{
    const auto [c, row] = Cell();
    if (!c)
        return 0;
    switch (c->Storage()) {
    case TKvStorage::Float:
        return c->Float(row);
    case TKvStorage::Int:
        if (KvIsDateTimeType(m_def.DataType))
            return KvDateTimeToDays(AsDateTime());
        return double(c->Int(row));
    case TKvStorage::Bytes:
        break;
    }
    const QString t = AsString();
    double v = 0;
    if (!ParseFloat(t, v))
        ConvertError(t, "floating point value");
    return v;
}

bool TKvField::AsBoolean() const
{
    const auto [c, row] = Cell();
    if (!c)
        return false;
    switch (c->Storage()) {
    case TKvStorage::Int: return c->Int(row) != 0;
    case TKvStorage::Float: return c->Float(row) != 0;
    case TKvStorage::Bytes: break;
    }
    const QString t = AsString();
    bool b = false;
    if (!ParseBool(t, b))
        ConvertError(t, "boolean value");
    return b;
}

QDateTime TKvField::AsDateTime() const
{
    const auto [c, row] = Cell();
    if (!c)
        return KvZeroDateTime();
    switch (c->Storage()) {
    case TKvStorage::Float:
        return KvDaysToDateTime(c->Float(row));
    case TKvStorage::Int: {
        const qint64 v = c->Int(row);
        switch (m_def.DataType) {
        case TKvFieldType::ftDate: return QDateTime(KvDecodeDate(v), QTime(0, 0));
        case TKvFieldType::ftTime: return QDateTime(KvZeroDate(), KvDecodeTime(v));
        case TKvFieldType::ftDateTime: return KvDecodeDateTime(v);
        default: return KvDaysToDateTime(double(v));
        }
    }
    case TKvStorage::Bytes:
        break;
    }
    const QString t = AsString();
    const QDateTime dt = KvParseDateTimeText(t);
    if (!dt.isValid()) {
        if (t.trimmed().isEmpty())
            return KvZeroDateTime();
        ConvertError(t, "date and time");
    }
    return dt;
}

QDate TKvField::AsDate() const { return AsDateTime().date(); }

QTime TKvField::AsTime() const { return AsDateTime().time(); }

QByteArray TKvField::AsBytes() const
{
    const auto [c, row] = Cell();
    if (!c)
        return QByteArray();
    if (c->Storage() == TKvStorage::Bytes)
        return c->Bytes(row).toByteArray();
    return AsString().toUtf8();
}

QVariant TKvField::AsVariant() const
{
    if (IsNull())
        return QVariant();
    switch (m_def.DataType) {
    case TKvFieldType::ftSmallint:
    case TKvFieldType::ftInteger:
    case TKvFieldType::ftLargeint: return QVariant(qlonglong(AsInteger()));
    case TKvFieldType::ftBoolean: return QVariant(AsBoolean());
    case TKvFieldType::ftFloat:
    case TKvFieldType::ftCurrency: return QVariant(AsFloat());
    case TKvFieldType::ftDate: return QVariant(AsDate());
    case TKvFieldType::ftTime: return QVariant(AsTime());
    case TKvFieldType::ftDateTime: return QVariant(AsDateTime());
    case TKvFieldType::ftBlob: return QVariant(AsBytes());
    default: return QVariant(AsString());
    }
}

qint64 TKvField::WritableRow() const
{
    const TKvDataSetState st = m_dataSet->State();
    if (st != TKvDataSetState::dsEdit && st != TKvDataSetState::dsInsert)
        RaiseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_readOnly)
        RaiseErrorFmt(QStringLiteral("Field '%s' cannot be modified"), {DisplayName()});
    return Row();
}

void TKvField::StoreTextView(qint64 row, const char *data, qsizetype size)
{
    if (m_def.DataType == TKvFieldType::ftString && m_def.Size > 0)
        size = KvUtf8Prefix(data, size, m_def.Size);
    m_dataSet->m_store.Column(m_index).SetBytes(row, data, size);
}

void TKvField::StoreText(qint64 row, const QByteArray &utf8) { StoreTextView(row, utf8.constData(), utf8.size()); }

void TKvField::Clear()
{
    const qint64 row = WritableRow();
    m_dataSet->m_store.Column(m_index).SetNull(row);
}

void TKvField::SetAsString(const QString &value)
{
    const qint64 row = WritableRow();
    TKvColumn &c = m_dataSet->m_store.Column(m_index);
    if (c.Storage() == TKvStorage::Bytes) {
        StoreText(row, value.toUtf8());
        return;
    }
    if (value.trimmed().isEmpty()) {
        c.SetNull(row);
        return;
    }
    if (c.Storage() == TKvStorage::Float) {
        double d = 0;
        if (!ParseFloat(value, d))
            ConvertError(value, "floating point value");
        c.SetFloat(row, d);
        return;
    }
    switch (m_def.DataType) {
    case TKvFieldType::ftBoolean: {
        bool b = false;
        if (!ParseBool(value, b))
            ConvertError(value, "boolean value");
        c.SetInt(row, b ? 1 : 0);
        return;
    }
    case TKvFieldType::ftDate:
    case TKvFieldType::ftTime:
    case TKvFieldType::ftDateTime: {
        QDateTime dt = KvParseDateTimeText(value);
        if (!dt.isValid() && m_def.DataType == TKvFieldType::ftTime) {
            const QTime t = QTime::fromString(value.trimmed(), QStringLiteral("H:mm:ss"));
            if (t.isValid())
                dt = QDateTime(KvZeroDate(), t);
        }
        if (!dt.isValid())
            ConvertError(value, m_def.DataType == TKvFieldType::ftTime ? "time" : "date");
        SetAsDateTime(dt);
        return;
    }
    default: {
        qint64 v = 0;
        if (!ParseInt(value, v))
            ConvertError(value, "integer value");
        c.SetInt(row, v);
        return;
    }
    }
}

void TKvField::SetAsInteger(qint64 value)
{
    const qint64 row = WritableRow();
    TKvColumn &c = m_dataSet->m_store.Column(m_index);
    switch (c.Storage()) {
    case TKvStorage::Int:
        if (KvIsDateTimeType(m_def.DataType))
            SetAsFloat(double(value));
        else
            c.SetInt(row, m_def.DataType == TKvFieldType::ftBoolean ? (value != 0) : value);
        return;
    case TKvStorage::Float: c.SetFloat(row, double(value)); return;
    case TKvStorage::Bytes: StoreText(row, QByteArray::number(value)); return;
    }
}

void TKvField::SetAsFloat(double value)
{
    const qint64 row = WritableRow();
    TKvColumn &c = m_dataSet->m_store.Column(m_index);
    switch (c.Storage()) {
    case TKvStorage::Float: c.SetFloat(row, value); return;
    case TKvStorage::Bytes: StoreText(row, FloatText(value).toUtf8()); return;
    case TKvStorage::Int: break;
    }
    if (KvIsDateTimeType(m_def.DataType))
        SetAsDateTime(KvDaysToDateTime(value));
    else
        c.SetInt(row, m_def.DataType == TKvFieldType::ftBoolean ? (value != 0) : std::llround(value));
}

void TKvField::SetAsBoolean(bool value)
{
    const qint64 row = WritableRow();
    TKvColumn &c = m_dataSet->m_store.Column(m_index);
    switch (c.Storage()) {
    case TKvStorage::Float: c.SetFloat(row, value ? 1 : 0); return;
    case TKvStorage::Bytes: StoreText(row, value ? QByteArray("True") : QByteArray("False")); return;
    case TKvStorage::Int: c.SetInt(row, value ? 1 : 0); return;
    }
}

void TKvField::SetAsDateTime(const QDateTime &value)
{
    const qint64 row = WritableRow();
    TKvColumn &c = m_dataSet->m_store.Column(m_index);
    if (!value.isValid()) {
        c.SetNull(row);
        return;
    }
    switch (c.Storage()) {
    case TKvStorage::Float: c.SetFloat(row, KvDateTimeToDays(value)); return;
    case TKvStorage::Bytes:
        StoreText(row, value.toString(value.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                                  : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           .toUtf8());
        return;
    case TKvStorage::Int: break;
    }
    switch (m_def.DataType) {
    case TKvFieldType::ftDate: c.SetInt(row, KvEncodeDate(value.date())); return;
    case TKvFieldType::ftTime: c.SetInt(row, KvEncodeTime(value.time())); return;
    case TKvFieldType::ftDateTime: c.SetInt(row, KvEncodeDateTime(value)); return;
    default: c.SetInt(row, qint64(std::floor(KvDateTimeToDays(value)))); return;
    }
}

void TKvField::SetAsDate(QDate value)
{
    if (!value.isValid()) {
        SetAsDateTime(QDateTime());
        return;
    }
    SetAsDateTime(QDateTime(value, QTime(0, 0)));
}

void TKvField::SetAsTime(QTime value)
{
    if (!value.isValid()) {
        SetAsDateTime(QDateTime());
        return;
    }
    SetAsDateTime(QDateTime(KvZeroDate(), value));
}

void TKvField::SetAsBytes(const QByteArray &value)
{
    const qint64 row = WritableRow();
    TKvColumn &c = m_dataSet->m_store.Column(m_index);
    if (c.Storage() == TKvStorage::Bytes)
        StoreText(row, value);
    else
        SetAsString(QString::fromUtf8(value));
}

void TKvField::SetValue(const QVariant &value) { KvAssignVariant(*this, value); }
