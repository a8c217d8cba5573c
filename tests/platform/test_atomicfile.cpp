#include "platform/AtomicFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {
std::atomic<int> g_umaskCalls{0};
}

// The executable's definition wins over the C library's, for the code linked in too.
extern "C" mode_t umask(mode_t mask)
{
    ++g_umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}
#endif

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void committedContentReplacesTarget();
    void uncommittedLeavesTargetAndNoTemp();
    void createNewOnlyWhereNothingIs();
    void otherThreadsFilesKeepTheUmask();
};

void TestAtomicFile::committedContentReplacesTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("relatório.txt"));
    {
        // The device and the direct writes share one file position, in order.
        TAtomicFile f(target);
        QCOMPARE(QFileInfo(f.TempPath()).absolutePath(), QFileInfo(target).absolutePath());
        QCOMPARE(f.Device().write("abc"), 3);
        f.Write("def");
        QCOMPARE(Entries(dir.path()).size(), 1); // only the temporary file, until committed
        f.Commit();
    }
    QCOMPARE(ReadAll(target), QByteArray("abcdef"));
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("relatório.txt")});
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);

    {
        // A library writing by name truncates the temporary file and writes its own content.
        TAtomicFile f(target);
        FILE *fp = std::fopen(QFile::encodeName(f.TempPath()).constData(), "wb");
        QVERIFY(fp);
        std::fputs("por nome", fp);
        std::fclose(fp);
        f.Commit();
    }
    QCOMPARE(ReadAll(target), QByteArray("por nome"));
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("relatório.txt")});
}

void TestAtomicFile::uncommittedLeavesTargetAndNoTemp()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("relatorio.txt"));
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("anterior");
    earlier.close();
    {
        TAtomicFile f(target);
        f.Write("novo conteúdo");
    }
    QCOMPARE(ReadAll(target), QByteArray("anterior"));
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("relatorio.txt")});
}

void TestAtomicFile::createNewOnlyWhereNothingIs()
{
#ifdef Q_OS_WIN
    QSKIP("replacing serves new files there too");
#endif
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("nota fiscal.xml"));
    QVERIFY(TAtomicFile::CreateNew(target, "inteiro"));
    QCOMPARE(ReadAll(target), QByteArray("inteiro"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);

    // A name already taken, by a file, a folder or a link to nowhere, is left alone.
    QVERIFY(!TAtomicFile::CreateNew(target, "outro"));
    QCOMPARE(ReadAll(target), QByteArray("inteiro"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pasta.xml")));
    QVERIFY(!TAtomicFile::CreateNew(dir.filePath(QStringLiteral("pasta.xml")), "x"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nada")), dir.filePath(QStringLiteral("link.xml"))));
    QVERIFY(!TAtomicFile::CreateNew(dir.filePath(QStringLiteral("link.xml")), "x"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nada"))));
    // A folder that is not there: nothing to report here, the replacing path names it.
    QVERIFY(!TAtomicFile::CreateNew(dir.filePath(QStringLiteral("nao_existe/a.xml")), "x"));
    QCOMPARE(Entries(dir.path()),
             (QStringList{QStringLiteral("link.xml"), QStringLiteral("nota fiscal.xml"), QStringLiteral("pasta.xml")}));
}

void TestAtomicFile::otherThreadsFilesKeepTheUmask()
{
#ifdef Q_OS_WIN
    QSKIP("no umask there");
#else
    // The umask can only be read by setting it, and for that moment every other thread's new
    // file gets the wrong permissions (the export writes on a thread of its own). So neither
    // path may touch it; calls are counted by the interposed umask above.
    QTemporaryDir dir;
    const mode_t saved = ::umask(027);
    g_umaskCalls = 0;
    {
        TAtomicFile f(dir.filePath(QStringLiteral("novo.xml")));
        f.Write("x");
        f.Commit();
    }
    {
        TAtomicFile f(dir.filePath(QStringLiteral("novo.xml")));
        f.Write("y");
        f.Commit();
    }
    QVERIFY(TAtomicFile::CreateNew(dir.filePath(QStringLiteral("outro.xml")), "z"));
    const int calls = g_umaskCalls;
    ::umask(saved);
    QCOMPARE(calls, 0);
    for (const char *name : {"novo.xml", "outro.xml"}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QLatin1String(name))).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
    }
#endif
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
