// The directory dialog (folder checks, creation prompt, trailing separator) and the memo dialog,
// answered from the test as a user would.
#include "common/ModalDriver.h"

#include "controls/ErrorDisplay.h"
#include "controls/KvDirDlg.h"
#include "controls/KvFont.h"
#include "controls/KvMemoDlg.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Finds the path box by its object name "edtDir"; every caller dereferences the result at once, so
// it is only used on the directory dialog.
QLineEdit *PathBox(QWidget *w)
{
    return w->findChild<QLineEdit *>(QStringLiteral("edtDir"));
}

// Types the text into the open dialog's path box and presses its button.
void TypeAndPress(QWidget *dialog, const QString &text, const QString &button)
{
    // The text is set rather than typed, so the box holds exactly the given string, leading and
    // trailing spaces included, for the checks behind the button to trim or refuse.
    PathBox(dialog)->setText(text);
    ClickButton(dialog, button);
}

} // namespace

// QTest runs these slots in declaration order; each slot ending in _data supplies the rows for the
// slot of the same name, and cleanup runs after every test function. All tests share m_tmp, so
// folders created by one test are still there for the later ones.
class TestDirMemoDlg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void checkDirOnOk_data();
    void checkDirOnOk();
    void creationPrompt_data();
    void creationPrompt();
    void trailingSeparator_data();
    void trailingSeparator();
    void dialogLayout();
    void okReturnsTheFolder();
    void spacesOnlyReportsAndStaysOpen();
    void missingFolderWithValidateOnlyStaysOpen();
    void cancelValidatesNothing();
    void memoRoundTrip();
    void memoEscCancels();
    void memoLayoutAndSettings();
    void fixedFont_data();
    void fixedFont();
    void fixedPitchRule_data();
    void fixedPitchRule();

private:
    // One temporary folder for the whole run; QTemporaryDir removes it and everything created
    // under it when the test object is destroyed.
    QTemporaryDir m_tmp;
};

void TestDirMemoDlg::initTestCase()
{
    // Every path-based row is built under this folder, so nothing that follows is meaningful if it
    // could not be created.
    QVERIFY(m_tmp.isValid());
    // spacesOnlyReportsAndStaysOpen expects this name as the title of the error box.
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
}

