#include "app/cli/CmdRelatorio.h"

#include "data/DataModule.h"
#include "app/cli/TerminalFeedback.h"
#include "config/ConfigLocal.h"
#include "db/KvClientDataSet.h"
#include "db/KvFieldText.h"
#include "export/ExportChecks.h"
#include "report/DataSetReportTable.h"
#include "report/ReportCopy.h"
#include "report/ReportRun.h"
#include "report/ReportWriter.h"
#include "util/DateUtils.h"
#include "util/DisplayFormats.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <cstdio>

const char *const kUsoRelatorio =
    "Uso: tarpon-cli relatorio --tipo emissao|embarque --inicio DATA --fim DATA --cnpj CNPJ --uf UF\n"
    "                          [--agencia CODIGO] [--cst CST] [--somente-ro] --saida ARQUIVO\n"
    "                          [--config ARQUIVO]\n"
    "\n"
    "  --tipo        emissao (data de emissão) ou embarque (data de embarque)\n"
    "  --inicio      data inicial, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --fim         data final, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --cnpj        CNPJ da empresa, com ou sem máscara\n"
    "  --uf          sigla do estado\n"
    "  --agencia     código da agência emitente (completado com zeros até 4 dígitos)\n"
    "  --cst         situação tributária (CST) do ICMS\n"
    "  --somente-ro  apenas BP-e estadual de Rondônia (origem e destino em RO; exige --uf RO)\n"
    "  --saida       arquivo do resultado; a extensão escolhe o formato. Com - os registros vão\n"
    "                para a saída padrão, separados por tabulação, e os totais para a saída de erro\n"
    "  --config      arquivo de configuração (padrão: Tarpon.ini ao lado do programa)\n";

namespace {

struct TUsageError {
    QString message;
};

void Write(FILE *to, const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), to);
    std::fflush(to);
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

// The terminal's wait notice; between two statements a Ctrl+C ends the run.
class TInterruptibleFeedback final : public TUserFeedback {
public:
    explicit TInterruptibleFeedback(TTerminalFeedback &inner) : m_inner(inner) {}
    std::unique_ptr<TWaitNotice> ShowWait(const QString &msg) override
    {
        return std::make_unique<TWait>(m_inner.ShowWait(msg));
    }
    std::unique_ptr<TProgressNotice> CreateProgress() override { return m_inner.CreateProgress(); }

private:
    class TWait final : public TWaitNotice {
    public:
        explicit TWait(std::unique_ptr<TWaitNotice> inner) : m_inner(std::move(inner)) {}
        void SetMsg(const QString &msg) override { m_inner->SetMsg(msg); }
        void Update() override
        {
            m_inner->Update();
            if (TTerminalFeedback::Interrupted())
                Abort();
        }

    private:
        std::unique_ptr<TWaitNotice> m_inner;
    };
    TTerminalFeedback &m_inner;
};

} // namespace

