// Dates, times, durations and time zones as typed in a field or read from the INI file: every
// text either parses or raises EConvertError, and what parses survives a round trip through
// the text the program itself writes.
#include "FuzzText.h"
#include "util/DateUtils.h"
#include "util/Exceptions.h"

#include <QLocale>

#include <cstdio>

namespace {

const QLocale::Language kLanguages[] = {QLocale::Portuguese, QLocale::English,  QLocale::C,
                                        QLocale::German,     QLocale::Japanese, QLocale::Finnish};
const QLocale::Territory kTerritories[] = {QLocale::Brazil,  QLocale::UnitedStates, QLocale::AnyTerritory,
                                           QLocale::Germany, QLocale::Japan,        QLocale::Finland};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte's upper bits choose the locale (its date order and separators).
    const size_t which = size_t(data[0] >> 1) % std::size(kLanguages);
    QLocale::setDefault(QLocale(kLanguages[which], kTerritories[which]));
    const QString text = FuzzText(data, size);
    const QDate today(2026, 12, 12);

    try {
        const QDate d = ParseDate(text, today);
        FUZZ_CHECK(d.isValid());
        // The short form that a date field shows must read back as the same day.
        if (d.year() >= 1 && d.year() <= 9999 && LocaleShortDateFormat().count(u'y') >= 4) {
            const QString shown = QLocale().toString(d, LocaleShortDateFormat());
            FUZZ_CHECK(ParseDate(shown, today) == d);
        }
    } catch (const Exception &) {
    }
    try {
        const QTime t = ParseTime(text);
        FUZZ_CHECK(t.isValid());
        const QChar sep = LocaleTimeSeparator();
        FUZZ_CHECK(ParseTime(t.toString(QStringLiteral("hh'%1'mm'%1'ss").arg(sep))) == t);
    } catch (const Exception &) {
    }
    try {
        const int m = ParseDuration(text);
        FUZZ_CHECK(ParseDuration(DurationToText(m)) == m);
    } catch (const Exception &) {
    }
    try {
        const int m = ParseTimeZone(text);
        FUZZ_CHECK(ParseTimeZone(TimeZoneToText(m)) == m);
        (void)FormatTimeZone(QStringLiteral("hh:mm"), m);
    } catch (const Exception &) {
    }
    return 0;
}
