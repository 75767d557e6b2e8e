/*
 * Tests the locale-aware text conversions: integers, floats, currency, BCD, booleans, dates, times
 * and date-times are read by the XStrTo functions and written by the ToStr functions under the
 * fixed fixture settings. Every failed read raises EConvertError. Further tests check the
 * dot-based stored form of floats, CompareTypedValues for each field type, and FieldDisplayWidth.
 * Most tests are tables in which a case with a value must convert to it and a case with nullopt
 * must throw.
 */
#include "TypedValueFixtures.h"
#include "framework/values/TypedValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace typedfixtures;
using qv::TFieldType;

// Surrounding spaces and a leading "+" are accepted. The thousand separator comes from the
// settings, so "1,234" fails for German, where the comma is the decimal separator. A decimal point
// fails for any integer, and 2147483648 overflows int while -2147483648 still fits.
TEST(TypedValueIntegers, ReadWithOrWithoutThousandSeparators)
{
    struct Case {
        const char *text;
        const qv::TFormatSettings &settings;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"42", English(), 42},          {" -7 ", English(), -7},        {"+7", English(), 7},
        {"1,234", English(), 1234},     {"1 234", Hungarian(), 1234},   {"1.234", German(), 1234},
        {"-2,147,483,648", English(), -2147483648}, {"2147483648", English(), std::nullopt},
        {"12a", English(), std::nullopt}, {"", English(), std::nullopt}, {"+-5", English(), std::nullopt},
        {"1.5", English(), std::nullopt}, {"1,234", German(), std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_EQ(qv::XStrToInt(c.text, c.settings), *c.expected) << c.text;
        } else {
            EXPECT_THROW(qv::XStrToInt(c.text, c.settings), qv::EConvertError) << c.text;
        }
    }
    // The 64-bit reader also drops thousand separators, up to the largest int64.
    EXPECT_EQ(qv::XStrToInt64("9,223,372,036,854,775,807", English()), INT64_MAX);
    EXPECT_EQ(qv::XIntToStr(-1234), "-1234");
    EXPECT_EQ(qv::XInt64ToStr(INT64_MIN), "-9223372036854775808");
}

