#pragma once
// An in-memory table with named, typed fields: rows appended, edited and posted in memory,
// copied from other data sets, saved to and loaded from a BLOB field, and ordered by indexes.
#include "db/KvDataPacket.h"
#include "db/KvDataSet.h"

#include <QByteArray>
#include <QVariant>
#include <vector>

struct TKvIndexDef {
    QString Name;
    QString Fields; // field names separated by ";"
    bool Descending = false;
    bool CaseInsensitive = false;
};

class TKvClientDataSet : public TKvDataSet {
public:
    // The built-in index: the rows in the order they were appended.
    static const QString DefaultOrder; // "DEFAULT_ORDER"

    TKvClientDataSet();
    ~TKvClientDataSet() override;

    // Definitions the data set is created from.
    std::vector<TKvFieldDef> &FieldDefs() { return m_fieldDefs; }
    void ClearFieldDefs() { m_fieldDefs.clear(); }
    void AddFieldDef(const QString &name, TKvFieldType type, int size = 0, bool required = false);

    // Creates the fields from the definitions, with no rows, and opens the data set.
    void CreateDataSet();
    virtual void Open() { CreateDataSet(); }
    void Close() override;
    void EmptyDataSet();

    // Editing. Append adds an empty row and makes it current; Post checks the required fields.
    // Virtual so that a data set that writes its changes elsewhere sees every one of them.
    virtual void Append();
    void Insert() { Append(); }
    virtual void Edit();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();
    // Whether the record being edited differs from its values before, or the one being
    // inserted has any value.
    virtual bool Modified() const;

    // Sets a field even when it is read-only; the flag is restored on every path.
    // A string variant goes as the field's text, any other as its value.
    void ForceValue(const QString &fieldName, const QVariant &value);
    // Appends every row of `source` from its first; fields are matched by name, fields
    // without a namesake stay empty. Both data sets keep their current rows.
    void AppendDataSet(TKvDataSet &source);
    // Replaces the fields by those of `source` (name, type, size, required) and copies its rows.
    void LoadFromDataSet(TKvDataSet &source);
    // The whole content (fields and rows) into / from a BLOB field, or bytes.
    void SaveToField(TKvField &field, TKvDataPacketFormat format = TKvDataPacketFormat::dfBinary);
    void LoadFromField(TKvField &field);
    QByteArray SaveToBytes(TKvDataPacketFormat format = TKvDataPacketFormat::dfBinary) const;
    void LoadFromBytes(const QByteArray &data);
    // Raises "Field '%s' must have a value" for the first empty required field, after asking
    // its control for the focus. Text that is empty counts as no value.
    void CheckRequired();

    // Indexes: definitions, and the one that orders the rows now.
    const std::vector<TKvIndexDef> &IndexDefs() const { return m_indexDefs; }
    void UpdateIndexDefs() {}
    const TKvIndexDef *FindIndexDef(const QString &name) const;
    void AddIndex(const QString &name, const QString &fields, bool descending = false, bool caseInsensitive = false);
    void DeleteIndex(const QString &name);
    // Empty while the rows are in load order.
    const QString &IndexName() const { return m_indexName; }
    // "" or DEFAULT_ORDER restore the load order; an unknown name raises "Index '%s' not found".
    void SetIndexName(const QString &name);

protected:
    // A changed record is posted, an untouched one cancelled.
    void CheckBrowseMode() override;

private:
    bool CanAppendByColumns(const TKvDataSet &source) const;
    void ApplyIndex();
    std::vector<quint32> SortedOrder(const TKvIndexDef &def) const;
    void RestoreRow(const std::vector<QVariant> &values);

    std::vector<TKvFieldDef> m_fieldDefs;
    std::vector<TKvIndexDef> m_indexDefs;
    QString m_indexName;
    std::vector<QVariant> m_editSnapshot;
    bool m_deferIndex = false;
};
