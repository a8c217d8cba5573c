// The message reader against the server: every message of the generated data and a table of
// hostile ones go into a scratch table, the server evaluates the report's expressions on
// them, and the reader must give the same values (or ask the server where it says it will).
#include "common/TestDbEnv.h"
#include "db/KvFieldText.h"
#include "db/KvQuery.h"
#include "fiscal/BPeMessage.h"
#include "report/ReportSql.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace testdb;

namespace {

// Scratch database, dropped and recreated in initTestCase and dropped again in cleanupTestCase.
const QString kSchema = QStringLiteral("tarpon_test_mensagem");

QString Literal(const QString &s)
{
    if (s.isNull())
        return QStringLiteral("NULL");
    QString e = s;
    e.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + e + u'\'';
}

// One ticket's message much as the issuing system writes it; the cases change pieces of it.
const QString kBase = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BPe xmlns=\"http://www.portalfiscal.inf.br/bpe\"><infBPe versao=\"1.00\" "
    "Id=\"BPe11241204826513000107630010000001231000001230\">\n"
    "<ide><cUF>11</cUF><serie>1</serie><nBP>123</nBP><dhEmi>2024-12-05T10:11:12-04:00</dhEmi></ide>\n"
    "<emit><CNPJ>04826513000107</CNPJ><xNome>VIACAO TESTE</xNome><enderEmit><xMun>PORTO "
    "VELHO</xMun><UF>RO</UF></enderEmit></emit>\n"
    "<infPassagem><cLocOrig>0001</cLocOrig><xLocOrig>PORTO "
    "VELHO</xLocOrig><cLocDest>0002</cLocDest><xLocDest>ARIQUEMES</xLocDest>"
    "<dhEmb>2024-12-06T08:00:00-04:00</dhEmb></infPassagem>\n"
    "<infValorBPe><vBP>100.00</vBP><vDesconto>5.00</vDesconto><vPgto>95.00</vPgto>"
    "<tpDesconto>01</tpDesconto><xDesconto>IDOSO</xDesconto>"
    "<Comp><tpComp>01</tpComp><vComp>80.00</vComp></Comp><Comp><tpComp>02</tpComp><vComp>10.00</vComp></Comp>"
    "<Comp><tpComp>03</tpComp><vComp>4.00</vComp></Comp><Comp><tpComp>04</tpComp><vComp>1.00</vComp></Comp>"
    "<Comp><tpComp>99</tpComp><vComp>5.00</vComp></Comp></infValorBPe>\n"
    "<imp><ICMS><ICMS00><CST>00</CST><vBC>100.00</vBC><pICMS>12.00</pICMS><vICMS>12.00</vICMS></ICMS00></ICMS>"
    "<vTotTrib>12.00</vTotTrib></imp>\n"
    "<pag><tPag>01</tPag><vPag>95.00</vPag></pag>\n"
    "</infBPe><infBPeSupl><qrCodBPe><![CDATA[https://x/qrCode?chBPe=1&tpAmb=1]]></qrCodBPe></infBPeSupl></BPe>");

// An IBS/CBS group followed by vTotDFe, inserted after vTotTrib by several cases, some of which
// change its rates first.
const QString kIbsCbs = QStringLiteral(
    "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>88.00</vBC>"
    "<gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.09</vIBSUF></gIBSUF>"
    "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.09</vIBS>"
    "<gCBS><pCBS>0.9000</pCBS><vCBS>0.79</vCBS></gCBS></gIBSCBS></IBSCBS><vTotDFe>100.00</vTotDFe>");

// The base message with each (from, to) replaced once.
QString Com(std::initializer_list<std::pair<QString, QString>> trocas)
{
    // Each (from, to) pair is applied in order to the message built so far; a pattern that is not
    // found stops the whole run with qFatal, so a stale case cannot quietly test the base message
    // instead.
    QString m = kBase;
    for (const auto &[de, para] : trocas) {
        const qsizetype at = m.indexOf(de);
        if (at < 0)
            qFatal("test message has no %s", qPrintable(de));
        // Only the first match is replaced, so "<vComp>80.00" touches the first Comp alone.
        m.replace(at, de.size(), para);
    }
    return m;
}

// The base message with its ICMS00 group swapped for the given group.
QString Icms(const QString &grupo)
{
    return Com(
        {{QStringLiteral("<ICMS00><CST>00</CST><vBC>100.00</vBC><pICMS>12.00</pICMS><vICMS>12.00</vICMS></ICMS00>"),
          grupo}});
}

// A value where the reader parts from the server on purpose: an entity the server leaves as
// written is read as the character the ticket says.
struct TDiferenca {
    // The field whose noted value the reader must give.
    TBPeCampo Campo;
    QString Texto;   // text fields
    // E.g. 100.00 is 1000000 and 80.00 is 800000.
    qint64 Valor{0}; // amounts, in ten-thousandths
};

struct TCaso {
    QString Nome;
    QString Mensagem;
    // Such cases skip the value comparison.
    bool Perguntar; // the reader leaves it to the server
    // Fields checked against the noted value instead of the server's.
    QList<TDiferenca> Diferencas{};
};

