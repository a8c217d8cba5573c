#pragma once
// ZIP files read back by real readers: Python's zipfile (read_zip.py) and Info-ZIP's unzip -t.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

namespace exportfx {

struct TZipRead {
    QString Error; // empty when Python read every entry and testzip found none bad
    QList<QPair<QString, QByteArray>> Entries;
    bool Zip64 = false;
};

inline TZipRead ReadZip(const QString &path, bool namesOnly = false)
{
    TZipRead r;
    QProcess p;
    QStringList args{QStringLiteral(TARPON_TEST_SOURCE_DIR "/tests/export/read_zip.py"), path};
    if (namesOnly)
        args << QStringLiteral("--names-only");
    p.start(QStringLiteral("python3"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        r.Error = QStringLiteral("read_zip.py: ") + QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    if (!o.value(QStringLiteral("bad")).isNull())
        r.Error = QStringLiteral("bad entry: ") + o.value(QStringLiteral("bad")).toString();
    r.Zip64 = o.value(QStringLiteral("zip64")).toBool();
    const QJsonArray entries = o.value(QStringLiteral("entries")).toArray();
    for (const QJsonValue &e : entries)
        r.Entries.append({e[QStringLiteral("name")].toString(),
                          QByteArray::fromBase64(e[QStringLiteral("data")].toString().toLatin1())});
    return r;
}

// Empty when `unzip -t` accepts every entry; else what it said.
inline QString UnzipTest(const QString &path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), path});
    if (!p.waitForFinished(120000))
        return QStringLiteral("unzip did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll());
}

} // namespace exportfx