// The exact message text is checked, not just the exception type.
TEST(TypedValueIntegers, ErrorsUseTheProjectWording)
{
    try {
        qv::XStrToInt("abc", English());
        FAIL();
    } catch (const qv::EConvertError &e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees an
    // EConvertError.
    EXPECT_THROW(
        {
            try {
                qv::XStrToFloat("1..2", English());
            } catch (const qv::EConvertError &e) {
                EXPECT_STREQ(e.what(), "'1..2' is not a valid floating point value");
                throw;
            }
        },
        qv::EConvertError);
}

// The thousand separator is dropped wherever it stands, so "1,5" reads as 15 in English and "1.5"
// as 15 in German. Bare ".5" and "5." read, and so do exponents with "E" or "e". A lone ".", a
// dangling "e" and a second decimal point fail.
TEST(TypedValueFloats, ReadWithTheLocaleSeparators)
{
    struct Case {
        const char *text;
        const qv::TFormatSettings &settings;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1.5", English(), 1.5},         {"1,5", German(), 1.5},          {"1,234.5", English(), 1234.5},
        {"1.234,5", German(), 1234.5},   {"1 234,5", Hungarian(), 1234.5}, {" -0.25 ", English(), -0.25},
        {".5", English(), 0.5},          {"5.", English(), 5.0},          {"1E3", English(), 1000.0},
        {"2.5e-2", English(), 0.025},    {"1,5", English(), 15.0},        {"1.5", German(), 15.0},
        {"abc", English(), std::nullopt}, {".", English(), std::nullopt},  {"1e", English(), std::nullopt},
        {"", English(), std::nullopt},    {"1.5.", English(), std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_DOUBLE_EQ(qv::XStrToFloat(c.text, c.settings), *c.expected) << c.text;
        } else {
            EXPECT_THROW(qv::XStrToFloat(c.text, c.settings), qv::EConvertError) << c.text;
        }
    }
}

TEST(TypedValueFloats, WriteTheShortestGeneralText)
{
    struct Case {
        double value;
        const char *english;
        const char *german;
    };
    const Case cases[] = {
        {1.5, "1.5", "1,5"},
        {0, "0", "0"},
        {-2.5, "-2.5", "-2,5"},
        {100, "100", "100"},
        {0.1, "0.1", "0,1"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {0.00001, "0.00001", "0,00001"},
        {0.000001, "1E-6", "1E-6"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E15", "1E15"},
        {1.25e20, "1.25E20", "1,25E20"},
        {45322.541666666664, "45322.5416666667", "45322,5416666667"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qv::XFloatToStr(c.value, English()), c.english) << c.value;
        EXPECT_EQ(qv::XFloatToStr(c.value, German()), c.german) << c.value;
        EXPECT_EQ(qv::FloatToStrDot(c.value), c.english) << c.value;
    }
}

// The stored form ignores the locale and rejects a comma.
TEST(TypedValueFloats, TheStoredFormUsesADotInEveryLocale)
{
    EXPECT_EQ(qv::FloatToStrDot(1.5), "1.5");
    EXPECT_DOUBLE_EQ(qv::StrDotToFloat("45322.5"), 45322.5);
    EXPECT_DOUBLE_EQ(qv::StrDotToFloat("-0.1"), -0.1);
    EXPECT_THROW(qv::StrDotToFloat("1,5"), qv::EConvertError);
    const double stored = At(2024, 1, 31, 13, 5, 0);
    // EXPECT_NEAR is used because fifteen significant digits need not give back every bit of the
    // double.
    EXPECT_NEAR(qv::StrDotToFloat(qv::FloatToStrDot(stored)), stored, 1e-9);
}

// Currency keeps four decimals, so 1234.56789 rounds to 1234.5679. BCD text loses leading and
// trailing zeros, and negative zero writes as "0". BCD reading rejects exponents and a bare sign.
TEST(TypedValueCurrencyAndBcd, KeepTheirDecimals)
{
    EXPECT_DOUBLE_EQ(qv::XStrToCurr("1,234.56789", English()), 1234.5679);
    EXPECT_EQ(qv::XCurrToStr(2.5, German()), "2,5");

    EXPECT_EQ(qv::XBcdToStr(qv::XStrToBcd("-001.2500", English()), English()), "-1.25");
    EXPECT_EQ(qv::XBcdToStr(qv::XStrToBcd("1.234,50", German()), German()), "1234,5");
    EXPECT_EQ(qv::XBcdToStr(qv::XStrToBcd("-0.0", English()), English()), "0");
    EXPECT_THROW(qv::XStrToBcd("1e5", English()), qv::EConvertError);
    EXPECT_THROW(qv::XStrToBcd("-", English()), qv::EConvertError);
}

// True is written as -1. Any number reads as a boolean, nonzero being true even as "1" and zero
// even as "0.0". TRUE and FALSE are read in any case, and other words fail.
TEST(TypedValueBooleans, WriteMinusOneAndZeroAndReadNumbersOrWords)
{
    EXPECT_EQ(qv::XBoolToStr(true), "-1");
    EXPECT_EQ(qv::XBoolToStr(false), "0");
    struct Case {
        const char *text;
        std::optional<bool> expected;
    };
    const Case cases[] = {{"-1", true},        {"0", false},          {"1", true},
                          {"0.0", false},      {"TRUE", true},        {"False", false},
                          {"yes", std::nullopt}, {"", std::nullopt},  {"-", std::nullopt}};
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_EQ(qv::XStrToBool(c.text, English()), *c.expected) << c.text;
        } else {
            EXPECT_THROW(qv::XStrToBool(c.text, English()), qv::EConvertError) << c.text;
        }
    }
}

// Taken from the clock, so cases that depend on the current year compute it at run time.
int currentYear()
{
    return qv::DecodeDateTime(qv::Now()).Year;
}

// The fields are read in the order of ShortDateFormat, and spaces around separators are allowed. A
// two-digit year goes through the century window, and a missing year means the current one. An
// eight-digit run reads in the Hungarian and German order but not with English M/d/yyyy, seven
// digits fail, and 30 Feb fails.
TEST(TypedValueDates, ReadInTheFieldOrderOfTheShortDateFormat)
{
    struct Case {
        const char *text;
        const qv::TFormatSettings &settings;
        std::optional<qv::TDateTime> expected;
    };
    const Case cases[] = {
        {"1/31/2024", English(), At(2024, 1, 31)},
        {" 1 / 31 / 2024 ", English(), At(2024, 1, 31)},
        {"1/31/24", English(), At(2024, 1, 31)},
        {"12/25/99", English(), At(1999, 12, 25)},
        {"12/25", English(), At(currentYear(), 12, 25)},
        {"2024.01.31.", Hungarian(), At(2024, 1, 31)},
        {"2024. 01. 31.", Hungarian(), At(2024, 1, 31)},
        {"2024.1.5", Hungarian(), At(2024, 1, 5)},
        {"20240131", Hungarian(), At(2024, 1, 31)},
        {"31.01.2024", German(), At(2024, 1, 31)},
        {"31.1.24", German(), At(2024, 1, 31)},
        {"31012024", German(), At(2024, 1, 31)},
        {"24.12.", German(), At(currentYear(), 12, 24)},
        {"20240131", Compact(), At(2024, 1, 31)},
        {"2/29/2024", English(), At(2024, 2, 29)},
        {"2/30/2024", English(), std::nullopt},
        {"13/1/2024", English(), std::nullopt},
        {"01312024", English(), std::nullopt},
        {"3101202", German(), std::nullopt},
        {"1/31/2024x", English(), std::nullopt},
        {"abc", English(), std::nullopt},
        {"", English(), std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_EQ(qv::XStrToDate(c.text, c.settings), *c.expected) << c.text;
        } else {
            EXPECT_THROW(qv::XStrToDate(c.text, c.settings), qv::EConvertError) << c.text;
        }
    }
}

// Two-digit years map into the window from 50 years back to 49 ahead. For 2025: "74" gives 2074
// and "75" gives 1975.
TEST(TypedValueDates, TwoDigitYearsFollowTheCenturyWindow)
{
    qv::TFormatSettings settings = English();
    const int year = currentYear();
    // Modulo 100 keeps only the last two digits that the text carries.
    const int twoDigits = (year + 49) % 100; // 49 years ahead: still inside the window
    EXPECT_EQ(qv::DecodeDateTime(qv::XStrToDate("1/1/" + std::to_string(twoDigits), settings)).Year,
              year + 49);
    const int older = (year - 50) % 100; // exactly the window's first year
    EXPECT_EQ(qv::DecodeDateTime(qv::XStrToDate("1/1/" + std::to_string(older), settings)).Year,
              year - 50);
}

// M and d write without padding, while MM and dd pad to two digits. Dots written in the format
// stay literal.
TEST(TypedValueDates, WriteInTheShortDateFormat)
{
    const qv::TDateTime day = At(2024, 1, 5, 13, 7, 9);
    EXPECT_EQ(qv::XDateToStr(day, English()), "1/5/2024");
    EXPECT_EQ(qv::XDateToStr(day, Hungarian()), "2024.01.05.");
    EXPECT_EQ(qv::XDateToStr(day, German()), "05.01.2024");
    EXPECT_EQ(qv::XDateToStr(day, Compact()), "20240105");
    qv::TFormatSettings dashed = English();
    dashed.DateSeparator = "-";
    // Only "/" in the format is replaced by DateSeparator.
    EXPECT_EQ(qv::XDateToStr(day, dashed), "1-5-2024") << "'/' stands for the separator";
    EXPECT_EQ(qv::FormatDateTime("yy 'd/M' d", day, English()), "24 d/M 5") << "quoted text is literal";
}

// AM and PM are read in any case and before or after the time. 12 AM is hour 0 and 12 PM is noon,
// and 24-hour input also reads with English settings. Hour 13 with PM, hour 0 with AM, hour 25 and
// minute 60 fail. A digit run such as "130509" splits only under the compact format. A time alone
// lands on day 0.
TEST(TypedValueTimes, ReadHoursMinutesSecondsAndAmPm)
{
    struct Case {
        const char *text;
        const qv::TFormatSettings &settings;
        std::optional<qv::TDateTime> expected;
    };
    const Case cases[] = {
        {"1:05:00 PM", English(), At(1899, 12, 30, 13, 5)},
        {"1:05 pm", English(), At(1899, 12, 30, 13, 5)},
        {"PM 1:05", English(), At(1899, 12, 30, 13, 5)},
        {"12:00:00 AM", English(), At(1899, 12, 30, 0, 0)},
        {"12:30 PM", English(), At(1899, 12, 30, 12, 30)},
        {"13:05", English(), At(1899, 12, 30, 13, 5)},
        {"13:05:09.5", English(), At(1899, 12, 30, 13, 5, 9, 500)},
        {"13:05:09", Hungarian(), At(1899, 12, 30, 13, 5, 9)},
        {"1:05 du.", Hungarian(), At(1899, 12, 30, 13, 5)},
        {"7", Hungarian(), At(1899, 12, 30, 7, 0)},
        {"130509", Compact(), At(1899, 12, 30, 13, 5, 9)},
        {"13:05:00 PM", English(), std::nullopt},
        {"0:30 AM", English(), std::nullopt},
        {"25:00", English(), std::nullopt},
        {"12:60", English(), std::nullopt},
        {"130509", Hungarian(), std::nullopt},
        {"noon", English(), std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.expected) {
            EXPECT_EQ(qv::XStrToTime(c.text, c.settings), *c.expected) << c.text;
        } else {
            EXPECT_THROW(qv::XStrToTime(c.text, c.settings), qv::EConvertError) << c.text;
        }
    }
}

// "h" drops the leading zero and hour 0 writes as 12 AM. "zzz" pads milliseconds to three digits,
// and "t" writes only the first letter of the AM text.
TEST(TypedValueTimes, WriteInTheLongTimeFormat)
{
    EXPECT_EQ(qv::XTimeToStr(At(2024, 1, 5, 13, 7, 9), English()), "1:07:09 PM");
    EXPECT_EQ(qv::XTimeToStr(At(2024, 1, 5, 0, 7, 9), English()), "12:07:09 AM");
    EXPECT_EQ(qv::XTimeToStr(At(2024, 1, 5, 13, 7, 9), Hungarian()), "13:07:09");
    EXPECT_EQ(qv::FormatDateTime("HH:mm:ss.zzz t", At(2024, 1, 5, 9, 7, 9, 5), English()),
              "09:07:09.005 A");
}

// A date may be followed by a time, and a time alone gives day 0. Anything left over fails.
TEST(TypedValueDateTimes, DateThenOptionalTimeOrTimeAlone)
{
    EXPECT_EQ(qv::XStrToDateTime("1/31/2024 1:05:00 PM", English()), At(2024, 1, 31, 13, 5));
    EXPECT_EQ(qv::XStrToDateTime("2024.01.31. 13:05:00", Hungarian()), At(2024, 1, 31, 13, 5));
    EXPECT_EQ(qv::XStrToDateTime("31.01.2024", German()), At(2024, 1, 31));
    EXPECT_EQ(qv::XStrToDateTime("13:05", German()), At(1899, 12, 30, 13, 5));
    EXPECT_THROW(qv::XStrToDateTime("31.01.2024 13:05 x", German()), qv::EConvertError);
    EXPECT_EQ(qv::XDateTimeToStr(At(2024, 1, 31, 13, 5), English()), "1/31/2024 1:05:00 PM");
    EXPECT_EQ(qv::XDateTimeToStr(At(2024, 1, 31, 13, 5), Hungarian()), "2024.01.31. 13:05:00");

    qv::TTimeStamp stamp{2024, 1, 31, 13, 5, 0, 0};
    EXPECT_EQ(qv::XTimeStampToStr(stamp, German()), "31.01.2024 13:05:00");
    // An impossible month makes writing a TTimeStamp throw rather than print it.
    stamp.Month = 13;
    EXPECT_THROW(qv::XTimeStampToStr(stamp, German()), qv::EConvertError);
}

// The same two texts can order differently by type: Integer puts "10" after "9", String before it.
// Booleans order true (-1) above false, and "true" equals "-1". BCD tells 0.1 from
// 0.10000000000000001, but Currency equates values that agree to four decimals. Strings and
// Unknown compare ignoring case, even for accented letters. Text that does not parse as the type
// throws.
TEST(TypedValueCompare, ComparesByTheFieldType)
{
    struct Case {
        const char *a;
        const char *b;
        TFieldType type;
        int expected;
    };
    const Case cases[] = {
        {"10", "9", TFieldType::Integer, 1},
        {"10", "9", TFieldType::String, -1},
        {"1,000", "999", TFieldType::Smallint, 1},
        {"5000000000", "4", TFieldType::Largeint, 1},
        {"-1", "0", TFieldType::Boolean, 1},
        {"true", "-1", TFieldType::Boolean, 0},
        {"1.50", "1.5", TFieldType::Float, 0},
        {"0.1", "0.10000000000000001", TFieldType::BCD, -1},
        {"-2", "-10", TFieldType::FMTBcd, 1},
        {"1.00005", "1.0001", TFieldType::Currency, 0},
        {"1/2/2024", "1/10/2024", TFieldType::Date, -1},
        {"1/10/2024", "1/10/24", TFieldType::Date, 0},
        {"1:00 PM", "12:59:59", TFieldType::Time, 1},
        {"1/2/2024 1:00 PM", "1/2/2024 13:00", TFieldType::DateTime, 0},
        {"1/2/2024", "1/2/2024 0:00:01", TFieldType::TimeStamp, -1},
        {"abc", "ABC", TFieldType::String, 0},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", TFieldType::String, 0},
        {"a", "B", TFieldType::Unknown, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv::CompareTypedValues(c.a, c.b, c.type, English()), c.expected)
            << c.a << " vs " << c.b << " as " << static_cast<int>(c.type);
    EXPECT_THROW(qv::CompareTypedValues("x", "1", TFieldType::Integer, English()), qv::EConvertError);
}

// Numeric types and Boolean have fixed widths and String uses the size passed in. Date and Time
// widths are the lengths of sample texts written with the settings, and DateTime adds one for the
// space between them (10 + 1 + 11 = 22).
TEST(TypedValueDisplayWidth, FixedPerTypeOrFromTheLocaleTexts)
{
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Smallint, 30, English()), 6);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Integer, 30, English()), 11);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Word, 30, English()), 5);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Boolean, 30, English()), 2);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::FMTBcd, 30, English()), 20);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::String, 30, English()), 30);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Date, 30, English()), 10);      // 12/31/2000
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Time, 30, English()), 11);      // 11:59:59 PM
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::DateTime, 30, English()), 22);
    EXPECT_EQ(qv::FieldDisplayWidth(TFieldType::Date, 30, Hungarian()), 11);    // 2000.12.31.
}

} // namespace
