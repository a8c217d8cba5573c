/*
 * Qt tests for the date, time, duration and time-zone helpers, most of them table-driven through
 * paired _data slots. The helpers read the default QLocale and a two-digit-year window at call
 * time. init and cleanup therefore reset both to pt_BR and 50 around every test function, and
 * tests that need other settings change them inside the function. Parse failures arrive as
 * EConvertError; ConvertError captures its message so rows can compare the exact text. Date
 * parsing is given a fixed reference day, 2024-06-15, so results do not depend on the clock.
 */
#include "util/DateUtils.h"
#include "util/Exceptions.h"

#include <QLocale>
#include <QtTest>
#include <functional>

namespace {

// pt_BR reads day first and uses '/' and ':' as separators, as localeSettings checks.
const QLocale kPtBr(QLocale::Portuguese, QLocale::Brazil);

// The message of the EConvertError the call raises; a null text when it raises nothing.
QString ConvertError(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EConvertError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestDateUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void localeSettings();
    void dateToSqlText_data();
    void dateToSqlText();
    void parseDate_data();
    void parseDate();
    void parseDateErrors_data();
    void parseDateErrors();
    void parseDateRelativeToToday();
    void twoDigitYearWindow_data();
    void twoDigitYearWindow();
    void parseTime_data();
    void parseTime();
    void parseDuration_data();
    void parseDuration();
    void durationToText_data();
    void durationToText();
    void timeZone_data();
    void timeZone();
    void timeZoneErrors_data();
    void timeZoneErrors();
    void formatTimeZone_data();
    void formatTimeZone();
    void otherLocales();
    void dropSeconds();
};

// QLocale::setDefault and the window are process-wide, so each test function must start from the
// same settings whatever the previous one changed.
void TestDateUtils::init()
{
    QLocale::setDefault(kPtBr);
    SetTwoDigitYearCenturyWindow(50);
}

// Resetting again after each function keeps a test that failed midway, with another locale still
// set, from leaking that locale into the next function.
void TestDateUtils::cleanup()
{
    QLocale::setDefault(kPtBr);
    SetTwoDigitYearCenturyWindow(50);
}

void TestDateUtils::localeSettings()
{
    QCOMPARE(LocaleShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(LocaleDateSeparator(), QChar(u'/'));
    QCOMPARE(LocaleTimeSeparator(), QChar(u':'));
    QCOMPARE(TwoDigitYearCenturyWindow(), 50);
}

void TestDateUtils::dateToSqlText_data()
{
    // clang-format off
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<QString>("text");
    const QDate date(2024, 12, 5);
    // The SQL text is always ISO year-month-day in Latin digits, whatever the locale's order or
    // digits, as the other locale rows show.
    QTest::newRow("pt_BR") << kPtBr << date << false << "2024-12-05";
    QTest::newRow("quoted") << kPtBr << date << true << "'2024-12-05'";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << date << false << "2024-12-05";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << date << false << "2024-12-05";
    QTest::newRow("ar_EG native digits") << QLocale(QLocale::Arabic, QLocale::Egypt) << date << false << "2024-12-05";
    // Years below 1000 are padded to four digits.
    QTest::newRow("small year") << kPtBr << QDate(24, 1, 2) << false << "0024-01-02";
    // An invalid date gives empty text, so the quoted form is just two quotes.
    QTest::newRow("invalid") << kPtBr << QDate() << true << "''";
    // clang-format on
}

void TestDateUtils::dateToSqlText()
{
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    QFETCH(bool, quoted);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    QCOMPARE(DateToSqlText(quoted, date), text);
    // The QDateTime overload keeps only the date, even one second before midnight.
    QCOMPARE(DateToSqlText(quoted, QDateTime(date, QTime(23, 59, 59))), text);
}

void TestDateUtils::parseDate_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Relative to 2024-06-15 with a window of 50: two-digit years 74..99 are 19xx, 00..73 20xx.
    QTest::newRow("day") << "5" << QDate(2024, 6, 5);
    QTest::newRow("two-digit day") << "30" << QDate(2024, 6, 30);
    QTest::newRow("day month") << "0512" << QDate(2024, 12, 5);
    QTest::newRow("ddmmyy") << "051224" << QDate(2024, 12, 5);
    QTest::newRow("ddmmyyyy") << "05122024" << QDate(2024, 12, 5);
    // The reference year 2024 minus the window of 50 puts the start at 1974, so 74 is 1974 while
    // 73 is 2073.
    QTest::newRow("yy at window start") << "010174" << QDate(1974, 1, 1);
    QTest::newRow("yy before window start") << "010173" << QDate(2073, 1, 1);
    // An eight-digit form whose year is below 100 is still windowed, so year 0024 becomes 2024.
    QTest::newRow("yyyy below 100 windowed") << "01010024" << QDate(2024, 1, 1);
    QTest::newRow("leap day") << "29022024" << QDate(2024, 2, 29);
    // Text with separators goes through the locale's short format, which for pt_BR is day first
    // and also takes single-digit fields, a two-digit year or no year.
    QTest::newRow("locale full") << "05/12/2024" << QDate(2024, 12, 5);
    QTest::newRow("locale short numbers") << "5/1/2024" << QDate(2024, 1, 5);
    QTest::newRow("locale two-digit year") << "05/12/80" << QDate(1980, 12, 5);
    QTest::newRow("locale no year") << "5/12" << QDate(2024, 12, 5);
    QTest::newRow("locale blanks") << " 05/12/2024 " << QDate(2024, 12, 5);
    // clang-format on
}

void TestDateUtils::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(ParseDate(text, QDate(2024, 6, 15)), date);
}

