// The .xls writer's workbooks read back by xlrd, an independent reader: cell types, values,
// number formats, the frozen bold header, sheets past 65,536 rows, and failures that leave an
// earlier file as it was.
#include "common/FileSizeLimit.h"
#include "report/writers/XlsReportWriter.h"
#include "util/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// One cell's content for any column kind: only the field that matches the column's kind is read,
// and Amount is in ten-thousandths, so 928400 stands for 92.84.
struct TCell {
    bool Null = false;
    QString Text;
    qint64 Amount = 0;
    QDate Date;
};

struct TColumn {
    QString Caption;
    TReportColumnKind Kind;
    int Width;
};

// A report table over plain vectors, or over a function of the row for large ones.
class TTestTable : public TReportTable {
public:
    // Table backed by stored rows, whose row count is the number of rows given.
    TTestTable(std::vector<TColumn> columns, std::vector<std::vector<TCell>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)), m_count(qint64(m_rows.size()))
    {
    }
    // Generated table: m_rows stays empty and At calls the function on every access, so a
    // 70,000-row table keeps no cells in memory.
    TTestTable(std::vector<TColumn> columns, qint64 count, std::function<TCell(qint64, int)> cell)
        : m_columns(std::move(columns)), m_count(count), m_cell(std::move(cell))
    {
    }

    int ColumnCount() const override { return int(m_columns.size()); }
    QString Caption(int c) const override { return m_columns[size_t(c)].Caption; }
    TReportColumnKind Kind(int c) const override { return m_columns[size_t(c)].Kind; }
    int DisplayWidth(int c) const override { return m_columns[size_t(c)].Width; }
    qint64 RowCount() const override { return m_count; }
    bool IsNull(qint64 r, int c) const override { return At(r, c).Null; }
    // Text shown for a cell: Money gets two decimals and Rate four, so a Rate of 625 shows as
    // "0.0625"; a date shows as day/month/year. Expected uses this text for dates that must be
    // written as text.
    QString DisplayText(qint64 r, int c) const override
    {
        const TCell cell = At(r, c);
        switch (Kind(c)) {
        case TReportColumnKind::Text: return cell.Text;
        case TReportColumnKind::Money: return QString::number(double(cell.Amount) / 10000.0, 'f', 2);
        case TReportColumnKind::Rate: return QString::number(double(cell.Amount) / 10000.0, 'f', 4);
        case TReportColumnKind::Date: return cell.Date.toString(QStringLiteral("dd/MM/yyyy"));
        }
        return QString();
    }
    qint64 Amount(qint64 r, int c) const override { return At(r, c).Amount; }
    QDate Date(qint64 r, int c) const override { return At(r, c).Date; }

    // The function, when set, wins over the stored rows; stored rows are indexed without a bounds
    // check, so r and c must be in range.
    TCell At(qint64 r, int c) const { return m_cell ? m_cell(r, c) : m_rows[size_t(r)][size_t(c)]; }

private:
    std::vector<TColumn> m_columns;
    std::vector<std::vector<TCell>> m_rows;
    qint64 m_count;
    std::function<TCell(qint64, int)> m_cell;
};

// Text, Money, Day and Null each build a cell with one field set; Null marks the cell null
// whatever the column's kind.
TCell Text(const QString &t)
{
    return {false, t, 0, {}};
}
TCell Money(qint64 a)
{
    return {false, {}, a, {}};
}
TCell Day(QDate d)
{
    return {false, {}, 0, d};
}
TCell Null()
{
    return {true, {}, 0, {}};
}

// Each sheet as {name, frozen, split, widths, rows}; a cell as [type, value, format, bold]
// with type text/number/date/empty and a date as yyyy-mm-dd. xlrd takes records of any length
// and a string table that the cells do not match, which Excel refuses: the script checks
// those first and fails on either.
const char *kReader = R"(
import json, struct, sys, xlrd
from xlrd import compdoc
with open(sys.argv[1], 'rb') as f:
    stream = compdoc.CompDoc(f.read(), logfile=sys.stderr).get_named_stream('Workbook')
