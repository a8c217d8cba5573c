/*
 * Runs a statement through the MySQL prepared-statement API. The parameter and macro lists follow
 * the SQL text lazily, keeping values by name across edits. Prepare expands macros, rewrites names
 * into ? positions and binds each placeholder to a typed buffer. Fetch binds one result buffer per
 * column and sends each row to the data set's store, to a spool, or to a callback. Run and ExecSQL
 * wrap this in the connection's RunWithRecovery and log each attempt with its text, parameters,
 * time and row count or error.
 */
#include "db/KvQuery.h"

#include "db/KvMysqlTypes.h"
#include "db/KvRowSpool.h"
#include "db/KvSqlText.h"
#include "db/KvZConnection.h"
#include "util/Exceptions.h"

#include <QElapsedTimer>
#include <QHash>

#include <mysql.h>
#include <mysqld_error.h>

#include <cstring>

namespace {

struct TStmtCloser {
    // Lets unique_ptr close the statement handle; a null handle is skipped.
    void operator()(MYSQL_STMT *s) const
    {
        if (s)
            mysql_stmt_close(s);
    }
};
using TStmtPtr = std::unique_ptr<MYSQL_STMT, TStmtCloser>;

// Lets unique_ptr free the result metadata; a null result is skipped.
struct TResCloser {
    void operator()(MYSQL_RES *r) const
    {
        if (r)
            mysql_free_result(r);
    }
};
using TResPtr = std::unique_ptr<MYSQL_RES, TResCloser>;

// Parameters and macros are found by name without regard to case.
template <class T>
T *FindNamed(const std::vector<std::unique_ptr<T>> &items, const QString &name)
{
    // The first item whose name matches, ignoring case, wins; no match gives nullptr.
    for (const auto &item : items)
        if (item && item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

// The items the text names, in its order: those it named before keep their values.
template <class T>
std::vector<std::unique_ptr<T>> FollowNames(std::vector<std::unique_ptr<T>> &old, const QStringList &names)
{
    std::vector<std::unique_ptr<T>> items;
    // Each name moves the matching old item out of `old` (its slot is left null, which both loops
    // skip), or else gets a new empty item. A name kept in the text keeps its value, and a renamed
    // one starts empty.
    for (const QString &name : names) {
        std::unique_ptr<T> item;
        for (auto &o : old)
            if (o && o->Name().compare(name, Qt::CaseInsensitive) == 0)
                item = std::move(o);
        items.push_back(item ? std::move(item) : std::make_unique<T>(name));
    }
    return items;
}

EKvDatabaseError StmtError(MYSQL_STMT *s, MYSQL *mysql)
{
    // An error that arrives while the rows are read (a subquery with more than one row) may be
    // kept on the connection only.
    if (mysql_stmt_errno(s) == 0 && mysql && mysql_errno(mysql) != 0)
        return EKvDatabaseError(QString::fromUtf8(mysql_error(mysql)), mysql_errno(mysql),
                                QString::fromLatin1(mysql_sqlstate(mysql)));
    return EKvDatabaseError(QString::fromUtf8(mysql_stmt_error(s)), mysql_stmt_errno(s),
                            QString::fromLatin1(mysql_stmt_sqlstate(s)));
}

void ToMysqlTime(const QDate &d, const QTime &t, MYSQL_TIME &out, enum_mysql_timestamp_type kind)
{
    // Zeroing first leaves the time fields zero for a DATE and the date fields zero for a TIME. An
    // invalid QDate or QTime also leaves its fields zero.
    std::memset(&out, 0, sizeof out);
    out.time_type = kind;
    if (d.isValid()) {
        out.year = unsigned(d.year());
        out.month = unsigned(d.month());
        out.day = unsigned(d.day());
    }
    if (t.isValid()) {
        out.hour = unsigned(t.hour());
        out.minute = unsigned(t.minute());
        out.second = unsigned(t.second());
        // Milliseconds become microseconds: 250 ms gives a second_part of 250000.
        out.second_part = (unsigned long)t.msec() * 1000;
    }
}

} // namespace

// One run of the statement: handle, bound parameters and the result's binds.
struct TKvQuery::TPrepared {
    TStmtPtr stmt;
    QString text; // after macros, with ?
    // One entry per ? in the text, so params holds one pointer per placeholder, even when a name
    // repeats.
    QStringList occurrences;
    std::vector<TKvParam *> params;
    // Parameter buffers (sized before binding, so addresses stay put).
    std::vector<MYSQL_BIND> paramBinds;
    // Holds the UTF-8 text or the raw bytes that string and bytes binds point into.
    std::vector<QByteArray> paramBytes;
    std::vector<long long> paramInts;
    std::vector<double> paramFloats;
    std::vector<MYSQL_TIME> paramTimes;
    std::vector<unsigned long> paramLengths;
    // Result.
    std::vector<TKvFieldDef> defs;
    // Each result bind points into ints, floats, times, buffers, lengths, nulls and errors at its
    // own column index. Fetch sizes all of these before binding.
    std::vector<TKvMysqlValue> kinds;
    std::vector<MYSQL_BIND> binds;
    std::vector<long long> ints;
    std::vector<double> floats;
    std::vector<MYSQL_TIME> times;
    std::vector<QByteArray> buffers;
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls;
    std::vector<my_bool> errors;
};

TKvQuery::TKvQuery(TKvZConnection *connection) : m_connection(connection) {}

TKvQuery::~TKvQuery() = default;

void TKvQuery::SyncWithText()
{
    // Rescans only when the SQL text has changed since the last scan.
    if (m_parsed && m_parsedSql == m_sql)
        return;
    TKvSqlScanOptions opt;
    // Without a connection, backslashes are treated as escapes when the text is scanned for names.
    opt.BackslashEscapes = m_connection ? m_connection->BackslashEscapes() : true;

    m_params = FollowNames(m_params, KvSqlParamNames(m_sql, opt));
    m_macros = FollowNames(m_macros, KvSqlMacroNames(m_sql, opt));
    m_parsedSql = m_sql;
    m_parsed = true;
}

int TKvQuery::ParamCount()
{
    SyncWithText();
    return int(m_params.size());
}

TKvParam &TKvQuery::Params(int index)
{
    SyncWithText();
    // at() raises std::out_of_range for an index outside the list.
    return *m_params.at(size_t(index));
}

TKvParam *TKvQuery::FindParam(const QString &name)
{
    SyncWithText();
    return FindNamed(m_params, name);
}

TKvParam &TKvQuery::ParamByName(const QString &name)
{
    TKvParam *p = FindParam(name);
    if (!p)
        RaiseErrorFmt(QStringLiteral("Parameter '%s' not found"), {name});
    return *p;
}

int TKvQuery::MacroCount()
{
    SyncWithText();
    return int(m_macros.size());
}

TKvMacro &TKvQuery::Macros(int index)
{
    SyncWithText();
    return *m_macros.at(size_t(index));
}

TKvMacro *TKvQuery::FindMacro(const QString &name)
{
    SyncWithText();
    return FindNamed(m_macros, name);
}

TKvMacro &TKvQuery::MacroByName(const QString &name)
{
    TKvMacro *m = FindMacro(name);
    if (!m)
        RaiseErrorFmt(QStringLiteral("Macro '%s' not found"), {name});
    return *m;
}

QString TKvQuery::ExpandedSQL()
{
    SyncWithText();
    QHash<QString, QString> values;
    for (const auto &m : m_macros) {
        switch (m->MacroKind()) {
        // Macros are keyed by their upper-cased names; Raw pastes the text as written and Null
        // pastes the keyword.
        case TKvMacro::Kind::Raw: values.insert(m->Name().toUpper(), m->Value()); break;
        case TKvMacro::Kind::Null: values.insert(m->Name().toUpper(), QStringLiteral("NULL")); break;
        case TKvMacro::Kind::Literal:
            // Only Literal needs the connection, which does the quoting.
            if (!m_connection)
                RaiseError(QStringLiteral("Conexão com o banco de dados não definida."));
            values.insert(m->Name().toUpper(),
                          m_connection->QuotedLiteral(m->Value().isNull() ? QStringLiteral("") : m->Value()));
            break;
        // Unset macros add no value. When no macro has a value, the text is returned as written.
        case TKvMacro::Kind::Unset: break;
        }
    }
    TKvSqlScanOptions opt;
    opt.BackslashEscapes = m_connection ? m_connection->BackslashEscapes() : true;
    return values.isEmpty() ? m_sql : KvSqlExpandMacros(m_sql, values, opt);
}

std::unique_ptr<TKvQuery::TPrepared> TKvQuery::Prepare()
{
    if (!m_connection)
        RaiseError(QStringLiteral("Conexão com o banco de dados não definida."));
    auto p = std::make_unique<TPrepared>();
    // Cleared first, so a failure before the text is known leaves ExecSQL's text fallback with an
    // empty statement, which it does not run.
    m_lastStatement.clear();
    m_lastParamCount = 0;
    TKvSqlScanOptions opt;
    opt.BackslashEscapes = m_connection->BackslashEscapes();
    const TKvPositionalSql positional = KvSqlToPositional(ExpandedSQL(), opt);
    p->text = positional.Text;
    p->occurrences = positional.Occurrences;
    m_lastStatement = p->text;
    m_lastParamCount = int(p->occurrences.size());
    // Each placeholder is bound to its parameter by name. A name not in the list raises before any
    // handle is made.
    for (const QString &name : p->occurrences) {
        TKvParam *param = FindParam(name);
        if (!param)
            RaiseErrorFmt(QStringLiteral("Parameter '%s' not found"), {name});
        p->params.push_back(param);
    }

    MYSQL *mysql = m_connection->Handle();
    p->stmt.reset(mysql_stmt_init(mysql));
    if (!p->stmt)
        m_connection->RaiseLastError();
    const QByteArray text = p->text.toUtf8();
    if (mysql_stmt_prepare(p->stmt.get(), text.constData(), (unsigned long)text.size()) != 0)
        throw StmtError(p->stmt.get(), mysql);

    const size_t n = p->params.size();
    if (n > 0) {
        // All parameter buffers are sized here, before any bind takes an address into them, and
        // nothing is appended afterwards.
        p->paramBinds.assign(n, MYSQL_BIND{});
        p->paramBytes.resize(n);
        p->paramInts.assign(n, 0);
        p->paramFloats.assign(n, 0);
        p->paramTimes.assign(n, MYSQL_TIME{});
        p->paramLengths.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const TKvParam &param = *p->params[i];
            MYSQL_BIND &b = p->paramBinds[i];
            switch (param.DataType()) {
            // A NULL bind needs no buffer.
            case TKvParamType::ptNull: b.buffer_type = MYSQL_TYPE_NULL; break;
            case TKvParamType::ptInteger:
            case TKvParamType::ptBoolean:
                // Booleans go to the server as the integer 1 or 0 in a LONGLONG.
                p->paramInts[i] = param.DataType() == TKvParamType::ptBoolean ? (param.Value().toBool() ? 1 : 0)
                                                                              : param.Value().toLongLong();
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &p->paramInts[i];
                break;
            case TKvParamType::ptFloat:
                p->paramFloats[i] = param.Value().toDouble();
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &p->paramFloats[i];
                break;
            case TKvParamType::ptDate:
                ToMysqlTime(param.Value().toDate(), QTime(), p->paramTimes[i], MYSQL_TIMESTAMP_DATE);
                b.buffer_type = MYSQL_TYPE_DATE;
                b.buffer = &p->paramTimes[i];
                break;
            case TKvParamType::ptTime:
                ToMysqlTime(QDate(), param.Value().toTime(), p->paramTimes[i], MYSQL_TIMESTAMP_TIME);
                b.buffer_type = MYSQL_TYPE_TIME;
                b.buffer = &p->paramTimes[i];
                break;
            case TKvParamType::ptDateTime: {
                const QDateTime dt = param.Value().toDateTime();
                ToMysqlTime(dt.date(), dt.time(), p->paramTimes[i], MYSQL_TIMESTAMP_DATETIME);
                b.buffer_type = MYSQL_TYPE_DATETIME;
                b.buffer = &p->paramTimes[i];
                break;
            }
            case TKvParamType::ptBytes:
            case TKvParamType::ptString:
                // Text is sent as UTF-8, so "é" takes 2 bytes. Bytes are sent as they are, and the
                // length comes from the stored array.
                p->paramBytes[i] = param.DataType() == TKvParamType::ptBytes ? param.Value().toByteArray()
                                                                             : param.Value().toString().toUtf8();
                p->paramLengths[i] = (unsigned long)p->paramBytes[i].size();
                b.buffer_type = param.DataType() == TKvParamType::ptBytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                b.buffer = p->paramBytes[i].data();
                b.buffer_length = p->paramLengths[i];
                b.length = &p->paramLengths[i];
                break;
            }
        }
        // Binds every parameter at once, after each entry has been filled.
        if (mysql_stmt_bind_param(p->stmt.get(), p->paramBinds.data()) != 0)
            throw StmtError(p->stmt.get(), mysql);
    }
    return p;
}

QString TKvQuery::ParamsLogText(const TPrepared &prepared) const
{
    QStringList parts;
    QStringList seen;
    // Logs each name once, even when it fills several placeholders, giving for example ":a = 1, :b
    // = 'x'".
    for (const TKvParam *param : prepared.params) {
        if (seen.contains(param->Name(), Qt::CaseInsensitive))
            continue;
        seen << param->Name();
        parts << QStringLiteral(":%1 = %2").arg(param->Name(), param->LogText());
    }
    return parts.join(QStringLiteral(", "));
}

void TKvQuery::Fetch(TPrepared &p, TKvRowSpool *spool, const std::function<void(const TKvDataSet &)> *each)
{
    MYSQL_STMT *stmt = p.stmt.get();
    TResPtr meta(mysql_stmt_result_metadata(stmt));
    // No metadata means the statement returns no result set, so Open refuses it.
    if (!meta)
        RaiseError(QStringLiteral("A instrução SQL não retorna registros."));
    const unsigned count = mysql_num_fields(meta.get());
    MYSQL_FIELD *fields = mysql_fetch_fields(meta.get());

    p.defs.resize(count);
    p.kinds.resize(count);
    p.binds.assign(count, MYSQL_BIND{});
    p.ints.assign(count, 0);
    p.floats.assign(count, 0);
    p.times.assign(count, MYSQL_TIME{});
    p.buffers.assign(count, QByteArray());
    p.lengths.assign(count, 0);
    p.nulls.assign(count, 0);
    p.errors.assign(count, 0);

    for (unsigned i = 0; i < count; ++i) {
        const TKvMysqlColumn col = KvMysqlColumnOf(fields[i]);
        p.defs[i] = col.Def;
        p.kinds[i] = col.Value;
        MYSQL_BIND &b = p.binds[i];
        b.is_null = &p.nulls[i];
        b.length = &p.lengths[i];
        b.error = &p.errors[i];
        switch (col.Value) {
        case TKvMysqlValue::Int:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &p.ints[i];
            // Copies the column's UNSIGNED flag to the bind.
            b.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) ? 1 : 0;
            break;
        case TKvMysqlValue::Float:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &p.floats[i];
            break;
        case TKvMysqlValue::Bytes:
        case TKvMysqlValue::Bit:
            // The buffer is sized by the column's capacity, and at least 1 byte. A longer value is
            // read again in full further down.
            p.buffers[i].resize(qsizetype(qMax<unsigned long>(col.Capacity, 1)));
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = p.buffers[i].data();
            b.buffer_length = (unsigned long)p.buffers[i].size();
            break;
        case TKvMysqlValue::Date:
        case TKvMysqlValue::DateTime:
        case TKvMysqlValue::Time:
            b.buffer_type = col.Value == TKvMysqlValue::Date       ? MYSQL_TYPE_DATE
                            : col.Value == TKvMysqlValue::DateTime ? MYSQL_TYPE_DATETIME
                                                                   : MYSQL_TYPE_TIME;
            b.buffer = &p.times[i];
            break;
        }
    }
    // A result with no columns has nothing to bind.
    if (count > 0 && mysql_stmt_bind_result(stmt, p.binds.data()) != 0)
        throw StmtError(stmt, m_connection->Handle());

