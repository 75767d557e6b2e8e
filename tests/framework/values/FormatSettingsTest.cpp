/*
 * Tests how TFormatSettings are built. MakeFormatSettings takes the date and time separators from
 * the format strings and the thousand and decimal separators from a two-character string.
 * FormatSettingsFromLocale maps a Qt locale to settings with four-digit numeric dates, and
 * DefaultFormatSettings equals both the English table and the C locale. The last test checks that
 * every locale Qt lists reads back the dates, times and numbers it writes.
 */
#include "framework/values/FormatSettings.h"
#include "framework/values/TypedValue.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(FormatSettings, SeparatorsComeFromTheFormats)
{
    // In ",." the first character is the thousand separator and the second the decimal separator.
    const auto english = qv::MakeFormatSettings("M/d/yyyy", "h:mm:ss tt", ",.", "am", "pm");
    EXPECT_EQ(english.DateSeparator, "/");
    EXPECT_EQ(english.TimeSeparator, ":");
    EXPECT_EQ(english.ThousandSeparator, ",");
    EXPECT_EQ(english.DecimalSeparator, ".");

    // The spaces after each dot in "yyyy. MM. dd." are not part of the separator; only "." is
    // taken. " ," gives a space for thousands and a comma for decimals.
    const auto hungarian = qv::MakeFormatSettings("yyyy. MM. dd.", "H:mm:ss", " ,", "de.", "du.");
    EXPECT_EQ(hungarian.DateSeparator, ".");
    EXPECT_EQ(hungarian.ThousandSeparator, " ");
    EXPECT_EQ(hungarian.DecimalSeparator, ",");

    // Formats with no separator and an empty separator string fall back to "/", ":" and ".".
    const auto compact = qv::MakeFormatSettings("yyyyMMdd", "HHmmss", "", "", "");
    EXPECT_EQ(compact.DateSeparator, "/");
    EXPECT_EQ(compact.TimeSeparator, ":");
    EXPECT_EQ(compact.DecimalSeparator, ".");
}

TEST(FormatSettings, FollowAQtLocaleWithNumericFourDigitDates)
{
    struct Case {
        const char *locale;
        const char *dateFormat;
        const char *dateSeparator;
        const char *timeFormat;
        const char *thousand;
        const char *decimal;
    };
    // Each row lists the expected short date format, date separator, long time format and number
    // separators for one Qt locale name.
    const Case cases[] = {
        {"en_US", "M/d/yyyy", "/", "h:mm:ss tt", ",", "."},
        {"de_DE", "dd.MM.yyyy", ".", "HH:mm:ss", ".", ","},
        {"hu_HU", "yyyy. MM. dd.", ".", "H:mm:ss", "\xC2\xA0", ","},
        {"en_GB", "dd/MM/yyyy", "/", "HH:mm:ss", ",", "."},
    };
    for (const Case &c : cases) {
        const auto s = qv::FormatSettingsFromLocale(QLocale(c.locale));
        EXPECT_EQ(s.ShortDateFormat, c.dateFormat) << c.locale;
        EXPECT_EQ(s.DateSeparator, c.dateSeparator) << c.locale;
        EXPECT_EQ(s.LongTimeFormat, c.timeFormat) << c.locale;
        EXPECT_EQ(s.ThousandSeparator, c.thousand) << c.locale;
        EXPECT_EQ(s.DecimalSeparator, c.decimal) << c.locale;
    }
}

TEST(FormatSettings, WithoutALocaleTheEnglishTableGivesTheDefaults)
{
    const auto defaults = qv::DefaultFormatSettings();
    EXPECT_EQ(defaults, qv::MakeFormatSettings("M/d/yyyy", "h:mm:ss tt", ",.", "am", "pm"));
    EXPECT_EQ(qv::FormatSettingsFromLocale(QLocale::c()), defaults);
}

// Whatever the user's locale, what the program writes it reads back.
TEST(FormatSettings, EveryLocaleReadsBackItsOwnDatesAndNumbers)
{
    // The date is fixed so that day and month differ, which catches a swapped field order in any
    // locale.
    qv::TDateTime date = 0;
    qv::TryEncodeDate(2024, 11, 28, date);
    // matchingLocales with every filter set to Any returns every locale Qt knows.
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const auto s = qv::FormatSettingsFromLocale(locale);
        const std::string text = qv::XDateToStr(date, s);
        qv::TDateTime read = 0;
        // The read must both succeed and give back the exact day number.
        EXPECT_TRUE(qv::TryParseDate(text, s, read) && read == date)
            << locale.name().toStdString() << ": " << s.ShortDateFormat << " wrote " << text;
        // A negative number with four integer digits and a fraction exercises the sign and both
        // separators of each locale.
        EXPECT_DOUBLE_EQ(qv::XStrToFloat(qv::XFloatToStr(-1234.5, s), s), -1234.5)
            << locale.name().toStdString();
        qv::TDateTime time = 0;
        qv::TryEncodeTime(13, 5, 9, 0, time);
        const std::string timeText = qv::XTimeToStr(time, s);
        EXPECT_TRUE(qv::TryParseTime(timeText, s, read) && read == time)
            << locale.name().toStdString() << ": " << s.LongTimeFormat << " wrote " << timeText;
    }
}

} // namespace
