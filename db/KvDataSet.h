#pragma once
// The common part of the query and the client data set: fields by name over rows kept in
// memory, a cursor, and notifications for the controls that show the data.
#include "db/KvColumnStore.h"
#include "db/KvField.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TKvDataSet;

enum class TKvDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TKvDataSetListener {
public:
    virtual ~TKvDataSetListener() = default;
    // Rows, fields or their order changed (or the data set opened or closed).
    virtual void DataSetChanged(TKvDataSet &dataSet) = 0;
    // The cursor moved, or the current row's values changed.
    virtual void RecordChanged(TKvDataSet &) {}
};

class TKvDataSet {
public:
    TKvDataSet();
    virtual ~TKvDataSet();
    TKvDataSet(const TKvDataSet &) = delete;
    TKvDataSet &operator=(const TKvDataSet &) = delete;

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    bool Active() const { return m_state != TKvDataSetState::dsInactive; }
    TKvDataSetState State() const { return m_state; }
    virtual void Close();

    int FieldCount() const { return int(m_fields.size()); }
    TKvField &Fields(int index) const { return *m_fields[size_t(index)]; }
    TKvField *FindField(const QString &name) const;
    // Raises "Field '%s' not found".
    TKvField &FieldByName(const QString &name) const;
    QStringList FieldNames() const;

    qint64 RecordCount() const { return m_store.RowCount(); }
    bool IsEmpty() const { return m_store.RowCount() == 0; }
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    qint64 RecNo() const { return m_pos < 0 ? 0 : m_pos + 1; } // 1-based in the current order
    void SetRecNo(qint64 recNo);
    // A bookmark is the row itself, whatever the current order.
    qint64 GetBookmark() const { return CurrentRow(); }
    void GotoBookmark(qint64 bookmark);

    // While disabled (calls nest), listeners hear nothing; enabling reports one change.
    void DisableControls() { ++m_disabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disabled > 0; }
    void AddListener(TKvDataSetListener *listener);
    void RemoveListener(TKvDataSetListener *listener);

    // Runs after the data set opened (fields exist, cursor on the first row) / after it closed.
    void SetAfterOpen(std::function<void(TKvDataSet &)> handler) { m_afterOpen = std::move(handler); }
    void SetAfterClose(std::function<void(TKvDataSet &)> handler) { m_afterClose = std::move(handler); }

    // Storage row of the current record; -1 when there is none.
    qint64 CurrentRow() const;
    // The storage rows in the current order; null while that is the storage order.
    const quint32 *OrderData() const { return m_ordered ? m_order.data() : nullptr; }
    const TKvColumnStore &Store() const { return m_store; }

    // The cells of the current row, by field index. Reading gives the column and the row of a
    // cell that holds a value, no column when it is null or there is no current row.
    std::pair<const TKvColumn *, qint64> CellAt(int field) const;
    TKvStorage CellStorage(int field) const { return m_store.Column(field).Storage(); }
    // Writing needs the edit or insert state; a field checks that and its read-only flag first.
    void ClearCell(int field);
    void SetCellInt(int field, qint64 value);
    void SetCellFloat(int field, double value);
    // UTF-8 text or bytes; a string field with a size keeps that many characters.
    void SetCellText(int field, const char *data, qsizetype size);

protected:
    // Called before every move of the cursor: a data set that edits rows settles the record
    // being edited or inserted there, raising (so the cursor stays) when that fails.
    virtual void CheckBrowseMode() {}
    void CheckActive() const;
    // Builds the fields and an empty store for them.
    void SetupFields(const std::vector<TKvFieldDef> &defs);
    void ClearFields();
    // Marks the data set open, goes to the first row and runs the after-open handler.
    void FinishOpen();
    void NotifyDataSetChanged();
    void NotifyRecordChanged();
    // The current order (empty: storage order) and the cursor in it.
    void SetOrder(std::vector<quint32> order);
    qint64 LogicalOf(qint64 row) const;
    // The current row while it may be written; raises otherwise.
    qint64 EditRow() const;

    TKvColumnStore m_store;
    std::vector<std::unique_ptr<TKvField>> m_fields;
    QHash<QString, int> m_byName;
    std::vector<quint32> m_order;
    bool m_ordered = false;
    qint64 m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
    TKvDataSetState m_state = TKvDataSetState::dsInactive;

private:
    QString m_name;
    int m_disabled = 0;
    bool m_pending = false;
    std::vector<TKvDataSetListener *> m_listeners;
    std::function<void(TKvDataSet &)> m_afterOpen;
    std::function<void(TKvDataSet &)> m_afterClose;
};
