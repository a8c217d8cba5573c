// The bytes of written documents and the safety of replacing them.
#include "common/FileSizeLimit.h"
#include "data/DataModule.h"
#include "data/KvDocumentFile.h"

#include <QtTest>

#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// Returns the marker "<missing>" when the file cannot be opened, so an absent file never equals an
// expected empty document (the "empty" row expects zero bytes).
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Writes bytes straight to disk, without the document writer, so a test can start from an old
// document whose exact content it knows.
void WriteRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The tests treat files named like "*.tmp-*" as temporaries left by a write, hidden ones included;
// each test expects none after success or failure.
QStringList Leftovers(const QString &dir)
{
    return QDir(dir).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden);
}

// Makes a folder refuse new files for as long as it lives: the immutable attribute where it
// can be set (it binds root too), else the permission bits.
class TReadOnlyFolder {
public:
    // Tries "chattr +i" first; exit code 0 sets both flags. Otherwise, when not root, it leaves
    // only owner read and execute. As root without the attribute, m_ok stays false, since
    // permission bits do not stop root. On Windows it returns with m_ok false.
    explicit TReadOnlyFolder(const QString &dir) : m_dir(dir)
    {
#ifdef Q_OS_WIN
        return; // neither attribute nor permission bits refuse new files in a folder there
#endif
        if (QProcess::execute("chattr", {"+i", dir}) == 0) {
            m_immutable = true;
            m_ok = true;
        }
#ifndef Q_OS_WIN
        else if (::geteuid() != 0) {
            m_ok = QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        }
#endif
    }
    // Restores the mode that the constructor chose, so the enclosing QTemporaryDir can delete the
    // folder afterwards.
    ~TReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute("chattr", {"-i", m_dir});
        else
            QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // False means the folder may still accept files; callers skip the test instead of failing.
    bool Ok() const
    {
        return m_ok;
    }

private:
    QString m_dir;
    // Chooses which undo the destructor runs: "chattr -i" or restoring owner read, write and
    // execute.
    bool m_immutable = false;
    bool m_ok = false;
};

} // namespace

