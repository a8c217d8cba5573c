/*
 * Reads the current user's login name and the computer's name from the system, with one
 * implementation for Windows and one for other systems, both kept within kMaxNameLength
 * characters. A failed user lookup raises an error carrying the system's message. A failed Windows
 * computer-name lookup yields an empty string.
 */
#include "platform/SystemInfo.h"

#include "util/Exceptions.h"

#include <QByteArray>
#include <QSysInfo>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "platform/WinError.h"
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
constexpr qsizetype kMaxNameLength = 256;
}

#ifdef Q_OS_WIN

QString CurrentUserName()
{
    wchar_t name[kMaxNameLength + 1];
    // The size goes in as the buffer's capacity in characters and comes back as the count written.
    DWORD size = DWORD(kMaxNameLength + 1);
    if (!GetUserNameW(name, &size))
        RaiseError(WinErrorText(GetLastError()));
    // The size counts the terminating null.
    return QString::fromWCharArray(name, int(size) - 1);
}

QString ComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return QString();
    // On success, the size counts no terminating null.
    return QString::fromWCharArray(name, int(size)).left(kMaxNameLength);
}

#else

QString CurrentUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when no limit is set; 16384 bytes is then the first guess, doubled below
    // for as long as getpwuid_r reports ERANGE.
    if (size <= 0)
        size = 16384;
    QByteArray buffer(size, Qt::Uninitialized);
    passwd entry{};
    passwd *found = nullptr;
    int err = 0;
    while ((err = getpwuid_r(geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);

    QString name;
    if (found && found->pw_name && *found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    else
        name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        // No entry for the user is not an error code of its own: report it as "not found".
        RaiseError(QString::fromLocal8Bit(std::strerror(err != 0 ? err : ENOENT)));
    }
    return name.left(kMaxNameLength);
}

QString ComputerName()
{
    return QSysInfo::machineHostName().left(kMaxNameLength);
}

#endif
