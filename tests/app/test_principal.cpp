// The main window as the user meets it: a white strip across the top of the work area, the
// logo, the menu, the caption with version and computer name, and "Sair".
#include "app/Principal.h"
#include "common/ModalDriver.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvExtCtrls.h"
#include "db/KvSessionInfo.h"
#include "export/BPeGerarXML.h"
#include "forms/ShowFormOnce.h"
#include "forms/uBase.h"
#include "platform/FileVersion.h"
#include "platform/SystemInfo.h"
#include "platform/WorkArea.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

namespace {

// The action texts in menu order.
QStringList Captions(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        out << a->text();
    return out;
}

// A submenu is identified by its QMenu's objectName and a plain action by its own. That lets the
// top level compare to "BPe1", "mniConfiguracoes" and "mniSair".
QStringList Names(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        out << (a->menu() ? a->menu()->objectName() : a->objectName());
    return out;
}

// Runs the application's message loop until something ends it; -1 when nothing does in time.
int RunMessageLoop(const std::function<void()> &whileRunning)
{
    // Queued with zero delay, so it runs only after exec() has started the loop and its effect
    // lands inside that loop.
    QTimer::singleShot(0, qApp, whileRunning);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 30 s the loop exits with -1. A test that never quits then fails on the return value
    // instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
    watchdog.start(30000);
    return QApplication::exec();
}

} // namespace

class TestPrincipal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowSettings();
    void placementInWorkArea_data();
    void placementInWorkArea();
    void menu();
    void gerarXmlTwiceLeavesOneWindow();
    void captionWithVersionAndComputer();
    void logoAndRendering();
    void sairEndsMessageLoop();
    void closingMainWindowEndsMessageLoop();
};

void TestPrincipal::windowSettings()
{
    // Cleared first, so the check below shows the constructor itself stores "Tarpon".
    Session().SetAsString(QStringLiteral("Sistema_Nome"), QString());
    TFPrincipal form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tarpon"));
    QCOMPARE(Session().AsString(QStringLiteral("Sistema_Nome")), QStringLiteral("Tarpon"));

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(form.font().pixelSize(), 11);

    // Frame geometry is only meaningful once the window is shown and exposed.
    QVERIFY(ShowAndWait(&form));
    // Not resizable, and exactly 250 tall across the whole work area, at its top left.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const QRect area = WorkAreaRect();
    // frameGeometry includes the window frame, so 250 is the outer height.
    QCOMPARE(form.frameGeometry(), QRect(area.topLeft(), QSize(area.width(), 250)));

    // A 5-pixel line at the very top across the client width. The logo's vertical offset below
    // counts from it.
    QCOMPARE(form.Bevel->height(), 5);
    QCOMPARE(form.Bevel->y(), 0);
    QCOMPARE(form.Bevel->width(), form.centralWidget()->width());
    QCOMPARE(form.Bevel->Shape(), bsTopLine);
}

void TestPrincipal::placementInWorkArea_data()
{
    // clang-format off
    QTest::addColumn<QRect>("area");
    // Each area has a different origin, so a window placed at a fixed (0,0) would fail two of the
    // rows.
    QTest::newRow("task bar at the left") << QRect(60, 0, 740, 600);
    QTest::newRow("task bar at the top") << QRect(0, 40, 800, 560);
    QTest::newRow("no task bar") << QRect(0, 0, 800, 600);
    // clang-format on
}

void TestPrincipal::placementInWorkArea()
{
    QFETCH(QRect, area);
    TFPrincipal form;
    QVERIFY(ShowAndWait(&form));
    form.PosicionarNaAreaDeTrabalho(area);
    // QTRY_COMPARE waits, because the window system may apply the move and resize after the call
    // returns.
    QTRY_COMPARE(form.frameGeometry(), QRect(area.topLeft(), QSize(area.width(), TFPrincipal::Altura)));
    QCOMPARE(form.minimumHeight(), form.maximumHeight());
}

void TestPrincipal::menu()
{
    TFPrincipal form;
    // The form's Menu member must be the same object that QMainWindow reports as its menu bar.
    QCOMPARE(form.menuBar(), form.Menu);
    const QList<QAction *> top = form.Menu->actions();
    QCOMPARE(Captions(top), QStringList({"BP-e", "Configurações", "Sair"}));
    // The object names are compared exactly as they stand, including "minGerarXML".
    QCOMPARE(Names(top), QStringList({"BPe1", "mniConfiguracoes", "mniSair"}));
    QCOMPARE(top.at(2), form.mniSair);
    // Sair is a direct action with no submenu, so choosing it acts at once.
    QVERIFY(!form.mniSair->menu());

    QCOMPARE(Captions(form.BPe1->actions()),
             QStringList({"Gerar XML", "Relatório demonstrativo de BP-e", "Conferência do mês"}));
    QCOMPARE(Names(form.BPe1->actions()),
             QStringList({"minGerarXML", "mniRelatorioDemonstrativoBPe", "mniConferenciaMes"}));
    QCOMPARE(Captions(form.mniConfiguracoes->actions()), QStringList({"Banco de dados"}));
    QCOMPARE(Names(form.mniConfiguracoes->actions()), QStringList({"mniBancodeDados"}));
}

