#include "db/KvFieldText.h"

#include "db/KvDataSet.h"
#include "util/DateUtils.h"
#include "util/DisplayFormats.h"

#include <cmath>

namespace {

// Places after the decimal point in the first section of a picture pattern.
int PatternDecimals(const QString &pattern)
{
    int decimals = 0;
    bool after = false;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            break;
        } else if (c == u'.') {
            after = true;
        } else if (after && (c == u'0' || c == u'#')) {
            ++decimals;
        }
    }
    return decimals;
}

qint64 RoundHalfAway(qint64 value, qint64 unit)
{
    const qint64 half = unit / 2;
    return value >= 0 ? (value + half) / unit * unit : -((-value + half) / unit * unit);
}

// "#,##0.00" of an amount in ten-thousandths, without parsing the pattern for every cell.
QString MoneyText(qint64 tenThousandths, QChar decimal, QChar group)
{
    const qint64 cents = RoundHalfAway(tenThousandths, 100) / 100;
    quint64 whole = quint64(cents < 0 ? -cents : cents);
    const int frac = int(whole % 100);
    whole /= 100;
    QString digits = QString::number(whole);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 4);
    if (cents < 0)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += group;
        out += digits[i];
    }
    out += decimal;
    out += QChar(u'0' + frac / 10);
    out += QChar(u'0' + frac % 10);
    return out;
}

} // namespace

qint64 KvAmountOf(double value)
{
    return std::llround(value * 10000.0);
}

QString KvFormatAmount(const QString &pattern, qint64 tenThousandths)
{
    const int decimals = std::min(PatternDecimals(pattern), 4);
    qint64 unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    // Rounded exactly first, the double handed on is already on the pattern's last place.
    return FormatNumber(pattern, double(RoundHalfAway(tenThousandths, unit)) / 10000.0);
}

TKvFieldText::TKvFieldText(const TKvDataSet &dataSet)
    : m_dataSet(dataSet), m_dateFormat(LocaleShortDateFormat()),
      m_timeFormat(m_locale.timeFormat(QLocale::LongFormat)), m_decimal(m_locale.decimalPoint().at(0)),
      m_group(m_locale.groupSeparator().at(0))
{
    const QString money = DisplayFormats().at(kMoneyFormat);
    m_fields.reserve(size_t(dataSet.FieldCount()));
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TKvField &f = dataSet.Fields(i);
        m_fields.push_back({f.DataType(), f.DisplayFormat(), f.DisplayFormat() == money});
    }
}

QString TKvFieldText::Text(int field, qint64 row) const
{
    const TKvColumn &c = m_dataSet.Store().Column(field);
    if (c.IsNull(row))
        return QString();
    const TFieldInfo &info = m_fields[size_t(field)];
    switch (c.Storage()) {
    case TKvStorage::Bytes: {
        const QByteArrayView v = c.Bytes(row);
        return QString::fromUtf8(v.data(), v.size());
    }
    case TKvStorage::Float: {
        const double v = c.Float(row);
        if (info.Type == TKvFieldType::ftCurrency) {
            if (info.Money)
                return MoneyText(KvAmountOf(v), m_decimal, m_group);
            if (!info.Format.isEmpty())
                return KvFormatAmount(info.Format, KvAmountOf(v));
        }
        return FormatNumber(info.Format, v);
    }
    case TKvStorage::Int:
        break;
    }
    const qint64 v = c.Int(row);
    switch (info.Type) {
    case TKvFieldType::ftDate:
        return m_locale.toString(KvDecodeDate(v), m_dateFormat);
    case TKvFieldType::ftTime:
        return m_locale.toString(KvDecodeTime(v), m_timeFormat);
    case TKvFieldType::ftDateTime: {
        QDate date;
        QTime time;
        KvDecodeDateTime(v, date, time);
        const QString d = m_locale.toString(date, m_dateFormat);
        return time == QTime(0, 0) ? d : d + u' ' + m_locale.toString(time, m_timeFormat);
    }
    case TKvFieldType::ftBoolean:
        return v ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return info.Format.isEmpty() ? QString::number(v) : FormatNumber(info.Format, double(v));
    }
}
