// The export runs against the sandbox database: the whole folder tree and every file's bytes
// for each period type, layout and filter, and what stays on disk when a run stops.
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "db/KvQuery.h"
#include "db/KvSqlMonitor.h"
#include "db/KvZConnection.h"
#include "export/ExportWorld.h"
#include "export/ZipRead.h"
#include "util/Exceptions.h"
#include "util/UserFeedback.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QCryptographicHash>
#include <QScopeGuard>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace exportfx;

// Runs the folder, ZIP and XML exports against the sandbox database and compares each resulting
// tree, via TreeDiff, with what Esperado derives from the fixtures. m_fx holds the March world of
// the companies in kEmpresas and m_zfx the November tickets of MundoZip; both are inserted in
// initTestCase and removed in cleanupTestCase. init restores the Talvik layout before every slot.
// TRecFeedback, installed through TUserFeedbackScope, records the notices a run shows and cancels
// the run at a chosen step, while TReadOnlyDir and a small tmpfs provoke write failures. The macro
// lets TFiltro serve as a QTest data column.
Q_DECLARE_METATYPE(exportfx::TFiltro)

namespace {

// A and N are the companies the tests filter on; initTestCase checks that characters 6 to 19 of
// alfaAut's key equal N's CNPJ.
const TCompanhias kEmpresas{QStringLiteral("86400001000149"), QStringLiteral("7319524000199"),
                            QStringLiteral("864AN001000180")};
const QString kA = kEmpresas.A;
const QString kN = kEmpresas.N;
// kCaptionC and kCaptionEB are the progress captions of the cancellation run and of the run after
// it, and kBusca is the wait shown before each of them; avisos expects these texts exactly.
const QString kCaptionC = QStringLiteral("Aguarde enquanto o sistema processa os dados de cancelamentos...");
const QString kCaptionEB = QStringLiteral(
    "Aguarde enquanto o sistema processa os autorizados, substituídos e não embarques...");
const QString kBusca = QStringLiteral("Aguarde enquanto o sistema busca os dados...");

// Records what a run tells its user and cancels after a given number of steps.
class TRecFeedback final : public TUserFeedback {
public:
    // Every notice in order, as "wait …", "wait closed", "caption …", "max n", "show" and
    // "progress closed after n"; tests compare the list as a whole.
    QStringList log;
    // The total step count at which Canceled turns true; 0 never cancels.
    int cancelAt = 0;
    // The steps of every progress in the run added together. With cancelAt 5 and 3 steps in the
    // first progress, the cancel falls on the second progress's second step.
    int steps = 0;

    // Waits whose message starts with "Conectando" are neither logged nor logged as closed; the
    // bool handed to TWait carries that decision to its destructor.
    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override
    {
        if (!msg.startsWith(QLatin1String("Conectando")))
            log << QStringLiteral("wait ") + msg;
        return std::make_unique<TWait>(*this, !msg.startsWith(QLatin1String("Conectando")));
    }
    std::unique_ptr<TProgressNotice> CreateProgress() override { return std::make_unique<TProgress>(*this); }

private:
    // A wait notice that ignores message changes and updates, and logs its closing only when
    // ShowWait logged its opening.
    struct TWait final : TWaitNotice {
        TRecFeedback &fb;
        bool logged;
        TWait(TRecFeedback &f, bool l) : fb(f), logged(l) {}
        ~TWait() override
        {
            if (logged)
                fb.log << QStringLiteral("wait closed");
        }
        void SetMsg(const QString &) override {}
        void Update() override {}
    };
    // A progress notice that logs each call. mine counts this notice's own steps for its closing
    // line, while fb.steps counts all of them; because Canceled reads the shared total, every
    // progress created after the cancel point reports canceled at once.
    struct TProgress final : TProgressNotice {
        TRecFeedback &fb;
        int mine = 0;
        explicit TProgress(TRecFeedback &f) : fb(f) {}
        ~TProgress() override { fb.log << QStringLiteral("progress closed after %1").arg(mine); }
        void SetCaption(const QString &c) override { fb.log << QStringLiteral("caption ") + c; }
        void SetMax(qint64 m) override { fb.log << QStringLiteral("max %1").arg(m); }
        void Show() override { fb.log << QStringLiteral("show"); }
        void StepIt() override
        {
            ++mine;
            ++fb.steps;
        }
        // With cancelAt 3, this is false after steps 1 and 2 and true from step 3 on.
        bool Canceled() const override { return fb.cancelAt > 0 && fb.steps >= fb.cancelAt; }
    };
};

// Makes a folder refuse new entries, also for root (immutable flag), and gives it back.
class TReadOnlyDir {
public:
    // Without root, mode 0555 drops the write bits. Root passes permission checks anyway, so it
    // gets the immutable flag through chattr instead, which refuses new entries even to root. m_ok
    // records whether the chosen step worked.
    explicit TReadOnlyDir(const QString &path) : m_path(path)
    {
        if (::geteuid() != 0) {
            m_ok = ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
            m_chmod = true;
        } else {
            m_ok = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        }
    }
    // Mode 0755 is put back whenever chmod was the route, even if it failed; chattr -i runs only
    // when +i succeeded, so the folder can be written and removed again afterwards.
    ~TReadOnlyDir()
    {
        if (m_chmod)
            ::chmod(QFile::encodeName(m_path).constData(), 0755);
        else if (m_ok)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_chmod = false;
};

// Tickets of November 2031 whose messages carry the emission date and the value the manifest
// lists, in a default namespace and under a prefix; one cancelled in November whose emission
// lies in June, so that only its event is written.
QList<TTicket> MundoZip(const QString &cnpj)
{
    // Emitted on 5 November with boarding on 6 November; its message carries dhEmi and vBP in the
    // default namespace, which zip_data expects as 05/11/2031 and 123,45.
    TTicket aut = T("zAut", cnpj, 11, "2031-11-05 10:00:00", "2031-11-06 10:00:00");
    aut.Msg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<BPe xmlns=\"http://www.portalfiscal.inf.br/bpe\">"
        "<infBPe><ide><dhEmi>2031-11-05T10:00:00-03:00</dhEmi></ide><infValorBPe><vBP>123.45</vBP>"
        "</infValorBPe></infBPe></BPe>\r\n");
    // A no-boarding ticket with its event; its message uses the bpe: prefix, so the date and value
    // must also be found under a prefix. They are listed as 07/11/2031 and 80,00.
    TTicket ne = Evento(T("zNe", cnpj, 11, "2031-11-07 10:00:00", "2031-11-08 10:00:00", "NAO_EMBARQUE"),
                        "NAO_EMBARQUE", "2031-11-08 11:00:00");
    ne.Msg = QStringLiteral("<bpe:BPe xmlns:bpe=\"http://www.portalfiscal.inf.br/bpe\"><bpe:infBPe><bpe:ide>"
                            "<bpe:dhEmi>2031-11-07T10:00:00-03:00</bpe:dhEmi></bpe:ide><bpe:infValorBPe>"
                            "<bpe:vBP>80.00</bpe:vBP></bpe:infValorBPe></bpe:infBPe></bpe:BPe>");
    // Its message is copied from aut, but zCanc is in no valores list, so CompararZip expects
    // empty date and value columns on its lines.
    TTicket canc = Evento(T("zCanc", cnpj, 11, "2031-06-15 10:00:00", "2031-06-20 10:00:00", "CANCELADO"),
                          "CANCELAMENTO", "2031-11-02 10:00:00");
    canc.Msg = aut.Msg;
    return {aut, ne, canc};
}

// Turns a run into text: "<abort>" when it ended with EAbort, the exception's message for any
// other Exception, and "<no error>" when it returned normally. EAbort is caught first; other
// exception types leave the function.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EAbort &) {
        return QStringLiteral("<abort>");
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Each slot exports into a fresh root from NovaRaiz, so no run sees another's files; Params builds
// a whole-month period, and Layout writes the configured default layout, which init resets.
class TestExportRuns : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<TKvZConnection> m_admin;
    // Mundo builds the March world of the companies; m_fx.Key(name) returns a ticket's access key.
    TFixture m_fx{8640000, Mundo(kEmpresas)};
    // The November tickets of company A, used by the rows that check manifest dates and values.
    TFixture m_zfx{8641000, MundoZip(kA)};
    // A counter that keeps the roots made by NovaRaiz apart.
    int m_n = 0;

