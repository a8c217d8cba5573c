// The locale-free text order on its own: pairs in both case modes, and the column keys that the
// indexes sort with agreeing with the one-off comparison, through the fast Latin path and the
// slow one alike.
#include "db/KvColumnStore.h"
#include "db/KvTextOrder.h"

#include <QtTest>

namespace {

// Only the sign of a comparison result is specified, so results are reduced to -1, 0 or 1 before
// they are compared; for example, Sign(-7) gives -1.
int Sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Wraps the escaped UTF-8 byte strings used by the rows, which are compared as raw bytes.
QByteArray U(const char *utf8)
{
    return QByteArray(utf8);
}

} // namespace

// Checks the standalone comparison on chosen pairs, then checks that the sort keys built from a
// byte column give the same answer for every pair.
class TestTextOrder : public QObject {
    Q_OBJECT

private slots:
    // The last two columns hold the expected sign of a compared with b, first case-sensitively and
    // then not; 0 in the second column means the texts are equal apart from case.
    void pairs_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("caseSensitive");
        QTest::addColumn<int>("caseInsensitive");
        // Accents are ignored on the first pass, so "ana" and "Álvaro" are decided by 'n' against
        // 'l', and "ana" comes after in both modes.
        QTest::newRow("letters before accents") << U("ana") << U("\xc3\x81lvaro") << 1 << 1;
        QTest::newRow("accent after its plain letter") << U("Cid") << U("C\xc3\xa9lia") << 1 << 1;
        // The letters tie, so the accent decides and the plain form comes first; this still holds
        // when case is ignored.
        QTest::newRow("accent decides a tie") << U("eder") << U("\xc3\x89" "der") << -1 << -1;
        QTest::newRow("lower case first") << U("ana") << U("Ana") << -1 << 0;
        // An accent difference outranks a case difference, so "é" sorts after "E" even when case
        // counts.
        QTest::newRow("case after accents") << U("\xc3\xa9") << U("E") << 1 << 1;
        QTest::newRow("same text") << U("Zeca") << U("Zeca") << 0 << 0;
        QTest::newRow("prefix first") << U("Ze") << U("Zeca") << -1 << -1;
        QTest::newRow("empty first") << U("") << U("a") << -1 << -1;
        QTest::newRow("outside Latin-1") << U("o") << U("\xc5\x91") << -1 << -1;     // ő
        // The base letter 'o' of "ő" comes before 'p', so this pair is decided by letter before
        // its accent is looked at.
        QTest::newRow("outside Latin-1, by letter") << U("\xc5\x91z") << U("pa") << -1 << -1;
        // The lower-case-first rule also applies to Greek: "α" comes before "Α" when case counts
        // and equals it when case is ignored.
        QTest::newRow("Greek case") << U("\xce\xb1") << U("\xce\x91") << -1 << 0; // α, Α
        QTest::newRow("digits before letters") << U("9") << U("a") << -1 << -1;
        // clang-format on
    }

    void pairs()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, caseSensitive);
        QFETCH(int, caseInsensitive);
        QCOMPARE(Sign(KvCompareText(a, b, true)), caseSensitive);
        // Swapping the arguments must flip the sign, which checks that the order is antisymmetric.
        QCOMPARE(Sign(KvCompareText(b, a, true)), -caseSensitive);
        QCOMPARE(Sign(KvCompareText(a, b, false)), caseInsensitive);
    }

    void columnKeysAgreeWithPairs()
    {
        // The list mixes plain ASCII, Latin-1 accents, ß, Ø, a letter beyond Latin-1 and Greek, so
        // keys are built through both the fast and the slow path.
        const QList<QByteArray> texts{U("Zeca"),
                                      U("\xc3\x89"
                                        "der"),
                                      U("Ana"),
                                      U("ana"),
                                      U("\xc3\x81lvaro"),
                                      U(""),
                                      U("eder"),
                                      U("Z\xc3\xa9"),
                                      U("\xc5\x91z"),
                                      U("Oz"),
                                      U("\xc3\x98ystein"),
                                      U("stra\xc3\x9f"
                                        "e"),
                                      U("strasse"),
                                      U("\xce\x91"),
                                      U("\xce\xb1"),
                                      U("ABC")};
        TKvColumn col(TKvStorage::Bytes);
        // Row numbers follow the order of appending, so row i of the column holds texts[i].
        for (const QByteArray &t : texts)
            col.AppendBytes(t.constData(), t.size());
        TKvTextKeys keys;
        // Keys are built once for the whole column; Compare takes the column again and two row
        // numbers.
        keys.Build(col);
        for (const bool caseSensitive : {false, true}) {
            for (int i = 0; i < texts.size(); ++i) {
                for (int j = 0; j < texts.size(); ++j) {
                    const int byKeys = Sign(keys.Compare(col, quint32(i), quint32(j), caseSensitive));
                    const int byPair = Sign(KvCompareText(texts[i], texts[j], caseSensitive));
                    // On a mismatch, the failure message names the pair of texts.
                    QVERIFY2(byKeys == byPair, (texts[i] + " / " + texts[j]).constData());
                }
            }
        }
    }

    void foldedKeys()
    {
        // With false, accents are removed and the text is lower-cased: "Álvaro ÇA" becomes "alvaro
        // ca".
        QCOMPARE(KvFoldedText(U("\xc3\x81lvaro \xc3\x87"
                                "A"),
                              false),
                 std::string("alvaro ca"));
        // With true, the text is only lower-cased and the accent stays: "Álvaro" becomes "álvaro".
        QCOMPARE(KvFoldedText(U("\xc3\x81lvaro"), true), std::string("\xc3\xa1lvaro"));
    }
};

QTEST_GUILESS_MAIN(TestTextOrder)
#include "test_db_textorder.moc"
