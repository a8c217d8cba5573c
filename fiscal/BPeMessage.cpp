/*
 * Works out, from a BPe message's text, the values the server's SQL would give for each report
 * field, and says when only the server can tell. kCampos lists each field's column, path and type;
 * TArvore turns the paths into a tree of element names once. Scan walks QXmlStreamReader's tokens
 * alongside the raw text and calls a handler's Inicio, Texto and Fim. TImpl collects each field's
 * text from those calls, and Ler converts it the way CONVERT, LPAD, DATE and CAST would. The file
 * also builds the SQL for the server's own reading, reads its rows back, and gives BPeLerEstrito a
 * strict read of the root, chosen elements, cStat and the emitter's CNPJ.
 */
#include "fiscal/BPeMessage.h"

#include "db/KvDataSet.h"
#include "db/KvField.h"
#include "db/KvFieldText.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <bit>
#include <vector>

namespace {

using T = TBPeCampoTipo;

// In the enumeration's order.
const TBPeCampoInfo kCampos[] = {
    {"UFDoEmitente", "/BPe/infBPe/emit/enderEmit/UF", T::Texto},
    {"DataDeEmissao", "/BPe/infBPe/ide/dhEmi", T::Data},
    {"DataHoraEmbarque", "/BPe/infBPe/infPassagem/dhEmb", T::Data},
    {"BPe_Serie", "/BPe/infBPe/ide/serie", T::Texto},
    {"BPe_Numero", "/BPe/infBPe/ide/nBP", T::Numero},
    {"LocOrig_Codigo", "/BPe/infBPe/infPassagem/cLocOrig", T::Texto},
    {"LocOrig_Nome", "/BPe/infBPe/infPassagem/xLocOrig", T::Texto},
    {"LocDest_Codigo", "/BPe/infBPe/infPassagem/cLocDest", T::Texto},
    {"LocDest_Nome", "/BPe/infBPe/infPassagem/xLocDest", T::Texto},
    {"Valor_Tarifa", "/BPe/infBPe/infValorBPe/Comp[tpComp=\"01\"]/vComp", T::Valor3},
    {"Valor_Pedagio", "/BPe/infBPe/infValorBPe/Comp[tpComp=\"02\"]/vComp", T::Valor3},
    {"Valor_TaxaEmbarque", "/BPe/infBPe/infValorBPe/Comp[tpComp=\"03\"]/vComp", T::Valor3},
    {"Valor_Seguro", "/BPe/infBPe/infValorBPe/Comp[tpComp=\"04\"]/vComp", T::Valor3},
    {"Valor_Outros", "/BPe/infBPe/infValorBPe/Comp[tpComp=\"99\"]/vComp", T::Valor3},
    {"Valor_Total", "/BPe/infBPe/infValorBPe/vBP", T::Valor3},
    {"Valor_Descontos", "/BPe/infBPe/infValorBPe/vDesconto", T::Valor3},
    {"Valor_Pago", "/BPe/infBPe/infValorBPe/vPgto", T::Valor3},
    {"ValorContabil", "/BPe/infBPe/infValorBPe/vBP", T::Valor3},
    {"CSTBPe", "/BPe/infBPe/imp/ICMS//CST", T::Texto},
    {"Valor_BaseCalculo", "/BPe/infBPe/imp/ICMS//vBC", T::Valor3},
    {"ICMS_Percentual", "//pICMS", T::Valor3},
    {"ICMS_Valor", "//vICMS", T::Valor3},
    {"tpDesconto", "/BPe/infBPe/infValorBPe/tpDesconto", T::Texto},
    {"xDesconto", "/BPe/infBPe/infValorBPe/xDesconto", T::Texto},
    {"BPeOriginal_ChaveAcesso", "/BPe/infBPe/infBPeSub/chBPe", T::Texto},
    {"IBSCBS_CST", "/BPe/infBPe/imp/IBSCBS/CST", T::Texto},
    {"IBSCBS_cClassTrib", "/BPe/infBPe/imp/IBSCBS/cClassTrib", T::Texto},
    {"IBSCBS_BaseCalculo", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/vBC", T::Valor3},
    {"IBSUF_Percentual", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSUF/pIBSUF", T::Valor4},
    {"IBSUF_Valor", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSUF/vIBSUF", T::Valor3},
    {"IBSMun_Percentual", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSMun/pIBSMun", T::Valor4},
    {"IBSMun_Valor", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/gIBSMun/vIBSMun", T::Valor3},
    {"IBS_Valor", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/vIBS", T::Valor3},
    {"CBS_Percentual", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/gCBS/pCBS", T::Valor4},
    {"CBS_Valor", "/BPe/infBPe/imp/IBSCBS/gIBSCBS/gCBS/vCBS", T::Valor3},
    {"Valor_TotalDFe", "/BPe/infBPe/imp/vTotDFe", T::Valor3},
};
static_assert(std::size(kCampos) == kBPeCampos);
// The fields from IBSCBS_CST to the end of the table are contiguous, so SqlBPeValoresPorId can
// leave them out by stopping its loop at this index.
constexpr size_t kPrimeiroIbsCbs = size_t(TBPeCampo::IBSCBS_CST);

bool IsXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The blanks the server skips before a number.
bool IsNumberBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Space plus the control characters 9 to 13 (tab, line feed, vertical tab, form feed, carriage
    // return), which is wider than the XML blanks.
    return u == u' ' || (u >= 9 && u <= 13);
}

// --- The collation of the server's comparisons (utf8mb4_general_ci, PAD SPACE) -------------

QChar Fold(QChar c)
{
    // Every surrogate half folds to U+FFFD, so any two characters outside the first plane compare
    // equal.
    if (c.isSurrogate())
        return QChar(0xFFFD);
    if (c.unicode() < 0x80)
        return c.toUpper();
    // Only the first character of a canonical decomposition is kept. For example, 'é' (U+00E9)
    // decomposes to 'e' plus U+0301 and so folds to 'E'.
    if (c.decompositionTag() == QChar::Canonical) {
        const QString d = c.decomposition();
        if (!d.isEmpty())
            c = d.at(0);
    }
    return c.toUpper();
}

// Only U+0020 is trimmed; tabs and other blanks at the end still count. Leading spaces are never
// trimmed.
QStringView DropTrailingSpaces(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.first(n);
}

// Lengths are compared in UTF-16 units after trimming. For example, "abc  " against "ABC" becomes
// "abc" against "ABC", both of length 3, and the letters fold equal. Identical units skip the
// fold.
bool CollationEqual(QStringView a, QStringView b)
{
    a = DropTrailingSpaces(a);
    b = DropTrailingSpaces(b);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

// --- Standard decoding of a text run, to check the raw text against the reader's -----------

// Appends the decoded run; false on an entity the standard does not define. Line ends are
// normalised as the standard does, unless only the entities are asked for.
bool DecodeRun(QStringView raw, QString &out, bool lineEnds = true)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // "\r\n" and a lone "\r" both become a single "\n".
        if (c == u'\r' && lineEnds) {
            out += u'\n';
            if (i + 1 < raw.size() && raw[i + 1] == u'\n')
                ++i;
            continue;
        }
        if (c != u'&') {
            out += c;
            continue;
        }
        // An '&' without a later ';' cannot be an entity, so the run is refused.
        const qsizetype semi = raw.indexOf(u';', i + 1);
        if (semi < 0)
            return false;
        const QStringView name = raw.sliced(i + 1, semi - i - 1);
        i = semi;
        if (name == u"lt")
            out += u'<';
        else if (name == u"gt")
            out += u'>';
        else if (name == u"amp")
            out += u'&';
        else if (name == u"apos")
            out += u'\'';
        else if (name == u"quot")
            out += u'"';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            // For example, "#x41" is read in base 16 and "#65" in base 10, and both give 'A'.
            // toUInt fails on an empty or non-numeric rest.
            const uint code = name.startsWith(u"#x") ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
            if (!ok || code > 0x10FFFF)
                return false;
            const char32_t cp = code;
            out += QString::fromUcs4(&cp, 1);
        } else
            return false;
    }
    return true;
}

bool SameDecoded(QStringView raw, QStringView decoded, QString &scratch)
{
    // Without '&' or '\r' the decoding could change nothing, so the raw text must equal the
    // reader's text exactly.
    if (!raw.contains(u'&') && !raw.contains(u'\r'))
        return raw == decoded;
    scratch.clear();
    return DecodeRun(raw, scratch) && scratch == decoded;
}

// A CDATA section's text as written against the reader's, whose line ends are normalised.
bool SameLineEnds(QStringView raw, QStringView text, QString &scratch)
{
    if (!raw.contains(u'\r'))
        return raw == text;
    scratch = raw.toString();
    scratch.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return scratch == text;
}

// --- One pass over a message: QXmlStreamReader checks it, the raw text gives the pieces ------

enum class TScanFim {
    Ok,
    SemRaiz,    // nothing but blanks
    MalFormado, // not well-formed in a way the server refuses too
    Incerto,    // refused here, perhaps read by the server; or a construct left to the server
};

// The scan follows the reader's tokens over the raw text, so the handler gets the element
// names and the text pieces as written (entities and all), the way the server sees them.
template <class Handler>
TScanFim Scan(QXmlStreamReader &r, QStringView src, bool namespaces, Handler &h, QString *erro = nullptr)
{
    // pos is the cursor in the raw text, moved past each token's written form. The reader may
    // split one text run into several Characters tokens; run joins them and inRun marks that one
    // is pending. names holds the open elements' names as written.
    QString run, scratch;
    bool inRun = false;
    bool selfClose = false;
    bool rootSeen = false;
    qsizetype pos = 0;
    std::vector<QStringView> names;
    const qsizetype n = src.size();

    // The pending run's raw form reaches up to the next '<'. It must decode to what the reader
    // gave. For example, the raw "S&amp;A" matches the reader's "S&A", and the handler then
    // receives "S&amp;A". Text outside the root is never passed on.
    const auto flush = [&]() -> bool {
        if (!inRun)
            return true;
        inRun = false;
        qsizetype lt = src.indexOf(u'<', pos);
        if (lt < 0)
            lt = n;
        const QStringView raw = src.sliced(pos, lt - pos);
        if (!SameDecoded(raw, run, scratch))
            return false;
        run.clear();
        if (!names.empty() && !raw.isEmpty())
            h.Texto(raw, false);
        pos = lt;
        return true;
    };
    // Outside every element, the cursor steps over blanks before matching the next token's
    // opening. Inside an element, blanks belong to a text run.
    const auto skipBlanksOutside = [&] {
        if (names.empty())
            while (pos < n && IsXmlBlank(src[pos]))
                ++pos;
    };
    const auto at = [&](QStringView s) { return src.sliced(pos).startsWith(s); };
    // A name ends at a blank, a '/' or a '>'. Any namespace prefix stays part of it.
    const auto nameAt = [&](qsizetype from) {
        qsizetype e = from;
        while (e < n && !IsXmlBlank(src[e]) && src[e] != u'/' && src[e] != u'>')
            ++e;
        return src.sliced(from, e - from);
    };
    // The '>' closing the tag at pos, past quoted attribute values.
    const auto tagEnd = [&]() -> qsizetype {
        QChar quote;
        for (qsizetype i = pos + 1; i < n; ++i) {
            const QChar c = src[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'>')
                return i;
        }
        return -1;
    };

    r.clear();
    r.setNamespaceProcessing(namespaces);
    r.addData(src.toString());
    for (;;) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Only a written declaration is skipped. Without one, the cursor stays at 0.
            if (at(u"<?xml")) {
                const qsizetype e = src.indexOf(u"?>", pos);
                if (e < 0)
                    return TScanFim::Incerto;
                pos = e + 2;
            }
            break;
        case QXmlStreamReader::Characters:
            if (!r.isCDATA()) {
                inRun = true;
                run += r.text();
                break;
            }
            // A CDATA section ends any pending text run first, so the two are compared separately.
            if (!flush())
                return TScanFim::Incerto;
            skipBlanksOutside();
            if (!at(u"<![CDATA[")) {
                return TScanFim::Incerto;
            } else {
                // 9 is the length of "<![CDATA[".
                const qsizetype e = src.indexOf(u"]]>", pos + 9);
                if (e < 0)
                    return TScanFim::Incerto;
                const QStringView inner = src.sliced(pos + 9, e - pos - 9);
                if (!SameLineEnds(inner, r.text(), scratch))
                    return TScanFim::Incerto;
                // The section's inner text goes to the handler as written, flagged as CDATA.
                if (!names.empty() && !inner.isEmpty())
                    h.Texto(inner, true);
                pos = e + 3;
            }
            break;
        case QXmlStreamReader::StartElement: {
            if (!flush())
                return TScanFim::Incerto;
            skipBlanksOutside();
            // The cursor must sit on the opening of a start tag, not on an end tag, a comment or a
            // processing instruction.
            if (pos + 1 >= n || src[pos] != u'<' || src[pos + 1] == u'/' || src[pos + 1] == u'!'
                || src[pos + 1] == u'?')
                return TScanFim::Incerto;
            const qsizetype gt = tagEnd();
            if (gt < 0)
                return TScanFim::Incerto;
            const QStringView name = nameAt(pos + 1);
            rootSeen = true;
            // The handler receives the position of the tag's '<'.
            h.Inicio(name, pos);
            names.push_back(name);
            // A '/' just before '>' means no end tag follows in the text. The reader reports this
            // element's EndElement next, with no token in between.
            selfClose = src[gt - 1] == u'/';
            pos = gt + 1;
            break;
        }
        case QXmlStreamReader::EndElement:
            // An end with no open element means the cursor and the reader have gone out of step.
            if (!flush() || names.empty())
                return TScanFim::Incerto;
            if (selfClose) {
                selfClose = false;
            } else {
                if (!at(u"</"))
                    return TScanFim::Incerto;
                // An end tag has no quoted values, so its first '>' closes it.
                const qsizetype gt = src.indexOf(u'>', pos);
                if (gt < 0)
                    return TScanFim::Incerto;
                pos = gt + 1;
            }
            names.pop_back();
            // The handler receives the position just past the end tag.
            h.Fim(pos);
            break;
        case QXmlStreamReader::Comment: {
            if (!flush())
                return TScanFim::Incerto;
            skipBlanksOutside();
            if (!at(u"<!--"))
                return TScanFim::Incerto;
            const qsizetype e = src.indexOf(u"-->", pos + 4);
            if (e < 0)
                return TScanFim::Incerto;
            pos = e + 3;
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            if (!flush())
                return TScanFim::Incerto;
            skipBlanksOutside();
            if (!at(u"<?"))
                return TScanFim::Incerto;
            const qsizetype e = src.indexOf(u"?>", pos + 2);
            if (e < 0)
                return TScanFim::Incerto;
            pos = e + 2;
            break;
        }
        // Text after the root still has to match before the scan counts as Ok.
        case QXmlStreamReader::EndDocument: return flush() ? TScanFim::Ok : TScanFim::Incerto;
        case QXmlStreamReader::Invalid: {
            if (erro)
                *erro = r.errorString();
            if (!flush())
                return TScanFim::Incerto;
            // A document cut short with its root still open is MalFormado. Anything else cut short
            // is SemRaiz only when no root was seen and nothing but blanks remains.
            if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                // Cut short inside the root: the server's parser ends with open elements too.
                if (rootSeen && !names.empty())
                    return TScanFim::MalFormado;
                skipBlanksOutside();
                return !rootSeen && pos == n ? TScanFim::SemRaiz : TScanFim::Incerto;
            }
            // An end tag that closes another element than the open one.
            if (r.error() == QXmlStreamReader::NotWellFormedError && !names.empty() && at(u"</")
                && nameAt(pos + 2) != names.back())
                return TScanFim::MalFormado;
            return TScanFim::Incerto;
        }
        // Every remaining token type ends the scan as Incerto.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::NoToken:
            // A document type may declare entities the server would leave as written.
            if (erro)
                *erro = QStringLiteral("Declaração de tipo de documento não aceita.");
            return TScanFim::Incerto;
        }
    }
}

// --- The paths of the report's values ------------------------------------------------------

struct TPredicado {
    // For `Comp[tpComp="01"]/vComp`, Chave is "tpComp", Valor is "01", Filho is "vComp", and Campo
    // is the field's index in kCampos.
    QString Chave; // the child compared, tpComp
    QString Valor; // with this text
    QString Filho; // the child whose text is the value, vComp
    int Campo;
};

struct TNo {
    QString Nome;
    std::vector<int> Filhos;
    // Bit k stands for kCampos[k]. The table's 36 fields fit in one 64-bit mask.
    quint64 Campos = 0;                                    // the element's own text feeds these
    std::vector<std::pair<QString, quint64>> Descendentes; // ICMS//CST: any element below named so
    std::vector<TPredicado> Predicados;                    // Comp[tpComp="01"]/vComp
};

// A tree of the path steps, built once. Paths that share a prefix share nodes. For example, the
// paths of Valor_Total and ValorContabil both end at the same vBP node, which then carries both
// bits.
struct TArvore {
    std::vector<TNo> Nos{TNo{}};                       // 0: the document
    std::vector<std::pair<QString, quint64>> Qualquer; // //pICMS: anywhere

    // A linear search of the node's children by name; -1 when none matches.
    int Filho(int no, QStringView nome) const
    {
        for (int f : Nos[size_t(no)].Filhos)
            if (Nos[size_t(f)].Nome == nome)
                return f;
        return -1;
    }
    // Nodes are referred to by index: push_back may move them, so no reference is held across it.
    int FilhoOuNovo(int no, const QString &nome)
    {
        const int f = Filho(no, nome);
        if (f >= 0)
            return f;
        Nos.push_back(TNo{nome, {}, 0, {}, {}});
        Nos[size_t(no)].Filhos.push_back(int(Nos.size()) - 1);
        return int(Nos.size()) - 1;
    }

    // For example, "/BPe/infBPe/imp/ICMS//CST" walks BPe, infBPe, imp and ICMS, then records "CST"
    // as a descendant rule of ICMS. "//pICMS" goes to Qualquer and matches at any depth.
    TArvore()
    {
        for (int campo = 0; campo < int(kBPeCampos); ++campo) {
            const QString caminho = QString::fromLatin1(kCampos[campo].Caminho);
            const quint64 bit = quint64(1) << campo;
            if (caminho.startsWith(u"//")) {
                Qualquer.push_back({caminho.mid(2), bit});
                continue;
            }
            const qsizetype desc = caminho.indexOf(u"//");
            // mid(1) drops the path's leading '/' before the split.
            const QStringList passos = (desc >= 0 ? caminho.left(desc) : caminho).mid(1).split(u'/');
            int no = 0;
            for (qsizetype i = 0; i < passos.size(); ++i) {
                const QString &passo = passos[i];
                const qsizetype colchete = passo.indexOf(u'[');
                if (colchete < 0) {
                    no = FilhoOuNovo(no, passo);
                    continue;
                }
                // Name[key="value"] followed by the last step.
                no = FilhoOuNovo(no, passo.left(colchete));
                // For `Comp[tpComp="01"]`, cond is `tpComp="01"`. The next line's mid strips the
                // '=' and both quotes to leave "01", and passos[i + 1] is "vComp". So a predicate
                // step must have a step after it.
                const QString cond = passo.mid(colchete + 1, passo.size() - colchete - 2);
                const qsizetype igual = cond.indexOf(u'=');
                Nos[size_t(no)].Predicados.push_back(
                    {cond.left(igual), cond.mid(igual + 2, cond.size() - igual - 3), passos[i + 1], campo});
                // The predicate takes the field's value, so the steps after it build no node and
                // no bit is set below.
                no = -1;
                break;
            }
            if (no < 0)
                continue;
            if (desc >= 0) {
                const QString nome = caminho.mid(desc + 2);
                auto &d = Nos[size_t(no)].Descendentes;
                // Several fields with the same descendant name under one node share one rule, with
                // their bits merged.
                auto it = std::find_if(d.begin(), d.end(), [&](const auto &p) { return p.first == nome; });
                if (it == d.end())
                    d.push_back({nome, bit});
                else
                    it->second |= bit;
            } else
                Nos[size_t(no)].Campos |= bit;
        }
    }
};

const TArvore &Arvore()
{
    // Built on first use. A function-local static is initialised once, even when first called from
    // several threads.
    static const TArvore arvore;
    return arvore;
}

// All rules with the same name add their bits. An empty result means the name feeds no field by
// these rules.
quint64 Busca(const std::vector<std::pair<QString, quint64>> &regras, QStringView nome)
{
    quint64 m = 0;
    for (const auto &[n, bits] : regras)
        if (n == nome)
            m |= bits;
    return m;
}

// --- What the server's functions make of the texts -----------------------------------------

// CONVERT(... USING UTF8): the three-byte set has no room for characters beyond the first plane.
void ToUtf8mb3(QString &s)
{
    // Each surrogate pair becomes one '?'. For example, a character from beyond the first plane
    // shrinks from two units to one.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            s.replace(i, 2, u'?');
}

enum class TConversao { Ok, Incerta };

// CAST(text AS DECIMAL(10, scale)) in ten-thousandths: the leading number (exponent included),
// rounded half away from zero, held at the type's largest value; 0 when there is none.
TConversao Decimal(QStringView s, int scale, qint64 &out)
{
    out = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsNumberBlank(s[i]))
        ++i;
    // A non-ASCII character where the number would start cannot be judged here, so the server is
    // asked.
    if (i < n && s[i].unicode() >= 0x80)
        return TConversao::Incerta;
    bool negativo = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        negativo = s[i++] == u'-';
    QString digitos;
    qsizetype inteiros = 0;
    bool algum = false;
    // Only ASCII digits count; isDigit alone would accept digits of other scripts.
    while (i < n && s[i].isDigit() && s[i].unicode() < 0x80) {
        digitos += s[i++];
        ++inteiros;
        algum = true;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 0x80) {
            digitos += s[i++];
            algum = true;
        }
    }
    // No digit at all, as in "abc" or ".", gives 0 as a read value, not an uncertain one.
    if (!algum)
        return TConversao::Ok;
    qint64 expoente = 0;
    // An 'e' with no digit after it is not an exponent. For example, "1e" reads as 1.
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        bool expNeg = false;
        if (j < n && (s[j] == u'-' || s[j] == u'+'))
            expNeg = s[j++] == u'-';
        if (j < n && s[j].isDigit() && s[j].unicode() < 0x80) {
            while (j < n && s[j].isDigit() && s[j].unicode() < 0x80) {
                expoente = expoente * 10 + s[j++].digitValue();
                // Exponents beyond 1000 are left to the server, as are numbers with over 60
                // digits.
                if (expoente > 1000)
                    return TConversao::Incerta;
            }
            if (expNeg)
                expoente = -expoente;
        }
    }
    if (digitos.size() > 60)
        return TConversao::Incerta;
    // The digits with the point moved by the exponent and the scale: the integer part is the
    // result in the scale's units, the next digit rounds it.
    const qint64 ponto = inteiros + expoente + scale;
    // DECIMAL(10, scale) holds ten digits in all, so its largest value in the scale's units is
    // 9999999999, for example 9999999.999 at scale 3.
    const qint64 maximo = 9999999999; // ten digits
    qint64 unidades = 0;
    bool estoura = false;
    // Positions past the written digits count as zeros: "1e2" at scale 3 gives 100000. A point at
    // or before the first digit gives 0 units.
    for (qint64 k = 0; k < ponto && !estoura; ++k) {
        const int d = k < digitos.size() ? digitos[k].digitValue() : 0;
        unidades = unidades * 10 + d;
        if (unidades > maximo)
            estoura = true;
    }
    if (!estoura && ponto >= 0 && ponto < digitos.size() && digitos[ponto].digitValue() >= 5)
        ++unidades;
    if (estoura || unidades > maximo)
        unidades = maximo;
    // Scale 3 is multiplied by 10 and scale 4 is kept, so every value ends in ten-thousandths:
    // "1e2" becomes 1000000.
    for (int k = scale; k < 4; ++k)
        unidades *= 10;
    // The sign is applied last, so "-0.00001" at scale 3 gives 0.
    out = negativo ? -unidades : unidades;
    return TConversao::Ok;
}

