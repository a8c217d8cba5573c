// The data packet on its own: both formats carry definitions, nulls and every kind of value
// back unchanged, and a packet cut anywhere is refused rather than read in part.
#include "db/KvDataPacket.h"
#include "util/Exceptions.h"

#include <QtTest>

namespace {

// Four fields, one of each storage kind plus a sized string, with only Id required. The round trip
// compares name, type, size and required flag against these.
std::vector<TKvFieldDef> Defs()
{
    return {{QStringLiteral("Id"), TKvFieldType::ftInteger, 0, true},
            {QStringLiteral("Nome"), TKvFieldType::ftString, 10, false},
            {QStringLiteral("Valor"), TKvFieldType::ftFloat, 0, false},
            {QStringLiteral("Foto"), TKvFieldType::ftBlob, 0, false}};
}

// Columns are appended one by one, then CommitRow closes the row. Row one holds a negative
// integer, non-ASCII text with XML markup characters, 0.1 (not exact in binary) and bytes that
// include zero and 0xFF. Row two is null except for Id.
TKvColumnStore Rows()
{
    TKvColumnStore s;
    s.Reset({TKvStorage::Int, TKvStorage::Bytes, TKvStorage::Float, TKvStorage::Bytes});
    const QByteArray nome = QString::fromUtf8("Jo\xc3\xa3o <&>").toUtf8();
    const QByteArray foto("\x00\x01\xff\x1f", 4);
    s.Column(0).AppendInt(-7);
    s.Column(1).AppendBytes(nome.constData(), nome.size());
    s.Column(2).AppendFloat(0.1);
    s.Column(3).AppendBytes(foto.constData(), foto.size());
    s.CommitRow();
    s.Column(0).AppendInt(8);
    s.Column(1).AppendNull();
    s.Column(2).AppendNull();
    s.Column(3).AppendNull();
    s.CommitRow();
    return s;
}

// Turns acceptance into a fixed marker, so tests compare strings instead of catching exceptions
// themselves.
QString ErrorOf(const QByteArray &data)
{
    try {
        KvReadDataPacket(data);
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestDataPacket : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        // clang-format off
        QTest::addColumn<int>("format");
        QTest::newRow("binary") << int(TKvDataPacketFormat::dfBinary);
        QTest::newRow("xml") << int(TKvDataPacketFormat::dfXML);
        // clang-format on
    }

    void formats()
    {
        QFETCH(int, format);
        const TKvColumnStore rows = Rows();
        // The same rows are written in the row's format and then read back.
        const QByteArray bytes = KvWriteDataPacket(Defs(), rows, TKvDataPacketFormat(format));
        const TKvDataPacket back = KvReadDataPacket(bytes);

        QCOMPARE(back.Fields.size(), Defs().size());
        for (size_t i = 0; i < back.Fields.size(); ++i) {
            QCOMPARE(back.Fields[i].Name, Defs()[i].Name);
            QCOMPARE(back.Fields[i].DataType, Defs()[i].DataType);
            QCOMPARE(back.Fields[i].Size, Defs()[i].Size);
            QCOMPARE(back.Fields[i].Required, Defs()[i].Required);
        }
        QCOMPARE(back.Rows.RowCount(), rows.RowCount());
        for (int c = 0; c < rows.ColumnCount(); ++c) {
            const TKvColumn &a = rows.Column(c), &b = back.Rows.Column(c);
            for (qint64 r = 0; r < rows.RowCount(); ++r) {
                QCOMPARE(b.IsNull(r), a.IsNull(r));
                if (a.IsNull(r))
                    continue;
                switch (a.Storage()) {
                case TKvStorage::Int: QCOMPARE(b.Int(r), a.Int(r)); break;
                case TKvStorage::Float: QCOMPARE(b.Float(r), a.Float(r)); break; // exactly, not roughly
                case TKvStorage::Bytes: QCOMPARE(b.Bytes(r).toByteArray(), a.Bytes(r).toByteArray()); break;
                }
            }
        }

        // Cut anywhere short of its end (a trailing line break aside), the packet is refused.
        const QString invalid = QStringLiteral("Formato de dados inválido.");
        // For example, an XML packet ending in "</KvDataSet>\n" may lose only the final line
        // break. A cut before the closing ">" must be refused.
        for (qsizetype n = 0; n < bytes.size(); ++n)
            if (!bytes.mid(n).trimmed().isEmpty())
                QVERIFY2(ErrorOf(bytes.left(n)) == invalid, qPrintable(QString::number(n)));
    }

    // Hand-edited or damaged packets that would leave fields over columns the rows lack, or
    // values no field holds: refused as a whole.
    void refused_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("data");
        // Shared opening that declares two fields, so a well-formed row holds two values.
        const QByteArray head = "<?xml version=\"1.0\"?><KvDataSet><Fields>"
                                "<Field Name=\"Id\" Type=\"Integer\" Size=\"0\" Required=\"1\"/>"
                                "<Field Name=\"Nome\" Type=\"String\" Size=\"10\" Required=\"0\"/></Fields>";
        QTest::newRow("xml: row outside the rows") << head + "<Row><V>1</V><V>a</V></Row><Rows/></KvDataSet>";
        QTest::newRow("xml: row after the rows") << head + "<Rows/><Row><V>1</V></Row></KvDataSet>";
        QTest::newRow("xml: value outside a row") << head + "<Rows><V>1</V></Rows></KvDataSet>";
        QTest::newRow("xml: rows before the fields")
            << QByteArray("<KvDataSet><Rows><Row><V>1</V></Row></Rows><Fields>"
                          "<Field Name=\"Id\" Type=\"Integer\" Size=\"0\" Required=\"1\"/></Fields></KvDataSet>");
        QTest::newRow("xml: a field after the rows") << head + "<Rows/><Fields><Field Name=\"X\" Type=\"Integer\" Size=\"0\"/></Fields></KvDataSet>";
        QTest::newRow("xml: rows twice") << head + "<Rows><Row><V>1</V></Row></Rows><Rows/></KvDataSet>";
        // A third value in a row that has two fields.
        QTest::newRow("xml: extra value") << head + "<Rows><Row><V>1</V><V>a</V><V>b</V></Row></Rows></KvDataSet>";
        QTest::newRow("xml: unknown type")
            << QByteArray("<KvDataSet><Fields><Field Name=\"Id\" Type=\"Quantum\" Size=\"0\"/></Fields><Rows/></KvDataSet>");
        QTest::newRow("xml: no fields") << QByteArray("<KvDataSet><Fields/><Rows/></KvDataSet>");
        QTest::newRow("xml: number that is not one") << head + "<Rows><Row><V>x1</V><V>a</V></Row></Rows></KvDataSet>";
        QTest::newRow("xml: another root") << QByteArray("<Outro><Fields/></Outro>");

        // The binary cases damage a packet the writer produced, so only the damage differs from a
        // valid one.
        const QByteArray good = KvWriteDataPacket(Defs(), Rows(), TKvDataPacketFormat::dfBinary);
        QTest::newRow("binary: a byte past the last row") << good + QByteArray(1, '\0');
        QByteArray unknown = good;
        // The type name as it appears in the binary form. The replacement has the same byte
        // length, so only the name changes and every later offset still lines up.
        const QByteArray integer = QByteArray("\0I\0n\0t\0e\0g\0e\0r", 14);
        QVERIFY(unknown.contains(integer));
        unknown.replace(unknown.indexOf(integer), integer.size(), QByteArray("\0Q\0u\0a\0n\0t\0u\0m", 14));
        QTest::newRow("binary: unknown type") << unknown;
        QByteArray noFields;
        {
            QDataStream s(&noFields, QIODevice::WriteOnly);
            s.writeRawData("KVCDS1", 6);
            // No fields and a row count of 2^62; rows without fields consume no bytes, so a reader
            // looping over them would not end.
            s << qint32(0) << (qint64(1) << 62); // would loop over rows that read nothing
        }
        QTest::newRow("binary: rows without fields") << noFields;
        // clang-format on
    }

