/*
 * Defines the three export runs as subclasses of TExportProcedure: each supplies its statement,
 * wait caption, category folders and a row handler that picks a folder from the row's situation
 * and month columns and writes the ticket's files. The shared base TXmlRun writes a document with
 * the server's answer and an event with its answer, either joined into one file in the
 * distribution layout or as the main file plus suffixed companions. ExportarXml orders the runs:
 * for an emission-date period the cancellation run and then the emission run write into one root
 * and one TExportStats, with the emission statement optionally started early on other connections;
 * for a boarding-date period only the boarding run. The free Exportar functions each build one run
 * and execute it.
 */
#include "export/XmlExport.h"

#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "export/DistributionFile.h"
#include "export/ExportSql.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

namespace {

// Suffixes that Companion appends to a ticket's main path; the ZIP manifest recognizes these same
// endings to name a file's kind.
const QString kResponse = QStringLiteral("_Response.xml");
const QString kEvento = QStringLiteral("_Evento.xml");
const QString kEventoResponse = QStringLiteral("_Evento_Response.xml");
// Raised when a row's Situacao matches none of the run's categories, which stops the run.
const QString kSemClassificacao = QStringLiteral("O XML não possuí uma classificação para o campo Situação");

QString Text(const TKvDataSet &q, const char *name)
{
    return q.FieldByName(QLatin1String(name)).AsString();
}
qint64 Int(const TKvDataSet &q, const char *name)
{
    return q.FieldByName(QLatin1String(name)).AsInteger();
}

// The runs save a ticket's main file and, next to it, the companion files of the
// transactions the server answered: no text, no file.
class TXmlRun : public TExportProcedure {
public:
    using TExportProcedure::TExportProcedure;

protected:
    // An empty text means the server gave no message or answer, so no empty companion file is
    // created.
    void SalvarCompanion(const QString &pasta, const QString &main, const QString &suffix, const QString &xml)
    {
        if (!xml.isEmpty())
            Salvar(pasta, Companion(main, suffix), xml);
    }
    // A document and the server's answer to it: in the distribution layout one file where
    // they join, otherwise the document and its response companion.
    void SalvarDocumento(const QString &pasta, const QString &main, const QString &chave, const QString &xml,
                         const QString &retorno)
    {
        // When KvBPeProcText cannot join the document and answer it returns empty text; the folder
        // is then counted as having a file without protocol and the document and response are
        // written separately as in the other layouts.
        if (LayoutDistribuicao()) {
            const QString proc = KvBPeProcText(xml, retorno, chave);
            if (!proc.isEmpty()) {
                Salvar(pasta, main, proc);
                return;
            }
            ContarSemProtocolo(pasta);
        }
        Salvar(pasta, main, xml);
        SalvarCompanion(pasta, main, kResponse, retorno);
    }
    // The event and the server's answer to it, joined the same way.
    void SalvarEvento(const QString &pasta, const QString &main, const QString &chave, const TKvDataSet &q,
                      const char *evento, const char *eventoRetorno)
    {
        const QString xml = Text(q, evento);
        const QString retorno = Text(q, eventoRetorno);
        // A row with neither event message nor answer writes nothing and is not counted; a failed
        // join counts the folder and falls back to the two separate companions, each still skipped
        // when empty.
        if (LayoutDistribuicao() && !(xml.isEmpty() && retorno.isEmpty())) {
            const QString proc = KvProcEventoText(xml, retorno, chave);
            if (!proc.isEmpty()) {
                Salvar(pasta, Companion(main, kEvento), proc);
                return;
            }
            ContarSemProtocolo(pasta);
        }
        SalvarCompanion(pasta, main, kEvento, xml);
        SalvarCompanion(pasta, main, kEventoResponse, retorno);
    }
};

// Splits cancellations into the two CANCELADO folders by comparing the month of cancellation with
// the month of emission.
class TCancelamentos final : public TXmlRun {
public:
    using TXmlRun::TXmlRun;

protected:
    QString Sql(const QDate &inicial, const QDate &final_) const override
    {
        return SqlExportarCancelamentos(inicial, final_);
    }
    QString Caption() const override
    {
        return QStringLiteral("Aguarde enquanto o sistema processa os dados de cancelamentos...");
    }
    QStringList Categorias() const override
    {
        return {QStringLiteral("CANCELADO_DENTRO_MES"), QStringLiteral("CANCELADO_FORA_MES")};
    }
    void ProcessarLinha(const TKvDataSet &q) override
    {
        // Example: emitted in month 3 and cancelled in month 3 gives CANCELADO_DENTRO_MES;
        // cancelled in month 4 gives CANCELADO_FORA_MES.
        const bool mesmoMes = Int(q, "MesDeCancelamento") == Int(q, "MesDeEmissao");
        const QString pasta = Pasta(mesmoMes ? QStringLiteral("CANCELADO_DENTRO_MES")
                                             : QStringLiteral("CANCELADO_FORA_MES"));
        const QString chave = Text(q, "ChaveAcesso");
        const QString main = MainPath(pasta, chave);
        // Outside the complete layout only the authorized message is written, under the ticket's
        // main path.
        if (!LayoutCompleto()) {
            Salvar(pasta, main, Text(q, "BPeAutorizado_XML"));
            return;
        }
        // In the complete layout the authorized document and its answer are written only for
        // same-month cancellations; a later cancellation gets just the cancellation event files,
        // named from the same main path.
        if (mesmoMes)
            SalvarDocumento(pasta, main, chave, Text(q, "BPeAutorizado_XML"),
                            Text(q, "BPeAutorizado_RetornoWebService_XML"));
        SalvarEvento(pasta, main, chave, q, "BPeCancelado_XML", "BPeCanceladoRetornoWebService_XML");
    }
};

class TPorEmissao final : public TXmlRun {
public:
    using TXmlRun::TXmlRun;

protected:
    QString Sql(const QDate &inicial, const QDate &final_) const override
    {
        return SqlExportarPorEmissao(inicial, final_);
    }
    QString Caption() const override
    {
        return QStringLiteral("Aguarde enquanto o sistema processa os autorizados, substituídos e não embarques...");
    }
    QStringList Categorias() const override
    {
        return {QStringLiteral("AUTORIZADO"), QStringLiteral("NAO_EMBARQUE"), QStringLiteral("ALTERACAO_POLTRONA"),
                QStringLiteral("SUBSTITUIDO_DENTRO_MES"), QStringLiteral("SUBSTITUIDO_FORA_MES")};
    }
    void ProcessarLinha(const TKvDataSet &q) override
    {
        const QString situacao = Text(q, "Situacao");
        const QString chave = Text(q, "ChaveAcesso");
        // For a ticket that replaced nothing the statement makes both months equal, so mesmoMes is
        // true and no replaced ticket is written for it.
        const bool mesmoMes = Int(q, "MesDeEmissaoBPeOriginal") == Int(q, "MesDeEmissaoBPe");
        const QString retorno = Text(q, "BPeRetornoWebService_XML");

        // A replaced ticket goes to SUBSTITUIDO_DENTRO_MES or SUBSTITUIDO_FORA_MES and is written
        // through SalvarDocumento whatever the layout, then the row is done.
        if (TextEquals(situacao, QStringLiteral("SUBSTITUIDO"))) {
            const QString pasta = Pasta(mesmoMes ? QStringLiteral("SUBSTITUIDO_DENTRO_MES")
                                                 : QStringLiteral("SUBSTITUIDO_FORA_MES"));
            SalvarDocumento(pasta, MainPath(pasta, chave), chave, Text(q, "BPeAutorizado_XML"), retorno);
            return;
        }

        QString categoria;
        // The category takes the spelling from this list, not from the row, so the folder name is
        // fixed whatever TextEquals accepts.
        for (const char *c : {"AUTORIZADO", "NAO_EMBARQUE", "ALTERACAO_POLTRONA"})
            if (TextEquals(situacao, QLatin1String(c)))
                categoria = QLatin1String(c);
        if (categoria.isEmpty())
            RaiseError(kSemClassificacao);
        const QString pasta = Pasta(categoria);
        const QString main = MainPath(pasta, chave);
        if (LayoutCompleto()) {
            SalvarDocumento(pasta, main, chave, Text(q, "BPeAutorizado_XML"), retorno);
            // Only a no-boarding ticket also gets its event and the event's answer.
            if (categoria == QLatin1String("NAO_EMBARQUE"))
                SalvarEvento(pasta, main, chave, q, "BPeEvento_XML", "BPeEvento_RetornoWebService_XML");
        } else {
            Salvar(pasta, main, Text(q, "BPeAutorizado_XML"));
        }

        // A replacement whose replaced ticket was emitted in another month also writes that
        // replaced ticket: for example, a replacement in month 5 of a ticket from month 4 puts the
        // month-4 ticket in SUBSTITUIDO_FORA_MES under its own key.
        if (Int(q, "TemSubstituicao") == 1 && !mesmoMes) {
            // Without a readable infBPeSub key, files named ".xml" would overwrite each other:
            // fall back to the key the database builds for the replaced ticket. A key that
            // would lead out of the folder is not a key.
            QString chaveOriginal = Text(q, "BPeOriginal_ChaveAcesso").trimmed();
            if (chaveOriginal.contains(u'/') || chaveOriginal.contains(u'\\') || chaveOriginal.contains(QChar(0)))
                chaveOriginal.clear();
            if (chaveOriginal.isEmpty())
                chaveOriginal = Text(q, "BPeOriginal_ChaveAcessoMontada");
            // With neither key the run stops, naming the replacement's key, rather than write a
            // file with no name.
            if (chaveOriginal.isEmpty())
                RaiseErrorFmt(
                    QStringLiteral("Não foi possível obter a chave de acesso do BP-e substituído pelo BP-e \"%s\"."),
                    {chave});
            const QString pastaFora = Pasta(QStringLiteral("SUBSTITUIDO_FORA_MES"));
            const QString mainOriginal = MainPath(pastaFora, chaveOriginal);
            if (LayoutCompleto())
                SalvarDocumento(pastaFora, mainOriginal, chaveOriginal, Text(q, "BPeOriginal_XML"),
                                Text(q, "BPeOriginalRetornoWebService_XML"));
            else
                Salvar(pastaFora, mainOriginal, Text(q, "BPeOriginal_XML"));
        }
    }
};

// Boarding-date run: each ticket goes to the folder of its situation, and authorized replacements
// get a folder of their own.
class TPorEmbarque final : public TXmlRun {
public:
    using TXmlRun::TXmlRun;

protected:
    QString Sql(const QDate &inicial, const QDate &final_) const override
    {
        return SqlExportarPorEmbarque(inicial, final_);
    }
    QString Caption() const override
    {
        return QStringLiteral("Aguarde enquanto o sistema processa os autorizados, substituídos e não embarques...");
    }
    QStringList Categorias() const override
    {
        return {QStringLiteral("AUTORIZADO"),         QStringLiteral("SUBSTITUIDO"),
                QStringLiteral("CANCELADO"),          QStringLiteral("NAO_EMBARQUE"),
                QStringLiteral("ALTERACAO_POLTRONA"), QStringLiteral("SUBSTITUICAO - AUTORIZADOS")};
    }
    void ProcessarLinha(const TKvDataSet &q) override
    {
        const QString situacao = Text(q, "Situacao");
        QString categoria;
        // An authorized ticket with TipoBPeSubstituicao set goes to "SUBSTITUICAO - AUTORIZADOS",
        // any other authorized one to AUTORIZADO; the other four states map to folders of the same
        // name.
        if (TextEquals(situacao, QStringLiteral("AUTORIZADO")))
            categoria = Int(q, "TipoBPeSubstituicao") != 0 ? QStringLiteral("SUBSTITUICAO - AUTORIZADOS")
                                                           : QStringLiteral("AUTORIZADO");
        else
            for (const char *c : {"SUBSTITUIDO", "CANCELADO", "NAO_EMBARQUE", "ALTERACAO_POLTRONA"})
                if (TextEquals(situacao, QLatin1String(c)))
                    categoria = QLatin1String(c);
        if (categoria.isEmpty())
            RaiseError(kSemClassificacao);

        const QString pasta = Pasta(categoria);
        const QString chave = Text(q, "ChaveAcesso");
        const QString main = MainPath(pasta, chave);
        if (!LayoutCompleto()) {
            Salvar(pasta, main, Text(q, "BPeAutorizado_XML"));
            return;
        }
        SalvarDocumento(pasta, main, chave, Text(q, "BPeAutorizado_XML"), Text(q, "BPeRetornoWebService_XML"));
        // No-boarding and cancelled tickets also get their event files.
        if (categoria == QLatin1String("NAO_EMBARQUE") || categoria == QLatin1String("CANCELADO"))
            SalvarEvento(pasta, main, chave, q, "BPeEvento_XML", "BPeEvento_RetornoWebService_XML");
    }
};

} // namespace

