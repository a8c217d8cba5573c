/*
 * Diverts the export's file writes into one ZIP archive per company. TZipPorEmpresa replaces the
 * tools' GravarArquivo and CriarPasta hooks, splits every path under the root into the company
 * folder and the path inside it, and routes it to a TZipEmpresa keyed by the archive's name. Each
 * TZipEmpresa streams entries, keeps the first copy of a repeated path while noting copies that
 * differ, spools one manifest line per file with its SHA-256, and at Concluir adds the manifest
 * and a summary and commits. ExportarXmlCompactado runs ExportarXml with these hooks, optionally
 * maps each folder to its place in an archive, then finishes the archives in the order they were
 * first written. The hooks and Concluir take m_lock, so calls from several threads are serialized.
 */
#include "export/ZipExport.h"

#include "config/ConfigLocal.h"
#include "export/ZipWriter.h"
#include "util/Cnpj.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// Names of the two entries added at the top of every archive when it is finished.
const QString kManifesto = QStringLiteral("manifesto.csv");
const QString kResumo = QStringLiteral("resumo.txt");

// The report's CSV rule: a field with the separator, a quote or a line break goes quoted.
QByteArray CsvField(const QString &text)
{
    // Text with none of those four characters is returned unchanged as UTF-8. Example: a"b;c has a
    // quote and a separator, the quote is doubled to a""b;c and the whole is wrapped as "a""b;c".
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text.toUtf8();
    QString doubled = text;
    doubled.replace(u'"', QLatin1StringView("\"\""));
    return '"' + doubled.toUtf8() + '"';
}

// Suffixes from the longest: "_Evento_Response.xml" also ends in "_Response.xml".
struct TTipoArquivo {
    QLatin1StringView Sufixo;
    const char *Nome;
};
// The first matching suffix wins. Example: "K_Evento_Response.xml" matches the first entry, giving
// key "K" and type "resposta do evento", never the shorter "_Response.xml". A name without ".xml"
// gets no type and keeps its whole name as key.
const TTipoArquivo kTipos[] = {
    {QLatin1StringView("_Evento_Response.xml"), "resposta do evento"},
    {QLatin1StringView("_Evento.xml"), "evento"},
    {QLatin1StringView("_Response.xml"), "resposta"},
    {QLatin1StringView(".xml"), "documento"},
};

// Characters accepted in a namespace prefix when KvElementText walks back over "prefix:" before an
// element name.
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == '.';
}

// "2031-03-10T10:00:00-03:00" as the report shows a date; any other text as stored.
QString DataEmissao(const QByteArray &dhEmi)
{
    // Only the first ten characters are read as an ISO date: the example gives "10/03/2031";
    // unparsable text is shown as stored.
    const QDate d = QDate::fromString(QString::fromLatin1(dhEmi.left(10)), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString::fromUtf8(dhEmi);
}

// The decimal comma of the offices' spreadsheets.
QString Valor(const QByteArray &vBP)
{
    QString v = QString::fromUtf8(vBP);
    // Only text of digits and dots is changed, so "12.50" becomes "12,50" while "1,234.50" or
    // empty text stay as they are.
    if (!v.isEmpty() && std::all_of(v.cbegin(), v.cend(), [](QChar c) { return c.isDigit() || c == u'.'; }))
        v.replace(u'.', u',');
    return v;
}

// The company as its archive names it: the stored CNPJ's text upper-cased, trimmed and filled to
// 14 characters with leading zeros, so that every spelling of one company (another case, a
// lost leading zero) goes into one archive.
QString EmpresaNormalizada(const QString &pasta)
{
    // Example: a 13-character CNPJ folder gets one zero in front, a 14-character one is only
    // upper-cased and trimmed.
    return PadLeft(pasta.trimmed().toUpper(), 14, u'0');
}

QString NomeDoArquivo(const QString &empresa, const TExportParams &params)
{
    // Example: company folder X with a period from 2031-03-01 to 2031-03-31 gives
    // "X_20310301_20310331.zip".
    return QStringLiteral("%1_%2_%3.zip")
        .arg(empresa, params.DataInicial.toString(QStringLiteral("yyyyMMdd")),
             params.DataFinal.toString(QStringLiteral("yyyyMMdd")));
}

QString TipoPeriodoTexto(TTipoPeriodo tipo)
{
    return tipo == TTipoPeriodo::Emissao ? QStringLiteral("Data de emissão") : QStringLiteral("Data de embarque");
}

} // namespace

