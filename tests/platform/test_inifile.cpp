/*
 * Tests the INI reader and writer. Every slot works on one file path inside a single temporary
 * directory. It writes raw bytes with WriteBytes, then checks what TIniFile reads back, or reads
 * the file's bytes with ReadBytes to see what a write left behind. Data-driven slots pair a _data
 * table of rows with a body that fetches one row. The slots cover lookup rules, edits that keep
 * the rest of the file, the single-byte code page, the cut on long values, file modes, refused
 * writes and their message, section and key listing and deletion, and the user and computer name
 * helpers.
 */
#include "platform/AnsiCodePage.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// A QVERIFY failure inside this void helper returns from the helper only, after recording the
// failure. The QFile destructor closes and flushes the file before the caller goes on to read it.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

#ifndef Q_OS_WIN
// Windows has no permission bits to read.
int Mode(const QString &path)
{
    struct stat st {};
    // Keeps the setuid, setgid and sticky bits as well as the permission bits. Returns -1 when
    // stat fails, so a missing file never compares equal to an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
#endif

// A missing or unreadable file gives an empty array, the same result as an empty file.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QTestLib calls init before every slot and before every data row, so each one starts with no file
// at m_path.
class TestIniFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void reads_data();
    void reads();
    void writeKeepsTheRestOfTheFile_data();
    void writeKeepsTheRestOfTheFile();
    void everyReadSeesTheFile();
    void fileIsWindows1252();
    void longValuesAreCutOnRead();
    void newFileIsPrivateAndExistingKeepsItsMode();
    void refusedWrite();
    void sectionsAndKeys();

    void ansiCodePage_data();
    void ansiCodePage();
    void ansiDecodeRoundTripsEveryByte();
    void currentUserName();

private:
    // Created once with the test object and deleted with it. Every file and folder the slots make
    // lives inside it, which is why refusedWrite restores permissions before it returns.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestIniFile::init()
{
    m_path = m_dir.filePath(QStringLiteral("Tarpon.ini"));
    // Only the INI file is removed. Other names the slots create, such as plain and locked, are
    // distinct and do not get in the way of later slots.
    QFile::remove(m_path);
}

// Each row looks up one section and key in the fixed file written by reads(). The expected value
// "<def>" means the default came back.
void TestIniFile::reads_data()
{
    // clang-format off
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact") << "ConfigPadrao" << "SQLServidorPadrao" << "db1";
    QTest::newRow("case of section and key") << "CONFIGPADRAO" << "sqlservidorpadrao" << "db1";
    QTest::newRow("blanks around names and value") << "Usuario:ana" << "SQLPorta" << "3307";
    // Lookup names are trimmed just like the file's own names, so " Usuario:ana " matches the
    // padded header "  [ Usuario:ana ]  ".
    QTest::newRow("blanks in the lookup") << " Usuario:ana " << " SQLPorta " << "3307";
    QTest::newRow("value keeps inner blanks and '='") << "Usuario:ana" << "SQLMonitor" << "C:\\log a=b.txt";
    QTest::newRow("present but empty") << "Usuario:ana" << "SQLServidor" << "";
    // Of two keys that differ only in case, the first one in the file is the one read.
    QTest::newRow("first of two same keys") << "ConfigPadrao" << "SQLBancoPadrao" << "first";
    // A name beginning with ';' still finds nothing, because comment lines are never parsed as
    // keys.
    QTest::newRow("comment is no key") << "ConfigPadrao" << ";SQLUsuarioPadrao" << "<def>";
    QTest::newRow("commented key") << "ConfigPadrao" << "SQLUsuarioPadrao" << "<def>";
    // Keys above the first header belong to no section, not even one with an empty name.
    QTest::newRow("key before any section") << "" << "orphan" << "<def>";
    QTest::newRow("missing key") << "ConfigPadrao" << "Nada" << "<def>";
    QTest::newRow("missing section") << "ProgGps" << "Endereco" << "<def>";
    // The '\r' before each '\n' does not end up in the value, so "a" reads as "1".
    QTest::newRow("CRLF line ends") << "Crlf" << "a" << "1";
    // clang-format on
}

void TestIniFile::reads()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The file holds every layout the rows need. It is written again for each row, because init
    // removes it.
    WriteBytes(m_path, "orphan=1\n"
                       "[ConfigPadrao]\n"
                       "SQLServidorPadrao=db1\n"
                       "; SQLUsuarioPadrao=root\n"
                       "SQLBancoPadrao=first\n"
                       "sqlbancopadrao=second\n"
                       "\n"
                       "  [ Usuario:ana ]  \n"
                       "\t SQLPorta \t=   3307  \n"
                       "SQLMonitor = C:\\log a=b.txt\n"
                       "SQLServidor=\n"
                       "[Crlf]\r\na=1\r\n");
    QCOMPARE(TIniFile(m_path).ReadString(section, key, QStringLiteral("<def>")), expected);

    // Once the file is gone, every row falls back to the default, whether its key was present
    // before or not.
    QFile::remove(m_path);
    QCOMPARE(TIniFile(m_path).ReadString(section, key, QStringLiteral("<def>")), QStringLiteral("<def>"));
}

