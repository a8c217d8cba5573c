// The find dialog and the section search driven through their windows against the sandbox
// database: what the window shows, what a search lists, what confirming hands back, and what
// is remembered in the settings file.
#include "LookupFixture.h"
#include "lookup/KvZFindDlg.h"
#include "lookup/uBusca.h"

#include "common/ModalDriver.h"
#include "config/ConfigLocal.h"
#include "controls/KvComboEdit.h"
#include "controls/KvDBGrid.h"
#include "controls/KvDataSetModel.h"
#include "data/DataModule.h"
#include "db/KvSessionInfo.h"
#include "db/KvZQuery.h"
#include "platform/IniFile.h"
#include "report/uRelDemoBPe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Registers TKvFieldType so that confirmedNumbers_data can use it as a QTest column type.
Q_DECLARE_METATYPE(TKvFieldType)

namespace {

// Runs `act` on the dialog's window once it is up; failures inside are recorded, not thrown.
struct TDrive {
    // The text testdb::ErrorOf returned for the action. The tests expect "<no error>" when the
    // action ran without a failed check or exception.
    QString failure;
    void On(TKvZFindDlg *dlg, std::function<void()> act)
    {
        // OnNextModal hooks the next modal window. On must therefore be called before Execute,
        // which blocks while the window is open.
        OnNextModal([this, dlg, act](QWidget *) {
            failure = testdb::ErrorOf(act);
            // If the action neither confirmed nor closed the window, Cancel closes it, so that
            // Execute returns instead of waiting.
            if (dlg->Form()->isVisible())
                dlg->CancelButton()->click();
        });
    }
};

// Types into the value box and presses Enter there.
void TypeAndEnter(TKvZFindDlg &dlg, const QString &text)
{
    // Enter in the value box runs the search, as the confirming test shows, so this does what a
    // user's search does.
    dlg.ValueEdit()->setFocus();
    dlg.ValueEdit()->setText(text);
    QTest::keyClick(dlg.ValueEdit(), Qt::Key_Return);
}

// Walks every row for its Codigo and then goes back to the kept bookmark. The dialog's current
// row, which OK would confirm, is left where it was.
QStringList Codes(TKvZFindDlg &dlg)
{
    QStringList codes;
    TKvDataSet &ds = dlg.DataSet();
    const qint64 keep = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        codes << ds.FieldByName(QStringLiteral("Codigo")).AsString();
    ds.GotoBookmark(keep);
    return codes;
}

// Where the section search keeps its settings: beside the test program.
QString BuscaFile()
{
    // The path is derived from the test program's own path. init deletes this file so that no test
    // inherits another's remembered choices.
    return KvZFindSettingsPath(QCoreApplication::applicationFilePath());
}

} // namespace

class TestFindDlg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void window();
    void sizeLimits();
    void sectionSearch();
    void remembered_data();
    void remembered();
    void unwritableSettings();
    void searchErrors();
    void confirming();
    void confirmedNumbers_data();
    void confirmedNumbers();
    void single();
    void reportAgency();

private:
    // A dialog over the fixture sections on the test's connection.
    std::unique_ptr<TKvZFindDlg> Sections();

    // Holds Tarpon.ini and the Tarpon.find file that Sections() points its dialogs at. It is
    // removed together with the test object.
    QTemporaryDir m_dir;
    std::unique_ptr<TKvZConnection> m_connection;
};

void TestFindDlg::initTestCase()
{
    // Brazilian settings give the decimal comma in confirmedNumbers' expected texts, such as
    // "7001,50".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const testdb::TDbEnv e = testdb::Env();
    TARPON_NEED_DB(e.adminOk);
    // Insert first removes every row with Id 9000 or above, so rows left by an earlier aborted run
    // cannot collide.
    lookupdb::Insert();
    m_connection = testdb::Connect();
    // The section search runs on the data module's connection, configured as the program is.
    const QString ini = m_dir.filePath(QStringLiteral("Tarpon.ini"));
    // The file carries the sandbox host, database name, port, user and password, which
    // ConfigLocalInit loads before the data module connects.
    testdb::WriteIni(ini, e.host, e.name, e.port, e.user, e.password);
    ConfigLocalInit(ini);
    DM().ConectarBancoDados();
}

