// The typed edit: keystroke filter, validation, canonical text, display text and painting,
// typed reads and writes, and the label machinery every labelled control shares.
#include "KvTestForm.h"
#include "common/ModalDriver.h"

#include "controls/KvEdit.h"
#include "controls/KvLabel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Runs f and returns the message of any Exception it throws, or an empty QString when it returns
// normally. Exceptions of other types are not caught here. This lets the data rows use an empty
// error column to mean "succeeds".
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// The columns inside the frame holding text pixels (dark ones), first and last; -1 when none.
std::pair<int, int> InkColumns(const QImage &image)
{
    // Both stay at -1 when no column holds ink, which the disabled-paint check relies on.
    int first = -1, last = -1;
    // A 3-pixel margin is skipped on every side so that the edit's frame is not taken for text.
    for (int x = 3; x < image.width() - 3; ++x) {
        for (int y = 3; y < image.height() - 3; ++y) {
            // A pixel counts as ink when its grey value is below 100. One dark pixel is enough to
            // mark the column, so the inner loop stops there. For example, text spanning columns
            // 100 to 140 yields {100, 140}.
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Each slot is one test, run in order by QTest. Each `_data` slot fills the rows that the test of
// the same name reads with QFETCH, one run per row.
class TestKvEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void keystrokeFilter_data();
    void keystrokeFilter();
    void charCase_data();
    void charCase();
    void validate_data();
    void validate();
    void validateRunsOnceUntilTheTextChanges();
    void leavingTheFieldValidates();
    void leavingWithoutValidateOnExitNeverRaises();
    void closingTheWindowIsNoExit();
    void typedReadsAndWrites();
    void displayText_data();
    void displayText();
    void unfocusedEditPaintsTheDisplayText();
    void dataTypeSetsTheAlignment();
    void colourRule();
    void placeControl_data();
    void placeControl();
    void labelFollowsTheControl();
    void labelVisibleAndWidth();
    void linkControls();
};

void TestKvEdit::initTestCase()
{
    // The expected texts use a comma as decimal separator, a period for thousands and dd/MM/yyyy
    // dates, so the locale is set once before every test.
    UseBrazilianLocale();
}

void TestKvEdit::keystrokeFilter_data()
{
    // clang-format off
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("validChars");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    // Digits and both signs pass wherever they are typed. Letters, the comma and the space are
    // dropped, so "-12a+3,4 " leaves "-12+34".
    QTest::newRow("integer") << int(dtInteger) << "" << "-12a+3,4 " << "-12+34";
    // Currency keeps the comma but drops the period used as thousands separator, so "1.234,5x-"
    // leaves "1234,5-".
    QTest::newRow("currency") << int(dtCurrency) << "" << "1.234,5x-" << "1234,5-";
    // The 'e' is dropped, so no exponent can be typed.
    QTest::newRow("float") << int(dtFloat) << "" << "+2,5e3" << "+2,53";
    // Dates keep the slash only. The hyphen and letters go.
    QTest::newRow("date") << int(dtDate) << "" << "05/12-2024a" << "05/122024";
    // The space is filtered even in date-time, so date and time run together as typed.
    QTest::newRow("date-time: no space") << int(dtDateTime) << "" << "05/12/2024 10:30" << "05/12/202410:30";
    QTest::newRow("time") << int(dtTime) << "" << "09:30/a" << "09:30";
    // The 'h' is dropped from "9h30", leaving "930".
    QTest::newRow("short time") << int(dtShortTime) << "" << "9h30" << "930";
    QTest::newRow("time zone") << int(dtTimeZone) << "" << "-03:00z" << "-03:00";
    QTest::newRow("string: anything") << int(dtString) << "" << "Aé 1-€" << "Aé 1-€";
    // With valid chars set, a string edit keeps only those characters.
    QTest::newRow("string: valid chars only") << int(dtString) << "0123456789" << "a1b2 3" << "123";
    // Characters above code 255 are dropped for non-string types: the euro sign and the
    // Arabic-Indic digit three both vanish.
    QTest::newRow("no char above 255 but in strings") << int(dtInteger) << "" << "1€٣2" << "12";
    // clang-format on
}

void TestKvEdit::keystrokeFilter()
{
    QFETCH(int, dataType);
    QFETCH(QString, validChars);
    QFETCH(QString, typed);
    QFETCH(QString, text);

    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->SetDataType(TKvDataType(dataType));
    edit->SetValidChars(validChars);
    // The form must be shown and active so that the key events reach the focused edit; the test
    // stops here if it is not.
    QVERIFY(form.ShowActive());
    edit->setFocus();
    // As key events carrying the character, so that characters beyond Latin-1 arrive too.
    for (QChar c : typed) {
        // Key code 0 with the character as text, so the filter has only the character to judge.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QCOMPARE(edit->text(), text);
    // Backspace and the other control characters always go through.
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace removes the last kept character: "-12+34" becomes "-12+3".
    QCOMPARE(edit->text(), text.left(text.size() - 1));
}

void TestKvEdit::charCase_data()
{
    // clang-format off
    QTest::addColumn<int>("charCase");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    // Case conversion covers accented letters ('é' to 'É') and leaves digits and punctuation as
    // they are.
    QTest::newRow("upper") << int(ecUpperCase) << "12ab.cé-D" << "12AB.CÉ-D";
    QTest::newRow("lower") << int(ecLowerCase) << "12AB.cÉ-d" << "12ab.cé-d";
    QTest::newRow("normal") << int(ecNormal) << "12aB.cÉ" << "12aB.cÉ";
    // clang-format on
}

// Typed, pasted and written text all take the case; the cursor stays after what went in.
void TestKvEdit::charCase()
{
    QFETCH(int, charCase);
    QFETCH(QString, typed);
    QFETCH(QString, text);

    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->SetCharCase(TKvCharCase(charCase));
    QVERIFY(form.ShowActive());
    edit->setFocus();
    for (QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QCOMPARE(edit->text(), text);

    // Mirrors the conversion the edit is expected to apply, for the insert and SetAsString checks
    // below.
    const auto cased = [&](const QString &s) {
        return charCase == ecUpperCase ? s.toUpper() : charCase == ecLowerCase ? s.toLower() : s;
    };
    // Inserting "xY" at position 2 of "12AB.CÉ-D" in upper case gives "12XYAB.CÉ-D", and the
    // cursor ends at 2 + 2 = 4.
    edit->setCursorPosition(2);
    edit->insert(QStringLiteral("xY"));
    QCOMPARE(edit->text(), text.left(2) + cased(QStringLiteral("xY")) + text.mid(2));
    QCOMPARE(edit->cursorPosition(), 4);
    edit->SetAsString(QStringLiteral("aBc"));
    QCOMPARE(edit->AsString(), cased(QStringLiteral("aBc")));

    // Choosing a case converts the text already there; going back to normal keeps it so.
    auto *other = new TKvEdit(&form);
    other->setText(QStringLiteral("aBc"));
    other->SetCharCase(TKvCharCase(charCase));
    QCOMPARE(other->text(), cased(QStringLiteral("aBc")));
    // Once the case is back to normal, new mixed-case text stays mixed.
    other->SetCharCase(ecNormal);
    other->setText(QStringLiteral("dEf"));
    QCOMPARE(other->text(), QStringLiteral("dEf"));
}

void TestKvEdit::validate_data()
{
    // clang-format off
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("strZero");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    // The year is read at run time because a date entered without a year takes the current one.
    const QString year = QString::number(QDate::currentDate().year());
    // With trimming on, tabs, carriage returns and newlines are stripped along with spaces.
    QTest::newRow("trimmed") << int(dtString) << 0 << false << true << "" << " \tABC \r\n" << "ABC" << "";
    QTest::newRow("spaces become empty") << int(dtString) << 0 << false << true << "" << "   " << "" << "";
    QTest::newRow("no trimming") << int(dtString) << 0 << false << false << "" << " ABC " << " ABC " << "";
    // StrZero is applied after trimming: " 12" becomes "12", then is left-padded with zeros to
    // width 4, giving "0012".
    QTest::newRow("StrZero pads") << int(dtString) << 4 << false << true << "" << " 12" << "0012" << "";
    // Text that is not all digits is left unpadded.
    QTest::newRow("StrZero leaves non-digits") << int(dtString) << 4 << false << true << "" << "1a2" << "1a2" << "";
    // Digit text longer than the width is cut to its first 4 characters.
    QTest::newRow("StrZero cuts") << int(dtString) << 4 << false << true << "" << "123456" << "1234" << "";
    QTest::newRow("StrZero leaves empty") << int(dtString) << 4 << false << true << "" << "" << "" << "";
    // A required edit holding only spaces fails after trimming. Without a caption, the message
    // leaves out the field name.
    QTest::newRow("required, no caption") << int(dtString) << 0 << true << true << "" << "  " << ""
                                          << "O campo não pode ficar em branco";
    QTest::newRow("required with caption") << int(dtString) << 0 << true << true << "CNPJ" << "" << ""
                                           << "O campo 'CNPJ' não pode ficar em branco";
    QTest::newRow("required, filled") << int(dtString) << 0 << true << true << "CNPJ" << "1" << "1" << "";
    // Integers are rewritten canonically: the sign and the leading zeros of "+0012" go.
    QTest::newRow("integer canonical") << int(dtInteger) << 0 << false << true << "" << "+0012" << "12" << "";
    QTest::newRow("integer bad") << int(dtInteger) << 0 << false << true << "" << "12a" << "12a"
                                 << "'12a' is not a valid integer value";
    // 2147483648 is one above the largest 32-bit signed int, so it fails like a malformed number.
    QTest::newRow("integer too big") << int(dtInteger) << 0 << false << true << "" << "2147483648" << "2147483648"
                                     << "'2147483648' is not a valid integer value";
    QTest::newRow("currency") << int(dtCurrency) << 0 << false << true << "" << "1234,50" << "1234,5" << "";
    // Currency is rounded to four decimal places: 0,123456 becomes 0,1235.
    QTest::newRow("currency four places") << int(dtCurrency) << 0 << false << true << "" << "0,123456" << "0,1235"
                                          << "";
    QTest::newRow("currency bad") << int(dtCurrency) << 0 << false << true << "" << "1,2,3" << "1,2,3"
                                  << "'1,2,3' is not a valid floating point value";
    QTest::newRow("float") << int(dtFloat) << 0 << false << true << "" << "-2,50" << "-2,5" << "";
    // Four digits are read as day and month: "0512" is 5 December of the current year.
    QTest::newRow("date short form") << int(dtDate) << 0 << false << true << "" << "0512" << "05/12/" + year << "";
    QTest::newRow("date bad") << int(dtDate) << 0 << false << true << "" << "31/02/2024" << "31/02/2024"
                              << "'31/02/2024' is not a valid date";
    // Single-digit day, month and hour are zero-padded, and missing seconds become ":00".
    QTest::newRow("date-time") << int(dtDateTime) << 0 << false << true << "" << "5/2/2024 9:05"
                               << "05/02/2024 09:05:00" << "";
    QTest::newRow("time") << int(dtTime) << 0 << false << true << "" << "0930" << "09:30:00" << "";
    // Short time keeps hours and minutes and drops the seconds.
    QTest::newRow("short time") << int(dtShortTime) << 0 << false << true << "" << "9:30:15" << "09:30" << "";
    QTest::newRow("time bad") << int(dtTime) << 0 << false << true << "" << "25:00" << "25:00"
                              << "'25:00' is not a valid time";
    // A bare hour offset is written as a signed hh:mm, so "-3" becomes "-03:00".
    QTest::newRow("time zone") << int(dtTimeZone) << 0 << false << true << "" << "-3" << "-03:00" << "";
    QTest::newRow("time zone bad") << int(dtTimeZone) << 0 << false << true << "" << "+3:" << "+3:"
                                   << "'+3:' não é um fuso horário válido.";
    // clang-format on
}

void TestKvEdit::validate()
{
    QFETCH(int, dataType);
    QFETCH(int, strZero);
    QFETCH(bool, required);
    QFETCH(bool, trim);
    QFETCH(QString, caption);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, error);

    KvTestForm form;
    // A plain line edit holds the focus at first, so that a failed validation can be seen taking
    // the focus to the typed edit.
    auto *other = new QLineEdit(&form);
    auto *edit = new TKvEdit(&form);
    edit->move(10, 40);
    edit->SetDataType(TKvDataType(dataType));
    edit->SetStrZero(strZero);
    edit->SetRequired(required);
    edit->SetTrimText(trim);
    edit->SetLabelCaption(caption);
    int onValidate = 0;
    // Checks that the sender is the edit itself and counts the calls; the count shows OnValidate
    // runs only when the value passes.
    edit->SetOnValidate([&](TKvEdit *sender) {
        QCOMPARE(sender, edit);
        ++onValidate;
    });
    QVERIFY(form.ShowActive());
    other->setFocus();
    edit->SetAsString(input);

    // In the failing rows, output equals input: the text is not rewritten, and Validated stays
    // false.
    QCOMPARE(ErrorOf([&] { edit->Validate(); }), error);
    QCOMPARE(edit->AsString(), output);
    QCOMPARE(edit->Validated(), error.isEmpty());
    QCOMPARE(onValidate, error.isEmpty() ? 1 : 0);
    // IsNull follows the canonical text, so a trimmed "   " counts as null.
    QCOMPARE(edit->IsNull(), output.isEmpty());
    // A failed validation takes the focus back with all text selected.
    QCOMPARE(edit->hasFocus(), !error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(edit->selectedText(), output);
}

void TestKvEdit::validateRunsOnceUntilTheTextChanges()
{
    TKvEdit edit;
    int runs = 0;
    edit.SetOnValidate([&](TKvEdit *) { ++runs; });
    edit.SetAsString(QStringLiteral("a"));
    edit.Validate();
    // The second call does nothing while the Validated flag is set, so runs stays 1.
    edit.Validate();
    QCOMPARE(runs, 1);
    // Any change of text clears the flag and lets the next Validate run again.
    edit.setText(QStringLiteral("b"));
    QVERIFY(!edit.Validated());
    edit.Validate();
    QCOMPARE(runs, 2);
    // A typed write clears the flag too; an error in OnValidate fails the validation.
    edit.SetAsInteger(3);
    QVERIFY(!edit.Validated());
    // An error raised inside OnValidate passes out of Validate with its message and leaves the
    // edit unvalidated.
    edit.SetOnValidate([](TKvEdit *) { RaiseError(QStringLiteral("Agência inválida")); });
    QCOMPARE(ErrorOf([&] { edit.Validate(); }), QStringLiteral("Agência inválida"));
    QVERIFY(!edit.Validated());
}

void TestKvEdit::leavingTheFieldValidates()
{
    // Collects the error messages reported while leaving the field, in errors.Errors, so the test
    // can inspect them instead of seeing an exception.
    KvErrorCatcher errors;
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->SetRequired(true);
    edit->SetLabelCaption(QStringLiteral("CNPJ"));
    auto *next = new QLineEdit(&form);
    next->move(10, 60);
    QString seenOnExit;
    // Records the text as OnExit sees it. The later check shows OnExit runs before the text is
    // trimmed and validated.
    edit->SetOnExit([&](TKvEdit *sender) { seenOnExit = sender->AsString(); });
    QVERIFY(form.ShowActive());
    edit->setFocus();

    // Three spaces are not null; leaving trims them and the required check keeps the focus.
    QTest::keyClicks(edit, QStringLiteral("   "));
    QVERIFY(!edit->IsNull());
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(seenOnExit, QStringLiteral("   "));
    // Polled until the message appears, since the report can come after the Tab has been handled.
    QTRY_COMPARE(errors.Errors, QStringList{QStringLiteral("O campo 'CNPJ' não pode ficar em branco")});
    QVERIFY(edit->IsNull());
    QVERIFY(edit->hasFocus());

    // A good value lets the focus go.
    QTest::keyClicks(edit, QStringLiteral(" 123 "));
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(edit->AsString(), QStringLiteral("123"));
    QVERIFY(edit->Validated());
    // The good value adds no message, so there is still only the first one.
    QCOMPARE(errors.Errors.size(), 1);
}

void TestKvEdit::leavingWithoutValidateOnExitNeverRaises()
{
    KvErrorCatcher errors;
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->SetDataType(dtInteger);
    edit->SetValidateOnExit(false);
    edit->SetRequired(true);
    auto *next = new QLineEdit(&form);
    next->move(10, 60);
    QVERIFY(form.ShowActive());

    // With validation off on exit, a bad integer stays as typed and "007" is still rewritten to
    // "7" on leaving. None of the three sets Validated or reports an error, even though the edit
    // is required.
    for (const auto &[typed, left] : {std::pair{"12a", "12a"}, std::pair{"007", "7"}, std::pair{"", ""}}) {
        edit->setFocus();
        edit->SetAsString(QString::fromLatin1(typed));
        next->setFocus();
        QCOMPARE(edit->AsString(), QString::fromLatin1(left));
        QVERIFY(!edit->Validated());
    }
    // Gives any report that would be sent later a chance to arrive before the empty list is
    // checked.
    QTest::qWait(20);
    QVERIFY(errors.Errors.isEmpty());
}

void TestKvEdit::closingTheWindowIsNoExit()
{
    KvErrorCatcher errors;
    // Covers both closing the form and destroying it while a required, empty edit has the focus.
    // Neither may count as leaving the field.
    for (bool deleteIt : {false, true}) {
        // The unique_ptr lets reset() delete the form together with its child widgets.
        auto form = std::make_unique<KvTestForm>();
        auto *edit = new TKvEdit(form.get());
        edit->SetRequired(true);
        new QLineEdit(form.get());
        QVERIFY(form->ShowActive());
        edit->setFocus();
        if (deleteIt)
            form.reset();
        else
            form->close();
        QTest::qWait(20);
        // On failure, prints the collected messages joined by '|'.
        QVERIFY2(errors.Errors.isEmpty(), qPrintable(errors.Errors.join(u'|')));
    }
}

void TestKvEdit::typedReadsAndWrites()
{
    TKvEdit edit;
    edit.SetDataType(dtInteger);
    // An empty edit reads as 0 and as a null date rather than failing.
    QCOMPARE(edit.AsInteger(), 0);
    QVERIFY(edit.IsNull());
    QCOMPARE(edit.AsCurrency(), 0.0);
    QVERIFY(edit.AsDate().isNull());

    edit.SetAsString(QStringLiteral("12a"));
    // The same failure is caught as Exception and as EConvertError, with the conversion message
    // naming the text.
    QCOMPARE(ErrorOf([&] { edit.AsInteger(); }), QStringLiteral("'12a' is not a valid integer value"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, edit.AsInteger());
    QCOMPARE(edit.DisplayText(), QStringLiteral("12a"));

    // Writes produce the canonical text: 1234.5 is written with the comma and no trailing zero.
    edit.SetAsCurrency(1234.5);
    QCOMPARE(edit.AsString(), QStringLiteral("1234,5"));
    QCOMPARE(edit.AsCurrency(), 1234.5);
    edit.SetAsInteger(-42);
    QCOMPARE(edit.AsString(), QStringLiteral("-42"));
    QCOMPARE(edit.AsInteger(), -42);
    // The integer read ignores the leading space.
    edit.SetAsString(QStringLiteral(" 42"));
    QCOMPARE(edit.AsInteger(), 42);
    edit.SetAsFloat(0.1);
    QCOMPARE(edit.AsString(), QStringLiteral("0,1"));
    edit.SetAsDate(QDate(2024, 2, 29));
    QCOMPARE(edit.AsString(), QStringLiteral("29/02/2024"));
    QCOMPARE(edit.AsDate(), QDate(2024, 2, 29));
    edit.SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)));
    QCOMPARE(edit.AsString(), QStringLiteral("29/02/2024 13:05:07"));
    QCOMPARE(edit.AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)));
    edit.SetAsTime(QTime(9, 30, 15));
    QCOMPARE(edit.AsString(), QStringLiteral("09:30:15"));
    // The short-time read drops the seconds of "09:30:15".
    QCOMPARE(edit.AsShortTime(), QTime(9, 30));
    edit.SetAsShortTime(QTime(9, 30, 15));
    QCOMPARE(edit.AsString(), QStringLiteral("09:30"));
    // The time zone is given in minutes: -180 is written as "-03:00" and read back as -180.
    edit.SetAsTimeZone(-180);
    QCOMPARE(edit.AsString(), QStringLiteral("-03:00"));
    QCOMPARE(edit.AsTimeZone(), -180);
    // The time-zone read has no empty test.
    edit.SetAsString(QString());
    QVERIFY_THROWS_EXCEPTION(EConvertError, edit.AsTimeZone());
    // Accessors ignore the type: a string edit reads numbers too.
    edit.SetDataType(dtString);
    edit.SetAsString(QStringLiteral("15"));
    QCOMPARE(edit.AsInteger(), 15);
}

