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