void TestPrincipal::gerarXmlTwiceLeavesOneWindow()
{
    TFPrincipal form;
    QVERIFY(ShowAndWait(&form));
    form.minGerarXML->trigger();
    // FindFormOnce looks the form up by its type. A second trigger must reuse the instance it
    // returns.
    auto *first = static_cast<TFBPeGerarXML *>(FindFormOnce(typeid(TFBPeGerarXML)));
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // Minimized first, so the second trigger must restore the existing window instead of creating
    // a new one.
    first->showMinimized();
    form.minGerarXML->trigger();
    QCOMPARE(FindFormOnce(typeid(TFBPeGerarXML)), first);
    QVERIFY(!first->isMinimized());
    int count = 0;
    // Counts across every TFBase form alive, not just the ones owned by the main window.
    for (TFBase *f : TFBase::Forms())
        count += qobject_cast<TFBPeGerarXML *>(f) != nullptr;
    QCOMPARE(count, 1);
    // An independent window with no owner, freed when closed.
    QVERIFY(!first->parentWidget());
    QPointer<TFBPeGerarXML> guard(first);
    first->close();
    // Closing only posts the deletion. Delivering the deferred-delete events now lets the QPointer
    // show that the form was freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void TestPrincipal::captionWithVersionAndComputer()
{
    // This executable carries the program's version block, as Tarpon does.
    const QString version = FileVersionText(FileVersion(QCoreApplication::applicationFilePath()));
    QCOMPARE(version, QStringLiteral(TARPON_VERSION_TEXT));
    QVERIFY(!ComputerName().isEmpty());

    TFPrincipal form;
    QVERIFY(ShowAndWait(&form));
    // The caption is "Tarpon", the version, " :: " and the computer name.
    QCOMPARE(form.windowTitle(), QStringLiteral("Tarpon ") + version + QStringLiteral(" :: ") + ComputerName());
}

void TestPrincipal::logoAndRendering()
{
    TFPrincipal form;
    QVERIFY(ShowAndWait(&form));
    const QWidget *client = form.centralWidget();
    // Aligned right, 350 wide, margins 25 at the right, 10 at the bottom, 3 at the top (below the bevel).
    const QRect logo(form.Image1->mapTo(client, QPoint(0, 0)), form.Image1->size());
    QCOMPARE(logo.width(), 350);
    QCOMPARE(client->width() - (logo.x() + logo.width()), 25);
    QCOMPARE(client->height() - (logo.y() + logo.height()), 10);
    // 5 is the bevel's height and 3 is the logo's top margin.
    QCOMPARE(logo.y(), 5 + 3);

    const QImage image = form.grab().toImage();
    // Screenshots are saved only when TARPON_RENDER_DIR is set. The pixel checks below run either
    // way.
    const QString dir = qEnvironmentVariable("TARPON_RENDER_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + QStringLiteral("/principal.png"));
        // The menu opens just below the menu bar, where a click would place it.
        form.BPe1->popup(form.mapToGlobal(QPoint(0, form.Menu->height())));
        QVERIFY(QTest::qWaitForWindowExposed(form.BPe1));
        form.BPe1->grab().save(dir + QStringLiteral("/principal-menu.png"));
        form.BPe1->hide();
    }
    // White everywhere but the logo, which is drawn (centred, proportional) inside its box.
    const QPoint clientOrigin = client->mapTo(&form, QPoint(0, 0));
    // A point a quarter of the way across and halfway down must be background white.
    QCOMPARE(image.pixelColor(clientOrigin + QPoint(client->width() / 4, client->height() / 2)), QColor(Qt::white));
    // The sweep takes 31 samples at 10-pixel steps across 300 pixels of the logo, and more than 5
    // of them must be non-white. The point 60 above the centre lies outside the roughly
    // 94-pixel-tall image, since 267 × 350 / 992 ≈ 94 gives about 47 on each side.
    const QPoint logoCentre = clientOrigin + logo.center();
    int drawn = 0;
    for (int dx = -150; dx <= 150; dx += 10)
        drawn += image.pixelColor(logoCentre + QPoint(dx, 0)) != QColor(Qt::white);
    QVERIFY2(drawn > 5, "the logo is not drawn");
    // 992 x 267 scaled into 350 wide: about 94 tall, centred vertically; white above and below.
    QCOMPARE(image.pixelColor(logoCentre + QPoint(0, -60)), QColor(Qt::white));
}

void TestPrincipal::sairEndsMessageLoop()
{
    TFPrincipal form;
    QVERIFY(ShowAndWait(&form));
    // Chosen with the mouse on the menu bar.
    const int result = RunMessageLoop(
        [&] { QTest::mouseClick(form.Menu, Qt::LeftButton, {}, form.Menu->actionGeometry(form.mniSair).center()); });
    // 0 means Sair ended the loop normally. The watchdog's -1 would mean nothing did.
    QCOMPARE(result, 0);
}

void TestPrincipal::closingMainWindowEndsMessageLoop()
{
    TFPrincipal form;
    QVERIFY(ShowAndWait(&form));
    // Another top-level window stays open: closing the main window still ends the program.
    QWidget other;
    // Qt would only quit on its own after the last window closed. With this window still open, a 0
    // result proves that closing the main window quits explicitly.
    QVERIFY(ShowAndWait(&other));
    const int result = RunMessageLoop([&] { form.close(); });
    QCOMPARE(result, 0);
    QVERIFY(!form.isVisible());
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    TestPrincipal test;
    const int rc = QTest::qExec(&test, argc, argv);
    // Frees the session instance the tests obtained through Session().
    SessionRelease();
    return rc;
}

#include "test_principal.moc"