void TestKvEdit::displayText_data()
{
    // clang-format off
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << int(dtCurrency) << "#,##0.00" << "" << "";
    QTest::newRow("currency pattern") << int(dtCurrency) << "#,##0.00" << "1234,5" << "1.234,50";
    // With no pattern, the general form drops the trailing zero of "1234,50".
    QTest::newRow("currency general") << int(dtCurrency) << "" << "1234,50" << "1234,5";
    // Half a cent rounds away from zero, though the nearest doubles lie just below it.
    QTest::newRow("currency half cent") << int(dtCurrency) << "#,##0.00"
                                        << "0,015"
                                        << "0,02";
    QTest::newRow("currency negative half cent") << int(dtCurrency) << "#,##0.00"
                                                 << "-1,005"
                                                 << "-1,01";
    QTest::newRow("integer general") << int(dtInteger) << "" << "007" << "7";
    // A zero pattern pads to six digits: 42 is shown as "000042".
    QTest::newRow("integer pattern") << int(dtInteger) << "000000" << "42" << "000042";
    // "0.0" keeps one decimal place, so 2,46 is shown as "2,5".
    QTest::newRow("float pattern") << int(dtFloat) << "0.0" << "2,46" << "2,5";
    QTest::newRow("date general") << int(dtDate) << "" << "0512" << "05/12/" + QString::number(QDate::currentDate().year());
    QTest::newRow("date pattern") << int(dtDate) << "dd/MM/yy" << "29/02/2024" << "29/02/24";
    QTest::newRow("date-time pattern") << int(dtDateTime) << "dd/MM HH:mm" << "29/02/2024 13:05:00" << "29/02 13:05";
    QTest::newRow("time general") << int(dtTime) << "" << "0930" << "09:30:00";
    QTest::newRow("short time general") << int(dtShortTime) << "" << "9:30:15" << "09:30";
    QTest::newRow("time zone general") << int(dtTimeZone) << "" << "-3" << "-03:00";
    // The pattern "h:mm" applied to "-0330" gives "-3:30", without the leading zero on the hour.
    QTest::newRow("time zone pattern") << int(dtTimeZone) << "h:mm" << "-0330" << "-3:30";
    QTest::newRow("string ignores the pattern") << int(dtString) << "0.00" << "abc" << "abc";
    // Text that does not parse is shown exactly as typed, and the pattern is ignored.
    QTest::newRow("bad text as typed") << int(dtInteger) << "0.00" << "12a" << "12a";
    QTest::newRow("bad date as typed") << int(dtDate) << "" << "31/02" << "31/02";
    // clang-format on
}