class TestDocumentFile : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs text with the exact file bytes. Every LF, CRLF or lone CR becomes CRLF, and a
    // final CRLF is added when missing. Text stops at the first NUL and a leading byte-order mark
    // is dropped. The encoding comes from an XML declaration at the very start, else UTF-8.
    // Characters outside a declared single-byte set become a plain letter (ő to o) or '?'.
    void bytes_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        // Empty text gives zero bytes: no line break is appended.
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("one line without break") << "abc" << QByteArray("abc\r\n");
        QTest::newRow("mixed breaks") << "a\nb\r\nc\rd\r\n" << QByteArray("a\r\nb\r\nc\r\nd\r\n");
        // Trace: "\n", "\n", "\r\n" and "\r" are four separate breaks, so there are four CRLFs
        // between a and b, then the added final CRLF.
        QTest::newRow("empty lines kept") << "a\n\n\r\n\rb" << QByteArray("a\r\n\r\n\r\n\r\nb\r\n");
        // A trailing CR is one break: "a\r\n", not "a\r\r\n".
        QTest::newRow("CR then LF at the end") << "a\r" << QByteArray("a\r\n");
        QTest::newRow("only a break") << "\n" << QByteArray("\r\n");
        // Everything after the NUL, "def\n" included, is dropped before the final CRLF is added.
        QTest::newRow("NUL ends the text") << QString("abc") + QChar(0) + "def\n" << QByteArray("abc\r\n");
        // A NUL at the start leaves nothing, so no CRLF is added either.
        QTest::newRow("NUL first") << QString(QChar(0)) + "abc" << QByteArray();
        QTest::newRow("no declaration: UTF-8") << QString::fromUtf8("São João\n") << QByteArray("S\xc3\xa3o Jo\xc3\xa3o\r\n");
        QTest::newRow("byte-order mark dropped") << QString(QChar(0xFEFF)) + "<a/>" << QByteArray("<a/>\r\n");
        QTest::newRow("UTF-8 declared")
            << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x>ção €</x>")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<x>\xc3\xa7\xc3\xa3o \xe2\x82\xac</x>\r\n");
        QTest::newRow("declaration without encoding")
            << QString::fromUtf8("<?xml version=\"1.0\"?><x>é</x>")
            << QByteArray("<?xml version=\"1.0\"?><x>\xc3\xa9</x>\r\n");
        // € and ç exist in Windows-1252 and are written as single bytes; 中 does not and becomes
        // '?'.
        QTest::newRow("Windows-1252 declared")
            << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"windows-1252\"?><x>ção € ő 中</x>")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><x>\xe7\xe3o \x80 o ?</x>\r\n");
        QTest::newRow("Windows-1252 declared, every kind of break")
            << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r<x>\n\nç\r\n</x>\r")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<x>\r\n\r\n\xe7\r\n</x>\r\n");
        QTest::newRow("ISO-8859-1 declared, single quotes")
            << QString::fromUtf8("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<x>Á€😀</x>")
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<x>\xc1?" "?</x>\r\n");
        // The declaration here follows "<x/>", so it is ignored and é is written as UTF-8.
        QTest::newRow("declaration not at the start is not one")
            << QString::fromUtf8("<x/><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>é")
            << QByteArray("<x/><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\xc3\xa9\r\n");
        // clang-format on
    }

    // Checks the pure conversion first, then the file writer on the same text. The write must
    // return the converted byte count, leave exactly those bytes on disk and leave no temporary
    // file.
    void bytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(KvDocumentBytes(text), bytes);

        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        QCOMPARE(DM().SalvarArquivo(path, text), qint64(bytes.size()));
        QCOMPARE(ReadAll(path), bytes);
        QVERIFY(Leftovers(dir.path()).isEmpty());
    }

    // The 5000-byte old content is longer than the new, so any tail left from it would show in the
    // byte comparison. The owner-and-group permissions set here must survive the replace.
    void replacesExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        WriteRaw(path, QByteArray(5000, 'x'));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        TDM::SalvarArquivo(path, "novo");
        QCOMPARE(ReadAll(path), QByteArray("novo\r\n"));
        // A replaced file keeps its permissions (Windows has only the read-only attribute).