    // A new, empty root folder (the window hands the runs one ending in a separator).
    QString NovaRaiz(const QString &nome = QStringLiteral("raiz"))
    {
        // The number makes every root new: the third call with "zip" gives "3-zip" inside m_tmp.
        const QString path = m_tmp.filePath(QStringLiteral("%1-%2").arg(++m_n).arg(nome));
        QDir().mkpath(path);
        // Callers append relative paths directly to the root, as in root + arquivo, so the
        // separator must already be there.
        return path + u'/';
    }

    TExportParams Params(char tipo, const QString &cnpj = kA, const QString &mes = QStringLiteral("2031-03"))
    {
        TExportParams p;
        p.TipoPeriodo = tipo == 'E' ? TTipoPeriodo::Emissao : TTipoPeriodo::Embarque;
        // mes is "yyyy-MM": "2031-11" gives 1 to 30 November, because addMonths(1).addDays(-1)
        // steps back from 1 December.
        p.DataInicial = QDate::fromString(mes + QStringLiteral("-01"), Qt::ISODate);
        p.DataFinal = p.DataInicial.addMonths(1).addDays(-1);
        p.CNPJ = cnpj;
        return p;
    }

    // Changes the stored default layout used by runs that leave p.Layout empty; init sets it back
    // to Talvik before each slot.
    static void Layout(const QString &layout) { ConfigLocal().SetSQLLayoutPadrao(layout); }

    // The archive read back by unzip -t and by Python against the company folder of the folder
    // export of the same period; each manifest line against its entry, `valores` giving the
    // date and value columns of the tickets that have them ("name=date;value"). Empty when
    // everything matches.
    QString CompararZip(const QString &zip, const QString &pasta, const QStringList &valores) const
    {
        // Any output from the unzip test ends the comparison with that text.
        if (const QString t = UnzipTest(zip); !t.isEmpty())
            return QStringLiteral("unzip -t: ") + t;
        const TZipRead r = ReadZip(zip);
        if (!r.Error.isEmpty())
            return r.Error;
        TTree arvore;
        QMap<QString, QByteArray> arquivos;
        QByteArray manifesto, resumo;
        // Each entry name may occur only once. The manifest and summary are set aside, names
        // ending in '/' become folders marked kDir, and every other entry goes into both the tree
        // and the file map used for hashes.
        for (const auto &[nome, bytes] : r.Entries) {
            if (arvore.contains(nome) || (nome == u"manifesto.csv" && !manifesto.isNull()))
                return QStringLiteral("twice: ") + nome;
            if (nome == u"manifesto.csv")
                manifesto = bytes;
            else if (nome == u"resumo.txt")
                resumo = bytes;
            else if (nome.endsWith(u'/'))
                arvore.insert(nome, kDir);
            else
                arvore.insert(nome, bytes), arquivos.insert(nome, bytes);
        }
        // Without manifest and summary, the archive must hold exactly the company folder of the
        // folder export.
        if (const QString d = TreeDiff(arvore, ReadTree(pasta)); !d.isEmpty())
            return d;

        // From "zAut=05/11/2031;123,45", the key of zAut maps to "05/11/2031;123,45": the expected
        // date and value columns joined by ';'.
        QMap<QString, QString> esperados;
        for (const QString &v : valores)
            esperados.insert(m_zfx.Key(v.section(u'=', 0, 0)), v.section(u'=', 1));
        // The manifest starts with the UTF-8 byte order mark, and every LF is part of a CR LF.
        if (!manifesto.startsWith("\xEF\xBB\xBF") || manifesto.count('\n') != manifesto.count("\r\n"))
            return QStringLiteral("manifest: no BOM or a bare line feed");
        // After the three mark bytes the text is split on CR LF; a manifest ending in CR LF leaves
        // an empty last part, and the first part must be the header.
        QStringList linhas = QString::fromUtf8(manifesto.mid(3)).split(QStringLiteral("\r\n"));
        if (linhas.takeLast() != QString()
            || linhas.takeFirst() != u"Arquivo;Chave de acesso;Categoria;Tipo;Data de emissão;Valor (vBP);SHA-256")
            return QStringLiteral("manifest: header or last line");
        QSet<QString> listados;
        for (const QString &linha : std::as_const(linhas)) {
            const QStringList c = linha.split(u';');
            // Each line needs seven columns and must name an archived file that no earlier line
            // named.
            if (c.size() != 7 || !arquivos.contains(c[0]) || listados.contains(c[0]))
                return QStringLiteral("manifest line: ") + linha;
            listados.insert(c[0]);
            const QString nome = c[0].section(u'/', -1);
            // A file without a listed suffix is a document whose key is its name minus ".xml".
            // "_Evento_Response.xml" is tested before "_Response.xml", which it also ends with:
            // "K_Evento_Response.xml" gives the kind "resposta do evento" and the key K.
            QString tipo = QStringLiteral("documento"), chave = nome.chopped(4);
            for (const auto &[sufixo, t] : {std::pair{"_Evento_Response.xml", "resposta do evento"},
                                            {"_Evento.xml", "evento"},
                                            {"_Response.xml", "resposta"}})
                if (nome.endsWith(QLatin1String(sufixo))) {
                    tipo = QLatin1String(t);
                    chave = nome.chopped(qstrlen(sufixo));
                    break;
                }
            // The SHA-256 of the archived bytes as lower-case hex, the form column 7 must have.
            const QString hash = QString::fromLatin1(
                QCryptographicHash::hash(arquivos.value(c[0]), QCryptographicHash::Sha256).toHex());
            // Tickets missing from valores expect both columns empty, which joined by ';' gives
            // ";".
            const QString valor = esperados.value(chave, QStringLiteral(";"));
            // Column 3 is the category, the name of the folder just above the file:
            // "x/AUTORIZADO/K.xml" gives "AUTORIZADO".
            if (c[1] != chave || c[2] != c[0].section(u'/', -2, -2) || c[3] != tipo || c[4] + u';' + c[5] != valor
                || c[6] != hash)
                return QStringLiteral("manifest line: %1\n  expected key %2, kind %3, %4, %5")
                    .arg(linha, chave, tipo, valor, hash);
        }
        // Every archived file other than the manifest and summary must be listed.
        if (listados.size() != arquivos.size())
            return QStringLiteral("manifest lists %1 of %2 files").arg(listados.size()).arg(arquivos.size());
        const QString texto = QString::fromUtf8(resumo);
        // The summary also starts with the byte order mark, states the file count followed by CR
        // LF, and names the program with its version text.
        if (!resumo.startsWith("\xEF\xBB\xBF")
            || !texto.contains(QStringLiteral("Total de arquivos: %1\r\n").arg(arquivos.size()))
            || !texto.contains(QStringLiteral("Tarpon " TARPON_VERSION_TEXT)))
            return QStringLiteral("summary: ") + texto;
        return QString();
    }

private slots:
    void initTestCase()
    {
        TARPON_NEED_DB(Env().adminOk);
        QVERIFY(m_tmp.isValid());
        UseSandboxIni(m_tmp.path());
        m_admin = ConnectAdmin();
        m_fx.Insert(*m_admin);
        m_zfx.Insert(*m_admin);
        // Every fixture ticket is either flagged SemChaveAcesso or has a 44-character key.
        for (const TTicket &t : m_fx.Tickets())
            QVERIFY2(t.SemChaveAcesso || m_fx.Key(t.Nome).size() == 44, qPrintable(t.Nome));
        QCOMPARE(m_fx.Key(QStringLiteral("alfaAut")).mid(6, 14), kN);
    }

