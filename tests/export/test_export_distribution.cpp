// The distribution layout: each document and event joined to the authority's answer in one
// file, the signed parts copied byte for byte; whatever cannot be joined is written exactly as
// the full layout writes it.
#include "config/ConfigLocal.h"
#include "data/DataModule.h"
#include "export/DistributionFile.h"
#include "export/ExportFixture.h"
#include "util/UserFeedback.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace exportfx;
using testdb::ErrorOf;

namespace {

// Checks the distribution layout in two ways. joinText feeds KvBPeProcText hand-made messages and
// answers and compares the joined text. tree exports one fixture twice, once with the full Talvik
// layout and once with the distribution layout, then walks the full tree file by file. A response
// that is missing from the distribution tree marks a join; that file is parsed with ShapeOf and
// cut with Slice so its signed element and answer can be compared with the full layout's bytes.
// The rows from Tickets() are inserted in initTestCase and removed in cleanupTestCase, so every
// slot reads the same March data.
const QString kCnpj = QStringLiteral("86700001000164");
const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/bpe");
// CR LF follows the declaration, as in the stored tickets; ProtocoloSoap cuts exactly kDecl.size()
// characters from Protocolo's text, so the declaration must stay at its very start.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");

// A signed ticket as the issuing system stores it: declaration, default namespace, a signature
// block whose value spans lines, CR LF breaks and accents.
QString Assinado(const QString &raiz, const QString &decl = kDecl)
{
    // The root name varies (BPe for documents, eventoBPe for Evento) and the declaration can be
    // swapped, as Tickets does for windows-1252; the middle part, which holds the accented emitter
    // name, goes through fromUtf8.
    return decl + QStringLiteral("<%1 xmlns=\"http://www.portalfiscal.inf.br/bpe\">\r\n").arg(raiz)
           + QString::fromUtf8("<infBPe versao=\"1.00\" Id=\"BPe{KEY}\"><ide><dhEmi>2031-03-05T10:00:00-03:00</dhEmi>"
                               "</ide><emit><xNome>VIAÇÃO SÃO JOSÉ – Ação</xNome></emit>\r\n"
                               "<infValorBPe><vBP>123.45</vBP></infValorBPe></infBPe>\r\n")
           + QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                            "<Reference URI=\"#BPe{KEY}\"><DigestValue>q1w2e3=</DigestValue></Reference>"
                            "</SignedInfo>\r\n<SignatureValue>AAAA\r\nBBBB  </SignatureValue></Signature>\r\n")
           + QStringLiteral("</%1>\r\n").arg(raiz);
}

// An authorising answer whose protBPe carries chBPe; the default keeps the same placeholder text
// as Assinado, while outraChave passes another 44-digit key so the answer names a different
// document.
QString Protocolo(const QString &chave = QStringLiteral("{KEY}"))
{
    return kDecl
           + QStringLiteral("<retBPe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/bpe\"><tpAmb>1</tpAmb>"
                            "<cStat>100</cStat>\r\n<protBPe versao=\"1.00\"><infProt Id=\"ID1\"><chBPe>%1</chBPe>"
                            "<nProt>131000000000001</nProt><cStat>100</cStat>"
                            "<xMotivo>Autorizado o uso do BP-e</xMotivo></infProt></protBPe>\r\n</retBPe>\r\n")
                 .arg(chave);
}

// The same answer inside the web service's envelope.
QString ProtocoloSoap()
{
    // The declaration is dropped because an XML declaration may only open a document, not sit
    // inside the envelope's body; the soap row still expects a join, so the export has to find
    // protBPe inside the wrapper.
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                          "<bpeRecepcaoResult xmlns=\"http://www.portalfiscal.inf.br/bpe/wsdl/BPeRecepcao\">")
           + Protocolo().mid(kDecl.size()) + QStringLiteral("</bpeRecepcaoResult></soap:Body></soap:Envelope>");
}

// No protBPe at all, so neither a document (rejeitado) nor an event (neSemRet) that gets this
// answer can be joined.
const QString kRejeicao = kDecl
                          + QStringLiteral("<retBPe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/bpe\">"
                                           "<cStat>539</cStat><xMotivo>Rejeição: duplicidade</xMotivo></retBPe>");