// Returns the trimmed text of the first element named exactly `name`, with or without a namespace
// prefix, up to the next '<'; an element that only holds child elements gives their leading
// whitespace, trimmed to empty. Empty when no such opening tag exists or nothing follows it.
QByteArray KvElementText(const QByteArray &document, QByteArrayView name)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = document.indexOf(name, from);
        if (at < 0)
            return {};
        const qsizetype close = at + name.size();
        from = close;
        // A match not followed directly by '>' is not this element's opening tag: "<vBPTotal>" and
        // "<vBP attr=...>" are both passed over.
        if (close >= document.size() || document.at(close) != '>')
            continue;
        // Walks back over "prefix:" so "<ns:vBP>" is found; a match preceded by anything but '<'
        // or a prefix, such as the '/' of "</vBP>" or the 'x' of "<xvBP>", is skipped.
        qsizetype open = at - 1;
        if (open >= 0 && document.at(open) == ':') {
            --open;
            while (open >= 0 && IsNameChar(document.at(open)))
                --open;
        }
        if (open < 0 || document.at(open) != '<')
            continue;
        // The element's text runs to the next tag, its closing tag or a child's.
        const qsizetype end = document.indexOf('<', close + 1);
        if (end < 0)
            return {};
        return document.mid(close + 1, end - close - 1).trimmed();
    }
}

// One company's archive, its manifest spooled to a temporary file until the end, and the
// counts of its summary. Only the last main document's date and value are kept: its
// companions follow it.
class TZipEmpresa {
public:
    // The manifest goes to a temporary file in the system temp folder; failing to open it raises
    // at once. The header line starts with the UTF-8 byte order mark and names the seven columns
    // each Arquivo line fills.
    TZipEmpresa(const QString &target, const QString &cnpj) : m_zip(target), m_cnpj(cnpj)
    {
        m_manifesto.setFileTemplate(QDir::temp().filePath(QStringLiteral("tarpon-manifesto-XXXXXX.csv")));
        if (!m_manifesto.open())
            RaiseCannotCreate(m_manifesto.fileTemplate(), m_manifesto.errorString());
        Manifesto(QByteArrayLiteral("\xEF\xBB\xBF"
                                    "Arquivo;Chave de acesso;Categoria;Tipo;Data de emissão;Valor (vBP);SHA-256\r\n"));
    }

    void Pasta(const QString &entry)
    {
        // Empty entries (the company folder itself) and folders already added are skipped, so each
        // folder appears once in the archive.
        if (entry.isEmpty() || m_pastas.contains(entry))
            return;
        m_zip.AddFolder(entry);
        m_pastas.insert(entry);
        // The category folders are the second level, below the state's.
        if (entry.count(u'/') == 2)
            m_categorias.append(entry.chopped(1));
    }

    qint64 Arquivo(const QString &entry, const QByteArray &bytes)
    {
        // A stream cannot take an entry back: a path comes in once. A second copy of the same
        // bytes goes silently; a different one is listed in the summary (the folder export
        // keeps the last copy, the archive the first).
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        // The hash of the first copy is kept per path; a later copy is compared with it and, when
        // it differs, listed once in m_diferentes.
        const auto antes = m_entradas.constFind(entry);
        if (antes != m_entradas.cend()) {
            if (*antes != sha && !m_diferentes.contains(entry))
                m_diferentes.append(entry);
            // The size is returned even for a skipped copy, so the caller counts bytes as if it
            // had been written.
            return bytes.size();
        }
        m_entradas.insert(entry, sha);
        m_zip.AddFile(entry, bytes);

        // Example: "SP/AUTORIZADO/K_Response.xml" gives name "K_Response.xml", folder
        // "SP/AUTORIZADO", category "AUTORIZADO", key "K".
        const qsizetype slash = entry.lastIndexOf(u'/');
        const QString nome = entry.mid(slash + 1);
        const QString pasta = slash < 0 ? QString() : entry.left(slash);
        const QString categoria = pasta.mid(pasta.lastIndexOf(u'/') + 1);
        QString chave = nome;
        const char *tipo = "";
        for (const TTipoArquivo &t : kTipos)
            if (nome.endsWith(t.Sufixo)) {
                chave.chop(t.Sufixo.size());
                tipo = t.Nome;
                break;
            }
        // Each main document replaces the remembered key, date and value, read from its dhEmi and
        // vBP elements.
        if (qstrcmp(tipo, "documento") == 0) {
            m_chave = chave;
            m_data = DataEmissao(KvElementText(bytes, "dhEmi"));
            m_valor = Valor(KvElementText(bytes, "vBP"));
        }
        // A companion gets the date and value only when its key is the last document's: a
        // cancellation written with only its event files has a different key and leaves both
        // columns blank.
        const bool doDocumento = chave == m_chave;
        // A key that a spreadsheet would run as a formula is kept as text, as the report does.
        QByteArray linha = CsvField(entry);
        linha += ';' + CsvField(SpreadsheetText(chave));
        linha += ';' + CsvField(categoria);
        linha += ';' + QByteArray(tipo);
        linha += ';' + CsvField(doDocumento ? m_data : QString());
        linha += ';' + CsvField(doDocumento ? m_valor : QString());
        linha += ';' + sha.toHex() + "\r\n";
        Manifesto(linha);

        // Counted per folder after the duplicate check, so skipped copies are in neither count.
        ++m_arquivos[pasta];
        ++m_total;
        return bytes.size();
    }

