/*
 * Builds display text for a data set's cells without going through TKvField. The constructor reads
 * each field's type and display format once. AppendText then reads the column store directly by
 * field and storage row and appends to the caller's string. Currency values become integer
 * ten-thousandths and are rounded exactly before formatting, and the plain money pattern takes a
 * hand-written path. Each field keeps the text of its last date, so repeated dates are formatted
 * once.
 */
#include "db/KvFieldText.h"

#include "db/KvDataSet.h"
#include "util/DateUtils.h"
#include "util/DisplayFormats.h"

#include <cmath>

namespace {

// Places after the decimal point in the first section of a picture pattern.
int PatternDecimals(const QString &pattern)
{
    // Counts 0 and # after the first point, skips quoted literal text, and stops at the first ;
    // section separator. Example: "#,##0.00;(#,##0.00)" gives 2, and "0.0' un.'" gives 1.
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
    // Rounds to a multiple of unit, halves away from zero, in integers. Example: with unit 100,
    // 12350 gives 12400 and -12350 gives -12400.
    const qint64 half = unit / 2;
    return value >= 0 ? (value + half) / unit * unit : -((-value + half) / unit * unit);
}

// "#,##0.00" of an amount in ten-thousandths appended to `out`, without parsing the pattern
// for every cell.
void AppendMoney(QString &out, qint64 tenThousandths, QChar decimal, QChar group)
{
    // Example: 12345678 ten-thousandths round to 123457 cents, giving "1,234.57" with a point and
    // a comma. The sign is tested after rounding, so an amount that rounds to zero cents shows no
    // minus.
    const qint64 cents = RoundHalfAway(tenThousandths, 100) / 100;
    quint64 whole = quint64(cents < 0 ? -cents : cents);
    const int frac = int(whole % 100);
    whole /= 100;
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (cents < 0)
        out += u'-';
    // Digits are stored lowest first. A group separator follows each digit whose index is a
    // positive multiple of three, which puts one before each remaining run of three.
    for (int i = n - 1; i >= 0; --i) {
        out += QChar(u'0' + (digits[i] - '0'));
        if (i > 0 && i % 3 == 0)
            out += group;
    }
    out += decimal;
    out += QChar(u'0' + frac / 10);
    out += QChar(u'0' + frac % 10);
}

} // namespace

qint64 KvAmountOf(double value)
{
    // Rounds to the nearest ten-thousandth, halves away from zero, so 1.23456 gives 12346.
    return std::llround(value * 10000.0);
}

QString KvFormatAmount(const QString &pattern, qint64 tenThousandths)
{
    // Patterns are capped at 4 places. unit is ten to the number of places the pattern drops: two
    // decimals give unit 100, so 12345678 becomes 12345700 and 1234.57 goes to FormatNumber.
    const int decimals = std::min(PatternDecimals(pattern), 4);
    qint64 unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    // Rounded exactly first, the double handed on is already on the pattern's last place.
    return FormatNumber(pattern, double(RoundHalfAway(tenThousandths, unit)) / 10000.0);
}

TKvFieldText::TKvFieldText(const TKvDataSet &dataSet)
    : m_dataSet(dataSet),
      m_dateFormat(LocaleShortDateFormat()),
      m_timeFormat(m_locale.timeFormat(QLocale::LongFormat)),
      m_decimal(m_locale.decimalPoint().at(0)),
      m_group(m_locale.groupSeparator().at(0))
{
    // A field counts as money only when its format equals the money entry of DisplayFormats
    // exactly.
    const QString money = DisplayFormats().at(kMoneyFormat);
    m_fields.reserve(size_t(dataSet.FieldCount()));
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TKvField &f = dataSet.Fields(i);
        m_fields.push_back({f.DataType(), f.DisplayFormat(), f.DisplayFormat() == money, -1, QString()});
    }
}

const QString &TKvFieldText::DateText(const TFieldInfo &info, qint64 encoded) const
{
    // Keeps one date per field in the const info. The null-text check forces formatting on first
    // use, even if the encoded value equals the starting -1.
    if (info.LastDate != encoded || info.LastDateText.isNull()) {
        info.LastDate = encoded;
        info.LastDateText = m_locale.toString(KvDecodeDate(encoded), m_dateFormat);
    }
    return info.LastDateText;
}

QString TKvFieldText::Text(int field, qint64 row) const
{
    QString out;
    AppendText(field, row, out);
    return out;
}

void TKvFieldText::AppendText(int field, qint64 row, QString &out) const
{
    const TKvColumn &c = m_dataSet.Store().Column(field);
    // A null cell appends nothing. row is a storage row, not a cursor position.
    if (c.IsNull(row))
        return;
    const TFieldInfo &info = m_fields[size_t(field)];
    switch (c.Storage()) {
    case TKvStorage::Bytes: {
        const QByteArrayView v = c.Bytes(row);
        // All-ASCII bytes are appended as Latin-1 to skip the UTF-8 decoder; the resulting text is
        // the same.
        bool ascii = true;
        for (const char ch : v)
            if (uchar(ch) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii)
            out += QLatin1StringView(v.data(), v.size());
        else
            out += QString::fromUtf8(v.data(), v.size());
        return;
    }
    case TKvStorage::Float: {
        const double v = c.Float(row);
        // Only ftCurrency uses the exact amount paths: the money pattern first, then any other
        // format. A currency field with no format, and every other float field, goes to
        // FormatNumber.
        if (info.Type == TKvFieldType::ftCurrency) {
            if (info.Money) {
                AppendMoney(out, KvAmountOf(v), m_decimal, m_group);
                return;
            }
            if (!info.Format.isEmpty()) {
                out += KvFormatAmount(info.Format, KvAmountOf(v));
                return;
            }
        }
        out += FormatNumber(info.Format, v);
        return;
    }
    case TKvStorage::Int: break;
    }
    const qint64 v = c.Int(row);
    switch (info.Type) {
    case TKvFieldType::ftDate: out += DateText(info, v); return;
    case TKvFieldType::ftTime: out += m_locale.toString(KvDecodeTime(v), m_timeFormat); return;
    case TKvFieldType::ftDateTime: {
        QDate date;
        QTime time;
        KvDecodeDateTime(v, date, time);
        // A display format of its own, in Qt's date-time pattern, shows every value alike.
        if (!info.Format.isEmpty()) {
            out += m_locale.toString(QDateTime(date, time), info.Format);
            return;
        }
        out += m_locale.toString(date, m_dateFormat);
        // Without its own format, a midnight time is left out and only the date shows.
        if (time != QTime(0, 0))
            out += u' ' + m_locale.toString(time, m_timeFormat);
        return;
    }
    case TKvFieldType::ftBoolean: out += v ? QLatin1StringView("True") : QLatin1StringView("False"); return;
    // Integer fields with a display format are formatted through FormatNumber as doubles.
    default: out += info.Format.isEmpty() ? QString::number(v) : FormatNumber(info.Format, double(v)); return;
    }
}
