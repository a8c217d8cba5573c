// The in-memory data set: typed fields, editing rules, copying, persistence and ordering.
#include "data/DataModule.h"
#include "db/KvClientDataSet.h"

#include <QtTest>

namespace {

// ClearFieldDefs comes first so the helper also works on a data set that already has definitions.
// "Nome" is limited to five characters, which the cutting tests rely on.
void Define(TKvClientDataSet &cds)
{
    cds.ClearFieldDefs();
    cds.AddFieldDef("Id", TKvFieldType::ftInteger);
    cds.AddFieldDef("Nome", TKvFieldType::ftString, 5);
    cds.AddFieldDef("Valor", TKvFieldType::ftCurrency);
    cds.AddFieldDef("Data", TKvFieldType::ftDate);
    cds.AddFieldDef("Quando", TKvFieldType::ftDateTime);
    cds.AddFieldDef("Obs", TKvFieldType::ftMemo);
    cds.CreateDataSet();
}

// Appends and posts one row. "Quando" and "Obs" are never set, and an invalid QVariant for any
// argument stores a null.
void AddRow(TKvClientDataSet &cds, const QVariant &id, const QVariant &nome, const QVariant &valor,
            const QVariant &data = QVariant())
{
    cds.Append();
    cds.FieldByName("Id").SetValue(id);
    cds.FieldByName("Nome").SetValue(nome);
    cds.FieldByName("Valor").SetValue(valor);
    cds.FieldByName("Data").SetValue(data);
    cds.Post();
}

// Walks the rows in the current index order and leaves the cursor at Eof; a null reads as an empty
// string here.
QStringList Column(TKvDataSet &ds, const QString &field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    return out;
}

// Counts change notifications, so a bulk operation can be checked to report once rather than once
// per row.
class TCounter : public TKvDataSetListener {
public:
    int changes = 0;
    void DataSetChanged(TKvDataSet &) override { ++changes; }
};

} // namespace

class TestClientDataSet : public QObject {
    Q_OBJECT

private slots:
    // The modified state decides whether a move posts the record or gives it up: a value set
    // while inserting is a change, as is a value edited; a record left as it came is none.
    void modifiedState_data()
    {
        // clang-format off
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QVariant>("nome"); // set into "Nome"; invalid: nothing set
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("after"); // the names once a move settled the record
        QTest::newRow("insert, nothing set") << true << QVariant() << false << QStringList{"a"};
        QTest::newRow("insert, a value set") << true << QVariant("b") << true << QStringList{"a", "b"};
        QTest::newRow("edit, nothing set") << false << QVariant() << false << QStringList{"a"};
        QTest::newRow("edit, another value") << false << QVariant("b") << true << QStringList{"b"};
        // Writing back the value already there is not a change, so the move gives up the edit
        // rather than posting it.
        QTest::newRow("edit, the same value") << false << QVariant("a") << false << QStringList{"a"};
        // clang-format on
    }

    void modifiedState()
    {
        QFETCH(bool, insert);
        QFETCH(QVariant, nome);
        QFETCH(bool, modified);
        QFETCH(QStringList, after);
        TKvClientDataSet cds;
        Define(cds);
        AddRow(cds, 1, "a", 1);
        // Both Append and Edit must start unmodified; with nothing set, the row that Append
        // started is dropped by the move, leaving only "a".
        insert ? cds.Append() : cds.Edit();
        QVERIFY(!cds.Modified());
        if (nome.isValid())
            cds.FieldByName("Nome").SetValue(nome);
        QCOMPARE(cds.Modified(), modified);
        cds.First(); // a move settles the record
        QVERIFY(cds.State() == TKvDataSetState::dsBrowse);
        QCOMPARE(Column(cds, "Nome"), after);
    }

