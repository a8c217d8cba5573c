/*
 * Implements the table description: field descriptions held through unique pointers, lookups by
 * name, and statement texts built from the table, joins, filters, order and each field's flags.
 * Each statement builder starts with CheckConfig, so a blank table name or an empty field list
 * raises before any text is made. Key fields make the WHERE of refresh, update and delete. ffCalc
 * fields stay out of the column list, ffInsert picks the insert columns, and ffModify together
 * with the Modified mark picks the update columns.
 */
#include "db/KvMetadata.h"

#include "util/Exceptions.h"

QString TKvMetaField::GetOriginField() const
{
    const QString origin = GetOrigin();
    // Only the first dot splits: "t.col" gives "col", "a.b.c" gives "b.c", and an origin with no
    // dot is returned whole.
    const qsizetype dot = origin.indexOf(u'.');
    return dot < 0 ? origin : origin.mid(dot + 1);
}

TKvMetaField *TKvMetaFields::Add()
{
    // Each field has its own allocation, so pointers handed out earlier stay valid when the vector
    // grows.
    m_items.push_back(std::make_unique<TKvMetaField>());
    return m_items.back().get();
}

TKvMetadata::TKvMetadata() : m_fields(this) {}

void TKvMetadata::SetFields(const TKvMetaFields *fields)
{
    // Assigning the list its own fields must do nothing, because clearing first would destroy the
    // source before it is copied.
    if (fields == &m_fields)
        return;
    m_fields.Clear();
    if (!fields)
        return;
    // Each description is copied by assignment, events included, into a new entry.
    for (int i = 0; i < fields->Count(); ++i)
        *m_fields.Add() = fields->Items(i);
}

TKvMetaField *TKvMetadata::AddField()
{
    return m_fields.Add();
}

TKvMetaField *TKvMetadata::AddField(const QString &fieldName, const QString &origin, TKvFieldType dataType,
                                    const QString &displayLabel, const QString &displayFormat, int displayWidth,
                                    TKvMetaFieldFlags flags)
{
    TKvMetaField *f = m_fields.Add();
    f->FieldName = fieldName;
    f->Origin = origin;
    f->DataType = dataType;
    f->DisplayLabel = displayLabel;
    f->DisplayFormat = displayFormat;
    f->DisplayWidth = displayWidth;
    f->Flags = flags;
    return f;
}

TKvMetaField *TKvMetadata::AddField(const QString &fieldName, TKvFieldType dataType, const QString &displayLabel,
                                    const QString &displayFormat, int displayWidth, TKvMetaFieldFlags flags)
{
    return AddField(fieldName, QString(), dataType, displayLabel, displayFormat, displayWidth, flags);
}

TKvMetaField *TKvMetadata::AddField(const QString &fieldName, TKvFieldType dataType, TKvMetaFieldFlags flags)
{
    return AddField(fieldName, QString(), dataType, QString(), QString(), 0, flags);
}

TKvMetaField *TKvMetadata::AddField(const QString &fieldName, const QString &origin, TKvFieldType dataType,
                                    TKvMetaFieldFlags flags)
{
    return AddField(fieldName, origin, dataType, QString(), QString(), 0, flags);
}

