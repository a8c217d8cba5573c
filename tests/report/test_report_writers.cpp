/*
 * Tests the report writers end to end. Each format is written to a temporary file from a fixture
 * table and read back by a reader that is independent of the writer: openpyxl in a Python
 * subprocess for xlsx, QXmlStreamReader for the XML spreadsheet, Python's csv module for CSV, and
 * a headless chromium DOM dump for HTML. The result is then compared cell by cell with the table's
 * captions, kinds, amounts, dates and display texts. Other tests cover choosing a writer from the
 * file name, replacing an existing file with its permissions kept, and write failures that must
 * leave the folder and any earlier file untouched. Tests that need Python, chromium, a locale or
 * root skip when these are absent.
 */
#include "ReportTableFixture.h"

#include "report/ReportWriter.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Title and period shared by every write here; the HTML test expects them joined by " - " in the
// page title, the title alone in the h1, and the period after "Período: ".
const TReportInfo kInfo{QStringLiteral("Relatório demonstrativo de BP-e"), QStringLiteral("01/03/2025 a 31/03/2025")};

// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison instead of an exception.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates first, so a shorter payload fully replaces a longer earlier one; the checks record a
// failure in whichever test is running.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// An empty result means no python3 was found; only the xlsx test checks for that and skips.
QString Python()
{
    // Debian's python3, where python3-openpyxl is installed, before any other on the PATH.
    return QFile::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a program and returns its standard output; fails the test on a non-zero exit.
QByteArray Run(const QString &program, const QStringList &args)
{
    // Waits up to two minutes. On a timeout, crash or non-zero exit it logs the command and its
    // stderr and returns the marker "<failed>". That marker is not JSON, so callers that parse the
    // output get an empty document and fail their own checks.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << program << args.join(u' ') << "failed:" << p.readAllStandardError();
        return QByteArray("<failed>");
    }
    return p.readAllStandardOutput();
}

// "1234.5" as ten-thousandths, exactly; -1 marks text that is no such decimal.
qint64 ExactDecimal(const QString &text)
{
    // Sign, integer digits and one to four fraction digits; anything else, including a comma
    // decimal point or five fraction digits, gives -1.
    static const QRegularExpression re(QStringLiteral(R"(^(-?)(\d+)(?:\.(\d{1,4}))?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return -1;
    // The fraction is right-padded to four digits: "1234.5" gives 1234*10000 + 5000 = 12345000,
    // and "-0.05" gives -(0 + 500) = -500.
    const qint64 v = m.captured(2).toLongLong() * 10000 + m.captured(3).leftJustified(4, u'0').toLongLong();
    return m.captured(1).isEmpty() ? v : -v;
}

// The rows of a CSV file as Python's own reader splits them.
QJsonArray ReadCsv(const QString &path)
{
    // utf-8-sig drops a leading byte order mark, and newline='' lets quoted fields keep their own
    // line breaks. strict=True makes bad quoting raise, so the script exits non-zero and Run logs
    // it.
    static const char *script = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter=';', strict=True))))
)";
    return QJsonDocument::fromJson(Run(Python(), {QStringLiteral("-c"), QString::fromUtf8(script), path})).array();
}

// The writers' fixture tables by name.
TFixtureTable Table(const QString &name)
{
    // Any name other than "rates" gives the small table.
    return name == u"rates" ? RatesReport() : SmallReport();
}

QStringList Entries(const QString &dir)
{
    // Hidden files count too and "." and ".." do not, so a leftover temporary file from a writer
    // changes the list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A small file system of its own, so a test can fill it or make it read-only. Needs root.
class TScratchMount {
public:
    // Mounts only when asked, when running as effective root, and when mount exits 0; the geteuid
    // check short-circuits, so mount is never run otherwise.
    TScratchMount(const QString &dir, const QString &size, bool wanted) : m_dir(dir)
    {
        m_mounted = wanted && geteuid() == 0
                    && QProcess::execute(QStringLiteral("mount"),
                                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=") + size, QStringLiteral("tmpfs"), dir})
                           == 0;
    }
    // Unmounts only what this object mounted, so a refused or unwanted mount leaves the folder
    // alone.
    ~TScratchMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir});
    }
    bool Mounted() const { return m_mounted; }
    // Remounts the tmpfs read-only in place; true only when mount exits 0.
    bool MakeReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir})
               == 0;
    }

