#include "app/cli/CmdExportar.h"

#include "app/cli/TerminalFeedback.h"
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "export/ExportChecks.h"
#include "export/XmlExport.h"
#include "util/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTextStream>

#include <atomic>
#include <cstdio>

const char *const kUsoExportar =
    "Uso: tarpon-cli exportar --tipo emissao|embarque --inicio DATA --fim DATA --cnpj CNPJ\n"
    "                         [--uf UF] [--chave CHAVE] --pasta PASTA [--layout Talvik|Domínio]\n"
    "                         [--config ARQUIVO]\n"
    "\n"
    "  --tipo     emissao (data de emissão) ou embarque (data de embarque)\n"
    "  --inicio   data inicial, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --fim      data final, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --cnpj     CNPJ da empresa, com ou sem máscara\n"
    "  --uf       sigla do estado (sem ela, todos os estados)\n"
    "  --chave    chave de acesso de um único BP-e, enviada como digitada\n"
    "  --pasta    pasta raiz da exportação (criada se não existir)\n"
    "  --layout   layout de gravação só desta execução (padrão: o do Tarpon.ini)\n"
    "  --config   arquivo de configuração (padrão: Tarpon.ini ao lado do programa)\n";

namespace {

struct TUsageError {
    QString message;
};

void Err(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

QDate ParseCliDate(const QString &text, const char *option)
{
    for (const char *fmt : {"dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    throw TUsageError{QStringLiteral("data inválida em %1: %2").arg(QLatin1String(option), text)};
}

} // namespace

int CmdExportar(const QStringList &args)
{
    QMap<QString, QString> opts;
    static const QStringList known = {"--tipo", "--inicio", "--fim", "--cnpj", "--uf",
                                      "--chave", "--pasta", "--layout", "--config"};
    TExportParams params;
    QString pasta;
    int ufIndex = -1;
    try {
        for (int i = 0; i < args.size(); ++i) {
            QString name = args.at(i);
            QString value;
            const qsizetype eq = name.indexOf(u'=');
            if (name.startsWith(QLatin1String("--")) && eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
            } else if (i + 1 < args.size()) {
                value = args.at(++i);
            } else {
                throw TUsageError{QStringLiteral("falta o valor de %1").arg(name)};
            }
            if (name == QLatin1String("--help"))
                throw TUsageError{};
            if (!known.contains(name))
                throw TUsageError{QStringLiteral("opção desconhecida: %1").arg(name)};
            if (opts.contains(name))
                throw TUsageError{QStringLiteral("opção repetida: %1").arg(name)};
            opts.insert(name, value);
        }
        const QString tipo = opts.value(QStringLiteral("--tipo")).toLower();
        if (tipo == QLatin1String("emissao") || tipo == QLatin1String("emissão"))
            params.TipoPeriodo = TTipoPeriodo::Emissao;
        else if (tipo == QLatin1String("embarque"))
            params.TipoPeriodo = TTipoPeriodo::Embarque;
        else
            throw TUsageError{opts.contains(QStringLiteral("--tipo")) ? QStringLiteral("tipo inválido: %1").arg(tipo)
                                                                      : QStringLiteral("falta --tipo")};
        if (opts.contains(QStringLiteral("--inicio")))
            params.DataInicial = ParseCliDate(opts.value(QStringLiteral("--inicio")), "--inicio");
        if (opts.contains(QStringLiteral("--fim")))
            params.DataFinal = ParseCliDate(opts.value(QStringLiteral("--fim")), "--fim");
        pasta = opts.value(QStringLiteral("--pasta"));
        if (pasta.isEmpty())
            throw TUsageError{QStringLiteral("falta --pasta")};
        if (opts.contains(QStringLiteral("--uf"))) {
            // An empty --uf is the window's empty first item: the UF check refuses it.
            const QString uf = opts.value(QStringLiteral("--uf"));
            ufIndex = uf.trimmed().isEmpty() ? 0 : UFIndexOfSigla(uf);
            if (ufIndex < 0)
                throw TUsageError{QStringLiteral("UF desconhecida: %1").arg(uf)};
            params.UF = UFItems().at(ufIndex);
        }
        if (opts.contains(QStringLiteral("--layout"))) {
            const QString layout = opts.value(QStringLiteral("--layout"));
            if (layout.compare(QLatin1String("Talvik"), Qt::CaseInsensitive) == 0)
                params.Layout = QStringLiteral("Talvik");
            else if (layout.compare(QStringLiteral("Domínio"), Qt::CaseInsensitive) == 0
                     || layout.compare(QLatin1String("Dominio"), Qt::CaseInsensitive) == 0)
                params.Layout = QStringLiteral("Domínio");
            else
                throw TUsageError{QStringLiteral("layout desconhecido: %1").arg(layout)};
        }
        params.CNPJ = opts.value(QStringLiteral("--cnpj"));
        params.ChaveAcesso = opts.value(QStringLiteral("--chave"));
    } catch (const TUsageError &e) {
        if (!e.message.isEmpty())
            Err(QStringLiteral("tarpon-cli exportar: %1\n\n").arg(e.message));
        Err(QString::fromUtf8(kUsoExportar));
        return 2;
    }

    const QString config = opts.contains(QStringLiteral("--config"))
        ? QFileInfo(opts.value(QStringLiteral("--config"))).absoluteFilePath()
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarpon.ini"));
    ConfigLocalInit(config);

    TTerminalFeedback feedback;
    TUserFeedbackScope scope(&feedback);
    try {
        TExportCheckInput check;
        check.DataInicialText = params.DataInicial.isValid() ? opts.value(QStringLiteral("--inicio")) : QString();
        check.DataFinalText = params.DataFinal.isValid() ? opts.value(QStringLiteral("--fim")) : QString();
        check.DataInicial = params.DataInicial;
        check.DataFinal = params.DataFinal;
        check.CNPJ = params.CNPJ;
        check.UFIndex = ufIndex;
        if (const auto failure = VerificarParametrosExportacao(check))
            RaiseError(failure->Message);

        QDir root(QDir::cleanPath(QFileInfo(pasta).absoluteFilePath()));
        if (!root.exists() && !QDir().mkpath(root.path()))
            RaiseErrorFmt(QStringLiteral("Não foi possível criar a pasta \"%s\""), {root.path()});
        const QString rootPath = root.path().endsWith(u'/') ? root.path() : root.path() + u'/';

        // Ctrl+C while a query opens is seen before the next run starts, not only at a row.
        // Ctrl+C while the server still works on a statement stops the statement there.
        std::atomic<TKvZConnection *> conexao{nullptr};
        feedback.SetOnInterrupt([&conexao] {
            if (TKvZConnection *c = conexao.load())
                c->CancelRunningStatement();
        });
        const auto semCancelamento = qScopeGuard([&feedback] { feedback.SetOnInterrupt({}); });
        const TExportTools tools{[&conexao] {
                                     auto q = DM().CriarFDQuery();
                                     conexao.store(q->Connection());
                                     return q;
                                 },
                                 &TDM::SalvarArquivo};
        const TExportStats stats = ExportarXml(tools, rootPath, params, feedback, [] {
            if (TTerminalFeedback::Interrupted())
                Abort();
        });
        QTextStream out(stdout);
        out << QStringLiteral("Operação concluída") << '\n';
        for (const QString &folder : stats.Folders) {
            QString rel = folder.mid(rootPath.size());
            if (rel.endsWith(u'/'))
                rel.chop(1);
            out << rel << ": " << stats.Files.value(folder) << '\n';
        }
        return 0;
    } catch (const EAbort &) {
        return TTerminalFeedback::Interrupted() ? 130 : 1;
    } catch (const Exception &e) {
        // A statement stopped on the server by Ctrl+C fails with the server's "interrupted".
        if (TTerminalFeedback::Interrupted())
            return 130;
        Err(ErrorDisplayText(e.Message()) + u'\n');
        return 1;
    } catch (const std::exception &e) {
        Err(ErrorDisplayText(QString::fromUtf8(e.what())) + u'\n');
        return 1;
    }
}
