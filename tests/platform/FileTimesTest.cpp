/*
 * Tests packing broken-down local times into 32-bit DOS date words and unpacking them, then
 * reading and setting file timestamps. The helper fields builds a std::tm from calendar numbers.
 * PackDosDate clamps out-of-range years and keeps seconds in two-second steps, UnpackDosDate
 * rejects impossible dates, and SetFileTimes changes only the times it is given.
 */
#include "platform/FileError.h"
#include "platform/FileTimes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace qv;

// std::tm counts years from 1900 and months from 0, so 2024-02-29 becomes tm_year 124 and tm_mon
// 1.
std::tm fields(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(FileTimes, PackedDates)
{
    struct Case {
        std::tm local;
        uint32_t packed;
    } cases[] = {
        {fields(1980, 1, 1, 0, 0, 0), 0x00210000},
        {fields(2024, 2, 29, 13, 45, 31), (44u << 9 | 2 << 5 | 29) << 16 | (13u << 11 | 45 << 5 | 15)}, // odd second rounds down
        {fields(1970, 1, 1, 0, 0, 0), 0x00210000},                                                     // clamped up
        {fields(2150, 6, 1, 0, 0, 0), (127u << 9 | 12 << 5 | 31) << 16 | (23u << 11 | 59 << 5 | 29)},  // clamped down
    };
    // In the second case the date half holds 2024-1980=44, month 2 and day 29, and the time half
    // stores 31 s as 15 two-second units.
    for (const Case &c : cases)
        EXPECT_EQ(static_cast<uint32_t>(PackDosDate(c.local)), c.packed) << c.local.tm_year;

    // 30 seconds is even, so this time survives the round trip unchanged.
    const auto back = UnpackDosDate(PackDosDate(fields(2024, 2, 29, 13, 45, 30)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tm_year, 124);
    EXPECT_EQ(back->tm_mon, 1);
    EXPECT_EQ(back->tm_mday, 29);
    EXPECT_EQ(back->tm_hour, 13);
    EXPECT_EQ(back->tm_min, 45);
    EXPECT_EQ(back->tm_sec, 30);

    // These fields name a day or hour that does not exist: Feb 29 in 2023, Apr 31, and hour 24.
    for (const std::tm &invalid : {fields(2023, 2, 29, 0, 0, 0), fields(2024, 4, 31, 0, 0, 0), fields(2024, 1, 1, 24, 0, 0)}) {
        // The word is built by hand, bypassing PackDosDate, with the year counted from 1980
        // (tm_year-80) and the month from 1.
        const uint32_t raw = uint32_t(invalid.tm_year - 80) << 25 | uint32_t(invalid.tm_mon + 1) << 21 |
                             uint32_t(invalid.tm_mday) << 16 | uint32_t(invalid.tm_hour) << 11;
        EXPECT_FALSE(UnpackDosDate(static_cast<int32_t>(raw))) << raw;
    }
    EXPECT_FALSE(UnpackDosDate(0)) << "month 0";
}

TEST(FileTimes, SetOnlyWhatIsGiven)
{
    qvtest::TempDir dir;
    const std::string file = dir / "a.txt";
    qvtest::writeFile(file, "x");
    const FileTimes before = GetFileTimes(file);

    // Only the modification time is given, with nanoseconds, so the access time must keep its old
    // seconds.
    SetFileTimes(file, timespec{1000000000, 500}, std::nullopt);
    FileTimes after = GetFileTimes(file);
    EXPECT_EQ(after.Modified.tv_sec, 1000000000);
    EXPECT_EQ(after.Modified.tv_nsec, 500);
    EXPECT_EQ(after.Accessed.tv_sec, before.Accessed.tv_sec);

    SetFileTimes(file, std::nullopt, timespec{1200000000, 0});
    after = GetFileTimes(file);
    EXPECT_EQ(after.Modified.tv_sec, 1000000000);
    EXPECT_EQ(after.Accessed.tv_sec, 1200000000);
    // Creation time is optional, and it is checked only when the file system reports one.
    if (after.Created) {
        EXPECT_EQ(after.Created->tv_sec, before.Created->tv_sec) << "creation time is read, never set";
    }

    // A missing file must raise a FileError carrying ENOENT, and reaching FAIL means nothing was
    // thrown.
    try {
        SetFileTimes(dir / "missing", timespec{0, 0}, std::nullopt);
        FAIL();
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ENOENT);
    }
}

} // namespace