void TestDateUtils::parseDateErrors_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString encode = QStringLiteral("Invalid argument to date encode");
    // Digit forms naming an impossible day or month fail with the encode message. Bad lengths, and
    // anything the locale format cannot read, fail with the quoted-text message.
    QTest::newRow("31 in June") << "31" << encode;
    QTest::newRow("day zero") << "00" << encode;
    QTest::newRow("month 13") << "0113" << encode;
    QTest::newRow("29 Feb not leap") << "290223" << encode;
    QTest::newRow("three digits") << "123" << "'123' is not a valid date";
    QTest::newRow("seven digits") << "1234567" << "'1234567' is not a valid date";
    QTest::newRow("nine digits") << "123456789" << "'123456789' is not a valid date";
    QTest::newRow("empty") << "" << "'' is not a valid date";
    // An impossible date through the locale path gets the quoted-text message, not the encode one.
    QTest::newRow("locale impossible") << "31/06/2024" << "'31/06/2024' is not a valid date";
    QTest::newRow("wrong separator") << "05-12-2024" << "'05-12-2024' is not a valid date";
    QTest::newRow("trailing text") << "05/12/2024 10:00" << "'05/12/2024 10:00' is not a valid date";
    QTest::newRow("letters") << "hoje" << "'hoje' is not a valid date";
    // clang-format on
}

void TestDateUtils::parseDateErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(ConvertError([&] { ParseDate(text, QDate(2024, 6, 15)); }), message);
}

void TestDateUtils::parseDateRelativeToToday()
{
    const QDate today = QDate::currentDate();
    // Without a reference day the current date is used, so the day-only and day-month forms take
    // this month and year.
    QCOMPARE(ParseDate(QStringLiteral("1")), QDate(today.year(), today.month(), 1));
    QCOMPARE(ParseDate(QStringLiteral("0102")), QDate(today.year(), 2, 1));
}

void TestDateUtils::twoDigitYearWindow_data()
{
    // clang-format off
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");
    // These rows fit one rule: a two-digit year becomes the first year that ends in those digits
    // and falls at or after the reference year minus the window. Window 0 puts the start at 2024,
    // so 99 is 2099; window 10 puts it at 2014, so 13 is 2113 and 14 is 2014.
    QTest::newRow("0: current century") << 0 << "010199" << 2099;
    QTest::newRow("0: current century, locale") << 0 << "01/01/99" << 2099;
    QTest::newRow("10: before base") << 10 << "010113" << 2113;
    QTest::newRow("10: at base") << 10 << "010114" << 2014;
    // clang-format on
}

void TestDateUtils::twoDigitYearWindow()
{
    QFETCH(int, window);
    QFETCH(QString, text);
    QFETCH(int, year);
    SetTwoDigitYearCenturyWindow(window);
    QCOMPARE(ParseDate(text, QDate(2024, 6, 15)).year(), year);
}