// Each row gives the file's bytes before one WriteString and the exact bytes expected after it.
void TestIniFile::writeKeepsTheRestOfTheFile_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray file = "; Tarpon\n[ConfigPadrao]\nSQLServidorPadrao=db1\n; note\n\n[Usuario:ana]\nSQLBanco=bpe\n";
    // The matched line is rewritten with the key spelled as passed, while the section header keeps
    // its own case.
    QTest::newRow("replace, other case")
        << file << "configpadrao" << "SQLSERVIDORPADRAO" << "db2"
        << QByteArray("; Tarpon\n[ConfigPadrao]\nSQLSERVIDORPADRAO=db2\n; note\n\n[Usuario:ana]\nSQLBanco=bpe\n");
    // A new key goes after the section's last non-blank line, counting comment lines. This keeps
    // the blank separator just before the next header.
    QTest::newRow("new key goes before the blank line")
        << file << "ConfigPadrao" << "SQLPortaPadrao" << "3306"
        << QByteArray("; Tarpon\n[ConfigPadrao]\nSQLServidorPadrao=db1\n; note\nSQLPortaPadrao=3306\n\n[Usuario:ana]\nSQLBanco=bpe\n");
    QTest::newRow("new key in the last section")
        << file << "Usuario:ana" << "SQLPorta" << "1"
        << QByteArray("; Tarpon\n[ConfigPadrao]\nSQLServidorPadrao=db1\n; note\n\n[Usuario:ana]\nSQLBanco=bpe\nSQLPorta=1\n");
    // A new section is appended after one blank line.
    QTest::newRow("new section at the end")
        << file << "ProgGps" << "Endereco" << "gps:1"
        << QByteArray(file + "\n[ProgGps]\nEndereco=gps:1\n");
    // A null before means no file is written first. The created file starts with the header, with
    // no blank line in front of it.
    QTest::newRow("new file") << QByteArray() << "ProgGps" << "Endereco" << "x" << QByteArray("[ProgGps]\nEndereco=x\n");
    QTest::newRow("no newline at the end")
        << QByteArray("[A]\nk=1") << "A" << "j" << "2" << QByteArray("[A]\nk=1\nj=2");
    QTest::newRow("CRLF file stays CRLF")
        << QByteArray("[A]\r\nk=1\r\n") << "B" << "j" << "2" << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n");
    // Each CR and LF in the value becomes a space, so "\r\n" turns into two spaces. A value
    // therefore can never open a new section or key.
    QTest::newRow("line breaks in the value cannot add lines")
        << QByteArray("[A]\nk=1\n") << "A" << "k" << "x\n[ConfigPadrao]\r\nSQLServidorPadrao=evil"
        << QByteArray("[A]\nk=x [ConfigPadrao]  SQLServidorPadrao=evil\n");
    // clang-format on
}

void TestIniFile::writeKeepsTheRestOfTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // isNull rather than isEmpty: only the default-constructed array skips the write. A non-null
    // empty array would still create an empty file.
    if (!before.isNull())
        WriteBytes(m_path, before);
    TIniFile(m_path).WriteString(section, key, value);
    QCOMPARE(ReadBytes(m_path), after);
    // The replacement went through a temporary file that is gone now.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tarpon.ini")});
}