    void cleanupTestCase()
    {
        // Feedback, data module and configuration are released before both fixtures are removed
        // through the admin connection; removal is skipped if initTestCase stopped before
        // connecting.
        SetUserFeedback(nullptr);
        DMRelease();
        ConfigLocalRelease();
        if (m_admin) {
            m_fx.Remove(*m_admin);
            m_zfx.Remove(*m_admin);
        }
    }

    // Every slot starts from the Talvik layout, whatever the previous slot set.
    void init() { Layout(QStringLiteral("Talvik")); }

    // full tells Esperado whether the layout writes companion files; only the exact name Talvik
    // does, so "talvik", an empty name and Domínio expect main files only. esperado is the filter
    // Esperado applies (CNPJ, state code, ticket name); rows meant to find no ticket pass "-" as
    // the CNPJ.
    void arvore_data()
    {
        // clang-format off
        QTest::addColumn<char>("tipo");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("chave"); // "@name": that ticket's key
        QTest::addColumn<QString>("raiz");
        QTest::addColumn<TFiltro>("esperado");

        // The masked form of kA; rows that use it expect the same tickets as kA itself.
        const QString masked = QStringLiteral("86.400.001/0001-49");
        QTest::newRow("emissao Talvik, two states") << 'E' << "Talvik" << true << kA << "" << "" << "raiz" << TFiltro{kA, "", ""};
        QTest::newRow("emissao Dominio") << 'E' << "Domínio" << false << kA << "" << "" << "raiz" << TFiltro{kA, "", ""};
        QTest::newRow("emissao layout empty") << 'E' << "" << false << kA << "" << "" << "raiz" << TFiltro{kA, "", ""};
        QTest::newRow("emissao layout talvik in lower case") << 'E' << "talvik" << false << kA << "" << "" << "raiz"
                                                            << TFiltro{kA, "", ""};
        QTest::newRow("embarque Talvik") << 'B' << "Talvik" << true << kA << "" << "" << "raiz" << TFiltro{kA, "", ""};
        QTest::newRow("embarque Dominio") << 'B' << "Domínio" << false << kA << "" << "" << "raiz" << TFiltro{kA, "", ""};
        // A root whose name ends in .xml must still be treated as a folder.
        QTest::newRow("root named .xml") << 'E' << "Talvik" << true << masked << "" << "" << "saida.xml" << TFiltro{kA, "", ""};
        // A list item of the form "code - name" filters by its code alone, RO.
        QTest::newRow("UF item RO") << 'E' << "Talvik" << true << kA << "RO - RONDÔNIA" << "" << "raiz" << TFiltro{kA, "RO", ""};
        QTest::newRow("UF SP") << 'B' << "Talvik" << true << masked << "SP" << "" << "raiz" << TFiltro{kA, "SP", ""};
        QTest::newRow("UF without tickets") << 'E' << "Talvik" << true << kA << "MT" << "" << "raiz" << TFiltro{"-", "", ""};
        // Typed with 14 digits and expected as "07319524000199", although kEmpresas stores that
        // company with 13.
        QTest::newRow("CNPJ stored with 13 digits") << 'E' << "Talvik" << true << "07.319.524/0001-99" << "" << ""
                                                    << "raiz" << TFiltro{"07319524000199", "", ""};
        QTest::newRow("CNPJ text without digits") << 'E' << "Talvik" << true << "abc" << "" << "" << "raiz" << TFiltro{"-", "", ""};
        // Letters in the CNPJ: typed masked in lower case, they reach the statement in capitals.
        QTest::newRow("alphanumeric CNPJ, emissao") << 'E' << "Talvik" << true << "86.4an.001/0001-80" << "" << ""
                                                    << "raiz" << TFiltro{kN, "", ""};
        QTest::newRow("alphanumeric CNPJ, embarque Dominio") << 'B' << "Domínio" << false << kN << "RO" << "" << "raiz"
                                                             << TFiltro{kN, "RO", ""};
        QTest::newRow("alphanumeric key") << 'E' << "Talvik" << true << kN << "" << "@alfaCanc" << "raiz"
                                          << TFiltro{kN, "", "alfaCanc"};
        QTest::newRow("key of a cancellation") << 'E' << "Talvik" << true << kA << "" << "@cancIn" << "raiz"
                                               << TFiltro{kA, "", "cancIn"};
        QTest::newRow("key of a no-boarding") << 'B' << "Domínio" << false << kA << "" << "@ne" << "raiz" << TFiltro{kA, "", "ne"};
        // Only the @aut part is replaced, so the key keeps its blanks and matches no ticket.
        QTest::newRow("key with spaces") << 'E' << "Talvik" << true << kA << "" << " @aut " << "raiz" << TFiltro{"-", "", ""};
        // Quotes and SQL text in the key are taken as a plain key value and select nothing.
        QTest::newRow("hostile key") << 'E' << "Talvik" << true << kA << "" << "\\' OR 1=1 -- " << "raiz" << TFiltro{"-", "", ""};
        QTest::newRow("hostile key, double quote") << 'B' << "Talvik" << true << kA << "" << "\" OR \"\"=\"" << "raiz"
                                                   << TFiltro{"-", "", ""};
        // clang-format on
    }