// The value of `count` ASCII digits starting at `at`. It gives -1 when the text is too short or a
// character is not a digit. For example, "2024-12" at 0 for 4 gives 2024.
int Digits(QStringView s, qsizetype at, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k) {
        if (at + k >= s.size())
            return -1;
        const QChar c = s[at + k];
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// DATE() of the message's date and time (2024-12-05T10:11:12-03:00): the date. Other forms,
// which the server reads by its own loose rules, are left to it.
TConversao Data(QStringView s, QDate &out)
{
    // An empty text gives an invalid date, which Ler marks as null.
    out = QDate();
    if (s.isEmpty())
        return TConversao::Ok;
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    const int ano = Digits(s, i, 4), mes = Digits(s, i + 5, 2), dia = Digits(s, i + 8, 2);
    // The digit checks have already proved the text reaches position i + 9, so the '-' positions
    // can be read.
    if (ano < 0 || mes < 0 || dia < 0 || s[i + 4] != u'-' || s[i + 7] != u'-')
        return TConversao::Incerta;
    i += 10;
    if (i < s.size()) {
        if (s[i] != u'T' && s[i] != u' ')
            return TConversao::Incerta;
        // For example, in "T10:11:12" the hour starts one unit past the 'T' and the colons sit at
        // offsets 3 and 6.
        const int h = Digits(s, i + 1, 2), m = Digits(s, i + 4, 2), seg = Digits(s, i + 7, 2);
        if (h < 0 || m < 0 || seg < 0 || s[i + 3] != u':' || s[i + 6] != u':' || h > 23 || m > 59 || seg > 59)
            return TConversao::Incerta;
        i += 9;
        // After the seconds only a zone sign or 'Z' may follow, so fractional seconds are left to
        // the server. The zone is not checked further and does not move the date.
        if (i < s.size() && s[i] != u'-' && s[i] != u'+' && s[i] != u'Z')
            return TConversao::Incerta;
    }
    out = QDate(ano, mes, dia);
    // A calendar-impossible date such as 2024-02-30 is left to the server.
    return out.isValid() ? TConversao::Ok : TConversao::Incerta;
}

} // namespace

