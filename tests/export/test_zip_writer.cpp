// The streamed ZIP writer read back by Python's zipfile and unzip -t: ZIP64 past 65,535 entries,
// an archive that is not committed leaves nothing of itself, and what a killed run left is
// removed by the next; the element reader of the manifest.
#include "export/ZipExport.h"
#include "export/ZipRead.h"
#include "export/ZipWriter.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace exportfx;

// Each slot writes under the one temporary folder m_tmp, each to its own file or subfolder, so a
// slot's folder listings see only what that slot made; the folder is removed with the fixture
// object.
class TestZipWriter : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    // Export parameters for one calendar month with a layout name; the manifest test expects the
    // archive name to be built from the company folder and this period's first and last days.
    static TExportParams Params()
    {
        TExportParams p;
        p.DataInicial = QDate(2031, 3, 1);
        p.DataFinal = QDate(2031, 3, 31);
        p.Layout = QStringLiteral("Talvik");
        return p;
    }

    // Reads the whole archive again on every call and returns the data of the first entry with
    // exactly that name, or an empty array when no entry has it, which a caller cannot tell apart
    // from an empty entry.
    static QByteArray Entrada(const QString &zip, const QString &nome)
    {
        for (const auto &e : ReadZip(zip).Entries)
            if (e.first == nome)
                return e.second;
        return {};
    }

    // The file's bytes, or an empty array when it cannot be opened.
    static QByteArray Conteudo(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void zip64ComMuitasEntradas()
    {
        // More entries than the classic end record can count.
        const int n = 70000;
        const QString path = m_tmp.filePath(QStringLiteral("muitas.zip"));
        {
            // The writer lives in its own scope, so it is destroyed before the archive is read
            // back below.
            TZipWriter zip(path);
            // Given without a trailing slash; the first entry read back ends in one, so the writer
            // adds it.
            zip.AddFolder(QStringLiteral("11/AUTORIZADO"));
            // 70,000 files plus the folder make 70,001 entries, more than the 65,535 the classic
            // end record can count; names are zero-padded to six digits, so i = 42 gives
            // 11/AUTORIZADO/000042.xml.
            for (int i = 0; i < n; ++i)
                zip.AddFile(QStringLiteral("11/AUTORIZADO/%1.xml").arg(i, 6, 10, QChar(u'0')),
                            QByteArray::number(i) + "\r\n");
            zip.Commit();
        }
        // An empty string means unzip -t raised no complaint; any text here is what it reported.
        QCOMPARE(UnzipTest(path), QString());
        const TZipRead r = ReadZip(path);
        QCOMPARE(r.Error, QString());
        // The reader must have found the ZIP64 records, since the 70,001 count does not fit the
        // classic 16-bit field.
        QVERIFY(r.Zip64);
        QCOMPARE(r.Entries.size(), n + 1);
        // Index 0 is the folder, because AddFolder came before every AddFile.
        QCOMPARE(r.Entries.first().first, QStringLiteral("11/AUTORIZADO/"));
        for (int i = 0; i < n; ++i) {
            // Index i + 1 skips the folder entry; names and data must come back in the order of
            // the AddFile calls.
            const auto &e = r.Entries.at(i + 1);
            QCOMPARE(e.first, QStringLiteral("11/AUTORIZADO/%1.xml").arg(i, 6, 10, QChar(u'0')));
            QCOMPARE(e.second, QByteArray::number(i) + "\r\n");
        }
    }

    // Three entries, the largest 100,000 bytes, stay far under every classic limit, so the writer
    // must not switch to ZIP64; an empty entry and a non-ASCII name must also survive the round
    // trip.
    void poucasEntradasSemZip64()
    {
        const QString path = m_tmp.filePath(QStringLiteral("poucas.zip"));
        {
            TZipWriter zip(path);
            zip.AddFile(QStringLiteral("SUBSTITUICAO - AUTORIZADOS/a.xml"), QByteArray(100000, 'a'));
            zip.AddFile(QStringLiteral("vazio.xml"), QByteArray());
            zip.AddFile(QStringLiteral("São.txt"), "ç");
            zip.Commit();
        }
        QCOMPARE(UnzipTest(path), QString());
        const TZipRead r = ReadZip(path);
        QCOMPARE(r.Error, QString());
        // No ZIP64 records may be written for an archive this small.
        QVERIFY(!r.Zip64);
        QCOMPARE(r.Entries.size(), 3);
        QCOMPARE(r.Entries.at(0).second, QByteArray(100000, 'a'));
        QCOMPARE(r.Entries.at(1).second, QByteArray());
        // The non-ASCII name must come back as the same QString, so the writer and ReadZip agree
        // on how names are encoded.
        QCOMPARE(r.Entries.at(2).first, QStringLiteral("São.txt"));
        QCOMPARE(r.Entries.at(2).second, QByteArray("ç"));
    }

    void semCommitNadaFica_data()
    {
        // Whether an archive of the target name exists before the uncommitted write.
        QTest::addColumn<bool>("existente");
        QTest::newRow("new name") << false;
        QTest::newRow("an earlier archive of that name") << true;
    }

    void semCommitNadaFica()
    {
        QFETCH(bool, existente);
        // One subfolder per data row, so the listing below sees only that row's files.
        const QString dir = m_tmp.filePath(existente ? QStringLiteral("com") : QStringLiteral("sem"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/a.zip");
        if (existente) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Recognisable bytes, checked afterwards to show that the uncommitted write left the
            // old archive untouched.
            f.write("anterior");
        }
        {
            // Destroyed without Commit after 2,000 entries of 1,000 bytes, about 2 MB, so the
            // destructor alone must discard the unfinished work.
            TZipWriter zip(path);
            for (int i = 0; i < 2000; ++i)
                zip.AddFile(QString::number(i), QByteArray(1000, char('a' + i % 26)));
        }
        const QStringList esperado = existente ? QStringList{QStringLiteral("a.zip")} : QStringList();
        // Hidden is included so a dot-named temporary file would also show; the folder must be
        // empty, or hold only the old archive.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), esperado);
        if (existente) {
            // The old archive keeps its exact bytes.
            QCOMPARE(Conteudo(path), QByteArray("anterior"));
            // A complete one replaces it.
            {
                // The same name written and committed this time must replace the old archive.
                TZipWriter zip(path);
                zip.AddFile(QStringLiteral("x"), "y");
                zip.Commit();
            }
            QCOMPARE(UnzipTest(path), QString());
            // Still a.zip alone, so no temporary file stays beside the committed archive.
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), esperado);
        }
    }

    void mortoSemCommit()
    {
        // A process killed while it writes: whatever stays in the folder is not named .zip.
        const QString dir = m_tmp.filePath(QStringLiteral("morto"));
        QVERIFY(QDir().mkpath(dir));
        // The child writes and then kills itself with SIGKILL, so no destructor or cleanup of its
        // own runs; only the parent goes past the if.
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            TZipWriter zip(dir + QStringLiteral("/a.zip"));
            for (int i = 0; i < 2000; ++i)
                zip.AddFile(QString::number(i), QByteArray(1000, char('a' + i % 26)));
            ::raise(SIGKILL);
        }
        int status = 0;
        // waitpid must return this child, and WIFSIGNALED confirms it died by the signal rather
        // than by exiting.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFSIGNALED(status));
        const QStringList nomes = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        // Exactly one file stays, the killed writer's unfinished one, and it must not carry the
        // archive's .zip name.
        QCOMPARE(nomes.size(), 1);
        QVERIFY2(!nomes.first().endsWith(QLatin1String(".zip")), qPrintable(nomes.first()));

        // The next archive of that name removes the leftover once nobody has written to it for
        // an hour; a recent one may be another run's, at work, and stays, as do other names'.
        const auto criar = [&](const QString &nome, int minutos) {
            // ReadWrite creates the file if missing, or opens the one the killed child left; its
            // modification time is then set the given number of minutes back.
            QFile f(dir + u'/' + nome);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutos), QFileDevice::FileModificationTime));
        };
        // The killed run's leftover, two hours old, must be removed by the next writer of a.zip.
        criar(nomes.first(), 120);
        // Same prefix as the target but just touched, so it must be spared.
        criar(QStringLiteral("a.zip.tmp-recente"), 0);
        // Just under the hour: still maybe another run's.
        criar(QStringLiteral("a.zip.tmp-59min"), 59);
        // Old enough, but named after another archive, so a writer of a.zip leaves it.
        criar(QStringLiteral("b.zip.tmp-velho"), 120);
        {
            TZipWriter zip(dir + QStringLiteral("/a.zip"));
            zip.AddFile(QStringLiteral("x.xml"), QByteArrayLiteral("<x/>"));
            zip.Commit();
        }
        // entryList sorts by name; the killed run's leftover is gone, and the three spared files
        // remain beside the new archive.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.zip", "a.zip.tmp-59min", "a.zip.tmp-recente", "b.zip.tmp-velho"}));
    }

    // Two runs of the same company and period at once: the first waits for the server for more
    // than an hour, its temporary file untouched all that time. The second removes a real
    // leftover as old, leaves the live file alone, and both archives are completed.
    void duasExecucoesAoMesmoTempo()
    {
        const QString dir = m_tmp.filePath(QStringLiteral("duas"));
        QVERIFY(QDir().mkpath(dir));
        const QString alvo = dir + QStringLiteral("/a.zip");
        // Sets a file's modification time two hours (7,200 seconds) back, creating it if missing;
        // returns false if either step fails, so the caller can QVERIFY it.
        const auto envelhecer = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadWrite)
                   && f.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime);
        };
        // A leftover that no writer holds, two hours old, which the second writer must remove.
        const QString resto = dir + QStringLiteral("/a.zip.tmp-resto");
        QVERIFY(envelhecer(resto));

        // Not scoped: the first writer stays open while the second is created and committed.
        TZipWriter primeira(alvo);
        primeira.AddFile(QStringLiteral("1.xml"), QByteArrayLiteral("<um/>"));
        // The first writer's temporary file is found by the target's name pattern; with the aged
        // leftover taken out of the list, exactly one must remain.
        QStringList temporarios = QDir(dir).entryList({QStringLiteral("a.zip.tmp-*")}, QDir::Files | QDir::Hidden);
        temporarios.removeAll(QStringLiteral("a.zip.tmp-resto"));
        QCOMPARE(temporarios.size(), 1);
        const QString vivo = dir + u'/' + temporarios.first();
        // The live file is aged past the hour too, so at the checks below its age alone cannot be
        // what spares it.
        QVERIFY(envelhecer(vivo));
        {
            TZipWriter segunda(alvo);
            // Creating the second writer is what clears old leftovers: the leftover is gone, the
            // first writer's file stays.
            QVERIFY(!QFile::exists(resto));
            QVERIFY(QFile::exists(vivo));
            segunda.AddFile(QStringLiteral("2.xml"), QByteArrayLiteral("<dois/>"));
            segunda.Commit();
        }
        // After the second commit the target holds the second run's entry first.
        QCOMPARE(ReadZip(alvo).Entries.value(0).first, QStringLiteral("2.xml"));
        // The first writer still works after the other run committed, and its own commit replaces
        // the target.
        primeira.AddFile(QStringLiteral("3.xml"), QByteArrayLiteral("<tres/>"));
        primeira.Commit();
        const TZipRead r = ReadZip(alvo);
        QCOMPARE(r.Error, QString());
        // The first run's 1.xml and 3.xml, in that order; 2.xml went with the replaced archive.
        QCOMPARE(r.Entries.size(), 2);
        QCOMPARE(r.Entries.at(1).second, QByteArrayLiteral("<tres/>"));
        // Both writers' temporary files and the old leftover are gone; only the archive remains.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.zip")});
    }

    // The manifest as an office's spreadsheet reads it: a key that looks like a formula goes
    // behind an apostrophe, and the emission date and value go only with the files of the
    // document they were read from (the event of a ticket whose document is not in the
    // archive, emitted in another period, has none).
    void manifesto()
    {
        const QString raiz = m_tmp.filePath(QStringLiteral("manifesto")) + u'/';
        QVERIFY(QDir().mkpath(raiz));
        // One archive per company folder under raiz; entry names are the path after the company
        // folder, as the manifest rows show.
        TZipPorEmpresa zips(raiz, Params());
        const QString pasta = raiz + QStringLiteral("86400001000149/11/");
        // The only document with an emission date and a vBP; its event in the same folder gets the
        // same date and value in the manifest.
        zips.GravarArquivo(pasta + QStringLiteral("CANCELADO_DENTRO_MES/K1.xml"),
                           "<BPe><infBPe><ide><dhEmi>2031-03-05T10:00:00-03:00</dhEmi></ide><infValorBPe>"
                           "<vBP>123.45</vBP></infValorBPe></infBPe></BPe>");
        zips.GravarArquivo(pasta + QStringLiteral("CANCELADO_DENTRO_MES/K1_Evento.xml"), "<e1/>");
        // An event and its response with no K2 document written, so their date and value columns
        // stay empty.
        zips.GravarArquivo(pasta + QStringLiteral("CANCELADO_FORA_MES/K2_Evento.xml"), "<e2/>");
        zips.GravarArquivo(pasta + QStringLiteral("CANCELADO_FORA_MES/K2_Evento_Response.xml"), "<r2/>");
        // Keys starting with =, +, - or @ must get a leading apostrophe in the key column; K=3 has
        // = only inside and stays as written.
        for (const char *chave : {"=1+2", "+55", "-3", "@SOMA", "K=3"})
            zips.GravarArquivo(pasta + QStringLiteral("AUTORIZADO/%1.xml").arg(QLatin1String(chave)), chave);
        // Concluir returns the paths of the archives it completed, one here for the single company
        // folder.
        const QStringList feitos = zips.Concluir(TExportStats());
        QCOMPARE(feitos, QStringList{raiz + QStringLiteral("86400001000149_20310301_20310331.zip")});

        // mid(3) drops the three bytes written before the header row; rows are then split on CRLF.
        QStringList linhas = QString::fromUtf8(Entrada(feitos.first(), QStringLiteral("manifesto.csv")).mid(3))
                                 .split(QStringLiteral("\r\n"));
        // Every row ends in CRLF, so the split leaves one empty string last.
        linhas.removeLast();
        for (QString &l : linhas)
            l = l.section(u';', 0, 5); // without the SHA-256
        // Rows follow the order of the GravarArquivo calls; the date is written day/month/year and
        // the value with a decimal comma, so vBP 123.45 becomes 123,45; the key is the file name
        // before _Evento, e.g. K2_Evento_Response.xml gives K2.
        QCOMPARE(linhas,
                 (QStringList{QString::fromUtf8("Arquivo;Chave de acesso;Categoria;Tipo;Data de emissão;Valor (vBP)"),
                              "11/CANCELADO_DENTRO_MES/K1.xml;K1;CANCELADO_DENTRO_MES;documento;05/03/2031;123,45",
                              "11/CANCELADO_DENTRO_MES/K1_Evento.xml;K1;CANCELADO_DENTRO_MES;evento;05/03/2031;123,45",
                              "11/CANCELADO_FORA_MES/K2_Evento.xml;K2;CANCELADO_FORA_MES;evento;;",
                              "11/CANCELADO_FORA_MES/K2_Evento_Response.xml;K2;CANCELADO_FORA_MES;resposta do evento;;",
                              "11/AUTORIZADO/=1+2.xml;'=1+2;AUTORIZADO;documento;;",
                              "11/AUTORIZADO/+55.xml;'+55;AUTORIZADO;documento;;",
                              "11/AUTORIZADO/-3.xml;'-3;AUTORIZADO;documento;;",
                              "11/AUTORIZADO/@SOMA.xml;'@SOMA;AUTORIZADO;documento;;",
                              "11/AUTORIZADO/K=3.xml;K=3;AUTORIZADO;documento;;"}));
    }

    // A path comes into an archive once: a second copy of the same bytes goes silently; one of
    // other bytes leaves the first in the archive and is listed in the summary.
    void entradaRepetida()
    {
        const QString raiz = m_tmp.filePath(QStringLiteral("repetida")) + u'/';
        QVERIFY(QDir().mkpath(raiz));
        TZipPorEmpresa zips(raiz, Params());
        const QString pasta = raiz + QStringLiteral("86400001000149/11/SUBSTITUIDO_FORA_MES/");
        zips.GravarArquivo(pasta + QStringLiteral("B.xml"), "<b/>");
        zips.GravarArquivo(pasta + QStringLiteral("C.xml"), "<c>1</c>");
        // Same path, same bytes: dropped without a note.
        zips.GravarArquivo(pasta + QStringLiteral("B.xml"), "<b/>");
        // Same path, other bytes: the first copy stays and the path goes into the summary.
        zips.GravarArquivo(pasta + QStringLiteral("C.xml"), "<c>2</c>");
        const QString zip = zips.Concluir(TExportStats()).value(0);
        QCOMPARE(UnzipTest(zip), QString());
        QStringList nomes;
        for (const auto &e : ReadZip(zip).Entries)
            nomes << e.first;
        // Each path appears once, followed by the manifest and summary entries that Concluir adds.
        QCOMPARE(nomes, (QStringList{"11/SUBSTITUIDO_FORA_MES/B.xml", "11/SUBSTITUIDO_FORA_MES/C.xml", "manifesto.csv",
                                     "resumo.txt"}));
        QCOMPARE(Entrada(zip, QStringLiteral("11/SUBSTITUIDO_FORA_MES/C.xml")), QByteArray("<c>1</c>"));
        // Three CRLF line ends: the header and one row for each stored file.
        QCOMPARE(QString::fromUtf8(Entrada(zip, QStringLiteral("manifesto.csv"))).count(QStringLiteral("\r\n")), 3);
        const QString resumo = QString::fromUtf8(Entrada(zip, QStringLiteral("resumo.txt")));
        // The total counts stored files, 2 here, not the 4 calls.
        QVERIFY2(resumo.contains(QStringLiteral("Total de arquivos: 2\r\n")), qPrintable(resumo));
        QVERIFY2(resumo.contains(QString::fromUtf8("a exportação em pastas fica com o último):\r\n"
                                                   "  11/SUBSTITUIDO_FORA_MES/C.xml\r\n")),
                 qPrintable(resumo));
        // The identical B.xml copy leaves no trace in the summary.
        QVERIFY(!resumo.contains(QStringLiteral("B.xml")));
    }

    // The rows pin KvElementText: an element matches by local name with or without a prefix or
    // default namespace, only when its start tag has no attributes, and its text comes back
    // trimmed; a missing, attributed or unterminated element gives an empty array.
    void elemento_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("documento");
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QByteArray>("texto");
        QTest::newRow("default namespace") << QByteArray("<BPe xmlns=\"x\"><infBPe><ide><dhEmi>2031-11-05T10:00:00-03:00</dhEmi></ide></infBPe></BPe>")
                                           << QByteArray("dhEmi") << QByteArray("2031-11-05T10:00:00-03:00");
        QTest::newRow("prefix") << QByteArray("<bpe:BPe><bpe:vBP>12.50</bpe:vBP></bpe:BPe>") << QByteArray("vBP") << QByteArray("12.50");
        // vBPX and xvBP come first but only contain the name; the value comes from vBP.
        QTest::newRow("longer names are other elements") << QByteArray("<a><vBPX>1</vBPX><xvBP>2</xvBP><vBP>3</vBP></a>")
                                                         << QByteArray("vBP") << QByteArray("3");
        // CR, LF and spaces on both sides are trimmed.
        QTest::newRow("blanks around") << QByteArray("<vBP>\r\n 7.00 \r\n</vBP>") << QByteArray("vBP") << QByteArray("7.00");
        // An end tag with no start tag gives nothing.
        QTest::newRow("closing tag only") << QByteArray("text</vBP>") << QByteArray("vBP") << QByteArray();
        QTest::newRow("with an attribute: not read") << QByteArray("<vBP a=\"1\">3</vBP>") << QByteArray("vBP") << QByteArray();
        QTest::newRow("none") << QByteArray("<BPe/>") << QByteArray("dhEmi") << QByteArray();
        QTest::newRow("unterminated") << QByteArray("<dhEmi>2031") << QByteArray("dhEmi") << QByteArray();
        // clang-format on
    }

    void elemento()
    {
        QFETCH(QByteArray, documento);
        QFETCH(QByteArray, nome);
        QFETCH(QByteArray, texto);
        QCOMPARE(KvElementText(documento, nome), texto);
    }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestZipWriter)
#include "test_zip_writer.moc"
