#pragma once
// A query on a TKvZConnection: SQL text with &Name macros (pasted text) and :Name
// parameters (sent as bound values of a prepared statement, never pasted). Opening fetches
// the whole result into memory, so RecordCount is exact and no round trip happens while
// the rows are walked.
#include "db/KvDataSet.h"
#include "db/KvParam.h"

#include <QMap>
#include <functional>
#include <memory>
#include <vector>

class TKvRowSpool;
class TKvZConnection;

class TKvQuery : public TKvDataSet {
public:
    explicit TKvQuery(TKvZConnection *connection = nullptr);
    ~TKvQuery() override;

    TKvZConnection *Connection() const { return m_connection; }
    void SetConnection(TKvZConnection *connection) { m_connection = connection; }

    // The statement text; may be assigned or edited in place (q.SQL() = "...").
    QString &SQL() { return m_sql; }
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }

    // Parameters and macros follow the text; values of names that stay are kept when it changes.
    int ParamCount();
    TKvParam &Params(int index);
    TKvParam *FindParam(const QString &name);
    TKvParam &ParamByName(const QString &name); // raises "Parameter '%s' not found"
    int MacroCount();
    TKvMacro &Macros(int index);
    TKvMacro *FindMacro(const QString &name);
    TKvMacro &MacroByName(const QString &name); // raises "Macro '%s' not found"
    void SetMacro(const QString &name, const QString &rawSql) { MacroByName(name).SetAsRaw(rawSql); }
    void SetMacroLiteral(const QString &name, const QString &text) { MacroByName(name).SetAsLiteral(text); }
    void SetMacroNull(const QString &name) { MacroByName(name).SetAsNull(); }

    // Driver properties (name=value), such as "KeyFields".
    QString Property(const QString &name) const { return m_properties.value(name.toLower()); }
    bool HasProperty(const QString &name) const { return m_properties.contains(name.toLower()); }
    void SetProperty(const QString &name, const QString &value) { m_properties.insert(name.toLower(), value); }
    void RemoveProperty(const QString &name) { m_properties.remove(name.toLower()); }

    // Runs the statement and reads every row; raises the server's error unchanged.
    virtual void Open();
    // Runs the statement and writes every row to `spool` instead of memory, so that a result
    // of any size needs the memory of one row; the query itself stays closed. A statement the
    // server refuses, even half-way through its rows, raises before the spool can be read.
    void OpenToSpool(TKvRowSpool &spool);
    // Runs the statement and hands each row to `each` as it arrives, the query standing on it
    // alone: no row stays in memory after its call, and the query is closed at the end. What
    // `each` raises stops the fetch and is raised here.
    void OpenRowByRow(const std::function<void(const TKvDataSet &row)> &each);
    void SetActive(bool value) { value ? Open() : Close(); }
    void Close() override;
    // Runs a statement that returns no rows; the number of rows it affected.
    qint64 ExecSQL();
    qint64 RowsAffected() const { return m_rowsAffected; }
    // The text of the last statement sent, macros expanded, with ? for the parameters.
    const QString &LastStatement() const { return m_lastStatement; }
    // The text with macros expanded (literal macros need the connection open).
    QString ExpandedSQL();
    // `text` as a string literal escaped by the connection's client library (a null text: NULL).
    QString QuoteLiteral(const QString &text) const;

private:
    struct TPrepared;

    void SyncWithText();
    std::unique_ptr<TPrepared> Prepare();
    void Run(TKvRowSpool *spool, const std::function<void(const TKvDataSet &)> *each = nullptr);
    void Fetch(TPrepared &prepared, TKvRowSpool *spool, const std::function<void(const TKvDataSet &)> *each);
    QString ParamsLogText(const TPrepared &prepared) const;

    TKvZConnection *m_connection;
    QString m_sql;
    QString m_parsedSql;
    bool m_parsed = false;
    std::vector<std::unique_ptr<TKvParam>> m_params;
    std::vector<std::unique_ptr<TKvMacro>> m_macros;
    QMap<QString, QString> m_properties;
    qint64 m_rowsAffected = 0;
    qint64 m_rowsHanded = 0; // rows OpenRowByRow gave its caller
    QString m_lastStatement;
    int m_lastParamCount = 0;
};