// Messages built to find where a standard reading and the server's part ways.
QList<TCaso> CasosHostis()
{
    // Converts a UTF-8 literal, so the non-ASCII text in the cases reaches the messages intact.
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    QList<TCaso> c;
    c << TCaso{S("base"), kBase, false};
    c << TCaso{S("with IBS/CBS"), Com({{S("<vTotTrib>12.00</vTotTrib>"), S("<vTotTrib>12.00</vTotTrib>") + kIbsCbs}}),
               false};
    // The noted differences: the server leaves entities as written, and would show "S&amp;A"
    // where the ticket says "S&A".
    c << TCaso{S("entities in a name (noted difference)"),
               Com({{S("<xLocOrig>PORTO VELHO"),
                     S("<xLocOrig>S&amp;A &#233; &#xE9; &lt;x&gt; &quot;q&quot; &apos; &#x1F600;")}}),
               false,
               {{TBPeCampo::LocOrig_Nome, S("S&A \u00e9 \u00e9 <x> \"q\" ' ?")}}};
    // Character references in vBP and in a tpComp: the reader gets 100.00 for both vBP fields and
    // 80.00 for the tariff, the vComp beside tpComp 01, while the server must give something else.
    c << TCaso{S("entities in a number and a compared child (noted difference)"),
               Com({{S("<vBP>100.00"), S("<vBP>&#49;00.00")}, {S("<tpComp>01"), S("<tpComp>&#48;1")}}),
               false,
               {{TBPeCampo::Valor_Total, {}, 1000000},
                {TBPeCampo::ValorContabil, {}, 1000000},
                {TBPeCampo::Valor_Tarifa, {}, 800000}}};
    // &nbsp; is not declared in the message, so the reader must leave it to the server.
    c << TCaso{S("undeclared entity, read by the server"),
               Com({{S("<xLocDest>ARIQUEMES"), S("<xLocDest>ARI&nbsp;QUEMES")}}), true};
    // CDATA inside a name, holding markup-like text, and around a number.
    c << TCaso{S("CDATA"),
               Com({{S("<xLocDest>ARIQUEMES"), S("<xLocDest>A<![CDATA[ & <B> &amp; ]]>C")},
                    {S("<vBP>100.00"), S("<vBP><![CDATA[ 101.50 ]]>")}}),
               false};
    c << TCaso{S("two CDATA sections"), Com({{S("<xDesconto>IDOSO"), S("<xDesconto><![CDATA[a]]><![CDATA[b]]>")}}),
               false};
    // Comments inside a number, between elements and before the root.
    c << TCaso{S("comments"),
               Com({{S("<vBP>100.00"), S("<vBP>1<!-- c -->2.5")},
                    {S("<imp>"), S("<!-- x --><imp><!-- y -->")},
                    {S("<BPe xmlns"), S("<!-- before --><BPe xmlns")}}),
               false};
    // A processing instruction splitting the digits of nBP.
    c << TCaso{S("processing instruction"), Com({{S("<nBP>123"), S("<nBP>12<?pi x?>3")}}), false};
    c << TCaso{S("prefixed root"),
               Com({{S("<BPe xmlns=\"http://www.portalfiscal.inf.br/bpe\">"),
                     S("<b:BPe xmlns:b=\"http://www.portalfiscal.inf.br/bpe\">")},
                    {S("</infBPeSupl></BPe>"), S("</infBPeSupl></b:BPe>")}}),
               false};
    c << TCaso{S("prefixed element"), Com({{S("<vBP>100.00</vBP>"), S("<p:vBP xmlns:p=\"urn:x\">100.00</p:vBP>")}}),
               false};
    // infValorBPe moved to another default namespace, so its children leave the base namespace.
    c << TCaso{S("default namespace redefined"), Com({{S("<infValorBPe>"), S("<infValorBPe xmlns=\"urn:outro\">")}}),
               false};
    // A second vBP, a second serie and a second Comp with tpComp 01: the reader must pick the same
    // occurrence the server does.
    c << TCaso{S("repeated elements"),
               Com({{S("<vBP>100.00</vBP>"), S("<vBP>100.00</vBP><vBP>7</vBP>")},
                    {S("<serie>1</serie>"), S("<serie>1</serie><serie>2</serie>")},
                    {S("<tpComp>02</tpComp><vComp>10.00</vComp>"), S("<tpComp>01</tpComp><vComp>10.00</vComp>")}}),
               false};
    // Child elements and a same-named element inside a text field, and a CST inside CST.
    c << TCaso{S("nested elements"),
               Com({{S("<xLocOrig>PORTO VELHO"), S("<xLocOrig>A<x>B</x>C<xLocOrig>D</xLocOrig>")},
                    {S("<CST>00</CST>"), S("<CST>0<CST>1</CST>0</CST>")}}),
               false};
    // UF holding only blanks around an empty element.
    c << TCaso{S("blank text pieces"),
               Com({{S("<xMun>PORTO VELHO</xMun><UF>RO</UF>"), S("<xMun>PORTO VELHO</xMun><UF> <x/> </UF>")}}), false};
    // The ICMS variants, each replacing the ICMS00 group, for the CST, base and rate fields.
    c << TCaso{S("ICMS20"),
               Icms(S("<ICMS20><CST>20</CST><pRedBC>10.00</pRedBC><vBC>90.00</vBC><pICMS>12.00</pICMS><vICMS>10.80</"
                      "vICMS></ICMS20>")),
               false};
    c << TCaso{S("ICMS45"), Icms(S("<ICMS45><CST>40</CST></ICMS45>")), false};
    c << TCaso{S("ICMS90"),
               Icms(S("<ICMS90><CST>90</CST><pRedBC>5.00</pRedBC><vBC>95.00</vBC><pICMS>17.50</pICMS><vICMS>16.63</"
                      "vICMS><vCred>1.00</vCred></ICMS90>")),
               false};
    c << TCaso{S("ICMSSN"), Icms(S("<ICMSSN><CST>90</CST><indSN>1</indSN></ICMSSN>")), false};
    // ICMS-named elements outside the ICMS group.
    c << TCaso{S("ICMS outside ICMS"),
               Com({{S("<vTotTrib>"), S("<x><pICMS>3.5</pICMS><vICMS>1</vICMS><CST>77</CST></x><vTotTrib>")}}), false};
    // imp and infPassagem renamed, so the groups these fields live in are absent.
    c << TCaso{S("missing groups"),
               Com({{S("<imp><ICMS>"), S("<imx><ICMS>")},
                    {S("</imp>"), S("</imx>")},
                    {S("<infPassagem>"), S("<infPassagemX>")},
                    {S("</infPassagem>"), S("</infPassagemX>")}}),
               false};
    // vBP and vPgto removed, and vDesconto left empty.
    c << TCaso{S("no amounts"),
               Com({{S("<vBP>100.00</vBP><vDesconto>5.00</vDesconto><vPgto>95.00</vPgto>"), S("<vDesconto/>")}}),
               false};
    // Blanks, tabs and line ends around amounts, and a comma decimal in pICMS.
    c << TCaso{S("whitespace around numbers"),
               Com({{S("<vBP>100.00"), S("<vBP> \n\t100.00 ")},
                    {S("<vPgto>95.00"), S("<vPgto>\r\n95.00\r\n")},
                    {S("<pICMS>12.00"), S("<pICMS> 12,5 ")}}),
               false};
    // Every LF of the base becomes CRLF, and a name gets a CRLF and a lone CR inside it.
    c << TCaso{S("line ends CR LF"),
               QString(kBase)
                   .replace(u'\n', QStringLiteral("\r\n"))
                   .replace(S("PORTO VELHO</xLocOrig>"), S("PORTO\r\nVELHO\r</xLocOrig>")),
               false};
    // Amounts and rates with more decimal places than the values keep, so the reader must round as
    // the server does.
    c << TCaso{S("more decimals"),
               Com({{S("<vBP>100.00"), S("<vBP>1.2345")},
                    {S("<vDesconto>5.00"), S("<vDesconto>1.23449999")},
                    {S("<vPgto>95.00"), S("<vPgto>-1.2345")},
                    {S("<pICMS>12.00"), S("<pICMS>12.3456")},
                    {S("<vComp>80.00"), S("<vComp>0.0005")},
                    {S("<vTotTrib>12.00</vTotTrib>"),
                     S("<vTotTrib>12.00</vTotTrib>")
                         + QString(kIbsCbs).replace(S("0.1000"), S("0.12345")).replace(S("0.9000"), S("0.99994"))}}),
               false};
    // Exponents, a leading plus, two points, letters and a lone minus in amounts.
    c << TCaso{S("numbers in other forms"),
               Com({{S("<vBP>100.00"), S("<vBP>1e3")},
                    {S("<vDesconto>5.00"), S("<vDesconto>+.5")},
                    {S("<vPgto>95.00"), S("<vPgto>1.5.3")},
                    {S("<vComp>80.00"), S("<vComp>abc")},
                    {S("<vComp>10.00"), S("<vComp>1.2345e1")},
                    {S("<vComp>4.00"), S("<vComp>1e")},
                    {S("<vICMS>12.00"), S("<vICMS>-")}}),
               false};
    // Amounts past the stored range, exponents beyond what a double holds, and two vComp that
    // differ only in their last digit.
    c << TCaso{S("huge numbers"),
               Com({{S("<vBP>100.00"), S("<vBP>123456789012")},
                    {S("<vDesconto>5.00"), S("<vDesconto>-99999999999999999999999999")},
                    {S("<vPgto>95.00"), S("<vPgto>1e400")},
                    {S("<vComp>80.00"), S("<vComp>9999999.9995")},
                    {S("<vComp>10.00"), S("<vComp>9999999.9994")},
                    {S("<vComp>4.00"), S("<vComp>1e-400")},
                    {S("<vTotTrib>12.00</vTotTrib>"),
                     S("<vTotTrib>12.00</vTotTrib>") + QString(kIbsCbs).replace(S("0.1000"), S("999999.99995"))}}),
               false};
    // tpComp with trailing and leading blanks, a comment inside it, vComp before tpComp, and a
    // Comp holding two tpComp and two vComp.
    c << TCaso{S("tpComp forms"),
               Com({{S("<tpComp>01</tpComp>"), S("<tpComp>01 </tpComp>")},
                    {S("<Comp><tpComp>02</tpComp><vComp>10.00</vComp></Comp>"),
                     S("<Comp><vComp>10.00</vComp><tpComp>02</tpComp></Comp>")},
                    {S("<tpComp>03</tpComp>"), S("<tpComp>0<!---->3</tpComp>")},
                    {S("<tpComp>04</tpComp>"), S("<tpComp> 04</tpComp>")},
                    {S("<tpComp>99</tpComp><vComp>5.00</vComp>"),
                     S("<tpComp>x</tpComp><tpComp>99</tpComp><vComp>5.00</vComp><vComp>6</vComp>")}}),
               false};
    // An 11-digit nBP and an empty serie.
    c << TCaso{S("long and short numbers"),
               Com({{S("<nBP>123"), S("<nBP>12345678901")}, {S("<serie>1"), S("<serie>")}}), false};
    c << TCaso{S("characters beyond the first plane"),
               Com({{S("<xLocOrig>PORTO VELHO"), S("<xLocOrig>PORTO \xF0\x9F\x98\x80 VELHO \xC3\xA9")}}), false};
    // An attribute holding > and /, which a scanner that ends a tag at the first > would misread.
    c << TCaso{S("attribute holding > and /"),
               Com({{S("<infBPe versao=\"1.00\""), S("<infBPe a='x>/y' versao=\"1.00\"")}}), false};
    // VBP in place of vBP: names must match in case.
    c << TCaso{S("case of names"), Com({{S("<vBP>100.00</vBP>"), S("<VBP>100.00</VBP>")}}), false};
    // A UTC 'Z' offset and a date with no time.
    c << TCaso{S("dates in other forms"),
               Com({{S("<dhEmi>2024-12-05T10:11:12-04:00"), S("<dhEmi>2024-12-05T10:11:12Z")},
                    {S("<dhEmb>2024-12-06T08:00:00-04:00"), S("<dhEmb>2024-12-06")}}),
               false};
    // A blank before the date and in place of T, a positive offset, and a time with no offset.
    c << TCaso{S("dates with blank and plus"),
               Com({{S("<dhEmi>2024-12-05T10:11:12-04:00"), S("<dhEmi> 2024-12-05 10:11:12+01:00")},
                    {S("<dhEmb>2024-12-06T08:00:00-04:00"), S("<dhEmb>2024-12-06T08:00:00")}}),
               false};
    // A second dhEmi after the first.
    c << TCaso{S("two dates"), Com({{S("</dhEmi>"), S("</dhEmi><dhEmi>2025-01-01T00:00:00-04:00</dhEmi>")}}), false};
    // dhEmi removed entirely.
    c << TCaso{S("no date"), Com({{S("<dhEmi>2024-12-05T10:11:12-04:00</dhEmi>"), QString()}}), false};
    // From here to "two roots" every case must be asked of the server: an impossible day, a
    // compact date, DOCTYPE in place of the declaration line, a blank before the declaration and a
    // second root.
    c << TCaso{S("impossible date"), Com({{S("<dhEmi>2024-12-05"), S("<dhEmi>2024-02-30")}}), true};
    c << TCaso{S("date of another form"), Com({{S("<dhEmb>2024-12-06T08:00:00-04:00"), S("<dhEmb>20241206")}}), true};
    c << TCaso{S("document type"), S("<!DOCTYPE BPe>") + kBase.mid(kBase.indexOf(u'\n') + 1), true};
    c << TCaso{S("blank before the declaration"), S(" ") + kBase, true};
    c << TCaso{S("two roots"), kBase + S("<BPe><infBPe><ide><serie>9</serie></ide></infBPe></BPe>"), true};
    // Stored as '' while the null QString below is stored as NULL; neither is asked of the server.
    c << TCaso{S("empty message"), QString(S("")), false};
    c << TCaso{S("blanks only"), S(" \n "), false};
    c << TCaso{S("no message"), QString(), false};
    // Malformed messages the reader still answers itself; only text that is not XML at all is
    // asked of the server.
    c << TCaso{S("malformed: end tag of another element"), Com({{S("</vBP>"), S("</vPgto>")}}), false};
    c << TCaso{S("malformed: cut short"), kBase.left(kBase.indexOf(S("</infValorBPe>"))), false};
    c << TCaso{S("malformed: not XML"), S("BPe 123"), true};
    return c;
}