    // The fields are set up once, before the first row, and a spool receives the same definitions.
    SetupFields(p.defs);
    if (spool)
        spool->Begin(p.defs);
    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA)
            break;
        // A return of 1 is an error. MYSQL_DATA_TRUNCATED, where a value is longer than its
        // buffer, falls through and is handled for each column.
        if (rc == 1)
            throw StmtError(stmt, m_connection->Handle());
        for (unsigned i = 0; i < count; ++i) {
            TKvColumn &c = m_store.Column(int(i));
            if (p.nulls[i]) {
                c.AppendNull();
                continue;
            }
            switch (p.kinds[i]) {
            case TKvMysqlValue::Int: c.AppendInt(p.ints[i]); break;
            case TKvMysqlValue::Float: c.AppendFloat(p.floats[i]); break;
            case TKvMysqlValue::Bytes:
                // lengths[i] holds the full length even when the value was cut. A 5000-byte value
                // against a 255-byte buffer is fetched again from offset 0 into a 5000-byte array.
                if (p.lengths[i] > p.binds[i].buffer_length) {
                    // Longer than the buffer (long texts): read the whole value on its own.
                    QByteArray whole(qsizetype(p.lengths[i]), Qt::Uninitialized);
                    MYSQL_BIND one{};
                    unsigned long len = 0;
                    one.buffer_type = MYSQL_TYPE_STRING;
                    one.buffer = whole.data();
                    one.buffer_length = (unsigned long)whole.size();
                    one.length = &len;
                    if (mysql_stmt_fetch_column(stmt, &one, i, 0) != 0)
                        throw StmtError(stmt, m_connection->Handle());
                    c.AppendBytes(whole.constData(), whole.size());
                } else {
                    c.AppendBytes(p.buffers[i].constData(), qsizetype(p.lengths[i]));
                }
                break;
            case TKvMysqlValue::Bit: c.AppendInt(KvMysqlBitValue(p.buffers[i].constData(), p.lengths[i])); break;
            case TKvMysqlValue::Date:
            case TKvMysqlValue::DateTime: {
                qint64 v = 0;
                // A date that KvMysqlDateValue rejects is stored as NULL.
                if (KvMysqlDateValue(p.times[i], p.kinds[i] == TKvMysqlValue::DateTime, v))
                    c.AppendInt(v);
                else
                    c.AppendNull();
                break;
            }
            case TKvMysqlValue::Time: c.AppendInt(KvMysqlTimeValue(p.times[i])); break;
            }
        }
        // With a spool or a callback, the store holds one row at a time: the row is appended or
        // handed over and then cleared.
        m_store.CommitRow();
        if (spool) {
            spool->Append(m_store);
            m_store.Clear();
        } else if (each) {
            // The data set looks open on row 0 while the callback runs. m_rowsHanded counts the
            // row, so Run can refuse to read the statement again.
            m_state = TKvDataSetState::dsBrowse;
            m_pos = 0;
            m_bof = m_eof = false;
            ++m_rowsHanded;
            (*each)(*this);
            m_store.Clear();
            m_pos = -1;
        }
    }
    // A statement may leave further results (procedures): read them to free the connection.
    while (mysql_stmt_more_results(stmt) && mysql_stmt_next_result(stmt) == 0) {
        // Each further result is freed without its rows being read.
        mysql_stmt_free_result(stmt);
    }
}