const TBPeCampoInfo &BPeCampoInfo(TBPeCampo campo)
{
    return kCampos[size_t(campo)];
}

QString BPeCampoSql(TBPeCampo campo, const QString &fonte)
{
    const TBPeCampoInfo &info = BPeCampoInfo(campo);
    // Double quotes in the path are escaped with a backslash so the path stays inside the SQL
    // string literal.
    const QString extrai = QStringLiteral("ExtractValue(%1, \"%2\")")
                               .arg(fonte, QString::fromLatin1(info.Caminho).replace(u'"', QStringLiteral("\\\"")));
    switch (info.Tipo) {
    case T::Texto: return QStringLiteral("CONVERT(%1 USING UTF8)").arg(extrai);
    // LPAD also cuts a longer text to its first 10 characters; Ler pads and cuts the same way.
    case T::Numero: return QStringLiteral("LPAD(CONVERT(%1 USING UTF8), 10, \"0\")").arg(extrai);
    case T::Data: return QStringLiteral("DATE(CONVERT(%1 USING UTF8))").arg(extrai);
    // IFNULL turns a missing value into 0, and adding 0E0 makes the result a floating value.
    case T::Valor3: return QStringLiteral("IFNULL(CAST(%1 AS DECIMAL(10,3)), 0) + 0E0").arg(extrai);
    case T::Valor4: return QStringLiteral("IFNULL(CAST(%1 AS DECIMAL(10,4)), 0) + 0E0").arg(extrai);
    }
    return QString();
}