// The generated data's messages, as the sandbox loads them.
QStringList MensagensGeradas(const QString &pasta)
{
    // Runs the sandbox generator with a fixed seed, so every run gets the same messages; its
    // stderr goes to the test's output.
    QProcess gerador;
    gerador.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gerador.start(QStringLiteral("python3"),
                  {QStringLiteral(TARPON_TEST_SOURCE_DIR "/scripts/sandbox/generate.py"), QStringLiteral("--tickets"),
                   QStringLiteral("300"), QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--ibscbs"),
                   QStringLiteral("--out"), pasta});
    // Waits up to two minutes; a timeout or a non-zero exit stops the run.
    if (!gerador.waitForFinished(120000) || gerador.exitCode() != 0)
        qFatal("the generator failed");
    QFile load(pasta + QStringLiteral("/load.sql"));
    if (!load.open(QIODevice::ReadOnly))
        qFatal("no load.sql");
    const QString sql = QString::fromUtf8(load.readAll());
    // Takes the column list of the load statement for BPe.Transacao to learn which tab-separated
    // field holds Mensagem.
    const QRegularExpressionMatch colunas =
        QRegularExpression(QStringLiteral("INTO TABLE BPe\\.Transacao .*\\((.*)\\);")).match(sql);
    const int coluna = int(colunas.captured(1).split(QStringLiteral(", ")).indexOf(QStringLiteral("Mensagem")));
    QFile tsv(pasta + QStringLiteral("/BPe.Transacao.tsv"));
    // A missing column (index -1) or an unreadable file stops the run.
    if (coluna < 0 || !tsv.open(QIODevice::ReadOnly))
        qFatal("no Transacao.Mensagem in the generated data");
    QStringList mensagens;
    while (!tsv.atEnd()) {
        QByteArray linha = tsv.readLine();
        // Drops the newline readLine keeps.
        linha.chop(1);
        // value() gives an empty field for a short row instead of failing.
        const QByteArray campo = linha.split('\t').value(coluna);
        // \N marks NULL in the file; it becomes a null QString, which Literal stores again as
        // NULL.
        if (campo == "\\N") {
            mensagens << QString();
            continue;
        }
        QByteArray m;
        for (qsizetype i = 0; i < campo.size(); ++i) {
            if (campo[i] != '\\' || i + 1 == campo.size()) {
                m += campo[i];
                continue;
            }
            const char e = campo[++i];
            m += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
        // Decoded only after unescaping, since the escapes act on bytes.
        mensagens << QString::fromUtf8(m);
    }
    return mensagens;
}

// Compares one field by its type: text and number fields by null flag and text, dates by date,
// Valor3 and Valor4 fields by integer value. A failed QVERIFY2 returns from this helper only, so
// the caller checks QTest::currentTestFailed.
void ComparaCampo(const TBPeValores &lido, const TBPeValores &servidor, TBPeCampo c, const QString &caso)
{
    const TBPeCampoInfo &info = BPeCampoInfo(c);
    // Names the case and the column in every failure message.
    const QByteArray onde = (caso + QStringLiteral(" / ") + QLatin1String(info.Coluna)).toUtf8();
    switch (info.Tipo) {
    case TBPeCampoTipo::Texto:
    case TBPeCampoTipo::Numero:
        QVERIFY2(lido.Nulo(c) == servidor.Nulo(c), onde.constData());
        QVERIFY2(lido.Texto(c) == servidor.Texto(c),
                 (onde + ": " + lido.Texto(c).toUtf8() + " <> " + servidor.Texto(c).toUtf8()).constData());
        break;
    case TBPeCampoTipo::Data:
        QVERIFY2(lido.Data(c) == servidor.Data(c),
                 (onde + ": " + lido.Data(c).toString().toUtf8() + " <> " + servidor.Data(c).toString().toUtf8())
                     .constData());
        break;
    case TBPeCampoTipo::Valor3:
    case TBPeCampoTipo::Valor4:
        QVERIFY2(lido.Valor(c) == servidor.Valor(c),
                 (onde + ": " + QByteArray::number(lido.Valor(c)) + " <> " + QByteArray::number(servidor.Valor(c)))
                     .constData());
        break;
    }
}

// The reader gives the noted value, and the server still gives another (else the note is stale).
void ComparaDiferenca(const TBPeValores &lido, const TBPeValores &servidor, const TDiferenca &d, const QString &caso)
{
    const QByteArray onde = (caso + QStringLiteral(" / ") + QLatin1String(BPeCampoInfo(d.Campo).Coluna)).toUtf8();
    // Text fields are checked by text, every other noted field by integer value.
    if (BPeCampoInfo(d.Campo).Tipo == TBPeCampoTipo::Texto) {
        QVERIFY2(lido.Texto(d.Campo) == d.Texto, (onde + ": " + lido.Texto(d.Campo).toUtf8()).constData());
        // The server must still disagree; once it gives the noted text, the note no longer holds
        // and this check fails.
        QVERIFY2(servidor.Texto(d.Campo) != d.Texto, onde.constData());
    } else {
        QVERIFY2(lido.Valor(d.Campo) == d.Valor, (onde + ": " + QByteArray::number(lido.Valor(d.Campo))).constData());
        QVERIFY2(servidor.Valor(d.Campo) != d.Valor, onde.constData());
    }
}

} // namespace

