#include "export/DistributionFile.h"

#include "data/KvDocumentFile.h"

namespace {

bool EndsName(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return false;
    const QChar c = text.at(at);
    return c == u'>' || c == u'/' || c.isSpace();
}

// The first element of that (unprefixed) name, from its start tag to its end tag, as it stands
// in the text; empty when there is none. A prefixed name is not taken: the prefix's declaration
// would stay behind in the part of the text that is not copied.
QStringView Element(QStringView text, const QString &name)
{
    const QString open = u'<' + name;
    const QString close = QStringLiteral("</") + name;
    qsizetype start = 0;
    while ((start = text.indexOf(open, start)) >= 0 && !EndsName(text, start + open.size()))
        start += open.size();
    if (start < 0)
        return {};
    const qsizetype tagEnd = text.indexOf(u'>', start);
    if (tagEnd < 0 || text.at(tagEnd - 1) == u'/')
        return {};
    // The same name inside itself is counted, so the element ends at its own end tag.
    int depth = 1;
    qsizetype at = tagEnd + 1;
    while (depth > 0) {
        const qsizetype nextOpen = text.indexOf(open, at);
        const qsizetype nextClose = text.indexOf(close, at);
        if (nextClose < 0)
            return {};
        if (nextOpen >= 0 && nextOpen < nextClose && EndsName(text, nextOpen + open.size())) {
            const qsizetype end = text.indexOf(u'>', nextOpen);
            if (end < 0)
                return {};
            if (text.at(end - 1) != u'/')
                ++depth;
            at = end + 1;
            continue;
        }
        qsizetype end = nextClose + close.size();
        while (end < text.size() && text.at(end).isSpace())
            ++end;
        if (end >= text.size() || text.at(end) != u'>') {
            at = nextClose + close.size();
            continue;
        }
        --depth;
        at = end + 1;
    }
    return text.mid(start, at - start);
}

// The text of the first chBPe inside the element, blanks trimmed.
QString ChaveDe(QStringView element)
{
    const qsizetype open = element.indexOf(QLatin1String("<chBPe>"));
    if (open < 0)
        return {};
    const qsizetype from = open + 7;
    const qsizetype close = element.indexOf(QLatin1String("</chBPe>"), from);
    return close < 0 ? QString() : element.mid(from, close - from).trimmed().toString();
}

QString Wrap(const QString &raiz, const QString &mensagem, const QString &retorno, const QString &chave,
             const QString &assinado, const QString &resposta)
{
    const QStringView doc = Element(mensagem, assinado);
    const QStringView ret = Element(retorno, resposta);
    if (doc.isEmpty() || ret.isEmpty() || chave.isEmpty() || ChaveDe(ret) != chave)
        return {};
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><%2 versao=\"1.00\" "
                                 "xmlns=\"http://www.portalfiscal.inf.br/bpe\">")
                      .arg(KvDocumentEncodingName(mensagem), raiz);
    out.append(doc);
    out.append(ret);
    out.append(QStringLiteral("</%1>").arg(raiz));
    return out;
}

} // namespace

QString KvBPeProcText(const QString &mensagem, const QString &retorno, const QString &chave)
{
    return Wrap(QStringLiteral("bpeProc"), mensagem, retorno, chave, QStringLiteral("BPe"), QStringLiteral("protBPe"));
}

QString KvProcEventoText(const QString &mensagem, const QString &retorno, const QString &chave)
{
    return Wrap(QStringLiteral("procEventoBPe"), mensagem, retorno, chave, QStringLiteral("eventoBPe"),
                QStringLiteral("retEventoBPe"));
}