// The pieces of text collected for the values while the message streams by.
struct TBPeMessageReader::TImpl {
    struct TAberto {
        int No;              // the element's place on the report's paths, -1 when off them
        quint64 Campos;      // the values its own text feeds
        // Bit n is node n of the tree. Only nodes numbered below 64 can be recorded.
        quint64 Ativos;      // the paths' nodes below which a descendant step is open
        quint64 ChaveDe = 0; // predicates of the parent it is the compared child of
        quint64 ValorDe = 0; // and the value child of
        int Quadro = -1;     // its predicates' frame, when it holds predicates
    };
    struct TQuadro {
        int No;
        // Bit k is set once the compared child of predicate k has matched its value.
        quint64 Confere = 0;
        std::vector<QString> Coletado; // per predicate of the node
    };

    QXmlStreamReader Reader;
    QString Mensagem;
    QString Decodificado;
    std::array<QString, kBPeCampos> Textos;
    std::vector<TAberto> Pilha;
    std::vector<TQuadro> Quadros;

    void Inicio(QStringView nome, qsizetype)
    {
        const TArvore &a = Arvore();
        TAberto e{-1, 0, 0};
        e.Campos = Busca(a.Qualquer, nome);
        // The root's parent is node 0, the document. Below an element that is off the paths, every
        // descendant is off the paths too, but the inherited Ativos still lets descendant rules
        // match at any depth.
        const int pai = Pilha.empty() ? 0 : Pilha.back().No;
        quint64 ativos = Pilha.empty() ? 0 : Pilha.back().Ativos;
        if (pai >= 0) {
            const TNo &p = a.Nos[size_t(pai)];
            if (!p.Descendentes.empty() && pai < 64)
                ativos |= quint64(1) << pai;
            e.No = a.Filho(pai, nome);
            // A child is checked against the predicates only when its parent holds a frame. A name
            // can be both the key and the value child of different predicates.
            if (!p.Predicados.empty() && !Pilha.empty() && Pilha.back().Quadro >= 0) {
                for (size_t k = 0; k < p.Predicados.size(); ++k) {
                    if (p.Predicados[k].Chave == nome)
                        e.ChaveDe |= quint64(1) << k;
                    if (p.Predicados[k].Filho == nome)
                        e.ValorDe |= quint64(1) << k;
                }
            }
        }
        e.Ativos = ativos;
        // Each set bit names a node whose descendant rules apply. bits &= bits - 1 clears the
        // lowest bit for the next round.
        for (quint64 bits = ativos; bits; bits &= bits - 1)
            e.Campos |= Busca(a.Nos[size_t(std::countr_zero(bits))].Descendentes, nome);
        if (e.No >= 0) {
            const TNo &no = a.Nos[size_t(e.No)];
            e.Campos |= no.Campos;
            if (!no.Predicados.empty()) {
                Quadros.push_back(TQuadro{e.No, 0, std::vector<QString>(no.Predicados.size())});
                e.Quadro = int(Quadros.size()) - 1;
            }
        }
        Pilha.push_back(e);
    }

