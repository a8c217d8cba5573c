#pragma once
// Reading SQL text the way the server will: string literals, quoted identifiers and
// comments are opaque, so a colon or an ampersand inside them is never a parameter or a macro.
#include <QHash>
#include <QString>
#include <QStringList>

struct TKvSqlScanOptions {
    // Backslash escapes inside quoted strings (off under the server's NO_BACKSLASH_ESCAPES).
    bool BackslashEscapes = true;
};

// Names of the &Name macros of the text, each once, in order of first occurrence.
QStringList KvSqlMacroNames(const QString &sql, TKvSqlScanOptions options = {});

// Replaces every &Name whose name (case ignored) is a key of `values`, with upper-case keys,
// by its value; other ampersands stay as written.
QString KvSqlExpandMacros(const QString &sql, const QHash<QString, QString> &values, TKvSqlScanOptions options = {});

// Names of the :Name parameters of the text, each once, in order of first occurrence.
QStringList KvSqlParamNames(const QString &sql, TKvSqlScanOptions options = {});

struct TKvPositionalSql {
    QString Text;            // every :Name replaced by ?
    QStringList Occurrences; // the parameter name of each ?, in order
};
TKvPositionalSql KvSqlToPositional(const QString &sql, TKvSqlScanOptions options = {});
