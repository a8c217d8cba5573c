#pragma once
// Writing a stored document (an XML message of the database) to a file: lines end in CR LF,
// the text ends at a NUL, and the characters are written in the encoding that the document's
// own XML declaration names, so the bytes on disk match what the document says it is.
#include <QByteArray>
#include <QString>

// The encoding named by the XML declaration at the start of the text, in upper case
// ("UTF-8" when there is no declaration or it names none).
QString KvDocumentEncodingName(const QString &text);

// The exact bytes of the file for `text` (line breaks, NUL, encoding; no byte-order mark).
QByteArray KvDocumentBytes(const QString &text);

// Writes the bytes of `text` to `path` and returns how many were written. The file is
// written beside the target under a temporary name and then renamed over it, so a failure
// never leaves a partial document in place of a good one; on any failure the temporary
// file is removed and "Cannot create file "%s". %s" is raised with the path and the
// system's reason.
qint64 KvWriteDocumentFile(const QString &path, const QString &text);
// The same for bytes KvDocumentBytes made: the export makes them on one thread and writes them
// on another.
qint64 KvWriteDocumentBytes(const QString &path, const QByteArray &bytes);
