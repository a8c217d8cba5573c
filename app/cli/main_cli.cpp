// tarpon-cli: the program's headless jobs on the same core and the same INI file.
#include "app/cli/CmdConferir.h"
#include "app/cli/CmdExportar.h"
#include "app/cli/CmdRelatorio.h"
#include "platform/FileVersion.h"
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// The same text is used for a bare invocation, for --help and after an unknown command.
const char *const kUsage =
    "Uso: tarpon-cli COMANDO [opções]\n"
    "\n"
    "Comandos:\n"
    "  exportar     exporta os XML de um período para uma pasta (veja tarpon-cli exportar --help)\n"
    "  relatorio    gera o relatório demonstrativo de BP-e de um período (veja tarpon-cli relatorio --help)\n"
    "  conferir     confere os BP-e de um período antes de enviá-los ao contador (veja tarpon-cli conferir --help)\n"
    "\n"
    "Opções gerais:\n"
    "  --help       mostra este texto\n"
    "  --version    mostra a versão do programa\n";

} // namespace

// Dispatches on the first argument: help, version, or a subcommand, which gets the remaining
// arguments and whose status is returned as it is.
int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // The texts are UTF-8, and the report's copy text brings its own CR LF.
    SetConsoleOutputCP(CP_UTF8);
    // In text mode the C runtime turns each \n into \r\n, so a CR LF already in the text would
    // come out as CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarpon"));
    InstallQtTranslations();
    // The program name is dropped, so args.first() is the command.
    const QStringList args = QCoreApplication::arguments().mid(1);

    // With no arguments the usage is an error (stderr, status 2); asked for with --help or -h, it
    // goes to stdout with status 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        // The version is read from the executable file's version data.
        QTextStream(stdout) << "tarpon-cli " << FileVersionText(FileVersion(QCoreApplication::applicationFilePath()))
                            << '\n';
        return 0;
    }
    if (args.first() == QLatin1String("exportar"))
        return CmdExportar(args.mid(1));
    if (args.first() == QLatin1String("relatorio"))
        return CmdRelatorio(args.mid(1));
    if (args.first() == QLatin1String("conferir"))
        return CmdConferir(args.mid(1));
    // An unknown command prints the command and then the usage on stderr, with status 2.
    std::fprintf(stderr, "tarpon-cli: comando desconhecido: %s\n\n%s", args.first().toUtf8().constData(), kUsage);
    return 2;
}
