#pragma once
// The MySQL client library. On Windows it is a file loaded when the first connection opens
// (libmysql.dll beside the executable, so an office can swap it for its server's own); elsewhere
// it is linked at build time and loading is a no-op.
#include <QString>

// libmysql.dll in the executable's folder.
QString DefaultMysqlClientLibrary();

// Loads and binds the library once per process; later calls keep the one loaded. Raises
// EKvDatabaseError naming the file and the system's reason when it cannot be loaded or lacks a
// function the access layer calls.
void LoadMysqlClientLibrary(const QString &fileName);

// The calling thread's state in the library, for a thread other than the main one (see
// TKvClientThread). Init is false when the library is not loaded yet, so the thread has used
// none of it, or cannot set up the thread; then End is not to be called.
bool MysqlClientThreadInit();
void MysqlClientThreadEnd();