void TestKvEdit::displayText()
{
    QFETCH(int, dataType);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TKvEdit edit;
    edit.SetDataType(TKvDataType(dataType));
    edit.SetDisplayFormat(format);
    edit.SetAsString(text);
    QCOMPARE(edit.DisplayText(), shown);
    // Formatting for display never changes the stored text.
    QCOMPARE(edit.AsString(), text);
}

void TestKvEdit::unfocusedEditPaintsTheDisplayText()
{
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    // A fixed 150 x 21 geometry gives the pixel checks known widths.
    edit->setGeometry(10, 30, 150, 21);
    edit->SetDataType(dtCurrency);
    edit->SetDisplayFormat(QStringLiteral("#,##0.00"));
    edit->SetAsString(QStringLiteral("1234,5"));
    auto *other = new QLineEdit(&form);
    other->move(10, 70);
    QVERIFY(form.ShowActive());
    other->setFocus();

    // Not focused: the formatted text, at the right edge.
    const QImage unfocused = edit->grab().toImage();
    const auto [left, right] = InkColumns(unfocused);
    // Currency is right-aligned: the ink starts in the right half and ends within 12 pixels of the
    // right edge.
    QVERIFY(left > edit->width() / 2);
    QVERIFY(right > edit->width() - 12);
    // The width of the formatted "1.234,50", compared later with the raw text.
    const int shownWidth = right - left;
    GrabTo(edit, QStringLiteral("kvedit-unfocused"));

    // Focused: the raw text, from the left.
    edit->setFocus();
    // Clearing the selection and moving the cursor to 0 keeps any selection highlight out of the
    // ink count and scrolls the text to its start.
    edit->deselect();
    edit->setCursorPosition(0);
    const auto [fLeft, fRight] = InkColumns(edit->grab().toImage());
    QVERIFY(fLeft < 10);
    QVERIFY(fRight - fLeft < shownWidth); // "1234,5" is narrower than "1.234,50"

    // A disabled edit paints in grey on the disabled colour.
    other->setFocus();
    edit->setEnabled(false);
    const QImage disabled = edit->grab().toImage();
    // With right-aligned text, the point at a quarter of the width and half the height is
    // background, so it shows the fill colour.
    QCOMPARE(disabled.pixelColor(edit->width() / 4, edit->height() / 2), edit->DisabledColor());
    // Grey text has a grey value of 100 or more, so no column counts as ink.
    QCOMPARE(InkColumns(disabled).first, -1); // no black ink, only grey text
}

