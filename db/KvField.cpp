/*
 * Implements a field's reads and writes against the data set's current row. A read fetches the
 * cell, then converts from the column's storage (Int, Float or Bytes) to the wanted type. The
 * declared field type decides whether an Int cell is a boolean, an encoded date or time, or a
 * plain number. A write checks the state and the read-only flag, converts to the column's storage,
 * and goes through the data set's SetCell calls. Text that does not parse raises EConvertError;
 * invalid dates, and blank text for a non-text column, clear the cell.
 */
#include "db/KvField.h"

#include "db/KvAssignVariant.h"
#include "db/KvDataSet.h"
#include "util/Exceptions.h"

#include <cmath>

namespace {

QString FloatText(double v)
{
    // Uses 15 significant digits in 'g' form, so 0.1 prints as "0.1" rather than the 17-digit form
    // of the double.
    return QString::number(v, 'g', 15);
}

bool ParseFloat(const QString &text, double &out)
{
    // Blank text fails rather than reading as zero. With both a comma and a point present, the
    // text is left unchanged, so "1.234,56" fails.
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
    // Surrounding spaces are allowed; anything that is not a whole number, such as "1.5", fails.
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

bool ParseBool(const QString &text, bool &out)
{
    // Matching ignores case after trimming and accepts English and Portuguese words. Anything
    // else, including blank text, fails.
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

TKvField::TKvField(TKvDataSet *dataSet, int index, const TKvFieldDef &def)
    : m_dataSet(dataSet), m_index(index), m_def(def)
{
}

int TKvField::DisplayWidth() const
{
    // An explicit width wins. Otherwise a sized string field shows its size, and every other field
    // shows 10.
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

bool TKvField::IsNull() const
{
    // No current row also reads as null.
    return !Cell().first;
}

std::pair<const TKvColumn *, qint64> TKvField::Cell() const
{
    return m_dataSet->CellAt(m_index);
}

void TKvField::ConvertError(const QString &text, const char *what) const
{
    // Always throws, so callers need no return after it.
    throw EConvertError(FormatPattern(QStringLiteral("'%s' is not a valid %s"), {text, QString::fromLatin1(what)}));
}

QString TKvField::AsString() const
{
    const auto [c, row] = Cell();
    if (!c)
        return QString();
    // Bytes cells are decoded as UTF-8 and float cells use FloatText. Int cells are read by
    // declared type: an ftBoolean 0 gives "False", and other integer types give their decimal
    // digits.
    switch (c->Storage()) {
    case TKvStorage::Bytes: {
        const QByteArrayView v = c->Bytes(row);
        return QString::fromUtf8(v.data(), v.size());
    }
    case TKvStorage::Float: return FloatText(c->Float(row));
    case TKvStorage::Int: break;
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
        // Date and time types take the floor of AsFloat's day count, so any time on a given day
        // gives that day's whole number.
        if (KvIsDateTimeType(m_def.DataType))
            return qint64(std::floor(AsFloat()));
        return c->Int(row);
    // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    case TKvStorage::Float: return std::llround(c->Float(row));
    case TKvStorage::Bytes: break;
    }
    const QString t = AsString();
    qint64 v = 0;
    // Text must hold a whole number. An ftBCD field also accepts a decimal, rounded, so "2.5"
    // gives 3.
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
    case TKvStorage::Float: return c->Float(row);
    case TKvStorage::Int:
        // Int cells of date and time types are decoded to a QDateTime first, then turned into a
        // day count.
        if (KvIsDateTimeType(m_def.DataType))
            return KvDateTimeToDays(AsDateTime());
        return double(c->Int(row));
    case TKvStorage::Bytes: break;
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
    // Any nonzero number reads as true; text must match one of ParseBool's words.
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
    case TKvStorage::Float: return KvDaysToDateTime(c->Float(row));
    case TKvStorage::Int: {
        const qint64 v = c->Int(row);
        // Int cells decode by declared type: ftDate at midnight, ftTime on the zero date. Any
        // other Int type is read as a whole day count.
        switch (m_def.DataType) {
        case TKvFieldType::ftDate: return QDateTime(KvDecodeDate(v), QTime(0, 0));
        case TKvFieldType::ftTime: return QDateTime(KvZeroDate(), KvDecodeTime(v));
        case TKvFieldType::ftDateTime: return KvDecodeDateTime(v);
        default: return KvDaysToDateTime(double(v));
        }
    }
    case TKvStorage::Bytes: break;
    }
    const QString t = AsString();
    const QDateTime dt = KvParseDateTimeText(t);
    if (!dt.isValid()) {
        // Blank text gives the zero date instead of raising.
        if (t.trimmed().isEmpty())
            return KvZeroDateTime();
        ConvertError(t, "date and time");
    }
    return dt;
}

QDate TKvField::AsDate() const
{
    return AsDateTime().date();
}

QTime TKvField::AsTime() const
{
    return AsDateTime().time();
}

QByteArray TKvField::AsBytes() const
{
    const auto [c, row] = Cell();
    if (!c)
        return QByteArray();
    // A non-text column gives the UTF-8 of AsString, so a float 1.5 gives "1.5".
    if (c->Storage() == TKvStorage::Bytes)
        return c->Bytes(row).toByteArray();
    return AsString().toUtf8();
}

QVariant TKvField::AsVariant() const
{
    if (IsNull())
        return QVariant();
    // The variant's type follows the declared field type, not the storage. Types not listed, such
    // as ftString and ftBCD, come back as text.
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

void TKvField::CheckWritable() const
{
    // The state is checked before the read-only flag, so a closed data set reports the mode error
    // even for a read-only field. A missing current row is caught later, by EditRow.
    const TKvDataSetState st = m_dataSet->State();
    if (st != TKvDataSetState::dsEdit && st != TKvDataSetState::dsInsert)
        RaiseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (m_readOnly)
        RaiseErrorFmt(QStringLiteral("Field '%s' cannot be modified"), {DisplayName()});
}

void TKvField::StoreText(const QByteArray &utf8)
{
    m_dataSet->SetCellText(m_index, utf8.constData(), utf8.size());
}

void TKvField::Clear()
{
    CheckWritable();
    m_dataSet->ClearCell(m_index);
}

void TKvField::SetAsString(const QString &value)
{
    CheckWritable();
    TKvDataSet &ds = *m_dataSet;
    const TKvStorage storage = ds.CellStorage(m_index);
    // Text columns take the value as is, even when blank. Other columns are cleared by blank
    // input, then parsed by storage, and for Int cells by declared type.
    if (storage == TKvStorage::Bytes) {
        StoreText(value.toUtf8());
        return;
    }
    if (value.trimmed().isEmpty()) {
        ds.ClearCell(m_index);
        return;
    }
    if (storage == TKvStorage::Float) {
        double d = 0;
        if (!ParseFloat(value, d))
            ConvertError(value, "floating point value");
        ds.SetCellFloat(m_index, d);
        return;
    }
    switch (m_def.DataType) {
    case TKvFieldType::ftBoolean: {
        bool b = false;
        if (!ParseBool(value, b))
            ConvertError(value, "boolean value");
        ds.SetCellInt(m_index, b ? 1 : 0);
        return;
    }
    case TKvFieldType::ftDate:
    case TKvFieldType::ftTime:
    case TKvFieldType::ftDateTime: {
        QDateTime dt = KvParseDateTimeText(value);
        // A time field also accepts plain H:mm:ss text, placed on the zero date, when the general
        // parser rejects it.
        if (!dt.isValid() && m_def.DataType == TKvFieldType::ftTime) {
            const QTime t = QTime::fromString(value.trimmed(), QStringLiteral("H:mm:ss"));
            if (t.isValid())
                dt = QDateTime(KvZeroDate(), t);
        }
        if (!dt.isValid())
            ConvertError(value, m_def.DataType == TKvFieldType::ftTime ? "time" : "date");
        // SetAsDateTime checks writability again, then encodes the value for the column.
        SetAsDateTime(dt);
        return;
    }
    default: {
        qint64 v = 0;
        if (!ParseInt(value, v))
            ConvertError(value, "integer value");
        ds.SetCellInt(m_index, v);
        return;
    }
    }
}

void TKvField::SetAsInteger(qint64 value)
{
    CheckWritable();
    TKvDataSet &ds = *m_dataSet;
    switch (ds.CellStorage(m_index)) {
    case TKvStorage::Int:
        // For date and time types the integer is a day count handed to SetAsFloat. ftBoolean
        // stores 1 for any nonzero value, so 5 becomes 1.
        if (KvIsDateTimeType(m_def.DataType))
            SetAsFloat(double(value));
        else
            ds.SetCellInt(m_index, m_def.DataType == TKvFieldType::ftBoolean ? (value != 0) : value);
        return;
    case TKvStorage::Float: ds.SetCellFloat(m_index, double(value)); return;
    case TKvStorage::Bytes: StoreText(QByteArray::number(value)); return;
    }
}

void TKvField::SetAsFloat(double value)
{
    CheckWritable();
    TKvDataSet &ds = *m_dataSet;
    switch (ds.CellStorage(m_index)) {
    case TKvStorage::Float: ds.SetCellFloat(m_index, value); return;
    case TKvStorage::Bytes: StoreText(FloatText(value).toUtf8()); return;
    case TKvStorage::Int: break;
    }
    // On Int storage, date and time types convert the day count to a QDateTime. ftBoolean stores 0
    // or 1, and other types round halves away from zero.
    if (KvIsDateTimeType(m_def.DataType))
        SetAsDateTime(KvDaysToDateTime(value));
    else
        ds.SetCellInt(m_index, m_def.DataType == TKvFieldType::ftBoolean ? (value != 0) : std::llround(value));
}

void TKvField::SetAsBoolean(bool value)
{
    CheckWritable();
    TKvDataSet &ds = *m_dataSet;
    switch (ds.CellStorage(m_index)) {
    case TKvStorage::Float: ds.SetCellFloat(m_index, value ? 1 : 0); return;
    case TKvStorage::Bytes: StoreText(value ? QByteArray("True") : QByteArray("False")); return;
    case TKvStorage::Int: ds.SetCellInt(m_index, value ? 1 : 0); return;
    }
}

void TKvField::SetAsDateTime(const QDateTime &value)
{
    CheckWritable();
    TKvDataSet &ds = *m_dataSet;
    // An invalid value clears the cell rather than raising.
    if (!value.isValid()) {
        ds.ClearCell(m_index);
        return;
    }
    switch (ds.CellStorage(m_index)) {
    case TKvStorage::Float: ds.SetCellFloat(m_index, KvDateTimeToDays(value)); return;
    // Text columns get yyyy-MM-dd, plus HH:mm:ss only when the time is not midnight.
    case TKvStorage::Bytes:
        StoreText(value
                      .toString(value.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                      .toUtf8());
        return;
    case TKvStorage::Int: break;
    }
    switch (m_def.DataType) {
    case TKvFieldType::ftDate: ds.SetCellInt(m_index, KvEncodeDate(value.date())); return;
    case TKvFieldType::ftTime: ds.SetCellInt(m_index, KvEncodeTime(value.time())); return;
    case TKvFieldType::ftDateTime: ds.SetCellInt(m_index, KvEncodeDateTime(value)); return;
    // Int types outside ftDate, ftTime and ftDateTime keep the floor of the day count, so the time
    // of day is lost.
    default: ds.SetCellInt(m_index, qint64(std::floor(KvDateTimeToDays(value)))); return;
    }
}

void TKvField::SetAsDate(QDate value)
{
    // An invalid date clears the cell. A valid one is taken at midnight, which a text column then
    // writes without a time.
    if (!value.isValid()) {
        SetAsDateTime(QDateTime());
        return;
    }
    SetAsDateTime(QDateTime(value, QTime(0, 0)));
}

void TKvField::SetAsTime(QTime value)
{
    // An invalid time clears the cell. A valid one is placed on the zero date.
    if (!value.isValid()) {
        SetAsDateTime(QDateTime());
        return;
    }
    SetAsDateTime(QDateTime(KvZeroDate(), value));
}

void TKvField::SetAsBytes(const QByteArray &value)
{
    CheckWritable();
    // Text columns take the raw bytes. Other columns decode them as UTF-8 and parse through
    // SetAsString, so empty bytes clear the cell.
    if (m_dataSet->CellStorage(m_index) == TKvStorage::Bytes)
        StoreText(value);
    else
        SetAsString(QString::fromUtf8(value));
}

void TKvField::SetValue(const QVariant &value)
{
    KvAssignVariant(*this, value);
}
