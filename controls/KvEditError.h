#pragma once
// An error raised while the focus leaves a field cannot travel through Qt's focus change
// without leaving it half done. The controls hand such errors here instead; by default they
// are raised again from a fresh queued event, where the application's notify shows them as it
// shows every other error.
#include <exception>
#include <functional>

using TKvErrorHandler = std::function<void(std::exception_ptr)>;

// Hands the error to the current handler.
void KvReportError(std::exception_ptr error);

// Installs a handler (an empty one restores the default); returns the previous one.
TKvErrorHandler SetKvErrorHandler(TKvErrorHandler handler);
