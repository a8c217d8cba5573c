// Tarpon: start-up in a fixed order — application, configuration, data module, main window.
#include "app/Principal.h"
#include "app/Startup.h"
#include "config/ConfigLocal.h"
#include "controls/DialogFeedback.h"
#include "controls/ErrorDisplay.h"
#include "data/DataModule.h"
#include "db/KvSessionInfo.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace {

// Without a display Qt would abort with its own message; say it in the user's language.
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Releases the data module, the configuration and the session values on every way out of main,
// and takes the wait and progress windows away from the core before the application goes.
struct TReleaseAtExit {
    ~TReleaseAtExit()
    {
        DMRelease();
        SetUserFeedback(nullptr);
        ConfigLocalRelease();
        SessionRelease();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (!HasDisplay()) {
        std::fputs("Tarpon: nenhuma tela gráfica disponível. Execute o programa numa sessão gráfica "
                   "(DISPLAY ou WAYLAND_DISPLAY definidos).\n",
                   stderr);
        return 1;
    }

    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarpon"));
    InstallQtTranslations();
    TDialogFeedback feedback;
    SetUserFeedback(&feedback);
    TReleaseAtExit release;
    ConfigLocalInit(ConfigLocalDefaultPath(QCoreApplication::applicationFilePath()));

    bool connected = false;
    try {
        connected = CreateDataModule();
    } catch (...) {
        // Not a connection failure (those go through the settings dialog): nothing to retry.
        ShowCurrentException();
        return 1;
    }
    QCoreApplication::processEvents();
    // Termination asked for during start-up: no main window, no further message.
    if (!connected)
        return 0;

    // Destroyed before the configuration and session are released.
    auto principal = std::make_unique<TFPrincipal>();
    principal->show();
    const int result = QApplication::exec();
    principal.reset();
    // Task windows still open go before the application object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("TFBase"))
            forms.append(w);
    for (const QPointer<QWidget> &w : forms)
        delete w.data();
    return result;
}
