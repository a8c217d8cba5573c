/*
 * Keeps a local copy of rows read through a read-only query built from metadata SQL, optionally
 * restricted to the current record of a master dataset, and writes each insert, change or delete
 * back with the metadata's SQL, its parameters bound from the record's fields. Each write and its
 * history rows share one transaction, opened here unless the caller already runs one. FOldValues
 * holds the record as it was when editing began; changed-field checks, OLD_ parameters and the
 * history compare against it. As a listener of the master, the dataset reopens when the master's
 * key values change. FLoadingData lets Append and Post skip the server while Open fills the rows.
 */
#include "db/KvZDataSet.h"

#include "db/KvSessionInfo.h"
#include "db/KvZConnection.h"
#include "util/Exceptions.h"

#include <QDateTime>
#include <QScopeGuard>

const QString TKvZDataSet::HistoryTable = QStringLiteral("Historico.Historico");

namespace {

// Raised when a change or delete reaches no row, or a refresh finds none.
const QString kRecordNotFound = QStringLiteral("Record not found or changed by another user");

bool SameValue(const QVariant &a, const QVariant &b)
{
    // Two invalid variants count as equal; an invalid and a valid one never do.
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a == b;
}

// The type numbers the history table has always recorded for each kind of field.
int HistoryTypeNumber(TKvFieldType type)
{
    switch (type) {
    case TKvFieldType::ftUnknown: return 0;
    case TKvFieldType::ftString: return 1;
    case TKvFieldType::ftSmallint: return 2;
    case TKvFieldType::ftInteger: return 3;
    case TKvFieldType::ftBoolean: return 5;
    case TKvFieldType::ftFloat: return 6;
    case TKvFieldType::ftCurrency: return 7;
    case TKvFieldType::ftBCD: return 8;
    case TKvFieldType::ftDate: return 9;
    case TKvFieldType::ftTime: return 10;
    case TKvFieldType::ftDateTime: return 11;
    case TKvFieldType::ftBlob: return 15;
    case TKvFieldType::ftMemo: return 16;
    case TKvFieldType::ftLargeint: return 25;
    }
    // Types missing from the switch record 0.
    return 0;
}

QString OperationName(TKvUpdateKind kind)
{
    switch (kind) {
    case TKvUpdateKind::ukInsert: return QStringLiteral("Inclusao");
    case TKvUpdateKind::ukModify: return QStringLiteral("Alteracao");
    case TKvUpdateKind::ukDelete: return QStringLiteral("Exclusao");
    }
    return QString();
}

// One transaction around a write and its history rows, unless the caller runs one already.
class TWriteTransaction {
public:
    // Owns the transaction only when none is open, so a caller's transaction is neither committed
    // nor rolled back here.
    explicit TWriteTransaction(TKvZConnection &c) : m_conn(c), m_own(!c.InTransaction())
    {
        if (m_own)
            c.StartTransaction();
    }
    ~TWriteTransaction()
    {
        // Reached without Commit only when an exception leaves the write; a failing rollback is
        // swallowed so the write's own error is the one that propagates.
        if (m_own && !m_done) {
            try {
                m_conn.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        if (m_own)
            m_conn.Commit();
        m_done = true;
    }

private:
    TKvZConnection &m_conn;
    bool m_own;
    bool m_done = false;
};

} // namespace

TKvZDataSet::TKvZDataSet() : FQuery(std::make_unique<TKvZReadOnlyQuery>()), FMetadata(std::make_unique<TKvMetadata>())
{
}

TKvZDataSet::~TKvZDataSet()
{
    // Detaches so the master no longer notifies a destroyed listener.
    if (FMasterSource)
        FMasterSource->RemoveListener(this);
}

void TKvZDataSet::SetConnection(TKvZConnection *connection)
{
    FQuery->SetConnection(connection);
    // Found rows are needed because a change whose values equal the stored ones would otherwise
    // report 0 rows and be taken for a missing record.
    if (!connection || connection->FoundRows())
        return;
    connection->SetFoundRows(true);
    // The flag only takes effect when a session opens, so an idle session is reopened; inside a
    // transaction it waits for the next connect, since reopening would lose the transaction.
    if (connection->Connected() && !connection->InTransaction()) {
        connection->Disconnect();
        connection->Connect();
    }
}

void TKvZDataSet::SetMasterSource(TKvDataSet *master)
{
    if (FMasterSource == master)
        return;
    if (FMasterSource)
        FMasterSource->RemoveListener(this);
    FMasterSource = master;
    if (FMasterSource)
        FMasterSource->AddListener(this);
}

QStringList TKvZDataSet::SplitNames(const QString &names) const
{
    QStringList list;
    // For example "Cod; Item;;" gives ["Cod", "Item"].
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            list << n.trimmed();
    return list;
}

std::vector<QVariant> TKvZDataSet::MasterKeyValues() const
{
    std::vector<QVariant> values;
    // Empty without a master, with an inactive one or with no current master row; otherwise one
    // value per master field, in the order of FMasterFields.
    if (!FMasterSource || !FMasterSource->Active() || FMasterSource->CurrentRow() < 0)
        return values;
    for (const QString &name : SplitNames(FMasterFields))
        values.push_back(FMasterSource->FieldByName(name).AsVariant());
    return values;
}

QString TKvZDataSet::MasterFilter() const
{
    if (!FMasterSource)
        return QString();
    const QStringList details = SplitNames(FDetailFields);
    // With a master but no key values or no detail fields, the filter matches no row.
    if (MasterKeyValues().empty() || details.isEmpty())
        return QStringLiteral("0 = 1"); // no master record: no detail rows
    QStringList conditions;
    for (int i = 0; i < details.size(); ++i) {
        const TKvMetaField *meta = FMetadata->FindField(details[i]);
        const QString origin = meta ? meta->GetOrigin() : details[i];
        // The i-th detail field pairs with the i-th master value. For details "Cod;Item" this
        // gives "<origin of Cod> = :KVMASTER_0 AND <origin of Item> = :KVMASTER_1".
        conditions << origin + QStringLiteral(" = :KVMASTER_") + QString::number(i);
    }
    return conditions.join(QStringLiteral(" AND "));
}

void TKvZDataSet::Prepare()
{
    // Values already given to the filters' own parameters stay: their names are in the new text too.
    FQuery->SetSQL(FMetadata->SelectSQL(MasterFilter()));
    const std::vector<QVariant> values = MasterKeyValues();
    // A master value with no matching detail field has no parameter in the text and is skipped.
    for (size_t i = 0; i < values.size(); ++i)
        if (TKvParam *p = FQuery->FindParam(QStringLiteral("KVMASTER_") + QString::number(i)))
            p->SetValue(values[i]);
}

void TKvZDataSet::Open()
{
    if (Active())
        return;
    Prepare();
    FQuery->Open();
    std::vector<TKvFieldDef> defs;
    for (int i = 0; i < FQuery->FieldCount(); ++i) {
        TKvFieldDef d = FQuery->Fields(i).Def();
        // The stored rows come from the server as they are; required checks apply only to later
        // edits.
        d.Required = false; // set after loading, so stored rows are not checked
        defs.push_back(d);
    }
    for (int i = 0; i < FMetadata->FieldCount(); ++i) {
        const TKvMetaField &m = FMetadata->Fields()[i];
        // Calculated metadata fields that the query does not return are added as local fields.
        if (m.Flags.Contains(ffCalc) && !FQuery->FindField(m.FieldName))
            defs.push_back(TKvFieldDef{m.FieldName, m.DataType, m.Size, false});
    }
    FieldDefs() = defs;
    {
        FLoadingData = true;
        // The flag drops even if loading raises, so later Append and Post calls go to the server
        // again.
        auto done = qScopeGuard([this] { FLoadingData = false; });
        CreateDataSet();
        AppendDataSet(*FQuery);
    }
    // The rows are copied already, so the query need not stay open.
    FQuery->Close();
    ApplyMetadataToFields();
    // Remembered so RecordChanged can tell whether the master moved to another record.
    FMasterValues = MasterKeyValues();
    First();
}

void TKvZDataSet::ApplyMetadataToFields()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TKvField &f = Fields(i);
        const TKvMetaField *m = FMetadata->FindField(f.FieldName());
        if (!m)
            continue;
        if (m->Flags.Contains(ffCalc))
            f.SetFieldKind(TKvFieldKind::fkCalculated);
        f.SetReadOnly(m->Flags.Contains(ffReadOnly));
        f.SetVisible(!m->Flags.Contains(ffHide));
        f.SetRequired(m->Flags.Contains(ffRequired));
        if (!m->DisplayLabel.isEmpty())
            f.SetDisplayLabel(m->DisplayLabel);
        if (!m->DisplayFormat.isEmpty())
            f.SetDisplayFormat(m->DisplayFormat);
        if (m->DisplayWidth > 0)
            f.SetDisplayWidth(m->DisplayWidth);
    }
}

