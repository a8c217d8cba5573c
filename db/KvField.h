#pragma once
// One named, typed field of a data set: reads and writes the value of the data set's
// current row. Null reads as empty text, 0, False or the zero date (30/12/1899).
#include "db/KvFieldType.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

class TKvColumn;
class TKvDataSet;

struct TKvFieldDef {
    QString Name;
    TKvFieldType DataType = TKvFieldType::ftString;
    int Size = 0; // characters, for ftString; 0 means unbounded
    bool Required = false;
};

class TKvField {
public:
    TKvField(TKvDataSet *dataSet, int index, const TKvFieldDef &def);

    TKvDataSet &DataSet() const { return *m_dataSet; }
    int Index() const { return m_index; }
    const QString &FieldName() const { return m_def.Name; }
    TKvFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    TKvFieldDef Def() const { return m_def; }
    TKvFieldKind FieldKind() const { return m_kind; }
    void SetFieldKind(TKvFieldKind kind) { m_kind = kind; }

    bool Required() const { return m_def.Required; }
    void SetRequired(bool value) { m_def.Required = value; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // Presentation kept with the field, for grids and messages.
    const QString &DisplayLabel() const { return m_displayLabel; }
    void SetDisplayLabel(const QString &value) { m_displayLabel = value; }
    QString DisplayName() const { return m_displayLabel.isEmpty() ? m_def.Name : m_displayLabel; }
    int DisplayWidth() const;
    void SetDisplayWidth(int value) { m_displayWidth = value; }
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &value) { m_displayFormat = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    // Called when a check wants the user's attention on this field (its edit control, if any).
    void SetFocusControl(std::function<void()> focus) { m_focus = std::move(focus); }
    void FocusControl() const;

    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QByteArray AsBytes() const;
    QVariant AsVariant() const; // null gives an invalid QVariant
    QVariant Value() const { return AsVariant(); }

    // Writing needs the data set in edit or insert state and a field that is not read-only.
    void Clear();
    void SetAsString(const QString &value);
    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(double value) { SetAsFloat(value); }
    void SetAsBoolean(bool value);
    void SetAsDateTime(const QDateTime &value);
    void SetAsDate(QDate value);
    void SetAsTime(QTime value);
    void SetAsBytes(const QByteArray &value);
    void SetValue(const QVariant &value); // an invalid or null QVariant clears

private:
    // The column and the current row when that row holds a value; no column otherwise.
    std::pair<const TKvColumn *, qint64> Cell() const;
    void CheckWritable() const;
    void StoreText(const QByteArray &utf8);
    [[noreturn]] void ConvertError(const QString &text, const char *what) const;

    TKvDataSet *m_dataSet;
    int m_index;
    TKvFieldDef m_def;
    TKvFieldKind m_kind = TKvFieldKind::fkData;
    bool m_readOnly = false;
    bool m_visible = true;
    QString m_displayLabel;
    QString m_displayFormat;
    int m_displayWidth = 0;
    std::function<void()> m_focus;
};
