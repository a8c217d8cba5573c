#include "db/MysqlClientLibrary.h"

#include <QCoreApplication>
#include <QDir>

QString DefaultMysqlClientLibrary()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libmysql.dll"));
}

#ifndef Q_OS_WIN
void LoadMysqlClientLibrary(const QString &) {}
#endif