void TKvZDataSet::Close()
{
    FOldValues.clear();
    FMasterValues.clear();
    TKvClientDataSet::Close();
}

void TKvZDataSet::ReOpen()
{
    Close();
    Open();
}

void TKvZDataSet::RefreshAll()
{
    std::vector<std::pair<int, QVariant>> key;
    // Only metadata key fields are remembered; without any, the dataset stays on the first row
    // after reopening.
    if (Active() && CurrentRow() >= 0)
        for (int i = 0; i < FieldCount(); ++i)
            if (const TKvMetaField *m = FMetadata->FindField(Fields(i).FieldName()); m && m->Flags.Contains(ffKey))
                key.emplace_back(i, Fields(i).AsVariant());
    ReOpen();
    if (key.empty())
        return;
    // A linear search through the reopened rows; if the record is gone, the first row becomes
    // current.
    for (First(); !Eof(); Next()) {
        bool same = true;
        for (const auto &[index, value] : key)
            same = same && SameValue(Fields(index).AsVariant(), value);
        if (same)
            return;
    }
    First();
}

void TKvZDataSet::RefreshRecord()
{
    CheckActive();
    if (CurrentRow() < 0)
        return;
    TKvQuery q(Connection());
    q.SetSQL(FMetadata->RefreshSQL());
    // The refresh SQL's parameters are named after fields, and each gets the current record's
    // value.
    for (int i = 0; i < q.ParamCount(); ++i) {
        TKvParam &p = q.Params(i);
        p.SetValue(FieldByName(p.Name()).AsVariant());
    }
    q.Open();
    if (q.IsEmpty())
        RaiseError(kRecordNotFound);
    // Copies the first row returned into the current record.
    LoadRow(q);
}