// m_admin stays null without the fixture account, and the checks that need the server's values
// then do not run.
class TestBPeMessage : public QObject {
    Q_OBJECT

    std::unique_ptr<TKvZConnection> m_admin;
    QList<TCaso> m_casos; // the table's rows, Id = index + 1

private slots:
    void initTestCase()
    {
        // The checks of the server's values need the fixture account; the others run anywhere.
        if (!Env().adminOk)
            return;
        m_admin = Connect(true, false);
        // Dropped first, so a database left by an interrupted run does not make CREATE fail.
        m_admin->ExecuteDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + kSchema);
        // utf8mb4, so the case with characters beyond the first plane can be stored.
        m_admin->ExecuteDirect(QStringLiteral("CREATE DATABASE ") + kSchema
                               + QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
        // The type of Transacao.Mensagem.
        m_admin->ExecuteDirect(
            QStringLiteral("CREATE TABLE ") + kSchema
            + QStringLiteral(".M (Id INT PRIMARY KEY, Caso VARCHAR(200) NOT NULL, Mensagem LONGTEXT NULL)"));
        // The hand-written cases first, then the generated messages numbered on after them.
        m_casos = CasosHostis();
        // The generator's folder is removed when initTestCase returns; its messages are already in
        // m_casos by then.
        QTemporaryDir pasta;
        int n = 0;
        for (const QString &m : MensagensGeradas(pasta.path()))
            m_casos << TCaso{QStringLiteral("generated message %1").arg(++n), m, false};
        // Rows go in batches of 100 per INSERT, e.g. 250 cases give statements of 100, 100 and 50
        // rows; each row's Id is its index + 1.
        for (qsizetype i = 0; i < m_casos.size(); i += 100) {
            QStringList linhas;
            for (qsizetype k = i; k < std::min(i + 100, m_casos.size()); ++k)
                linhas << QStringLiteral("(%1, %2, %3)")
                              .arg(k + 1)
                              .arg(Literal(m_casos[k].Nome), Literal(m_casos[k].Mensagem));
            m_admin->ExecuteDirect(QStringLiteral("INSERT INTO ") + kSchema + QStringLiteral(".M VALUES ")
                                   + linhas.join(u','));
        }
    }

