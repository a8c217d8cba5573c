/*
 * Implements the search model behind the find dialog: views of a field's value, the check of the
 * search's settings, the SELECT statement built from table, joins, filter and fields, the binding
 * of a typed search to parameters, and reading and writing the settings file. Prepare is the main
 * path. It splits the typed text into values and converts each one to a parameter. It then builds
 * the condition from the field's Source with one numbered parameter per value, and only after that
 * closes the query and sets its statement and parameters. CheckProperties tests the configuration
 * that BuildSQL and Prepare read: connection, table, fields and their types.
 */
#include "lookup/KvZFindSearch.h"

#include "db/KvQuery.h"
#include "platform/IniFile.h"
#include "platform/RegionalText.h"
#include "util/DateUtils.h"
#include "util/Exceptions.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

// Index i is the text of the TKvZFindComp whose underlying value is i, since both list the four
// comparisons in the same order.
QStringList KvZFindCompTexts()
{
    return {QStringLiteral("Igual a"), QStringLiteral("Começado com"), QStringLiteral("Contendo"),
            QStringLiteral("Contendo as palavras")};
}

QString TKvZFindField::DisplayName() const
{
    // The first non-empty name wins: label "Código" with name "Codigo" gives "Código"; with no
    // label, name "UF" and Origin "UF.Sigla" give "UF".
    if (!DisplayLabel.isEmpty())
        return DisplayLabel;
    if (!FieldName.isEmpty())
        return FieldName;
    if (!Origin.isEmpty())
        return Origin;
    return QStringLiteral("TKvZFindField");
}