    static void Junta(QString &v, QStringView pedaco)
    {
        // Pieces of one field are joined with a single space. For example, "a" and then "b" give
        // "a b".
        if (!v.isEmpty())
            v += u' ';
        v += pedaco;
    }

    // Each text run and each CDATA section arrives separately. So "a<!--c-->b" in one element
    // feeds its fields "a b".
    void Texto(QStringView pedaco, bool cdata)
    {
        // The server leaves entities as written, so a name would show "S&amp;A" where the
        // ticket says "S&A": the one place where the values part from the server's on purpose.
        // The scan has checked that every entity is one the standard defines.
        if (!cdata && pedaco.contains(u'&')) {
            Decodificado.resize(0);
            // Only entities are decoded here; line ends stay as written. The result is not checked
            // because the scan has already decoded this run successfully.
            DecodeRun(pedaco, Decodificado, false);
            pedaco = Decodificado;
        }
        // Text feeds only the innermost open element's fields, never its ancestors'.
        const TAberto &e = Pilha.back();
        for (quint64 bits = e.Campos; bits; bits &= bits - 1)
            Junta(Textos[size_t(std::countr_zero(bits))], pedaco);
        if ((e.ChaveDe | e.ValorDe) && Pilha.size() >= 2) {
            // The parent's entry, one below the top, holds the frame. ChaveDe and ValorDe were set
            // only when that frame existed.
            TQuadro &q = Quadros[size_t(Pilha[Pilha.size() - 2].Quadro)];
            const TNo &no = Arvore().Nos[size_t(q.No)];
            for (quint64 bits = e.ChaveDe; bits; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                // The key's text is compared under the collation. For example, "01 " matches "01",
                // but " 01" does not.
                if (CollationEqual(pedaco, no.Predicados[size_t(k)].Valor))
                    q.Confere |= quint64(1) << k;
            }
            for (quint64 bits = e.ValorDe; bits; bits &= bits - 1)
                Junta(q.Coletado[size_t(std::countr_zero(bits))], pedaco);
        }
    }