    // Field lookup ignores case ("id" finds "Id"). Text longer than its size is cut when stored. A
    // date reads back in day/month/year form.
    void typedValuesAndNulls()
    {
        TKvClientDataSet cds;
        Define(cds);
        AddRow(cds, 7, "abcdefgh", 12.5, QDate(2024, 12, 1));
        cds.Append();
        cds.Post();

        QCOMPARE(cds.RecordCount(), 2);
        cds.First();
        QCOMPARE(cds.FieldByName("id").AsInteger(), 7);
        QCOMPARE(cds.FieldByName("Nome").AsString(), QString("abcde")); // cut to its size
        QCOMPARE(cds.FieldByName("Valor").AsFloat(), 12.5);
        QCOMPARE(cds.FieldByName("Data").AsDate(), QDate(2024, 12, 1));
        QCOMPARE(cds.FieldByName("Data").AsString(), QString("01/12/2024"));

        // An appended row that is posted with nothing set has every field null. Reading a null
        // gives zero, empty text, the day 1899-12-30 for dates and times, and an invalid variant
        // for a memo.
        cds.Next();
        for (const char *name : {"Id", "Nome", "Valor", "Data", "Quando", "Obs"})
            QVERIFY(cds.FieldByName(name).IsNull());
        QCOMPARE(cds.FieldByName("Nome").AsString(), QString());
        QCOMPARE(cds.FieldByName("Id").AsInteger(), 0);
        QCOMPARE(cds.FieldByName("Valor").AsFloat(), 0.0);
        QCOMPARE(cds.FieldByName("Data").AsDate(), QDate(1899, 12, 30));
        QCOMPARE(cds.FieldByName("Quando").AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QVERIFY(!cds.FieldByName("Obs").AsVariant().isValid());
        cds.Next();
        QVERIFY(cds.Eof());
    }

    // The size limit counts characters, not UTF-8 bytes: five accented letters take two bytes each
    // in UTF-8, yet three whole letters are kept.
    void textCutCountsCharacters()
    {
        TKvClientDataSet cds;
        cds.AddFieldDef("T", TKvFieldType::ftString, 3);
        cds.CreateDataSet();
        cds.Append();
        cds.FieldByName("T").SetAsString(QString::fromUtf8("çãõéí"));
        QCOMPARE(cds.FieldByName("T").AsString(), QString::fromUtf8("çãõ"));
    }

    // Text is converted by the field's type. Surrounding spaces are trimmed for integers, a comma
    // is the decimal separator and ISO date-times are accepted. A number written into a text field
    // becomes its digits.
    void conversions()
    {
        TKvClientDataSet cds;
        Define(cds);
        cds.Append();
        cds.FieldByName("Id").SetAsString(" 42 ");
        cds.FieldByName("Valor").SetAsString("1234,56");
        cds.FieldByName("Quando").SetAsString("2024-12-31 23:59:58");
        cds.FieldByName("Nome").SetAsInteger(99);
        QCOMPARE(cds.FieldByName("Id").AsInteger(), 42);
        QCOMPARE(cds.FieldByName("Valor").AsFloat(), 1234.56);
        QCOMPARE(cds.FieldByName("Quando").AsDateTime(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
        QCOMPARE(cds.FieldByName("Nome").AsString(), QString("99"));
        // Text that is not a number is refused with EConvertError, while empty text stores a null
        // rather than zero.
        QVERIFY_THROWS_EXCEPTION(EConvertError, cds.FieldByName("Id").SetAsString("doze"));
        cds.FieldByName("Id").SetAsString("");
        QVERIFY(cds.FieldByName("Id").IsNull());
    }

    // Writes need an edit state. A read-only field refuses ordinary writes but accepts ForceValue,
    // which finds the field without regard to case and sets the read-only flag again afterwards.
    void writingRules()
    {
        TKvClientDataSet cds;
        Define(cds);
        AddRow(cds, 1, "a", 1);
        // Browsing: no writes.
        QVERIFY_THROWS_EXCEPTION(Exception, cds.FieldByName("Nome").SetAsString("x"));
        cds.Edit();
        TKvField &nome = cds.FieldByName("Nome");
        nome.SetReadOnly(true);
        try {
            nome.SetAsString("x");
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QString("Field 'Nome' cannot be modified"));
        }
        cds.ForceValue("nome", QString("forca"));
        QCOMPARE(nome.AsString(), QString("forca"));
        QVERIFY(nome.ReadOnly());
        // The flag comes back even when the value is refused.
        cds.FieldByName("Id").SetReadOnly(true);
        // Even when the forced value fails to convert and throws, the field stays read-only.
        QVERIFY_THROWS_EXCEPTION(EConvertError, cds.ForceValue("Id", QString("x")));
        QVERIFY(cds.FieldByName("Id").ReadOnly());
        cds.ForceValue("Data", QDate(2020, 2, 29));
        QCOMPARE(cds.FieldByName("Data").AsDate(), QDate(2020, 2, 29));
        try {
            cds.ForceValue("Nada", 1);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QString("Field 'Nada' not found"));
        }
        // Cancel puts the row back as it was.
        cds.Cancel();
        QCOMPARE(cds.FieldByName("Nome").AsString(), QString("a"));
        QVERIFY(cds.FieldByName("Data").IsNull());
    }

    // The fourth definition argument makes "Nome" required, and an empty string counts as no
    // value. A failed Post names the display label, calls the focus callback once and keeps the
    // insert state so the value can still be supplied.
    void requiredFields()
    {
        TKvClientDataSet cds;
        cds.AddFieldDef("Codigo", TKvFieldType::ftInteger);
        cds.AddFieldDef("Nome", TKvFieldType::ftString, 20, true);
        cds.CreateDataSet();
        cds.FieldByName("Nome").SetDisplayLabel("Nome do cliente");
        int focused = 0;
        cds.FieldByName("Nome").SetFocusControl([&] { ++focused; });

        cds.Append();
        cds.FieldByName("Nome").SetAsString("");
        try {
            cds.Post();
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QString("Field 'Nome do cliente' must have a value"));
        }
        QCOMPARE(focused, 1);
        QCOMPARE(cds.State(), TKvDataSetState::dsInsert);
        cds.FieldByName("Nome").SetAsString("x");
        cds.Post();
        QCOMPARE(cds.RecordCount(), 1);
        cds.Append();
        // Cancelling a fresh append adds no row.
        cds.Cancel();
        QCOMPARE(cds.RecordCount(), 1);
    }

