#pragma once
// An in-memory data set over one table described by its metadata: rows are loaded through a
// read-only query, and every posted insert, edit or delete is written back with the statements
// the metadata builds, values bound as parameters. Fields flagged ffHistory leave rows in
// Historico.Historico; new records get the metadata's default values; a detail data set follows
// the current record of its master.
#include "db/KvClientDataSet.h"
#include "db/KvMetadata.h"
#include "db/KvZQuery.h"

#include <functional>
#include <memory>
#include <vector>

class TKvZConnection;

enum class TKvRefreshType { rtRecord, rtAll };
enum class TKvUpdateKind { ukModify, ukInsert, ukDelete };

class TKvZDataSet;
using TKvZDataSetUpdateEvent = std::function<void(TKvZDataSet &dataSet, TKvUpdateKind kind)>;

class TKvZDataSet : public TKvClientDataSet, private TKvDataSetListener {
public:
    static const QString HistoryTable; // "Historico.Historico"

    TKvZDataSet();
    ~TKvZDataSet() override;

    TKvMetadata &Metadata() { return *FMetadata; }
    const TKvMetadata &Metadata() const { return *FMetadata; }

    TKvZConnection *Connection() const { return FQuery->Connection(); }
    // The connection's UPDATEs report the rows they found (an open session is opened again
    // for it, unless a transaction runs), so that a row another user deleted is told apart
    // from one that already had the values written.
    void SetConnection(TKvZConnection *connection);
    // The field that receives LAST_INSERT_ID() after an insert.
    const QString &IdField() const { return FIdField; }
    void SetIdField(const QString &name) { FIdField = name; }
    // The user written in history rows; empty: the session value "Usuario_Id".
    const QString &User() const { return FUser; }
    void SetUser(const QString &user) { FUser = user; }
    // What is read again after a record is posted.
    TKvRefreshType RefreshType() const { return FRefreshType; }
    void SetRefreshType(TKvRefreshType type) { FRefreshType = type; }

    // Master-detail: the detail's DetailFields (";"-separated, names of this data set's fields)
    // equal the master's MasterFields of its current record. The detail listens to the master,
    // so a master that goes away first must be unset (SetMasterSource(nullptr)) before.
    TKvDataSet *MasterSource() const { return FMasterSource; }
    void SetMasterSource(TKvDataSet *master);
    const QString &MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString &fields) { FMasterFields = fields; }
    const QString &DetailFields() const { return FDetailFields; }
    void SetDetailFields(const QString &fields) { FDetailFields = fields; }
    // Post a master in insert or edit state before a detail record is added.
    bool MasterPost() const { return FMasterPost; }
    void SetMasterPost(bool value) { FMasterPost = value; }

    // Kept for the forms that describe replication; no statement uses them.
    bool Replication() const { return FReplication; }
    void SetReplication(bool value) { FReplication = value; }
    const QString &ReplicationDML() const { return FReplicationDML; }
    void SetReplicationDML(const QString &value) { FReplicationDML = value; }
    const QString &ReplicationTable() const { return FReplicationTable; }
    void SetReplicationTable(const QString &value) { FReplicationTable = value; }
    const QString &ReplicationOperation() const { return FReplicationOperation; }
    void SetReplicationOperation(const QString &value) { FReplicationOperation = value; }

    void SetBeforeUpdate(TKvZDataSetUpdateEvent handler) { FBeforeUpdate = std::move(handler); }
    void SetAfterUpdate(TKvZDataSetUpdateEvent handler) { FAfterUpdate = std::move(handler); }

    // The parameters of the loading query (those of the metadata's filters).
    TKvParam &ParamByName(const QString &name) { return FQuery->ParamByName(name); }
    // The value of a field before the record was edited (for a new record: after its defaults).
    QVariant OldValue(const QString &fieldName) const;
    bool FieldModified(const QString &fieldName) const;
    // Whether the record being edited or inserted differs from its old values.
    bool Modified() const override;

    // Builds the loading statement, so that the filters' parameters can be given before Open
    // (which builds it again, keeping their values).
    void Prepare();
    void Open() override;
    void Close() override;
    void ReOpen();
    // Loads every row again and returns to the record with the same key, if it is still there.
    void RefreshAll();
    // Reads the current record again by its key; raises
    // "Record not found or changed by another user" when no row has that key any more.
    void RefreshRecord();

    void Append() override;
    void Edit() override;
    void Post() override;
    void Cancel() override;
    void Delete() override;

    // Sets a field even when it is read-only; a string goes as the field's text.
    using TKvClientDataSet::ForceValue;
    void ForceValue(TKvField &field, const QVariant &value);
    void ForceText(TKvField &field, const QString &text);
    void ForceText(const QString &fieldName, const QString &text) { ForceText(FieldByName(fieldName), text); }
    // Asks the first visible field that may be edited for the focus.
    void FocusFirstEditField();

private:
    void DataSetChanged(TKvDataSet &master) override { RecordChanged(master); }
    void RecordChanged(TKvDataSet &dataSet) override;

    QStringList SplitNames(const QString &names) const;
    std::vector<QVariant> MasterKeyValues() const;
    QString MasterFilter() const;
    void ApplyMetadataToFields();
    void ApplyDefaults();
    void SnapshotOldValues();
    void BindRecord(TKvQuery &query) const;
    qint64 Execute(const QString &sql);
    void WriteRecord(TKvUpdateKind kind);
    void WriteHistory(TKvUpdateKind kind);
    QString KeyText() const;
    void LoadRow(TKvDataSet &source);

    std::unique_ptr<TKvZReadOnlyQuery> FQuery;
    bool FLoadingData = false;
    std::vector<QVariant> FOldValues;
    TKvDataSet *FMasterSource = nullptr;
    std::vector<QVariant> FMasterValues;
    QString FIdField;
    QString FUser;
    std::unique_ptr<TKvMetadata> FMetadata;
    TKvRefreshType FRefreshType = TKvRefreshType::rtRecord;
    QString FMasterFields;
    QString FDetailFields;
    bool FMasterPost = true;
    bool FReplication = false;
    QString FReplicationDML;
    QString FReplicationTable;
    QString FReplicationOperation;
    TKvZDataSetUpdateEvent FBeforeUpdate;
    TKvZDataSetUpdateEvent FAfterUpdate;
};