void TestIniFile::everyReadSeesTheFile()
{
    // No contents are kept between calls. Each read goes back to the file, so changes made by
    // WriteBytes or by another TIniFile show up on the very next read through this object.
    TIniFile ini(m_path);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("1"));
    // Another writer (another TIniFile, another process) is seen at once.
    WriteBytes(m_path, "[S]\nk=2\n");
    QCOMPARE(ini.ReadString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("2"));
    TIniFile(m_path).WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 3);
    QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 3);
}

void TestIniFile::fileIsWindows1252()
{
    TIniFile ini(m_path);
    // Text is stored as single bytes of the ANSI code page. Characters outside the page become
    // '?', and a character beyond the BMP becomes a single '?', not two.
    ini.WriteString(QStringLiteral("Seção"), QStringLiteral("Layout"), QStringLiteral("Domínio € ç Ā 😀"));
    QCOMPARE(ReadBytes(m_path), QByteArray("[Se\xE7\xE3o]\nLayout=Dom\xEDnio \x80 \xE7 ? ?\n"));
    // Matching ignores case for accented letters too, so "SEÇÃO" finds "Seção". The '?' characters
    // are what comes back from the file.
    QCOMPARE(ini.ReadString(QStringLiteral("SEÇÃO"), QStringLiteral("layout")), QStringLiteral("Domínio € ç ? ?"));

    // Bytes written by another program are decoded on read, including 0x81, which the expected
    // string shows coming back as U+0081.
    WriteBytes(m_path, "[A]\nk=\x93\xE1\x81\x94\n");
    QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("\u201C\u00E1\u0081\u201D"));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("1"));
    // Adding a key leaves the foreign bytes on the other line exactly as they were.
    QCOMPARE(ReadBytes(m_path), QByteArray("[A]\nk=\x93\xE1\x81\x94\nj=1\n"));
}

void TestIniFile::longValuesAreCutOnRead()
{
    TIniFile ini(m_path);
    // Reads return at most 2047 characters. The 2049-character value is stored whole, as the final
    // check shows, but reads back cut to the 2047-character prefix.
    const QString fits(2047, u'x');
    const QString longer = fits + QStringLiteral("yz");
    ini.WriteString(QStringLiteral("A"), QStringLiteral("fits"), fits);
    ini.WriteString(QStringLiteral("A"), QStringLiteral("longer"), longer);
    QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("fits")), fits);
    QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("longer")), fits);
    // toLatin1 matches the file bytes here because the value is plain ASCII.
    QVERIFY(ReadBytes(m_path).contains(longer.toLatin1()));
}

void TestIniFile::newFileIsPrivateAndExistingKeepsItsMode()
{
#ifdef Q_OS_WIN
    QSKIP("no permission bits on this system");
#else
    // A file the class creates gets mode 0600. An existing file keeps its mode (0644 here) across
    // a rewrite.
    TIniFile ini(m_path);
    ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(Mode(m_path), 0600);

    QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0644), 0);
    ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    QCOMPARE(Mode(m_path), 0644);
#endif
}

void TestIniFile::refusedWrite()
{
    // Nothing can be written under a regular file, not even by root.
    const QString blocker = m_dir.filePath(QStringLiteral("plain"));
    // The parent of the target is a regular file, so no folder can ever be made there.
    WriteBytes(blocker, "x");
    const QString under = blocker + QStringLiteral("/Tarpon.ini");
    try {
        TIniFile(under).WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
        QFAIL("no exception");
    } catch (const EIniFileException &e) {
        // The message is "Unable to write to " followed by the path, which here is already
        // absolute.
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + under);
    }

    // Relative names are reported with their full path.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY_THROWS_EXCEPTION(
        EIniFileException,
        TIniFile(QStringLiteral("plain/x.ini")).WriteString(QStringLiteral("A"), QStringLiteral("k"), {}));

#ifdef Q_OS_WIN
    QSKIP("folders have no permission bits on this system");
#else
    if (geteuid() == 0)
        QSKIP("root writes read-only files and folders regardless of their mode");