void TestKvEdit::dataTypeSetsTheAlignment()
{
    TKvEdit edit;
    // A new edit is left-justified.
    QCOMPARE(edit.Alignment(), taLeftJustify);
    for (TKvDataType t : {dtCurrency, dtFloat, dtInteger}) {
        // The type is reset to string before each numeric type so that every pass changes the
        // type.
        edit.SetDataType(dtString);
        edit.SetDataType(t);
        QCOMPARE(edit.Alignment(), taRightJustify);
    }
    edit.SetDataType(dtDate);
    QCOMPARE(edit.Alignment(), taLeftJustify);
    // A form that stores its own alignment sets it after the type, and it stays.
    edit.SetDataType(dtInteger);
    edit.SetAlignment(taCenter);
    // Setting the same type again does not undo the explicit centring.
    edit.SetDataType(dtInteger);
    QCOMPARE(edit.Alignment(), taCenter);
}

void TestKvEdit::colourRule()
{
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    const QColor enabled = edit->EnabledColor();
    const QColor disabled = edit->DisabledColor();
    QVERIFY(enabled != disabled);
    QCOMPARE(edit->Color(), enabled);
    // The Color property and the palette's Base role move together.
    QCOMPARE(edit->palette().color(QPalette::Base), enabled);
    // Read-only uses the disabled colour even though the edit stays enabled.
    edit->SetReadOnly(true);
    QCOMPARE(edit->Color(), disabled);
    QCOMPARE(edit->palette().color(QPalette::Base), disabled);
    edit->SetReadOnly(false);
    QCOMPARE(edit->Color(), enabled);
    edit->setEnabled(false);
    QCOMPARE(edit->Color(), disabled);
    form.setEnabled(true);
    edit->setEnabled(true);
    // A new enabled colour shows at once on an enabled edit.
    edit->SetEnabledColor(Qt::yellow);
    QCOMPARE(edit->Color(), QColor(Qt::yellow));
    // Disabling the parent disables the control too.
    form.setEnabled(false);
    QCOMPARE(edit->Color(), disabled);
    form.setEnabled(true);
    QCOMPARE(edit->Color(), QColor(Qt::yellow));
}

