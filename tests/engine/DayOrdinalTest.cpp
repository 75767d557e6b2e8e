/*
 * Checks qv::DayOrdinal on every kind of day from 1 to 31: 11, 12 and 13 take th, and other days
 * take st, nd, rd or th by their last digit.
 */
#include "engine/DayOrdinal.h"

#include <gtest/gtest.h>

TEST(DayOrdinal, TeensTakeThEverythingElseItsLastDigit)
{
    const std::pair<int, const char *> cases[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"}, {11, "11th"}, {12, "12th"},
        {13, "13th"}, {14, "14th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"},
    };
    for (const auto &[day, ordinal] : cases)
        EXPECT_EQ(qv::DayOrdinal(day), ordinal) << day;
}