private:
    QString m_dir;
    bool m_mounted = false;
};

} // namespace

// Qt Test slots; each *_data slot supplies the rows for the test slot of the same name, which runs
// once per row.
class TestReportWriters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writersInDialogOrder();
    void writerByExtension_data();
    void writerByExtension();
    void xlsxReadByOpenpyxl_data();
    void xlsxReadByOpenpyxl();
    void xmlReadByParser_data();
    void xmlReadByParser();
    void textIsTheCopyText();
    void csvReadByPythonCsv();
    void csvTextCells_data();
    void csvTextCells();
    void htmlReadByChromium_data();
    void htmlReadByChromium();
    void replacesEarlierFile_data();
    void replacesEarlierFile();
    void failureKeepsEarlierFile_data();
    void failureKeepsEarlierFile();
};

// The order of ReportWriters() is checked for both extensions and filter texts, so each extension
// is paired with its filter by position.
void TestReportWriters::writersInDialogOrder()
{
    QStringList extensions, filters;
    for (const TReportWriter *w : ReportWriters()) {
        extensions << w->Extension();
        filters << w->FilterText();
    }
    QCOMPARE(extensions, QStringList({"xlsx", "xls", "xml", "txt", "html", "csv"}));
    QCOMPARE(filters, QStringList({"Excel XLSX (*.xlsx)", "Excel (*.xls)", "XML (*.xml)", "Arquivo Texto (*.txt)",
                                   QStringLiteral("Página Web (*.html)"), "CSV (*.csv)"}));
}

void TestReportWriters::writerByExtension_data()
{
    // clang-format off
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension"); // empty: no writer, an error naming the extension
    // Text the error message must contain when no writer matches.
    QTest::addColumn<QString>("named");
    // The extension is taken after the last dot of the final path component and compared
    // case-insensitively; dots in folder names are ignored.
    QTest::newRow("lower") << "/tmp/relatorio.xlsx" << "xlsx" << "";
    QTest::newRow("capitals") << "/tmp/RELATORIO.XLSX" << "xlsx" << "";
    QTest::newRow("mixed") << "C.txt" << "txt" << "";
    QTest::newRow("xls under an xlsx-looking folder") << "/tmp/a.xlsx/b.XLS" << "xls" << "";
    QTest::newRow("last dot") << "/tmp/a.xlsx.html" << "html" << "";
    QTest::newRow("dot in folder") << "/tmp/pasta.csv/relatorio.Xml" << "xml" << "";
    QTest::newRow("pdf") << "/tmp/relatorio.pdf" << "" << ".pdf";
    QTest::newRow("docx") << "relatorio.DOCX" << "" << ".docx";
    QTest::newRow("none") << "/tmp/pasta.xlsx/relatorio" << "" << QStringLiteral("(sem extensão)");
    // clang-format on
}

void TestReportWriters::writerByExtension()
{
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    QFETCH(QString, named);
    // A supported name must give the writer for that extension, and nothing more is checked.
    if (!extension.isEmpty()) {
        QCOMPARE(ReportWriterFor(fileName).Extension(), extension);
        return;
    }
    // An unsupported or missing extension must throw Exception instead of returning a writer.
    try {
        ReportWriterFor(fileName);
        QFAIL("no error for an unsupported extension");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(named), qPrintable(e.Message()));
        // The message also lists the supported extensions in dialog order.
        QVERIFY2(e.Message().contains(QStringLiteral(".xlsx, .xls, .xml, .txt, .html, .csv")), qPrintable(e.Message()));
    }
}

void TestReportWriters::xlsxReadByOpenpyxl_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("locale"); // of the C library, as the program gets it from the user
    QTest::addColumn<QString>("tableName");
    QTest::newRow("C locale") << QByteArray() << "small";
    // A comma for the decimal point: numbers and widths must still be written with a '.'.
    QTest::newRow("Brazilian locale") << QByteArray("pt_BR.UTF-8") << "small";
    QTest::newRow("IBS/CBS rates") << QByteArray("pt_BR.UTF-8") << "rates";
    // clang-format on
}

