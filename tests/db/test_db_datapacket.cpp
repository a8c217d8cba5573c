// The data packet on its own: both formats carry definitions, nulls and every kind of value
// back unchanged, and a packet cut anywhere is refused rather than read in part.
#include "db/KvDataPacket.h"
#include "util/Exceptions.h"

#include <QtTest>

namespace {

std::vector<TKvFieldDef> Defs()
{
    return {{QStringLiteral("Id"), TKvFieldType::ftInteger, 0, true},
            {QStringLiteral("Nome"), TKvFieldType::ftString, 10, false},
            {QStringLiteral("Valor"), TKvFieldType::ftFloat, 0, false},
            {QStringLiteral("Foto"), TKvFieldType::ftBlob, 0, false}};
}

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
        QTest::addColumn<int>("format");
        QTest::newRow("binary") << int(TKvDataPacketFormat::dfBinary);
        QTest::newRow("xml") << int(TKvDataPacketFormat::dfXML);
    }

    void formats()
    {
        QFETCH(int, format);
        const TKvColumnStore rows = Rows();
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
        for (qsizetype n = 0; n < bytes.size(); ++n)
            if (!bytes.mid(n).trimmed().isEmpty())
                QVERIFY2(ErrorOf(bytes.left(n)) == invalid, qPrintable(QString::number(n)));
    }

    // Packets whose parts are all readable but do not make a data set: a field without its
    // column, a column longer or shorter than the rows, rows without fields.
    void refusesMalformed_data()
    {
        QTest::addColumn<QByteArray>("data");
        QByteArray noFields;
        {
            QDataStream s(&noFields, QIODevice::WriteOnly);
            s.writeRawData("KVCDS1", 6);
            s << qint32(0) << (qint64(1) << 62); // would loop over rows that read nothing
        }
        QTest::newRow("binary rows without fields") << noFields;
        const QByteArray field = R"(<KvDataSet><Fields><Field Name="A" Type="Integer"/></Fields>)";
        QTest::newRow("xml row outside rows") << field + "<Row/></KvDataSet>";
        QTest::newRow("xml value outside a row") << field + "<Rows><V>1</V></Rows></KvDataSet>";
        QTest::newRow("xml rows before fields")
            << QByteArray(R"(<KvDataSet><Rows><Row/></Rows><Fields><Field Name="A" Type="Integer"/></Fields></KvDataSet>)");
    }

    void refusesMalformed()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(ErrorOf(data), QStringLiteral("Formato de dados inválido."));
    }
};

QTEST_GUILESS_MAIN(TestDataPacket)
#include "test_db_datapacket.moc"
