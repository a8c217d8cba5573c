#pragma once
// A report table over a data set: the given fields (by default the shown ones, in field order)
// and the given storage rows (by default the data set's own order). Cells are read where the
// data set keeps them; the table holds no copy of the values.
#include "db/KvFieldText.h"
#include "report/ReportTable.h"

#include <optional>
#include <vector>

class TKvDataSet;

class TDataSetReportTable final : public TReportTable {
public:
    explicit TDataSetReportTable(const TKvDataSet &dataSet, std::vector<int> fields = {},
                                 std::optional<std::vector<qint64>> rows = std::nullopt);

    int ColumnCount() const override { return int(m_fields.size()); }
    QString Caption(int column) const override;
    TReportColumnKind Kind(int column) const override;
    int DisplayWidth(int column) const override;

    qint64 RowCount() const override;
    bool IsNull(qint64 row, int column) const override;
    QString DisplayText(qint64 row, int column) const override;
    void AppendDisplayText(qint64 row, int column, QString &out) const override;
    qint64 Amount(qint64 row, int column) const override;
    QDate Date(qint64 row, int column) const override;

    // The field index shown in `column`.
    int FieldIndex(int column) const { return m_fields[size_t(column)]; }
    // The storage row shown as `row`.
    qint64 StorageRow(qint64 row) const;

private:
    const TKvDataSet &m_dataSet;
    std::vector<int> m_fields;
    std::vector<TReportColumnKind> m_kinds;
    std::optional<std::vector<qint64>> m_rows;
    std::vector<quint32> m_order; // the data set's own order when it is not the storage order
    TKvFieldText m_text;
};