#ifndef Q_OS_WIN
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
#endif
        // Writing empty text over an existing file leaves a zero-byte file, not a deleted one.
        TDM::SalvarArquivo(path, QString());
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(Leftovers(dir.path()).isEmpty());
    }

    // The inode number shows whether the file was replaced by a new one or left untouched.
    void sameDocumentAgainIsLeftInPlace()
    {
#ifdef Q_OS_WIN
        QSKIP("files have no inode number on this system");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        TDM::SalvarArquivo(path, "<a>1</a>");
        // A failed stat leaves st zeroed, which gives inode 0.
        const auto inode = [&] {
            struct stat st {};
            ::stat(QFile::encodeName(path).constData(), &st);
            return st.st_ino;
        };
        const auto before = inode();
        // Same bytes: nothing is rewritten. Same size, other bytes: replaced.
        QCOMPARE(TDM::SalvarArquivo(path, "<a>1</a>"), qint64(10));
        QCOMPARE(inode(), before);
        // "<a>2</a>" has the same 10 bytes as before but other content, so identical bytes, not
        // identical size, are what keep a file in place.
        TDM::SalvarArquivo(path, "<a>2</a>");
        QCOMPARE(ReadAll(path), QByteArray("<a>2</a>\r\n"));
        QVERIFY(inode() != before);
        // After documents met again, new ones are still written; and the other way round.
        QCOMPARE(TDM::SalvarArquivo(path, "<a>2</a>"), qint64(10));
        TDM::SalvarArquivo(dir.filePath("novo.xml"), "<b/>");
        QCOMPARE(ReadAll(dir.filePath("novo.xml")), QByteArray("<b/>\r\n"));
        QCOMPARE(TDM::SalvarArquivo(path, "<a>2</a>"), qint64(10));
        QCOMPARE(ReadAll(path), QByteArray("<a>2</a>\r\n"));
        QVERIFY(Leftovers(dir.path()).isEmpty());
    }

    // The parent folder is absent: the error names the path and the system's reason, and no file
    // appears.
    void missingFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nao_existe/doc.xml");
        try {
            TDM::SalvarArquivo(path, "a");
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QString("Cannot create file \"%1\". No such file or directory").arg(path));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // The folder is made read-only after the old file exists. A replace and a new name must both
    // fail with the create error and leave the old bytes and no temporaries. "Permission denied"
    // comes from permission bits, "Operation not permitted" from the immutable attribute.
    void folderThatRefusesFiles()
    {
        QTemporaryDir dir;
        const QString sub = dir.filePath("ro");
        QVERIFY(QDir().mkdir(sub));
        const QString path = sub + "/doc.xml";
        WriteRaw(path, "antigo");
        // Declared after dir, so ro is destroyed first and the folder is writable again before
        // QTemporaryDir removes it.
        TReadOnlyFolder ro(sub);
        if (!ro.Ok())
            QSKIP("cannot make a folder read-only here");
        try {
            TDM::SalvarArquivo(path, "novo");
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QString("Cannot create file \"%1\". ").arg(path)), qPrintable(e.Message()));
            QVERIFY2(e.Message().endsWith("Permission denied") || e.Message().endsWith("Operation not permitted"),
                     qPrintable(e.Message()));
        }
        QCOMPARE(ReadAll(path), QByteArray("antigo"));
        // A new name there: the same error, nothing created.
        const QString novo = sub + "/novo.xml";
        try {
            TDM::SalvarArquivo(novo, "novo");
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QString("Cannot create file \"%1\". ").arg(novo)), qPrintable(e.Message()));
        }
        QVERIFY(!QFileInfo::exists(novo));
        QVERIFY(Leftovers(sub).isEmpty());
    }

    // A folder at the target name makes the write throw, and the folder is left as it was.
    void targetIsAFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath("doc.xml")));
        QVERIFY_THROWS_EXCEPTION(Exception, TDM::SalvarArquivo(dir.filePath("doc.xml"), "a"));
        QVERIFY(QFileInfo(dir.filePath("doc.xml")).isDir());
        QVERIFY(Leftovers(dir.path()).isEmpty());
    }

    void failedWriteKeepsTheGoodDocument()
    {
        // A disk that fills up in the middle of the write: the old document stays whole.
        if (!TFileSizeLimit::Supported())
            QSKIP("no file-size limit on this system");
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        WriteRaw(path, "<bom/>");
        // The error of writing a document larger than the file-size limit.
        const auto tooLarge = [](const QString &target) {
            // The limit is held only while this lambda runs. The 5000-character document is far
            // above 1000 bytes, so the write fails partway.
            TFileSizeLimit limit(1000);
            try {
                TDM::SalvarArquivo(target, QString(5000, 'a'));
            } catch (const Exception &e) {
                return e.Message();
            }
            return QStringLiteral("no error");
        };
        QCOMPARE(tooLarge(path), QString("Cannot create file \"%1\". File too large").arg(path));
        QCOMPARE(ReadAll(path), QByteArray("<bom/>"));
        // A new document that does not fit: no file at all under its name.
        const QString novo = dir.filePath("novo.xml");
        QCOMPARE(tooLarge(novo), QString("Cannot create file \"%1\". File too large").arg(novo));
        QVERIFY(!QFileInfo::exists(novo));
        QVERIFY(Leftovers(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDocumentFile)
#include "test_db_document.moc"
