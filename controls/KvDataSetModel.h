#pragma once
// A table model over a data set's rows as they are stored: a cell is read when the view asks
// for it, so a million rows cost the view one index per row and no copy of the values.
// Sorting reorders the model's own index of rows; the data set, its order and its cursor stay
// as they are (the copies walk the data set in the order the run appended the rows).
#include "db/KvDataSet.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

class TKvFieldText;

class TKvDataSetModel : public QAbstractTableModel, private TKvDataSetListener {
    Q_OBJECT

public:
    explicit TKvDataSetModel(QObject *parent = nullptr);
    ~TKvDataSetModel() override;

    TKvDataSet *DataSet() const { return m_dataSet; }
    // Shows the data set (nullptr detaches the model); the rows come in the data set's order.
    void SetDataSet(TKvDataSet *dataSet);
    // Reads the fields and rows again, dropping any sort.
    void Reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Orders the model's rows by the field's typed values (nulls first), keeping the earlier
    // order among equal values; a column of -1 restores the data set's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    // The data set's storage row shown at a model row; -1 when out of range.
    qint64 StorageRow(int row) const;
    // The model row that shows a storage row; -1 when none.
    int RowOfStorage(qint64 storageRow) const;
    // Storage rows in the model's current order.
    const std::vector<quint32> &RowOrder() const { return m_rows; }
    // The cell's text as the model shows it.
    QString Text(int row, int field) const;

private:
    void DataSetChanged(TKvDataSet &dataSet) override;
    void RecordChanged(TKvDataSet &dataSet) override;
    void ReadRows();

    TKvDataSet *m_dataSet = nullptr;
    std::unique_ptr<TKvFieldText> m_text;
    std::vector<quint32> m_rows;
    int m_fieldCount = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