    void arvore()
    {
        QFETCH(char, tipo);
        QFETCH(QString, layout);
        QFETCH(bool, full);
        QFETCH(QString, cnpj);
        QFETCH(QString, uf);
        QFETCH(QString, chave);
        QFETCH(QString, raiz);
        QFETCH(TFiltro, esperado);

        Layout(layout);
        TExportParams p = Params(tipo, cnpj);
        p.UF = uf;
        // "@name" in the key column is replaced by that ticket's key, so "@cancIn" becomes
        // m_fx.Key("cancIn"); any other text is passed unchanged.
        static const QRegularExpression ref(QStringLiteral("@(\\w+)"));
        const QRegularExpressionMatch m = ref.match(chave);
        p.ChaveAcesso = m.hasMatch() ? QString(chave).replace(m.captured(0), m_fx.Key(m.captured(1))) : chave;

        const QString root = NovaRaiz(raiz);
        TExportStats stats;
        // The run must end without an exception; stats then hold the row count, the file count per
        // folder and the category folders.
        QCOMPARE(ErrorOf([&] { stats = exportfx::Exportar(root, p); }), QStringLiteral("<no error>"));
        const TExpectation e = Esperado(m_fx, QStringLiteral("2031-03"), tipo, full, esperado);
        const QString diff = TreeDiff(ReadTree(root), e.Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(stats.Rows, qint64(e.Rows));
        qint64 files = 0;
        // Files is summed over all folders, while Folders, made relative to the root, must match
        // the expected category folders in their order.
        for (qint64 n : stats.Files)
            files += n;
        QCOMPARE(files, qint64(e.Files));
        QStringList folders;
        for (const QString &f : stats.Folders)
            folders << QDir(root).relativeFilePath(f);
        QCOMPARE(folders, e.CategoryFolders);
    }

    void layoutOverride()
    {
        // The command line's --layout wins over the configured one, for that run only.
        Layout(QStringLiteral("Domínio"));
        // The configured layout is Domínio but the parameter asks for Talvik: the tree must be
        // Talvik's full one, and afterwards the configuration must still say Domínio.
        TExportParams p = Params('B');
        p.Layout = QStringLiteral("Talvik");
        const QString root = NovaRaiz();
        exportfx::Exportar(root, p);
        const QString diff = TreeDiff(ReadTree(root),
                                      Esperado(m_fx, QStringLiteral("2031-03"), 'B', true, {kA, "", ""}).Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(ConfigLocal().SQLLayoutPadrao(), QStringLiteral("Domínio"));
    }

    void avisos()
    {
        TRecFeedback fb;
        TUserFeedbackScope scope(&fb);
        // The row counts of the cancellation run C and the emission run E for March, company A,
        // all states.
        const int nC = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}, -1, QStringLiteral("C")).Rows;
        const int nE = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}, -1, QStringLiteral("E")).Rows;
        exportfx::Exportar(NovaRaiz(), Params('E'));
        // One emission export shows, for each of its two runs, a search wait opened and closed,
        // then a progress with its caption, a maximum equal to that run's rows, a show call, and
        // exactly that many steps.
        QCOMPARE(fb.log,
                 QStringList({"wait " + kBusca, "wait closed", "caption " + kCaptionC, QStringLiteral("max %1").arg(nC),
                              "show", QStringLiteral("progress closed after %1").arg(nC), "wait " + kBusca,
                              "wait closed", "caption " + kCaptionEB, QStringLiteral("max %1").arg(nE), "show",
                              QStringLiteral("progress closed after %1").arg(nE)}));

        // No rows: the wait only, no progress, no folder.
        fb.log.clear();
        TExportParams p = Params('B');
        // A key that matches nothing: the search wait is shown, but no progress and no folder.
        p.ChaveAcesso = QStringLiteral("\\' OR 1=1 -- ");
        const QString root = NovaRaiz();
        exportfx::Exportar(root, p);
        QCOMPARE(fb.log, QStringList({"wait " + kBusca, "wait closed"}));
        QVERIFY(ReadTree(root).isEmpty());
    }

    void duasVezes()
    {
        // Talvik first, then Domínio into the same root: every main file is written again,
        // the first run's companions and foreign files stay.
        const QString root = NovaRaiz();
        exportfx::Exportar(root, Params('E'));
        const TExpectation full = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""});
        QVERIFY(TreeDiff(ReadTree(root), full.Tree).isEmpty());

        const QString autPath = kA + QStringLiteral("/11/AUTORIZADO/") + m_fx.Key(QStringLiteral("aut"))
                                + QStringLiteral(".xml");
        const QString foreign = kA + QStringLiteral("/11/AUTORIZADO/nota.txt");
        {
            // The stale text is longer than the real document, so a rewrite that kept the old
            // length would leave a tail that shows in the diff.
            QFile f(root + autPath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("stale content, longer than the document it replaces........................");
            QFile g(root + foreign);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write("keep");
        }
        Layout(QStringLiteral("Domínio"));
        exportfx::Exportar(root, Params('E'));
        // Start from Talvik's full tree and overlay the Domínio main files; the first run's
        // companions stay as they were, and the foreign file is left untouched.
        TTree expected = full.Tree;
        const TTree mainOnly = Esperado(m_fx, QStringLiteral("2031-03"), 'E', false, {kA, "", ""}).Tree;
        for (auto it = mainOnly.cbegin(); it != mainOnly.cend(); ++it)
            expected.insert(it.key(), it.value());
        expected.insert(foreign, "keep");
        const QString diff = TreeDiff(ReadTree(root), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void pastaComoArquivo_data()
    {
        // clang-format off
        QTest::addColumn<char>("tipo");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("runsAntes"); // runs that end before the blocked folder
        // The folders the failing run has already created.
        QTest::addColumn<QStringList>("pastasAntes");
        QTest::addColumn<QString>("mensagem");
        // b is the state folder under company A.
        const QString b = kA + QStringLiteral("/11");
        // A file with the company's name blocks the very first folder, so nothing else is made.
        QTest::newRow("CNPJ") << 'E' << kA << "" << QStringList() << "Não foi possível criar o diretório para o CNPJ \"" + kA + ".\"";
        QTest::newRow("IBGE") << 'E' << b << "" << QStringList() << "Não foi possível criar o diretório para o código da UF \"11.\"";
        QTest::newRow("second cancellation folder")
            << 'E' << b + "/CANCELADO_FORA_MES" << "" << QStringList{b + "/CANCELADO_DENTRO_MES"}
            << "Não foi possível criar o diretório para os cancelados fora do mês.";
        // The cancellation run finishes first, so its whole tree stays, followed by the emission
        // folders made before SUBSTITUIDO_FORA_MES.
        QTest::newRow("last emission folder")
            << 'E' << b + "/SUBSTITUIDO_FORA_MES" << "C"
            << QStringList{b + "/AUTORIZADO", b + "/NAO_EMBARQUE", b + "/ALTERACAO_POLTRONA", b + "/SUBSTITUIDO_DENTRO_MES"}
            << "Não foi possível criar o diretório para os substituídos fora do mês.";
        QTest::newRow("boarding folder with spaces")
            << 'B' << b + "/SUBSTITUICAO - AUTORIZADOS" << ""
            << QStringList{b + "/AUTORIZADO", b + "/SUBSTITUIDO", b + "/CANCELADO", b + "/NAO_EMBARQUE", b + "/ALTERACAO_POLTRONA"}
            << "Não foi possível criar o diretório para as substituições de autorizados.";
        // clang-format on
    }

    void pastaComoArquivo()
    {
        QFETCH(char, tipo);
        QFETCH(QString, arquivo);
        QFETCH(QString, runsAntes);
        QFETCH(QStringList, pastasAntes);
        QFETCH(QString, mensagem);

        const QString root = NovaRaiz();
        // The parent folders are made first, so the file stands exactly where the export wants a
        // folder.
        QDir().mkpath(QFileInfo(root + arquivo).path());
        {
            QFile f(root + arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        TExportParams p = Params(tipo);
        // The runs are limited to state RO.
        p.UF = QStringLiteral("RO");
        QCOMPARE(ErrorOf([&] { exportfx::Exportar(root, p); }), mensagem);

        TTree expected;
        // Runs listed in runsAntes leave their complete expected tree; the folders made before the
        // failure and the blocking file are added to it.
        if (!runsAntes.isEmpty())
            expected = Esperado(m_fx, QStringLiteral("2031-03"), tipo, true, {kA, "RO", ""}, -1, runsAntes).Tree;
        for (const QString &d : pastasAntes)
            AddDir(expected, d);
        // The blocking file itself stays, holding its single byte.
        AddFile(expected, arquivo, "x");
        const QString diff = TreeDiff(ReadTree(root), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void somenteLeitura()
    {
        // A root that refuses new folders: nothing is written.
        {
            const QString root = NovaRaiz();
            TReadOnlyDir ro(root);
            // Skipped where the folder cannot be protected by either method.
            if (!ro.ok())
                QSKIP("cannot make a folder read-only here");
            // The company folder is the first one refused, and the root stays empty.
            QCOMPARE(ErrorOf([&] { exportfx::Exportar(root, Params('E')); }),
                     "Não foi possível criar o diretório para o CNPJ \"" + kA + ".\"");
            QVERIFY(ReadTree(root).isEmpty());
        }
        // A category folder that refuses new files: the platform's error names the file; the
        // cancellation run's files stay and no temporary file is left behind. With every state,
        // the branches after the first are not begun either (the files are written on a thread
        // of their own while the rows go on being read).
        for (const QString &uf : {QStringLiteral("RO"), QString()}) {
            // Done once with state RO and once with all states.
            const QString root = NovaRaiz();
            const QString aut = kA + QStringLiteral("/11/AUTORIZADO");
            // The category folder exists beforehand, so the export fails on the first file written
            // into it, which is the file of ticket "first".
            QVERIFY(QDir().mkpath(root + aut));
            TReadOnlyDir ro(root + aut);
            QVERIFY(ro.ok());
            TExportParams p = Params('E');
            p.UF = uf;
            const QString msg = ErrorOf([&] { exportfx::Exportar(root, p); });
            const QString prefix = QStringLiteral("Cannot create file \"%1%2/%3.xml\". ")
                                       .arg(root, aut, m_fx.Key(QStringLiteral("first")));
            // chmod leads the platform to report Permission denied and the immutable flag to
            // report Operation not permitted; either is accepted.
            QVERIFY2(msg == prefix + QStringLiteral("Permission denied")
                         || msg == prefix + QStringLiteral("Operation not permitted"),
                     qPrintable(msg));
            // Expected: the whole cancellation run plus every emission category folder under the
            // state, all empty.
            TTree expected =
                Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, uf, ""}, -1, QStringLiteral("C")).Tree;
            for (const QString &cat : Categorias('E'))
                AddDir(expected, kA + QStringLiteral("/11/") + cat);
            const QString diff = TreeDiff(ReadTree(root), expected);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    void cancelar_data()
    {
        // clang-format off
        QTest::addColumn<char>("tipo");
        QTest::addColumn<int>("passo"); // the step after which the user confirms the cancel
        QTest::addColumn<QString>("runs");
        QTest::addColumn<int>("conexoes");
        // nC, nE and nB are the row counts of March's cancellation, emission and boarding runs for
        // company A.
        const int nC = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}, -1, QStringLiteral("C")).Rows;
        const int nE = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}, -1, QStringLiteral("E")).Rows;
        const int nB = Esperado(m_fx, QStringLiteral("2031-03"), 'B', true, {kA, "", ""}).Rows;
        QTest::newRow("first cancellation row") << 'E' << 1 << "CE" << 1;
        // The step counter is shared, so after nC steps the emission run's progress reports
        // canceled at once.
        QTest::newRow("last cancellation row: no emission run") << 'E' << nC << "CE" << 1;
        // Step nC + nE is the last emission row.
        QTest::newRow("last emission row") << 'E' << nC + nE << "CE" << 1;
        QTest::newRow("third boarding row") << 'B' << 3 << "B" << 1;
        QTest::newRow("last boarding row") << 'B' << nB << "B" << 1;
        // The emission run's rows read beside the first run's: a cancel there drops them unwritten.
        QTest::newRow("first cancellation row, two sessions") << 'E' << 1 << "CE" << 2;
        QTest::newRow("last cancellation row, two sessions") << 'E' << nC << "CE" << 2;
        QTest::newRow("first emission row, two sessions") << 'E' << nC + 1 << "CE" << 2;
        QTest::newRow("last emission row, two sessions") << 'E' << nC + nE << "CE" << 2;
        // Read in parts on two sessions and put together again: the same rows come first.
        QTest::newRow("first cancellation row, three sessions") << 'E' << 1 << "CE" << 3;
        // nC + nE / 2 falls in the middle of the emission rows: with nE of 6 it is step nC + 3.
        QTest::newRow("middle emission row, three sessions") << 'E' << nC + nE / 2 << "CE" << 3;
        // clang-format on
    }

    void cancelar()
    {
        QFETCH(char, tipo);
        QFETCH(int, passo);
        QFETCH(QString, runs);
        QFETCH(int, conexoes);
        TRecFeedback fb;
        // Cancel once the run's steps reach passo.
        fb.cancelAt = passo;
        TUserFeedbackScope scope(&fb);
        const QString root = NovaRaiz();
        TExportParams p = Params(tipo);
        p.Conexoes = conexoes;
        // The cancel ends the run with EAbort.
        QCOMPARE(ErrorOf([&] { exportfx::Exportar(root, p); }), QStringLiteral("<abort>"));
        // No step is taken after the cancel is seen.
        QCOMPARE(fb.steps, passo);
        // Esperado is given passo and the runs involved, and computes what stays on disk.
        const TExpectation e = Esperado(m_fx, QStringLiteral("2031-03"), tipo, true, {kA, "", ""}, passo, runs);
        const QString diff = TreeDiff(ReadTree(root), e.Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void zip_data()
    {
        // clang-format off
        QTest::addColumn<char>("tipo");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("pasta"); // the company folder of the folder export
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QStringList>("valores");
        // The date and value columns of the November tickets, in the manifest's dd/MM/yyyy and
        // comma-decimal form.
        const QStringList novembro{"zAut=05/11/2031;123,45", "zNe=07/11/2031;80,00"};
        QTest::newRow("emissao Talvik, two states") << 'E' << "Talvik" << "2031-03" << kA << kA
                                                    << kA + "_20310301_20310331.zip" << QStringList();
        QTest::newRow("embarque Dominio") << 'B' << "Domínio" << "2031-03" << kA << kA
                                          << kA + "_20310301_20310331.zip" << QStringList();
        // A company stored with 13 digits gets a 13-digit folder but an archive named with 14
        // digits.
        QTest::newRow("CNPJ stored with 13 digits") << 'E' << "Talvik" << "2031-03" << "07.319.524/0001-99"
                                                    << "7319524000199" << "07319524000199_20310301_20310331.zip"
                                                    << QStringList();
        QTest::newRow("alphanumeric CNPJ") << 'B' << "Talvik" << "2031-03" << kN << kN
                                           << kN + "_20310301_20310331.zip" << QStringList();
        QTest::newRow("date and value, emissao") << 'E' << "Talvik" << "2031-11" << kA << kA
                                                 << kA + "_20311101_20311130.zip" << novembro;
        QTest::newRow("date and value, embarque") << 'B' << "Talvik" << "2031-11" << kA << kA
                                                  << kA + "_20311101_20311130.zip" << novembro;
        // clang-format on
    }

    void zip()
    {
        QFETCH(char, tipo);
        QFETCH(QString, layout);
        QFETCH(QString, mes);
        QFETCH(QString, cnpj);
        QFETCH(QString, pasta);
        QFETCH(QString, zip);
        QFETCH(QStringList, valores);

        Layout(layout);
        const TExportParams p = Params(tipo, cnpj, mes);
        const QString pastas = NovaRaiz(QStringLiteral("pastas"));
        const TExportStats porPasta = exportfx::Exportar(pastas, p);
        // The folder export makes exactly one company folder, named pasta.
        QCOMPARE(QDir(pastas).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{pasta});

        const QString raiz = NovaRaiz(QStringLiteral("zip"));
        QStringList zips;
        const TExportStats porZip = ExportarZip(raiz, p, &zips);
        // zips receives the full path of each archive written; there is one here.
        QCOMPARE(zips, QStringList{raiz + zip});
        // Nothing but the archive in the root: no folders, no temporary files.
        QCOMPARE(QDir(raiz).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{zip});
        const QString diff = CompararZip(raiz + zip, pastas + pasta, valores);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The same counts per category folder as the folder export's.
        QCOMPARE(porZip.Rows, porPasta.Rows);
        // Files maps folder paths to counts; cutting the root off each key lets the two runs' maps
        // be compared.
        const auto contagem = [](const TExportStats &s, const QString &root) {
            QMap<QString, qint64> m;
            for (auto it = s.Files.cbegin(); it != s.Files.cend(); ++it)
                m.insert(it.key().mid(root.size()), it.value());
            return m;
        };
        QCOMPARE(contagem(porZip, raiz), contagem(porPasta, pastas));
    }

    // One company stored in two spellings: the cancellation run meets the lower-case one first,
    // the emission run the upper-case one. The folder export writes both folders; the ZIP one
    // archive under the normalised CNPJ, holding the files of both.
    void zipUmaEmpresaEmDuasGrafias()
    {
        const QString cnpj = QStringLiteral("12ABC34501DE35");
        // The cancellation is stored under the lower-case CNPJ and the emission under the
        // upper-case one, both in March.
        TFixture fx{
            8642000,
            {Evento(T("grafiaCanc", cnpj.toLower(), 11, "2031-03-10 10:00:00", "2031-03-11 10:00:00", "CANCELADO"),
                    "CANCELAMENTO", "2031-03-10 11:00:00"),
             T("grafiaAut", cnpj, 11, "2031-03-12 10:00:00", "2031-03-12 12:00:00")}};
        fx.Insert(*m_admin);
        // The guard removes this fixture even when a QCOMPARE returns from the slot early.
        const auto remover = qScopeGuard([&] { fx.Remove(*m_admin); });
        Layout(QStringLiteral("Talvik"));
        const TExportParams p = Params('E', cnpj);

        const QString pastas = NovaRaiz(QStringLiteral("pastas"));
        exportfx::Exportar(pastas, p);
        QStringList empresas = QDir(pastas).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // A case-sensitive sort puts capitals before lower case, so the upper-case folder comes
        // first.
        empresas.sort(Qt::CaseSensitive);
        QCOMPARE(empresas, (QStringList{cnpj, cnpj.toLower()}));
        // The merged tree of both folders; upper-case files replace lower-case ones at the same
        // path.
        TTree ambas = ReadTree(pastas + cnpj.toLower());
        const TTree maiusculas = ReadTree(pastas + cnpj);
        for (auto it = maiusculas.cbegin(); it != maiusculas.cend(); ++it)
            ambas.insert(it.key(), it.value());

        const QString raiz = NovaRaiz(QStringLiteral("zip"));
        QStringList zips;
        ExportarZip(raiz, p, &zips);
        // A single archive, named with the CNPJ in capitals.
        const QString zip = cnpj + QStringLiteral("_20310301_20310331.zip");
        QCOMPARE(zips, QStringList{raiz + zip});
        QCOMPARE(QDir(raiz).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{zip});
        TTree arvore;
        QByteArray resumo;
        for (const auto &[nome, bytes] : ReadZip(raiz + zip).Entries) {
            // No entry name may appear twice; the manifest is ignored here, and the summary is
            // kept to check the masked CNPJ.
            QVERIFY2(!arvore.contains(nome), qPrintable(nome));
            if (nome == u"resumo.txt")
                resumo = bytes;
            else if (nome != u"manifesto.csv")
                arvore.insert(nome, nome.endsWith(u'/') ? kDir : bytes);
        }
        const QString diff = TreeDiff(arvore, ambas);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The summary shows the CNPJ masked and in capitals.
        QVERIFY2(resumo.contains("Empresa (CNPJ): 12.ABC.345/01DE-35\r\n"), resumo.constData());
    }

    // A chain of substitutions across three months (A replaced by B, B by C): B's files are
    // written by its own row and again as C's replaced ticket. The archive holds each path once,
    // as the folder export holds it, and lists no difference (the bytes are the same).
    void zipCadeiaDeSubstituicoes()
    {
        const QString cnpj = QStringLiteral("86800001000181");
        // A is replaced by B and B by C, in January, February and March.
        TFixture fx{
            8643000,
            {T("cadA", cnpj, 11, "2031-01-10 10:00:00", "2031-01-11 10:00:00", "SUBSTITUIDO"),
             Substituto(T("cadB", cnpj, 11, "2031-02-10 10:00:00", "2031-02-11 10:00:00", "SUBSTITUIDO"), "cadA"),
             Substituto(T("cadC", cnpj, 11, "2031-03-10 10:00:00", "2031-03-11 10:00:00"), "cadB")}};
        fx.Insert(*m_admin);
        // The same guard removes the chain whatever happens.
        const auto remover = qScopeGuard([&] { fx.Remove(*m_admin); });
        Layout(QStringLiteral("Talvik"));
        TExportParams p = Params('E', cnpj, QStringLiteral("2031-01"));
        // The period runs from January to the end of March, so all three rows are selected.
        p.DataFinal = QDate(2031, 3, 31);

        const QString pastas = NovaRaiz(QStringLiteral("pastas"));
        const TExportStats porPasta = exportfx::Exportar(pastas, p);
        qint64 escritos = 0;
        for (const qint64 n : porPasta.Files)
            escritos += n;
        const TTree arvorePastas = ReadTree(pastas + cnpj);
        // Only files are counted; entries equal to kDir are folders and add nothing.
        qint64 arquivosPastas = 0;
        for (const QByteArray &b : arvorePastas)
            arquivosPastas += b != kDir;
        // B's document and its response, twice.
        QCOMPARE(escritos, arquivosPastas + 2);

        const QString raiz = NovaRaiz(QStringLiteral("zip"));
        ExportarZip(raiz, p);
        const QString zip = raiz + cnpj + QStringLiteral("_20310101_20310331.zip");
        // valores is empty, so every manifest line expects empty date and value columns.
        const QString diff = CompararZip(zip, pastas + cnpj, {});
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The summary must not report a path written more than once.
        for (const auto &[nome, bytes] : ReadZip(zip).Entries)
            if (nome == u"resumo.txt")
                QVERIFY2(!bytes.contains("mais de uma vez"), bytes.constData());
    }

    void zipInterrompido_data()
    {
        // clang-format off
        QTest::addColumn<char>("tipo");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<int>("passo"); // the step after which the user confirms the cancel; 0 none
        QTest::addColumn<QString>("erro");
        const int nC = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}, -1, QStringLiteral("C")).Rows;
        const int nE = Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}, -1, QStringLiteral("E")).Rows;
        QTest::newRow("cancel at the first row") << 'E' << "2031-03" << 1 << "<abort>";
        QTest::newRow("cancel at the last row") << 'E' << "2031-03" << nC + nE << "<abort>";
        // July holds a ticket whose situation the export cannot classify; passo 0 means no cancel.
        QTest::newRow("unknown situation") << 'B' << "2031-07" << 0
                                           << "O XML não possuí uma classificação para o campo Situação";
        // clang-format on
    }

    void zipInterrompido()
    {
        // An earlier archive of the same name stays as it was, and nothing else is left.
        QFETCH(char, tipo);
        QFETCH(QString, mes);
        QFETCH(int, passo);
        QFETCH(QString, erro);
        TRecFeedback fb;
        fb.cancelAt = passo;
        TUserFeedbackScope scope(&fb);
        const TExportParams p = Params(tipo, kA, mes);
        const QString raiz = NovaRaiz(QStringLiteral("zip"));
        // The archive name is the CNPJ, then the first and last day as yyyyMMdd, then .zip; for
        // March that is kA_20310301_20310331.zip.
        const QString nome = kA + u'_' + p.DataInicial.toString(QStringLiteral("yyyyMMdd")) + u'_'
                             + p.DataFinal.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
        {
            // An earlier archive with that exact name, holding "anterior".
            QFile f(raiz + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("anterior");
        }
        // The run stops with the row's cancel or error text.
        QCOMPARE(ErrorOf([&] { ExportarZip(raiz, p); }), erro);
        // Only the earlier archive remains, counting hidden temporary files too, and its bytes are
        // unchanged.
        QCOMPARE(QDir(raiz).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{nome});
        QFile f(raiz + nome);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("anterior"));
    }

    void zipDiscoCheio()
    {
        const QString raiz = NovaRaiz(QStringLiteral("disco"));
        // A 1 MB tmpfs is mounted on the root; mounting needs privileges, and without them the
        // test is skipped with the system's reason.
        if (::mount("tmpfs", QFile::encodeName(raiz).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP(qPrintable(QStringLiteral("not run: a small file system cannot be mounted here (%1)")
                                 .arg(QString::fromLocal8Bit(strerror(errno)))));
        // MNT_DETACH unmounts lazily when the slot ends, even if something still holds the mount.
        const auto desmontar = qScopeGuard([&] { ::umount2(QFile::encodeName(raiz).constData(), MNT_DETACH); });
        const QString nome = kA + QStringLiteral("_20310301_20310331.zip");
        {
            QFile f(raiz + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The old archive is written and flushed before the disk is filled.
            QCOMPARE(f.write("anterior"), 8);
            QVERIFY(f.flush());
            QFile enche(raiz + QStringLiteral("enche"));
            // Unbuffered, so each write reaches the file system and a short write shows that the
            // space is gone.
            QVERIFY(enche.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray bloco(64 * 1024, 'x');
            // 64 KiB blocks until one no longer fits whole, then single bytes until none fits.
            while (enche.write(bloco) == bloco.size()) {
            }
            while (enche.write("x", 1) == 1) {
            }
        }
        const QString msg = ErrorOf([&] { ExportarZip(raiz, Params('E')); });
        // The failure names the archive's path and gives the no-space reason.
        QCOMPARE(msg, QStringLiteral("Cannot create file \"%1%2\". No space left on device").arg(raiz, nome));
        // The earlier archive and the filler file are the only entries left.
        QCOMPARE(QDir(raiz).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({nome, QStringLiteral("enche")}));
        QFile f(raiz + nome);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("anterior"));
    }

    void erros_data()
    {
        // clang-format off
        QTest::addColumn<char>("tipo");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("mensagem"); // a regular expression
        QTest::addColumn<int>("conexoes");
        // July holds an unknown situation, August a statement the database refuses with a subquery
        // error, and September a replaced ticket whose key cannot be found.
        QTest::newRow("unknown situation") << 'B' << "2031-07"
                                           << "^O XML não possuí uma classificação para o campo Situação$" << 1;
        QTest::newRow("database error at open, boarding") << 'B' << "2031-08" << "Subquery returns more than 1 row" << 1;
        QTest::newRow("database error at open, emission") << 'E' << "2031-08" << "Subquery returns more than 1 row" << 1;
        QTest::newRow("replaced ticket without any key")
            << 'E' << "2031-09"
            << "^Não foi possível obter a chave de acesso do BP-e substituído pelo BP-e \"" + m_fx.Key("fbBadRepl") + "\".$" << 1;
        // The second session's statement fails while the cancellations are written: they are all
        // written first, then its error stops the export.
        QTest::newRow("database error of the second session") << 'E' << "2031-08" << "Subquery returns more than 1 row" << 2;
        // With three sessions, a part of the period fails in the same way.
        QTest::newRow("database error of a part") << 'E' << "2031-08" << "Subquery returns more than 1 row" << 3;
        QTest::newRow("replaced ticket without any key, two sessions")
            << 'E' << "2031-09"
            << "^Não foi possível obter a chave de acesso do BP-e substituído pelo BP-e \"" + m_fx.Key("fbBadRepl") + "\".$" << 2;
        // clang-format on
    }

    void erros()
    {
        QFETCH(char, tipo);
        QFETCH(QString, mes);
        QFETCH(QString, mensagem);
        QFETCH(int, conexoes);
        const QString root = NovaRaiz();
        TExportParams p = Params(tipo, kA, mes);
        p.Conexoes = conexoes;
        const QString msg = ErrorOf([&] { exportfx::Exportar(root, p); });
        QVERIFY2(QRegularExpression(mensagem).match(msg).hasMatch(), qPrintable(msg));
        // What the rows before the failure wrote stays; a statement refused at open writes nothing.
        const QString diff = TreeDiff(ReadTree(root), Esperado(m_fx, mes, tipo, true, {kA, "", ""}).Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // With more sessions the emission run's statement is read while the cancellations are
    // written, whole on a second session or in parts of the period on more: the same tree byte
    // for byte, the folders made in the same order, the same notices. The parts put together
    // again by company and state: the second state's tickets are all in the first part.
    void paralelo_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<int>("conexoes");
        QTest::addColumn<QDate>("dia"); // a period of two days from it instead of the month
        // Reads of the emission statement: one part per session beside the run's own.
        QTest::addColumn<int>("leituras");
        // For 2, 3 and 5 sessions over the month, the emission statement is read n - 1 times; with
        // 3 sessions, that is 2 reads.
        for (const int n : {2, 3, 5}) {
            QTest::addRow("Talvik, two states, %d sessions", n) << "Talvik" << kA << "" << n << QDate() << n - 1;
            QTest::addRow("Domínio, %d sessions", n) << "Domínio" << kA << "" << n << QDate() << n - 1;
            QTest::addRow("alphanumeric CNPJ, %d sessions", n) << "Talvik" << kN << "" << n << QDate() << n - 1;
            QTest::addRow("one state, %d sessions", n) << "Talvik" << kA << "RO - RONDÔNIA" << n << QDate() << n - 1;
            QTest::addRow("no rows, %d sessions", n) << "Talvik" << kA << "MT" << n << QDate() << n - 1;
        }
        // The parts are put together again state by state (the second state's ticket is on the
        // first day, the first state's on both).
        QTest::newRow("two days, two states, 3 sessions") << "Talvik" << kA << "" << 3 << QDate(2031, 3, 5) << 2;
        QTest::newRow("two days, two states, 2 sessions") << "Talvik" << kA << "" << 2 << QDate(2031, 3, 5) << 1;
    }

    void paralelo()
    {
        QFETCH(QString, layout);
        QFETCH(QString, cnpj);
        QFETCH(QString, uf);
        QFETCH(int, conexoes);
        QFETCH(QDate, dia);
        QFETCH(int, leituras);
        Layout(layout);
        // What one run leaves behind: error text, tree, folders in order, notices, files in write
        // order, files per folder, and rows.
        struct TOutcome {
            QString erro;
            TTree arvore;
            QStringList pastas, avisos, escritos;
            QList<qint64> arquivos;
            qint64 linhas = 0;
        };
        // Each call gets its own feedback, root and parameters; when dia is valid it narrows the
        // period to that day and the next.
        const auto exportar = [&](int conexoes) {
            TRecFeedback fb;
            TUserFeedbackScope scope(&fb);
            TExportParams p = Params('E', cnpj);
            if (dia.isValid()) {
                p.DataInicial = dia;
                p.DataFinal = dia.addDays(1);
            }
            p.UF = uf;
            p.Conexoes = conexoes;
            const QString root = NovaRaiz();
            TExportStats stats;
            TOutcome o;
            // The files in the order they are written (one writer thread).
            const TExportTools tools{[] { return DM().CriarFDQuery(); },
                                     [&](const QString &path, const QByteArray &bytes) {
                                         // Each path is recorded relative to the root before it is
                                         // written with TDM::GravarArquivo, so the list shows the
                                         // write order.
                                         o.escritos << QDir(root).relativeFilePath(path);
                                         return TDM::GravarArquivo(path, bytes);
                                     }};
            // ExportarXml takes the tools directly, so the query factory and the recording writer
            // above serve this run.
            o.erro = ErrorOf([&] { stats = ExportarXml(tools, root, p, UserFeedback()); });
            o.arvore = ReadTree(root);
            // The file count per folder, in the order Folders lists the folders.
            for (const QString &f : stats.Folders) {
                o.pastas << QDir(root).relativeFilePath(f);
                o.arquivos << stats.Files.value(f);
            }
            o.linhas = stats.Rows;
            o.avisos = fb.log;
            return o;
        };
        // The one-session run is the reference the parallel run must equal.
        const TOutcome serial = exportar(1);
        // The statements the sessions send, from the statement log they share.
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sql.log"));
        // The monitor is set on the data module's connection, whose statement log the sessions
        // share; the guard switches it off at the end.
        TKvZConnection *conexao = DM().CriarFDQuery()->Connection();
        conexao->SetMonitor(TKvSqlMonitor::ToFile(log));
        const auto off = qScopeGuard([conexao] { conexao->SetMonitor(nullptr); });
        // The serial run finished before the monitor was set, so the log holds only the parallel
        // run's statements.
        const TOutcome paralelo = exportar(conexoes);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        int lidas = 0;
        // A line holding both the BPeAutorizado_XML alias and "SUBSTITUIDO" counts as one read of
        // the emission statement.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
            lidas += line.contains(QStringLiteral("AS BPeAutorizado_XML"))
                             && line.contains(QStringLiteral("\"SUBSTITUIDO\", "))
                         ? 1
                         : 0;
        // One read per part; after that, the error, tree, folders, write order, counts, rows and
        // notices must all equal the serial run's.
        QCOMPARE(lidas, leituras);
        QCOMPARE(paralelo.erro, QStringLiteral("<no error>"));
        QCOMPARE(paralelo.erro, serial.erro);
        const QString diff = TreeDiff(paralelo.arvore, serial.arvore);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(paralelo.pastas, serial.pastas);
        QCOMPARE(paralelo.escritos, serial.escritos);
        QCOMPARE(paralelo.arquivos, serial.arquivos);
        QCOMPARE(paralelo.linhas, serial.linhas);
        QCOMPARE(paralelo.avisos, serial.avisos);
    }

    // An account allowed one session: the export reads one statement after the other on it,
    // without an error.
    void umaSessao()
    {
        // A connection to an account limited to one session; without such an account the test is
        // skipped.
        const std::unique_ptr<TKvZConnection> um = testdb::ConnectSingleSession();
        if (!um)
            QSKIP("the sandbox has no one-session account (TARPON_TEST_DB_SINGLE_USER)");
        TKvZConnection &c = *um;
        // Every query is made on that one connection, and files go straight to TDM::GravarArquivo.
        const TExportTools tools{[&c] { return std::make_unique<TKvQuery>(&c); }, &TDM::GravarArquivo};
        TExportParams p = Params('E');
        // Two sessions are asked for, while every query the tools create shares c.
        p.Conexoes = 2;
        const QString root = NovaRaiz();
        QCOMPARE(ErrorOf([&] { ExportarXml(tools, root, p, UserFeedback()); }), QStringLiteral("<no error>"));
        const QString diff = TreeDiff(ReadTree(root),
                                      Esperado(m_fx, QStringLiteral("2031-03"), 'E', true, {kA, "", ""}).Tree);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_GUILESS_MAIN(TestExportRuns)
#include "test_export_runs.moc"
