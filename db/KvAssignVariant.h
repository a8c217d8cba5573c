#pragma once
// Fields and parameters take a QVariant through the setter of its type.
#include <QVariant>

// An invalid or null QVariant clears; numbers go as integer or float, dates, times and bytes as
// such, anything else as text.
template <class T>
void KvAssignVariant(T &target, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return target.Clear();
    switch (value.typeId()) {
    case QMetaType::Bool: return target.SetAsBoolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return target.SetAsInteger(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return target.SetAsFloat(value.toDouble());
    case QMetaType::QDate: return target.SetAsDate(value.toDate());
    case QMetaType::QTime: return target.SetAsTime(value.toTime());
    case QMetaType::QDateTime: return target.SetAsDateTime(value.toDateTime());
    case QMetaType::QByteArray: return target.SetAsBytes(value.toByteArray());
    default: return target.SetAsString(value.toString());
    }
}
