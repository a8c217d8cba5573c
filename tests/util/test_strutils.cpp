/*
 * Unit tests for the string helpers: ASCII digit checks, 1-based character and search positions,
 * case-insensitive comparison and replacement, padding, token cutting, accent folding, UTF-8
 * prefix length and the XML character check. Most tests are data-driven: a _data slot declares
 * columns and rows, and its partner fetches one row at a time and compares. initTestCase sets the
 * Brazilian Portuguese default locale once, before the first row. Case-insensitive helpers are
 * checked to fold accented capitals while still telling an accented letter from its plain one.
 */
#include "util/StrUtils.h"

#include <QLocale>
#include <QtTest>

class TestStrUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void digits_data();
    void digits();
    void charAt();
    void containsIsCaseSensitive();
    void textEquals_data();
    void textEquals();
    void textInList();
    void posText_data();
    void posText();
    void replaceTextAll_data();
    void replaceTextAll();
    void padding_data();
    void padding();
    void intToStrZero_data();
    void intToStrZero();
    void replaceAt_data();
    void replaceAt();
    void cutToken();
    void textBeforeAfterJoin();
    void removeAccents();
    void utf8Prefix_data();
    void utf8Prefix();
    void xmlText_data();
    void xmlText();
};

void TestStrUtils::initTestCase()
{
    // Runs once before the first test; no test here changes the default locale afterwards, so it
    // holds for every row.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestStrUtils::digits_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isDigits");
    QTest::addColumn<QString>("digitsOnly");
    // An empty string is not a run of digits, although its DigitsOnly is empty too.
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("digits") << "0123456789" << true << "0123456789";
    QTest::newRow("masked cnpj") << "12.345.678/0001-95" << false << "12345678000195";
    QTest::newRow("space") << "12 3" << false << "123";
    // Only ASCII 0-9 count: full-width, Arabic-Indic and superscript digits, which have numeric
    // values in Unicode, are neither accepted by IsDigits nor kept by DigitsOnly.
    QTest::newRow("full-width digits") << QString::fromUtf8("１２3") << false << "3";
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("٣4") << false << "4";
    QTest::newRow("superscript two") << QString::fromUtf8("²5") << false << "5";
    // clang-format on
}

void TestStrUtils::digits()
{
    QFETCH(QString, text);
    QFETCH(bool, isDigits);
    QFETCH(QString, digitsOnly);
    QCOMPARE(IsDigits(text), isDigits);
    QCOMPARE(DigitsOnly(text), digitsOnly);
}

void TestStrUtils::charAt()
{
    const QString text = QStringLiteral("abc");
    // CharAt is 1-based: position 1 is the first character, and position 0, a negative position,
    // one past the end or an empty string give a null QChar instead of failing.
    QCOMPARE(CharAt(text, 1), QChar(u'a'));
    QCOMPARE(CharAt(text, 3), QChar(u'c'));
    QVERIFY(CharAt(text, 0).isNull());
    QVERIFY(CharAt(text, 4).isNull());
    QVERIFY(CharAt(text, -1).isNull());
    QVERIFY(CharAt(QString(), 1).isNull());
}

void TestStrUtils::containsIsCaseSensitive()
{
    // Contains takes the part first and the text second, matches case exactly, and never finds an
    // empty part.
    QVERIFY(Contains(u"aut", u"autorizado"));
    QVERIFY(!Contains(u"AUT", u"autorizado"));
    QVERIFY(!Contains(u"", u"autorizado"));
    QVERIFY(!Contains(u"x", u""));
}

void TestStrUtils::textEquals_data()
{
    // clang-format off
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("ascii") << "autorizado" << "AUTORIZADO" << true;
    QTest::newRow("accents") << QString::fromUtf8("situação pública") << QString::fromUtf8("SITUAÇÃO PÚBLICA") << true;
    // Case folding covers accented letters, but an accent still makes two letters differ, so
    // 'acao' does not equal 'AÇÃO'.
    QTest::newRow("accent differs") << QString::fromUtf8("acao") << QString::fromUtf8("AÇÃO") << false;
    QTest::newRow("both empty") << "" << "" << true;
    QTest::newRow("prefix") << "auto" << "AUTORIZADO" << false;
    // clang-format on
}

