// The export started from the window against the sandbox database: the folder question, the
// runs under the wait and progress windows, "Operação concluída", a confirmed cancel that ends
// everything silently and a run error that replaces the final message.
#include "export/ExportWindowDriver.h"

#include "config/ConfigLocal.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvStdCtrls.h"
#include "data/DataModule.h"
#include "export/ExportFixture.h"
#include "export/ZipRead.h"
#include "util/UserFeedback.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The issuing company of the sandbox with cancellations, replacements and no-boardings in
// December 2024, all in Rondônia (IBGE 11). The database keeps its CNPJ as a number, so its
// folder is named with 13 digits.
const QString kCnpj = QStringLiteral("04.826.513/0001-07");
const QString kCnpjPasta = QStringLiteral("4826513000107");
// The sandbox's company whose CNPJ has letters; it issues in Rondônia in December 2024 too.
const QString kCnpjAlfa = QStringLiteral("12ABC34501DE35");

QStringList Subfolders(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void Fill(TFBPeGerarXML *f, int tipo)
{
    f->rgpTipoPeriodo->SetItemIndex(tipo);
    f->edtDataRegistro_Inicial->SetDate(QDate(2024, 12, 1));
    f->edtDataRegistro_Final->SetDate(QDate(2024, 12, 31));
    f->edtCNPJ->setText(kCnpj);
    f->edtChaveAcesso->setFocus(Qt::TabFocusReason);
}

bool AnyNoticeShowing()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()
            && (w->findChild<QWidget *>(QStringLiteral("pbProgress"))
                || w->findChild<QWidget *>(QStringLiteral("lblMsg"))))
            return true;
    return false;
}

} // namespace

class TestExportWindowRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void runEndsWithMessage_data();
    void runEndsWithMessage();
    void cancelEndsSilently();
    void runErrorIsShown();
    void cnpjAlfanumerico();
    void distribuicaoResumo();
    void compactar_data();
    void compactar();

private:
    QTemporaryDir m_tmp;
};

void TestExportWindowRun::initTestCase()
{
    TARPON_NEED_DB(testdb::Env().ok);
    QVERIFY(m_tmp.isValid());
    // The connection comes from an INI file, as in the program.
    const QString ini = m_tmp.filePath(QStringLiteral("Tarpon.ini"));
    exportfx::WriteIni(ini, QStringLiteral("Talvik"));
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    ConfigLocalInit(ini);
}

void TestExportWindowRun::cleanupTestCase()
{
    DMRelease();
    ConfigLocalRelease();
}

void TestExportWindowRun::cleanup()
{
    CloseExportWindows();
}

void TestExportWindowRun::runEndsWithMessage_data()
{
    // clang-format off
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<int>("progressWindows");

    QStringList emissao = {"ALTERACAO_POLTRONA", "AUTORIZADO", "CANCELADO_DENTRO_MES", "CANCELADO_FORA_MES",
                           "NAO_EMBARQUE", "SUBSTITUIDO_DENTRO_MES", "SUBSTITUIDO_FORA_MES"};
    QStringList embarque = {"ALTERACAO_POLTRONA", "AUTORIZADO", "CANCELADO", "NAO_EMBARQUE", "SUBSTITUICAO - AUTORIZADOS",
                            "SUBSTITUIDO"};
    // Emission: the cancellations, then the emission run, each under its own progress window.
    QTest::newRow("data de emissão") << 0 << true << emissao << 2;
    QTest::newRow("data de embarque, pasta nova") << 1 << false << embarque << 1;
    // clang-format on
}