    // Columns are matched by name without regard to case ("NOME" takes "Nome"). Values are
    // converted to the target's type and cut to its size, as "tres" becomes "tr", and fields with
    // no namesake on either side are left out or stay null.
    void appendDataSetByName()
    {
        TKvClientDataSet source;
        Define(source);
        AddRow(source, 1, "um", 1.25, QDate(2024, 1, 2));
        AddRow(source, 2, QVariant(), 2.5);
        AddRow(source, 3, "tres", QVariant(), QDate(2024, 3, 4));
        source.SetRecNo(2);

        TKvClientDataSet target;
        target.AddFieldDef("NOME", TKvFieldType::ftString, 2);
        target.AddFieldDef("Valor", TKvFieldType::ftFloat);
        target.AddFieldDef("Id", TKvFieldType::ftString, 10); // another type: converted
        target.AddFieldDef("Data", TKvFieldType::ftDateTime); // another type: converted
        target.AddFieldDef("Extra", TKvFieldType::ftInteger); // no namesake: stays empty
        target.CreateDataSet();
        target.Append();
        target.FieldByName("Nome").SetAsString("zz");
        target.Post();
        TCounter counter;
        target.AddListener(&counter);

        // The rows go after the one already in the target; afterwards the source is back on row 2,
        // controls are enabled on both sides and a single change is reported.
        target.AppendDataSet(source);

        QCOMPARE(target.RecordCount(), 4);
        QCOMPARE(Column(target, "Nome"), (QStringList{"zz", "um", "", "tr"}));
        QCOMPARE(Column(target, "Id"), (QStringList{"", "1", "2", "3"}));
        QCOMPARE(Column(target, "Valor"), (QStringList{"", "1.25", "2.5", ""}));
        target.SetRecNo(2);
        QCOMPARE(target.FieldByName("Data").AsDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
        QVERIFY(target.FieldByName("Extra").IsNull());
        QCOMPARE(source.RecNo(), 2); // the source is back on its row
        QVERIFY(!source.ControlsDisabled());
        QVERIFY(!target.ControlsDisabled());
        QCOMPARE(counter.changes, 1); // one change reported, not one per row
        target.RemoveListener(&counter);
    }

    // Loading replaces the definitions that Define created with the source's own two, keeping
    // their size, required flag and type, and leaves the cursor on the first row.
    void loadFromDataSetCopiesDefinitions()
    {
        TKvClientDataSet source;
        source.AddFieldDef("A", TKvFieldType::ftString, 7, true);
        source.AddFieldDef("B", TKvFieldType::ftLargeint);
        source.CreateDataSet();
        for (int i = 0; i < 3; ++i) {
            source.Append();
            source.FieldByName("A").SetAsString(QString("v%1").arg(i));
            source.FieldByName("B").SetAsInteger(i * 10);
            source.Post();
        }
        TKvClientDataSet copy;
        Define(copy);
        copy.LoadFromDataSet(source);
        QCOMPARE(copy.FieldCount(), 2);
        QCOMPARE(copy.Fields(0).FieldName(), QString("A"));
        QCOMPARE(copy.Fields(0).Size(), 7);
        QVERIFY(copy.Fields(0).Required());
        QCOMPARE(copy.Fields(1).DataType(), TKvFieldType::ftLargeint);
        QCOMPARE(copy.RecNo(), 1);
        QCOMPARE(Column(copy, "B"), (QStringList{"0", "10", "20"}));
    }

    // The copy takes the rows in the source's sorted order as its own load order, so Ids read 2,
    // 3, 1. The source's cursor stays on its last row.
    void copyOfASortedSourceStandsOnItsOwn()
    {
        TKvClientDataSet source;
        Define(source);
        AddRow(source, 1, "bb", 1.5, QDate(2024, 1, 2));
        AddRow(source, 2, QVariant(), QVariant());
        AddRow(source, 3, "aa", 3.5);
        TDM::OrdenaDataSetGrid(source, "Nome");
        source.Last();

        TKvClientDataSet copy;
        copy.LoadFromDataSet(source);
        QCOMPARE(Column(copy, "Id"), (QStringList{"2", "3", "1"})); // the source's order
        QCOMPARE(Column(copy, "Nome"), (QStringList{"", "aa", "bb"}));
        copy.SetRecNo(3);
        QCOMPARE(copy.FieldByName("Data").AsDate(), QDate(2024, 1, 2));
        QCOMPARE(source.RecNo(), 3);

        // Changing either side leaves the other as it was, even after the source is gone.
        copy.Edit();
        copy.FieldByName("Nome").SetAsString("zz");
        copy.Post();
        source.First();
        source.Edit();
        source.FieldByName("Nome").SetAsString("xx");
        source.Post();
        QCOMPARE(Column(source, "Nome"), (QStringList{"aa", "bb", "xx"}));
        source.Close();
        QCOMPARE(Column(copy, "Nome"), (QStringList{"", "aa", "zz"}));

        // Appending again adds rows after those already there; the copy's index places them.
        TKvClientDataSet more;
        Define(more);
        AddRow(more, 9, "ab", 0);
        // Sorting the copy by "Nome" first gives ascending order, so the appended "ab" falls
        // between "aa" and "zz".
        TDM::OrdenaDataSetGrid(copy, "Nome");
        copy.AppendDataSet(more);
        QCOMPARE(Column(copy, "Nome"), (QStringList{"", "aa", "ab", "zz"}));
    }

    // The 20000 rows make Ids 0 to 19999. Multiples of 7 get a null name (77 too, since that test
    // comes first). Row 12345 gets 3 << 20 = 3145728 x's. Other multiples of 11 get an empty but
    // non-null name. Valor is null when i is a multiple of 3.
    void manyRowsKeepTheirValues()
    {
        // Enough rows to fill several storage chunks and text blocks, nulls, empty and huge texts.
        const int n = 20000;
        auto nameOf = [](int i) -> QString {
            if (i % 7 == 0)
                return QString();
            if (i == 12345)
                return QString(3 << 20, u'x');
            return i % 11 == 0 ? QString("") : QString::fromUtf8("nome ção %1").arg(i).repeated(1 + i % 5);
        };
        TKvClientDataSet cds;
        cds.AddFieldDef("Id", TKvFieldType::ftInteger);
        cds.AddFieldDef("Nome", TKvFieldType::ftMemo);
        cds.AddFieldDef("Valor", TKvFieldType::ftFloat);
        cds.CreateDataSet();
        for (int i = 0; i < n; ++i) {
            cds.Append();
            cds.FieldByName("Id").SetAsInteger(i);
            const QString name = nameOf(i);
            if (!name.isNull())
                cds.FieldByName("Nome").SetAsString(name);
            if (i % 3)
                cds.FieldByName("Valor").SetAsFloat(i / 4.0);
            cds.Post();
        }
        // Since Ids start at 0, record number 8193 holds Id 8192; after it and the first row (Id
        // 0) are deleted, 19998 rows remain.
        cds.SetRecNo(8193); // Id 8192: the first row of a new chunk
        cds.Delete();
        cds.First();
        cds.Delete();

        // Expects Ids from 1 upward with 8192 skipped, and checks that empty names stay distinct
        // from null ones.
        auto check = [&](TKvDataSet &ds) {
            QCOMPARE(ds.RecordCount(), qint64(n - 2));
            int i = 1;
            for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
                if (i == 8192)
                    ++i;
                QCOMPARE(ds.FieldByName("Id").AsInteger(), qint64(i));
                const QString name = nameOf(i);
                QCOMPARE(ds.FieldByName("Nome").IsNull(), name.isNull());
                QCOMPARE(ds.FieldByName("Nome").AsString(), name.isNull() ? QString() : name);
                QCOMPARE(ds.FieldByName("Valor").IsNull(), i % 3 == 0);
                QCOMPARE(ds.FieldByName("Valor").AsFloat(), i % 3 ? i / 4.0 : 0.0);
            }
        };
        // The same checks run on the original, on a copy read after the original is closed, and on
        // a copy passed through saved bytes.
        check(cds);
        TKvClientDataSet copy;
        copy.LoadFromDataSet(cds);
        cds.Close();
        check(copy);
        TKvClientDataSet back;
        back.LoadFromBytes(copy.SaveToBytes());
        check(back);
    }

