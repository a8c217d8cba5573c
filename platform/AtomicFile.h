#pragma once
// A file replaced as a whole: everything is written to a temporary file beside the target and
// renamed over it only once complete and on disk, so a failure or a full disk leaves an earlier
// file as it was and no partial file behind.
#include <QByteArrayView>
#include <QFile>
#include <QString>

class TAtomicFile {
public:
    enum class TSync {
        Always,
        // Only a replaced file is flushed before the rename: a file that did not exist has no
        // earlier content to lose, and writers of many small new files skip the flush's cost.
        WhenReplacing,
    };

    // Creates the temporary file in the target's folder; raises "Cannot create file" when the
    // folder cannot take it or the target is a folder.
    explicit TAtomicFile(const QString &target, TSync sync = TSync::Always);
    // Without Commit the temporary file is removed.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    const QString &Target() const { return m_target; }
    // For libraries that open the file by name; they write over the (empty) temporary file.
    const QString &TempPath() const { return m_tempPath; }
    // Unbuffered, so writes reach the file in order with any written by path.
    QIODevice &Device() { return m_device; }
    // Writes all of `data`, raising on failure.
    void Write(QByteArrayView data);

    // Puts the content on disk and renames the temporary file over the target.
    void Commit();

    // Writes `data` as the new file `target` when nothing has that name yet. The file is written
    // unnamed in the target's folder and named only once whole, so no partial file ever shows
    // and a run killed half-way leaves nothing behind. False, with nothing changed, when the name
    // is taken or the system cannot write an unnamed file there (callers then replace through
    // TAtomicFile, which also reports any fault of the folder); raises when writing fails.
    static bool CreateNew(const QString &target, QByteArrayView data);

    // Raises "Cannot create file \"<target>\". <reason>".
    [[noreturn]] void Raise(const QString &reason) const;
    [[noreturn]] void RaiseErrno(int err) const;

private:
    QString m_target;
    QString m_tempPath;
    TSync m_sync;
    bool m_replacing = false;
    int m_fd = -1;
    QFile m_device;
    bool m_committed = false;
};