    void cleanupTestCase()
    {
        // Only dropped when initTestCase connected.
        if (m_admin)
            m_admin->ExecuteDirect(QStringLiteral("DROP DATABASE IF EXISTS ") + kSchema);
    }

    // The expressions are the report's own: each is in the statements, and they are all there is.
    void expressionsAreTheReports()
    {
        // A one-month period; the dates only fill the statements' range.
        const QDate ini(2024, 12, 1), fim(2024, 12, 31);
        // The report statements of both kinds, joined into one text to search.
        QString todas = SqlRelatorioPorEmissao(ini, fim, true).join(u'\n') + u'\n'
                        + SqlRelatorioPorEmbarque(ini, fim, true);
        const QStringList fontes = {QStringLiteral("Transacao.Mensagem"), QStringLiteral("(SELECT BPeOriginal_XML)")};
        // Each field's expression must occur at least once, over one of the two sources.
        for (size_t c = 0; c < kBPeCampos; ++c) {
            int achadas = 0;
            for (const QString &fonte : fontes)
                achadas += int(todas.count(BPeCampoSql(TBPeCampo(c), fonte)));
            QVERIFY2(achadas > 0, BPeCampoInfo(TBPeCampo(c)).Coluna);
        }
        // With every field expression replaced, no ExtractValue may remain: the reports read the
        // message only through these expressions, so comparing them with the reader covers the
        // reports.
        for (size_t c = 0; c < kBPeCampos; ++c)
            for (const QString &fonte : fontes)
                todas.replace(BPeCampoSql(TBPeCampo(c), fonte), QStringLiteral("<lido>"));
        QCOMPARE(todas.count(QStringLiteral("ExtractValue")), 0);
    }