void TestStrUtils::textEquals()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(TextEquals(a, b), equal);
    // Checked both ways so that the comparison is shown to be symmetric.
    QCOMPARE(TextEquals(b, a), equal);
}

void TestStrUtils::textInList()
{
    // Membership follows TextEquals, ignoring case but not accents; an empty list contains
    // nothing.
    const QStringList list = {QStringLiteral("Talvik"), QString::fromUtf8("Domínio")};
    QVERIFY(TextInList(QStringLiteral("TALVIK"), list));
    QVERIFY(TextInList(QString::fromUtf8("DOMÍNIO"), list));
    QVERIFY(!TextInList(QStringLiteral("Dominio"), list));
    QVERIFY(!TextInList(QStringLiteral("Talvik"), {}));
}

void TestStrUtils::posText_data()
{
    // clang-format off
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pos");
    // Positions are 1-based and 0 means not found; 'ção' matches 'ÇÃO' in any case. In 'AÇÃO e
    // AÇÃO' the matches start at 2 and 9, so starting at 3 skips the first and returns 9.
    QTest::newRow("first") << "ção" << QString::fromUtf8("AÇÃO e AÇÃO") << 1 << 2;
    QTest::newRow("from start") << "ção" << QString::fromUtf8("AÇÃO e AÇÃO") << 3 << 9;
    QTest::newRow("start on match") << "ção" << QString::fromUtf8("AÇÃO e AÇÃO") << 9 << 9;
    QTest::newRow("absent") << "x" << "abc" << 1 << 0;
    QTest::newRow("empty part") << "" << "abc" << 1 << 0;
    QTest::newRow("start below 1") << "a" << "abc" << 0 << 0;
    QTest::newRow("start past end") << "c" << "abc" << 4 << 0;
    // A letter whose capital is two letters must not shift the positions after it.
    QTest::newRow("after sharp s") << "x" << QString::fromUtf8("ßx") << 1 << 2;
    // clang-format on
}

void TestStrUtils::posText()
{
    QFETCH(QString, part);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, pos);
    QCOMPARE(PosTextFrom(part, text, start), pos);
    // PosText is checked only on rows that start at 1, where it must agree with PosTextFrom.
    if (start == 1)
        QCOMPARE(PosText(part, text), pos);
}

void TestStrUtils::replaceTextAll_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldPart");
    QTest::addColumn<QString>("newPart");
    QTest::addColumn<QString>("result");
    // Matching ignores case but the new part is inserted as given. Scanning resumes after the
    // inserted text, so a new part that contains the old one cannot loop: 'aAa' with 'a' to 'aa'
    // gives six a's.
    QTest::newRow("mixed case") << "Rua DA Paz da Vila" << "da" << "de" << "Rua de Paz de Vila";
    QTest::newRow("accented") << QString::fromUtf8("São JOÃO") << QString::fromUtf8("joão") << "X" << QString::fromUtf8("São X");
    QTest::newRow("new contains old") << "aAa" << "a" << "aa" << "aaaaaa";
    // An empty old part changes nothing.
    QTest::newRow("empty old") << "abc" << "" << "x" << "abc";
    QTest::newRow("absent") << "abc" << "z" << "x" << "abc";
    QTest::newRow("to nothing") << "a-b-c" << "-" << "" << "abc";
    // clang-format on
}

void TestStrUtils::replaceTextAll()
{
    QFETCH(QString, text);
    QFETCH(QString, oldPart);
    QFETCH(QString, newPart);
    QFETCH(QString, result);
    QCOMPARE(ReplaceTextAll(text, oldPart, newPart), result);
}

void TestStrUtils::padding_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("padded");
    // PadZero fills on the left up to the width and, for a longer text, keeps its leftmost width
    // characters; a width of zero or less gives an empty string.
    QTest::newRow("pads") << "123" << 5 << "00123";
    QTest::newRow("exact") << "12345" << 5 << "12345";
    QTest::newRow("cut on the right") << "123456" << 5 << "12345";
    QTest::newRow("empty") << "" << 3 << "000";
    QTest::newRow("zero width") << "12" << 0 << "";
    QTest::newRow("negative width") << "12" << -3 << "";
    // clang-format on
}