    // The frame is resolved only when its element closes, so the key and value children may come
    // in either order. For example, `<Comp><vComp>10.00</vComp><tpComp>01</tpComp></Comp>` feeds
    // "10.00" to Valor_Tarifa.
    void Fim(qsizetype)
    {
        const TAberto e = Pilha.back();
        Pilha.pop_back();
        if (e.Quadro < 0)
            return;
        const TQuadro &q = Quadros[size_t(e.Quadro)];
        const TNo &no = Arvore().Nos[size_t(q.No)];
        for (size_t k = 0; k < no.Predicados.size(); ++k)
            if ((q.Confere >> k) & 1 && !q.Coletado[k].isEmpty())
                Junta(Textos[size_t(no.Predicados[k].Campo)], q.Coletado[k]);
        // Frames are pushed when their element opens and popped when it closes, so the closing
        // element's frame is the last one.
        Quadros.pop_back();
    }
};

TBPeMessageReader::TBPeMessageReader() : d(new TImpl) {}

TBPeMessageReader::~TBPeMessageReader()
{
    delete d;
}

TBPeLeitura Nulos(TBPeValores &v, TBPeLeitura leitura)
{
    // Every field becomes null, with a zero value and an invalid date, and the read is marked with
    // `leitura`.
    v.m_nulo.fill(true);
    v.m_valor.fill(0);
    v.m_data.fill(QDate());
    v.Leitura = leitura;
    return leitura;
}

