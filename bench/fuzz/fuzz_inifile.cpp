// The INI reader on any file: every section and key it lists can be read back, and a write
// keeps the file readable with the value written.
#include "FuzzText.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TIniFile ini(path);
    const QStringList sections = ini.ReadSections();
    for (const QString &s : sections) {
        if (s.trimmed().isEmpty())
            continue;
        FUZZ_CHECK(ini.SectionExists(s));
        for (const QString &k : ini.ReadSection(s)) {
            FUZZ_CHECK(ini.ValueExists(s, k));
            FUZZ_CHECK(ini.ReadString(s, k).size() <= TIniFile::MaxValueLength);
            (void)ini.ReadInteger(s, k, -1);
        }
    }
    // A write into the first section (or a new one) reads back as written.
    const QString section = sections.isEmpty() || sections.first().trimmed().isEmpty() ? QStringLiteral("Fuzz")
                                                                                       : sections.first();
    try {
        ini.WriteString(section, QStringLiteral("Chave"), QStringLiteral("valor\r\ncom quebra"));
        FUZZ_CHECK(ini.ReadString(section, QStringLiteral("chave")) == QStringLiteral("valor  com quebra"));
        ini.DeleteKey(section, QStringLiteral("Chave"));
        FUZZ_CHECK(!ini.ValueExists(section, QStringLiteral("Chave")));
    } catch (const EIniFileException &) {
        std::abort(); // the folder is ours: a refused write is a fault here
    }
    return 0;
}
