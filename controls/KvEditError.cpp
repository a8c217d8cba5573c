/*
 * Keeps one process-wide handler in a function-local static. A non-null error goes to that
 * handler, or, while it is empty, is rethrown later.
 */
#include "controls/KvEditError.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

TKvErrorHandler &Handler()
{
    static TKvErrorHandler handler;
    return handler;
}

void RaiseLater(std::exception_ptr error)
{
    // Queued, so the rethrow runs after the current focus change has finished.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
}

} // namespace

void KvReportError(std::exception_ptr error)
{
    if (!error)
        return;
    if (Handler())
        Handler()(error);
    else
        RaiseLater(error);
}

TKvErrorHandler SetKvErrorHandler(TKvErrorHandler handler)
{
    TKvErrorHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