void TestReportWriters::xlsxReadByOpenpyxl()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, tableName);
    const QString python = Python();
    if (python.isEmpty() || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        QSKIP("python3-openpyxl is not installed (scripts/setup installs it)");
    // The current name is copied, since the string setlocale returns may be overwritten by the
    // next setlocale call; the guard restores it on every exit, skips and failures included.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    const auto restore = qScopeGuard([&] { std::setlocale(LC_ALL, before.constData()); });
    // An empty locale keeps whatever the process already uses, which the C-locale row relies on.
    if (!locale.isEmpty() && !std::setlocale(LC_ALL, locale.constData()))
        QSKIP("the pt_BR.UTF-8 locale is not installed (scripts/setup generates it)");
    QTemporaryDir dir;
    // A non-ASCII file name also checks that the path reaches the writer and the zip code intact.
    const QString path = dir.filePath(QStringLiteral("relatório.xlsx"));
    const TFixtureTable table = Table(tableName);
    ReportWriterFor(path).Write(table, kInfo, path);

    // Reads the first sheet's cells up to the column count given in argv[2]. Dates become ISO
    // text, and each cell reports openpyxl's data type, value, number format and bold flag, along
    // with sheet count, frozen panes, autofilter range and column widths.
    static const char *script = R"(
import json, re, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = []
for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=int(sys.argv[2])):
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            v = v.isoformat()
        elif isinstance(v, str):
            # Control characters travel as _xHHHH_, which Excel decodes and openpyxl leaves.
            v = re.sub(r'_x([0-9A-F]{4})_', lambda m: chr(int(m.group(1), 16)), v)
        cells.append({"t": c.data_type, "v": v, "f": c.number_format, "b": bool(c.font.b)})
    rows.append(cells)
widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(int(sys.argv[2]))]
print(json.dumps({"sheets": len(wb.worksheets), "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref,
                  "widths": widths, "rows": rows}))
)";
    const QByteArray out = Run(
        Python(), {QStringLiteral("-c"), QString::fromUtf8(script), path, QString::number(table.ColumnCount())});
    const QJsonObject book = QJsonDocument::fromJson(out).object();
    QVERIFY2(!book.isEmpty(), out.constData());
    QCOMPARE(book[u"sheets"].toInt(), 1);
    QCOMPARE(book[u"freeze"].toString(), QStringLiteral("A2"));
    // One letter for the last column and one header row: six columns and five rows give "A1:F6". A
    // single letter holds only up to 26 columns.
    QCOMPARE(book[u"filter"].toString(),
             QStringLiteral("A1:%1%2").arg(QChar(u'A' + table.ColumnCount() - 1)).arg(table.RowCount() + 1));
    const QJsonArray widths = book[u"widths"].toArray();
    // Each width must lie in [DisplayWidth, DisplayWidth + 1), so the writer may round up by less
    // than one unit but may never narrow a column.
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const double w = widths[c].toDouble();
        QVERIFY2(w >= table.DisplayWidth(c) && w < table.DisplayWidth(c) + 1, qPrintable(QString::number(w)));
    }

    const QJsonArray rows = book[u"rows"].toArray();
    // One bold header row of captions, then the data rows, none of them bold.
    QCOMPARE(rows.size(), table.RowCount() + 1);
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const QJsonObject cell = rows[0].toArray()[c].toObject();
        QCOMPARE(cell[u"v"].toString(), table.Caption(c));
        QVERIFY(cell[u"b"].toBool());
    }
    for (qint64 r = 0; r < table.RowCount(); ++r) {
        const QJsonArray cells = rows[int(r) + 1].toArray();
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const QJsonObject cell = cells[c].toObject();
            const QString where = QStringLiteral("row %1 column %2: %3")
                                      .arg(r)
                                      .arg(c)
                                      .arg(QString::fromUtf8(QJsonDocument(cell).toJson(QJsonDocument::Compact)));
            QVERIFY2(!cell[u"b"].toBool(), qPrintable(where));
            // A null cell must be truly empty, not an empty string or a zero.
            if (table.IsNull(r, c)) {
                QVERIFY2(cell[u"v"].isNull(), qPrintable(where));
                continue;
            }
            switch (table.Kind(c)) {
            case TReportColumnKind::Text:
                QVERIFY2(cell[u"t"].toString() == u"s" && cell[u"v"].toString() == table.DisplayText(r, c),
                         qPrintable(where));
                break;
            case TReportColumnKind::Money:
                QVERIFY2(cell[u"t"].toString() == u"n" && cell[u"f"].toString() == u"#,##0.00", qPrintable(where));
                // Amounts are held in ten-thousandths, so 12345000 must be read back as the number
                // 1234.5.
                QVERIFY2(cell[u"v"].toDouble() == double(table.Amount(r, c)) / 10000.0, qPrintable(where));
                break;
            case TReportColumnKind::Rate:
                QVERIFY2(cell[u"t"].toString() == u"n" && cell[u"f"].toString() == u"#,##0.0000", qPrintable(where));
                QVERIFY2(cell[u"v"].toDouble() == double(table.Amount(r, c)) / 10000.0, qPrintable(where));
                break;
            case TReportColumnKind::Date:
                QVERIFY2(cell[u"t"].toString() == u"d" && cell[u"f"].toString() == u"dd/mm/yyyy", qPrintable(where));
                // Dates are real date cells at midnight: 2025-03-05 must read as
                // "2025-03-05T00:00:00".
                QVERIFY2(cell[u"v"].toString() == table.Date(r, c).toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
                         qPrintable(where));
                break;
            }
        }
    }
}

