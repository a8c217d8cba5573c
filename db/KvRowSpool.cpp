#include "db/KvRowSpool.h"

#include "util/Exceptions.h"

#include <QDir>

namespace {

enum : char { kNull, kValue };

} // namespace

TKvRowSpool::TKvRowSpool() = default;

TKvRowSpool::~TKvRowSpool() = default;

void TKvRowSpool::Begin(const std::vector<TKvFieldDef> &defs)
{
    Close();
    SetupFields(defs);
    m_file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("tarpon-XXXXXX.rows")));
    if (!m_file->open())
        RaiseErrorFmt(QStringLiteral("Cannot create file \"%s\". %s"), {m_file->fileTemplate(), m_file->errorString()});
    // Nameless from now on: a run that is killed leaves nothing behind in the temporary folder.
    QFile::remove(m_file->fileName());
}

void TKvRowSpool::Put(const void *data, qsizetype size)
{
    if (m_file->write(static_cast<const char *>(data), size) != size)
        RaiseErrorFmt(QStringLiteral("Cannot create file \"%s\". %s"), {m_file->fileName(), m_file->errorString()});
}

void TKvRowSpool::Get(void *data, qsizetype size)
{
    if (m_file->read(static_cast<char *>(data), size) != size)
        RaiseErrorFmt(QStringLiteral("Cannot read file \"%s\". %s"), {m_file->fileName(), m_file->errorString()});
}

void TKvRowSpool::Append(const TKvColumnStore &row)
{
    for (int i = 0; i < row.ColumnCount(); ++i) {
        const TKvColumn &c = row.Column(i);
        const char tag = c.IsNull(0) ? kNull : kValue;
        Put(&tag, 1);
        if (tag == kNull)
            continue;
        switch (c.Storage()) {
        case TKvStorage::Int: {
            const qint64 v = c.Int(0);
            Put(&v, sizeof v);
            break;
        }
        case TKvStorage::Float: {
            const double v = c.Float(0);
            Put(&v, sizeof v);
            break;
        }
        case TKvStorage::Bytes: {
            const QByteArrayView b = c.Bytes(0);
            const qint64 n = b.size();
            Put(&n, sizeof n);
            Put(b.data(), n);
            break;
        }
        }
    }
    ++m_count;
}

void TKvRowSpool::EndWriting()
{
    if (!m_file->flush() || !m_file->seek(0))
        RaiseErrorFmt(QStringLiteral("Cannot create file \"%s\". %s"), {m_file->fileName(), m_file->errorString()});
    m_read = 0;
    m_state = TKvDataSetState::dsBrowse;
    m_pos = -1;
    m_bof = true;
    m_eof = m_count == 0;
}

bool TKvRowSpool::ReadRow()
{
    m_store.Clear();
    if (!m_file || m_read >= m_count) {
        m_pos = -1;
        m_eof = true;
        return false;
    }
    for (int i = 0; i < m_store.ColumnCount(); ++i) {
        TKvColumn &c = m_store.Column(i);
        char tag = kNull;
        Get(&tag, 1);
        if (tag == kNull) {
            c.AppendNull();
            continue;
        }
        switch (c.Storage()) {
        case TKvStorage::Int: {
            qint64 v = 0;
            Get(&v, sizeof v);
            c.AppendInt(v);
            break;
        }
        case TKvStorage::Float: {
            double v = 0;
            Get(&v, sizeof v);
            c.AppendFloat(v);
            break;
        }
        case TKvStorage::Bytes: {
            qint64 n = 0;
            Get(&n, sizeof n);
            m_bytes.resize(qsizetype(n));
            Get(m_bytes.data(), qsizetype(n));
            c.AppendBytes(m_bytes.constData(), qsizetype(n));
            break;
        }
        }
    }
    m_store.CommitRow();
    ++m_read;
    m_pos = 0;
    m_bof = m_read == 1;
    m_eof = false;
    return true;
}

void TKvRowSpool::Close()
{
    TKvDataSet::Close();
    ClearFields();
    m_file.reset();
    m_count = 0;
    m_read = 0;
}
