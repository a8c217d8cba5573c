#pragma once
// What the find dialog searches: the table, its joins, a fixed filter and the fields, the
// statement built from them, and the typed values bound to its parameters. Typed values never
// enter the statement text.
#include "db/KvFieldType.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TKvQuery;

enum class TKvZFindComp { fcEqual, fcStartingWith, fcContaining, fcContainingWords };

// "Igual a", "Começado com", "Contendo", "Contendo as palavras", in list order.
QStringList KvZFindCompTexts();

enum class TKvHorzAlign { haDefault, haLeft, haCenter, haRight };

class TKvZFindField {
public:
    QString FieldName;
    TKvFieldType DataType = TKvFieldType::ftString;
    QString DisplayLabel;
    QString DisplayFormat;
    int DisplayWidth = 0;
    QString Origin;
    bool FilterBy = true;
    bool Visible = true;
    TKvHorzAlign Alignment = TKvHorzAlign::haDefault;
    // Turns a result cell's text into the text shown.
    std::function<QString(const QString &)> OnGetText;
    // The confirmed row's value of this field.
    QString Value;

    // DisplayLabel, else FieldName, else Origin, else the item's default name.
    QString DisplayName() const;
    // The expression the statement selects and the search compares: Origin, else FieldName.
    QString Source() const { return Origin.isEmpty() ? FieldName : Origin; }

    // Views of Value read with the locale; 0 (the zero date) when the text is not one.
    QString AsString() const { return Value; }
    qint64 AsInteger() const;
    double AsFloat() const;
    double AsCurrency() const;
    QDateTime AsDateTime() const;
};

using TKvZFindFields = std::vector<TKvZFindField>;

// Types an equality search can convert a typed value to.
bool KvZFindTypeSupported(TKvFieldType type);

class TKvZFindSearch {
public:
    QString TableName;
    QStringList Joins; // lines after the table
    QString Filter;    // always in WHERE
    QString Order;     // when empty, the searched field
    QString GroupBy;
    TKvZFindFields Fields;

    // The joins as one text, each line ended by a line break; empty without joins.
    QString JoinsText() const;

    // Raises "Propriedade não configurada: '%s'" or "O campo '%s' é de um tipo não suportado".
    void CheckProperties(bool hasConnection) const;

    QString BuildSQL(const QString &condition, const QString &ordering, const QString &grouping) const;

    // Sets the query's statement and parameters for a search of `text` on the field with the
    // comparison. A value that does not convert for an equality search raises the conversion
    // error before the query is touched.
    void Prepare(TKvQuery &query, int fieldIndex, TKvZFindComp comp, const QString &text) const;
};

// The text LIKE matches literally (its wildcards and escape character escaped).
QString KvLikeLiteral(const QString &text);

// The last choice of one search, kept in the settings file.
struct TKvZFindSettings {
    QString Field;
    int Comp = 0;
    QString Value;
    int Width = 0;
    int Height = 0;
};

// The executable's path with its extension replaced by ".find".
QString KvZFindSettingsPath(const QString &exePath);
// `defaults` for whatever the file, its section or a key lacks.
TKvZFindSettings KvZFindReadSettings(const QString &file, const QString &section, const TKvZFindSettings &defaults);
// False when the file could not be written.
bool KvZFindWriteSettings(const QString &file, const QString &section, const TKvZFindSettings &settings);