void TestKvEdit::placeControl_data()
{
    // clang-format off
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QRect>("expected");
    // Master at (100, 100) 80 x 21; target 31 x 10; space 5.
    QTest::newRow("LeftTop") << int(poLeftTop) << false << QRect(64, 100, 31, 10);
    QTest::newRow("LeftCenter") << int(poLeftCenter) << false << QRect(64, 105, 31, 10);
    QTest::newRow("LeftBottom") << int(poLeftBottom) << false << QRect(64, 111, 31, 10);
    // Right of the master: 100 + 80 + 5 = 185.
    QTest::newRow("RightTop") << int(poRightTop) << false << QRect(185, 100, 31, 10);
    QTest::newRow("RightCenter") << int(poRightCenter) << false << QRect(185, 105, 31, 10);
    QTest::newRow("RightBottom") << int(poRightBottom) << false << QRect(185, 111, 31, 10);
    // Above the master: 100 - 5 - 10 = 85. TopCenter uses x = 100 + (80 - 31) / 2 = 124, and
    // TopRight uses x = 100 + 80 - 31 = 149.
    QTest::newRow("TopLeft") << int(poTopLeft) << false << QRect(100, 85, 31, 10);
    QTest::newRow("TopCenter") << int(poTopCenter) << false << QRect(124, 85, 31, 10);
    QTest::newRow("TopRight") << int(poTopRight) << false << QRect(149, 85, 31, 10);
    // Below the master: 100 + 21 + 5 = 126.
    QTest::newRow("BottomLeft") << int(poBottomLeft) << false << QRect(100, 126, 31, 10);
    QTest::newRow("BottomCenter") << int(poBottomCenter) << false << QRect(124, 126, 31, 10);
    QTest::newRow("BottomRight") << int(poBottomRight) << false << QRect(149, 126, 31, 10);
    // When stretched, side positions take the master's top and height 21, whatever the vertical
    // choice. Top and bottom positions take its left and width 80.
    QTest::newRow("LeftCenter stretched") << int(poLeftCenter) << true << QRect(64, 100, 31, 21);
    QTest::newRow("RightBottom stretched") << int(poRightBottom) << true << QRect(185, 100, 31, 21);
    QTest::newRow("TopCenter stretched") << int(poTopCenter) << true << QRect(100, 85, 80, 10);
    QTest::newRow("BottomRight stretched") << int(poBottomRight) << true << QRect(100, 126, 80, 10);
    // clang-format on
}

