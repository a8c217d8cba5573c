// Windows: the client library's functions, forwarded to the DLL loaded at connection time.
#include "db/MysqlClientLibrary.h"

#include "db/KvZConnection.h"
#include "platform/WinError.h"

#include <QDir>
#include <QMutex>

#include <windows.h>

#include <errmsg.h>
#include <mysql.h>

// Every function of the client library the access layer calls: result, name, parameters,
// arguments. A signature that differs from the library's header does not compile.
#define TARPON_MYSQL_API(X)                                                                                          \
    X(my_ulonglong, mysql_affected_rows, (MYSQL * m), (m))                                                           \
    X(my_bool, mysql_autocommit, (MYSQL * m, my_bool mode), (m, mode))                                               \
    X(void, mysql_close, (MYSQL * m), (m))                                                                           \
    X(unsigned int, mysql_errno, (MYSQL * m), (m))                                                                   \
    X(const char *, mysql_error, (MYSQL * m), (m))                                                                   \
    X(MYSQL_FIELD *, mysql_fetch_fields, (MYSQL_RES * r), (r))                                                       \
    X(unsigned int, mysql_field_count, (MYSQL * m), (m))                                                             \
    X(void, mysql_free_result, (MYSQL_RES * r), (r))                                                                 \
    X(char *, mysql_get_server_info, (MYSQL * m), (m))                                                               \
    X(MYSQL *, mysql_init, (MYSQL * m), (m))                                                                         \
    X(int, mysql_next_result, (MYSQL * m), (m))                                                                      \
    X(unsigned int, mysql_num_fields, (MYSQL_RES * r), (r))                                                          \
    X(my_ulonglong, mysql_num_rows, (MYSQL_RES * r), (r))                                                            \
    X(int, mysql_options, (MYSQL * m, enum mysql_option o, const void *a), (m, o, a))                                \
    X(MYSQL *, mysql_real_connect,                                                                                   \
      (MYSQL * m, const char *h, const char *u, const char *p, const char *d, unsigned int port, const char *s,      \
       unsigned long f),                                                                                             \
      (m, h, u, p, d, port, s, f))                                                                                   \
    X(unsigned long, mysql_real_escape_string, (MYSQL * m, char *to, const char *from, unsigned long n),             \
      (m, to, from, n))                                                                                              \
    X(int, mysql_real_query, (MYSQL * m, const char *q, unsigned long n), (m, q, n))                                 \
    X(const char *, mysql_sqlstate, (MYSQL * m), (m))                                                                \
    X(MYSQL_RES *, mysql_store_result, (MYSQL * m), (m))                                                             \
    X(void, mysql_thread_end, (void), ())                                                                            \
    X(unsigned long, mysql_thread_id, (MYSQL * m), (m))                                                              \
    X(my_bool, mysql_thread_init, (void), ())                                                                        \
    X(unsigned long long, mysql_stmt_affected_rows, (MYSQL_STMT * s), (s))                                           \
    X(my_bool, mysql_stmt_bind_param, (MYSQL_STMT * s, MYSQL_BIND * b), (s, b))                                      \
    X(my_bool, mysql_stmt_bind_result, (MYSQL_STMT * s, MYSQL_BIND * b), (s, b))                                     \
    X(my_bool, mysql_stmt_close, (MYSQL_STMT * s), (s))                                                              \
    X(unsigned int, mysql_stmt_errno, (MYSQL_STMT * s), (s))                                                         \
    X(const char *, mysql_stmt_error, (MYSQL_STMT * s), (s))                                                         \
    X(int, mysql_stmt_execute, (MYSQL_STMT * s), (s))                                                                \
    X(int, mysql_stmt_fetch, (MYSQL_STMT * s), (s))                                                                  \
    X(int, mysql_stmt_fetch_column, (MYSQL_STMT * s, MYSQL_BIND * b, unsigned int c, unsigned long o), (s, b, c, o)) \
    X(unsigned int, mysql_stmt_field_count, (MYSQL_STMT * s), (s))                                                   \
    X(my_bool, mysql_stmt_free_result, (MYSQL_STMT * s), (s))                                                        \
    X(MYSQL_STMT *, mysql_stmt_init, (MYSQL * m), (m))                                                               \
    X(my_bool, mysql_stmt_more_results, (MYSQL_STMT * s), (s))                                                       \
    X(int, mysql_stmt_next_result, (MYSQL_STMT * s), (s))                                                            \
    X(unsigned long long, mysql_stmt_num_rows, (MYSQL_STMT * s), (s))                                                \
    X(int, mysql_stmt_prepare, (MYSQL_STMT * s, const char *q, unsigned long n), (s, q, n))                          \
    X(MYSQL_RES *, mysql_stmt_result_metadata, (MYSQL_STMT * s), (s))                                                \
    X(const char *, mysql_stmt_sqlstate, (MYSQL_STMT * s), (s))                                                      \
    X(int, mysql_stmt_store_result, (MYSQL_STMT * s), (s))

// MariaDB's own functions, which MySQL's library lacks: without them the call fails and the
// caller keeps its default.
#define TARPON_MARIADB_API(X) X(my_bool, mariadb_get_info, (MYSQL * m, enum mariadb_value v, void *a), (m, v, a), 1)