TBPeLeitura TBPeMessageReader::SemMensagem(TBPeValores &valores)
{
    return Nulos(valores, TBPeLeitura::Nula);
}

TBPeLeitura TBPeMessageReader::Ler(const TKvField &mensagem, TBPeValores &valores)
{
    // A null column means no message: all fields are null and the read counts as Nula.
    if (mensagem.IsNull())
        return SemMensagem(valores);
    const QString texto = mensagem.AsString();
    return Ler(QStringView(texto), valores);
}

TBPeLeitura TBPeMessageReader::Ler(QByteArrayView utf8, TBPeValores &valores)
{
    const QString texto = QString::fromUtf8(utf8);
    return Ler(QStringView(texto), valores);
}

TBPeLeitura TBPeMessageReader::Ler(QStringView mensagem, TBPeValores &v)
{
    const auto nulos = [&v](TBPeLeitura leitura) { return Nulos(v, leitura); };
    // The state is reset on every call, so one reader serves many messages.
    for (QString &t : d->Textos)
        t.resize(0);
    d->Pilha.clear();
    d->Quadros.clear();
    // Namespace processing is off, so names are matched as written. A prefixed `p:BPe` is then off
    // every path and feeds nothing.
    const TScanFim fim = Scan(d->Reader, mensagem, false, *d);
    d->Reader.clear();
    // A message the server also refuses gives all fields null. An uncertain one gives null fields
    // until the server is asked.
    if (fim == TScanFim::MalFormado)
        return nulos(TBPeLeitura::Nula);
    if (fim == TScanFim::Incerto)
        return nulos(TBPeLeitura::PerguntarAoServidor);
    // Read, or nothing to read (the server gives empty texts then).
    v.Leitura = TBPeLeitura::Lida;
    // From here on every field starts non-null with empty text. A path found nowhere gives an
    // empty text, a null date or a zero value.
    for (size_t c = 0; c < kBPeCampos; ++c) {
        QString &texto = d->Textos[c];
        v.m_nulo[c] = false;
        v.m_valor[c] = 0;
        v.m_data[c] = QDate();
        switch (kCampos[c].Tipo) {
        case T::Texto:
        case T::Numero:
            ToUtf8mb3(texto);
            if (kCampos[c].Tipo == T::Numero)
                texto = texto.size() >= 10 ? texto.left(10) : QString(10 - texto.size(), u'0') + texto;
            v.m_texto[c] = texto;
            break;
        case T::Data:
            ToUtf8mb3(texto);
            // A date this code cannot read sends the whole message to the server, not just this
            // field.
            if (Data(texto, v.m_data[c]) != TConversao::Ok)
                return nulos(TBPeLeitura::PerguntarAoServidor);
            v.m_nulo[c] = !v.m_data[c].isValid();
            break;
        case T::Valor3:
        case T::Valor4:
            if (Decimal(texto, kCampos[c].Tipo == T::Valor3 ? 3 : 4, v.m_valor[c]) != TConversao::Ok)
                return nulos(TBPeLeitura::PerguntarAoServidor);
            break;
        }
    }
    return v.Leitura;
}

QString SqlBPeValoresPorId(const QList<qint64> &ids, TBPeOrigemMensagem origem, bool incluirIbsCbs)
{
    QString sql = QStringLiteral("SELECT BPe.Id AS BPe_Id");
    // Each column is aliased with the field's Coluna name, which BPeValoresDaLinha looks up again.
    for (size_t c = 0; c < (incluirIbsCbs ? kBPeCampos : kPrimeiroIbsCbs); ++c)
        sql += QStringLiteral(", ") + BPeCampoSql(TBPeCampo(c), QStringLiteral("Transacao.Mensagem"))
               + QStringLiteral(" AS ") + QLatin1String(kCampos[c].Coluna);
    // For Transacao, the message comes from the transaction the BPe row points to. Otherwise it
    // comes from the successful "BPE" transaction with the same access key.
    sql += origem == TBPeOrigemMensagem::Transacao
               ? QStringLiteral(" FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id")
               : QStringLiteral(" FROM BPe.BPe JOIN BPE.Transacao ON Transacao.ChaveAcesso_Id = BPe.ChaveAcesso_Id"
                                " AND Transacao.Tipo = \"BPE\" AND Transacao.Sucesso = 1");
    QStringList lista;
    for (qint64 id : ids)
        lista << QString::number(id);
    sql += QStringLiteral(" WHERE BPe.Id IN (") + lista.join(QStringLiteral(", ")) + QStringLiteral(")");
    return sql;
}

