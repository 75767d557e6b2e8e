/*
 * Tests the TDateTime day number. The whole part counts days from 30 Dec 1899 (day 0) and the
 * fraction is the time of day. The tests also cover decoding that rounds to the millisecond, the
 * null-date sentinel and conversion to and from system_clock time points in local time. Values
 * that no calendar or clock can hold must raise EConvertError.
 */
#include "TypedValueFixtures.h"
#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueDateTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace typedfixtures;

TEST(DayNumbers, CountDaysFromTheLastDaysOf1899)
{
    EXPECT_EQ(At(1899, 12, 30), 0.0);
    // 30 Dec 1899 is day 0 and 31 Dec is day 1, so 1 Jan 1900 is day 2.
    EXPECT_EQ(At(1900, 1, 1), 2.0);
    EXPECT_EQ(At(2024, 1, 31), 45322.0);
    // 18 hours is 18/24 = 0.75 of a day.
    EXPECT_DOUBLE_EQ(At(2024, 1, 31, 18), 45322.75);
    // Before day 0 the time still counts forward from midnight.
    EXPECT_DOUBLE_EQ(At(1899, 12, 29, 6), -1.25);
    const qv::TDateParts parts = qv::DecodeDateTime(-1.25);
    EXPECT_EQ(parts.Day, 29);
    EXPECT_EQ(parts.Hour, 6);

    qv::TDateTime unused = 0;
    // 2023 is no leap year, year 0 is rejected, and hour 24 is out of range.
    EXPECT_FALSE(qv::TryEncodeDate(2023, 2, 29, unused));
    EXPECT_FALSE(qv::TryEncodeDate(0, 1, 1, unused));
    EXPECT_FALSE(qv::TryEncodeTime(24, 0, 0, 0, unused));
}

TEST(DayNumbers, DecodeRoundsToTheMillisecond)
{
    // The gap to midnight is about 0.0009 ms, so rounding to the millisecond carries over into 1
    // Feb at 00:00.
    const qv::TDateTime almostMidnight = At(2024, 1, 31) + 0.99999999999;
    const qv::TDateParts parts = qv::DecodeDateTime(almostMidnight);
    EXPECT_EQ(parts.Day, 1);
    EXPECT_EQ(parts.Month, 2);
    EXPECT_EQ(parts.Hour, 0);
    EXPECT_EQ(qv::DateOf(At(2024, 1, 31, 13, 5)), At(2024, 1, 31));
    EXPECT_DOUBLE_EQ(qv::TimeOf(At(2024, 1, 31, 12)), 0.5);
}

TEST(DayNumbers, TheNullDate)
{
    // Anything within half a millisecond above NullDate still counts as null, two milliseconds
    // above does not, and day 0 is a real date.
    EXPECT_TRUE(qv::IsNullDate(-0.1));
    EXPECT_TRUE(qv::IsNullDate(qv::NullDate + 0.5 / 86400000));
    EXPECT_FALSE(qv::IsNullDate(qv::NullDate + 2.0 / 86400000));
    EXPECT_FALSE(qv::IsNullDate(0));
}

TEST(DayNumbers, FollowTheLocalClock)
{
    // Truncating to milliseconds matches the precision TDateTime keeps, so the round trip can be
    // compared exactly.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    EXPECT_EQ(qv::TimePointFromDateTime(qv::DateTimeFromTimePoint(now)), now);

    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r gives the local calendar fields that DecodeDateTime must agree with.
    localtime_r(&seconds, &local);
    const qv::TDateParts parts = qv::DecodeDateTime(qv::DateTimeFromTimePoint(now));
    EXPECT_EQ(parts.Year, local.tm_year + 1900);
    EXPECT_EQ(parts.Hour, local.tm_hour);
    EXPECT_EQ(parts.Minute, local.tm_min);
}

} // namespace

// Damaged records and stored "INF" once ran the day arithmetic into overflow
// and gave garbage dates; a fixed date in the year 3000 set a garbage file time.
TEST(DayNumbers, ValuesNoCalendarOrClockHoldsAreConversionErrors)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Besides NaN and the infinities, finite values beyond the decodable range throw, even though
    // noon of 31 Dec 9999 and of 1 Jan year 1 still decode.
    for (const double value : {1e300, -1e300, 1e15, -693594.0, 2958466.0, nan, inf, -inf})
        EXPECT_THROW(qv::DecodeDateTime(value), qv::EConvertError) << value;
    EXPECT_THROW(qv::XDateTimeToStr(inf), qv::EConvertError);
    // The clock range is narrower than the calendar: years 3000 and 1600 throw, while a date in
    // 2200 round-trips.
    for (const double value : {At(3000, 1, 1), At(1600, 1, 1)})
        EXPECT_THROW(qv::TimePointFromDateTime(value), qv::EConvertError) << value;
    EXPECT_EQ(qv::DecodeDateTime(At(9999, 12, 31, 12)).Year, 9999);
    EXPECT_EQ(qv::DecodeDateTime(At(1, 1, 1, 12)).Year, 1);
    const qv::TDateTime year2200 = At(2200, 1, 1);
    EXPECT_EQ(qv::DateTimeFromTimePoint(qv::TimePointFromDateTime(year2200)), year2200);
}