void TestFindDlg::init()
{
    // Clears both settings files: the section search's file beside the program and the one that
    // Sections() dialogs use.
    QFile::remove(BuscaFile());
    QFile::remove(m_dir.filePath(QStringLiteral("Tarpon.find")));
    // With no Usuario_Id the settings section has no user suffix. The "per user" row of remembered
    // sets one, and this clears it again.
    Session().DeleteValue(QStringLiteral("Usuario_Id"));
}

void TestFindDlg::cleanupTestCase()
{
    // The test case was skipped before connecting, so there is neither data module state nor
    // fixture rows to undo.
    if (!m_connection)
        return;
    m_connection.reset();
    // The test's own connection and the data module are released first, and then the fixture rows
    // are removed over a fresh connection.
    DMRelease();
    lookupdb::Remove();
    QFile::remove(BuscaFile());
}

std::unique_ptr<TKvZFindDlg> TestFindDlg::Sections()
{
    // The filter keeps codes starting with Z, which are the fixture rows Z001 to Z007.
    auto dlg = std::make_unique<TKvZFindDlg>();
    dlg->SetConnection(m_connection.get());
    dlg->SetTableName(QStringLiteral("Seccionamento"));
    dlg->SetFilter(QStringLiteral("Seccionamento.Codigo LIKE 'Z%'"));
    dlg->SetSettingsFile(m_dir.filePath(QStringLiteral("Tarpon.find")));
    // Id gets no caption and width 0. It is still offered in FieldList (four entries, as window
    // checks), and it is the first field that an unknown remembered field falls back to.
    dlg->AddField(QStringLiteral("Id"), TKvFieldType::ftInteger, QString(), QString(), 0,
                  QStringLiteral("Seccionamento.Id"));
    dlg->AddField(QStringLiteral("Codigo"), TKvFieldType::ftString, QStringLiteral("Código"), QString(), 6,
                  QStringLiteral("Seccionamento.Codigo"));
    dlg->AddField(QStringLiteral("Nome"), TKvFieldType::ftString, QStringLiteral("Nome"), QString(), 30,
                  QStringLiteral("Seccionamento.Nome"));
    dlg->AddField(QStringLiteral("CEEM"), TKvFieldType::ftInteger, QStringLiteral("CEEM"), QString(), 8,
                  QStringLiteral("Seccionamento.CEEM"));
    return dlg;
}