void TKvQuery::Open()
{
    Run(nullptr);
    // Runs only after every row is in the store.
    FinishOpen();
}

void TKvQuery::OpenToSpool(TKvRowSpool &spool)
{
    Run(&spool);
    // Marks the spool as complete once the last row has been appended.
    spool.EndWriting();
}

void TKvQuery::OpenRowByRow(const std::function<void(const TKvDataSet &row)> &each)
{
    Run(nullptr, &each);
    // After row-by-row reading, the data set is left closed with no fields and no position.
    ClearFields();
    m_state = TKvDataSetState::dsInactive;
    m_pos = -1;
    m_eof = m_bof = true;
}

// Runs the statement and reads its rows into the data set, or into `spool` when given (the
// data set then keeps no rows and no fields).
void TKvQuery::Run(TKvRowSpool *spool, const std::function<void(const TKvDataSet &)> *each)
{
    // Closes first, so the new run starts from an empty store.
    if (Active())
        Close();
    if (!m_connection)
        RaiseError(QStringLiteral("Conexão com o banco de dados não definida."));
    SyncWithText();
    // Counts rows by where they went: the spool's count, the rows handed over, or the rows stored.
    // It is called after the run, so it sees the final number.
    const auto rows = [&] { return spool ? spool->Count() : each ? m_rowsHanded : m_store.RowCount(); };
    // Reset before the recovery call, so only rows handed over in this run block a repeated pass.
    m_rowsHanded = 0;
    m_connection->RunWithRecovery([&] {
        // Rows handed over cannot be taken back: a statement read again would hand them twice.
        if (m_rowsHanded > 0)
            RaiseError(QStringLiteral("A conexão com o banco de dados foi perdida durante a leitura dos registros."));
        QElapsedTimer t;
        t.start();
        std::unique_ptr<TPrepared> p;
        try {
            // Each pass closes the spool and clears the fields before preparing, so a repeated
            // pass starts empty.
            if (spool)
                spool->Close();
            ClearFields();
            p = Prepare();
            if (mysql_stmt_execute(p->stmt.get()) != 0)
                throw StmtError(p->stmt.get(), m_connection->Handle());
            Fetch(*p, spool, each);
            if (spool)
                ClearFields();
        } catch (const Exception &e) {
            if (spool)
                spool->Close();
            ClearFields();
            // On failure, the log gets the expanded text if preparation got that far, or the raw
            // SQL if not, with -1 as the row count.
            m_connection->LogStatement(p ? p->text : m_sql, p ? ParamsLogText(*p) : QString(), t.elapsed(), -1,
                                       e.Message());
            throw;
        }
        m_connection->LogStatement(p->text, ParamsLogText(*p), t.elapsed(), rows(), QString());
    });
    // Takes the final count after the recovery call returns, whichever pass succeeded.
    m_rowsAffected = rows();
}