void TestKvEdit::placeControl()
{
    QFETCH(int, pos);
    QFETCH(bool, autoSize);
    QFETCH(QRect, expected);
    QWidget parent;
    QWidget master(&parent);
    // Master and target share one parent, so their geometries are in the same coordinates.
    master.setGeometry(100, 100, 80, 21);
    QWidget target(&parent);
    target.resize(31, 10);
    PlaceControl(&master, &target, TKvPosition(pos), autoSize, 5);
    QCOMPARE(target.geometry(), expected);
    // Nothing happens without a master or a target.
    PlaceControl(nullptr, &target, poTopLeft, false, 5);
    PlaceControl(&master, nullptr, poTopLeft, false, 5);
    QCOMPARE(target.geometry(), expected);
}

void TestKvEdit::labelFollowsTheControl()
{
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->setGeometry(100, 50, 120, 21);
    edit->SetLabelFont(KvFormFont());
    edit->SetLabelCaption(QStringLiteral("&Servidor"));
    // Qt tells a hidden widget nothing about its moves; on a shown form the label follows at once.
    QVERIFY(form.ShowActive());
    TKvLabel *label = edit->Label();
    // The label is a child of the form rather than of the edit, so it can sit outside the edit's
    // rectangle.
    QCOMPARE(label->parentWidget(), &form);
    QCOMPARE(label->buddy(), edit);
    QCOMPARE(edit->LabelPos(), poLeftCenter);
    QCOMPARE(edit->LabelSpace(), 3);
    // Left of the edit, centred on it, sized to its caption.
    QCOMPARE(label->x() + label->width(), 100 - 3);
    // Centred vertically on the 21-pixel-high edit.
    QCOMPARE(label->y(), 50 + (21 - label->height()) / 2);
    QCOMPARE(label->width(), label->sizeHint().width());

    // The forms' placement: 3 pixels above, left edges aligned; it follows moves and resizes.
    edit->SetLabelPos(poTopLeft);
    // TopLeft puts the label's bottom 3 pixels above the edit, with the left edges aligned.
    QCOMPARE(label->pos(), QPoint(100, 50 - 3 - label->height()));
    edit->move(30, 90);
    QCOMPARE(label->pos(), QPoint(30, 90 - 3 - label->height()));
    edit->SetLabelSpace(8);
    QCOMPARE(label->y() + label->height(), 90 - 8);
    edit->SetLabelPos(poTopRight);
    edit->resize(200, 21);
    // TopRight aligns right edges: after the resize, 30 + 200 = 230.
    QCOMPARE(label->x() + label->width(), 230);

    // A longer caption or a bigger font re-measures the label.
    const int before = label->width();
    edit->SetLabelCaption(QStringLiteral("Servidor de banco de dados"));
    QVERIFY(label->width() > before);
    // The wider label grows leftwards, so its right edge stays at 230.
    QCOMPARE(label->x() + label->width(), 230);
    const int smallHeight = label->height();
    QFont big = edit->LabelFont();
    big.setPixelSize(20);
    edit->SetLabelFont(big);
    QVERIFY(label->height() > smallHeight);
    // A taller label grows upwards, so its bottom stays at 90 - 8 = 82.
    QCOMPARE(label->y() + label->height(), 90 - 8);

    // The accelerator focuses the edit.
    auto *other = new QLineEdit(&form);
    other->show();
    other->setFocus();
    // The '&' makes P the accelerator, and Alt+P on the form focuses the label's buddy, the edit.
    edit->SetLabelCaption(QStringLiteral("&Porta"));
    QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    QVERIFY(edit->hasFocus());
    GrabTo(&form, QStringLiteral("kvedit-label"));
}