void TestReportWriters::xmlReadByParser_data()
{
    // clang-format off
    QTest::addColumn<QString>("tableName");
    QTest::newRow("small") << "small";
    QTest::newRow("IBS/CBS rates") << "rates";
    // clang-format on
}

void TestReportWriters::xmlReadByParser()
{
    QFETCH(QString, tableName);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.xml"));
    const TFixtureTable table = Table(tableName);
    ReportWriterFor(path).Write(table, kInfo, path);

    struct TCell {
        QString Style, Type, Text;
    };
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    // Attributes are looked up in the spreadsheet namespace, so a prefix-free or wrongly
    // namespaced attribute reads as empty.
    QXmlStreamReader xml(ReadAll(path));
    QMap<QString, QString> formats; // style id -> number format, or "bold"
    QList<QList<TCell>> rows;
    QString style;
    bool frozen = false;
    // Only start elements matter; the current Style id carries over to the NumberFormat or Font
    // elements that follow it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attr = [&](const char *name) {
            return xml.attributes().value(ss, QLatin1StringView(name)).toString();
        };
        if (xml.name() == u"Style") {
            style = attr("ID");
        } else if (xml.name() == u"NumberFormat") {
            formats[style] = attr("Format");
        } else if (xml.name() == u"Font" && attr("Bold") == u"1") {
            formats[style] = QStringLiteral("bold");
        } else if (xml.name() == u"Row") {
            rows.append(QList<TCell>());
        } else if (xml.name() == u"Cell") {
            // Index is one-based and must move forward. After two cells, Index="5" resizes the row
            // to four entries, so the two skipped cells become empty TCells and the new one is the
            // fifth.
            const QString index = attr("Index");
            if (!index.isEmpty()) {
                QVERIFY(index.toInt() > rows.last().size());
                rows.last().resize(index.toInt() - 1);
            }
            rows.last().append({attr("StyleID"), {}, {}});
        } else if (xml.name() == u"Data") {
            // Data belongs to the most recently opened Cell; readElementText consumes it up to its
            // end tag.
            rows.last().last().Type = attr("Type");
            rows.last().last().Text = xml.readElementText();
        } else if (xml.name() == u"FreezePanes") {
            frozen = true;
        }
    }
    // Parse errors are checked only after the loop, so a truncated file fails here and not in the
    // cell checks.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(frozen);
    QCOMPARE(formats.value(QStringLiteral("Money")), QStringLiteral("#,##0.00"));
    QCOMPARE(formats.value(QStringLiteral("Date")), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(formats.value(QStringLiteral("Header")), QStringLiteral("bold"));
    // The rates' style only where there are rates: other files stay as they were.
    QCOMPARE(formats.value(QStringLiteral("Rate")), tableName == u"rates" ? QStringLiteral("#,##0.0000") : QString());

    // Header row first, every caption styled "Header".
    QCOMPARE(rows.size(), table.RowCount() + 1);
    for (int c = 0; c < table.ColumnCount(); ++c) {
        QCOMPARE(rows[0][c].Text, table.Caption(c));
        QCOMPARE(rows[0][c].Style, QStringLiteral("Header"));
    }
    for (qint64 r = 0; r < table.RowCount(); ++r) {
        // Trailing empty cells may be omitted by the writer; padding the copy to the column count
        // makes them empty TCells.
        QList<TCell> cells = rows[int(r) + 1];
        cells.resize(table.ColumnCount());
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const TCell &cell = cells[c];
            const QString where =
                QStringLiteral("row %1 column %2: %3 %4 %5").arg(r).arg(c).arg(cell.Style, cell.Type, cell.Text);
            // An empty or skipped cell has no Data and thus no Type.
            if (table.IsNull(r, c)) {
                QVERIFY2(cell.Type.isEmpty(), qPrintable(where));
                continue;
            }
            switch (table.Kind(c)) {
            case TReportColumnKind::Text:
                QVERIFY2(cell.Type == u"String" && cell.Text == table.DisplayText(r, c), qPrintable(where));
                break;
            case TReportColumnKind::Money:
                QVERIFY2(cell.Type == u"Number" && cell.Style == u"Money", qPrintable(where));
                // The number text is compared digit for digit in ten-thousandths, so a comma
                // decimal point or a rounded value fails.
                QVERIFY2(ExactDecimal(cell.Text) == table.Amount(r, c), qPrintable(where));
                break;
            case TReportColumnKind::Rate:
                QVERIFY2(cell.Type == u"Number" && cell.Style == u"Rate", qPrintable(where));
                QVERIFY2(ExactDecimal(cell.Text) == table.Amount(r, c), qPrintable(where));
                break;
            case TReportColumnKind::Date:
                QVERIFY2(cell.Type == u"DateTime" && cell.Style == u"Date", qPrintable(where));
                // Only the date part is compared; the time part just has to parse as ISO.
                QVERIFY2(QDateTime::fromString(cell.Text, Qt::ISODateWithMs).date() == table.Date(r, c),
                         qPrintable(where));
                break;
            }
        }
    }
}