// Each of these builds one run over the caller's stats and executes it on its own, with no
// afterRun call.
void ExportarCancelamentos(const TExportTools &tools, const QString &root, const TExportParams &params,
                           TUserFeedback &feedback, TExportStats &stats)
{
    TCancelamentos(tools, root, params, feedback, stats).Executar();
}

void ExportarPorEmissao(const TExportTools &tools, const QString &root, const TExportParams &params,
                        TUserFeedback &feedback, TExportStats &stats)
{
    TPorEmissao(tools, root, params, feedback, stats).Executar();
}

void ExportarPorEmbarque(const TExportTools &tools, const QString &root, const TExportParams &params,
                         TUserFeedback &feedback, TExportStats &stats)
{
    TPorEmbarque(tools, root, params, feedback, stats).Executar();
}

TExportStats ExportarXml(const TExportTools &tools, const QString &root, const TExportParams &params,
                         TUserFeedback &feedback, const std::function<void()> &afterRun)
{
    TExportStats stats;
    const auto after = [&] {
        if (afterRun)
            afterRun();
    };
    // Both emission-date runs are built before either executes so they share root, params,
    // feedback and the one stats object returned at the end.
    if (params.TipoPeriodo == TTipoPeriodo::Emissao) {
        TCancelamentos cancelamentos(tools, root, params, feedback, stats);
        TPorEmissao emissao(tools, root, params, feedback, stats);
        // The query is created here so its connection can be checked for the early start and then
        // handed to the cancellation run.
        std::unique_ptr<TKvQuery> q = tools.CriarQuery();
        // The server reads the emission run's statement on the other sessions, in parts of the
        // period when there are two or more, while the cancellations are read and written on
        // this one; its rows wait, spooled, for their turn.
        if (params.Conexoes > 1 && q->Connection() && q->Connection()->Connected())
            emissao.IniciarLeitura(*q->Connection(), params.Conexoes);
        // q is moved into the run and must not be used after this line.
        cancelamentos.Executar(std::move(q));
        after();
        // afterRun is called between the runs, so raising from it stops the export before the
        // emission run writes anything.
        emissao.Executar();
    } else {
        ExportarPorEmbarque(tools, root, params, feedback, stats);
    }
    // Called once more after the last run of either branch.
    after();
    return stats;
}