void TKvZDataSet::LoadRow(TKvDataSet &source)
{
    const TKvDataSetState was = m_state;
    // Edit state lets ForceValue write the fields without a full Edit and Post cycle.
    m_state = TKvDataSetState::dsEdit;
    auto restore = qScopeGuard([&] { m_state = was; });
    // Columns this dataset does not have are skipped.
    for (int i = 0; i < source.FieldCount(); ++i)
        if (TKvField *f = FindField(source.Fields(i).FieldName()))
            ForceValue(*f, source.Fields(i).AsVariant());
    // The guard is only for exceptions; the state is restored by hand so NotifyRecordChanged runs
    // in the original state.
    restore.dismiss();
    m_state = was;
    NotifyRecordChanged();
}

QVariant TKvZDataSet::OldValue(const QString &fieldName) const
{
    const TKvField &f = FieldByName(fieldName);
    if (size_t(f.Index()) < FOldValues.size())
        return FOldValues[size_t(f.Index())];
    // Without a snapshot, the old value is the current one, so outside editing no field counts as
    // modified.
    return f.AsVariant();
}

bool TKvZDataSet::FieldModified(const QString &fieldName) const
{
    return !SameValue(FieldByName(fieldName).AsVariant(), OldValue(fieldName));
}

bool TKvZDataSet::Modified() const
{
    if (State() != TKvDataSetState::dsEdit && State() != TKvDataSetState::dsInsert)
        return false;
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldModified(Fields(i).FieldName()))
            return true;
    return false;
}

void TKvZDataSet::SnapshotOldValues()
{
    FOldValues.clear();
    for (int i = 0; i < FieldCount(); ++i)
        FOldValues.push_back(Fields(i).AsVariant());
}

