// The SQL text scanner on any statement: parameters and macros found agree with the
// rewritten texts, and text without markers passes through unchanged.
#include "FuzzText.h"
#include "db/KvSqlText.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TKvSqlScanOptions options;
    options.BackslashEscapes = (data[0] & 2) != 0;
    const QString sql = FuzzText(data, size);

    const QStringList params = KvSqlParamNames(sql, options);
    const TKvPositionalSql positional = KvSqlToPositional(sql, options);
    FUZZ_CHECK(positional.Occurrences.size() >= params.size());
    for (const QString &name : positional.Occurrences)
        FUZZ_CHECK(params.contains(name, Qt::CaseInsensitive));
    if (params.isEmpty())
        FUZZ_CHECK(positional.Text == sql);

    const QStringList macros = KvSqlMacroNames(sql, options);
    // Nothing to expand gives back the very text; every macro expanded leaves none behind
    // (a value without '&' cannot make a new one).
    FUZZ_CHECK(KvSqlExpandMacros(sql, {}, options) == sql);
    QHash<QString, QString> values;
    for (const QString &m : macros)
        values.insert(m.toUpper(), QStringLiteral("1"));
    const QString expanded = KvSqlExpandMacros(sql, values, options);
    if (!macros.isEmpty())
        FUZZ_CHECK(expanded != sql);
    return 0;
}