pos, refs, used, sst = 0, 0, set(), (0, 0)
while pos + 4 <= len(stream):
    code, size = struct.unpack_from('<HH', stream, pos)
    if size > 8224:
        sys.exit('record 0x%04X of %d bytes, over the 8224 a record holds' % (code, size))
    if code == 0x00FC:
        sst = struct.unpack_from('<II', stream, pos + 4)
    elif code == 0x00FD:
        refs += 1
        used.add(struct.unpack_from('<I', stream, pos + 10)[0])
    pos += 4 + size
if sst != (refs, len(used)) or used != set(range(len(used))):
    sys.exit('string table of %d uses and %d strings; the cells use it %d times, strings %s'
             % (sst + (refs, sorted(used))))
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
kinds = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number', xlrd.XL_CELL_DATE: 'date'}
out = []
for sh in book.sheets():
    rows = []
    for r in range(sh.nrows):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            kind = kinds.get(cell.ctype, 'empty')
            value = cell.value
            if kind == 'date':
                value = '%04d-%02d-%02d' % xlrd.xldate_as_tuple(value, book.datemode)[:3]
            xf = book.xf_list[cell.xf_index]
            row.append([kind, value, book.format_map[xf.format_key].format_str, book.font_list[xf.font_index].weight >= 700])
        rows.append(row)
    widths = [sh.colinfo_map[c].width if c in sh.colinfo_map else 0 for c in range(sh.ncols)]
    out.append({'name': sh.name, 'frozen': bool(sh.panes_are_frozen), 'split': sh.horz_split_pos,
                'widths': widths, 'rows': rows})
json.dump(out, sys.stdout)
)";