    void sameValuesAsTheServer()
    {
        TARPON_NEED_DB(m_admin);
        // One column per field, each the report's expression over Mensagem, named by the field's
        // column.
        QString sql = QStringLiteral("SELECT Id, Mensagem");
        for (size_t c = 0; c < kBPeCampos; ++c)
            sql += QStringLiteral(", ") + BPeCampoSql(TBPeCampo(c), QStringLiteral("Mensagem")) + QStringLiteral(" AS ")
                   + QLatin1String(BPeCampoInfo(TBPeCampo(c)).Coluna);
        TKvQuery q(m_admin.get());
        q.SetSQL(sql + QStringLiteral(" FROM ") + kSchema + QStringLiteral(".M ORDER BY Id"));
        q.Open();
        // One row per case, so every INSERT went in.
        QCOMPARE(q.RecordCount(), m_casos.size());
        TBPeMessageReader leitor;
        TBPeValores lido, servidor;
        int perguntados = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            // Id - 1 is the case's index in m_casos.
            const TCaso &caso = m_casos[q.FieldByName(QStringLiteral("Id")).AsInteger() - 1];
            const TKvField &mensagem = q.FieldByName(QStringLiteral("Mensagem"));
            leitor.Ler(mensagem, lido);
            // The reader must ask the server for exactly the cases marked so.
            QVERIFY2((lido.Leitura == TBPeLeitura::PerguntarAoServidor) == caso.Perguntar, qPrintable(caso.Nome));
            if (caso.Perguntar) {
                ++perguntados;
                continue;
            }
            // The server's values for the same row, from the expression columns.
            BPeValoresDaLinha(q, servidor);
            for (size_t c = 0; c < kBPeCampos; ++c) {
                // A noted difference replaces the plain comparison for that field only.
                const auto diferenca = std::find_if(caso.Diferencas.cbegin(), caso.Diferencas.cend(),
                                                    [c](const TDiferenca &d) { return d.Campo == TBPeCampo(c); });
                if (diferenca == caso.Diferencas.cend())
                    ComparaCampo(lido, servidor, TBPeCampo(c), caso.Nome);
                else
                    ComparaDiferenca(lido, servidor, *diferenca, caso.Nome);
                // Stops at the first failed field, so later ones do not bury it under more
                // failures.
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // At least one case must take the asking path, or that path went untested here.
        QVERIFY(perguntados > 0);
    }

    // What the reader leaves to the server is asked by the ticket's id, with the same expressions.
    void fallbackStatement_data()
    {
        // The message source passed to the fallback statement, and an extra WHERE condition
        // choosing the tickets it suits.
        QTest::addColumn<int>("origem");
        QTest::addColumn<QString>("onde");
        // No extra condition: any ticket.
        QTest::newRow("ticket's transaction") << int(TBPeOrigemMensagem::Transacao) << QStringLiteral("");
        QTest::newRow("accepted transaction of a cancelled ticket")
            << int(TBPeOrigemMensagem::TransacaoAceita) << QStringLiteral(" AND BPe.Situacao = 'CANCELADO'");
    }
    void fallbackStatement()
    {
        TARPON_NEED_DB(Env().ok);
        QFETCH(int, origem);
        QFETCH(QString, onde);
        auto ro = Connect();
        TKvQuery mensagens(ro.get());
        mensagens.SetSQL(
            QStringLiteral(
                "SELECT BPe.Id, Transacao.Mensagem FROM BPe.BPe JOIN BPe.Transacao ON Transacao.Id = BPe.Transacao_Id "
                "WHERE TRUE")
            + onde + QStringLiteral(" ORDER BY BPe.Id LIMIT 25"));
        mensagens.Open();
        QList<qint64> ids;
        QHash<qint64, QString> porId;
        for (mensagens.First(); !mensagens.Eof(); mensagens.Next()) {
            ids << mensagens.Fields(0).AsInteger();
            porId[ids.last()] = mensagens.Fields(1).AsString();
        }
        // More than one id, so the statement is tried on a list.
        QVERIFY(ids.size() > 1);
        TKvQuery q(ro.get());
        q.SetSQL(SqlBPeValoresPorId(ids, TBPeOrigemMensagem(origem), true));
        q.Open();
        // One row per id asked.
        QCOMPARE(q.RecordCount(), ids.size());
        TBPeMessageReader leitor;
        TBPeValores lido, servidor;
        for (q.First(); !q.Eof(); q.Next()) {
            // Rows are matched to messages by BPe_Id, not by their order.
            const qint64 id = q.FieldByName(QStringLiteral("BPe_Id")).AsInteger();
            // These messages must be read in full; none may be left to the server.
            QCOMPARE(leitor.Ler(QStringView(porId.value(id)), lido), TBPeLeitura::Lida);
            BPeValoresDaLinha(q, servidor);
            for (size_t c = 0; c < kBPeCampos; ++c)
                ComparaCampo(lido, servidor, TBPeCampo(c), QString::number(id));
        }
    }

    // The CST filter compares as the server does: its collation, trailing blanks ignored.
    void cstFilter_data()
    {
        QTest::addColumn<QString>("cst");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("confere");
        QTest::newRow("00 = 00") << "00"
                                 << "00" << true;
        // A trailing blank on either side is ignored.
        QTest::newRow("00 = '00 '") << "00"
                                    << "00 " << true;
        QTest::newRow("'00 ' = 00") << "00 "
                                    << "00" << true;
        QTest::newRow("00 <> 40") << "00"
                                  << "40" << false;
        QTest::newRow("40 = 40") << "40"
                                 << "40" << true;
        // A leading blank and a tab do count.
        QTest::newRow("leading blank counts") << "00"
                                              << " 00" << false;
        QTest::newRow("tab is no blank") << "00"
                                         << "00\t" << false;
        QTest::newRow("00 <> 0") << "00"
                                 << "0" << false;
        // Case and accents are ignored.
        QTest::newRow("case") << "ab"
                              << "AB" << true;
        QTest::newRow("accent") << QString::fromUtf8("é") << "E" << true;
        // An empty filter matches any CST.
        QTest::newRow("no filter") << "40"
                                   << "" << true;
        // A null CST never matches.
        QTest::newRow("NULL CST") << QString() << "00" << false;
    }
    void cstFilter()
    {
        QFETCH(QString, cst);
        QFETCH(QString, filtro);
        QFETCH(bool, confere);
        // The local rule first; the server's check runs only with a connection and a non-empty
        // filter.
        QCOMPARE(BPeCstConfere(cst, filtro), confere);
        if (!Env().ok || filtro.isEmpty())
            return;
        // The server's own comparison, as the statements made it.
        auto ro = Connect();
        TKvQuery q(ro.get());
        // Wraps the CST in a CST element, extracts it with ExtractValue under utf8mb4_general_ci
        // and compares with =; a null CST is sent as a lone '<CST>' tag, and IFNULL maps a NULL
        // result to 0.
        q.SetSQL(QStringLiteral("SELECT IFNULL(CONVERT(ExtractValue(CONVERT(%1 USING utf8mb4) COLLATE "
                                "utf8mb4_general_ci, \"/CST\") USING UTF8) = %2, 0)")
                     .arg(cst.isNull() ? QStringLiteral("'<CST>'")
                                       : Literal(QStringLiteral("<CST>") + cst + QStringLiteral("</CST>")),
                          Literal(filtro)));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger() == 1, confere);
    }