QString Evento()
{
    // QString::replace works in place and returns the string, so the chained calls rewrite s:
    // infBPe's opening becomes an infEvento carrying chBPe, and its closing tag follows; the
    // Signature block and the line breaks stay as Assinado wrote them.
    QString s = Assinado(QStringLiteral("eventoBPe"));
    return s
        .replace(QStringLiteral("<infBPe versao=\"1.00\" Id=\"BPe{KEY}\">"),
                 QStringLiteral("<infEvento Id=\"ID110111{KEY}01\"><chBPe>{KEY}</chBPe>"))
        .replace(QStringLiteral("</infBPe>"), QStringLiteral("</infEvento>"));
}

QString RetEvento(const QString &chave = QStringLiteral("{KEY}"))
{
    // The event answer's root is retEventoBPe, the element tree() expects as the second child of
    // procEventoBPe, with chBPe inside infEvento.
    return kDecl
           + QStringLiteral("<retEventoBPe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/bpe\">\r\n"
                            "<infEvento Id=\"ID131\"><cStat>135</cStat><chBPe>%1</chBPe><nProt>131</nProt>"
                            "</infEvento>\r\n</retEventoBPe>")
                 .arg(chave);
}

// Emission on 5 March and boarding on 6 March 2031 both lie in Params' March period, so every
// ticket is selected whichever period type a row asks for.
TTicket Bilhete(const QString &nome, const TText &msg, const TText &ret, const QString &situacao = "AUTORIZADO")
{
    TTicket t;
    t.Nome = nome;
    t.CNPJ = kCnpj;
    t.IBGE = 35;
    t.Emissao = QStringLiteral("2031-03-05 10:00:00");
    t.Embarque = QStringLiteral("2031-03-06 10:00:00");
    t.Situacao = situacao;
    t.Msg = msg;
    t.Ret = ret;
    return t;
}

TTicket ComEvento(TTicket t, const QString &tipo, const TText &msg, const TText &ret)
{
    // The event is registered on 7 March, inside the same period; TipoEvento is set here, while
    // the ticket's Situacao comes from Bilhete.
    t.TipoEvento = tipo;
    t.Registro = QStringLiteral("2031-03-07 11:00:00");
    t.EvMsg = msg;
    t.EvRet = ret;
    return t;
}

QList<TTicket> Tickets()
{
    // Only the declaration differs for cp1252; tree() checks that the distribution file keeps that
    // encoding.
    const QString cp1252 = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n");
    QList<TTicket> l;
    // rejeitado, semResposta, outraChave and naoBPe leave their document unjoined; neSemRet's
    // document joins but its event does not; ne and canc join both.
    l << Bilhete("junto", Assinado("BPe"), Protocolo()) << Bilhete("cp1252", Assinado("BPe", cp1252), Protocolo())
      << Bilhete("soap", Assinado("BPe"), ProtocoloSoap()) << Bilhete("rejeitado", Assinado("BPe"), kRejeicao)
      << Bilhete("semResposta", Assinado("BPe"), std::nullopt)
      << Bilhete("outraChave", Assinado("BPe"),
                 Protocolo(QStringLiteral("31000000000000000000000000000000000000000000")))
      << Bilhete("naoBPe", Doc("naoBPe", "BPe2"), Protocolo())
      << ComEvento(Bilhete("ne", Assinado("BPe"), Protocolo(), "NAO_EMBARQUE"), "NAO_EMBARQUE", Evento(), RetEvento())
      << ComEvento(Bilhete("neSemRet", Assinado("BPe"), Protocolo(), "NAO_EMBARQUE"), "NAO_EMBARQUE", Evento(),
                   kRejeicao)
      << ComEvento(Bilhete("canc", Assinado("BPe"), Protocolo(), "CANCELADO"), "CANCELAMENTO", Evento(), RetEvento())
      // A ticket not boarded that has no event at all: nothing is missing a protocol.
      << Bilhete("neSemEvento", Assinado("BPe"), Protocolo(), "NAO_EMBARQUE");
    return l;
}

// The element of that name in the bytes, start tag to end tag.
QByteArray Slice(const QByteArray &bytes, const QByteArray &name)
{
    // The blank or '>' after the name keeps longer names out: for BPe, '<BPeX' and '<BPeSub' do
    // not match. In "<a><BPe x>1</BPe>" start is 3 and the slice is "<BPe x>1</BPe>". The end is
    // the first closing tag after the start, and the bytes are compared raw, so encoding and line
    // breaks count.
    qsizetype start = bytes.indexOf("<" + name + " ");
    if (start < 0)
        start = bytes.indexOf("<" + name + ">");
    const QByteArray close = "</" + name + ">";
    const qsizetype end = bytes.indexOf(close, start);
    // A missing start or end tag gives an empty array; tree() checks that the answer slice is not
    // empty, so two empty slices cannot pass as equal.
    return start < 0 || end < 0 ? QByteArray() : bytes.mid(start, end + close.size() - start);
}