void TestStrUtils::padding()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, padded);
    QCOMPARE(PadZero(text, width), padded);
    // The PadLeft expectation is derived from the PadZero one by turning its first width - size
    // characters into spaces; 'pads' gives 5 - 3 = 2 spaces, '  123', and rows with nothing to pad
    // skip the loop.
    QString spaced = padded;
    for (qsizetype i = 0; i < width - text.size(); ++i)
        spaced[i] = u' ';
    QCOMPARE(PadLeft(text, width, u' '), spaced);
}

void TestStrUtils::intToStrZero_data()
{
    // clang-format off
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    // The sign comes before the padding zeros and counts toward the width, so -5 at width 4 is
    // '-005'. The width is a minimum and never cuts digits, and INT_MIN, whose magnitude does not
    // fit in int, still prints in full.
    QTest::newRow("pads") << 5 << 4 << "0005";
    QTest::newRow("zero") << 0 << 3 << "000";
    QTest::newRow("sign first") << -5 << 4 << "-005";
    QTest::newRow("never cuts digits") << 123456 << 4 << "123456";
    QTest::newRow("negative wider") << -1234 << 3 << "-1234";
    QTest::newRow("int min") << std::numeric_limits<int>::min() << 1 << "-2147483648";
    // clang-format on
}

void TestStrUtils::intToStrZero()
{
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(IntToStrZero(value, width), text);
}

void TestStrUtils::replaceAt_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("result");
    // Position is 1-based: 'middle' removes the 2 characters 'cd' from position 3 and puts 'XYZ'
    // there. A count past the end stops at the end, a count of 0 only inserts, and position 0 or a
    // position past the last character leaves the text unchanged.
    QTest::newRow("middle") << "abcdef" << 3 << 2 << "XYZ" << "abXYZef";
    QTest::newRow("first") << "abc" << 1 << 1 << "X" << "Xbc";
    QTest::newRow("last, count past end") << "abc" << 3 << 9 << "X" << "abX";
    QTest::newRow("insert only") << "abc" << 2 << 0 << "X" << "aXbc";
    QTest::newRow("position 0") << "abc" << 0 << 1 << "X" << "abc";
    QTest::newRow("past end") << "abc" << 4 << 1 << "X" << "abc";
    QTest::newRow("empty text") << "" << 1 << 1 << "X" << "";
    // clang-format on
}

void TestStrUtils::replaceAt()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QString, inserted);
    QFETCH(QString, result);
    QCOMPARE(ReplaceAt(text, position, count, inserted), result);
}

void TestStrUtils::cutToken()
{
    // Each CutToken call removes the text up to the first of any listed separator, together with
    // that separator, and returns it as the token; two separators in a row give an empty token,
    // and the loop ends once the text is used up.
    QString text = QStringLiteral("a;;bc,d");
    QString token;
    QStringList tokens;
    while (CutToken(text, token, u";,"))
        tokens << token;
    QCOMPARE(tokens, QStringList({"a", "", "bc", "d"}));
    QCOMPARE(text, QString());

    // A trailing separator is consumed with its token; no empty token follows.
    text = QStringLiteral("8:");
    QVERIFY(CutTokenChar(text, token, u':'));
    QCOMPARE(token, QStringLiteral("8"));
    QCOMPARE(text, QString());
    // On empty text the call fails and clears the token, so no stale value from the previous call
    // is left.
    QVERIFY(!CutTokenChar(text, token, u':'));
    QCOMPARE(token, QString());

    // A leading separator gives an empty token, unlike the trailing case above.
    text = QStringLiteral(":x");
    QVERIFY(CutTokenChar(text, token, u':'));
    QCOMPARE(token, QString());
    QCOMPARE(text, QStringLiteral("x"));
}

