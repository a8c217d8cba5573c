/*
 * Gives the default client library path beside the executable and, off Windows, thread setup and
 * teardown made directly against the library linked at build time.
 */
#include "db/MysqlClientLibrary.h"

#include <QCoreApplication>
#include <QDir>

QString DefaultMysqlClientLibrary()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libmysql.dll"));
}

#ifndef Q_OS_WIN
#include <mysql.h>

void LoadMysqlClientLibrary(const QString &) {}

bool MysqlClientThreadInit()
{
    return mysql_thread_init() == 0;
}

void MysqlClientThreadEnd()
{
    mysql_thread_end();
}
#endif
