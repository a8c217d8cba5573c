#pragma once
// The description of one updatable table (name, joins, fixed filters, order, fields) and the
// SELECT, refresh, INSERT, UPDATE and DELETE statements built from it. Values always travel as
// :Name parameters; only names and the configured filter texts become statement text.
#include "db/KvFieldType.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TKvField;
class TKvMetadata;

enum class TKvMetaFieldAlign { faDefault, faLeft, faRight, faCenter };

enum TKvMetaFieldFlag : quint8 { ffKey, ffInsert, ffModify, ffReadOnly, ffHide, ffRequired, ffCalc, ffHistory };

// A one-byte set of flags.
class TKvMetaFieldFlags {
public:
    constexpr TKvMetaFieldFlags() = default;
    constexpr TKvMetaFieldFlags(std::initializer_list<TKvMetaFieldFlag> flags)
    {
        for (TKvMetaFieldFlag f : flags)
            m_bits |= quint8(1u << f);
    }
    constexpr bool Contains(TKvMetaFieldFlag f) const { return (m_bits & (1u << f)) != 0; }
    constexpr void Include(TKvMetaFieldFlag f) { m_bits |= quint8(1u << f); }
    constexpr void Exclude(TKvMetaFieldFlag f) { m_bits &= quint8(~(1u << f)); }
    constexpr quint8 Bits() const { return m_bits; }
    constexpr bool operator==(const TKvMetaFieldFlags &) const = default;

private:
    quint8 m_bits = 0;
};

class TKvMetaField {
public:
    using TFieldEvent = std::function<void(TKvField &)>;
    using TGetTextEvent = std::function<void(TKvField &, QString &text, bool displayText)>;
    using TSetTextEvent = std::function<void(TKvField &, const QString &text)>;

    QString FieldName;
    QString Origin; // column expression, maybe table.column; empty: FieldName
    TKvFieldType DataType = TKvFieldType::ftString;
    qint32 Size = 0;
    QVariant DefaultValue; // invalid: none
    TKvMetaFieldAlign Alignment = TKvMetaFieldAlign::faDefault;
    QString DisplayLabel;
    QString DisplayFormat;
    qint32 DisplayWidth = 0;
    QString EditMask;
    QString ValidChars;
    long double MinValue = 0;
    long double MaxValue = 0;
    TKvMetaFieldFlags Flags{ffInsert, ffModify};
    bool Modified = false;
    TFieldEvent OnChange;
    TGetTextEvent OnGetText;
    TSetTextEvent OnSetText;

    QString DisplayName() const { return DisplayLabel.isEmpty() ? FieldName : DisplayLabel; }
    QString GetOrigin() const { return Origin.isEmpty() ? FieldName : Origin; }
    // The column name: what follows the first "." of the origin.
    QString GetOriginField() const;
};

class TKvMetaFields {
public:
    explicit TKvMetaFields(TKvMetadata *metadata) : FMetadata(metadata) {}
    TKvMetaFields(const TKvMetaFields &) = delete;
    TKvMetaFields &operator=(const TKvMetaFields &) = delete;

    TKvMetadata *Metadata() const { return FMetadata; }
    TKvMetaField *Add();
    int Count() const { return int(m_items.size()); }
    TKvMetaField &Items(int index) const { return *m_items.at(size_t(index)); }
    TKvMetaField &operator[](int index) const { return Items(index); }
    void Clear() { m_items.clear(); }

private:
    TKvMetadata *FMetadata;
    std::vector<std::unique_ptr<TKvMetaField>> m_items;
};

class TKvMetadata {
public:
    TKvMetadata();
    TKvMetadata(const TKvMetadata &) = delete;
    TKvMetadata &operator=(const TKvMetadata &) = delete;

    static QString ClassName() { return QStringLiteral("TKvMetadata"); }
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    QString TableName;
    QString UpdateTable; // empty: TableName
    QString ConstFilter;
    QString Filter;
    QString Order;

    QString GetUpdateTable() const { return UpdateTable.isEmpty() ? TableName : UpdateTable; }
    QStringList &Joins() { return m_joins; }
    const QStringList &Joins() const { return m_joins; }
    // Assigning nothing clears.
    void SetJoins(const QStringList *joins) { m_joins = joins ? *joins : QStringList(); }
    TKvMetaFields &Fields() { return m_fields; }
    const TKvMetaFields &Fields() const { return m_fields; }
    // Copies the given descriptions; assigning nothing clears.
    void SetFields(const TKvMetaFields *fields);
    int FieldCount() const { return m_fields.Count(); }

    TKvMetaField *AddField();
    TKvMetaField *AddField(const QString &fieldName, const QString &origin, TKvFieldType dataType,
                           const QString &displayLabel, const QString &displayFormat, int displayWidth,
                           TKvMetaFieldFlags flags);
    TKvMetaField *AddField(const QString &fieldName, TKvFieldType dataType, const QString &displayLabel,
                           const QString &displayFormat, int displayWidth, TKvMetaFieldFlags flags);
    TKvMetaField *AddField(const QString &fieldName, TKvFieldType dataType, TKvMetaFieldFlags flags);
    TKvMetaField *AddField(const QString &fieldName, const QString &origin, TKvFieldType dataType,
                           TKvMetaFieldFlags flags);

    // Case is ignored; FieldByName raises "Campo não encontrado: %s" where FindField gives null.
    TKvMetaField *FindField(const QString &fieldName) const;
    TKvMetaField &FieldByName(const QString &fieldName) const;
    void SetModified(bool value);
    void SetModified(const QString &fieldName, bool value);

    QString SelectSQL(const QString &addFilter = QString()) const;
    // Refresh, modify and delete find the record by its key fields: without one (and, for the
    // refresh, without a filter) they raise "Nenhum campo chave configurado para a tabela %s.".
    QString RefreshSQL(const QString &addFilter = QString()) const;
    QString InsertSQL() const; // empty when no field is inserted
    QString ModifySQL() const; // empty when no modified field is written
    QString DeleteSQL() const;

    // The joins as the string list's text: every line followed by CR LF.
    QString JoinsText() const;

private:
    void CheckConfig() const;
    QString ColumnList(const QString &separator) const;
    QString FromText() const;
    QString KeyCondition() const;

    QString m_name;
    QStringList m_joins;
    TKvMetaFields m_fields;
};