void TestFindDlg::window()
{
    auto dlg = Sections();
    dlg->SetTitle(QStringLiteral("Localizar"));
    TDrive drive;
    drive.On(dlg.get(), [&] {
        QWidget *f = dlg->Form();
        // With the default 500x300 size and 10 px margins, the field list sits at (10,10) and is
        // 130 wide, the comparison list starts at 150 and the value box at 290.
        QCOMPARE_EQ(f->size(), QSize(500, 300));
        QCOMPARE_EQ(f->windowTitle(), QStringLiteral("Localizar"));
        QVERIFY(!(f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE_EQ(dlg->FieldList()->geometry().topLeft(), QPoint(10, 10));
        QCOMPARE_EQ(dlg->FieldList()->width(), 130);
        QCOMPARE_EQ(dlg->CompList()->x(), 150);
        QCOMPARE_EQ(dlg->ValueEdit()->x(), 290);
        const int side = dlg->ValueEdit()->height();
        // The Find button is square, with the value box's height, sits 5 px right of the box and
        // ends 10 px from the right edge.
        QCOMPARE_EQ(dlg->FindButton()->size(), QSize(side, side));
        QCOMPARE_EQ(dlg->FindButton()->x(), dlg->ValueEdit()->geometry().right() + 1 + 5);
        QCOMPARE_EQ(dlg->FindButton()->geometry().right() + 1, 500 - 10);
        // OK and Cancel are 75x25 and 35 px from the bottom. Cancel's x is 415, which leaves 10 px
        // on the right; OK's x is 335, which leaves 5 px between them.
        QCOMPARE_EQ(dlg->OkButton()->geometry(), QRect(500 - 165, 300 - 35, 75, 25));
        QCOMPARE_EQ(dlg->CancelButton()->geometry(), QRect(500 - 85, 300 - 35, 75, 25));
        // The grid is 480 wide (500 less two 10 px margins). It starts 10 px below the field list
        // and stops 10 px above the 35 px button band.
        QCOMPARE_EQ(dlg->Grid()->geometry(), QRect(10, dlg->FieldList()->geometry().bottom() + 11, 480,
                                                   300 - 35 - 10 - dlg->FieldList()->geometry().bottom() - 11));
        QVERIFY(!dlg->CadButton()->isVisible());
        QVERIFY(!dlg->StatusLine()->isVisible());
        // OK stays disabled because nothing has been searched yet.
        QVERIFY(!dlg->OkButton()->isEnabled());
        QCOMPARE_EQ(dlg->FieldList()->toolTip(), QStringLiteral("Escolha o campo"));
        QCOMPARE_EQ(dlg->CompList()->toolTip(), QStringLiteral("Escolha o tipo de pesquisa"));
        QCOMPARE_EQ(dlg->ValueEdit()->toolTip(),
                    QStringLiteral("Digite aqui o conteúdo da pesquisa\re pressione ENTER"));
        QCOMPARE_EQ(dlg->FindButton()->toolTip(), QStringLiteral("Localizar agora"));
        QStringList comps;
        for (int i = 0; i < dlg->CompList()->count(); ++i)
            comps << dlg->CompList()->itemText(i);
        // The comparison indexes used elsewhere follow this order: 0 is Igual a, 1 is Começado
        // com, 2 is Contendo and 3 is Contendo as palavras.
        QCOMPARE_EQ(comps, QStringList({"Igual a", "Começado com", "Contendo", "Contendo as palavras"}));
        // Every field is offered: none is hidden or kept from filtering.
        QCOMPARE_EQ(dlg->FieldList()->count(), 4);

        // Growing keeps the anchors; the status line lifts the bottom line by its height.
        f->resize(700, 420);
        dlg->SetStatus(QStringLiteral("7 seções de teste"));
        QVERIFY(dlg->StatusLine()->isVisible());
        // The status line is 20 high across the whole width. At 700x420 it sits at y 400, and OK
        // moves up from 420-35 to 420-35-20 = 365.
        QCOMPARE_EQ(dlg->StatusLine()->geometry(), QRect(0, 400, 700, 20));
        QCOMPARE_EQ(dlg->OkButton()->pos(), QPoint(700 - 165, 420 - 35 - 20));
        QCOMPARE_EQ(dlg->FindButton()->geometry().right() + 1, 700 - 10);
        // The grid keeps its 10 px gap above the raised button band, so it ends at 420-35-20-10 =
        // 355.
        QCOMPARE_EQ(dlg->Grid()->geometry().bottom() + 1, 420 - 35 - 20 - 10);
        // Index 2 is Nome and 1 is Começado com. The prefix "ZZTESTE" matches all seven fixture
        // rows, so OK becomes enabled.
        dlg->FieldList()->setCurrentIndex(2);
        dlg->CompList()->setCurrentIndex(1);
        TypeAndEnter(*dlg, QStringLiteral("ZZTESTE"));
        QCOMPARE_EQ(Codes(*dlg).size(), 7);
        QVERIFY(dlg->OkButton()->isEnabled());
        GrabTo(f, "finddlg");
    });
    // The driver cancels, so Execute returns false. A failed check inside the action shows up only
    // in drive.failure.
    QVERIFY(!dlg->Execute());
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
}

void TestFindDlg::sizeLimits()
{
    auto dlg = Sections();
    // Widths below 500 and heights below 300 are raised to those minimums, while a larger value
    // such as 640 is kept. The form's maximum is the screen size.
    dlg->SetWidth(300);
    QCOMPARE(dlg->Width(), 500);
    dlg->SetHeight(100);
    QCOMPARE(dlg->Height(), 300);
    dlg->SetWidth(640);
    QCOMPARE(dlg->Width(), 640);
    QCOMPARE(dlg->Form()->minimumSize(), QSize(500, 300));
    QCOMPARE(dlg->Form()->maximumSize(), ScreenRect().size());
}

void TestFindDlg::sectionSearch()
{
    // Cidade is preset so that a later check can show the search leaves it untouched.
    TSeccionamento dados;
    dados.Cidade = QStringLiteral("mantida");
    TDrive drive;
    OnNextModal([&](QWidget *w) {
        drive.failure = testdb::ErrorOf([&] {
            // findChild yields the first combo box, which is the field list, the same widget as
            // combos.at(0).
            auto *fields = w->findChild<QComboBox *>();
            auto combos = w->findChildren<QComboBox *>();
            QCOMPARE_EQ(w->windowTitle(), QStringLiteral("Localizar seccionamento"));
            QCOMPARE_EQ(combos.at(0)->currentText(), QStringLiteral("Nome"));
            QCOMPARE_EQ(combos.at(1)->currentText(), QStringLiteral("Começado com"));
            QStringList offered;
            for (int i = 0; i < fields->count(); ++i)
                offered << fields->itemText(i);
            // The section search offers its own captions. Id is not among them, although the grid
            // keeps it as hidden column 0.
            QCOMPARE_EQ(offered, QStringList({"Código", "Nome", "Tipo", "Localidade", "UF", "País",
                                              "Código CEEM Responsável", "Código CEEM"}));
            auto *value = w->findChild<QLineEdit *>();
            value->setFocus();
            // Começado com on Nome with "ZZTESTE A" matches Z005 "ZZTESTE A_B" and Z006 "ZZTESTE
            // AXB SÃO PAULO", with Z006 in the first row.
            value->setText(QStringLiteral("ZZTESTE A"));
            QTest::keyClick(value, Qt::Key_Return);
            auto *grid = w->findChild<TKvDBGrid *>();
            QCOMPARE_EQ(grid->DisplayText(0, 2), QStringLiteral("ZZTESTE AXB SÃO PAULO"));
            QCOMPARE_EQ(grid->DisplayText(1, 2), QStringLiteral("ZZTESTE A_B"));
            QCOMPARE_EQ(grid->DataModel()->rowCount(), 2);
            QVERIFY(grid->isColumnHidden(0));       // Id
            // Grid column 2 is Nome, since column 0 is the hidden Id and column 1 is Código.
            QCOMPARE_EQ(grid->SelectedColumn(), 2); // on the searched field
            GrabTo(w, "busca-seccionamento");
            // A double click confirms the row.
            const QRect cell = grid->visualRect(grid->DataModel()->index(0, 2));
            // Double-clicking the first row's name cell confirms Z006, so Seccionamento returns
            // true without any button being pressed.
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        });
    });
    QVERIFY(Busca().Seccionamento(dados, false));
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    QCOMPARE(dados.Id, 9006);
    QCOMPARE(dados.Codigo, QStringLiteral("Z006"));
    QCOMPARE(dados.Nome, QStringLiteral("ZZTESTE AXB SÃO PAULO"));
    // Its locality is Porto Velho: the state and country come through the locality's state.
    QCOMPARE(dados.UF, QStringLiteral("RO"));
    QCOMPARE(dados.Pais, QStringLiteral("BRASIL"));
    // Cidade is not among the values the search fills, so the preset value survives.
    QCOMPARE(dados.Cidade, QStringLiteral("mantida"));

    // The next opening remembers; cancelling after choosing "Código" and "Igual a" changes
    // nothing in the caller's record but is remembered too.
    const TSeccionamento before = dados;
    OnNextModal([&](QWidget *w) {
        drive.failure = testdb::ErrorOf([&] {
            auto combos = w->findChildren<QComboBox *>();
            QCOMPARE_EQ(w->findChild<QLineEdit *>()->text(), QStringLiteral("ZZTESTE A"));
            // Index 0 in each list gives Código and Igual a, so the exact value Z005 yields a
            // single row.
            combos.at(0)->setCurrentIndex(0);
            combos.at(1)->setCurrentIndex(0);
            auto *value = w->findChild<QLineEdit *>();
            value->setText(QStringLiteral("Z005"));
            QTest::keyClick(value, Qt::Key_Return);
            QCOMPARE_EQ(w->findChild<TKvDBGrid *>()->DataModel()->rowCount(), 1);
        });
        ClickButton(w, QStringLiteral("Cancelar"));
    });
    // The filter keeps the Z rows. Cancelling returns false and leaves dados as it was after the
    // first search.
    QVERIFY(!Busca().Seccionamento(dados, QStringLiteral("Seccionamento.Codigo LIKE 'Z%'"), false));
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    QCOMPARE(dados.Codigo, before.Codigo);
    QCOMPARE(dados.Nome, before.Nome);
    QCOMPARE(dados.Id, before.Id);
    // Even a cancelled search writes its choices under the Seccionamento section: the field's
    // caption, comparison index 0 and the typed value.
    const TIniFile file(BuscaFile());
    QCOMPARE(file.ReadString(QStringLiteral("Seccionamento"), QStringLiteral("Field")), QStringLiteral("Código"));
    QCOMPARE(file.ReadInteger(QStringLiteral("Seccionamento"), QStringLiteral("Comp"), -1), 0);
    QCOMPARE(file.ReadString(QStringLiteral("Seccionamento"), QStringLiteral("Value")), QStringLiteral("Z005"));

    // A filter, a section without locality, and the empty value listing all of the filter.
    OnNextModal([&](QWidget *w) {
        drive.failure = testdb::ErrorOf([&] {
            auto *value = w->findChild<QLineEdit *>();
            // With the filter Codigo = 'Z002', an empty value lists the whole filter: one row,
            // Z002. Its locality is NULL, so columns 4 to 6 (Localidade, UF, País) come out empty.
            value->setText(QString());
            QTest::keyClick(value, Qt::Key_Return);
            auto *grid = w->findChild<TKvDBGrid *>();
            QCOMPARE_EQ(grid->DataModel()->rowCount(), 1);
            QCOMPARE_EQ(grid->DisplayText(0, 1), QStringLiteral("Z002"));
            QCOMPARE_EQ(grid->DisplayText(0, 4) + grid->DisplayText(0, 5) + grid->DisplayText(0, 6), QString());
        });
        ClickButton(w, QStringLiteral("Cancelar"));
    });
    QVERIFY(
        !Busca().Seccionamento(dados, QStringLiteral("Seccionamento.Codigo = 'Z002'"), QStringLiteral("Outro"), false));
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
}

void TestFindDlg::remembered_data()
{
    // clang-format off
    QTest::addColumn<QString>("user");        // the session's Usuario_Id
    // This value is passed to SetIniSection. Empty keeps the default section, which is named after
    // the table.
    QTest::addColumn<QString>("iniSection");
    QTest::addColumn<QString>("stored");      // section=Field|Comp|Width
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("comp");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("written");     // the section written on close

    QTest::newRow("nothing stored: the defaults") << "" << "" << "" << "Nome" << 1 << 500 << "Seccionamento";
    QTest::newRow("stored") << "" << "" << "Seccionamento=Código|2|640" << "Código" << 2 << 640 << "Seccionamento";
    // Comparison 7 is beyond the four entries, so the list falls back to index 0, not to the
    // default of 1.
    QTest::newRow("comparison out of range") << "" << "" << "Seccionamento=Nome|7|500" << "Nome" << 0 << 500
                                             << "Seccionamento";
    // "Sumiu" names no field, so the first field, Id, is chosen, while the stored comparison 3 is
    // still applied.
    QTest::newRow("unknown field: the first") << "" << "" << "Seccionamento=Sumiu|3|500" << "Id" << 3 << 500
                                              << "Seccionamento";
    // With user 7 the section becomes "Seccionamento:7". The unsuffixed stored section is then
    // ignored and the defaults apply.
    QTest::newRow("per user") << "7" << "" << "Seccionamento=Código|0|500" << "Nome" << 1 << 500 << "Seccionamento:7";
    // The section name set through SetIniSection replaces the table's name both for reading and
    // for writing.
    QTest::newRow("own section") << "" << "Agencias" << "Agencias=CEEM|0|500" << "CEEM" << 0 << 500 << "Agencias";
    // clang-format on
}

void TestFindDlg::remembered()
{
    QFETCH(QString, user);
    QFETCH(QString, iniSection);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(int, comp);
    QFETCH(int, width);
    QFETCH(QString, written);
    // Only the "per user" row sets a user, and init deletes it before the next row runs.
    if (!user.isEmpty())
        Session().SetAsString(QStringLiteral("Usuario_Id"), user);
    auto dlg = Sections();
    dlg->SetIniSection(iniSection);
    dlg->SetDefField(QStringLiteral("Nome"));
    dlg->SetDefComp(TKvZFindComp::fcStartingWith);
    // The stored values are written before Execute, and the checks inside drive.On expect the
    // window to show them.
    TIniFile ini(dlg->SettingsFile());
    if (!stored.isEmpty()) {
        // For example, "Seccionamento=Código|2|640" gives the section "Seccionamento" and v =
        // Código, 2, 640.
        const QString section = stored.section(u'=', 0, 0);
        const QStringList v = stored.section(u'=', 1).split(u'|');
        ini.WriteString(section, QStringLiteral("Field"), v[0]);
        ini.WriteString(section, QStringLiteral("Comp"), v[1]);
        ini.WriteString(section, QStringLiteral("Width"), v[2]);
    }
    TDrive drive;
    drive.On(dlg.get(), [&] {
        QCOMPARE_EQ(dlg->FieldList()->currentText(), field);
        QCOMPARE_EQ(dlg->CompList()->currentIndex(), comp);
        QCOMPARE_EQ(dlg->Width(), width);
        // A value that was typed but never searched is still saved on cancel, as the check below
        // shows.
        dlg->ValueEdit()->setText(QStringLiteral("não buscado"));
    });
    QVERIFY(!dlg->Execute());
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    // Cancelling writes every key.
    QCOMPARE(dlg->SettingsSection(), written);
    // Height and Value are written even though no row stores them.
    QStringList keys = ini.ReadSection(written);
    keys.sort();
    QCOMPARE(keys, QStringList({"Comp", "Field", "Height", "Value", "Width"}));
    QCOMPARE(ini.ReadString(written, QStringLiteral("Value")), QStringLiteral("não buscado"));
    // The written comparison is the one the window showed, for example 0 in the out-of-range row
    // rather than the stored 7.
    QCOMPARE(ini.ReadInteger(written, QStringLiteral("Comp")), comp);
    // Each row removes the file, so the next row starts from only what it stores itself.
    QFile::remove(dlg->SettingsFile());
}

void TestFindDlg::unwritableSettings()
{
    auto dlg = Sections();
    // The folder does not exist. Confirming still works, and the failed write produces neither an
    // error nor a file.
    dlg->SetSettingsFile(m_dir.filePath(QStringLiteral("sem/pasta/Tarpon.find")));
    TDrive drive;
    drive.On(dlg.get(), [&] {
        dlg->FieldList()->setCurrentIndex(2);
        dlg->CompList()->setCurrentIndex(1);
        // Começado com on Nome with "ZZTESTE SAO" matches only Z007, "ZZTESTE SAO JOSE".
        TypeAndEnter(*dlg, QStringLiteral("ZZTESTE SAO"));
        dlg->OkButton()->click();
    });
    QVERIFY(dlg->Execute());
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    // The lowercase "codigo" finds the Codigo field, so field lookup ignores case.
    QCOMPARE(dlg->FieldByName(QStringLiteral("codigo")).AsString(), QStringLiteral("Z007"));
    QVERIFY(!QFile::exists(dlg->SettingsFile()));
}

void TestFindDlg::searchErrors()
{
    auto dlg = Sections();
    // An unknown name throws at once, with the name upper-cased in the message, and no window is
    // needed.
    QCOMPARE(testdb::ErrorOf([&] { dlg->FieldByName(QStringLiteral("Cidade")); }),
             QStringLiteral("Campo não encontrado: 'CIDADE'"));
    // Configuration errors come before the window.
    TKvZFindDlg bare;
    bare.SetConnection(m_connection.get());
    // bare has a connection but no TableName, so Execute throws before any window is shown.
    QCOMPARE(testdb::ErrorOf([&] { bare.Execute(); }), QStringLiteral("Propriedade não configurada: 'TableName'"));
    QVERIFY(!bare.Form()->isVisible());

    TDrive drive;
    QStringList errors;
    drive.On(dlg.get(), [&] {
        dlg->FieldList()->setCurrentIndex(3); // CEEM, an integer
        dlg->CompList()->setCurrentIndex(0);
        // "007004" is read as the integer 7004, which is the CEEM of Z004 (9004 - 2000).
        dlg->ValueEdit()->setText(QStringLiteral("007004"));
        dlg->Search();
        QCOMPARE_EQ(Codes(*dlg), QStringList{"Z004"});
        // "7a" is not an integer, so Search throws before querying and the list still shows Z004.
        dlg->ValueEdit()->setText(QStringLiteral("7a"));
        errors << testdb::ErrorOf([&] { dlg->Search(); });
        QCOMPARE_EQ(Codes(*dlg), QStringList{"Z004"}); // the search did not run
        // A search the server refuses leaves nothing to confirm.
        dlg->SetFilter(QStringLiteral("Seccionamento.Inexistente = 1"));
        dlg->ValueEdit()->setText(QStringLiteral("007004"));
        const QString refused = testdb::ErrorOf([&] { dlg->Search(); });
        QVERIFY2(refused.contains(QStringLiteral("Inexistente")), qPrintable(refused));
        QCOMPARE_EQ(dlg->Grid()->DataModel()->rowCount(), 0);
        QVERIFY(!dlg->OkButton()->isEnabled());
        // With no comparison chosen, Search throws "Comparação inválida". Once the field is
        // cleared as well, the error becomes "Campo inválido", so the field is checked first.
        dlg->CompList()->setCurrentIndex(-1);
        errors << testdb::ErrorOf([&] { dlg->Search(); });
        dlg->FieldList()->setCurrentIndex(-1);
        errors << testdb::ErrorOf([&] { dlg->Search(); });
        // Errors thrown by Search leave the window open.
        QVERIFY(dlg->Form()->isVisible()); // the window stays open
    });
    QVERIFY(!dlg->Execute());
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    QCOMPARE(errors, QStringList({"'7a' is not a valid integer value", "Comparação inválida", "Campo inválido"}));
}

void TestFindDlg::confirming()
{
    auto dlg = Sections();
    // With FindClick the dialog has already searched when the window opens, using the default
    // field and comparison set below.
    dlg->SetFindClick(true);
    dlg->SetCharCase(TKvZFindDlg::TCharCase::ecUpperCase);
    dlg->SetDefField(QStringLiteral("Nome"));
    dlg->SetDefComp(TKvZFindComp::fcContaining);
    QStringList calls;
    // Both handlers run on one click of the Cad button, OnCad first, and the window stays open.
    dlg->OnCad = [&] { calls << QStringLiteral("OnCad"); };
    dlg->OnCadProc = [&] { calls << QStringLiteral("OnCadProc"); };
    int keys = 0;
    // Counts only the key events whose sender is this dialog.
    dlg->OnKeyDown = [&](TKvZFindDlg &sender, QKeyEvent *) { keys += &sender == dlg.get(); };
    TDrive drive;
    drive.On(dlg.get(), [&] {
        {
            // FindClick: the rows are there at once.
            QCOMPARE_EQ(Codes(*dlg).size(), 7);
            QVERIFY(dlg->CadButton()->isVisible());
            // The Cad button sits bottom-left, at x 10, on the same row as OK and Cancel.
            QCOMPARE_EQ(dlg->CadButton()->geometry(), QRect(10, 300 - 35, 75, 25));
            dlg->CadButton()->click();
            QVERIFY(dlg->Form()->isVisible());
            // The handler hears keys at the focus only, and a window has none until it is active.
            QVERIFY(QTest::qWaitForWindowActive(dlg->Form()));
            // Typing goes upper case; Enter searches instead of confirming.
            dlg->ValueEdit()->setFocus();
            QTest::keyClicks(dlg->ValueEdit(), QStringLiteral("o'b"));
            // ecUpperCase turns the typed text into capitals. Contendo on Nome with "O'B" then
            // finds only Z001, with the quote treated as data.
            QCOMPARE_EQ(dlg->ValueEdit()->text(), QStringLiteral("O'B"));
            QTest::keyClick(dlg->ValueEdit(), Qt::Key_Return);
            QVERIFY(dlg->Form()->isVisible());
            QCOMPARE_EQ(Codes(*dlg), QStringList{"Z001"});
            // Nothing found: OK is off and a double click does nothing.
            dlg->ValueEdit()->setText(QStringLiteral("NADA DISSO"));
            dlg->Search();
            QVERIFY(!dlg->OkButton()->isEnabled());
            // With no rows there is nothing under the click to confirm.
            QTest::mouseDClick(dlg->Grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
            QVERIFY(dlg->Form()->isVisible());
            dlg->ValueEdit()->setText(QStringLiteral("O'BRIEN"));
            dlg->Search();
            QVERIFY(dlg->OkButton()->isEnabled());
            dlg->OkButton()->click();
        }
    });
    QVERIFY(dlg->Execute());
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    QCOMPARE(calls, QStringList({"OnCad", "OnCadProc"}));
    QCOMPARE(keys, 4); // "o'b" and Enter, each once
    // The confirmed row is Z001: Id 9001, and CEEM 9001 - 2000 = 7001, here read back as a float.
    QCOMPARE(dlg->FieldByName(QStringLiteral("Id")).AsInteger(), 9001);
    QCOMPARE(dlg->FieldByName(QStringLiteral("Nome")).AsString(), QStringLiteral("ZZTESTE O'BRIEN"));
    QCOMPARE(dlg->FieldByName(QStringLiteral("CEEM")).AsFloat(), 7001.0);
}

void TestFindDlg::confirmedNumbers_data()
{
    // clang-format off
    QTest::addColumn<TKvFieldType>("type");
    // The SQL expression the server computes for the added Valor field, built from the row's CEEM.
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");

    // Over section Z001, whose CEEM is 7001; the test runs with Brazilian settings.
    QTest::newRow("DECIMAL") << TKvFieldType::ftBCD << "Seccionamento.CEEM + 0.50"
                             << "7001,50" << 7001.5;
    QTest::newRow("negative DECIMAL") << TKvFieldType::ftBCD << "-Seccionamento.CEEM - 0.75"
                                      << "-7001,75" << -7001.75;
    QTest::newRow("DOUBLE") << TKvFieldType::ftFloat << "Seccionamento.CEEM + 0.25e0"
                            << "7001,25" << 7001.25;
    // 7001 * 1e20 = 7.001e23, which is shown with a decimal comma and an E23 exponent.
    QTest::newRow("DOUBLE in exponent form") << TKvFieldType::ftFloat << "Seccionamento.CEEM * 1e20"
                                             << "7,001E23" << 7.001e23;
    // clang-format on
}

// A confirmed row's numbers read back as the values they were.
void TestFindDlg::confirmedNumbers()
{
    QFETCH(TKvFieldType, type);
    QFETCH(QString, origin);
    QFETCH(QString, text);
    QFETCH(double, number);
    auto dlg = Sections();
    // Valor is added as a fifth field after CEEM, so index 1 in the field list is still Código.
    dlg->AddField(QStringLiteral("Valor"), type, QStringLiteral("Valor"), QString(), 0, origin);
    TDrive drive;
    drive.On(dlg.get(), [&] {
        dlg->FieldList()->setCurrentIndex(1); // Código
        dlg->CompList()->setCurrentIndex(0);
        dlg->ValueEdit()->setText(QStringLiteral("Z001"));
        dlg->Search();
        dlg->OkButton()->click();
    });
    QVERIFY(dlg->Execute());
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    const TKvZFindField &valor = dlg->FieldByName(QStringLiteral("Valor"));
    // The same value is checked both as a number and as text formatted with Brazilian settings.
    QCOMPARE(valor.AsFloat(), number);
    QCOMPARE(valor.AsString(), text);
}

void TestFindDlg::single()
{
    // Busca() hands back one shared object. Constructing another TBusca throws, and Busca() still
    // returns the first one.
    TBusca &b = Busca();
    QCOMPARE(&Busca(), &b);
    QCOMPARE(testdb::ErrorOf([] { TBusca another; }), QStringLiteral("O objeto Busca já foi criado."));
    QCOMPARE(&Busca(), &b);
}

void TestFindDlg::reportAgency()
{
    QPointer<TFRelDemoBPe> f = new TFRelDemoBPe;
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    TDrive drive;
    OnNextModal([&](QWidget *w) {
        drive.failure = testdb::ErrorOf([&] {
            // The start of the name, on the preselected field and comparison.
            auto *value = w->findChild<QLineEdit *>();
            value->setText(QStringLiteral("ZZTESTE SAO"));
            QTest::keyClick(value, Qt::Key_Return);
        });
        ClickButton(w, QStringLiteral("OK"));
    });
    // The agency code edit's button opens the section search. The driver's search finds Z007, and
    // OK fills both the code and the name edits.
    f->edtAgencia_Codigo->Button()->click();
    QCOMPARE(drive.failure, QStringLiteral("<no error>"));
    QCOMPARE(f->edtAgencia_Codigo->AsString(), QStringLiteral("Z007"));
    QCOMPARE(f->edtAgencia_Nome->AsString(), QStringLiteral("ZZTESTE SAO JOSE"));
    // A code chosen through the search counts as validated.
    QVERIFY(f->edtAgencia_Codigo->Validated());

    // Cancelling changes nothing; the dialog opens on the last search.
    QString remembered;
    OnNextModal([&](QWidget *w) {
        // The value box opens with the text of the first opening's search.
        remembered = w->findChild<QLineEdit *>()->text();
        ClickButton(w, QStringLiteral("Cancelar"));
    });
    f->edtAgencia_Codigo->Button()->click();
    QCOMPARE(remembered, QStringLiteral("ZZTESTE SAO"));
    QCOMPARE(f->edtAgencia_Codigo->AsString(), QStringLiteral("Z007"));
    QCOMPARE(f->edtAgencia_Nome->AsString(), QStringLiteral("ZZTESTE SAO JOSE"));
    f->close();
    // The form was created without a parent, so the test deletes it itself.
    delete f.data();
}

int main(int argc, char **argv)
{
    // The dialogs are widgets, so a QApplication must exist before qExec runs the test object.
    QApplication app(argc, argv);
    TestFindDlg test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_finddlg.moc"