void TestKvEdit::labelVisibleAndWidth()
{
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->setGeometry(100, 50, 120, 21);
    edit->SetLabelCaption(QStringLiteral("UF"));
    QVERIFY(form.ShowActive());
    TKvLabel *label = edit->Label();
    QVERIFY(label->isVisible());

    edit->SetLabelVisible(false);
    // Hiding the label detaches it from its parent; showing it again returns it to the edit's
    // parent.
    QCOMPARE(label->parentWidget(), nullptr);
    QVERIFY(!label->isVisible());
    edit->SetLabelVisible(true);
    QCOMPARE(label->parentWidget(), &form);
    QVERIFY(label->isVisible());
    // Back in place: 100 - 3 = 97.
    QCOMPARE(label->x() + label->width(), 97);

    // Hiding the control hides its label; the label follows a new parent.
    edit->hide();
    QVERIFY(!label->isVisible());
    edit->show();
    QVERIFY(label->isVisible());
    QWidget panel(&form);
    panel.setGeometry(0, 100, 300, 100);
    panel.show();
    // Reparenting the edit moves its label to the new parent. The edit is shown again because a
    // widget given a new parent is hidden by Qt.
    edit->setParent(&panel);
    edit->show();
    QCOMPARE(label->parentWidget(), &panel);
    edit->setParent(&form);

    // A width of 0 means the label takes its caption's size.
    QCOMPARE(edit->LabelWidth(), 0);
    edit->SetLabelWidth(80);
    QCOMPARE(edit->LabelWidth(), 80);
    QCOMPARE(label->width(), 80);
    // A fixed width of 80 still keeps the 3-pixel gap: x = 100 - 3 - 80 = 17.
    QCOMPARE(label->x(), 100 - 3 - 80);
    edit->SetLabelCaption(QStringLiteral("Unidade da federação do emitente"));
    QCOMPARE(label->width(), 80);
    edit->SetLabelWidth(0);
    QCOMPARE(edit->LabelWidth(), 0);
    // Going back to 0 re-measures the label from its long caption, which needs more than 80
    // pixels.
    QCOMPARE(label->width(), label->sizeHint().width());
    QVERIFY(label->width() > 80);
}