void TestDateUtils::parseTime_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time"); // invalid: the text must be refused
    // Accepted forms are an hour alone, or hours and minutes with optional seconds, either split
    // by the time separator or packed as four or six digits.
    QTest::newRow("h:mm") << "8:30" << QTime(8, 30, 0);
    QTest::newRow("hh:mm:ss") << "23:59:59" << QTime(23, 59, 59);
    QTest::newRow("h") << "8" << QTime(8, 0, 0);
    QTest::newRow("hhmm") << "0830" << QTime(8, 30, 0);
    QTest::newRow("hhmmss") << "083015" << QTime(8, 30, 15);
    QTest::newRow("midnight") << "0" << QTime(0, 0, 0);
    // A trailing separator, a missing hour, three packed digits and out-of-range fields are all
    // refused.
    QTest::newRow("h and separator") << "8:" << QTime();
    QTest::newRow("no hours") << ":30" << QTime();
    QTest::newRow("hour 24") << "24" << QTime();
    QTest::newRow("minute 60") << "12:60" << QTime();
    QTest::newRow("second 60") << "120060" << QTime();
    QTest::newRow("three digits") << "123" << QTime();
    QTest::newRow("empty") << "" << QTime();
    QTest::newRow("letters") << "ab:cd" << QTime();
    QTest::newRow("negative hour") << "-1:00" << QTime();
    // clang-format on
}

void TestDateUtils::parseTime()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    if (time.isValid())
        QCOMPARE(ParseTime(text), time);
    else
        QCOMPARE(ConvertError([&] { ParseTime(text); }), QStringLiteral("'%1' is not a valid time").arg(text));
}

void TestDateUtils::parseDuration_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("minutes");
    // The last two digits are minutes and the rest are hours. So 12345 is 123 hours and 45
    // minutes, 7425 in all; minutes above 59 are added as they stand, so 1:75 is 60 + 75 = 135.
    QTest::newRow("hhmm") << "0130" << true << 90;
    QTest::newRow("h:mm") << "1:30" << true << 90;
    QTest::newRow("negative") << "-1:30" << true << -90;
    QTest::newRow("negative digits") << "-0130" << true << -90;
    QTest::newRow("minutes unchecked") << "1:75" << true << 135;
    QTest::newRow("hours only") << "2" << true << 120;
    // Hours alone pass as bare digits but not with a trailing separator, and three digits are
    // refused even though five are taken.
    QTest::newRow("hours only, separator form") << "2:" << false << 0;
    QTest::newRow("long hours") << "12345" << true << 123 * 60 + 45;
    QTest::newRow("blanks trimmed") << " \t2:00 " << true << 120;
    QTest::newRow("three digits") << "130" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("letters") << "1h30" << false << 0;
    // Hours too large for the minute count are refused rather than wrapped.
    QTest::newRow("overflow") << "99999999:00" << false << 0;
    // clang-format on
}

void TestDateUtils::parseDuration()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, minutes);
    if (ok)
        QCOMPARE(ParseDuration(text), minutes);
    else
        QCOMPARE(ConvertError([&] { ParseDuration(text); }), QStringLiteral("'%1' não é um tempo válido.").arg(text));
}

void TestDateUtils::durationToText_data()
{
    // clang-format off
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    // Hours take at least two digits and may exceed 99; the sign goes before them, so -5 minutes
    // is -00:05.
    QTest::newRow("90") << 90 << "01:30";
    QTest::newRow("-90") << -90 << "-01:30";
    QTest::newRow("6000") << 6000 << "100:00";
    QTest::newRow("0") << 0 << "00:00";
    QTest::newRow("-5") << -5 << "-00:05";
    // clang-format on
}

void TestDateUtils::durationToText()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(DurationToText(minutes), text);
    // Each text must also parse back to the same minutes, so DurationToText and ParseDuration stay
    // inverses over these rows.
    QCOMPARE(ParseDuration(text), minutes);
}

