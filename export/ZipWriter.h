#pragma once
// A ZIP file written as a stream: each entry goes out compressed as it is added, so only the
// archive's directory (a few dozen bytes a name) stays in memory; ZIP64 records are written
// when the archive passes 4 GiB or 65,535 entries. The file is written under a temporary name
// beside its target and takes the target's name only in Commit, once complete: an archive
// abandoned half-way (a cancel, an error, a killed run) never looks whole, and an earlier file
// of that name stays until a complete one replaces it. What a killed run left is removed by the
// next archive of that name, once an hour old and not locked: the writer holds a lock on its
// temporary file for its whole life (flock; on Windows the open file refuses deletion).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <exception>
#include <memory>

class QIODevice;
class TAtomicFile;
struct archive;

class TZipWriter {
public:
    // Raises "Cannot create file ..." when the folder cannot take the temporary file.
    explicit TZipWriter(const QString &target);
    // Without Commit the temporary file is removed.
    ~TZipWriter();
    TZipWriter(const TZipWriter &) = delete;
    TZipWriter &operator=(const TZipWriter &) = delete;

    const QString &Target() const;

    // `name` is the path inside the archive, folders separated by '/'; a folder's ends in '/'.
    void AddFolder(const QString &name);
    void AddFile(const QString &name, const QByteArray &bytes);
    // The rest of `source`, read and written in pieces.
    void AddFile(const QString &name, QIODevice &source);

    // Writes the archive's directory and gives the file its name.
    void Commit();

private:
    void Header(const QString &name, bool folder, qint64 size);
    void Data(const char *data, qint64 size);
    void Check(int status);
    friend struct TZipCallbacks;

    std::unique_ptr<TAtomicFile> m_file;
    archive *m_archive = nullptr;
    // An error of the file raised in the library's callback, raised again once it returns.
    std::exception_ptr m_failure;
    // Set when the archive is dropped: what libarchive still writes is thrown away.
    bool m_discard = false;
    QDateTime m_time;
    int m_lock = -1; // the descriptor that holds the temporary file's lock
};
