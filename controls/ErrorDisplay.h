#pragma once
// The application's default error display: every exception that leaves an event handler is
// shown in one box titled with the application's name, and the work that raised it just ends.
#include <QApplication>
#include <exception>

// The application object of the program's windows. Nothing escapes notify(): a silent abort
// shows nothing, anything else shows its message in an error box, and the event loop goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// The text the display shows for the exception: the innermost non-empty message of a chain of
// nested exceptions, with the full stop rule applied. Empty for a silent abort.
QString ExceptionDisplayText(const std::exception &error);

// Shows the exception as the default display does (nothing for a silent abort). For code that
// catches on its own, such as the start-up's connection loop.
void ShowException(const std::exception &error);

// Inside a catch block: shows the exception being handled, whatever its type.
void ShowCurrentException();
