/*
 * Puts a Portuguese sentence before the technical text of a command-line failure: a connection
 * failure gets the configured server, and a file-creation failure gets the file's native path.
 */
#include "app/cli/CliErrors.h"

#include "config/ConfigLocal.h"
#include "db/KvZConnection.h"
#include "util/Exceptions.h"

#include <QDir>

namespace {

// The client library's own defaults when the INI leaves them out.
constexpr int kDefaultPort = 3306;

} // namespace

void ConnectOrExplain(const std::function<void()> &connect)
{
    // Only EKvDatabaseError is reworded; any other failure from connect passes to the caller
    // unchanged.
    try {
        connect();
    } catch (const EKvDatabaseError &e) {
        const QString host = ConfigLocal().SQLServidor();
        const int port = ConfigLocal().SQLPorta();
        // An empty host is shown as localhost and a port of 0 or less as 3306, so an INI with
        // neither gives "localhost:3306".
        RaiseError(QStringLiteral("Não foi possível conectar ao servidor %1:%2: %3")
                       .arg(host.isEmpty() ? QStringLiteral("localhost") : host)
                       .arg(port > 0 ? port : kDefaultPort)
                       .arg(e.Message()));
    }
}

QString CliErrorText(const Exception &e)
{
    if (const auto *file = dynamic_cast<const EFCreateError *>(&e))
        return ErrorDisplayText(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                                    .arg(QDir::toNativeSeparators(file->FileName()), e.Message()));
    // Any other exception is shown by its own message alone.
    return ErrorDisplayText(e.Message());
}