void TestReportWriters::textIsTheCopyText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.txt"));
    // The plain-text writer must give exactly what copying all records gives, byte for byte.
    ReportWriterFor(path).Write(SmallReport(), kInfo, path);
    // What "Copiar todos os registros" puts on the clipboard: no line break after the last line.
    const QString expected = QStringLiteral(
        "Agência Emitente\tEmissão\tTarifa\tObservação <&> \"citada\"\tICMS R$\tEmbarque\r\n"
        "São João d'Aliança\t05/03/2025\t1.234,50\ta <b> & \"c\" </td>\t0,00\t\r\n"
        "\t\t-987,65\ttab\tno meio\t98.765.432.109,87\t31/12/2025\r\n"
        "linha 1\r\nlinha 2\nlinha 3\t29/02/2024\t12,35\t  espaços  \t\t01/01/2025\r\n"
        "Ação; \"aspas\"; fim\t31/03/2025\t-2,35\t\t0,00\t01/03/2025\r\n"
        "=HYPERLINK(\"https://exemplo.com/desconto\";\"Clique aqui\")\t02/03/2025\t-2,00\t-2+3\t3,00\t");
    // Tabs and line breaks inside a cell are written unchanged, markup and quotes are not escaped,
    // and amounts use Brazilian separators. Rows are joined by CR LF, and the last row keeps its
    // trailing tab for the empty final cell.
    QCOMPARE(ReadAll(path), expected.toUtf8());
}

