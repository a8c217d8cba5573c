/*
 * Asks the system for the message of a Win32 error code in a buffer the system allocates and
 * LocalFree releases. The trailing line break is trimmed, and when no text comes back, a fixed
 * message carrying the number is used instead.
 */
#include "platform/WinError.h"

#include <windows.h>

QString WinErrorText(unsigned long code)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString text;
    if (n > 0 && buffer)
        text = QString::fromWCharArray(buffer, int(n)).trimmed();
    LocalFree(buffer);
    if (text.isEmpty())
        text = QStringLiteral("Erro do sistema %1.").arg(code);
    return text;
}
