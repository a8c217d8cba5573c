/*
 * Runs the export from the command line: it parses the options, loads the INI file, installs
 * terminal feedback that Ctrl+C can interrupt, and exports the period's XML either into plain
 * folders or into one archive per company. When the export ends it prints each folder's file count
 * on stdout. A Ctrl+C is handled on another thread, so it reaches the server through the
 * connection of the most recently created query, which is kept in an atomic pointer. The exit
 * status is 0 when done, 1 on an error, 2 on wrong usage and 130 when the run ended after an
 * interruption.
 */
#include "app/cli/CmdExportar.h"

#include "app/cli/CliErrors.h"
#include "app/cli/CliOptions.h"
#include "app/cli/TerminalFeedback.h"
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "export/XmlExport.h"
#include "export/ZipExport.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTextStream>

#include <atomic>
#include <cstdio>

namespace {

// Writes the UTF-8 bytes straight to stderr and flushes at once, so the message is out even when
// the process returns right after.
void Err(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

} // namespace

int CmdExportar(const QStringList &args)
{
    TCliExportar opts;
    // Help prints the usage on stdout with status 0; a usage error prints the parser's message and
    // then the usage on stderr with status 2.
    const TCliParseResult parsed = ParseExportar(args, opts);
    if (parsed.Status == TCliParseStatus::Help) {
        std::fputs(kUsoExportar, stdout);
        return 0;
    }
    if (parsed.Status == TCliParseStatus::Usage) {
        Err(QStringLiteral("tarpon-cli exportar: %1\n\n").arg(parsed.Message));
        Err(QString::fromUtf8(kUsoExportar));
        return 2;
    }
    TExportParams &params = opts.Params;

    // An explicit --config path is made absolute; otherwise Tarpon.ini beside the executable is
    // used. This must run before ConfigLocal() is read below.
    const QString config = !opts.Config.isEmpty()
                               ? QFileInfo(opts.Config).absoluteFilePath()
                               : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarpon.ini"));
    ConfigLocalInit(config);

    // Locals are destroyed in reverse order, so the scope goes first, then the wrapper, and the
    // terminal last, since both refer to it.
    TTerminalFeedback terminal;
    TInterruptibleFeedback feedback(terminal);
    TUserFeedbackScope scope(&feedback);
    try {
        // An explicit --conexoes wins; otherwise the configured number of parallel SQL sessions is
        // used.
        params.Conexoes = opts.Conexoes.value_or(ConfigLocal().SQLConexoesParalelas());
        DM().SetCompressaoDaExecucao(opts.Compressao);
        CheckCliPeriod(opts.InicioText, opts.FimText, params.DataInicial, params.DataFinal, params.CNPJ, opts.UFIndex);

        // The folder is made absolute and cleaned, and created with any missing parents; if that
        // fails, an error is raised inside the try.
        QDir root(QDir::cleanPath(QFileInfo(opts.Pasta).absoluteFilePath()));
        if (!root.exists() && !QDir().mkpath(root.path()))
            RaiseErrorFmt(QStringLiteral("Não foi possível criar a pasta \"%s\""), {root.path()});
        const QString rootPath = WithTrailingSlash(root.path());

        // Ctrl+C while a query opens is seen before the next run starts, not only at a row.
        // Ctrl+C while the server still works on a statement stops the statement there.
        std::atomic<TKvZConnection *> conexao{nullptr};
        // Before the first query stores its connection the pointer is null, so nothing is
        // cancelled, but the interrupted flag is still set and the interrompido check sees it.
        terminal.SetOnInterrupt([&conexao] {
            if (TKvZConnection *c = conexao.load())
                c->CancelRunningStatement();
        });
        // Declared after conexao, this guard is destroyed before it, so the interrupt thread never
        // calls a handler whose captured atomic is gone.
        const auto semCancelamento = qScopeGuard([&terminal] { terminal.SetOnInterrupt({}); });
        // Each new query's connection is stored, so a Ctrl+C cancels the statement on the
        // connection opened last.
        const TExportTools tools{[&conexao] {
                                     std::unique_ptr<TKvQuery> q;
                                     ConnectOrExplain([&q] { q = DM().CriarFDQuery(); });
                                     conexao.store(q->Connection());
                                     return q;
                                 },
                                 &TDM::GravarArquivo};
        // Passed to the export to be polled: once the flag is set it throws through Abort, which
        // is caught as EAbort and gives status 130.
        const auto interrompido = [] {
            if (TTerminalFeedback::Interrupted())
                Abort();
        };
        QStringList zips;
        QMap<QString, QString> lugares;
        // The per-company archive export also fills the archive paths and, for each folder, its
        // place inside an archive; the plain export fills neither.
        const TExportStats stats = params.CompactarPorEmpresa
                                       ? ExportarXmlCompactado(tools, rootPath, params, feedback, interrompido, &zips,
                                                               &lugares)
                                       : ExportarXml(tools, rootPath, params, feedback, interrompido);
        // Each category folder with its files; with --zip, by the archive and the folder inside
        // it (two spellings of a company's CNPJ share them, and their counts add up).
        QStringList nomes;
        // nomes keeps the order in which names were first seen, since the QMap would sort them.
        // Two folders with the same name print one line with their counts added.
        QMap<QString, qint64> arquivos;
        for (const QString &folder : stats.Folders) {
            // A folder missing from lugares gives an empty name.
            QString nome = params.CompactarPorEmpresa ? lugares.value(folder) : folder.mid(rootPath.size());
            if (nome.endsWith(u'/'))
                nome.chop(1);
            if (!arquivos.contains(nome))
                nomes << nome;
            arquivos[nome] += stats.Files.value(folder);
        }
        QTextStream out(stdout);
        out << QStringLiteral("Operação concluída") << '\n';
        for (const QString &nome : std::as_const(nomes))
            out << nome << ": " << arquivos.value(nome) << '\n';
        // The count of files without a protocol is printed only for the distribution layout.
        if (LayoutEfetivo(params) == kLayoutDistribuicao)
            out << QStringLiteral("sem protocolo: ") << stats.SemProtocolo << '\n';
        // Archives are listed relative to the root folder.
        for (const QString &zip : std::as_const(zips))
            out << zip.mid(rootPath.size()) << '\n';
        return 0;
    } catch (const EAbort &) {
        // An abort with no Ctrl+C behind it counts as a failure, status 1.
        return TTerminalFeedback::Interrupted() ? 130 : 1;
    } catch (const Exception &e) {
        // A statement stopped on the server by Ctrl+C fails with the server's "interrupted".
        if (TTerminalFeedback::Interrupted())
            return 130;
        // Errors of the program's own exception type are shown through CliErrorText.
        Err(CliErrorText(e) + u'\n');
        return 1;
    } catch (const std::exception &e) {
        // Any other standard exception shows its what() text, read as UTF-8.
        Err(ErrorDisplayText(QString::fromUtf8(e.what())) + u'\n');
        return 1;
    }
}