#endif
    WriteBytes(m_path, "[A]\nk=1\n");
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
    // A read-only file makes the write throw, and the file keeps its old bytes.
    QVERIFY_THROWS_EXCEPTION(
        EIniFileException, TIniFile(m_path).WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
    QCOMPARE(ReadBytes(m_path), QByteArray("[A]\nk=1\n"));
    // Write permission is given back so that init can remove the file.
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));

    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    // A folder without write permission refuses new files. Its permissions are restored afterwards
    // so the temporary directory can be deleted.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY_THROWS_EXCEPTION(
        EIniFileException,
        TIniFile(locked + QStringLiteral("/t.ini")).WriteString(QStringLiteral("A"), QStringLiteral("k"), {}));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestIniFile::sectionsAndKeys()
{
    // Listing returns sections and keys in file order with their spelling from the file. Section
    // and key lookups ignore case.
    WriteBytes(m_path, "[A]\nk=1\n;c\nj=2\n\n[B]\nx=3\n");
    TIniFile ini(m_path);
    QCOMPARE(ini.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(ini.ReadSection(QStringLiteral("a")), (QStringList{QStringLiteral("k"), QStringLiteral("j")}));
    QVERIFY(ini.SectionExists(QStringLiteral("b")));
    QVERIFY(ini.ValueExists(QStringLiteral("A"), QStringLiteral("J")));
    QVERIFY(!ini.ValueExists(QStringLiteral("B"), QStringLiteral("k")));

    // Only the key's own line goes. The comment ";c" after it stays.
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("K"));
    QCOMPARE(ReadBytes(m_path), QByteArray("[A]\n;c\nj=2\n\n[B]\nx=3\n"));
    // Erasing a section removes its header, keys, comments and the blank line after it, up to the
    // next header.
    ini.EraseSection(QStringLiteral("a"));
    QCOMPARE(ReadBytes(m_path), QByteArray("[B]\nx=3\n"));
    // Deleting what is not there writes nothing, so even a missing file stays missing.
    QFile::remove(m_path);
    ini.DeleteKey(QStringLiteral("B"), QStringLiteral("x"));
    ini.EraseSection(QStringLiteral("B"));
    QVERIFY(!QFile::exists(m_path));
}

// Each row pairs text with its code-page bytes. Rows containing '?' only go one way, because a '?'
// cannot tell which character was lost.
void TestIniFile::ansiCodePage_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "abc" << QByteArray("abc");
    QTest::newRow("latin-1") << "Ação ÿ" << QByteArray("A\xE7\xE3o \xFF");
    // Only the bytes of this block that the row lists are checked here. All 256 bytes are checked
    // in ansiDecodeRoundTripsEveryByte.
    QTest::newRow("0x80 block") << "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"
                                << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94"
                                              "\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F");
    QTest::newRow("unrepresentable") << "Ā Ω 中" << QByteArray("? ? ?");
    // The surrogate pair for the emoji becomes one '?', so "a😀b" encodes to three bytes.
    QTest::newRow("one '?' per character beyond the BMP") << "a😀b" << QByteArray("a?b");
    // clang-format on
}

void TestIniFile::ansiCodePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(AnsiEncode(text), bytes);
    // Rows with '?' are skipped, because decoding would give '?' back instead of the lost
    // character.
    if (!bytes.contains('?'))
        QCOMPARE(AnsiDecode(bytes), text);
}

void TestIniFile::ansiDecodeRoundTripsEveryByte()
{
    // Each byte from 0 to 255 must decode to exactly one character and encode back to itself,
    // including bytes the page leaves unassigned. Reading a file and writing it back therefore
    // never changes its bytes.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QString text = AnsiDecode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(AnsiEncode(text), all);
}

void TestIniFile::currentUserName()
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    // Skipped when id cannot be started, does not finish within the default wait, or exits
    // nonzero.
    if (!id.waitForFinished() || id.exitCode() != 0)
        QSKIP("id is not available");
    // trimmed removes the newline that id prints after the name.
    QCOMPARE(CurrentUserName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
    QVERIFY(!ComputerName().isEmpty());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