void TKvZDataSet::Append()
{
    if (FLoadingData) {
        TKvClientDataSet::Append();
        return;
    }
    std::vector<QVariant> master;
    QStringList details;
    if (FMasterSource) {
        auto *cds = dynamic_cast<TKvClientDataSet *>(FMasterSource);
        const TKvDataSetState ms = FMasterSource->State();
        // A master still being edited or inserted is posted first, when FMasterPost allows, so its
        // key values exist before the detail uses them.
        if (cds && FMasterPost && (ms == TKvDataSetState::dsInsert || ms == TKvDataSetState::dsEdit))
            cds->Post();
        master = MasterKeyValues();
        if (master.empty())
            RaiseError(QStringLiteral("Falta o registro principal."));
        details = SplitNames(FDetailFields);
    }
    TKvClientDataSet::Append();
    // Pairs the fields up to the shorter of the two lists.
    for (int i = 0; i < details.size() && i < int(master.size()); ++i)
        ForceValue(FieldByName(details[i]), master[size_t(i)]);
    ApplyDefaults();
    // The snapshot is taken after the master values and defaults, so those count as unchanged when
    // the record is inserted.
    SnapshotOldValues();
}

void TKvZDataSet::ApplyDefaults()
{
    for (int i = 0; i < FMetadata->FieldCount(); ++i) {
        const TKvMetaField &m = FMetadata->Fields()[i];
        TKvField *f = FindField(m.FieldName);
        // Null or invalid defaults leave the field alone.
        if (!f || !m.DefaultValue.isValid() || m.DefaultValue.isNull())
            continue;
        QVariant value = m.DefaultValue;
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            // A date or time token is replaced only when it is the whole text, or when the text
            // also holds a {KVSESSION. token.
            const bool placeholders = text.contains(QStringLiteral("{KVSESSION."), Qt::CaseInsensitive)
                                      || text.compare(QStringLiteral("{DATETIME}"), Qt::CaseInsensitive) == 0
                                      || text.compare(QStringLiteral("{DATE}"), Qt::CaseInsensitive) == 0
                                      || text.compare(QStringLiteral("{TIME}"), Qt::CaseInsensitive) == 0;
            if (placeholders) {
                const QDateTime now = QDateTime::currentDateTime();
                text.replace(QStringLiteral("{DateTime}"), now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                             Qt::CaseInsensitive);
                text.replace(QStringLiteral("{Date}"), now.toString(QStringLiteral("dd/MM/yyyy")), Qt::CaseInsensitive);
                text.replace(QStringLiteral("{Time}"), now.toString(QStringLiteral("HH:mm:ss")), Qt::CaseInsensitive);
                text = Session().ReplaceValues(text);
            }
            value = text;
        }
        ForceValue(*f, value);
    }
}

void TKvZDataSet::Edit()
{
    const TKvDataSetState was = State();
    TKvClientDataSet::Edit();
    // A snapshot is taken only on entering edit mode, so calling Edit again while editing keeps
    // the values editing started from.
    if (was == TKvDataSetState::dsBrowse && State() == TKvDataSetState::dsEdit)
        SnapshotOldValues();
}

void TKvZDataSet::Cancel()
{
    TKvClientDataSet::Cancel();
    FOldValues.clear();
}

void TKvZDataSet::Post()
{
    const TKvDataSetState st = State();
    if (FLoadingData || (st != TKvDataSetState::dsEdit && st != TKvDataSetState::dsInsert)) {
        TKvClientDataSet::Post();
        return;
    }
    CheckRequired();
    const TKvUpdateKind kind = st == TKvDataSetState::dsInsert ? TKvUpdateKind::ukInsert : TKvUpdateKind::ukModify;
    if (FBeforeUpdate)
        FBeforeUpdate(*this, kind);
    // The server is written first; if that raises, the local record stays in edit or insert state
    // with its changes.
    WriteRecord(kind);
    TKvClientDataSet::Post();
    FOldValues.clear();
    if (FAfterUpdate)
        FAfterUpdate(*this, kind);

    // rtAll reopens everything and then goes back to the record by its key.
    if (FRefreshType == TKvRefreshType::rtAll) {
        RefreshAll();
        return;
    }
    // Reads back what the server filled in (defaults, triggers), when the record has a full key.
    bool hasKey = false;
    for (int i = 0; i < FMetadata->FieldCount(); ++i) {
        const TKvMetaField &m = FMetadata->Fields()[i];
        if (!m.Flags.Contains(ffKey))
            continue;
        const TKvField *f = FindField(m.FieldName);
        // A key field that is missing or null ends Post with no refresh, because RefreshSQL could
        // not find the row by it.
        if (!f || f->IsNull())
            return;
        hasKey = true;
    }
    if (hasKey)
        RefreshRecord();
}