    // The strict reading the distribution files and the month's check use.
    void strict_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("elemento");
        QTest::addColumn<bool>("bemFormado");
        QTest::addColumn<QString>("raiz");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("trecho");
        // The BPe element shared by the first row: an attribute holding >, a character reference
        // in the CNPJ and an empty sibling after infBPe.
        const QString bpe = QStringLiteral(
            "<BPe xmlns=\"urn:b\"><infBPe Id='a>b'><emit><CNPJ>0&#52;8</CNPJ></emit></infBPe><x/></BPe>");
        // The expected cStat is 100, from protBPe, not the earlier 1 directly under the root; the
        // CNPJ comes with its reference resolved, and the element's range covers exactly the BPe
        // text.
        QTest::newRow("bpeProc") << QStringLiteral("<?xml version=\"1.0\"?>\n<bpeProc><cStat>1</cStat>") + bpe
                                        + QStringLiteral(
                                            "<protBPe><infProt><cStat>100</cStat></infProt></protBPe></bpeProc>")
                                 << "BPe" << true << "bpeProc"
                                 << "100"
                                 << "048" << bpe;
        // Prefixed names match by local name; the range covers the whole text since the root is
        // the element asked for.
        QTest::newRow("prefixed") << "<p:retBPe xmlns:p=\"urn:b\"><p:cStat>539</p:cStat></p:retBPe>"
                                  << "retBPe" << true << "retBPe"
                                  << "539"
                                  << ""
                                  << "<p:retBPe xmlns:p=\"urn:b\"><p:cStat>539</p:cStat></p:retBPe>";
        // A self-closing element is found as "<BPe/>".
        QTest::newRow("self-closing element") << "<a><b/><BPe/></a>"
                                              << "BPe" << true << "a"
                                              << ""
                                              << ""
                                              << "<BPe/>";
        // Malformed inputs: not well-formed, with an error text and every other result empty.
        QTest::newRow("undeclared prefix") << "<p:a/>"
                                           << "" << false << ""
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("undeclared entity") << "<a>&nbsp;</a>"
                                           << "" << false << ""
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("mismatched end") << "<a><b></a>"
                                        << "" << false << ""
                                        << ""
                                        << ""
                                        << "";
        QTest::newRow("empty") << ""
                               << "" << false << ""
                               << ""
                               << ""
                               << "";
    }
    void strict()
    {
        QFETCH(QString, xml);
        QFETCH(QString, elemento);
        QFETCH(bool, bemFormado);
        QFETCH(QString, raiz);
        QFETCH(QString, cStat);
        QFETCH(QString, cnpj);
        QFETCH(QString, trecho);
        const TBPeXmlEstrito r = BPeLerEstrito(xml, elemento);
        QCOMPARE(r.BemFormado, bemFormado);
        // Erro is empty exactly when the XML is well-formed.
        QCOMPARE(r.Erro.isEmpty(), bemFormado);
        QCOMPARE(r.Raiz, raiz);
        QCOMPARE(r.CStat, cStat);
        QCOMPARE(r.EmitCNPJ, cnpj);
        // Inicio and Fim are offsets into xml as a QString, Fim one past the element's end; an
        // element not found compares as a null QString.
        QCOMPARE(r.Elemento.Achado() ? xml.mid(r.Elemento.Inicio, r.Elemento.Fim - r.Elemento.Inicio) : QString(),
                 trecho);
    }
};

QTEST_GUILESS_MAIN(TestBPeMessage)
#include "test_bpe_message.moc"
