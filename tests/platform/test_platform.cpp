/*
 * Checks the version read from an executable's version block. Both built programs must carry the
 * build's version text. A missing file, or a file with no block, reads as 0.0.0.0.
 */
#include "platform/FileVersion.h"

#include <QTemporaryFile>
#include <QtTest>

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileVersionOfTheExecutables();
    void fileVersionOfAFileWithoutBlock();
};

void TestPlatform::fileVersionOfTheExecutables()
{
    // The build directory comes from the environment; if the variable is unset, the paths start at
    // "/" and the exists check fails, naming the path.
    const QString bin = qEnvironmentVariable("TARPON_BIN_DIR");
    for (const char *exe : {"Tarpon" TARPON_EXE_SUFFIX, "tarpon-cli" TARPON_EXE_SUFFIX}) {
        const QString path = bin + u'/' + QLatin1String(exe);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(FileVersionText(FileVersion(path)), QStringLiteral(TARPON_VERSION_TEXT));
    }
}

void TestPlatform::fileVersionOfAFileWithoutBlock()
{
    QCOMPARE(FileVersionText(FileVersion(QStringLiteral("/nonexistent/file"))), QStringLiteral("0.0.0.0"));
    // This test binary links the core but not the stamp.
    QCOMPARE(FileVersionText(FileVersion(QCoreApplication::applicationFilePath())), QStringLiteral("0.0.0.0"));
    // The pair holds two 32-bit words, each split into a high and a low 16-bit part, high first:
    // 0x00010002, 0x00030004 gives 1.2.3.4.
    QCOMPARE(FileVersionText({0x00010002, 0x00030004}), QStringLiteral("1.2.3.4"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
