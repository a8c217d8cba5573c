#include "platform/AtomicFile.h"

#include "util/Exceptions.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Beside the target, so the rename never crosses file systems.
    QByteArray tmpl = name + ".tmp-XXXXXX";
    m_fd = ::mkstemp(tmpl.data());
    if (m_fd < 0)
        RaiseErrno(errno);
    m_tempPath = QFile::decodeName(tmpl);

    // A new file gets the usual permissions; a replaced one keeps its own.
    mode_t mode;
    if (replacing && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(m_fd, mode) != 0 ||
        !m_device.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        const int err = errno;
        ::close(m_fd);
        ::unlink(tmpl.constData());
        m_fd = -1;
        RaiseErrno(err);
    }
}

TAtomicFile::~TAtomicFile()
{
    m_device.close();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(m_tempPath).constData());
}

void TAtomicFile::Write(QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t w = ::write(m_fd, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno);
        }
        p += w;
        left -= w;
    }
}

void TAtomicFile::Commit()
{
    m_device.close();
    const bool sync = m_sync == TSync::Always || m_replacing;
    if (sync && ::fsync(m_fd) != 0)
        RaiseErrno(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        RaiseErrno(errno);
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
}

void TAtomicFile::Raise(const QString &reason) const
{
    RaiseErrorFmt(QStringLiteral("Cannot create file \"%s\". %s"), {m_target, reason});
}

void TAtomicFile::RaiseErrno(int err) const
{
    Raise(QString::fromLocal8Bit(std::strerror(err)));
}