void TestReportWriters::csvReadByPythonCsv()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.csv"));
    const TFixtureTable table = SmallReport();
    ReportWriterFor(path).Write(table, kInfo, path);
    const QByteArray bytes = ReadAll(path);
    // The CSV starts with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Unlike the text export, the last row ends with CR LF, and the empty last cell still has its
    // separator.
    QVERIFY(bytes.endsWith(";3,00;\r\n"));

    const QJsonArray rows = ReadCsv(path);
    QCOMPARE(rows.size(), table.RowCount() + 1);
    for (int c = 0; c < table.ColumnCount(); ++c)
        QCOMPARE(rows[0].toArray()[c].toString(), table.Caption(c));
    for (qint64 r = 0; r < table.RowCount(); ++r) {
        const QJsonArray cells = rows[int(r) + 1].toArray();
        QCOMPARE(cells.size(), table.ColumnCount());
        for (int c = 0; c < table.ColumnCount(); ++c) {
            // The two formula-like texts come back behind an apostrophe; "-987,65" is an amount.
            QString want = table.DisplayText(r, c);
            // Only these two texts start like a formula; money cells such as "-987,65" keep their
            // leading minus without an apostrophe.
            if (want == u"-2+3" || want.startsWith(u"=HYPERLINK"))
                want.prepend(u'\'');
            QCOMPARE(cells[c].toString(), want);
        }
    }
}

void TestReportWriters::csvTextCells_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("apostrophe"); // read back behind one
    // Text starting with '=', '-', '+', '@', a tab or a carriage return must come back behind one
    // apostrophe.
    QTest::newRow("formula") << "=HYPERLINK(\"https://exemplo.com/desconto\";\"Clique aqui\")" << true;
    QTest::newRow("minus") << "-2+3" << true;
    QTest::newRow("plus") << "+55 69 3222-1234" << true;
    QTest::newRow("at") << "@SOMA(A1:A9)" << true;
    QTest::newRow("tab") << "\t=1+1" << true;
    QTest::newRow("carriage return") << "\r=1+1" << true;
    // Signs that are not the first character leave the text as it is.
    QTest::newRow("signs inside") << "Meia-entrada = 50% +1" << false;
    // Quoted, or the columns after it would shift.
    QTest::newRow("semicolon") << "Idoso; estudante" << false;
    // clang-format on
}

