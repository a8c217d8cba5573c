/*
 * Turns exceptions into one error box. The text comes from the innermost nested exception with a
 * non-empty message. An EAbort at the top shows nothing, and a throw not derived from
 * std::exception gets a fixed text. TApplication::notify catches whatever an event handler throws
 * and routes it through ShowCurrentException, so the event loop keeps running.
 */
#include "controls/ErrorDisplay.h"

#include "controls/MessageBox.h"
#include "util/Exceptions.h"

namespace {

const QString kUnknownError = QStringLiteral("Ocorreu um erro desconhecido");

QString OwnMessage(const std::exception &error)
{
    // A silent abort inside a chain has nothing to say.
    if (dynamic_cast<const EAbort *>(&error))
        return QString();
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

// The message of the innermost exception in the chain that has one.
QString InnermostMessage(const std::exception &error)
{
    // Example: an outer Exception "Save failed" nesting one with "Disk full" yields "Disk full". A
    // nested EAbort gives an empty text, so the outer message stands.
    QString message = OwnMessage(error);
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception &inner) {
        const QString innerMessage = InnermostMessage(inner);
        if (!innerMessage.isEmpty())
            message = innerMessage;
    } catch (...) {
    }
    return message;
}

void ShowErrorText(const QString &text)
{
    TMessageBoxParams params;
    params.msg = text;
    params.kind = TMsgKind::Error;
    params.buttons = {TMsgButton::OK};
    params.defaultButton = TMsgButton::OK;
    params.title = QApplication::applicationName();
    try {
        ShowMessageBox(params);
    } catch (...) {
        // Nothing more can be done for the user than the box that failed.
    }
}

} // namespace

QString ExceptionDisplayText(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return QString();
    return ErrorDisplayText(InnermostMessage(error));
}

void ShowException(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    ShowErrorText(ExceptionDisplayText(error));
}

void ShowCurrentException()
{
    try {
        // Rethrows the exception being handled so its type can be tested; called outside a catch
        // block, this ends the program through std::terminate.
        throw;
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowErrorText(ErrorDisplayText(kUnknownError));
    }
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    // Reached only after a handler threw; the event then counts as not handled.
    return false;
}