    void SomarSemProtocolo(qint64 n) { m_semProtocolo += n; }

    QString Concluir(const TExportParams &params, const QString &layout)
    {
        // The spooled manifest is flushed and rewound before it is read back into the archive;
        // either failing raises.
        if (!m_manifesto.flush() || !m_manifesto.seek(0))
            RaiseCannotCreate(m_manifesto.fileName(), m_manifesto.errorString());
        m_zip.AddFile(kManifesto, m_manifesto);
        m_zip.AddFile(kResumo, Resumo(params, layout));
        m_zip.Commit();
        return m_zip.Target();
    }

private:
    void Manifesto(const QByteArray &linha)
    {
        if (m_manifesto.write(linha) != linha.size())
            RaiseCannotCreate(m_manifesto.fileName(), m_manifesto.errorString());
    }

    QByteArray Resumo(const TExportParams &params, const QString &layout) const
    {
        const QString data = QStringLiteral("dd/MM/yyyy");
        QStringList l;
        l << QStringLiteral("Exportação de XML de BP-e");
        l << QStringLiteral("Empresa (CNPJ): %1").arg(FormatCnpj(PadLeft(m_cnpj, 14, u'0')));
        l << QStringLiteral("Período: %1 a %2 (%3)")
                 .arg(params.DataInicial.toString(data), params.DataFinal.toString(data),
                      TipoPeriodoTexto(params.TipoPeriodo));
        l << QStringLiteral("Layout de gravação: %1").arg(layout.isEmpty() ? QStringLiteral("(padrão)") : layout);
        l << QStringLiteral("UF: %1").arg(params.UF.isEmpty() ? QStringLiteral("todas") : params.UF);
        l << QStringLiteral("Chave de acesso: %1")
                 .arg(params.ChaveAcesso.isEmpty() ? QStringLiteral("todas") : params.ChaveAcesso);
        l << QStringLiteral("Compactar por empresa (ZIP): sim");
        l << QString();
        l << QStringLiteral("Arquivos por categoria:");
        for (const QString &c : m_categorias)
            l << QStringLiteral("  %1: %2").arg(c).arg(m_arquivos.value(c));
        l << QStringLiteral("Total de arquivos: %1").arg(m_total);
        // The count of files without protocol is shown only for the distribution layout.
        if (layout == kLayoutDistribuicao)
            l << QStringLiteral("Sem protocolo: %1").arg(m_semProtocolo);
        if (!m_diferentes.isEmpty()) {
            l << QString();
            l << QStringLiteral("Arquivos gravados mais de uma vez com conteúdo diferente (aqui fica o primeiro; "
                                "a exportação em pastas fica com o último):");
            for (const QString &e : m_diferentes)
                l << QStringLiteral("  %1").arg(e);
        }
        l << QString();
        l << QStringLiteral("Gerado em %1 por Tarpon %2")
                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                      QStringLiteral(TARPON_VERSION_TEXT));
        return "\xEF\xBB\xBF" + l.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    }

    TZipWriter m_zip;
    QString m_cnpj;
    QTemporaryFile m_manifesto;
    QSet<QString> m_pastas;
    QStringList m_categorias;
    QHash<QString, qint64> m_arquivos;
    qint64 m_total = 0;
    qint64 m_semProtocolo = 0;
    QHash<QString, QByteArray> m_entradas; // each entry's SHA-256
    QStringList m_diferentes;
    QString m_chave, m_data, m_valor;
};

// The layout is the one given in params or, when none is, the local configuration's default.
TZipPorEmpresa::TZipPorEmpresa(const QString &root, const TExportParams &params)
    : m_root(WithTrailingSlash(root)),
      m_params(params),
      m_layout(params.Layout ? *params.Layout : ConfigLocal().SQLLayoutPadrao())
{
}

TZipPorEmpresa::~TZipPorEmpresa() = default;

