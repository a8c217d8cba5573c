#include "platform/AtomicFile.h"

#include "util/Exceptions.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Beside the target, so the rename never crosses volumes: six random characters of base 36.
QString TempName(const QString &target)
{
    const quint32 sixDigits = 2176782336u; // 36^6
    return target + QStringLiteral(".tmp-") + QString::number(QRandomGenerator::global()->bounded(sixDigits), 36);
}

} // namespace

#ifdef Q_OS_WIN
#include "platform/WinError.h"

#include <QDir>
#include <io.h>
#include <windows.h>

namespace {

std::wstring Native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
int SysWrite(int fd, const char *p, qsizetype n)
{
    return _write(fd, p, unsigned(qMin<qsizetype>(n, 1 << 30)));
}
int SysSync(int fd)
{
    return _commit(fd);
}
int SysClose(int fd)
{
    return _close(fd);
}
void SysUnlink(const QString &path)
{
    _wunlink(Native(path).c_str());
}

} // namespace

TAtomicFile::TAtomicFile(const QString &target, TSync sync) : m_target(target), m_sync(sync)
{
    if (target.isEmpty())
        RaiseErrno(ENOENT);
    const DWORD attributes = GetFileAttributesW(Native(target).c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    // What the system answers when a file is to be created over a folder.
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Raise(WinErrorText(ERROR_ACCESS_DENIED));
    m_replacing = replacing;

    for (int attempt = 0;; ++attempt) {
        const QString temp = TempName(target);
        m_fd = _wopen(Native(temp).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
        if (m_fd >= 0) {
            m_tempPath = temp;
            break;
        }
        if (errno != EEXIST || attempt >= 100)
            RaiseErrno(errno);
    }
    if (!m_device.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        const int err = errno;
        _close(m_fd);
        SysUnlink(m_tempPath);
        m_fd = -1;
        RaiseErrno(err);
    }
}

#else

#include <unistd.h>

namespace {

int SysWrite(int fd, const char *p, qsizetype n)
{
    return int(::write(fd, p, size_t(qMin<qsizetype>(n, 1 << 30))));
}
int SysSync(int fd)
{
    return ::fsync(fd);
}
int SysClose(int fd)
{
    return ::close(fd);
}
void SysUnlink(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace

TAtomicFile::TAtomicFile(const QString &target, TSync sync) : m_target(target), m_sync(sync)
{
    if (target.isEmpty())
        RaiseErrno(ENOENT);
    const QByteArray name = QFile::encodeName(target);
    struct stat existing {};
    const bool replacing = ::stat(name.constData(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        RaiseErrno(EISDIR);
    m_replacing = replacing;

    // A new file is created with the usual permissions (the system applies the umask; reading
    // the umask would mean setting it, which races with other threads creating files); a
    // replaced one keeps its own.
    const bool keepMode = replacing && S_ISREG(existing.st_mode);
    for (int attempt = 0;; ++attempt) {
        const QString temp = TempName(target);
        m_fd = ::open(QFile::encodeName(temp).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                      keepMode ? 0600 : 0666);
        if (m_fd >= 0) {
            m_tempPath = temp;
            break;
        }
        if (errno != EEXIST || attempt >= 100)
            RaiseErrno(errno);
    }
    if ((keepMode && ::fchmod(m_fd, existing.st_mode & 07777) != 0)
        || !m_device.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        const int err = errno;
        ::close(m_fd);
        SysUnlink(m_tempPath);
        m_fd = -1;
        RaiseErrno(err);
    }
}

#endif

TAtomicFile::~TAtomicFile()
{
    m_device.close();
    if (m_fd >= 0)
        SysClose(m_fd);
    if (!m_committed && !m_tempPath.isEmpty())
        SysUnlink(m_tempPath);
}

namespace {

// All of `data`; 0, or the system's error.
int WriteAll(int fd, QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const int w = SysWrite(fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += w;
        left -= w;
    }
    return 0;
}

} // namespace

void TAtomicFile::Write(QByteArrayView data)
{
    if (const int err = WriteAll(m_fd, data))
        RaiseErrno(err);
}

void TAtomicFile::Commit()
{
    m_device.close();
    const bool sync = m_sync == TSync::Always || m_replacing;
    if (sync && SysSync(m_fd) != 0)
        RaiseErrno(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (SysClose(fd) != 0)
        RaiseErrno(errno);
#ifdef Q_OS_WIN
    // Written through, the folder's entry is on disk when the move returns.
    const DWORD through = m_sync == TSync::WhenReplacing && !m_replacing ? 0 : MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(Native(m_tempPath).c_str(), Native(m_target).c_str(), MOVEFILE_REPLACE_EXISTING | through))
        Raise(WinErrorText(GetLastError()));
    m_committed = true;
#else
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        RaiseErrno(errno);
    m_committed = true;
    if (m_sync == TSync::WhenReplacing)
        return;
    // The new name on disk too; a folder that cannot be synced still holds the file.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

void TAtomicFile::Raise(const QString &reason) const
{
    RaiseCannotCreate(m_target, reason);
}

void TAtomicFile::RaiseErrno(int err) const
{
    Raise(QString::fromLocal8Bit(std::strerror(err)));
}

bool TAtomicFile::CreateNew(const QString &target, QByteArrayView data)
{
#if defined(O_TMPFILE) && !defined(Q_OS_WIN)
    const QByteArray name = QFile::encodeName(target);
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    // Any fault here is left to the replacing path, which meets it again and names it; only a
    // failed write is certain to be the disk's.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (const int err = WriteAll(fd, data)) {
        ::close(fd);
        RaiseCannotCreate(target, QString::fromLocal8Bit(std::strerror(err)));
    }
    // Linking by descriptor needs a privilege; through /proc it needs none. Fails when the
    // name is taken, so an existing file is never touched here.
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const bool linked = ::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    ::close(fd);
    return linked;
#else
    // Replacing serves new files too.
    Q_UNUSED(target);
    Q_UNUSED(data);
    return false;
#endif
}