namespace {

// Declares one function pointer per listed name, typed from its result and parameters, and null
// until LoadMysqlClientLibrary binds it; the trailing "..." absorbs the fallback value that only
// the MariaDB list carries, so both lists can expand this one macro.
#define TARPON_POINTER(ret, name, params, args, ...) ret(STDCALL *p_##name) params = nullptr;
TARPON_MYSQL_API(TARPON_POINTER)
TARPON_MARIADB_API(TARPON_POINTER)
#undef TARPON_POINTER

QMutex g_mutex;
// Assigned only after every required function has resolved, so a non-null value means each pointer
// of the main list is bound; it is never reset, so the first library loaded stays for the process.
HMODULE g_library = nullptr;

// Both failure paths end here: the error names the file in native separators plus the reason and
// carries CR_UNKNOWN_ERROR, so callers handle it like any other client error.
[[noreturn]] void Refuse(const QString &fileName, const QString &reason)
{
    throw EKvDatabaseError(QStringLiteral("Não foi possível carregar a biblioteca do cliente MySQL \"%1\". %2")
                               .arg(QDir::toNativeSeparators(fileName), reason),
                           CR_UNKNOWN_ERROR);
}

} // namespace

extern "C" {
// Defines each library function under its own name and signature with C linkage, so code compiled
// against mysql.h links to these bodies and every call is passed on through the matching pointer;
// they are only meant to be called once LoadMysqlClientLibrary has succeeded.
#define TARPON_FORWARD(ret, name, params, args) \
    ret STDCALL name params                     \
    {                                           \
        return p_##name args;                   \
    }
// Expands the forwarder for every required function; the MariaDB list uses the variant below,
// which returns its fallback when the pointer is null.
TARPON_MYSQL_API(TARPON_FORWARD)
#undef TARPON_FORWARD
#define TARPON_FORWARD_OR(ret, name, params, args, fallback) \
    ret STDCALL name params                                  \
    {                                                        \
        return p_##name ? p_##name args : ret(fallback);     \
    }
TARPON_MARIADB_API(TARPON_FORWARD_OR)
#undef TARPON_FORWARD_OR
}

// Lets a worker thread ask for the library's per-thread state without loading anything itself; it
// answers false while no connection has loaded the library yet.
bool MysqlClientThreadInit()
{
    {
        // Loaded with every function bound, or not at all.
        const QMutexLocker lock(&g_mutex);
        // Reading under the same mutex the loader holds while binding means this sees either no
        // library or one with every function bound, never a half-bound one.
        if (!g_library)
            return false;
    }
    // mysql_thread_init returns zero on success, so a nonzero result becomes false and the caller
    // then must not call MysqlClientThreadEnd.
    return mysql_thread_init() == 0;
}

// Only valid after MysqlClientThreadInit returned true on this thread, since the pointer it
// forwards to is set only once the library is loaded.
void MysqlClientThreadEnd()
{
    mysql_thread_end();
}

// The whole load runs under the mutex, so two connections opening at once load and bind the
// library only once.
void LoadMysqlClientLibrary(const QString &fileName)
{
    const QMutexLocker lock(&g_mutex);
    // A later call returns here even with another file name: the library already bound stays in
    // use.
    if (g_library)
        return;
    // Cleans the path before converting it to native separators and a wide string for the Windows
    // call, e.g. "C:/app/../lib/libmysql.dll" becomes "C:\lib\libmysql.dll".
    const std::wstring path = QDir::toNativeSeparators(QDir::cleanPath(fileName)).toStdWString();
    // Its own dependencies from its folder first, as a library shipped beside the program.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // GetLastError is read immediately after the failed load, before anything else can overwrite
    // the thread's error code, and WinErrorText turns it into the reason shown.
    if (!library)
        Refuse(fileName, WinErrorText(GetLastError()));
    // Holds the first required function that could not be found, in list order, so the message
    // names one function even if several are absent.
    const char *missing = nullptr;
// GetProcAddress returns a generic FARPROC; it passes through void * before the cast to each
// pointer's own type, and every required name is looked up even after one is found missing.
#define TARPON_RESOLVE(ret, name, params, args)                                                                \
    p_##name = reinterpret_cast<decltype(p_##name)>(reinterpret_cast<void *>(GetProcAddress(library, #name))); \
    if (!p_##name && !missing)                                                                                 \
        missing = #name;
    // Resolves each required function of the main list; any absence fails the whole load below.
    TARPON_MYSQL_API(TARPON_RESOLVE)
#undef TARPON_RESOLVE
#define TARPON_RESOLVE_OPTIONAL(ret, name, params, args, fallback) \
    p_##name = reinterpret_cast<decltype(p_##name)>(reinterpret_cast<void *>(GetProcAddress(library, #name)));
    TARPON_MARIADB_API(TARPON_RESOLVE_OPTIONAL)
#undef TARPON_RESOLVE_OPTIONAL
    if (missing) {
        // The library is released before raising, and g_library is still null, so a later call can
        // try to load a file again.
        FreeLibrary(library);
        // The reason names the missing function, which tells the user that this file lacks a
        // function the access layer calls, such as an older or different client build.
        Refuse(fileName, QStringLiteral("A função %1 não existe nela.").arg(QLatin1String(missing)));
    }
    // Set last, once every required function resolved, which is what MysqlClientThreadInit and
    // later calls rely on to treat the library as ready.
    g_library = library;
}