// The root's name and namespace and its children's names, read by Qt's XML reader (which
// honours the declared encoding); the text of the first chBPe.
struct TShape {
    // Root, Ns and Versao come from the first start element, ChBPe from the first chBPe at any
    // depth, and Error holds the reader's message, empty when the whole input parsed.
    QString Root, Ns, Versao, ChBPe, Error;
    // Each depth-2 element as "namespace|name", in document order, so one comparison checks both
    // the names and their order.
    QStringList Children;
};

TShape ShapeOf(const QByteArray &bytes)
{
    TShape s;
    QXmlStreamReader r(bytes);
    // depth counts the open elements: 1 is the root, 2 its children.
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 1) {
                s.Root = r.name().toString();
                s.Ns = r.namespaceUri().toString();
                s.Versao = r.attributes().value(QStringLiteral("versao")).toString();
            } else if (depth == 2) {
                s.Children << r.namespaceUri().toString() + u'|' + r.name().toString();
            }
            if (r.name() == u"chBPe" && s.ChBPe.isEmpty()) {
                s.ChBPe = r.readElementText(); // reads past the end tag
                // readElementText has consumed chBPe's end tag, so no EndElement arrives for it
                // and depth is lowered here instead; any later chBPe is not read this way and
                // closes normally.
                --depth;
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    // On malformed input the reader stops and atEnd turns true, so the loop ends and the message
    // is kept for the caller's QVERIFY2.
    if (r.hasError())
        s.Error = r.errorString();
    return s;
}

} // namespace

// initTestCase inserts the rows of Tickets() through an admin connection and cleanupTestCase
// removes them; joinText needs no rows, while tree exports March into folders under m_tmp and into
// a ZIP archive.
class TestExportDistribution : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Kept open for the whole run so that cleanupTestCase can remove what initTestCase inserted;
    // it is null when initTestCase stopped before connecting.
    std::unique_ptr<TKvZConnection> m_admin;
    // m_fx.Key(name) gives a ticket's access key, which tree() matches against file names.
    TFixture m_fx{8670000, Tickets()};

    // Any tipo other than 'E' selects boarding dates. The period is the whole of March 2031, which
    // holds every date in Tickets(), and the layout is set on each run's parameters.
    TExportParams Params(char tipo, const QString &layout) const
    {
        TExportParams p;
        p.TipoPeriodo = tipo == 'E' ? TTipoPeriodo::Emissao : TTipoPeriodo::Embarque;
        p.DataInicial = QDate(2031, 3, 1);
        p.DataFinal = QDate(2031, 3, 31);
        p.CNPJ = kCnpj;
        p.Layout = layout;
        return p;
    }

