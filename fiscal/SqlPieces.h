#pragma once
// Pieces shared by the export's and the report's statements. The statements' texts are kept
// exactly as the issuing system sends them, spacing included, so each piece takes the
// indentation and line end of the statement it goes into.
#include "db/KvPartedRead.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class TKvQuery;

// Each line prefixed with indent and followed by end.
QString SqlLines(const QStringList &lines, const QString &indent, const QString &end = QString());

// The ticket with its accepted transaction, its access key and its state.
extern const QStringList kSqlBPeJoins;
// An event's ticket, access key and state, once the event's transaction is joined.
extern const QStringList kSqlEventoBPeJoins;

// `WHERE column` within the period's whole days, the second line starting with andIndent. The
// end is the next day's first instant, excluded: a column that keeps fractions of a second loses
// no row at the end of a day.
QString SqlPeriodFilter(const QString &whereIndent, const QString &andIndent, const QString &column,
                        const QDate &inicial, const QDate &final_);

// The optional company and state filters; marker starts each parameter's name.
QString SqlCompanyStateFilter(const QString &indent, QChar marker);

// A filter written into the statement as a literal quoted by the session's own escaping (the
// server then plans with the value, as it cannot with a bound parameter); an empty value is
// NULL, the filter off. A statement without the macro is left as it is.
void SetSqlFilter(TKvQuery &q, const QString &name, const QString &value);

// The distinct (CNPJ, IBGEUF) pairs of the access keys the company and state filters select, in
// the order the statements sort them; marker starts the parameters' names (CNPJ, UFSigla). A
// statement ordered by company, state and date, read in parts of its period, gives its rows
// in its order again from the parts taken pair by pair in this order; with a single pair, the
// parts one after the other.
QString SqlCompanyKeys(QChar marker);
