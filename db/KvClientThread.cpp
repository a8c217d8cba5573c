/*
 * Ends the client library's thread state only if its start returned true.
 */
#include "db/KvClientThread.h"

#include "db/MysqlClientLibrary.h"

TKvClientThread::TKvClientThread() : m_started(MysqlClientThreadInit()) {}

TKvClientThread::~TKvClientThread()
{
    if (m_started)
        MysqlClientThreadEnd();
}