void BPeValoresDaLinha(const TKvDataSet &linha, TBPeValores &v)
{
    v.Leitura = TBPeLeitura::Lida;
    for (size_t c = 0; c < kBPeCampos; ++c) {
        v.m_nulo[c] = true;
        v.m_valor[c] = 0;
        v.m_data[c] = QDate();
        v.m_texto[c].clear();
        // A column absent from the row, such as the IBS/CBS ones when they were left out, leaves
        // its field null.
        const TKvField *f = linha.FindField(QLatin1String(kCampos[c].Coluna));
        if (!f)
            continue;
        switch (kCampos[c].Tipo) {
        case T::Texto:
        case T::Numero:
            v.m_nulo[c] = f->IsNull();
            v.m_texto[c] = f->AsString();
            break;
        case T::Data:
            v.m_nulo[c] = f->IsNull();
            if (!f->IsNull())
                v.m_data[c] = f->AsDate();
            break;
        case T::Valor3:
        case T::Valor4:
            // The value types are never null: the SQL's IFNULL already turned a missing value into
            // 0.
            v.m_nulo[c] = false;
            v.m_valor[c] = f->IsNull() ? 0 : KvAmountOf(f->AsFloat());
            break;
        }
    }
}

// An empty filter accepts every CST, and a null CST fails every other filter. Otherwise the
// collation decides: "00 " matches "00", and letters match regardless of case.
bool BPeCstConfere(const QString &cst, const QString &filtro)
{
    if (filtro.isEmpty())
        return true;
    if (cst.isNull())
        return false;
    return CollationEqual(cst, filtro);
}

namespace {

QString LocalName(QStringView nome)
{
    // For example, "ns:cStat" gives "cStat", and a name without a colon is kept whole.
    const qsizetype dois = nome.indexOf(u':');
    return (dois >= 0 ? nome.sliced(dois + 1) : nome).toString();
}

// The handler for BPeLerEstrito. It records where the first element of each asked name starts and
// ends, the root's local name, the cStat texts and the first CNPJ directly under an emit.
struct TEstrito {
    TEstrito(std::initializer_list<QStringView> procurados, TBPeXmlEstrito &r)
        : Procurados(procurados), Profundidades(procurados.size(), -1), R(r)
    {
        R.Elementos.assign(procurados.size(), TXmlTrecho{});
    }
    std::vector<QStringView> Procurados;
    // The depth is the number of open ancestors. An element closes when, after the pop, that many
    // names remain.
    std::vector<int> Profundidades; // per name asked: the depth of the element found, while open
    TBPeXmlEstrito &R;
    std::vector<QString> Nomes;
    QString Atual; // the open element's own text, decoded
    bool EmCStat = false, EmCnpj = false;
    QString CStatProtocolo, CStatPrimeiro;

    void Inicio(QStringView nome, qsizetype at)
    {
        const QString local = LocalName(nome);
        if (Nomes.empty())
            R.Raiz = local;
        for (size_t i = 0; i < Procurados.size(); ++i)
            if (!R.Elementos[i].Achado() && !Procurados[i].isEmpty() && local == Procurados[i]) {
                R.Elementos[i].Inicio = at;
                Profundidades[i] = int(Nomes.size());
            }
        // The flags refer to the element just opened. Any later child start or end resets them and
        // clears Atual, so only text after the last child boundary counts.
        EmCStat = local == u"cStat";
        EmCnpj = local == u"CNPJ" && !Nomes.empty() && Nomes.back() == u"emit" && R.EmitCNPJ.isNull();
        Atual.clear();
        Nomes.push_back(local);
    }
    void Texto(QStringView pedaco, bool cdata)
    {
        if (cdata)
            Atual += pedaco.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        else
            DecodeRun(pedaco, Atual);
    }
    void Fim(qsizetype at)
    {
        Nomes.pop_back();
        for (size_t i = 0; i < Procurados.size(); ++i)
            if (int(Nomes.size()) == Profundidades[i] && R.Elementos[i].Fim < 0)
                R.Elementos[i].Fim = at;
        if (EmCStat) {
            // The first cStat anywhere is kept as a fallback. The first one directly under infProt
            // or infEvento is kept separately.
            if (CStatPrimeiro.isNull())
                CStatPrimeiro = Atual;
            if (CStatProtocolo.isNull() && !Nomes.empty()
                && (Nomes.back() == u"infProt" || Nomes.back() == u"infEvento"))
                CStatProtocolo = Atual;
        }
        if (EmCnpj)
            R.EmitCNPJ = Atual;
        EmCStat = EmCnpj = false;
        Atual.clear();
    }
};

} // namespace

TBPeXmlEstrito BPeLerEstrito(QStringView xml, std::initializer_list<QStringView> elementos)
{
    TBPeXmlEstrito r;
    TEstrito h(elementos, r);
    QXmlStreamReader reader;
    // With namespace processing on, the reader also refuses undeclared prefixes. Any end other
    // than Ok, SemRaiz included, counts as not well-formed.
    const TScanFim fim = Scan(reader, xml, true, h, &r.Erro);
    r.BemFormado = fim == TScanFim::Ok;
    if (!r.BemFormado) {
        if (r.Erro.isEmpty())
            r.Erro = QStringLiteral("Documento XML mal formado.");
        r.Raiz.clear();
        r.Elementos.assign(elementos.size(), TXmlTrecho{});
        return r;
    }
    r.Erro.clear();
    // A cStat under infProt or infEvento wins over the first one in the document.
    r.CStat = !h.CStatProtocolo.isNull() ? h.CStatProtocolo : h.CStatPrimeiro;
    for (TXmlTrecho &t : r.Elementos)
        if (t.Fim < 0)
            t = {};
    return r;
}

TBPeXmlEstrito BPeLerEstrito(QStringView xml, QStringView elemento)
{
    // The one-name form of the call above: its single range moves to Elemento and the list is
    // emptied.
    TBPeXmlEstrito r = BPeLerEstrito(xml, {elemento});
    r.Elemento = r.Elementos.front();
    r.Elementos.clear();
    return r;
}
