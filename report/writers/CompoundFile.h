#pragma once
// A compound document (version 3, 512-byte sectors) holding one stream, written as it is
// produced: the stream's bytes go straight to a temporary file beside the target, and the
// allocation table, directory and header are added once its size is known. Commit renames the
// file over the target; until then an earlier file stays as it was.
#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QString>

class TCompoundFileWriter {
public:
    // Opens the temporary file; raises "Cannot create file ..." when it cannot.
    TCompoundFileWriter(const QString &path, const QString &streamName);

    // The stream's bytes written so far (its current size).
    qint64 Position() const { return m_position; }
    void Append(const char *data, qsizetype size);
    void Append(const QByteArray &bytes) { Append(bytes.constData(), bytes.size()); }
    // Overwrites bytes already appended, at `offset` in the stream.
    void Patch(qint64 offset, const QByteArray &bytes);

    // Pads the stream to at least `minSize` bytes, writes the container's tables and replaces
    // the target.
    void Commit(qint64 minSize);

private:
    void Flush();
    void WriteFile(const char *data, qsizetype size);
    [[noreturn]] void Fail();

    QString m_path;
    QString m_streamName;
    TAtomicFile m_file;
    QByteArray m_buffer;
    qint64 m_position = 0;
};