void TestExportWindowRun::runEndsWithMessage()
{
    QFETCH(int, tipo);
    QFETCH(bool, folderExists);
    QFETCH(QStringList, categories);
    QFETCH(int, progressWindows);

    QTemporaryDir dir;
    const QString root = folderExists ? dir.path() : dir.filePath(QStringLiteral("nova/saida"));
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Fill(f, tipo);
    TUserFeedback *before = &UserFeedback();

    TModalDriver driver;
    driver.folder = root;
    PressGerar(f);

    QStringList expected;
    if (!folderExists)
        expected << QStringLiteral("A pasta não existe. Criar agora?\n\n") + root;
    expected << QStringLiteral("Operação concluída");
    QCOMPARE(driver.BoxTexts(), expected);
    QCOMPARE(driver.folderDialogs.size(), 1);
    QVERIFY(driver.waitTexts.contains(QStringLiteral("Aguarde enquanto o sistema busca os dados...")));
    QCOMPARE(driver.progressCaptions.size(), progressWindows);
    QVERIFY(!AnyNoticeShowing());
    QCOMPARE(&UserFeedback(), before);

    // The folder tree of the company and state, with its category folders.
    const QString estado = root + u'/' + kCnpjPasta + QStringLiteral("/11");
    QCOMPARE(Subfolders(root), QStringList{kCnpjPasta});
    QCOMPARE(Subfolders(estado), categories);
    QVERIFY(!QDir(estado + QStringLiteral("/AUTORIZADO")).isEmpty());

    // What the window wrote is exactly what the core writes for the same parameters.
    QTemporaryDir direct;
    TExportParams p;
    p.TipoPeriodo = tipo == 0 ? TTipoPeriodo::Emissao : TTipoPeriodo::Embarque;
    p.DataInicial = QDate(2024, 12, 1);
    p.DataFinal = QDate(2024, 12, 31);
    p.CNPJ = kCnpj;
    exportfx::Exportar(direct.path() + u'/', p);
    const exportfx::TTree mine = exportfx::ReadTree(root);
    QVERIFY(mine.size() > categories.size() + 2);
    QCOMPARE(mine, exportfx::ReadTree(direct.path()));

    // The window stays open with its values.
    QVERIFY(f->isVisible());
    QCOMPARE(f->edtCNPJ->AsString(), kCnpj);
    QCOMPARE(f->rgpTipoPeriodo->ItemIndex(), tipo);
}

void TestExportWindowRun::cancelEndsSilently()
{
    QTemporaryDir dir;
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Fill(f, 0);

    TModalDriver driver;
    driver.folder = dir.path();
    driver.cancelProgress = true;
    PressGerar(f);

    // Only the confirmation: neither an error nor "Operação concluída".
    QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Deseja cancelar esta operação?")});
    // Cancelled in the cancellations run: the emission run never started.
    QCOMPARE(driver.progressCaptions.size(), 1);
    QVERIFY(!AnyNoticeShowing());
    const QString estado = dir.path() + u'/' + kCnpjPasta + QStringLiteral("/11");
    QCOMPARE(Subfolders(estado), QStringList({"CANCELADO_DENTRO_MES", "CANCELADO_FORA_MES"}));
    // The row being written when the cancel came was finished; nothing after it.
    const QStringList paths = exportfx::ReadTree(dir.path()).keys();
    QVERIFY(
        std::any_of(paths.cbegin(), paths.cend(), [](const QString &p) { return p.endsWith(QLatin1String(".xml")); }));
    QVERIFY(f->isVisible());
}

void TestExportWindowRun::runErrorIsShown()
{
    QTemporaryDir dir;
    // A file where the company's folder should go.
    QFile blocker(dir.filePath(kCnpjPasta));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Fill(f, 0);
    TUserFeedback *before = &UserFeedback();

    TModalDriver driver;
    driver.folder = dir.path();
    PressGerar(f);

    QCOMPARE(driver.BoxTexts(),
             QStringList{QStringLiteral("Não foi possível criar o diretório para o CNPJ \"4826513000107.\"")});
    QCOMPARE(driver.boxes.at(0).title, QStringLiteral("Tarpon"));
    // The error stopped the cancellations run; the emission run did not start.
    QCOMPARE(driver.progressCaptions.size(), 1);
    QVERIFY(!AnyNoticeShowing());
    QCOMPARE(&UserFeedback(), before);
    QVERIFY(f->isVisible());
}