    void saveAndLoadThroughField_data()
    {
        // clang-format off
        QTest::addColumn<int>("format");
        QTest::newRow("binary") << int(TKvDataPacketFormat::dfBinary);
        QTest::newRow("xml") << int(TKvDataPacketFormat::dfXML);
        // clang-format on
    }

    // The round trip through a blob field must keep names, types, sizes and values in both
    // formats. The values include a control character, the characters < and &, milliseconds and a
    // 100000-character memo.
    void saveAndLoadThroughField()
    {
        QFETCH(int, format);
        TKvClientDataSet data;
        Define(data);
        AddRow(data, 1, QString::fromUtf8("ção"), 0.1, QDate(1999, 12, 31));
        AddRow(data, QVariant(), QString("a\x01<&"), QVariant());
        data.Append();
        data.FieldByName("Quando").SetAsDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
        data.FieldByName("Obs").SetAsString(QString(100000, u'x'));
        data.Post();

        TKvClientDataSet holder;
        holder.AddFieldDef("Conteudo", TKvFieldType::ftBlob);
        holder.CreateDataSet();
        holder.Append();
        data.SaveToField(holder.FieldByName("Conteudo"), TKvDataPacketFormat(format));
        holder.Post();

        TKvClientDataSet back;
        back.LoadFromField(holder.FieldByName("Conteudo"));
        QCOMPARE(back.FieldNames(), data.FieldNames());
        QCOMPARE(back.FieldByName("Nome").Size(), 5);
        QCOMPARE(back.RecordCount(), 3);
        for (int f = 0; f < data.FieldCount(); ++f) {
            QCOMPARE(back.Fields(f).DataType(), data.Fields(f).DataType());
            QCOMPARE(Column(back, data.Fields(f).FieldName()), Column(data, data.Fields(f).FieldName()));
        }
        back.SetRecNo(2);
        QVERIFY(back.FieldByName("Id").IsNull());
        QCOMPARE(back.FieldByName("Nome").AsString(), QString("a\x01<&"));
        back.Last();
        QCOMPARE(back.FieldByName("Quando").AsDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
        // Bytes that are not a data packet are refused with an exception.
        QVERIFY_THROWS_EXCEPTION(Exception, back.LoadFromBytes("lixo"));
    }

    // After Delete the cursor moves to the next row, so deleting row 2 leaves it on Id 3; deleting
    // the last row works as well.
    void deleteRows()
    {
        TKvClientDataSet cds;
        Define(cds);
        for (int i = 1; i <= 4; ++i)
            AddRow(cds, i, QString("n%1").arg(i), i);
        cds.SetRecNo(2);
        cds.Delete();
        QCOMPARE(cds.FieldByName("Id").AsInteger(), 3);
        cds.Last();
        cds.Delete();
        QCOMPARE(Column(cds, "Id"), (QStringList{"1", "3"}));
    }

    // Sorting a field once gives ascending order and sorting it again gives descending, with the
    // empty name first when ascending. Equal values of "Valor" (Ids 3 and 4, both 10) keep their
    // load order.
    void sortingByField()
    {
        TKvClientDataSet cds;
        Define(cds);
        AddRow(cds, 3, "Carla", 10);
        AddRow(cds, 1, "ana", 30);
        AddRow(cds, 2, QVariant(), 20);
        AddRow(cds, 4, "Bruno", 10);
        cds.SetRecNo(2); // "ana"

        TDM::OrdenaDataSetGrid(cds, "Nome");
        QCOMPARE(Column(cds, "Nome"), (QStringList{"", "ana", "Bruno", "Carla"}));
        TDM::OrdenaDataSetGrid(cds, "Nome");
        QCOMPARE(Column(cds, "Nome"), (QStringList{"Carla", "Bruno", "ana", ""}));
        TDM::OrdenaDataSetGrid(cds, "Valor");
        QCOMPARE(Column(cds, "Id"), (QStringList{"3", "4", "2", "1"})); // equal values keep load order
        // Back to a field sorted before: its last direction.
        TDM::OrdenaDataSetGrid(cds, "Nome");
        QCOMPARE(Column(cds, "Nome"), (QStringList{"Carla", "Bruno", "ana", ""}));
        TDM::OrdenaDataSetGrid(cds, "Nome");
        QCOMPARE(Column(cds, "Nome"), (QStringList{"", "ana", "Bruno", "Carla"}));

        // Memos and unknown names leave the order alone.
        const QString before = cds.IndexName();
        TDM::OrdenaDataSetGrid(cds, "Obs");
        TDM::OrdenaDataSetGrid(cds, "Nada");
        QCOMPARE(cds.IndexName(), before);

        // A row posted while sorted takes its place; the load order is still there.
        AddRow(cds, 5, "Beto", 0);
        QCOMPARE(Column(cds, "Nome"), (QStringList{"", "ana", "Beto", "Bruno", "Carla"}));
        // DefaultOrder brings back the load order, in which the row posted last comes last.
        cds.SetIndexName(TKvClientDataSet::DefaultOrder);
        QCOMPARE(Column(cds, "Id"), (QStringList{"3", "1", "2", "4", "5"}));
    }

    void textOrderAsPeopleReadIt_data()
    {
        // clang-format off
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QStringList>("expected");
        // The same on every machine: base letters first, then accents, then case (lower first).
        QTest::newRow("case-sensitive index")
            << false << QStringList{"", "alvaro", QString::fromUtf8("Álvaro"), "ana", "Ana", "Bruno", "eder",
                                    QString::fromUtf8("Éder"), QString::fromUtf8("Zé"), "Zeca"};
        // Equal but for case: load order.
        QTest::newRow("case-insensitive index")
            << true << QStringList{"", "alvaro", QString::fromUtf8("Álvaro"), "Ana", "ana", "Bruno", "eder",
                                   QString::fromUtf8("Éder"), QString::fromUtf8("Zé"), "Zeca"};
        // clang-format on
    }

    void textOrderAsPeopleReadIt()
    {
        QFETCH(bool, caseInsensitive);
        QFETCH(QStringList, expected);
        TKvClientDataSet cds;
        cds.AddFieldDef("Nome", TKvFieldType::ftString, 20);
        cds.CreateDataSet();
        // Accented names are given as UTF-8 bytes, and each literal is split so that the letters
        // after it cannot be read as part of the hex escape.
        for (const char *name : {"Zeca",
                                 "\xc3\x89"
                                 "der",
                                 "Ana", "Bruno", "ana",
                                 "\xc3\x81"
                                 "lvaro",
                                 "", "eder", "Z\xc3\xa9", "alvaro"}) {
            cds.Append();
            cds.FieldByName("Nome").SetAsString(QString::fromUtf8(name));
            cds.Post();
        }
        // The third argument chooses the direction: false here, and true for the descending pass
        // below.
        cds.AddIndex("Nome", "Nome", false, caseInsensitive);
        cds.SetIndexName("Nome");
        QCOMPARE(Column(cds, "Nome"), expected);
        cds.DeleteIndex("Nome");
        cds.AddIndex("Nome", "Nome", true, caseInsensitive);
        cds.SetIndexName("Nome");
        QStringList reversed = expected;
        std::reverse(reversed.begin(), reversed.end());
        // Reversing a stable ascending list also reverses the pair that is equal but for case.
        // "Ana" and "ana" sit at positions 3 and 4 of ten, so they land at 5 and 6; swapping them
        // restores load order, where "Ana" comes first.
        if (caseInsensitive) // stable: equal keys keep load order in both directions
            std::swap(reversed[5], reversed[6]);
        QCOMPARE(Column(cds, "Nome"), reversed);
    }

    // The cursor stays on the same row, Id 1, through the sort, but that row's record number
    // becomes 2 under the new order.
    void sortKeepsCurrentRow()
    {
        TKvClientDataSet cds;
        Define(cds);
        AddRow(cds, 1, "b", 0);
        AddRow(cds, 2, "a", 0);
        cds.First();
        TDM::OrdenaDataSetGrid(cds, "Nome");
        QCOMPARE(cds.FieldByName("Id").AsInteger(), 1);
        QCOMPARE(cds.RecNo(), 2);
    }
};

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "test_db_clientdataset.moc"