void TestDirMemoDlg::cleanup()
{
    // QTRY_VERIFY polls until no modal widget is left, so a dialog that a failed test left open is
    // not picked up by the next test's OnNextModal handler.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestDirMemoDlg::checkDirOnOk_data()
{
    // clang-format off
    QTest::addColumn<QString>("text"); // "<tmp>" stands for the temporary folder
    // For example, 3 is validate plus create with no prompt, and 0 leaves every check off.
    QTest::addColumn<int>("options");  // bits: 1 validate, 2 create, 4 create prompt
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("exists");

    // Spaces are trimmed away, so "written" is empty, and an empty folder name is refused even
    // though it is not a missing folder.
    QTest::newRow("spaces") << "   " << 1 << "" << "Pasta inválida." << false;
    QTest::newRow("existing, trimmed") << "  <tmp>  " << 1 << "<tmp>" << "" << true;
    // The raised text puts two carriage returns between the message and the path, whereas the box
    // shown in missingFolderWithValidateOnlyStaysOpen has two line feeds and a full stop.
    QTest::newRow("missing, validate only") << "<tmp>/a/b" << 1 << "<tmp>/a/b"
                                            << "A pasta não existe.\r\r<tmp>/a/b" << false;
    QTest::newRow("missing, create without prompt") << "<tmp>/c/d/e" << 3 << "<tmp>/c/d/e" << "" << true;
    // file.txt is the plain file that checkDirOnOk writes before each row, so no folder can be
    // created below it and the failure must be raised rather than accepted.
    QTest::newRow("cannot create") << "<tmp>/file.txt/sub" << 3 << "<tmp>/file.txt/sub"
                                   << "Erro ao criar a pasta.\r\r<tmp>/file.txt/sub" << false;
    // With no options the box is written back untouched, spaces included, and nothing is created,
    // so "exists" stays false.
    QTest::newRow("no options: empty is fine") << "" << 0 << "" << "" << false;
    QTest::newRow("no options: missing is fine") << " <tmp>/x " << 0 << " <tmp>/x " << "" << false;
    // clang-format on
}

void TestDirMemoDlg::checkDirOnOk()
{
    QFETCH(QString, text);
    QFETCH(int, options);
    QFETCH(QString, written);
    QFETCH(QString, error);
    QFETCH(bool, exists);
    // WriteOnly creates or truncates file.txt for every row; only the "cannot create" row needs
    // it, but it is harmless to the others.
    const QString tmp = m_tmp.path();
    QFile file(tmp + QStringLiteral("/file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Maps the row's bits onto the option set, one flag per bit.
    TKvDirOptions opts;
    if (options & 1)
        opts.Include(dopValidate);
    if (options & 2)
        opts.Include(dopCreate);
    if (options & 4)
        opts.Include(dopCreatePrompt);
    // box is passed to CheckDirOnOk by reference; the "written" column is what the call leaves in
    // it, e.g. "  <tmp>  " comes back trimmed to "<tmp>".
    QString box = QString(text).replace(QStringLiteral("<tmp>"), tmp);
    QString raised;
    // Starts at Stay so that a row whose call raises keeps Stay; Accept is only compared for rows
    // that expect no error.
    TKvDirCheck check = TKvDirCheck::Stay;
    try {
        check = CheckDirOnOk(box, opts);
    } catch (const Exception &e) {
        raised = e.Message();
    }
    QCOMPARE(raised, QString(error).replace(QStringLiteral("<tmp>"), tmp));
    QCOMPARE(box, QString(written).replace(QStringLiteral("<tmp>"), tmp));
    if (error.isEmpty())
        QCOMPARE(check, TKvDirCheck::Accept);
    // Existence is read on the trimmed path and skipped for an empty box; e.g. " <tmp>/x " with no
    // options trims to "<tmp>/x", which was never created, so false is expected.
    if (!box.trimmed().isEmpty())
        QCOMPARE(QFileInfo(box.trimmed()).isDir(), exists);
}

void TestDirMemoDlg::creationPrompt_data()
{
    // clang-format off
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("created");
    QTest::newRow("Yes creates the chain") << "Sim" << true;
    QTest::newRow("No creates nothing") << "Não" << false;
    // clang-format on
}

void TestDirMemoDlg::creationPrompt()
{
    QFETCH(QString, answer);
    QFETCH(bool, created);
    // The first letter of the answer ("S" or "N") gives each row its own folder; otherwise the Yes
    // row would leave the folder in place and the No row would find it existing and never be
    // prompted.
    QString path = m_tmp.path() + QStringLiteral("/prompt-") + answer.left(1) + QStringLiteral("/x/y");
    TSeenBox seen;
    // Armed before the call because the prompt opens inside CheckDirOnOk and blocks until
    // answered; seen records what the box showed.
    AnswerNextBox(&seen, answer);
    const TKvDirCheck check = CheckDirOnOk(path, kAllDirOptions);
    QVERIFY(seen.seen);
    // The prompt joins message and path with two line feeds, not the carriage returns of the
    // raised errors.
    QCOMPARE(seen.text, QStringLiteral("A pasta não existe. Criar agora?\n\n") + path);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(check, created ? TKvDirCheck::Accept : TKvDirCheck::Stay);
    QCOMPARE(QFileInfo(path).isDir(), created);
    // path/../.. is the prompt-S or prompt-N folder itself, so Yes must have created every missing
    // level of the chain and No none of them.
    QCOMPARE(QFileInfo(path + QStringLiteral("/../..")).isDir(), created);
}

void TestDirMemoDlg::trailingSeparator_data()
{
    // clang-format off
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("read");
    const QString sep = QDir::separator();
    // On Unix QDir::separator() is '/', so "/dados/xml" reads back as "/dados/xml/".
    QTest::newRow("added") << "/dados/xml" << "/dados/xml" + sep;
    QTest::newRow("never doubled") << "/dados/xml" + sep << "/dados/xml" + sep;
    // An empty folder still gets the separator, so Dir() is never empty.
    QTest::newRow("empty reads as a lone separator") << "" << sep;
    // clang-format on
}

void TestDirMemoDlg::trailingSeparator()
{
    QFETCH(QString, dir);
    QFETCH(QString, read);
    // SetDir and Dir are used without showing the dialog.
    TKvDirDlg dlg;
    dlg.SetDir(dir);
    QCOMPARE(dlg.Dir(), read);
}

void TestDirMemoDlg::dialogLayout()
{
    QRect label, edit, ok, cancel, browse, outer;
    QSize client;
    QString title, prompt, boxText;
    // Registered before Execute because Execute blocks until the dialog closes; the handler must
    // close it itself, here through Cancel.
    OnNextModal([&](QWidget *w) {
        title = w->windowTitle();
        client = w->size();
        outer = w->frameGeometry();
        auto *lbl = w->findChild<QLabel *>(QStringLiteral("lblPrompt"));
        label = lbl->geometry();
        prompt = lbl->text();
        edit = PathBox(w)->geometry();
        boxText = PathBox(w)->text();
        ok = w->findChild<QPushButton *>(QStringLiteral("btnOk"))->geometry();
        cancel = w->findChild<QPushButton *>(QStringLiteral("btnCancel"))->geometry();
        browse = w->findChild<QPushButton *>(QStringLiteral("btnBrowse"))->geometry();
        GrabTo(w, QStringLiteral("dir-dialog"));
        ClickButton(w, QStringLiteral("Cancelar"));
    });
    TKvDirDlg dlg;
    dlg.SetDir(QStringLiteral("/dados"));
    // Cancel makes Execute return false.
    QVERIFY(!dlg.Execute());

    QCOMPARE(title, QStringLiteral("Pasta"));
    QCOMPARE(prompt, QStringLiteral("Digite o endereço da pasta ou clique em Procurar"));
    QCOMPARE(boxText, QStringLiteral("/dados")); // as stored, without the added separator
    // Worked layout: the label sits at 15,15, and since QRect::bottom() is inclusive the edit
    // starts 3 px below the label's last row.
    QCOMPARE(label.topLeft(), QPoint(15, 15));
    QCOMPARE(edit.topLeft(), QPoint(15, label.bottom() + 1 + 3));
    QCOMPARE(edit.width(), 350);
    const int editRight = edit.x() + edit.width();
    // Three 80 px buttons with two 5 px gaps take 250 px, ending flush with the edit; with the
    // edit at x 15 and 350 wide, editRight is 365, so OK is at 115, Cancel at 200 and Browse at
    // 285.
    QCOMPARE(ok.x(), editRight - 250);
    QCOMPARE(ok.y(), edit.y() + edit.height() + 15);
    for (const QRect &b : {ok, cancel, browse})
        QCOMPARE(b.width(), 80);
    QCOMPARE(cancel.x(), ok.x() + 80 + 5);
    QCOMPARE(browse.x(), cancel.x() + 80 + 5);
    QCOMPARE(browse.x() + browse.width(), editRight);
    // The client area adds a 15 px margin to the right of the edit and below the buttons, e.g. 380
    // wide for editRight 365.
    QCOMPARE(client, QSize(editRight + 15, browse.y() + browse.height() + 15));
    VerifyCentred(outer);
}

void TestDirMemoDlg::okReturnsTheFolder()
{
    const QString target = m_tmp.path() + QStringLiteral("/saida");
    // The creation prompt only opens once OK is pressed, so its answer is armed inside the
    // dialog's handler before TypeAndPress clicks OK.
    OnNextModal([&](QWidget *w) {
        // The missing folder is offered for creation; Yes creates it and closes the dialog.
        AnswerNextBox(QStringLiteral("Sim"));
        TypeAndPress(w, QStringLiteral("  ") + target + QStringLiteral("  "), QStringLiteral("OK"));
    });
    QString dir = QStringLiteral("/inicial");
    // ClassExecute writes the chosen folder back into dir only when the dialog is confirmed; Yes
    // creating the folder shows that the default options offer creation with a prompt.
    QVERIFY(TKvDirDlg::ClassExecute(dir));
    // The padding spaces are trimmed and the separator added, as trailingSeparator shows for
    // Dir().
    QCOMPARE(dir, target + QDir::separator());
    QVERIFY(QFileInfo(target).isDir());

    // A second run starts from the confirmed folder.
    QString seenText;
    OnNextModal([&](QWidget *w) {
        seenText = PathBox(w)->text();
        ClickButton(w, QStringLiteral("OK"));
    });
    TKvDirDlg dlg;
    dlg.SetDir(target);
    QVERIFY(dlg.Execute());
    // The box shows the folder as given to SetDir, without the added separator; OK now succeeds
    // because the folder exists.
    QCOMPARE(seenText, target);
}

void TestDirMemoDlg::spacesOnlyReportsAndStaysOpen()
{
    TSeenBox error;
    QString boxAfter;
    bool stillOpen = false;
    OnNextModal([&](QWidget *w) {
        // Armed before the OK click, because the error box opens during that click; once it is
        // closed, control comes back here with the dialog still open.
        OnNextModal([&](QWidget *box) {
            error = Describe(box);
            ClickButton(box, QStringLiteral("OK"));
        });
        TypeAndPress(w, QStringLiteral("   "), QStringLiteral("OK"));
        stillOpen = w->isVisible();
        // The spaces were trimmed out of the box before the error was shown.
        boxAfter = PathBox(w)->text();
        ClickButton(w, QStringLiteral("Cancelar"));
    });
    QString dir = QStringLiteral("/antes");
    QVERIFY(!TKvDirDlg::ClassExecute(dir, QStringLiteral("Pasta de destino")));
    QCOMPARE(error.text, QStringLiteral("Pasta inválida."));
    QCOMPARE(error.title, QStringLiteral("Tarpon"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY(stillOpen);
    QVERIFY(boxAfter.isEmpty());
    // Cancel leaves the caller's string untouched.
    QCOMPARE(dir, QStringLiteral("/antes"));
}

void TestDirMemoDlg::missingFolderWithValidateOnlyStaysOpen()
{
    const QString missing = m_tmp.path() + QStringLiteral("/nao/existe");
    TSeenBox error;
    bool stillOpen = false;
    OnNextModal([&](QWidget *w) {
        OnNextModal([&](QWidget *box) {
            error = Describe(box);
            ClickButton(box, QStringLiteral("OK"));
        });
        TypeAndPress(w, missing, QStringLiteral("OK"));
        stillOpen = w->isVisible();
        ClickButton(w, QStringLiteral("Cancelar"));
    });
    QString dir;
    // Validation alone never creates, so the missing folder is reported and the dialog stays open.
    QVERIFY(!TKvDirDlg::ClassExecute(dir, TKvDirOptions{dopValidate}));
    // Shown by the default error display, which adds its full stop after the path.
    QCOMPARE(error.text, QStringLiteral("A pasta não existe.\n\n") + missing + u'.');
    QVERIFY(stillOpen);
    QVERIFY(!QFileInfo(missing).exists());

    // With no options at all, anything closes the dialog with OK.
    OnNextModal([&](QWidget *w) { TypeAndPress(w, QString(), QStringLiteral("OK")); });
    QVERIFY(TKvDirDlg::ClassExecute(dir, TKvDirOptions{}));
    QCOMPARE(dir, QString(QDir::separator()));
}

void TestDirMemoDlg::cancelValidatesNothing()
{
    bool boxSeen = false;
    OnNextModal([&](QWidget *w) {
        // Armed for any box that Cancel might raise; the 150 ms wait below gives such a box time
        // to open before boxSeen is read.
        OnNextModal([&](QWidget *) { boxSeen = true; }, nullptr, 100);
        TypeAndPress(w, QStringLiteral("   "), QStringLiteral("Cancelar"));
    });
    TKvDirDlg dlg;
    dlg.SetDir(QStringLiteral("/antes"));
    QVERIFY(!dlg.Execute());
    QTest::qWait(150);
    QVERIFY(!boxSeen);
    // Cancel leaves the stored folder as set, read back with its separator.
    QCOMPARE(dlg.Dir(), QStringLiteral("/antes") + QDir::separator());
}

void TestDirMemoDlg::memoRoundTrip()
{
    QString shown;
    OnNextModal([&](QWidget *w) {
        shown = w->findChild<QPlainTextEdit *>(QStringLiteral("mmoText"))->toPlainText();
        ClickButton(w, QStringLiteral("OK"));
    });
    QString text = QStringLiteral("linha 1\r\nlinha 2");
    QVERIFY(TKvMemoDlg::ClassExecute(QStringLiteral("Formulário"), text));
    // Carriage return and line feed pairs are shown as single line feeds.
    QCOMPARE(shown, QStringLiteral("linha 1\nlinha 2"));
    // Each line comes back with its own line feed, the last one included.
    QCOMPARE(text, QStringLiteral("linha 1\nlinha 2\n"));

    // Edited text comes back line by line.
    OnNextModal([&](QWidget *w) {
        auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("mmoText"));
        // The result below has no empty line before "nova", so the final line feed of the stored
        // text was not loaded as an empty last line.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("nova"));
        ClickButton(w, QStringLiteral("OK"));
    });
    QVERIFY(TKvMemoDlg::ClassExecute(QStringLiteral("Formulário"), text));
    QCOMPARE(text, QStringLiteral("linha 1\nlinha 2\nnova\n"));
}

void TestDirMemoDlg::memoEscCancels()
{
    TKvMemoDlg dlg;
    dlg.SetLines({QStringLiteral("a"), QStringLiteral("b")});
    OnNextModal([&](QWidget *w) {
        auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("mmoText"));
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        // Esc closes the dialog without accepting, so Execute returns false and the typed "xyz" is
        // not written back to Lines.
        QTest::keyClick(memo, Qt::Key_Escape);
    });
    QVERIFY(!dlg.Execute());
    QCOMPARE(dlg.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestDirMemoDlg::memoLayoutAndSettings()
{
    TKvMemoDlg dlg;
    dlg.SetTitle(QStringLiteral("Formulário"));
    dlg.SetReadOnly(true);
    dlg.SetWidth(500);
    dlg.SetHeight(260);
    // One long line, the text repeated six times, so that wrapping, had it been on, would have had
    // something to wrap.
    dlg.SetLines({QStringLiteral("object frmTeste: TFBaseDlg ").repeated(6), QStringLiteral("end")});
    QRect memo, ok, cancel, outer;
    QSize client;
    // Each flag starts at the opposite of the expected value, so a handler that never ran fails
    // the checks.
    bool readOnly = false, wraps = true, fixedPitch = false;
    QString title;
    OnNextModal([&](QWidget *w) {
        auto *m = w->findChild<QPlainTextEdit *>(QStringLiteral("mmoText"));
        memo = m->geometry();
        readOnly = m->isReadOnly();
        wraps = m->lineWrapMode() != QPlainTextEdit::NoWrap;
        // Monospaced as drawn, whichever face the name maps to here.
        const QFontMetricsF metrics(m->font());
        // Four copies each of a narrow letter, a wide letter and a digit must have equal advances;
        // a proportional face draws "iiii" narrower than "WWWW".
        fixedPitch =
            metrics.horizontalAdvance(QStringLiteral("iiii")) == metrics.horizontalAdvance(QStringLiteral("WWWW"))
            && metrics.horizontalAdvance(QStringLiteral("iiii")) == metrics.horizontalAdvance(QStringLiteral("0000"));
        ok = w->findChild<QPushButton *>(QStringLiteral("btnOk"))->geometry();
        cancel = w->findChild<QPushButton *>(QStringLiteral("btnCancel"))->geometry();
        client = w->size();
        outer = w->frameGeometry();
        title = w->windowTitle();
        GrabTo(w, QStringLiteral("memo-dialog"));
        // Typing changes nothing in a read-only memo; Esc closes.
        QTest::keyClicks(m, QStringLiteral("x"));
        QTest::keyClick(m, Qt::Key_Escape);
    });
    QVERIFY(!dlg.Execute());
    QCOMPARE(title, QStringLiteral("Formulário"));
    QVERIFY(readOnly);
    QVERIFY(!wraps);
    QVERIFY(fixedPitch);
    // 10 px margins all round; the memo's height leaves 10 px above it, 10 px between it and the
    // buttons and 10 px below the buttons, hence the 30.
    QCOMPARE(memo.topLeft(), QPoint(10, 10));
    QCOMPARE(memo.width(), client.width() - 20);
    QCOMPARE(memo.height(), client.height() - ok.height() - 30);
    QCOMPARE(cancel.x() + cancel.width(), client.width() - 10);
    // With Cancel ending 10 px from the right, this puts a 5 px gap between the two buttons if
    // they are equally wide; e.g. a client 500 wide with 75 px buttons puts OK at 335 and Cancel
    // at 415.
    QCOMPARE(ok.x(), client.width() - 2 * ok.width() - 15);
    QCOMPARE(ok.y() + ok.height(), client.height() - 10);
    QCOMPARE(cancel.y(), ok.y());
    VerifyCentred(outer);
}

// A name that maps to a proportional face, or to none, still gives a monospaced font. The form
// font's family is proportional wherever the program runs, so the fallback is always exercised.
void TestDirMemoDlg::fixedFont_data()
{
    // clang-format off
    // Whatever faces the machine has (with or without the URW and Noto sets), the font chosen
    // must draw every character with the same advance; a monospaced face asked for is kept.
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("kept");
    // kept is true only where the face asked for must be the one drawn; for these faces only the
    // fixed advances are required.
    QTest::newRow("Courier New") << QStringLiteral("Courier New") << false;
    // The family the form font actually resolves to on this machine, not the name it asks for.
    QTest::newRow("the form font") << QFontInfo(KvFormFont()).family() << false;
    QTest::newRow("a proportional face") << QStringLiteral("DejaVu Sans") << false;
    QTest::newRow("no such face") << QStringLiteral("Nenhuma Fonte Assim") << false;
    QTest::newRow("a monospaced face") << QStringLiteral("DejaVu Sans Mono") << true;
    // clang-format on
}

void TestDirMemoDlg::fixedFont()
{
    QFETCH(QString, family);
    QFETCH(bool, kept);
    const QFont font = KvFixedFont(family, 10);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QStringLiteral("iiii"));
    const QString drawn = QFontInfo(font).family();
    QVERIFY2(advance > 0, qPrintable(drawn));
    // "mm.." mixes wide and narrow characters in one sample, so it also matches only when every
    // character has the same advance.
    for (const QString &text : {QStringLiteral("WWWW"), QStringLiteral("0000"), QStringLiteral("mm..")})
        QVERIFY2(metrics.horizontalAdvance(text) == advance, qPrintable(drawn + QLatin1Char(' ') + text));
    QCOMPARE(QFontInfo(font).pointSize(), 10);
    if (kept) {
        // QSKIP ends just this row as skipped, so machines without the face do not fail.
        if (!QFontDatabase::hasFamily(family))
            QSKIP("face not installed here");
        QCOMPARE(drawn, family);
    }
}

// The rule on advances no installed face shows: every kind of character must match, so narrow
// letters narrower (or wider) than wide ones fail even where the digits match the narrow ones.
void TestDirMemoDlg::fixedPitchRule_data()
{
    // clang-format off
    QTest::addColumn<qreal>("narrow"); // "iiii"
    // Each sample is four characters, so an advance of 24 means 6 px per character.
    QTest::addColumn<qreal>("wide");   // "WWWW"
    QTest::addColumn<qreal>("digits"); // "0189"
    QTest::addColumn<bool>("fixed");
    QTest::newRow("all the same") << 24.0 << 24.0 << 24.0 << true;
    QTest::newRow("narrow letters narrower") << 12.0 << 40.0 << 12.0 << false;
    QTest::newRow("narrow letters wider") << 40.0 << 12.0 << 40.0 << false;
    QTest::newRow("digits apart") << 24.0 << 24.0 << 30.0 << false;
    // Zero advances everywhere are equal but still rejected, so the rule also requires something
    // to be drawn.
    QTest::newRow("nothing drawn") << 0.0 << 0.0 << 0.0 << false;
    // clang-format on
}

void TestDirMemoDlg::fixedPitchRule()
{
    QFETCH(qreal, narrow);
    QFETCH(qreal, wide);
    QFETCH(qreal, digits);
    QFETCH(bool, fixed);
    // Any string the rule asks about that is not one of the three samples measures -1.
    const QHash<QString, qreal> advances{
        {QStringLiteral("iiii"), narrow}, {QStringLiteral("WWWW"), wide}, {QStringLiteral("0189"), digits}};
    // KvDrawsFixedPitch is given a measuring function instead of a font, so these advances can be
    // ones no installed face has.
    QCOMPARE(KvDrawsFixedPitch([&](const QString &text) { return advances.value(text, -1); }), fixed);
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestDirMemoDlg test;
    // Records the source path so QFINDTESTDATA can resolve files relative to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_dirmemodlg.moc"
