// Reading macros and parameters out of SQL text without touching literals and comments.
#include "db/KvSqlText.h"

#include <QtTest>

// Runs the scanner on literal SQL strings and checks the rewritten text and the reported names,
// without a database connection.
class TestSqlText : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the SQL, whether a backslash escapes the next character inside a literal, the
    // expected text, and one name for every replaced mark, in order of appearance and spelled as
    // written.
    void positional_data()
    {
        // clang-format off
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("backslash");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("occurrences");

        // Each occurrence gets its own question mark and its own list entry, even when a name
        // repeats in another case, so "a" and "A" are both listed and a caller binds one value per
        // mark.
        QTest::newRow("repeated name") << "SELECT :a, :B, :A" << true << "SELECT ?, ?, ?"
                                       << QStringList{"a", "B", "A"};
        QTest::newRow("colon in single quotes") << "SELECT ':x', :y" << true << "SELECT ':x', ?" << QStringList{"y"};
        QTest::newRow("doubled quote") << "SELECT 'it''s :x', :y" << true << "SELECT 'it''s :x', ?"
                                       << QStringList{"y"};
        QTest::newRow("escaped double quote") << "SELECT \"a\\\":x\", :y" << true << "SELECT \"a\\\":x\", ?"
                                              << QStringList{"y"};
        QTest::newRow("backticks") << "SELECT `:x` FROM t WHERE a = :y" << true << "SELECT `:x` FROM t WHERE a = ?"
                                   << QStringList{"y"};
        QTest::newRow("dash comment") << "SELECT 1 -- :x\n, :y" << true << "SELECT 1 -- :x\n, ?" << QStringList{"y"};
        QTest::newRow("hash comment") << "SELECT 1 # :x\n, :y" << true << "SELECT 1 # :x\n, ?" << QStringList{"y"};
        QTest::newRow("block comment") << "SELECT /* :x */ :y" << true << "SELECT /* :x */ ?" << QStringList{"y"};
        // A double dash directly followed by the colon does not start a comment here, so ":y" is
        // still replaced: "5--:y" becomes "5--?".
        QTest::newRow("minus minus without space") << "SELECT 5--:y" << true << "SELECT 5--?" << QStringList{"y"};
        // The colon pair in "a::b" is not read as a parameter, while ":c" later in the same text
        // still is.
        QTest::newRow("double colon") << "SELECT a::b, :c" << true << "SELECT a::b, ?" << QStringList{"c"};
        // The colon in ":=" is followed by an equals sign rather than a name, so nothing is
        // replaced and the list stays empty.
        QTest::newRow("assignment") << "SELECT @v:=1" << true << "SELECT @v:=1" << QStringList{};
        QTest::newRow("time in literal") << "SELECT \"2024-01-01 23:59:59\" < :d" << true
                                         << "SELECT \"2024-01-01 23:59:59\" < ?" << QStringList{"d"};
        // With backslash escapes 'a\' does not end; without them it does.
        QTest::newRow("backslash escapes on") << "SELECT 'a\\', :y" << true << "SELECT 'a\\', :y"
                                              << QStringList{};
        // With escapes off, the backslash is an ordinary character, the quote after it closes
        // 'a\', and ":y" becomes a parameter again.
        QTest::newRow("backslash escapes off") << "SELECT 'a\\', :y" << false << "SELECT 'a\\', ?"
                                               << QStringList{"y"};
        // The backslash-escaped double quotes keep the XPath string open up to its real closing
        // quote, so both ":CNPJ" outside it are replaced and each one is listed.
        QTest::newRow("xpath with escaped quotes")
            << "SELECT ExtractValue(m, \"/BPe/Comp[tpComp=\\\"01\\\"]/vComp\") AS v WHERE (:CNPJ IS NULL OR c = :CNPJ)"
            << true << "SELECT ExtractValue(m, \"/BPe/Comp[tpComp=\\\"01\\\"]/vComp\") AS v WHERE (? IS NULL OR c = ?)"
            << QStringList{"CNPJ", "CNPJ"};
        // A literal with no closing quote runs to the end of the text, so ":x" stays as written
        // and no error is raised.
        QTest::newRow("unterminated literal") << "SELECT ':x" << true << "SELECT ':x" << QStringList{};
        // clang-format on
    }

    void positional()
    {
        QFETCH(QString, sql);
        QFETCH(bool, backslash);
        QFETCH(QString, text);
        QFETCH(QStringList, occurrences);
        TKvSqlScanOptions opt;
        opt.BackslashEscapes = backslash;
        // The scan options hold only the backslash flag set here.
        const TKvPositionalSql r = KvSqlToPositional(sql, opt);
        QCOMPARE(r.Text, text);
        QCOMPARE(r.Occurrences, occurrences);
    }

    void paramNamesOncePerName()
    {
        // Unlike Occurrences, each name is listed once, compared without case, and its first
        // spelling is kept; the quoted ':z' is left out.
        QCOMPARE(KvSqlParamNames("SELECT :CNPJ, :uf, :cnpj, ':z'"), (QStringList{"CNPJ", "uf"}));
    }

    void macros()
    {
        // Only an ampersand directly followed by a name outside literals and comments is a macro;
        // "&&" and the lone "& " are not.
        const QString sql = "WHERE (&ChaveAcesso IS NULL OR k = &chaveacesso) AND a && b AND '&ChaveAcesso' "
                            "AND f & &Outro /* &ChaveAcesso */";
        // Names are listed once regardless of case, in their first spelling, including "Outro",
        // which has no value.
        QCOMPARE(KvSqlMacroNames(sql), (QStringList{"ChaveAcesso", "Outro"}));
        // The map key is upper case but still matches both spellings, and "&Outro" has no entry,
        // so it is left as written.
        const QString out = KvSqlExpandMacros(sql, {{"CHAVEACESSO", "'123'"}});
        // Every occurrence outside literals and comments, any case; others stay as written.
        QCOMPARE(out, QString("WHERE ('123' IS NULL OR k = '123') AND a && b AND '&ChaveAcesso' "
                              "AND f & &Outro /* &ChaveAcesso */"));
    }

    void macroValueIsNotRescanned()
    {
        // A macro's text is pasted once; an ampersand name inside it is not expanded again.
        QCOMPARE(KvSqlExpandMacros("SELECT &A", {{"A", "&B"}, {"B", "x"}}), QString("SELECT &B"));
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "test_db_sqltext.moc"