private slots:
    void initTestCase()
    {
        TARPON_NEED_DB(Env().adminOk);
        // The temporary folder must be valid before UseSandboxIni takes its path, and the fixture
        // must be in the database before any slot runs.
        QVERIFY(m_tmp.isValid());
        UseSandboxIni(m_tmp.path());
        m_admin = ConnectAdmin();
        m_fx.Insert(*m_admin);
    }

    void cleanupTestCase()
    {
        // Feedback, data module and configuration are released before the fixture is removed; the
        // removal is skipped when no admin connection was made.
        SetUserFeedback(nullptr);
        DMRelease();
        ConfigLocalRelease();
        if (m_admin)
            m_fx.Remove(*m_admin);
    }

    void joinText_data()
    {
        // Each row passes a stored message and an answer to KvBPeProcText together with the key K.
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("retorno");
        QTest::addColumn<QString>("esperado"); // empty: cannot be joined

        // The protocol carries chBPe K, the key joinText passes, so in most rows only the message
        // decides whether the join succeeds.
        const QString prot = QStringLiteral("<protBPe><chBPe>K</chBPe></protBPe>");
        const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        // The joined text starts with a UTF-8 declaration and a bpeProc root with versao 1.00 in
        // the default namespace, followed by the message element and the protocol.
        const QString open = decl
                             + QStringLiteral("<bpeProc versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/bpe\">");
        QTest::newRow("plain") << "<BPe>x</BPe>" << prot << open + "<BPe>x</BPe>" + prot + "</bpeProc>";
        // The blank in "</BPe >" still closes the element. The inner BPe is counted, so its end
        // does not close the outer one; BPeX is a different name; the tail after the end is
        // dropped.
        QTest::newRow("end tag with a blank, name inside itself")
            << "<BPe a='1'><BPe>in</BPe><BPeX/></BPe >tail" << prot
            << open + "<BPe a='1'><BPe>in</BPe><BPeX/></BPe >" + prot + "</bpeProc>";
        // A name that only starts with BPe, a prefixed BPe, a self-closing BPe and a missing end
        // tag all return an empty string.
        QTest::newRow("longer names are other elements") << "<BPeSub>x</BPeSub>" << prot << "";
        QTest::newRow("prefixed element") << "<b:BPe xmlns:b='n'>x</b:BPe>" << prot << "";
        QTest::newRow("empty element") << "<BPe/>" << prot << "";
        QTest::newRow("no end tag") << "<BPe>x" << prot << "";
        // The keys must match: the answer's chBPe is L, while K is asked for.
        QTest::newRow("protocol of another key") << "<BPe>x</BPe>"
                                                 << "<protBPe><chBPe>L</chBPe></protBPe>"
                                                 << "";
        // An answer with no chBPe at all gives no join either.
        QTest::newRow("protocol without key") << "<BPe>x</BPe>"
                                              << "<protBPe></protBPe>"
                                              << "";
        // An end tag inside a CDATA section or a comment is text, not the element's end.
        const QString cdata = QStringLiteral("<BPe><infBPe><infAdic><xObs><![CDATA[</BPe>]]></xObs></infAdic></infBPe>"
                                             "</BPe>");
        QTest::newRow("CDATA holding the end tag") << cdata << prot << open + cdata + prot + "</bpeProc>";
        const QString comentario = QStringLiteral("<BPe><!-- </BPe> --><infBPe/></BPe>");
        QTest::newRow("comment holding the end tag") << comentario << prot << open + comentario + prot + "</bpeProc>";
        // Mismatched inner tags are refused even though the outer tags pair up.
        QTest::newRow("not well-formed inside") << "<BPe><a></b></BPe>" << prot << "";
        // A self-closing protocol element holds no protocol, whatever follows it.
        QTest::newRow("self-closing protocol") << "<BPe>x</BPe>"
                                               << "<protBPe/><chBPe>K</chBPe></protBPe>"
                                               << "";
        // The same holds when the self-closing protBPe sits inside a retBPe.
        QTest::newRow("self-closing protocol in an answer") << "<BPe>x</BPe>"
                                                            << "<retBPe><protBPe/><chBPe>K</chBPe></retBPe>"
                                                            << "";
        // An ISO-8859-1 declaration in single quotes comes out with double quotes and the encoding
        // name in capitals, so the message keeps that encoding.
        QTest::newRow("latin-1 declaration kept")
            << "<?xml version='1.0' encoding='iso-8859-1'?><BPe>x</BPe>" << prot
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><bpeProc versao=\"1.00\" "
               "xmlns=\"http://www.portalfiscal.inf.br/bpe\"><BPe>x</BPe>"
                   + prot + "</bpeProc>";
    }

    void joinText()
    {
        QFETCH(QString, mensagem);
        QFETCH(QString, retorno);
        QFETCH(QString, esperado);
        QCOMPARE(KvBPeProcText(mensagem, retorno, QStringLiteral("K")), esperado);
    }

    // semProtocolo counts the companions left without an answer: four unjoined documents
    // (rejeitado, semResposta, outraChave, naoBPe) plus neSemRet's rejected event make 5.
    void tree_data()
    {
        QTest::addColumn<char>("tipo");
        QTest::addColumn<QStringList>("documentos"); // joined to their protocol
        QTest::addColumn<QStringList>("eventos");    // joined to their answer
        QTest::addColumn<int>("semProtocolo");

        // Emission: the cancelled ticket is a cancellation inside the month (document and event).
        QTest::newRow("emissao") << 'E'
                                 << QStringList{"junto", "cp1252", "soap", "ne", "neSemRet", "canc", "neSemEvento"}
                                 << QStringList{"ne", "canc"} << 5;
        QTest::newRow("embarque") << 'B'
                                  << QStringList{"junto", "cp1252", "soap", "ne", "neSemRet", "canc", "neSemEvento"}
                                  << QStringList{"ne", "canc"} << 5;
    }

    void tree()
    {
        QFETCH(char, tipo);
        QFETCH(QStringList, documentos);
        QFETCH(QStringList, eventos);
        QFETCH(int, semProtocolo);

        // Each period type gets its own pair of roots, so the two data rows never read each
        // other's files.
        const QString completo = m_tmp.filePath(QStringLiteral("completo-%1").arg(tipo));
        const QString distribuicao = m_tmp.filePath(QStringLiteral("distribuicao-%1").arg(tipo));
        QVERIFY(QDir().mkpath(completo) && QDir().mkpath(distribuicao));
        TExportStats full, dist;
        // The full layout writes every answer as a _Response file of its own, which is why its
        // SemProtocolo must be zero.
        QCOMPARE(ErrorOf([&] { full = Exportar(completo, Params(tipo, QStringLiteral("Talvik"))); }),
                 QStringLiteral("<no error>"));
        QCOMPARE(ErrorOf([&] { dist = Exportar(distribuicao, Params(tipo, QString::fromUtf8("Distribuição"))); }),
                 QStringLiteral("<no error>"));
        QCOMPARE(full.SemProtocolo, qint64(0));
        QCOMPARE(dist.SemProtocolo, qint64(semProtocolo));
        const TTree t = ReadTree(completo);
        const TTree d = ReadTree(distribuicao);

        QStringList juntos, eventosJuntos;
        // Only the full tree drives this walk; the later loop over d catches files that exist only
        // in the distribution tree.
        for (auto it = t.cbegin(); it != t.cend(); ++it) {
            const QString &path = it.key();
            // The event suffix is tested first because "_Evento_Response.xml" also ends with
            // "_Response.xml".
            const bool isEventoResp = path.endsWith(QLatin1String("_Evento_Response.xml"));
            const bool isResp = !isEventoResp && path.endsWith(QLatin1String("_Response.xml"));
            // A response that the distribution tree lacks has been joined into its document or
            // event.
            if ((isResp || isEventoResp) && !d.contains(path)) {
                // Joined: the companion's content travels inside the document or the event.
                const QString base = path.left(path.size() - (isResp ? 13 : 20));
                // 13 and 20 are the lengths of "_Response.xml" and "_Evento_Response.xml". For
                // example, "dir/K_Response.xml" gives the base "dir/K" and the joined file
                // "dir/K.xml".
                const QString joined = base + (isResp ? QStringLiteral(".xml") : QStringLiteral("_Evento.xml"));
                const QByteArray signedName = isResp ? "BPe" : "eventoBPe";
                const QByteArray answerName = isResp ? "protBPe" : "retEventoBPe";
                // A missing joined file yields empty bytes, so ShapeOf finds no root and the
                // comparisons below fail.
                const QByteArray bytes = d.value(joined);
                const TShape s = ShapeOf(bytes);
                QVERIFY2(s.Error.isEmpty(), qPrintable(joined + u' ' + s.Error));
                QCOMPARE(s.Root, isResp ? QStringLiteral("bpeProc") : QStringLiteral("procEventoBPe"));
                QCOMPARE(s.Ns, kNs);
                QCOMPARE(s.Versao, QStringLiteral("1.00"));
                // Exactly two children, in this order: the signed element, then the answer, both
                // in the ticket namespace.
                QCOMPARE(s.Children, QStringList({kNs + u'|' + QString::fromLatin1(signedName),
                                                  kNs + u'|' + QString::fromLatin1(answerName)}));
                // The signed element and the answer are the stored ones, byte for byte, in the
                // document's encoding and with the export's line breaks.
                QCOMPARE(Slice(bytes, signedName), Slice(t.value(joined), signedName));
                // The answer slice is taken from the full layout's response file, it.value(), not
                // from its document.
                QCOMPARE(Slice(bytes, answerName), Slice(it.value(), answerName));
                QVERIFY(!Slice(bytes, answerName).isEmpty());
                // The key is the file name without folder or suffix, and the first chBPe in the
                // joined file must equal it.
                const QString key = base.section(u'/', -1);
                QCOMPARE(s.ChBPe, key);
                // Line breaks: the file ends in CR LF, has no empty line, and every LF belongs to
                // a CR LF pair.
                QVERIFY(bytes.endsWith("\r\n") && !bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));
                // The ticket whose key names this file goes into the list of joined documents or
                // joined events, which is compared with the data row after sorting.
                for (const TTicket &tk : m_fx.Tickets())
                    if (m_fx.Key(tk.Nome) == key)
                        (isResp ? juntos : eventosJuntos) << tk.Nome;
                continue;
            }
            // A file with identical bytes in both layouts needs no further check.
            if (d.contains(path) && d.value(path) == it.value())
                continue;
            // A document or event that was joined differs; anything else must be the same.
            const bool joinedMain = t.contains(path.left(path.size() - 4) + QStringLiteral("_Response.xml"))
                                    && !d.contains(path.left(path.size() - 4) + QStringLiteral("_Response.xml"));
            const bool joinedEvent = path.endsWith(QLatin1String("_Evento.xml"))
                                     && !d.contains(path.left(path.size() - 4) + QStringLiteral("_Response.xml"));
            // A differing file is allowed only when it is a main document whose "_Response.xml"
            // was joined away, or an event file whose "_Evento_Response.xml" is missing from the
            // distribution tree.
            QVERIFY2(joinedMain || joinedEvent, qPrintable(path + QStringLiteral(" differs from the full layout")));
        }
        // No file may exist only in the distribution tree.
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            QVERIFY2(t.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is not in the full layout")));
        // Sorting makes the comparison independent of the order in which the trees and the fixture
        // were walked.
        juntos.sort();
        eventosJuntos.sort();
        documentos.sort();
        eventos.sort();
        QCOMPARE(juntos, documentos);
        QCOMPARE(eventosJuntos, eventos);
        // Delivered as a ZIP, the company's archive holds the same files; the manifest finds a
        // joined document's date and value inside it.
        const QString zipRoot = m_tmp.filePath(QStringLiteral("zip-%1").arg(tipo));
        QVERIFY(QDir().mkpath(zipRoot));
        QStringList zips;
        // The ZIP run also uses the distribution layout; there is one company, so there is one
        // archive.
        QCOMPARE(ErrorOf([&] { ExportarZip(zipRoot, Params(tipo, QString::fromUtf8("Distribuição")), &zips); }),
                 QStringLiteral("<no error>"));
        QCOMPARE(zips.size(), 1);
        const TZipRead z = ReadZip(zips.constFirst());
        QCOMPARE(z.Error, QString());
        QByteArray manifesto;
        // ZipTree returns the manifest separately from the file tree.
        const TTree lido = ZipTree(z, &manifesto);
        TTree daEmpresa;
        // Keys under the CNPJ folder lose that prefix, because the archive holds paths relative to
        // the company folder; the length check leaves out a key equal to the bare prefix.
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            if (it.key().startsWith(kCnpj + u'/') && it.key().size() > kCnpj.size() + 1)
                daEmpresa.insert(it.key().mid(kCnpj.size() + 1), it.value());
        const QString diff = TreeDiff(lido, daEmpresa);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const QString junto = m_fx.Key(QStringLiteral("junto"));
        const QList<QByteArray> linhas = manifesto.split('\n');
        // Finds the manifest line that names junto's document: its key followed by ".xml;".
        const auto linha = std::find_if(linhas.cbegin(), linhas.cend(), [&](const QByteArray &l) {
            return l.contains((junto + QStringLiteral(".xml;")).toLatin1());
        });
        QVERIFY(linha != linhas.cend());
        // The date and value come from the document itself: dhEmi 2031-03-05 becomes 05/03/2031
        // and vBP 123.45 becomes 123,45, and the kind is "documento".
        QVERIFY2(linha->contains(";documento;05/03/2031;123,45;"), linha->constData());

        // The windows-1252 document stays in its own encoding, declaration included.
        const QString key = m_fx.Key(QStringLiteral("cp1252"));
        // Only the cp1252 ticket's main document is checked here: the file whose name ends in its
        // key plus ".xml".
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            if (it.key().endsWith(key + QStringLiteral(".xml"))) {
                // The declaration is rewritten with the encoding name in capitals and no line
                // break before bpeProc, and the emitter name must appear as single-byte
                // windows-1252 bytes, not as UTF-8.
                QVERIFY(it.value().startsWith("<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?><bpeProc "));
                QVERIFY(it.value().contains("VIA\xc7\xc3O S\xc3O JOS\xc9 \x96 A\xe7\xe3o"));
            }
    }
};

QTEST_GUILESS_MAIN(TestExportDistribution)
#include "test_export_distribution.moc"
