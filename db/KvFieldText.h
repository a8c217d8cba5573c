#pragma once
// The text a grid, a copy or a report file shows for a stored value: numbers by the field's
// display format, dates and times in the locale's short forms, texts as stored, and nothing
// for a null (a missing date is not shown as 30/12/1899).
#include "db/KvFieldType.h"

#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <vector>

class TKvDataSet;

// Amounts are compared and summed in ten-thousandths of a real: the four decimals a currency
// value keeps, exactly.
qint64 KvAmountOf(double value);
// An amount in ten-thousandths by a display pattern; rounded half away from zero on that exact
// value (12,345 with two decimals is 12,35), with the locale's separators.
QString KvFormatAmount(const QString &pattern, qint64 tenThousandths);

// Reads cells by storage row, without moving the data set's cursor, so a view can ask for any
// row. Built once per walk: it keeps the locale's patterns and each field's format.
class TKvFieldText {
public:
    explicit TKvFieldText(const TKvDataSet &dataSet);
    QString Text(int field, qint64 storageRow) const;
    // The same text appended to `out`: a copy of a million rows builds one string, not one
    // per cell.
    void AppendText(int field, qint64 storageRow, QString &out) const;

private:
    struct TFieldInfo {
        TKvFieldType Type;
        QString Format;
        bool Money; // the money pattern, written by a fast path
        // The last date shown and its text: a result's dates repeat from row to row, and the
        // locale's date formatting is the slowest part of a cell.
        mutable qint64 LastDate = -1;
        mutable QString LastDateText;
    };
    const QString &DateText(const TFieldInfo &info, qint64 encoded) const;
    const TKvDataSet &m_dataSet;
    std::vector<TFieldInfo> m_fields;
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    QChar m_decimal;
    QChar m_group;
};