int CmdRelatorio(const QStringList &args)
{
    QMap<QString, QString> opts;
    static const QStringList known = {"--tipo", "--inicio", "--fim", "--cnpj", "--uf", "--agencia",
                                      "--cst", "--somente-ro", "--saida", "--config"};
    static const QStringList flags = {"--somente-ro"};
    TReportParams params;
    QString saida;
    int ufIndex = 0;
    try {
        for (int i = 0; i < args.size(); ++i) {
            QString name = args.at(i);
            QString value;
            const qsizetype eq = name.indexOf(u'=');
            if (name.startsWith(QLatin1String("--")) && eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                if (flags.contains(name))
                    throw TUsageError{QStringLiteral("%1 não recebe valor").arg(name)};
            } else if (flags.contains(name) || name == QLatin1String("--help")) {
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
        if (tipo == QLatin1String("emissao") || tipo == QStringLiteral("emissão"))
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
        saida = opts.value(QStringLiteral("--saida"));
        if (saida.isEmpty())
            throw TUsageError{QStringLiteral("falta --saida")};
        if (opts.contains(QStringLiteral("--uf"))) {
            // An empty --uf is the window's empty first item: the UF check refuses it.
            const QString uf = opts.value(QStringLiteral("--uf"));
            ufIndex = uf.trimmed().isEmpty() ? 0 : UFIndexOfSigla(uf);
            if (ufIndex < 0)
                throw TUsageError{QStringLiteral("UF desconhecida: %1").arg(uf)};
            params.UFSigla = UFItems().at(ufIndex).left(2);
        }
        if (opts.contains(QStringLiteral("--somente-ro"))) {
            if (params.UFSigla != QLatin1String("RO"))
                throw TUsageError{QStringLiteral("--somente-ro exige --uf RO")};
            params.ConsiderarEstadualRO = true;
        }
        if (opts.contains(QStringLiteral("--agencia"))) {
            // As the window's field: at most 4 characters, a code of digits zero-filled to 4.
            QString agencia = opts.value(QStringLiteral("--agencia")).trimmed();
            if (agencia.size() > 4)
                throw TUsageError{QStringLiteral("código de agência com mais de 4 caracteres: %1").arg(agencia)};
            if (!agencia.isEmpty() && IsDigits(agencia))
                agencia = PadZero(agencia, 4);
            params.AgenciaCodigo = agencia;
        }
        if (opts.contains(QStringLiteral("--cst"))) {
            params.CSTBPe = opts.value(QStringLiteral("--cst"));
            if (params.CSTBPe.size() > 18)
                throw TUsageError{QStringLiteral("CST com mais de 18 caracteres: %1").arg(params.CSTBPe)};
        }
        params.CNPJ = opts.value(QStringLiteral("--cnpj"));
    } catch (const TUsageError &e) {
        if (!e.message.isEmpty())
            Write(stderr, QStringLiteral("tarpon-cli relatorio: %1\n\n").arg(e.message));
        Write(stderr, QString::fromUtf8(kUsoRelatorio));
        return 2;
    }

    const QString config = opts.contains(QStringLiteral("--config"))
        ? QFileInfo(opts.value(QStringLiteral("--config"))).absoluteFilePath()
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tarpon.ini"));
    ConfigLocalInit(config);

    TTerminalFeedback terminal;
    TInterruptibleFeedback feedback(terminal);
    TUserFeedbackScope scope(&feedback);
    const bool toStdout = saida == QLatin1String("-");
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
        params.CNPJ = DigitsOnly(params.CNPJ);
        // An unknown format fails before the database is asked anything.
        const TReportWriter *writer = toStdout ? nullptr : &ReportWriterFor(saida);

        DM().ConectarBancoDados();
        // Ctrl+C while the server still works on a statement stops the statement there.
        TKvZConnection *conexao = &DM().Connection();
        terminal.SetOnInterrupt([conexao] { conexao->CancelRunningStatement(); });
        const auto semCancelamento = qScopeGuard([&terminal] { terminal.SetOnInterrupt({}); });
        if (!params.AgenciaCodigo.isEmpty()) {
            TKvQuery q(&DM().Connection());
            NomeAgencia(q, params.AgenciaCodigo);
        }
        TKvClientDataSet cds;
        TReportTotals totals;
        {
            TKvQuery q(&DM().Connection());
            totals = RunReport(q, params, cds, feedback);
        }
        if (TTerminalFeedback::Interrupted())
            Abort();
        const TDataSetReportTable table(cds);
        if (toStdout) {
            Write(stdout, CopyAllText(table) + QStringLiteral("\r\n"));
        } else {
            const QString format = LocaleShortDateFormat();
            const TReportInfo info{QStringLiteral("Relatório demonstrativo de BP-e"),
                                   QLocale().toString(params.DataInicial, format) + QStringLiteral(" a ")
                                       + QLocale().toString(params.DataFinal, format)};
            writer->Write(table, info, QFileInfo(saida).absoluteFilePath());
        }
        const QString money = DisplayFormats().at(kMoneyFormat);
        Write(toStdout ? stderr : stdout,
              QStringLiteral("Quantidade de BP-e: %1\nTotal de valor contábil: %2\nTotal de base cálculo: %3\n"
                             "Total de valor ICMS: %4\n")
                  .arg(FormatNumber(DisplayFormats().at(kQuantityFormat), double(totals.Quantidade)),
                       KvFormatAmount(money, totals.ValorContabil), KvFormatAmount(money, totals.BaseCalculo),
                       KvFormatAmount(money, totals.ValorICMS)));
        return 0;
    } catch (const EAbort &) {
        return TTerminalFeedback::Interrupted() ? 130 : 1;
    } catch (const Exception &e) {
        // A statement stopped on the server by Ctrl+C fails with the server's "interrupted".
        if (TTerminalFeedback::Interrupted())
            return 130;
        Write(stderr, ErrorDisplayText(e.Message()) + u'\n');
        return 1;
    } catch (const std::exception &e) {
        Write(stderr, ErrorDisplayText(QString::fromUtf8(e.what())) + u'\n');
        return 1;
    }
}