TKvMetaField *TKvMetadata::FindField(const QString &fieldName) const
{
    // The search is linear and ignores case; among duplicate names the first one wins.
    for (int i = 0; i < m_fields.Count(); ++i)
        if (m_fields[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &m_fields[i];
    return nullptr;
}

TKvMetaField &TKvMetadata::FieldByName(const QString &fieldName) const
{
    TKvMetaField *f = FindField(fieldName);
    if (!f)
        RaiseErrorFmt(QStringLiteral("Campo não encontrado: %s"), {fieldName});
    return *f;
}

void TKvMetadata::SetModified(bool value)
{
    // Sets or clears the mark that ModifySQL reads to choose its SET columns.
    for (int i = 0; i < m_fields.Count(); ++i)
        m_fields[i].Modified = value;
}

void TKvMetadata::SetModified(const QString &fieldName, bool value)
{
    // An unknown name changes nothing and raises nothing.
    if (TKvMetaField *f = FindField(fieldName))
        f->Modified = value;
}

void TKvMetadata::CheckConfig() const
{
    if (TableName.trimmed().isEmpty())
        RaiseErrorFmt(QStringLiteral("Propriedade não configurada: %s.%s"), {ClassName(), QStringLiteral("TableName")});
    if (m_fields.Count() == 0)
        RaiseErrorFmt(QStringLiteral("Propriedade não configurada: %s.%s"), {m_name, QStringLiteral("Fields")});
}

QString TKvMetadata::JoinsText() const
{
    QString text;
    for (const QString &line : m_joins)
        text += line + QStringLiteral("\r\n");
    return text;
}

QString TKvMetadata::ColumnList(const QString &separator) const
{
    QStringList columns;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TKvMetaField &f = m_fields[i];
        // Calculated fields have no column, so they are left out of SELECT and refresh.
        if (f.Flags.Contains(ffCalc))
            continue;
        QString column = f.GetOrigin();
        // The alias is added only when the field name differs, case included, from the column
        // part. Origin "c.NOME" with field "CLIENTE" gives "c.NOME AS CLIENTE", while field "NOME"
        // gives plain "c.NOME".
        if (f.FieldName != f.GetOriginField())
            column += QStringLiteral(" AS ") + f.FieldName;
        columns << column;
    }
    return columns.join(separator);
}

QString TKvMetadata::FromText() const
{
    QString text = QStringLiteral(" FROM ") + TableName;
    const QString joins = JoinsText();
    // A blank joins text adds nothing. Otherwise the joins follow after a space, each line ending
    // in CR LF.
    if (!joins.trimmed().isEmpty())
        text += u' ' + joins;
    return text;
}

namespace {

// Without a key the statement could not find its record: it would end in a bare WHERE.
[[noreturn]] void NoKeyField(const QString &table)
{
    RaiseErrorFmt(QStringLiteral("Nenhum campo chave configurado para a tabela %s."), {table});
}

void AddCondition(QString &condition, const QString &filter)
{
    if (filter.trimmed().isEmpty())
        return;
    // Each earlier part is wrapped again, so every filter keeps its own grouping: a, b and c give
    // "((a) AND (b)) AND (c)". Blank filters are skipped.
    if (!condition.isEmpty())
        condition = u'(' + condition + QStringLiteral(") AND ");
    condition += u'(' + filter + u')';
}

} // namespace

QString TKvMetadata::SelectSQL(const QString &addFilter) const
{
    CheckConfig();
    QString sql = QStringLiteral("SELECT ") + ColumnList(QStringLiteral(",")) + FromText();
    QString condition;
    // The fixed filter comes first, then the user filter, then the call's filter. With all three
    // blank, no WHERE is written.
    AddCondition(condition, ConstFilter);
    AddCondition(condition, Filter);
    AddCondition(condition, addFilter);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    if (!Order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + Order;
    return sql;
}

QString TKvMetadata::RefreshSQL(const QString &addFilter) const
{
    CheckConfig();
    QString sql = QStringLiteral("SELECT ") + ColumnList(QStringLiteral(", ")) + FromText();
    QStringList keys;
    for (int i = 0; i < m_fields.Count(); ++i)
        if (m_fields[i].Flags.Contains(ffKey))
            keys << m_fields[i].GetOrigin() + QStringLiteral(" = :") + m_fields[i].FieldName;
    QString condition = keys.join(QStringLiteral(" AND "));
    AddCondition(condition, addFilter);
    // This is empty only when there is no key field and the filter is blank, so a filter alone is
    // enough to build the refresh.
    if (condition.isEmpty())
        NoKeyField(GetUpdateTable());
    sql += QStringLiteral(" WHERE ") + condition;
    if (!Order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + Order;
    return sql;
}

QString TKvMetadata::InsertSQL() const
{
    CheckConfig();
    QStringList columns, params;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TKvMetaField &f = m_fields[i];
        if (!f.Flags.Contains(ffInsert))
            continue;
        // Only the column part of the origin is named for the update table. Each parameter carries
        // a leading space, giving "VALUES( :A,  :B)".
        columns << f.GetOriginField();
        params << QStringLiteral(" :") + f.FieldName;
    }
    if (columns.isEmpty())
        return QString();
    return QStringLiteral("INSERT INTO ") + GetUpdateTable() + u'(' + columns.join(QStringLiteral(", "))
           + QStringLiteral(") VALUES(") + params.join(QStringLiteral(", ")) + u')';
}

QString TKvMetadata::KeyCondition() const
{
    QStringList keys;
    // Field ID gives "ID = :OLD_ID". The OLD_ prefix keeps this parameter apart from the :ID that
    // a SET may write.
    for (int i = 0; i < m_fields.Count(); ++i)
        if (m_fields[i].Flags.Contains(ffKey))
            keys << m_fields[i].GetOriginField() + QStringLiteral(" = :OLD_") + m_fields[i].FieldName;
    if (keys.isEmpty())
        NoKeyField(GetUpdateTable());
    return keys.join(QStringLiteral(" AND "));
}

QString TKvMetadata::ModifySQL() const
{
    CheckConfig();
    QStringList set;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TKvMetaField &f = m_fields[i];
        // A field is written only when it allows modify and is marked Modified. With none, the
        // empty result returns before KeyCondition, so no key error is raised.
        if (f.Flags.Contains(ffModify) && f.Modified)
            set << f.GetOriginField() + QStringLiteral(" = :") + f.FieldName;
    }
    if (set.isEmpty())
        return QString();
    return QStringLiteral("UPDATE ") + GetUpdateTable() + QStringLiteral(" SET ") + set.join(QStringLiteral(", "))
           + QStringLiteral(" WHERE ") + KeyCondition();
}

QString TKvMetadata::DeleteSQL() const
{
    CheckConfig();
    // Unlike ModifySQL there is no early empty result, so a table without a key field always
    // raises here.
    return QStringLiteral("DELETE FROM ") + GetUpdateTable() + QStringLiteral(" WHERE ") + KeyCondition();
}