void TKvZDataSet::Delete()
{
    CheckActive();
    if (State() == TKvDataSetState::dsInsert || CurrentRow() < 0) {
        TKvClientDataSet::Delete();
        return;
    }
    // Editing is cancelled first, so the snapshot below holds the stored values and not the
    // unsaved edits.
    if (State() == TKvDataSetState::dsEdit)
        Cancel();
    if (FBeforeUpdate)
        FBeforeUpdate(*this, TKvUpdateKind::ukDelete);
    SnapshotOldValues();
    // The server row goes first; the local row is removed only if that succeeded.
    WriteRecord(TKvUpdateKind::ukDelete);
    FOldValues.clear();
    TKvClientDataSet::Delete();
    if (FAfterUpdate)
        FAfterUpdate(*this, TKvUpdateKind::ukDelete);
}

void TKvZDataSet::BindRecord(TKvQuery &query) const
{
    static const QString oldPrefix = QStringLiteral("OLD_");
    for (int i = 0; i < query.ParamCount(); ++i) {
        TKvParam &p = query.Params(i);
        // :OLD_Codigo gets the old value of field Codigo, unless the dataset has a field that is
        // itself named OLD_Codigo.
        if (p.Name().startsWith(oldPrefix, Qt::CaseInsensitive) && !FindField(p.Name()))
            p.SetValue(OldValue(p.Name().mid(oldPrefix.size())));
        else
            p.SetValue(FieldByName(p.Name()).AsVariant());
    }
}

qint64 TKvZDataSet::Execute(const QString &sql)
{
    TKvQuery q(Connection());
    q.SetSQL(sql);
    BindRecord(q);
    // The count is of found rows, since SetConnection turns found rows on.
    return q.ExecSQL();
}

void TKvZDataSet::WriteRecord(TKvUpdateKind kind)
{
    if (!Connection())
        RaiseError(QStringLiteral("Conexão não definida."));
    TWriteTransaction transaction(*Connection());
    switch (kind) {
    case TKvUpdateKind::ukInsert: {
        const QString sql = FMetadata->InsertSQL();
        // With no insert SQL nothing is sent, but the history below is still written.
        if (sql.isEmpty())
            break;
        Execute(sql);
        if (!FIdField.isEmpty()) {
            TKvQuery q(Connection());
            // Runs on the same connection and inside the same transaction as the INSERT, so it
            // returns the id just generated there.
            q.SetSQL(QStringLiteral("SELECT LAST_INSERT_ID()"));
            q.Open();
            ForceValue(FieldByName(FIdField), q.Fields(0).AsVariant());
        }
        break;
    }
    case TKvUpdateKind::ukModify: {
        FMetadata->SetModified(false);
        for (int i = 0; i < FMetadata->FieldCount(); ++i) {
            TKvMetaField &m = FMetadata->Fields()[i];
            // Marks in the metadata which fields changed, for ModifySQL to use.
            m.Modified = FindField(m.FieldName) && FieldModified(m.FieldName);
        }
        const QString sql = FMetadata->ModifySQL();
        if (!sql.isEmpty() && Execute(sql) == 0)
            RaiseError(kRecordNotFound);
        break;
    }
    case TKvUpdateKind::ukDelete:
        if (Execute(FMetadata->DeleteSQL()) == 0)
            RaiseError(kRecordNotFound);
        break;
    }
    // Written before the commit, so the history rows and the change are kept or undone together.
    WriteHistory(kind);
    transaction.Commit();
}