void TKvQuery::Close()
{
    // ClearFields runs only for a data set that was open.
    const bool wasActive = Active();
    TKvDataSet::Close();
    if (wasActive)
        ClearFields();
}

QString TKvQuery::QuoteLiteral(const QString &text) const
{
    if (!m_connection)
        RaiseError(QStringLiteral("Conexão com o banco de dados não definida."));
    return m_connection->QuotedLiteral(text);
}

qint64 TKvQuery::ExecSQL()
{
    if (Active())
        Close();
    if (!m_connection)
        RaiseError(QStringLiteral("Conexão com o banco de dados não definida."));
    SyncWithText();
    m_connection->RunWithRecovery([&] {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<TPrepared> p;
        try {
            p = Prepare();
            if (mysql_stmt_execute(p->stmt.get()) != 0)
                throw StmtError(p->stmt.get(), m_connection->Handle());
            // A statement that returns rows is counted by buffering its result on the client and
            // reading num_rows; other statements report their affected rows.
            if (mysql_stmt_field_count(p->stmt.get()) > 0) {
                mysql_stmt_store_result(p->stmt.get());
                m_rowsAffected = qint64(mysql_stmt_num_rows(p->stmt.get()));
            } else {
                m_rowsAffected = qint64(mysql_stmt_affected_rows(p->stmt.get()));
            }
        } catch (const EKvDatabaseError &e) {
            // A few statements cannot be prepared; without parameters they can go as text.
            if (e.ErrorCode() == ER_UNSUPPORTED_PS && !m_lastStatement.isEmpty() && m_lastParamCount == 0) {
                // The text form is used only when no placeholder needs binding, and
                // m_lastStatement already has its macros expanded. The early return writes no log
                // line for this pass.
                m_rowsAffected = m_connection->ExecuteDirect(m_lastStatement);
                return;
            }
            m_connection->LogStatement(p ? p->text : m_sql, p ? ParamsLogText(*p) : QString(), t.elapsed(), -1,
                                       e.Message());
            throw;
        } catch (const Exception &e) {
            // Other errors, such as a missing parameter, are logged against the raw SQL without
            // parameters.
            m_connection->LogStatement(m_sql, QString(), t.elapsed(), -1, e.Message());
            throw;
        }
        m_connection->LogStatement(p->text, ParamsLogText(*p), t.elapsed(), m_rowsAffected, QString());
    });
    return m_rowsAffected;
}
