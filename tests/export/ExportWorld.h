/*
 * Builds the tickets of the export tests and, from them, the tree each export is expected to
 * write. `Mundo` lists the tickets for `TFixture`, whose `Insert` gives each one the id base + its
 * position and reads back its key. `Saidas` lists, for each run, the rows it selects and the files
 * each row writes. `Esperado` filters those rows by period, run, fixture and filters, orders them
 * as the statements do, and turns them into folders, files and counts. File names come from
 * `TFixture::Key`, so `Esperado` gives the right names only after `Insert` has run.
 */
#pragma once
// The tickets of the export tests and what each export must write for them: a company with
// two states, one whose CNPJ begins with zero, one whose CNPJ has letters, every situation,
// replacements and cancellations inside and across months, odd documents, and a few rows that
// make a run fail.
#include "export/ExportFixture.h"

#include <QDate>
#include <algorithm>
#include <tuple>

namespace exportfx {

// Bytes that the plain documents do not show: line ends, encodings, NUL.
inline const QString kLfMsg = QString::fromUtf8(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BPe>\n<xNome>SÃO JOSÉ – Ação</xNome>\n</BPe>");
// The same characters as UTF-8, each LF turned into CR LF and a CR LF added after the last line.
inline const QByteArray kLfMsgBytes = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<BPe>\r\n<xNome>S\xc3\x83O JOS\xc3\x89 \xe2\x80\x93 "
    "A\xc3\xa7\xc3\xa3o</xNome>\r\n</BPe>\r\n");
// Mixes CR LF, lone CR and lone LF line ends, and ends in a lone CR.
inline const QString kMixedRet = QStringLiteral("a\r\nb\rc\n\nd\r");
// Every line end becomes CR LF: "b\r" gives "b\r\n" and "\n\n" gives two CR LFs. The text already
// ends in a line end, so nothing is added after "d".
inline const QByteArray kMixedRetBytes = QByteArrayLiteral("a\r\nb\r\nc\r\n\r\nd\r\n");
// The declaration names windows-1252, not UTF-8.
inline const QString kCp1252Msg = QString::fromUtf8(
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?><BPe><x>São – ç€</x></BPe>");
// Expected in the single-byte encoding its declaration names rather than UTF-8, with a closing CR
// LF.
inline const QByteArray kCp1252MsgBytes = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?><BPe><x>S\xe3o \x96 \xe7\x80</x></BPe>\r\n");
inline const QString kNulRet = QStringLiteral("abc") + QChar(0) + QStringLiteral("def");
// The file keeps only the text before the NUL, closed by CR LF; "def" is not written.
inline const QByteArray kNulRetBytes = QByteArrayLiteral("abc\r\n");

// `Mundo` files nearly every ticket under A, only z13 under Z, and the four alfa tickets under N.
struct TCompanhias {
    QString A; // 14 digits, states 11 and 35
    QString Z; // stored with 13 digits, state 51
    QString N; // alphanumeric, state 11; none when empty
};

// An authorized-by-default ticket whose message and return are plain `Doc` documents named after
// it, so their files hold the stored text byte for byte.
inline TTicket T(const QString &nome, const QString &cnpj, int ibge, const QString &emissao, const QString &embarque,
                 const QString &situacao = QStringLiteral("AUTORIZADO"))
{
    TTicket t;
    t.Nome = nome;
    t.CNPJ = cnpj;
    t.IBGE = ibge;
    t.Emissao = emissao;
    t.Embarque = embarque;
    t.Situacao = situacao;
    t.Msg = Doc(nome, QStringLiteral("BPe"));
    t.Ret = Doc(nome, QStringLiteral("retBPe"));
    return t;
}

// Adds an event and its accepted return; `Insert` stores them as an "EVENTO" transaction with id
// base + 500 + position.
inline TTicket Evento(TTicket t, const QString &tipo, const QString &registro)
{
    t.TipoEvento = tipo;
    t.Registro = registro;
    t.EvMsg = Doc(t.Nome, QStringLiteral("eventoBPe"));
    t.EvRet = Doc(t.Nome, QStringLiteral("retEventoBPe"));
    return t;
}

// `Insert` links the replacement to the replaced ticket's id, and `Stored` puts that ticket's key
// in place of "{SUB}". With `chaveNaMensagem` false the message is a plain `Doc` without
// infBPeSub.
inline TTicket Substituto(TTicket t, const QString &substitui, bool chaveNaMensagem = true)
{
    t.Substitui = substitui;
    t.TipoSub = true;
    if (chaveNaMensagem)
        t.Msg = DocSub(t.Nome);
    return t;
}

// The list order fixes each ticket's id, so reordering or inserting tickets changes every id after
// that point. Each replaced ticket must also be in the list for `IndexOf`. Most tickets sit around
// March 2031, the period under test, with pairs placed just inside and just outside its first and
// last second.
inline QList<TTicket> Mundo(const TCompanhias &c)
{
    const QString A = c.A, Z = c.Z;
    QList<TTicket> l;
    l << T("aut", A, 11, "2031-03-05 10:00:00", "2031-03-05 12:00:00")
      << T("first", A, 11, "2031-03-01 00:00:00", "2031-03-01 00:00:00")
      << T("last", A, 11, "2031-03-31 23:59:59", "2031-03-31 23:59:59")
      << T("after", A, 11, "2031-04-01 00:00:00", "2031-04-01 00:00:00")
      << T("before", A, 11, "2031-02-28 23:59:59", "2031-02-28 23:59:59")
      << T("embLate", A, 11, "2031-03-20 10:00:00", "2031-04-02 10:00:00")
      << T("embEarly", A, 11, "2031-02-20 10:00:00", "2031-03-02 10:00:00")
      << Evento(T("ne", A, 11, "2031-03-06 10:00:00", "2031-03-07 10:00:00", "NAO_EMBARQUE"), "NAO_EMBARQUE",
                "2031-03-07 11:00:00");
    // A seat change whose situation is in lower case.
    TTicket ap = Evento(T("ap", A, 11, "2031-03-06 11:00:00", "2031-03-20 10:00:00", "alteracao_poltrona"),
                        "ALTERACAO_POLTRONA", "2031-03-06 12:00:00");
    // The return column is stored as NULL, so the full export expects no response file for it.
    ap.Ret.reset();
    l << ap;
    l << T("subIn", A, 11, "2031-03-02 10:00:00", "2031-03-15 10:00:00", "SUBSTITUIDO")
      << Substituto(T("replIn", A, 11, "2031-03-03 10:00:00", "2031-03-15 11:00:00"), "subIn")
      << T("subOut", A, 11, "2031-02-20 11:00:00", "2031-02-25 10:00:00", "SUBSTITUIDO")
      << Substituto(T("replOut", A, 11, "2031-03-04 10:00:00", "2031-03-04 12:00:00"), "subOut")
      << T("chainOrig", A, 11, "2031-01-10 10:00:00", "2031-01-11 10:00:00", "SUBSTITUIDO")
      << Substituto(T("chainMid", A, 11, "2031-03-07 10:00:00", "2031-03-08 10:00:00", "SUBSTITUIDO"), "chainOrig")
      << T("fbOrig", A, 11, "2031-02-10 10:00:00", "2031-02-11 10:00:00", "SUBSTITUIDO")
      << Substituto(T("fbRepl", A, 11, "2031-03-09 10:00:00", "2031-03-09 12:00:00"), "fbOrig", false)
      << T("travOrig", A, 11, "2031-02-12 10:00:00", "2031-02-13 10:00:00", "SUBSTITUIDO");
    // A key read from the message that would lead out of the folder.
    TTicket trav = Substituto(T("travRepl", A, 11, "2031-03-17 10:00:00", "2031-03-17 12:00:00"), "travOrig");
    // The "{SUB}" placeholder is replaced before `Stored` sees it, so the message's key is a
    // relative path that climbs out of the folder. `Saidas` still expects the replaced ticket's
    // file named by its stored key.
    trav.Msg = DocSub(QStringLiteral("travRepl")).replace(QStringLiteral("{SUB}"), QStringLiteral("../../../fora"));
    l << trav << T("yearOrig", A, 11, "2030-03-15 10:00:00", "2030-03-16 10:00:00", "SUBSTITUIDO")
      << Substituto(T("yearRepl", A, 11, "2031-03-10 10:00:00", "2031-03-10 12:00:00"), "yearOrig");
    // Both documents are stored as NULL. `Saidas` expects only an empty main file, even in the
    // full export.
    TTicket nulo = T("nullDoc", A, 11, "2031-03-11 10:00:00", "2031-03-11 12:00:00");
    nulo.Msg.reset();
    nulo.Ret.reset();
    // Empty strings are stored as values, not NULL, because `Transacao` gets `temMsg` true. The
    // same single empty file is expected.
    TTicket vazio = T("emptyDoc", A, 11, "2031-03-11 11:00:00", "2031-03-11 13:00:00");
    vazio.Msg = QStringLiteral("");
    vazio.Ret = QStringLiteral("");
    TTicket lf = T("lf", A, 11, "2031-03-12 10:00:00", "2031-03-12 12:00:00");
    lf.Msg = kLfMsg;
    lf.MsgBytes = kLfMsgBytes;
    lf.Ret = kMixedRet;
    lf.RetBytes = kMixedRetBytes;
    TTicket cp = T("cp", A, 11, "2031-03-12 11:00:00", "2031-03-12 13:00:00");
    cp.Msg = kCp1252Msg;
    cp.MsgBytes = kCp1252MsgBytes;
    cp.Ret = kNulRet;
    cp.RetBytes = kNulRetBytes;
    l << nulo << vazio << lf << cp;
    // The situation is in lower case and the event return is NULL, so the full export expects no
    // event response file.
    TTicket cancLower = Evento(T("cancLower", A, 11, "2031-03-15 10:00:00", "2031-04-01 10:00:00", "cancelado"),
                               "CANCELAMENTO", "2031-03-15 11:00:00");
    cancLower.EvRet.reset();
    l << Evento(T("cancIn", A, 11, "2031-03-13 10:00:00", "2031-03-20 11:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-03-14 10:00:00")
      << Evento(T("cancOut", A, 11, "2031-02-26 10:00:00", "2031-02-27 10:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-03-02 10:00:00")
      << cancLower
      << Evento(T("cancYear", A, 11, "2030-03-20 10:00:00", "2030-03-21 10:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-03-05 10:00:00")
      // Cancelled at the very ends of the period, and just outside them.
      << Evento(T("cancFirst", A, 11, "2031-02-26 11:00:00", "2031-02-27 11:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-03-01 00:00:00")
      << Evento(T("cancLast", A, 11, "2031-02-26 12:00:00", "2031-02-27 12:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-03-31 23:59:59")
      << Evento(T("cancBefore", A, 11, "2031-02-26 13:00:00", "2031-02-27 13:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-02-28 23:59:59")
      << Evento(T("cancAfter", A, 11, "2031-02-26 14:00:00", "2031-02-27 14:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-04-01 00:00:00")
      << Evento(T("cancNot", A, 11, "2031-03-16 10:00:00", "2031-03-16 12:00:00"), "CANCELAMENTO",
                "2031-03-16 11:00:00")
      << T("sp", A, 35, "2031-03-05 10:00:00", "2031-03-05 12:00:00")
      << Evento(T("spCanc", A, 35, "2031-03-05 11:00:00", "2031-03-05 13:00:00", "CANCELADO"), "CANCELAMENTO",
                "2031-03-06 10:00:00")
      << T("z13", Z, 51, "2031-03-05 10:00:00", "2031-03-06 10:00:00");
    // Letters in the CNPJ, so in the folder's name and in every key, the replaced one too.
    if (!c.N.isEmpty()) {
        // Used in the ticket's key and folder name, not only in the CNPJ column.
        const QString N = c.N;
        l << T("alfaAut", N, 11, "2031-03-08 10:00:00", "2031-03-08 12:00:00")
          << T("alfaSub", N, 11, "2031-02-21 10:00:00", "2031-02-22 10:00:00", "SUBSTITUIDO")
          << Substituto(T("alfaRepl", N, 11, "2031-03-09 11:00:00", "2031-03-09 13:00:00"), "alfaSub")
          << Evento(T("alfaCanc", N, 11, "2031-03-10 10:00:00", "2031-03-11 10:00:00", "CANCELADO"), "CANCELAMENTO",
                    "2031-03-10 11:00:00");
    }
    // July: a situation the boarding run cannot file, after a good row.
    l << T("unk1", A, 11, "2031-07-01 10:00:00", "2031-07-01 12:00:00")
      << T("unk2", A, 11, "2031-07-01 11:00:00", "2031-07-02 12:00:00", "DENEGADO");
    // August: two accepted events of one ticket make the statement fail when it opens.
    TTicket dup = Evento(T("dup", A, 11, "2031-08-01 10:00:00", "2031-08-01 12:00:00", "NAO_EMBARQUE"), "NAO_EMBARQUE",
                         "2031-08-01 13:00:00");
    // `Insert` adds a second "EVENTO" transaction, id base + 800 + position, with the document
    // "<outro/>".
    dup.EventosAceitos = 2;
    l << dup;
    // September: a replacement without infBPeSub whose replaced ticket has no key either.
    TTicket fbBadOrig = T("fbBadOrig", A, 11, "2031-08-15 10:00:00", QString(), "SUBSTITUIDO");
    // `Insert` skips this ticket's key row, and its boarding date is NULL.
    fbBadOrig.SemChaveAcesso = true;
    l << fbBadOrig
      << Substituto(T("fbBadRepl", A, 11, "2031-09-02 10:00:00", "2031-09-02 12:00:00"), "fbBadOrig", false);
    return l;
}

// One file a row writes: category folder, the ticket whose key names it, suffix, and the
// ticket and column whose document it holds.
struct TFileOut {
    // `Who` names the file through its key; `Src` and `Field` pick the bytes through
    // `ExpectedBytes`.
    QString Cat, Who, Suffix, Src, Field;
};
inline TFileOut Main(const QString &cat, const QString &who, const QString &src = QString())
{
    // The ticket's own message column, ".xml".
    return {cat, who, QStringLiteral(".xml"), src.isEmpty() ? who : src, QStringLiteral("msg")};
}
inline TFileOut Resp(const QString &cat, const QString &who)
{
    // The ticket's return column.
    return {cat, who, QStringLiteral("_Response.xml"), who, QStringLiteral("ret")};
}
inline TFileOut Ev(const QString &cat, const QString &who)
{
    // The event message column.
    return {cat, who, QStringLiteral("_Evento.xml"), who, QStringLiteral("evmsg")};
}
inline TFileOut EvR(const QString &cat, const QString &who)
{
    // The event return column.
    return {cat, who, QStringLiteral("_Evento_Response.xml"), who, QStringLiteral("evret")};
}

// A row a run selects: run 'C' cancellations, 'E' emission, 'B' boarding.
struct TRowOut {
    QString Periodo; // yyyy-MM
    char Run;
    QString Ticket;
    // `Main` lists what an export of main documents writes, `Full` what an export of every
    // document writes; `Esperado` picks one by its `full` flag.
    QList<TFileOut> Main, Full;
};

// The order here matters only between rows that tie on CNPJ, state and date, because `Esperado`
// sorts the rows stably.
inline QList<TRowOut> Saidas()
{
    QList<TRowOut> r;
    const QString M = QStringLiteral("2031-03");
    // The main document alone, plus its response when full.
    const auto simples = [&](char run, const QString &cat, const QString &t) {
        r << TRowOut{M, run, t, {Main(cat, t)}, {Main(cat, t), Resp(cat, t)}};
    };
    // As `simples`, with the event message and event return added when full.
    const auto quatro = [&](char run, const QString &cat, const QString &t) {
        r << TRowOut{M, run, t, {Main(cat, t)}, {Main(cat, t), Resp(cat, t), Ev(cat, t), EvR(cat, t)}};
    };
    // Cancellations: the month of the event against the month of the emission.
    quatro('C', "CANCELADO_DENTRO_MES", "cancIn");
    // Emitted in March 2030 and cancelled in March 2031, yet expected inside the month.
    quatro('C', "CANCELADO_DENTRO_MES", "cancYear");
    quatro('C', "CANCELADO_DENTRO_MES", "spCanc");
    quatro('C', "CANCELADO_DENTRO_MES", "alfaCanc");
    // Emitted in February, so the full export writes only the event's two files and no main
    // document.
    r << TRowOut{M,
                 'C',
                 "cancOut",
                 {Main("CANCELADO_FORA_MES", "cancOut")},
                 {Ev("CANCELADO_FORA_MES", "cancOut"), EvR("CANCELADO_FORA_MES", "cancOut")}};
    // Events registered at the first and last second of March. cancBefore and cancAfter,
    // registered just outside, are expected in no run.
    for (const char *t : {"cancFirst", "cancLast"})
        r << TRowOut{
            M, 'C', t, {Main("CANCELADO_FORA_MES", t)}, {Ev("CANCELADO_FORA_MES", t), EvR("CANCELADO_FORA_MES", t)}};
    // The full export expects no event response because `EvRet` is NULL.
    r << TRowOut{M,
                 'C',
                 "cancLower",
                 {Main("CANCELADO_DENTRO_MES", "cancLower")},
                 {Main("CANCELADO_DENTRO_MES", "cancLower"), Resp("CANCELADO_DENTRO_MES", "cancLower"),
                  Ev("CANCELADO_DENTRO_MES", "cancLower")}};
    // Emission.
    for (const char *t :
         {"aut", "first", "last", "embLate", "cancNot", "replIn", "yearRepl", "lf", "cp", "sp", "z13", "alfaAut"})
        simples('E', "AUTORIZADO", t);
    // Even the full export expects only the main file, which has no bytes.
    for (const char *t : {"nullDoc", "emptyDoc"})
        r << TRowOut{M, 'E', t, {Main("AUTORIZADO", t)}, {Main("AUTORIZADO", t)}};
    quatro('E', "NAO_EMBARQUE", "ne");
    // Its return is NULL, so only the main file is expected in both modes.
    r << TRowOut{M, 'E', "ap", {Main("ALTERACAO_POLTRONA", "ap")}, {Main("ALTERACAO_POLTRONA", "ap")}};
    // A ticket replaced in the same month writes its response even in the export of main
    // documents.
    r << TRowOut{M,
                 'E',
                 "subIn",
                 {Main("SUBSTITUIDO_DENTRO_MES", "subIn"), Resp("SUBSTITUIDO_DENTRO_MES", "subIn")},
                 {Main("SUBSTITUIDO_DENTRO_MES", "subIn"), Resp("SUBSTITUIDO_DENTRO_MES", "subIn")}};
    // chainMid replaces chainOrig and is itself in situation SUBSTITUIDO; only its own files are
    // expected, nothing of chainOrig.
    r << TRowOut{M,
                 'E',
                 "chainMid",
                 {Main("SUBSTITUIDO_FORA_MES", "chainMid"), Resp("SUBSTITUIDO_FORA_MES", "chainMid")},
                 {Main("SUBSTITUIDO_FORA_MES", "chainMid"), Resp("SUBSTITUIDO_FORA_MES", "chainMid")}};
    // The replacement goes under AUTORIZADO, and the ticket it replaced, emitted earlier, goes
    // under SUBSTITUIDO_FORA_MES. This holds for fbRepl, whose message has no infBPeSub, and for
    // travRepl, whose message key is a path.
    for (const auto &[repl, orig] : {std::pair{"replOut", "subOut"}, std::pair{"fbRepl", "fbOrig"},
                                     std::pair{"travRepl", "travOrig"}, std::pair{"alfaRepl", "alfaSub"}})
        r << TRowOut{M,
                     'E',
                     repl,
                     {Main("AUTORIZADO", repl), Main("SUBSTITUIDO_FORA_MES", orig)},
                     {Main("AUTORIZADO", repl), Resp("AUTORIZADO", repl), Main("SUBSTITUIDO_FORA_MES", orig),
                      Resp("SUBSTITUIDO_FORA_MES", orig)}};
    // Boarding.
    for (const char *t : {"aut", "first", "last", "embEarly", "cancNot", "lf", "cp", "sp", "z13", "alfaAut"})
        simples('B', "AUTORIZADO", t);
    for (const char *t : {"nullDoc", "emptyDoc"})
        r << TRowOut{M, 'B', t, {Main("AUTORIZADO", t)}, {Main("AUTORIZADO", t)}};
    // Replacements go into their own boarding folder, not into AUTORIZADO.
    for (const char *t : {"replIn", "replOut", "fbRepl", "travRepl", "yearRepl", "alfaRepl"})
        simples('B', "SUBSTITUICAO - AUTORIZADOS", t);
    for (const char *t : {"subIn", "chainMid"})
        simples('B', "SUBSTITUIDO", t);
    quatro('B', "NAO_EMBARQUE", "ne");
    quatro('B', "CANCELADO", "cancIn");
    quatro('B', "CANCELADO", "spCanc");
    quatro('B', "CANCELADO", "alfaCanc");
    r << TRowOut{M, 'B', "ap", {Main("ALTERACAO_POLTRONA", "ap")}, {Main("ALTERACAO_POLTRONA", "ap")}};
    // The failing months: what is written before the failure.
    r << TRowOut{
        "2031-07", 'B', "unk1", {Main("AUTORIZADO", "unk1")}, {Main("AUTORIZADO", "unk1"), Resp("AUTORIZADO", "unk1")}};
    // fbBadRepl's own files are written, then the run fails on its replaced ticket, which has no
    // key.
    r << TRowOut{"2031-09",
                 'E',
                 "fbBadRepl",
                 {Main("AUTORIZADO", "fbBadRepl")},
                 {Main("AUTORIZADO", "fbBadRepl"), Resp("AUTORIZADO", "fbBadRepl")}};
    return r;
}

// The folders a run creates under each CNPJ/state branch as soon as the branch gets its first row,
// including folders that stay empty.
inline QStringList Categorias(char run)
{
    switch (run) {
    case 'C': return {"CANCELADO_DENTRO_MES", "CANCELADO_FORA_MES"};
    case 'E':
        return {"AUTORIZADO", "NAO_EMBARQUE", "ALTERACAO_POLTRONA", "SUBSTITUIDO_DENTRO_MES", "SUBSTITUIDO_FORA_MES"};
    default:
        return {"AUTORIZADO",   "SUBSTITUIDO",        "CANCELADO",
                "NAO_EMBARQUE", "ALTERACAO_POLTRONA", "SUBSTITUICAO - AUTORIZADOS"};
    }
}

// Any code other than these three gives an empty string, so a non-empty UF filter drops that
// ticket.
inline QString Sigla(int ibge)
{
    switch (ibge) {
    case 11: return QStringLiteral("RO");
    case 35: return QStringLiteral("SP");
    case 51: return QStringLiteral("MT");
    }
    return QString();
}

// Which tickets the filters let through: CNPJ by its 14 characters ("" every one), UF by its
// abbreviation ("" every one), key by ticket name ("" every one); "-" lets none through.
struct TFiltro {
    // `Cnpj14` is compared with the stored CNPJ left-padded with zeros, so Z's 13-digit value
    // matches its 14-character form that begins with 0.
    QString Cnpj14, Uf, Ticket;
};

struct TExpectation {
    TTree Tree;
    int Rows = 0;
    int Files = 0;
    // Lists each folder again for every run that reaches its branch.
    QStringList CategoryFolders; // "cnpj/ibge/cat", in the order the runs create them
};

// The tree of one export: the runs of the period type, their rows in the order the statements
// give them; `limit` stops after that many rows over all runs (a cancel).
inline TExpectation Esperado(const TFixture &fx, const QString &periodo, char tipo, bool full, const TFiltro &f,
                             int limit = -1, const QString &runs = QString())
{
    TExpectation e;
    const QList<TRowOut> saidas = Saidas();
    // An emission period runs cancellations, then emissions. Any other type runs boarding only,
    // and `runs` overrides both.
    const QString seq = !runs.isEmpty() ? runs : tipo == 'E' ? QStringLiteral("CE") : QStringLiteral("B");
    int done = 0;
    for (const QChar runChar : seq) {
        const char run = char(runChar.unicode());
        QList<TRowOut> rows;
        for (const TRowOut &r : saidas) {
            // Skips rows whose ticket the fixture lacks, such as the alfa rows when N is empty.
            if (r.Periodo != periodo || r.Run != run || !fx.Has(r.Ticket))
                continue;
            const TTicket &t = fx.Ticket(r.Ticket);
            // A "-" in any filter lets no row through in any run.
            if (f.Cnpj14 == u"-" || f.Uf == u"-" || f.Ticket == u"-")
                continue;
            if (!f.Cnpj14.isEmpty() && t.CNPJ.rightJustified(14, u'0') != f.Cnpj14)
                continue;
            if (!f.Uf.isEmpty() && Sigla(t.IBGE) != f.Uf)
                continue;
            if (!f.Ticket.isEmpty() && t.Nome != f.Ticket)
                continue;
            rows << r;
        }
        const auto when = [&](const TRowOut &r) {
            const TTicket &t = fx.Ticket(r.Ticket);
            // The dates are "yyyy-MM-dd hh:mm:ss" strings, so comparing them as text orders them
            // in time.
            return run == 'C' ? t.Registro : run == 'E' ? t.Emissao : t.Embarque;
        };
        // Sorts by the stored CNPJ text, then state, then the run's date. Each branch then forms
        // one contiguous block, which the branch check below relies on.
        std::stable_sort(rows.begin(), rows.end(), [&](const TRowOut &a, const TRowOut &b) {
            const TTicket &ta = fx.Ticket(a.Ticket), &tb = fx.Ticket(b.Ticket);
            return std::tuple(ta.CNPJ, ta.IBGE, when(a)) < std::tuple(tb.CNPJ, tb.IBGE, when(b));
        });
        // Reset for each run, so every run adds its own category folders to each branch it
        // reaches.
        QString branch;
        for (const TRowOut &r : rows) {
            // `done` counts rows over every run. A limit of 0 returns an empty tree, and stopping
            // at a branch boundary leaves the next branch without folders.
            if (limit >= 0 && done >= limit)
                return e;
            const TTicket &t = fx.Ticket(r.Ticket);
            // Built from the CNPJ as stored, not padded, so Z's folder has 13 digits.
            const QString b = t.CNPJ + u'/' + QString::number(t.IBGE);
            if (b != branch) {
                branch = b;
                for (const QString &cat : Categorias(run)) {
                    AddDir(e.Tree, b + u'/' + cat);
                    e.CategoryFolders << b + u'/' + cat;
                }
            }
            for (const TFileOut &o : full ? r.Full : r.Main) {
                // A key that `Insert` has not yet filled is empty, which leaves only the suffix as
                // the file name.
                AddFile(e.Tree, b + u'/' + o.Cat + u'/' + fx.Key(o.Who) + o.Suffix, fx.ExpectedBytes(o.Src, o.Field));
                ++e.Files;
            }
            ++e.Rows;
            ++done;
        }
    }
    return e;
}

} // namespace exportfx
