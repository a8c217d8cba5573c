#pragma once
// Tickets built for the export tests in the sandbox database, under ids, CNPJs and months
// (2031) that no other test uses, and the folder tree read back byte for byte.
#include "common/TestDbEnv.h"
#include "common/TicketRows.h"
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "db/KvQuery.h"
#include "db/KvZConnection.h"
#include "export/XmlExport.h"
#include "export/ZipExport.h"
#include "export/ZipRead.h"
#include "util/UserFeedback.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace exportfx {

using testdb::Env;
using testdb::TDbEnv;

// The export as the window and the command line run it: the data module's export queries and
// file writer, and the installed feedback.
inline TExportStats Exportar(const QString &root, const TExportParams &params)
{
    return ExportarXml(TExportTools{[] { return DM().CriarFDQuery(); }, &TDM::GravarArquivo}, root, params,
                       UserFeedback());
}

// The same into one ZIP per company; `zips` receives the archives' paths.
inline TExportStats ExportarZip(const QString &root, TExportParams params, QStringList *zips = nullptr)
{
    params.CompactarPorEmpresa = true;
    return ExportarXmlCompactado(TExportTools{[] { return DM().CriarFDQuery(); }, &TDM::GravarArquivo}, root, params,
                                 UserFeedback(), {}, zips);
}

inline std::unique_ptr<TKvZConnection> ConnectAdmin()
{
    return testdb::Connect(true, false, QStringLiteral("fixtures"));
}

// Tarpon.ini whose default connection is the sandbox's read-only account.
inline void WriteIni(const QString &path, const QString &layout, const QString &password = QString())
{
    const TDbEnv e = Env();
    testdb::WriteIni(path, e.host, e.name, e.port, e.user, password.isNull() ? e.password : password, layout);
}

// The settings of the runs under test: a Tarpon.ini in `folder` (layout "Talvik"), read as the
// program's own.
inline void UseSandboxIni(const QString &folder)
{
    const QString ini = folder + QStringLiteral("/Tarpon.ini");
    WriteIni(ini, QStringLiteral("Talvik"));
    ConfigLocalInit(ini);
}

using TText = std::optional<QString>;

struct TTicket {
    QString Nome;
    QString CNPJ; // as the database stores it (a number: 13 digits when it starts with 0)
    int IBGE = 11;
    QString Emissao;  // yyyy-MM-dd hh:mm:ss
    QString Embarque; // empty: NULL
    QString Situacao = QStringLiteral("AUTORIZADO");
    TText Msg, Ret;    // the ticket's accepted "BPE" transaction; "{SUB}" in Msg becomes the replaced key
    QString Substitui; // name of the ticket this one replaced
    bool TipoSub = false;
    QString TipoEvento; // an event with its accepted "EVENTO" transaction
    QString Registro;
    TText EvMsg, EvRet;
    int EventosAceitos = 1;        // 2: the event subqueries return two rows
    bool SemChaveAcesso = false;   // the ticket's key row does not exist
    QByteArray MsgBytes, RetBytes; // expected file bytes when not the text's UTF-8 as it stands
};

// A plain document: CR LF lines, ASCII, so its file holds exactly these bytes.
inline QString Doc(const QString &nome, const QString &tipo)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<%1>%2</%1>\r\n").arg(tipo, nome);
}
// A ticket message naming the replaced ticket's key where a replacement's message does.
inline QString DocSub(const QString &nome)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<BPe xmlns=\"http://www.portalfiscal.inf.br/bpe\">"
               "<infBPe><ide>%1</ide><infBPeSub><chBPe>{SUB}</chBPe><tpSub>1</tpSub></infBPeSub></infBPe></BPe>\r\n")
        .arg(nome);
}

class TFixture {
public:
    TFixture(int base, QList<TTicket> tickets) : m_base(base), m_tickets(std::move(tickets)) {}

    int Base() const { return m_base; }
    const QList<TTicket> &Tickets() const { return m_tickets; }
    const TTicket &Ticket(const QString &nome) const
    {
        for (const TTicket &t : m_tickets)
            if (t.Nome == nome)
                return t;
        qFatal("no ticket %s", qPrintable(nome));
    }
    bool Has(const QString &nome) const
    {
        return std::any_of(m_tickets.cbegin(), m_tickets.cend(), [&](const TTicket &t) { return t.Nome == nome; });
    }
    QString Key(const QString &nome) const { return m_keys.value(nome); }

    // The text stored for a ticket's column (msg, ret, evmsg, evret), "{SUB}" and "{KEY}" (the
    // ticket's own key) filled in.
    QString Stored(const QString &nome, const QString &campo) const
    {
        const TTicket &t = Ticket(nome);
        const TText v = campo == u"msg" ? t.Msg : campo == u"ret" ? t.Ret : campo == u"evmsg" ? t.EvMsg : t.EvRet;
        if (!v)
            return QString();
        QString s = *v;
        if (!t.Substitui.isEmpty())
            s.replace(QStringLiteral("{SUB}"), m_keys.value(t.Substitui));
        s.replace(QStringLiteral("{KEY}"), m_keys.value(t.Nome));
        return s;
    }
    QByteArray ExpectedBytes(const QString &nome, const QString &campo) const
    {
        const TTicket &t = Ticket(nome);
        if (campo == u"msg" && !t.MsgBytes.isNull())
            return t.MsgBytes;
        if (campo == u"ret" && !t.RetBytes.isNull())
            return t.RetBytes;
        return Stored(nome, campo).toUtf8();
    }