void TestKvEdit::linkControls()
{
    KvTestForm form;
    auto *edit = new TKvEdit(&form);
    edit->setGeometry(100, 50, 120, 21);
    auto *button = new QPushButton(QStringLiteral("..."), &form);
    button->resize(25, 25);
    // Held in a unique_ptr so that it can be destroyed while still linked.
    auto hint = std::make_unique<QLabel>(QStringLiteral("dias"), &form);
    hint->resize(30, 12);
    QVERIFY(form.ShowActive());
    // Add returns the new item for later changes. The true argument stretches the button: right of
    // the edit at 100 + 120 + 5 = 225, y 50, height 21.
    TKvLinkControl &b = edit->LinkControls().Add(button, poRightCenter, 5, true);
    edit->LinkControls().Add(hint.get(), poBottomRight, 2);
    QCOMPARE(button->geometry(), QRect(225, 50, 25, 21));
    // BottomRight with space 2: x = 100 + 120 - 30 = 190 and y = 50 + 21 + 2 = 73.
    QCOMPARE(hint->geometry(), QRect(190, 73, 30, 12));

    edit->move(10, 10);
    // Linked controls follow a move to (10, 10): the button goes to 10 + 120 + 5 = 135, and the
    // hint to 10 + 120 - 30 = 100, 10 + 21 + 2 = 33.
    QCOMPARE(button->pos(), QPoint(135, 10));
    QCOMPARE(hint->pos(), QPoint(100, 33));

    b.SetPosition(poLeftTop);
    // LeftTop with space 5 puts the button at 10 - 5 - 25 = -20.
    QCOMPARE(button->pos(), QPoint(10 - 5 - 25, 10));
    b.SetSpace(0);
    QCOMPARE(button->pos(), QPoint(10 - 25, 10));

    // A destroyed linked control leaves its item empty, and re-placing skips it.
    hint.reset();
    // The item stays at index 1 with a null control.
    QCOMPARE(edit->LinkControls().Item(1).Control(), nullptr);
    edit->move(20, 20);
    QCOMPARE(button->pos(), QPoint(20 - 25, 20));

    // Assigning copies the items into the control's own collection and places them.
    auto *other = new TKvEdit(&form);
    other->setGeometry(200, 200, 50, 21);
    // The copy is made with another master; assigning it replaces the edit's two items with one
    // and makes the edit its master.
    TKvLinkControls copy(other);
    copy.Add(button, poBottomLeft, 1);
    edit->SetLinkControls(copy);
    QCOMPARE(edit->LinkControls().Count(), 1);
    QCOMPARE(edit->LinkControls().Master(), edit);
    // BottomLeft with space 1 below the edit at (20, 20): y = 20 + 21 + 1 = 42.
    QCOMPARE(button->pos(), QPoint(20, 20 + 21 + 1));
}

int main(int argc, char **argv)
{
    // Widgets need a QApplication to exist before any test creates them.
    QApplication app(argc, argv);
    TestKvEdit test;
    // Records the source directory, which QTest uses to find test data next to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_kvedit.moc"