QString TKvZDataSet::KeyText() const
{
    QStringList parts;
    for (int i = 0; i < FMetadata->FieldCount(); ++i) {
        const TKvMetaField &m = FMetadata->Fields()[i];
        if (m.Flags.Contains(ffKey))
            if (const TKvField *f = FindField(m.FieldName))
                parts << f->AsString();
    }
    // For example key values 10 and 2 give "10;2".
    return parts.join(u';');
}

void TKvZDataSet::WriteHistory(TKvUpdateKind kind)
{
    std::vector<const TKvMetaField *> recorded;
    for (int i = 0; i < FMetadata->FieldCount(); ++i) {
        const TKvMetaField &m = FMetadata->Fields()[i];
        if (!m.Flags.Contains(ffHistory) || !FindField(m.FieldName))
            continue;
        // A change records only the history fields it altered; an insert or delete records every
        // history field.
        if (kind == TKvUpdateKind::ukModify && !FieldModified(m.FieldName))
            continue;
        recorded.push_back(&m);
    }
    if (recorded.empty())
        return;

    const QDateTime now = QDateTime::currentDateTime();
    const QString user = FUser.isEmpty() ? Session().AsString(QStringLiteral("Usuario_Id")) : FUser;
    // Every value is bound, never pasted: a quote or a backslash in a value stays a character.
    QStringList rows;
    std::vector<QString> values;
    for (const TKvMetaField *m : recorded) {
        const TKvField &f = FieldByName(m->FieldName);
        const QString row = QString::number(rows.size());
        QStringList params;
        // Nine parameters per history row, named H<row>_<column>, matching the nine columns of the
        // INSERT below.
        for (int c = 0; c < 9; ++c)
            params << QStringLiteral(":H%1_%2").arg(row).arg(c);
        rows << u'(' + params.join(QStringLiteral(", ")) + u')';
        values.insert(values.end(),
                      {OperationName(kind), FMetadata->GetUpdateTable(), KeyText(), m->GetOriginField(), f.AsString(),
                       QString::number(HistoryTypeNumber(f.DataType())), now.toString(QStringLiteral("yyyy-MM-dd")),
                       now.toString(QStringLiteral("HH:mm:ss")), user});
    }
    TKvQuery q(Connection());
    q.SetSQL(QStringLiteral("INSERT INTO ") + HistoryTable
             + QStringLiteral(
                 "(Operacao, Entidade, Chave, Atributo, Valor, Tipo, DataOperacao, HoraOperacao, Usuario) VALUES ")
             + rows.join(QStringLiteral(", ")));
    for (size_t i = 0; i < values.size(); ++i)
        q.ParamByName(QStringLiteral("H%1_%2").arg(i / 9).arg(i % 9)).SetAsString(values[i]);
    q.ExecSQL();
}

void TKvZDataSet::ForceValue(TKvField &field, const QVariant &value)
{
    ForceValue(field.FieldName(), value);
}

void TKvZDataSet::ForceText(TKvField &field, const QString &text)
{
    const bool was = field.ReadOnly();
    field.SetReadOnly(false);
    // The field's read-only flag is lifted only while the text is written and comes back even if
    // SetAsString raises.
    auto restore = qScopeGuard([&] { field.SetReadOnly(was); });
    field.SetAsString(text);
}

void TKvZDataSet::FocusFirstEditField()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TKvField &f = Fields(i);
        // Skips hidden, read-only and calculated or other non-data fields.
        if (f.Visible() && !f.ReadOnly() && f.FieldKind() == TKvFieldKind::fkData) {
            f.FocusControl();
            return;
        }
    }
}

void TKvZDataSet::RecordChanged(TKvDataSet &)
{
    // A detail follows its master's current record once that record is settled.
    if (!Active() || !FMasterSource || FMasterSource->State() != TKvDataSetState::dsBrowse)
        return;
    const std::vector<QVariant> values = MasterKeyValues();
    bool same = values.size() == FMasterValues.size();
    for (size_t i = 0; same && i < values.size(); ++i)
        same = SameValue(values[i], FMasterValues[i]);
    if (same)
        return;
    // A pending detail edit is posted before reopening, so it is not lost when the rows are read
    // again.
    if (State() == TKvDataSetState::dsEdit || State() == TKvDataSetState::dsInsert)
        Post();
    ReOpen();
}