// The returned hooks capture this, so the TZipPorEmpresa must outlive every use of the tools.
TExportTools TZipPorEmpresa::Tools(const TExportTools &base)
{
    TExportTools tools = base;
    tools.GravarArquivo = [this](const QString &path, const QByteArray &bytes) { return GravarArquivo(path, bytes); };
    tools.CriarPasta = [this](const QString &path) { return CriarPasta(path); };
    return tools;
}

TZipEmpresa &TZipPorEmpresa::Empresa(const QString &path, QString &entry)
{
    const QString empresa = EmpresaNormalizada(Dividir(path, entry));
    const QString nome = NomeDoArquivo(empresa, m_params);
    auto it = m_empresas.find(nome);
    if (it == m_empresas.end()) {
        // The archive is created the first time a path of its company arrives, and its name is
        // recorded in m_ordem so Concluir finishes archives in that order; spellings that
        // normalize to one name share it.
        it = m_empresas.emplace(nome, std::make_unique<TZipEmpresa>(m_root + nome, empresa)).first;
        m_ordem.append(nome);
    }
    return *it->second;
}

QString TZipPorEmpresa::Dividir(const QString &path, QString &entry) const
{
    // A path must start with the root as given with its trailing slash; otherwise the export
    // stops. Example: root "/out/" and path "/out/X/SP/AUTORIZADO/" give company "X" and entry
    // "SP/AUTORIZADO/"; "/out/X" gives company "X" and an empty entry.
    if (!path.startsWith(m_root))
        RaiseErrorFmt(QStringLiteral("O caminho \"%s\" está fora da pasta da exportação."), {path});
    const QString rel = path.mid(m_root.size());
    const qsizetype slash = rel.indexOf(u'/');
    entry = slash < 0 ? QString() : rel.mid(slash + 1);
    return slash < 0 ? rel : rel.left(slash);
}

QString TZipPorEmpresa::Lugar(const QString &path) const
{
    QString entry;
    const QString empresa = EmpresaNormalizada(Dividir(path, entry));
    return NomeDoArquivo(empresa, m_params) + u'/' + entry;
}

bool TZipPorEmpresa::CriarPasta(const QString &path)
{
    const std::lock_guard guard(m_lock);
    QString entry;
    // Always reports success; only Dividir or TZipWriter can raise.
    Empresa(path, entry).Pasta(entry);
    return true;
}

qint64 TZipPorEmpresa::GravarArquivo(const QString &path, const QByteArray &bytes)
{
    const std::lock_guard guard(m_lock);
    QString entry;
    return Empresa(path, entry).Arquivo(entry, bytes);
}

QStringList TZipPorEmpresa::Concluir(const TExportStats &stats)
{
    const std::lock_guard guard(m_lock);
    // Folder counts without protocol are added to the archive of the folder's company; a folder
    // whose company has no archive is passed over.
    for (auto it = stats.SemProtocoloPorPasta.cbegin(); it != stats.SemProtocoloPorPasta.cend(); ++it) {
        QString entry;
        const auto empresa = m_empresas.find(NomeDoArquivo(EmpresaNormalizada(Dividir(it.key(), entry)), m_params));
        if (empresa != m_empresas.end())
            empresa->second->SomarSemProtocolo(it.value());
    }
    QStringList feitos;
    for (const QString &nome : std::as_const(m_ordem)) {
        // Names differ from each other in more than case, so no rename replaces an archive
        // this run wrote; were one to, on a system that ignores case, its documents would be
        // lost while the run reported success.
        for (const QString &feito : std::as_const(feitos))
            if (QFileInfo(feito).fileName().compare(nome, Qt::CaseInsensitive) == 0)
                RaiseErrorFmt(QStringLiteral("O arquivo \"%s\" substituiria \"%s\", gravado nesta exportação."),
                              {m_root + nome, feito});
        // Each archive is committed and then released, so finished ones are not held open while
        // the rest complete.
        feitos << m_empresas.at(nome)->Concluir(m_params, m_layout);
        m_empresas.erase(nome);
    }
    m_ordem.clear();
    return feitos;
}

TExportStats ExportarXmlCompactado(const TExportTools &tools, const QString &root, const TExportParams &params,
                                   TUserFeedback &feedback, const std::function<void()> &afterRun,
                                   QStringList *arquivos, QMap<QString, QString> *lugares)
{
    TZipPorEmpresa zips(root, params);
    // The archives are finished only after every run has returned, so their summaries include the
    // counts gathered in stats.
    TExportStats stats = ExportarXml(zips.Tools(tools), root, params, feedback, afterRun);
    if (lugares)
        for (const QString &pasta : std::as_const(stats.Folders))
            lugares->insert(pasta, zips.Lugar(pasta));
    const QStringList feitos = zips.Concluir(stats);
    if (arquivos)
        *arquivos = feitos;
    return stats;
}