void TestDateUtils::timeZone_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("canonical");
    // Parsing takes an optional sign with hours alone, or hours and minutes; the canonical text
    // always has a sign, two-digit hours and a colon.
    QTest::newRow("-03:00") << "-03:00" << -180 << "-03:00";
    QTest::newRow("+03:00") << "+03:00" << 180 << "+03:00";
    QTest::newRow("unsigned") << "0530" << 330 << "+05:30";
    QTest::newRow("hours only") << "-3" << -180 << "-03:00";
    // Zero is written with a plus sign.
    QTest::newRow("zero") << "0" << 0 << "+00:00";
    // clang-format on
}

void TestDateUtils::timeZone()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QFETCH(QString, canonical);
    QCOMPARE(ParseTimeZone(text), minutes);
    QCOMPARE(TimeZoneToText(minutes), canonical);
    // Round trip: the canonical text must parse back to the same offset.
    QCOMPARE(ParseTimeZone(canonical), minutes);
}

void TestDateUtils::timeZoneErrors_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("sign only") << "+";
    // Three digits are refused here as for durations, and a text with letters, such as a zone
    // name, is refused too.
    QTest::newRow("three digits") << "-300";
    QTest::newRow("letters") << "GMT-3";
    // clang-format on
}

void TestDateUtils::timeZoneErrors()
{
    QFETCH(QString, text);
    QCOMPARE(ConvertError([&] { ParseTimeZone(text); }),
             QStringLiteral("'%1' não é um fuso horário válido.").arg(text));
}

void TestDateUtils::formatTimeZone_data()
{
    // clang-format off
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    // The pattern chooses one or two hour digits; the sign is always written in front.
    QTest::newRow("west") << "hh:mm" << -180 << "-03:00";
    QTest::newRow("zero") << "hh:mm" << 0 << "+00:00";
    QTest::newRow("east, short hour") << "h:mm" << 330 << "+5:30";
    // 1500 minutes is 25 hours; whole days are dropped, leaving 1 hour, so the text is +01:00.
    QTest::newRow("a day or more wraps") << "hh:mm" << 1500 << "+01:00";
    // clang-format on
}

void TestDateUtils::formatTimeZone()
{
    QFETCH(QString, pattern);
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(FormatTimeZone(pattern, minutes), text);
}

void TestDateUtils::otherLocales()
{
    // The locale is read at every call.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // en_US reads the month first, with or without the year.
    QCOMPARE(ParseDate(QStringLiteral("12/5/2024"), QDate(2024, 6, 15)), QDate(2024, 12, 5));
    QCOMPARE(ParseDate(QStringLiteral("12/5"), QDate(2024, 6, 15)), QDate(2024, 12, 5));

    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // The separator comes from the locale, and Finnish is expected to use something other than a
    // colon; ParseTime, DurationToText and the date path all follow the locale's separators.
    const QChar sep = LocaleTimeSeparator();
    QVERIFY(sep != u':');
    QCOMPARE(ParseTime(QStringLiteral("8") + sep + QStringLiteral("30")), QTime(8, 30));
    QCOMPARE(DurationToText(90), QStringLiteral("01") + sep + QStringLiteral("30"));
    QCOMPARE(ParseDate(QStringLiteral("5") + LocaleDateSeparator() + QStringLiteral("12"), QDate(2024, 6, 15)),
             QDate(2024, 12, 5));

    // A locale that spells the month still reads back what it writes.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(LocaleShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
    // Text written with LocaleShortDateFormat under the same default locale must parse back to the
    // same date.
    const QString written = QLocale().toString(QDate(2024, 12, 5), LocaleShortDateFormat());
    QCOMPARE(ParseDate(written, QDate(2024, 6, 15)), QDate(2024, 12, 5));
}

void TestDateUtils::dropSeconds()
{
    const QDateTime dt(QDate(2024, 12, 5), QTime(10, 20, 30, 456));
    // DropSeconds zeroes seconds and milliseconds and keeps the date; a second call changes
    // nothing, and an invalid value stays invalid.
    const QDateTime cut = DropSeconds(dt);
    QCOMPARE(cut.date(), dt.date());
    QCOMPARE(cut.time(), QTime(10, 20, 0, 0));
    QCOMPARE(DropSeconds(cut), cut);
    QVERIFY(!DropSeconds(QDateTime()).isValid());
}

QTEST_GUILESS_MAIN(TestDateUtils)
#include "test_dateutils.moc"
