/*
 * Adapts a data set to the report-table interface, mapping each report column to a field index and
 * each report row to a storage row. The constructor fixes the field list, classifies every column
 * once into a report kind, and copies the data set's order when no explicit rows are given.
 * StorageRow then resolves rows the same way for every cell accessor. Text comes from a
 * TKvFieldText built on the same data set; amounts and dates are read from the column store
 * directly.
 */
#include "report/DataSetReportTable.h"

#include "db/KvDataSet.h"
#include "util/DisplayFormats.h"

TDataSetReportTable::TDataSetReportTable(const TKvDataSet &dataSet, std::vector<int> fields,
                                         std::optional<std::vector<qint64>> rows)
    : m_dataSet(dataSet), m_fields(std::move(fields)), m_rows(std::move(rows)), m_text(dataSet)
{
    // An empty field list means every visible field, in field order.
    if (m_fields.empty())
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields(i).Visible())
                m_fields.push_back(i);
    const QString money = DisplayFormats().at(kMoneyFormat);
    const QString rate = QLatin1String(kReportRateFormat);
    for (const int f : m_fields) {
        const TKvField &field = dataSet.Fields(f);
        // The rate format is tested first because a rate is also currency; a float counts as money
        // only when it uses the money display format.
        if (field.DataType() == TKvFieldType::ftCurrency && field.DisplayFormat() == rate)
            m_kinds.push_back(TReportColumnKind::Rate);
        else if (field.DataType() == TKvFieldType::ftCurrency
                 || (field.DataType() == TKvFieldType::ftFloat && field.DisplayFormat() == money))
            m_kinds.push_back(TReportColumnKind::Money);
        else if (field.DataType() == TKvFieldType::ftDate)
            m_kinds.push_back(TReportColumnKind::Date);
        else
            m_kinds.push_back(TReportColumnKind::Text);
    }
    // The order is copied only without explicit rows, and only when the data set supplies one;
    // otherwise m_order stays empty and rows map one to one.
    if (!m_rows)
        if (const quint32 *order = dataSet.OrderData())
            m_order.assign(order, order + dataSet.RecordCount());
}

QString TDataSetReportTable::Caption(int column) const
{
    return m_dataSet.Fields(FieldIndex(column)).DisplayName();
}

TReportColumnKind TDataSetReportTable::Kind(int column) const
{
    return m_kinds[size_t(column)];
}

int TDataSetReportTable::DisplayWidth(int column) const
{
    return m_dataSet.Fields(FieldIndex(column)).DisplayWidth();
}

qint64 TDataSetReportTable::RowCount() const
{
    return m_rows ? qint64(m_rows->size()) : m_dataSet.RecordCount();
}

qint64 TDataSetReportTable::StorageRow(qint64 row) const
{
    if (m_rows)
        return (*m_rows)[size_t(row)];
    return m_order.empty() ? row : qint64(m_order[size_t(row)]);
}

bool TDataSetReportTable::IsNull(qint64 row, int column) const
{
    return m_dataSet.Store().Column(FieldIndex(column)).IsNull(StorageRow(row));
}

QString TDataSetReportTable::DisplayText(qint64 row, int column) const
{
    return m_text.Text(FieldIndex(column), StorageRow(row));
}

void TDataSetReportTable::AppendDisplayText(qint64 row, int column, QString &out) const
{
    m_text.AppendText(FieldIndex(column), StorageRow(row), out);
}

qint64 TDataSetReportTable::Amount(qint64 row, int column) const
{
    const TKvColumn &c = m_dataSet.Store().Column(FieldIndex(column));
    const qint64 r = StorageRow(row);
    if (c.IsNull(r))
        return 0;
    // Integer storage is scaled by 10000, so a stored 7 gives 70000. Floats go through KvAmountOf,
    // and null cells or any other storage give 0.
    return c.Storage() == TKvStorage::Float ? KvAmountOf(c.Float(r))
           : c.Storage() == TKvStorage::Int ? c.Int(r) * 10000
                                            : 0;
}

QDate TDataSetReportTable::Date(qint64 row, int column) const
{
    const TKvColumn &c = m_dataSet.Store().Column(FieldIndex(column));
    const qint64 r = StorageRow(row);
    // A date needs integer storage and a column classified as Date; a null or anything else gives
    // an invalid QDate.
    if (c.IsNull(r) || c.Storage() != TKvStorage::Int || m_kinds[size_t(column)] != TReportColumnKind::Date)
        return QDate();
    return KvDecodeDate(c.Int(r));
}