qint64 TKvZFindField::AsInteger() const
{
    bool ok = false;
    // Surrounding spaces are dropped first, so " 42 " reads as 42, while "4a" or empty text gives
    // 0.
    const qint64 v = Value.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

double TKvZFindField::AsFloat() const
{
    // The decimal separator is the current locale's, so under a comma locale "1,5" reads as 1.5;
    // text that does not parse gives 0.0.
    return Regional::ParseFloat(Value, QLocale().decimalPoint().at(0)).value_or(0.0);
}

double TKvZFindField::AsCurrency() const
{
    return Regional::RoundCurrency(AsFloat());
}

QDateTime TKvZFindField::AsDateTime() const
{
    const QLocale locale;
    const auto v = Regional::ParseDateTime(Value, Regional::DateTimeFormat(locale), locale);
    // Text that does not parse in the locale's date-time format gives KvZeroDateTime() instead of
    // an invalid QDateTime.
    return v ? *v : KvZeroDateTime();
}

bool KvZFindTypeSupported(TKvFieldType type)
{
    switch (type) {
    case TKvFieldType::ftString:
    case TKvFieldType::ftSmallint:
    case TKvFieldType::ftInteger:
    case TKvFieldType::ftFloat:
    case TKvFieldType::ftCurrency:
    case TKvFieldType::ftBCD:
    case TKvFieldType::ftDate:
    case TKvFieldType::ftTime:
    case TKvFieldType::ftDateTime: return true;
    default: return false;
    }
}

QString TKvZFindSearch::JoinsText() const
{
    QString text;
    for (const QString &line : Joins)
        text += line + u'\n';
    return text;
}

void TKvZFindSearch::CheckProperties(bool hasConnection) const
{
    // The checks run in this order and the first failure raises, so each call names only one
    // problem, and a field's type is checked before its name.
    const QString notSet = QStringLiteral("Propriedade não configurada: '%s'");
    if (!hasConnection)
        RaiseErrorFmt(notSet, {QStringLiteral("Connection")});
    if (TableName.isEmpty())
        RaiseErrorFmt(notSet, {QStringLiteral("TableName")});
    if (Fields.empty())
        RaiseErrorFmt(notSet, {QStringLiteral("Fields")});
    for (const TKvZFindField &f : Fields) {
        if (!KvZFindTypeSupported(f.DataType))
            RaiseErrorFmt(QStringLiteral("O campo '%s' é de um tipo não suportado"), {f.DisplayName()});
        if (f.FieldName.isEmpty())
            RaiseErrorFmt(notSet, {QStringLiteral("FieldName")});
    }
}

QString TKvZFindSearch::BuildSQL(const QString &condition, const QString &ordering, const QString &grouping) const
{
    QStringList columns;
    for (const TKvZFindField &f : Fields) {
        const QString source = f.Source();
        const qsizetype dot = source.indexOf(u'.');
        // Only the part after the first dot is compared to FieldName: Origin "Localidade.Nome"
        // with name "Localidade_Nome" gives "Localidade.Nome AS Localidade_Nome", while
        // "Seccionamento.Id" with name "Id" is selected without an alias. Either way the result
        // column is called FieldName.
        const QString column = dot < 0 ? source : source.mid(dot + 1);
        columns << (column == f.FieldName ? source : source + QStringLiteral(" AS ") + f.FieldName);
    }
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + TableName;
    const QString joins = JoinsText();
    // JoinsText ends each line with a line break, so the joins follow the table after a space and
    // the next clause follows that break.
    if (!joins.isEmpty())
        sql += u' ' + joins;
    if (!Filter.isEmpty() || !condition.isEmpty()) {
        // Filter "Ativo = 1" with condition "Nome = :p0" gives "WHERE Ativo = 1 AND Nome = :p0";
        // with no Filter it gives "WHERE  Nome = :p0"; with neither, no WHERE is written.
        sql += QStringLiteral(" WHERE ") + Filter;
        if (!condition.isEmpty())
            sql += (Filter.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" AND ")) + condition;
    }
    if (!grouping.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + grouping;
    if (!ordering.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordering;
    return sql;
}

QString KvLikeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A backslash goes before each backslash, percent sign and underscore: "10%_a" becomes
        // "10\%\_a".
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

namespace {

[[noreturn]] void NotValid(const QString &text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Binds an equality value by the field's type, as the server compares that type.
void BindEqual(TKvParam &param, TKvFieldType type, const QString &text)
{
    const QLocale locale;
    switch (type) {
    case TKvFieldType::ftSmallint:
    case TKvFieldType::ftInteger: {
        // Integer text is trimmed first; if it does not parse, NotValid raises EConvertError
        // before the parameter is set.
        const auto v = Regional::ParseInt(text.trimmed());
        if (!v)
            NotValid(text, "integer value");
        param.SetAsInteger(*v);
        return;
    }
    case TKvFieldType::ftFloat:
    case TKvFieldType::ftCurrency:
    case TKvFieldType::ftBCD: {
        const auto v = Regional::ParseFloat(text, locale.decimalPoint().at(0));
        if (!v)
            NotValid(text, "floating point value");
        param.SetAsFloat(*v);
        return;
    }
    case TKvFieldType::ftDate: param.SetAsDate(ParseDate(text)); return;
    case TKvFieldType::ftTime: param.SetAsTime(ParseTime(text)); return;
    case TKvFieldType::ftDateTime: {
        const auto v = Regional::ParseDateTime(text, Regional::DateTimeFormat(locale), locale);
        if (!v)
            NotValid(text, "date and time");
        param.SetAsDateTime(*v);
        return;
    }
    // ftString and any other type bind the text unchanged.
    default: param.SetAsString(text);
    }
}

} // namespace

void TKvZFindSearch::Prepare(TKvQuery &query, int fieldIndex, TKvZFindComp comp, const QString &text) const
{
    // at() throws std::out_of_range for an index outside Fields, such as -1.
    const TKvZFindField &field = Fields.at(size_t(fieldIndex));
    // Only equality uses =; the other three comparisons use LIKE with the pattern built below.
    const QString op = comp == TKvZFindComp::fcEqual ? QStringLiteral(" = ") : QStringLiteral(" LIKE ");

    QStringList values;
    if (!text.isEmpty()) {
        if (comp == TKvZFindComp::fcContainingWords)
            values = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        else
            values << text;
    }
    // Convert before anything changes, so a bad value leaves the last result in place.
    std::vector<TKvParam> bound;
    QStringList terms;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The names p0, p1, … pair each value with the :pN placeholder in its own term.
        TKvParam p(QStringLiteral("p%1").arg(i));
        // The user types plain text: LIKE's wildcards and escape character match themselves.
        const QString literal = KvLikeLiteral(values[i]);
        switch (comp) {
        case TKvZFindComp::fcEqual: BindEqual(p, field.DataType, values[i]); break;
        case TKvZFindComp::fcStartingWith: p.SetAsString(literal + u'%'); break;
        // fcContaining and fcContainingWords both wrap the escaped value in %, so "rio" becomes
        // "%rio%".
        default: p.SetAsString(u'%' + literal + u'%'); break;
        }
        bound.push_back(p);
        // The terms are joined with AND below, so for fcContainingWords every word must occur in
        // the field: "Source LIKE :p0 AND Source LIKE :p1".
        terms << field.Source() + op + QStringLiteral(":p%1").arg(i);
    }
    const QString ordering = Order.isEmpty() ? field.Source() : Order;

    // The query is closed before its statement changes; each converted parameter is then copied by
    // name into the query.
    query.Close();
    query.SetSQL(BuildSQL(terms.join(QStringLiteral(" AND ")), ordering, GroupBy));
    for (const TKvParam &p : bound)
        query.ParamByName(p.Name()) = p;
}

QString KvZFindSettingsPath(const QString &exePath)
{
    const QFileInfo info(exePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only a dot after the first character marks an extension: "prog.exe" and "prog" both give
    // "prog.find", ".cfg" gives ".cfg.find", and the directory part is kept as given.
    const QString base = dot > 0 ? name.left(dot) : name;
    return exePath.left(exePath.size() - name.size()) + base + QStringLiteral(".find");
}

TKvZFindSettings KvZFindReadSettings(const QString &file, const QString &section, const TKvZFindSettings &defaults)
{
    const TIniFile ini(file);
    TKvZFindSettings s;
    // Each key falls back to its own entry in defaults, so a section holding only Width still
    // takes Field, Comp, Value and Height from defaults.
    s.Field = ini.ReadString(section, QStringLiteral("Field"), defaults.Field);
    s.Comp = ini.ReadInteger(section, QStringLiteral("Comp"), defaults.Comp);
    s.Value = ini.ReadString(section, QStringLiteral("Value"), defaults.Value);
    s.Width = ini.ReadInteger(section, QStringLiteral("Width"), defaults.Width);
    s.Height = ini.ReadInteger(section, QStringLiteral("Height"), defaults.Height);
    return s;
}

bool KvZFindWriteSettings(const QString &file, const QString &section, const TKvZFindSettings &settings)
{
    try {
        TIniFile ini(file);
        ini.WriteString(section, QStringLiteral("Field"), settings.Field);
        ini.WriteInteger(section, QStringLiteral("Comp"), settings.Comp);
        ini.WriteString(section, QStringLiteral("Value"), settings.Value);
        ini.WriteInteger(section, QStringLiteral("Width"), settings.Width);
        ini.WriteInteger(section, QStringLiteral("Height"), settings.Height);
    } catch (const EIniFileException &) {
        return false;
    }
    return true;
}