    void refused()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(ErrorOf(data), QStringLiteral("Formato de dados inválido."));
    }

    // Characters XML cannot carry: a value goes encoded and comes back whole; a field name is
    // refused on saving instead of writing a document that does not load.
    void xmlUnfitCharacters()
    {
        TKvColumnStore rows;
        rows.Reset({TKvStorage::Bytes});
        // U+FFFF and U+FFFE are noncharacters that XML cannot carry; the value must still come
        // back byte for byte.
        const QByteArray odd = (QStringLiteral("a") + QChar(0xFFFF) + QChar(0xFFFE) + QStringLiteral("b")).toUtf8();
        rows.Column(0).AppendBytes(odd.constData(), odd.size());
        rows.CommitRow();
        const std::vector<TKvFieldDef> defs{{QStringLiteral("T"), TKvFieldType::ftString, 0, false}};
        const TKvDataPacket back = KvReadDataPacket(KvWriteDataPacket(defs, rows, TKvDataPacketFormat::dfXML));
        QCOMPARE(back.Rows.Column(0).Bytes(0).toByteArray(), odd);

        // A NUL inside the name, which no XML document can hold.
        const std::vector<TKvFieldDef> badName{
            {QStringLiteral("A") + QChar(0) + QStringLiteral("B"), TKvFieldType::ftString, 0, false}};
        try {
            KvWriteDataPacket(badName, rows, TKvDataPacketFormat::dfXML);
            // Reached only when writing did not throw.
            QFAIL("a field name XML cannot hold was written");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("não pode ser gravado em XML")), qPrintable(e.Message()));
        }
        // The binary form carries it.
        QCOMPARE(KvReadDataPacket(KvWriteDataPacket(badName, rows, TKvDataPacketFormat::dfBinary)).Fields[0].Name,
                 badName[0].Name);
    }

    // The smallest packet written by hand in the writer's shape still loads.
    void handWritten()
    {
        // Whitespace between elements must be ignored, and an empty Row element reads as a row of
        // nulls.
        const TKvDataPacket p = KvReadDataPacket(
            "<?xml version=\"1.0\"?>\n<KvDataSet>\n <Fields>\n  <Field Name=\"Id\" Type=\"Integer\" Size=\"0\" "
            "Required=\"1\"/>\n"
            " </Fields>\n <Rows>\n  <Row>\n   <V>5</V>\n  </Row>\n  <Row/>\n </Rows>\n</KvDataSet>\n");
        QCOMPARE(p.Fields.size(), size_t(1));
        QCOMPARE(p.Rows.RowCount(), qint64(2));
        QCOMPARE(p.Rows.Column(0).Int(0), qint64(5));
        QVERIFY(p.Rows.Column(0).IsNull(1));
    }
};

QTEST_GUILESS_MAIN(TestDataPacket)
#include "test_db_datapacket.moc"