    void Remove(TKvZConnection &c) const
    {
        for (const char *table : {"Evento", "BPe", "Transacao", "ChaveAcesso"})
            c.ExecuteDirect(QStringLiteral("DELETE FROM BPe.%1 WHERE Id BETWEEN %2 AND %3")
                                .arg(QLatin1String(table))
                                .arg(m_base)
                                .arg(m_base + 999));
    }

    void Insert(TKvZConnection &c)
    {
        Remove(c);
        for (int i = 0; i < m_tickets.size(); ++i) {
            const TTicket &t = m_tickets.at(i);
            if (t.SemChaveAcesso)
                continue;
            testdb::InsertChaveAcesso(c, {m_base + i, t.IBGE, t.Emissao, t.CNPJ, 1, m_base % 100000 + i + 1});
        }
        const QMap<qint64, QString> keys = testdb::AccessKeys(c, m_base, m_base + 999);
        for (int i = 0; i < m_tickets.size(); ++i)
            m_keys.insert(m_tickets.at(i).Nome, keys.value(m_base + i));
        for (int i = 0; i < m_tickets.size(); ++i) {
            const TTicket &t = m_tickets.at(i);
            const int id = m_base + i;
            Transacao(c, id, id, QStringLiteral("BPE"), Stored(t.Nome, QStringLiteral("msg")), t.Msg.has_value(),
                      Stored(t.Nome, QStringLiteral("ret")), t.Ret.has_value());
            testdb::InsertBPe(c, {id, t.Emissao, t.Embarque, t.Situacao, t.TipoSub,
                                  t.Substitui.isEmpty() ? QVariant() : QVariant(m_base + IndexOf(t.Substitui))});
            if (t.TipoEvento.isEmpty())
                continue;
            Transacao(c, m_base + 500 + i, id, QStringLiteral("EVENTO"), Stored(t.Nome, QStringLiteral("evmsg")),
                      t.EvMsg.has_value(), Stored(t.Nome, QStringLiteral("evret")), t.EvRet.has_value());
            if (t.EventosAceitos > 1)
                Transacao(c, m_base + 800 + i, id, QStringLiteral("EVENTO"), QStringLiteral("<outro/>"), true,
                          QString(), false);
            testdb::InsertEvento(c, id, id, m_base + 500 + i, t.TipoEvento, t.Registro);
        }
    }

private:
    int IndexOf(const QString &nome) const { return testdb::IndexOfTicket(m_tickets, nome); }

    static void Transacao(TKvZConnection &c, int id, int chave, const QString &tipo, const QString &msg, bool temMsg,
                          const QString &ret, bool temRet)
    {
        testdb::InsertTransacao(c, {id, chave, tipo, 1, temMsg ? std::optional<QString>(msg) : std::nullopt,
                                    temRet ? std::optional<QString>(ret) : std::nullopt});
    }

    int m_base;
    QList<TTicket> m_tickets;
    QMap<QString, QString> m_keys;
};

// A folder tree: "rel/" for each folder (value empty), "rel" for each file with its bytes.
using TTree = QMap<QString, QByteArray>;
inline const QByteArray kDir = QByteArrayLiteral("<dir>");

inline TTree ReadTree(const QString &root)
{
    TTree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            tree.insert(rel + u'/', kDir);
        } else {
            QFile f(path);
            tree.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>"));
        }
    }
    return tree;
}

// Adds a file and the folders above it.
inline void AddFile(TTree &tree, const QString &rel, const QByteArray &bytes)
{
    QStringList parts = rel.split(u'/');
    parts.removeLast();
    QString dir;
    for (const QString &p : parts) {
        dir += p + u'/';
        tree.insert(dir, kDir);
    }
    tree.insert(rel, bytes);
}

inline void AddDir(TTree &tree, const QString &rel)
{
    AddFile(tree, rel + QStringLiteral("/x"), QByteArray());
    tree.remove(rel + QStringLiteral("/x"));
}

// Compares names first (a readable list of what is missing or extra), then every byte.
// A company's archive as the folder tree it holds (folders as ReadTree gives them), without the
// manifest and the summary; `manifesto` receives the manifest when given.
inline TTree ZipTree(const TZipRead &zip, QByteArray *manifesto = nullptr)
{
    TTree tree;
    for (const auto &[nome, bytes] : zip.Entries) {
        if (nome == u"manifesto.csv") {
            if (manifesto)
                *manifesto = bytes;
        } else if (nome != u"resumo.txt") {
            tree.insert(nome, nome.endsWith(u'/') ? kDir : bytes);
        }
    }
    return tree;
}

inline QString TreeDiff(const TTree &actual, const TTree &expected)
{
    QStringList out;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            out << QStringLiteral("missing: ") + it.key();
        else if (actual.value(it.key()) != it.value())
            out << QStringLiteral("bytes differ: %1\n  got:      %2\n  expected: %3")
                       .arg(it.key(), QString::fromLatin1(actual.value(it.key()).toHex(' ').left(600)),
                            QString::fromLatin1(it.value().toHex(' ').left(600)));
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!expected.contains(it.key()))
            out << QStringLiteral("extra: ") + it.key();
    return out.join(u'\n');
}

} // namespace exportfx