// Tries the absolute path before the one found on PATH and returns the first interpreter that can
// import xlrd. QProcess::execute returns a negative value when the process cannot start, so a
// missing python3 just moves on; the result is empty if neither works.
QString PythonWithXlrd()
{
    for (const QString &p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (QProcess::execute(p, {"-c", "import xlrd"}) == 0)
            return p;
    return QString();
}

// Runs kReader on the workbook and returns its list of sheets. A non-zero exit fails the test with
// the script's stderr, which covers its own record-size and string-table checks as well as xlrd
// errors. The empty array returned then also makes the caller's sheet-count check fail.
QJsonArray ReadBack(const QString &path)
{
    const QString python = PythonWithXlrd();
    if (python.isEmpty()) {
        QTest::qFail("python3 with xlrd is missing (scripts/setup installs python3-xlrd)", __FILE__, __LINE__);
        return {};
    }
    QProcess p;
    p.start(python, {"-c", kReader, path});
    // Waits up to 300,000 ms, since the two-sheet workbook of 70,000 rows is parsed cell by cell.
    p.waitForFinished(300000);
    const QByteArray err = p.readAllStandardError();
    if (p.exitCode() != 0) {
        QTest::qFail(err.constData(), __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// What xlrd should see for a cell of the table.
QJsonArray Expected(const TTestTable &t, qint64 r, int c)
{
    // Null cells, empty texts and invalid dates are all expected as empty cells with the General
    // format.
    const TCell cell = t.At(r, c);
    const QString none = QStringLiteral("General");
    if (cell.Null)
        return {"empty", "", none, false};
    switch (t.Kind(c)) {
    case TReportColumnKind::Text:
        if (cell.Text.isEmpty())
            return {"empty", "", none, false};
        return {"text", cell.Text.left(32767), none, false}; // what a cell holds
    // The number keeps every decimal of the amount and only the format shows two: Money(123450) is
    // expected as 12.345 with "#,##0.00".
    case TReportColumnKind::Money: return {"number", double(cell.Amount) / 10000.0, "#,##0.00", false};
    case TReportColumnKind::Rate: return {"number", double(cell.Amount) / 10000.0, "#,##0.0000", false};
    case TReportColumnKind::Date:
        if (!cell.Date.isValid())
            return {"empty", "", none, false};
        // For example, 28 February 1900 is expected as the text "28/02/1900", while 1 March 1900
        // is expected as a typed date.
        if (cell.Date < QDate(1900, 3, 1)) // serial numbers there count a 29 February that never was
            return {"text", t.DisplayText(r, c), none, false};
        // A typed date comes back from the script as yyyy-mm-dd: 5 March 2025 is expected as
        // "2025-03-05" with the format "dd/mm/yyyy".
        return {"date", cell.Date.toString(Qt::ISODate), "dd/mm/yyyy", false};
    }
    return {};
}

// Checks one sheet against the rows [first, first + count) of the table. It checks the name, panes
// frozen below row 1, a header plus count rows, bold text captions and the column widths, then
// compares each cell with Expected, failing at the first difference.
void CompareSheet(const QJsonObject &sheet, const TTestTable &t, qint64 first, qint64 count, const QString &name)
{
    QCOMPARE(sheet["name"].toString(), name);
    QVERIFY(sheet["frozen"].toBool());
    QCOMPARE(sheet["split"].toInt(), 1);
    const QJsonArray rows = sheet["rows"].toArray();
    // The header row is row 0 of the sheet, so the sheet has one row more than the data.
    QCOMPARE(rows.size(), count + 1);
    const QJsonArray header = rows[0].toArray();
    QCOMPARE(header.size(), t.ColumnCount());
    for (int c = 0; c < t.ColumnCount(); ++c) {
        const QJsonArray h = header[c].toArray();
        QCOMPARE(h[0].toString(), QString("text"));
        QCOMPARE(h[1].toString(), t.Caption(c));
        QVERIFY2(h[3].toBool(), "header not bold");
        // Display width in characters plus the cell's margin, in 1/256 of a character.
        QCOMPARE(sheet["widths"].toArray()[c].toInt(), t.DisplayWidth(c) * 256 + 182);
    }
    // Sheet row r + 1 holds table row first + r, so the second sheet of a large table starts at
    // first = 65535.
    for (qint64 r = 0; r < count; ++r) {
        const QJsonArray row = rows[r + 1].toArray();
        for (int c = 0; c < t.ColumnCount(); ++c) {
            QJsonArray got = row[c].toArray();
            const QJsonArray want = Expected(t, first + r, c);
            // For an empty cell only the type is compared; its value, format and weight are
            // overwritten with what Expected gives.
            if (want[0] == "empty")
                got = {got[0], "", "General", false};
            // The whole array is compared at once, so the flag is made a JSON bool like the one in
            // want.
            got[3] = got[3].toBool();
            if (got != want) {
                // Output is cut at 300 characters so that a mismatch on a 40,000-character text
                // stays readable.
                const auto shown = [](const QJsonArray &a) {
                    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)).left(300);
                };
                QFAIL(qPrintable(
                    QString("row %1 column %2: got %3, want %4").arg(first + r).arg(c).arg(shown(got), shown(want))));
            }
        }
    }
}

// Captions with accented letters; widths 30, 12, 10 and 40 become 7862, 3254, 2742 and 10422 in
// CompareSheet.
const std::vector<TColumn> kColumns = {
    {"Passageiro", TReportColumnKind::Text, 30},
    {"Valor (R$)", TReportColumnKind::Money, 12},
    {"Emissão", TReportColumnKind::Date, 10},
    {"Observação", TReportColumnKind::Text, 40},
};

// A long text in wide characters, outside Latin-1 too, that the string table must split
// across records.
QString LongText(int size)
{
    // Repeats a phrase with curly quotes, an en dash, the euro sign and a counter until it reaches
    // size characters, then cuts it to exactly size.
    QString s;
    for (int i = 0; s.size() < size; ++i)
        s += QStringLiteral("“Promoção” – €%1 ").arg(i);
    return s.left(size);
}

TTestTable SmallTable()
{
    // 9000 characters in two bytes each are 18,000 bytes, more than the 8224 bytes the reader lets
    // one record hold.
    const QString twoRecords = LongText(9000);
    return TTestTable(kColumns,
                      {
                          {Text("João Ávila"), Money(123450), Day({2025, 3, 5}), Text("aspas \"duplas\" e 'simples'")},
                          {Text("tab\taqui"), Money(0), Null(), Text("linha 1\nlinha 2\r\nlinha 3")},
                          {Text("<b>&amp;</b> & <"), Money(-987654321), Day({2024, 2, 29}), Text("")},
                          {Text(""), Money(900719925474099), Day({1900, 3, 1}), Text(QString(300, u'x'))},
                          {Null(), Null(), Day({2099, 12, 31}), Text(QString::fromUtf8("€ Ω 中文 😀"))},
                          {Text(twoRecords), Money(5), Day({2025, 1, 1}), Text(QString(300, u'x'))},
                          {Text(LongText(40000)), Money(-5), Day({2025, 1, 2}), Text(twoRecords + "fim")},
                          {Text("antes de 1900"), Money(1), Day({1900, 2, 28}), Text("=1+1")},
                          // Either side of the 255 characters a cell record's own string holds.
                          {Text(QString(254, u'a')), Money(2), Day({2025, 1, 3}), Text(LongText(255))},
                          {Text(QString(255, u'b')), Money(3), Day({2025, 1, 4}), Text(LongText(256))},
                          {Text(LongText(254)), Money(4), Day({2025, 1, 5}), Text(QString(256, u'c'))},
                          {Text("=HYPERLINK(\"https://exemplo.com/desconto\";\"Clique aqui\")"), Money(6),
                           Day({2025, 1, 6}), Text("-2+3")},
                      });
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY leaves only this helper on failure; the failure is still recorded for the running test.
void WriteRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Comma-separated fields with double-quoted ones that may hold quotes and line breaks.
QList<QStringList> ParseCsv(const QString &text)
{
    // A row ends only at a newline outside quotes, so text after the last newline is not returned,
    // and a carriage return stays in its field.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote adds one quote character and skips the second.
            if (ch == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (ch == u'"')
                quoted = false;
            else
                field += ch;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            row << field;
            field.clear();
        } else if (ch == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += ch;
        }
    }
    return rows;
}

} // namespace

// Each slot writes a workbook with XlsReportWriter and checks it through an outside reader or
// through the files left in a temporary folder.
class TestReportXls : public QObject {
    Q_OBJECT

private slots:
    void interface()
    {
        QCOMPARE(XlsReportWriter().Extension(), QString("xls"));
        QCOMPARE(XlsReportWriter().FilterText(), QString("Excel (*.xls)"));
    }

    void typedCellsReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("relatorio.xls");
        // An earlier file at the target path must be replaced by the new workbook.
        WriteRaw(path, "a file from before");
        const TTestTable table = SmallTable();
        XlsReportWriter().Write(table, {}, path);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 1);
        CompareSheet(sheets[0].toObject(), table, 0, table.RowCount(), "Planilha1");
        // Hidden files are listed too, so any leftover file beside the workbook, dot-named or not,
        // would fail the check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"relatorio.xls"});
    }

    // The IBS/CBS rates: numbers with four decimals beside the amounts.
    void ratesReadBack()
    {
        // Rate amounts are ten-thousandths as well: 1000 reads back as 0.1 and 123456789 as
        // 12345.6789, both with "#,##0.0000".
        QTemporaryDir dir;
        const QString path = dir.filePath("ibscbs.xls");
        const TTestTable table({{"CST IBS/CBS", TReportColumnKind::Text, 11},
                                {"Base IBS/CBS", TReportColumnKind::Money, 12},
                                {"IBS UF %", TReportColumnKind::Rate, 10},
                                {"CBS %", TReportColumnKind::Rate, 10}},
                               {{Text("000"), Money(928400), Money(1000), Money(9000)},
                                {Text("200"), Money(0), Money(625), Money(123456789)},
                                {Text(""), Null(), Null(), Money(0)}});
        XlsReportWriter().Write(table, {}, path);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 1);
        CompareSheet(sheets[0].toObject(), table, 0, table.RowCount(), "Planilha1");
    }

    void emptyResultKeepsTheHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("vazio.xls");
        // No rows: the sheet must still hold the frozen bold header and nothing else.
        const TTestTable table(kColumns, {});
        XlsReportWriter().Write(table, {}, path);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 1);
        CompareSheet(sheets[0].toObject(), table, 0, 0, "Planilha1");
    }

    void largeResultContinuesOnNextSheets()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("grande.xls");
        const std::vector<TColumn> columns = {{"Linha", TReportColumnKind::Text, 12},
                                              {"Valor", TReportColumnKind::Money, 14},
                                              {"Data", TReportColumnKind::Date, 10},
                                              {"Trecho", TReportColumnKind::Text, 40}};
        // 70,000 rows do not fit on one sheet: 65,535 data rows plus the header make the 65,536
        // rows a sheet holds, and the remaining 4465 go to a second sheet.
        const TTestTable table(columns, 70000, [](qint64 r, int c) {
            switch (c) {
            case 0: return Text(QStringLiteral("Linha %1").arg(r + 1));
            // Amounts start at -350000000 and rise by 10001 per row, so they change sign between
            // rows 34996 and 34997.
            case 1: return Money(r * 10001 - 350000000);
            // Dates repeat over 400 days from 1 January 2025.
            case 2: return Day(QDate(2025, 1, 1).addDays(r % 400));
            default:
                // Now and then a text longer than a cell record takes: the shared table grows
                // over many records, and the second sheet refers to it too.
                if (r % 1000 == 7)
                    return Text(QStringLiteral("Obs %1 ").arg(r) + QString(250 + r % 13, u'ã'));
                return Text(QStringLiteral("São Paulo (Tietê) → Florianópolis %1").arg(r % 97));
            }
        });
        XlsReportWriter().Write(table, {}, path);
        // Past 109 allocation-table sectors, whose index no longer fits in the header.
        QVERIFY(QFileInfo(path).size() > 109 * 128 * 512);
        const QJsonArray sheets = ReadBack(path);
        QCOMPARE(sheets.size(), 2);
        CompareSheet(sheets[0].toObject(), table, 0, 65535, "Planilha1");
        CompareSheet(sheets[1].toObject(), table, 65535, 70000 - 65535, "Planilha2");
    }

    void moreColumnsThanASheetHolds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("largo.xls");
        // One column past the 256 the format allows, with a single row.
        const TTestTable table(std::vector<TColumn>(257, {"C", TReportColumnKind::Text, 5}), 1,
                               [](qint64, int) { return Text("x"); });
        try {
            XlsReportWriter().Write(table, {}, path);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QString("O formato .xls comporta no máximo 256 colunas; o relatório tem 257."));
        }
        // The writer must refuse before creating the target file.
        QVERIFY(!QFileInfo::exists(path));
    }

    // A second, independent reader where it is installed (gnumeric is too heavy to require).
    void gnumericReadsTheSameCells()
    {
        // The test is skipped, not failed, where the converter is absent.
        if (QStandardPaths::findExecutable("ssconvert").isEmpty())
            QSKIP("ssconvert (gnumeric) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("relatorio.xls");
        const TTestTable table = SmallTable();
        XlsReportWriter().Write(table, {}, path);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8"); // a point for the decimals
        p.setProcessEnvironment(env);
        p.start("ssconvert", {"--export-type=Gnumeric_stf:stf_csv", path, dir.filePath("lido.csv")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        // Any message on stderr, even a warning, fails the test.
        QCOMPARE(p.readAllStandardError(), QByteArray());
        const QList<QStringList> rows = ParseCsv(QString::fromUtf8(ReadAll(dir.filePath("lido.csv"))));
        // One CSV row per table row plus the header; this holds only because ParseCsv keeps line
        // breaks inside quoted fields.
        QCOMPARE(rows.size(), table.RowCount() + 1);
        for (int c = 0; c < table.ColumnCount(); ++c)
            QCOMPARE(rows[0].value(c), table.Caption(c));
        for (qint64 r = 0; r < table.RowCount(); ++r) {
            for (int c = 0; c < table.ColumnCount(); ++c) {
                const QJsonArray want = Expected(table, r, c);
                const QString got = rows[r + 1].value(c);
                // Numbers are compared as doubles, since the converter writes them in its own
                // textual form.
                if (want[0] == "number")
                    QCOMPARE(got.toDouble(), want[1].toDouble());
                else if (want[0] == "date") // a typed date, shown in the reader's own default form
                    QCOMPARE(got, want[1].toString().replace('-', '/'));
                else
                    QCOMPARE(got, want[1].toString());
            }
        }
    }

    // Each row gives a target name, a file-size limit in bytes (0 for none) and the text expected
    // after the message prefix; an empty reason only requires that some text follows it.
    void failureLeavesEarlierFile_data()
    {
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "nao_existe/relatorio.xls" << 0 << "No such file or directory";
        // The SmallTable workbook is far larger than 3000 bytes, so writing stops partway with
        // "File too large".
        QTest::newRow("disk full while writing") << "relatorio.xls" << 3000 << "File too large";
        // The target path is the folder that the test always creates.
        QTest::newRow("target is a folder") << "pasta.xls" << 0 << "";
        // clang-format on
    }

    void failureLeavesEarlierFile()
    {
        QFETCH(QString, name);
        QFETCH(int, sizeLimit);
        QFETCH(QString, reason);
        // Only the size-limit row needs the system support, so only that row is skipped without
        // it.
        if (sizeLimit && !TFileSizeLimit::Supported())
            QSKIP("no file-size limit on this system");
        QTemporaryDir dir;
        // Created for every row: one row writes onto it, and every row checks afterwards that it
        // is still a folder.
        QVERIFY(QDir(dir.path()).mkdir("pasta.xls"));
        const QString path = dir.filePath(name);
        const QByteArray before = "the earlier workbook";
        // Only the size-limit row has an earlier file that must survive the failure.
        if (sizeLimit)
            WriteRaw(path, before);
        const TTestTable table = SmallTable();
        try {
            // Constructed inside the try block, so it is destroyed, by normal exit or by
            // unwinding, before the checks below read and list the files.
            TFileSizeLimit limit(sizeLimit ? sizeLimit : TFileSizeLimit::kNone);
            XlsReportWriter().Write(table, {}, path);
            QFAIL("no error");
        } catch (const Exception &e) {
            const QString prefix = QString("Cannot create file \"%1\". ").arg(path);
            // The message must name the full target path and add a reason after it.
            QVERIFY2(e.Message().startsWith(prefix) && e.Message().size() > prefix.size(), qPrintable(e.Message()));
            if (!reason.isEmpty())
                QCOMPARE(e.Message(), prefix + reason);
        }
        if (sizeLimit)
            QCOMPARE(ReadAll(path), before);
        QVERIFY(QFileInfo(dir.filePath("pasta.xls")).isDir());
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // After a failure the folder holds only the earlier file, or no file at all where there
        // was none, and never a partial or temporary one.
        QCOMPARE(left, sizeLimit ? QStringList{"relatorio.xls"} : QStringList{});
    }
};

// Runs the test slots without a graphical application object.
QTEST_GUILESS_MAIN(TestReportXls)
#include "test_report_xls.moc"
