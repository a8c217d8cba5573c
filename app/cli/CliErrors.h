#pragma once
// The command line's failures in Portuguese: a sentence of ours before the technical text of
// the client library or the system, which a script's log then keeps as it came.
#include <QString>
#include <functional>

class Exception;

// Runs `connect`; a failure to reach the server comes out as "Não foi possível conectar ao
// servidor <host>:<port>: <client library's text>".
void ConnectOrExplain(const std::function<void()> &connect);

// The line printed for a failure (without the line break).
QString CliErrorText(const Exception &e);