// The CNPJ typed in lower case: masked in capitals on leaving the field, and its folder and the
// files' keys carry the letters, as the core writes them.
void TestExportWindowRun::cnpjAlfanumerico()
{
    QTemporaryDir dir;
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Fill(f, 0);
    f->edtCNPJ->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f->edtCNPJ, QStringLiteral("12abc34501de35"));
    QTest::keyClick(f->edtCNPJ, Qt::Key_Tab);
    QCOMPARE(f->edtCNPJ->AsString(), QStringLiteral("12.ABC.345/01DE-35"));

    TModalDriver driver;
    driver.folder = dir.path();
    PressGerar(f);
    QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Operação concluída")});
    QCOMPARE(Subfolders(dir.path()), QStringList{kCnpjAlfa});
    const exportfx::TTree mine = exportfx::ReadTree(dir.path());
    int files = 0;
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        if (it.value() == exportfx::kDir)
            continue;
        ++files;
        QCOMPARE(QFileInfo(it.key()).fileName().mid(6, 14), kCnpjAlfa);
    }
    QVERIFY(files >= 5);

    QTemporaryDir direct;
    TExportParams p;
    p.DataInicial = QDate(2024, 12, 1);
    p.DataFinal = QDate(2024, 12, 31);
    p.CNPJ = kCnpjAlfa;
    exportfx::Exportar(direct.path() + u'/', p);
    QCOMPARE(mine, exportfx::ReadTree(direct.path()));
}

// The distribution layout's final message counts what it could not join to a protocol; the
// generated tickets carry real protocols, so most documents are joined.
void TestExportWindowRun::distribuicaoResumo()
{
    ConfigLocal().SetSQLLayoutPadrao(QStringLiteral("Distribuição"));
    const auto restore = qScopeGuard([] { ConfigLocal().SetSQLLayoutPadrao(QStringLiteral("Talvik")); });
    QTemporaryDir dir;
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Fill(f, 0);
    TModalDriver driver;
    driver.folder = dir.path();
    PressGerar(f);
    QCOMPARE(driver.BoxTexts().size(), 1);
    const QString text = driver.BoxTexts().constFirst();
    const QString prefix = QStringLiteral("Operação concluída\n\nSem protocolo: ");
    QVERIFY2(text.startsWith(prefix), qPrintable(text));
    bool ok = false;
    const int semProtocolo = text.mid(prefix.size()).toInt(&ok);
    QVERIFY(ok);

    int juntos = 0, respostas = 0;
    const exportfx::TTree tree = exportfx::ReadTree(dir.path());
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (it.key().endsWith(QLatin1String("_Response.xml")))
            ++respostas;
        else if (it.value().contains("<bpeProc versao=\"1.00\""))
            ++juntos;
    }
    QVERIFY(juntos > 0);
    // Each answer left beside its document or event belongs to one that was not joined.
    QVERIFY2(respostas <= semProtocolo, qPrintable(QStringLiteral("%1 > %2").arg(respostas).arg(semProtocolo)));
}

void TestExportWindowRun::compactar_data()
{
    QTest::addColumn<bool>("cancelar");
    QTest::newRow("complete") << false;
    QTest::newRow("cancelled") << true;
}

// "Compactar por empresa (ZIP)" checked: the root gets the company's archive only, holding what
// the folder export writes under the company's folder; a cancel leaves no archive.
void TestExportWindowRun::compactar()
{
    QFETCH(bool, cancelar);
    QTemporaryDir dir;
    auto *f = new TFBPeGerarXML;
    QVERIFY(ShowActive(f));
    Fill(f, 0);
    QVERIFY(!f->chkCompactar->Checked());
    QTest::mouseClick(f->chkCompactar, Qt::LeftButton);
    QVERIFY(f->chkCompactar->Checked());

    TModalDriver driver;
    driver.folder = dir.path();
    driver.cancelProgress = cancelar;
    PressGerar(f);
    const QStringList naRaiz = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (cancelar) {
        QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Deseja cancelar esta operação?")});
        QCOMPARE(naRaiz, QStringList());
        return;
    }
    QCOMPARE(driver.BoxTexts(), QStringList{QStringLiteral("Operação concluída")});
    const QString zip = QStringLiteral("04826513000107_20241201_20241231.zip");
    QCOMPARE(naRaiz, QStringList{zip});

    QTemporaryDir direct;
    TExportParams p;
    p.DataInicial = QDate(2024, 12, 1);
    p.DataFinal = QDate(2024, 12, 31);
    p.CNPJ = kCnpj;
    exportfx::Exportar(direct.path() + u'/', p);
    const exportfx::TZipRead r = exportfx::ReadZip(dir.filePath(zip));
    QCOMPARE(r.Error, QString());
    QCOMPARE(exportfx::ZipTree(r), exportfx::ReadTree(direct.filePath(kCnpjPasta)));
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TestExportWindowRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_export_window_run.moc"
