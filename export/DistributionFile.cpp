#include "export/DistributionFile.h"

#include "data/KvDocumentFile.h"

#include <QXmlStreamReader>

namespace {

// The first element of that (unprefixed) name, from its start tag to its end tag, as it stands
// in the text; empty when there is none, when it is empty (<x/>) or when the text is not
// well-formed up to its end. Found by a parse, so that an end tag inside a CDATA section or a
// comment is not taken for the element's. A prefixed name is not taken: the prefix's
// declaration would stay behind in the part of the text that is not copied.
QStringView Element(QStringView text, const QString &name)
{
    QXmlStreamReader xml(text.toString());
    qsizetype tagEnd = -1; // just past the element's start tag
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (depth > 0)
                ++depth;
            else if (xml.name() == name && xml.prefix().isEmpty()) {
                tagEnd = qsizetype(xml.characterOffset());
                depth = 1;
            }
        } else if (token == QXmlStreamReader::EndElement && depth > 0 && --depth == 0) {
            const qsizetype end = qsizetype(xml.characterOffset());
            // No '<' in a start tag but its first: the last "<name" before its end opens it.
            const qsizetype start = text.first(tagEnd).lastIndexOf(QString(u'<' + name));
            if (end == tagEnd || start < 0 || end > text.size() || text.at(end - 1) != u'>')
                return {};
            return text.mid(start, end - start);
        }
    }
    return {};
}

// Whether a parser reads the whole text without an error.
bool WellFormed(const QString &text)
{
    QXmlStreamReader xml(text);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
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
    // What cannot be read back is no distribution file: the document goes as the full layout
    // writes it.
    return WellFormed(out) ? out : QString();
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