// A discount name as the issuing system gave it, between an amount and a date that stay as
// they are shown.
void TestReportWriters::csvTextCells()
{
    QFETCH(QString, text);
    QFETCH(bool, apostrophe);
    // Three columns with a negative amount before and a date after the text, checking that the
    // amount keeps its leading minus and that no cell shifts.
    TFixtureTable table;
    table.Columns = {{QStringLiteral("Valor"), TReportColumnKind::Money, 10},
                     {QStringLiteral("Desconto nome"), TReportColumnKind::Text, 20},
                     {QStringLiteral("Emissão"), TReportColumnKind::Date, 11}};
    table.Rows = {{Money(-20000, QStringLiteral("-2,00")), Text(text), Day(2025, 3, 2)}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.csv"));
    ReportWriterFor(path).Write(table, kInfo, path);
    const QJsonArray rows = ReadCsv(path);
    QCOMPARE(rows.size(), 2);
    // The apostrophe is prepended to the unchanged text; the amount and the date are read back
    // exactly as displayed.
    QCOMPARE(rows[1].toArray(), (QJsonArray{"-2,00", apostrophe ? u'\'' + text : text, "02/03/2025"}));
}

void TestReportWriters::htmlReadByChromium_data()
{
    // Same rows as the XML test: the small table and the rates table.
    xmlReadByParser_data();
}

void TestReportWriters::htmlReadByChromium()
{
    QFETCH(QString, tableName);
    // --no-sandbox lets the browser run as root as well; --dump-dom prints the DOM after parsing,
    // not the file's bytes.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("chromium is not installed (scripts/setup installs it)");
    QTemporaryDir dir;
    // The '&', '<' and spaces in the name check that the writer escapes them and that the URL
    // passed to the browser is fully encoded.
    const QString path = dir.filePath(QStringLiteral("relatório & <cia>.html"));
    const TFixtureTable table = Table(tableName);
    ReportWriterFor(path).Write(table, kInfo, path);

    const QString dom = QString::fromUtf8(
        Run(chromium, {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-sandbox"),
                       QStringLiteral("--dump-dom"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}));
    // The browser's own serialisation: tags we did not write would be elements here.
    const auto unescaped = [](QString s) {
        // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and is not decoded twice into
        // "<".
        return s.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"))
            .replace(QLatin1StringView("&gt;"), QLatin1StringView(">"))
            .replace(QLatin1StringView("&nbsp;"), QString(QChar(0xA0)))
            .replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    };
    // Without the dot-all option the title must fit on one line.
    const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
    QCOMPARE(unescaped(title.match(dom).captured(1)), kInfo.Title + QStringLiteral(" - ") + kInfo.Period);
    QVERIFY(dom.contains(QStringLiteral("<h1>Relatório demonstrativo de BP-e</h1>")));
    QVERIFY(dom.contains(QStringLiteral("<p>Período: 01/03/2025 a 31/03/2025</p>")));

    // Non-greedy and dot-all, so each match is one table row even across line breaks.
    const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    // A cell's content may not contain '<', so any markup inside a cell makes it fail to match,
    // and the row's cell count comparison fails.
    const QRegularExpression cellRe(QStringLiteral(R"re(<t([hd])(?: class="(\w)")?>([^<]*)</t[hd]>)re"));
    QList<QStringList> rows;
    QList<QStringList> classes;
    for (const QRegularExpressionMatch &tr : rowRe.globalMatch(dom)) {
        rows.append(QStringList());
        classes.append(QStringList());
        for (const QRegularExpressionMatch &cell : cellRe.globalMatch(tr.captured(1))) {
            rows.last() << unescaped(cell.captured(3));
            // Records the tag letter plus the class: "h" for a header th without a class, "dn" for
            // td class="n", and so on.
            classes.last() << cell.captured(1) + cell.captured(2);
        }
    }
    QCOMPARE(rows.size(), table.RowCount() + 1);
    for (int c = 0; c < table.ColumnCount(); ++c) {
        QCOMPARE(rows[0][c], table.Caption(c));
        QCOMPARE(classes[0][c], QStringLiteral("h"));
    }
    for (qint64 r = 0; r < table.RowCount(); ++r) {
        QCOMPARE(rows[int(r) + 1].size(), table.ColumnCount());
        for (int c = 0; c < table.ColumnCount(); ++c) {
            QCOMPARE(rows[int(r) + 1][c], table.DisplayText(r, c));
            const TReportColumnKind k = table.Kind(c);
            // Money and rate cells take class "n", dates "d" and text no class at all.
            const QString kind = k == TReportColumnKind::Money || k == TReportColumnKind::Rate ? QStringLiteral("dn")
                                 : k == TReportColumnKind::Date                                ? QStringLiteral("dd")
                                                                                               : QStringLiteral("d");
            QCOMPARE(classes[int(r) + 1][c], kind);
        }
    }
}

void TestReportWriters::replacesEarlierFile_data()
{
    // clang-format off
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("start");
    // Each format's expected opening bytes: the zip signature for xlsx, the XML declaration, the
    // header text, the doctype, and the byte order mark before the CSV header.
    QTest::newRow("xlsx") << "xlsx" << QByteArray("PK\x03\x04");
    QTest::newRow("xml") << "xml" << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QTest::newRow("txt") << "txt" << QStringLiteral("Agência Emitente\t").toUtf8();
    QTest::newRow("html") << "html" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("csv") << "csv" << QStringLiteral("\uFEFFAgência Emitente;").toUtf8();
    // clang-format on
}

void TestReportWriters::replacesEarlierFile()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relatorio.") + extension);
    // 100000 bytes, far more than the report, so any old byte left past the new end would show up
    // as "xxxx".
    WriteAll(path, QByteArray(100000, 'x'));
    // Mode 0640, a mode that differs from the default for new files.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    ReportWriterFor(path).Write(SmallReport(), kInfo, path);
    const QByteArray bytes = ReadAll(path);
    QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
    QVERIFY(!bytes.contains("xxxx"));
    // The replacement must leave no temporary or backup file beside it.
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("relatorio.") + extension});
    // A replaced file keeps its permissions.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared, which must be the 0640 set above.
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
}