void TestStrUtils::textBeforeAfterJoin()
{
    // TextBefore keeps what precedes the first separator, spaces included, and the whole text when
    // there is none; TextAfter keeps what follows the first separator and is empty when there is
    // none.
    QCOMPARE(TextBefore(QStringLiteral("SP - SAO PAULO"), u'-'), QStringLiteral("SP "));
    QCOMPARE(TextAfter(QStringLiteral("a=b=c"), u'='), QStringLiteral("b=c"));
    QCOMPARE(TextBefore(QStringLiteral("abc"), u'='), QStringLiteral("abc"));
    QCOMPARE(TextAfter(QStringLiteral("abc"), u'='), QString());

    // The separator is placed only between two non-empty parts; when one part is empty the other
    // comes back alone.
    QCOMPARE(JoinNonEmpty("a", ", ", "b"), QStringLiteral("a, b"));
    QCOMPARE(JoinNonEmpty("", ", ", "b"), QStringLiteral("b"));
    QCOMPARE(JoinNonEmpty("a", ", ", ""), QStringLiteral("a"));
    QCOMPARE(JoinNonEmpty("", ", ", ""), QString());
}

void TestStrUtils::removeAccents()
{
    // Covers U+00C0 to U+00FF plus U+0178. Letters with diacritics fold to their base letter,
    // including ÿ and Ÿ to y and Y, while Æ, Ð, Ø, Þ, ß, their lower-case forms and the × and ÷
    // signs are kept. Letters outside this range, such as Ō, are left alone.
    QString latin1;
    for (char16_t c = 192; c <= 255; ++c)
        latin1 += QChar(c);
    latin1 += QChar(376);
    const QString folded = QString::fromUtf8("AAAAAAÆCEEEEIIIIÐNOOOOO×ØUUUUYÞß"
                                             "aaaaaaæceeeeiiiiðnooooo÷øuuuuyþy"
                                             "Y");
    QCOMPARE(RemoveAccents(latin1), folded);
    QCOMPARE(RemoveAccents(QStringLiteral("plain 123")), QStringLiteral("plain 123"));
    QCOMPARE(RemoveAccents(QString::fromUtf8("Ōž")), QString::fromUtf8("Ōž"));
}

void TestStrUtils::utf8Prefix_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("chars");
    QTest::addColumn<QByteArray>("prefix");
    // Utf8Prefix returns the byte length of the first `chars` characters, so left() on that count
    // never ends inside a multi-byte character. A limit of 0 keeps the whole text, a shorter text
    // is kept whole, and a sequence cut short at the end of the input stays in the count.
    QTest::newRow("ascii") << QByteArray("Carla") << 3 << QByteArray("Car");
    QTest::newRow("never splits a letter") << QByteArray("S\xc3\xa3o Paulo") << 2 << QByteArray("S\xc3\xa3");
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x9a\x8c" "bus") << 1 << QByteArray("\xf0\x9f\x9a\x8c");
    QTest::newRow("shorter than the limit") << QByteArray("\xc3\xa9") << 5 << QByteArray("\xc3\xa9");
    QTest::newRow("no limit") << QByteArray("abc") << 0 << QByteArray("abc");
    QTest::newRow("cut character at the end") << QByteArray("a\xc3") << 2 << QByteArray("a\xc3");
    // clang-format on
}

void TestStrUtils::utf8Prefix()
{
    QFETCH(QByteArray, text);
    QFETCH(int, chars);
    QFETCH(QByteArray, prefix);
    QCOMPARE(text.left(Utf8Prefix(text.constData(), text.size(), chars)), prefix);
}

void TestStrUtils::xmlText_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("carried");
    // Tab, CR, LF, a proper surrogate pair, and '<', '>' and '&' pass; NUL, other C0 controls,
    // U+FFFE, U+FFFF and any surrogate without its partner are rejected.
    QTest::newRow("plain, accents, tab and line breaks") << QStringLiteral("Ação\t<&>\r\n") << true;
    QTest::newRow("a pair of surrogates") << QString::fromUtf8("\xF0\x9F\x98\x80") << true;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
    QTest::newRow("other control") << QString(QChar(0x1F)) << false;
    QTest::newRow("U+FFFE") << QString(QChar(0xFFFE)) << false;
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << false;
    QTest::newRow("lone high surrogate") << (QStringLiteral("a") + QChar(0xD800)) << false;
    QTest::newRow("lone low surrogate") << (QString(QChar(0xDC00)) + QStringLiteral("a")) << false;
    // clang-format on
}

void TestStrUtils::xmlText()
{
    QFETCH(QString, text);
    QFETCH(bool, carried);
    QCOMPARE(IsXmlText(text), carried);
}

QTEST_GUILESS_MAIN(TestStrUtils)
#include "test_strutils.moc"
