#include "export/ZipWriter.h"

#include "platform/AtomicFile.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

struct TZipCallbacks {
    static la_ssize_t Write(archive *, void *client, const void *buffer, size_t length)
    {
        auto *self = static_cast<TZipWriter *>(client);
        if (self->m_discard)
            return la_ssize_t(length);
        // An exception must not cross the library's C frames: kept and raised after it returns.
        try {
            self->m_file->Write(QByteArrayView(static_cast<const char *>(buffer), qsizetype(length)));
        } catch (...) {
            if (!self->m_failure)
                self->m_failure = std::current_exception();
            return -1;
        }
        return la_ssize_t(length);
    }
};

namespace {

struct TEntryFree {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

// A run killed half-way leaves its temporary file beside the target, as large as the archive
// was by then. The next archive of the same name removes those nobody has written to for an
// hour and nobody holds: a live run may wait for the server or write slowly for longer than
// that, but it keeps its file locked (TZipLock) until the archive has its name.
void RemoverAbandonados(const QString &target)
{
    const QFileInfo alvo(target);
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList restos = alvo.absoluteDir().entryInfoList({alvo.fileName() + QStringLiteral(".tmp-*")},
                                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &resto : restos) {
        if (resto.lastModified() >= limite)
            continue;
#ifdef Q_OS_WIN
        // A live run's file is open without sharing its deletion: the removal fails.
        QFile::remove(resto.absoluteFilePath());
#else
        const int fd = ::open(QFile::encodeName(resto.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(resto.absoluteFilePath());
        ::close(fd);
#endif
    }
}

} // namespace

TZipWriter::TZipWriter(const QString &target) : m_time(QDateTime::currentDateTime())
{
    RemoverAbandonados(target);
    m_file = std::make_unique<TAtomicFile>(target);
#ifndef Q_OS_WIN
    // Held on a descriptor of its own until the writer goes, past the rename: the file's own
    // descriptor is closed just before it.
    m_lock = ::open(QFile::encodeName(m_file->TempPath()).constData(), O_RDONLY | O_CLOEXEC);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (m_lock >= 0)
            ::close(m_lock);
        m_file->RaiseErrno(err);
    }
#endif
    m_archive = archive_write_new();
    if (!m_archive)
        throw std::bad_alloc();
    Check(archive_write_set_format_zip(m_archive));
    Check(archive_write_zip_set_compression_deflate(m_archive));
    // The fastest deflate: the export must not wait for the compression.
    Check(archive_write_set_options(m_archive, "zip:compression-level=1"));
    // Names are given in UTF-8 and flagged so where they are not plain ASCII.
    Check(archive_write_set_options(m_archive, "zip:hdrcharset=UTF-8"));
    // Large pieces to the disk; the last one is not padded.
    Check(archive_write_set_bytes_per_block(m_archive, 256 * 1024));
    Check(archive_write_set_bytes_in_last_block(m_archive, 1));
    Check(archive_write_open2(m_archive, this, nullptr, &TZipCallbacks::Write, nullptr, nullptr));
}

TZipWriter::~TZipWriter()
{
    // Dropped without its directory: nothing more reaches the temporary file, which TAtomicFile
    // then removes. Closed rather than failed, since libarchive 3.6 frees its write buffer only
    // on close: the directory it writes then goes nowhere.
    if (m_archive) {
        m_discard = true;
        archive_write_close(m_archive);
        archive_write_free(m_archive);
    }
    // The temporary file goes (TAtomicFile) before its lock.
    m_file.reset();
#ifndef Q_OS_WIN
    if (m_lock >= 0)
        ::close(m_lock);
#endif
}

const QString &TZipWriter::Target() const
{
    return m_file->Target();
}

void TZipWriter::Check(int status)
{
    if (status >= ARCHIVE_WARN)
        return;
    if (m_failure)
        std::rethrow_exception(m_failure);
    const char *text = m_archive ? archive_error_string(m_archive) : nullptr;
    m_file->Raise(text ? QString::fromLocal8Bit(text) : QStringLiteral("ZIP"));
}

void TZipWriter::Header(const QString &name, bool folder, qint64 size)
{
    std::unique_ptr<archive_entry, TEntryFree> entry(archive_entry_new());
    if (!entry)
        throw std::bad_alloc();
    archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
    // The size known before the data keeps small entries free of ZIP64 records.
    archive_entry_set_size(entry.get(), folder ? 0 : size);
    archive_entry_set_mtime(entry.get(), m_time.toSecsSinceEpoch(), 0);
    Check(archive_write_header(m_archive, entry.get()));
}

void TZipWriter::Data(const char *data, qint64 size)
{
    while (size > 0) {
        const la_ssize_t n = archive_write_data(m_archive, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n <= 0)
            Check(n < 0 ? int(n) : ARCHIVE_FATAL);
        data += n;
        size -= n;
    }
}

void TZipWriter::AddFolder(const QString &name)
{
    Header(name.endsWith(u'/') ? name : name + u'/', true, 0);
}

void TZipWriter::AddFile(const QString &name, const QByteArray &bytes)
{
    Header(name, false, bytes.size());
    Data(bytes.constData(), bytes.size());
    Check(archive_write_finish_entry(m_archive));
}

void TZipWriter::AddFile(const QString &name, QIODevice &source)
{
    Header(name, false, source.size() - source.pos());
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(piece.data(), piece.size());
        if (n < 0)
            m_file->Raise(source.errorString());
        if (n == 0)
            break;
        Data(piece.constData(), n);
    }
    Check(archive_write_finish_entry(m_archive));
}

void TZipWriter::Commit()
{
    Check(archive_write_close(m_archive));
    archive_write_free(m_archive);
    m_archive = nullptr;
    m_file->Commit();
}