void TestReportWriters::failureKeepsEarlierFile_data()
{
    // clang-format off
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    // Each failure paired with the system error text the message must end with; the read-only case
    // without a mount swaps in "Permission denied".
    const QList<QStringList> failures = {{"read-only folder", "Read-only file system"},
                                         {"full disk", "No space left on device"},
                                         // Every file, the libraries' temporary ones too.
                                         {"file-size limit", "File too large"},
                                         {"target is a folder", "Is a directory"},
                                         {"missing folder", "No such file or directory"}};
    // Five extensions times five failures gives 25 rows; xls is not among them.
    for (const char *ext : {"xlsx", "xml", "txt", "html", "csv"})
        for (const QStringList &f : failures)
            QTest::addRow("%s, %s", ext, qPrintable(f[0])) << ext << f[0] << f[1];
    // clang-format on
}

void TestReportWriters::failureKeepsEarlierFile()
{
    QFETCH(QString, extension);
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    QTemporaryDir base;
    // A subfolder, so its permissions or mount can change without touching the temporary base
    // folder.
    const QString folder = base.filePath(QStringLiteral("pasta"));
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/relatorio.") + extension;
    const QByteArray earlier("relatório anterior, intacto");

    // Mounts only for the read-only and full-disk cases; 64k is small enough for the big table to
    // fill.
    TScratchMount mount(folder, QStringLiteral("64k"), failure == u"read-only folder" || failure == u"full disk");
    // Without root a folder's permissions stop writes; root passes them, so it mounts a small
    // file system instead.
    if (failure == u"full disk" && !mount.Mounted())
        QSKIP("this test mounts a small tmpfs and needs root to do it");
    // Root ignores folder permissions, so without the mount the read-only case cannot be produced.
    if (failure == u"read-only folder" && geteuid() == 0 && !mount.Mounted())
        QSKIP("root cannot be kept from writing a folder except by mounting one, which was refused");
    // The current file-size limits are saved and restored by the guard whatever the outcome.
    rlimit sizeLimit{};
    getrlimit(RLIMIT_FSIZE, &sizeLimit);
    const rlimit noLimit = sizeLimit;
    const auto unlimit = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &noLimit); });
    // "Target is a folder" puts a directory where the file would go, and "missing folder" points
    // into a folder that does not exist; every other case places the earlier file.
    if (failure == u"target is a folder")
        QVERIFY(QDir().mkpath(path));
    else if (failure == u"missing folder")
        path = folder + QStringLiteral("/falta/relatorio.") + extension;
    else
        WriteAll(path, earlier);
    // Permissions are changed after the earlier file is written, since writing it needs the folder
    // writable.
    if (failure == u"read-only folder" && mount.Mounted()) {
        QVERIFY(mount.MakeReadOnly());
    } else if (failure == u"read-only folder") {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        reason = QStringLiteral("Permission denied");
    }
    // Gives the folder back owner read, write and search so the temporary base folder can be
    // removed; it runs before the mount guard, since guards unwind in reverse order.
    const auto restore = qScopeGuard(
        [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    // Taken after setup, so the comparison below catches only files the writer leaves behind.
    const QStringList before = Entries(folder);

    if (failure == u"file-size limit") {
        // Ignoring SIGXFSZ makes an oversized write fail with "File too large" instead of killing
        // the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        sizeLimit.rlim_cur = 64 * 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &sizeLimit) == 0);
    }
    // Big enough to overflow the small disk, even compressed.
    const bool big = failure == u"full disk" || failure == u"file-size limit";
    // 20000 rows only where the data must exceed 64 KiB; three rows otherwise.
    const TGeneratedTable table(big ? 20000 : 3);
    try {
        ReportWriterFor(path).Write(table, kInfo, path);
        QFAIL("no error raised");
    } catch (const Exception &e) {
        // The message must name the requested path and end with the system's reason.
        QCOMPARE(e.Message(), QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    }
    // No temporary file may be left in the folder.
    QCOMPARE(Entries(folder), before);
    // Where an earlier file existed, its content must be untouched.
    if (failure != u"target is a folder" && failure != u"missing folder")
        QCOMPARE(ReadAll(path), earlier);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestReportWriters)
#include "test_report_writers.moc"
