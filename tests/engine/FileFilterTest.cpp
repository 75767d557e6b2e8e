/*
 * Checks file filtering against filter values held as Name=Value lines. FileMatchesFilter and
 * TPreparedFileFilter are run over name masks and regular expressions, size bounds with units,
 * attribute wishes and fixed or relative date bounds. SizeInBytes, RelativeDateTime,
 * AttributesToText, HasAttribute and CopyFilterValues are checked alongside. Helpers build the
 * lines for one kind of test, and expectCases runs tables of FilterCase rows. File dates are
 * packed from local time, so date results depend on the time zone, and relative ones on the real
 * clock.
 */
#include "engine/FileFilter.h"

#include "framework/values/TypedValueError.h"
#include "platform/FileAttributes.h"
#include "platform/FileTimes.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace qv;

// 15 March 2024 as a day number.
constexpr const char *Day = "45366";

// Packs a local time on a day of March 2024 into the DOS form the filter reads as a file date;
// tm_mon counts from 0, so 2 is March, and tm_year counts from 1900.
std::int32_t packed(int hour, int minute, int second, int day = 15)
{
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    return PackDosDate(local);
}

// The packed time of now moved by seconds.
std::int32_t packedFromNow(long seconds)
{
    // Reads the real clock, so the relative-date rows keep at least an hour between a file and its
    // bound.
    return DosDateFromTime(std::time(nullptr) + seconds);
}

constexpr long Hour = 60 * 60;
constexpr long OneDay = 24 * Hour;

// The defaults describe a 100-byte archive file report.txt in /in/, dated noon on Day, with all
// three kinds of test allowed and a match expected. A row states only what it changes.
struct FilterCase {
    const char *what;
    TStringList filter;
    std::string folder = "/in/";
    std::string name = "report.txt";
    std::int64_t size = 100;
    std::int32_t date = packed(12, 0, 0);
    int attr = faArchive;
    bool matchFolderAndFile = true, useAttributes = true, useDate = true;
    bool expected = true;
};

void expectCases(const std::vector<FilterCase> &cases, const std::string &prefix = "")
{
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileMatchesFilter(c.filter, c.folder, c.name, c.size, c.date, c.attr, c.matchFolderAndFile,
                                    c.useAttributes, c.useDate, prefix),
                  c.expected);
    }
}

TStringList nameFilter(const std::string &mask, bool isRegex = false, bool caseSensitive = false)
{
    // A flag left off adds an empty line instead of a 0 value.
    return {"FilterFilenameEnabled=1", "FilterFilename=" + mask, isRegex ? "FilterFilenameRegex=1" : "",
            caseSensitive ? "FilterFilenameCaseSensitive=1" : ""};
}

TEST(FileMatchesFilter, Name)
{
    // A mask without a slash must fit the whole file name in any folder. A mask with a slash must
    // fit the whole folder-and-name path from its start, with * crossing slashes; a colon makes no
    // folder part. A regular expression is searched anywhere in that path. An empty mask matches
    // nothing, an empty regular expression matches everything, and an invalid one gives false
    // rather than an error.
    expectCases({
        {.what = "no name test", .filter = {"FilterFilename=*.doc"}},
        {.what = "name test off", .filter = {"FilterFilenameEnabled=0", "FilterFilename=*.doc"}},
        {.what = "empty mask, folder matching", .filter = nameFilter(""), .expected = false},
        {.what = "empty mask, name alone", .filter = nameFilter(""), .matchFolderAndFile = false, .expected = false},
        {.what = "empty regular expression", .filter = nameFilter("", true)},
        {.what = "extension in a deeper folder", .filter = nameFilter("*.txt"), .folder = "/in/sub/"},
        {.what = "other extension", .filter = nameFilter("*.doc"), .expected = false},
        {.what = "letter case ignored", .filter = nameFilter("*.TXT")},
        {.what = "letter case counts", .filter = nameFilter("*.txt", false, true), .name = "REPORT.TXT", .expected = false},
        {.what = "plain name in any folder", .filter = nameFilter("report.txt"), .folder = "/a/b/c/"},
        {.what = "the whole name must fit", .filter = nameFilter("port.txt"), .expected = false},
        {.what = "a line break after the extension", .filter = nameFilter("*.txt"), .name = "report.txt\n",
         .expected = false},
        {.what = "mask with a folder fits the path", .filter = nameFilter("/in/*.txt"), .folder = "/in/sub/"},
        {.what = "mask with another folder", .filter = nameFilter("/out/*.txt"), .expected = false},
        {.what = "mask with a folder gets no prefix", .filter = nameFilter("in/*.txt"), .expected = false},
        {.what = "a colon is no folder part", .filter = nameFilter("c:*.txt"), .folder = "/mnt/", .name = "c:report.txt"},
        {.what = "name alone: a folder mask fails", .filter = nameFilter("/in/*.txt"), .matchFolderAndFile = false,
         .expected = false},
        {.what = "name alone", .filter = nameFilter("*.txt"), .matchFolderAndFile = false},
        {.what = "regex on the extension", .filter = nameFilter("\\.txt$", true)},
        {.what = "regex anywhere in the path", .filter = nameFilter("in/rep", true)},
        {.what = "regex on the name alone", .filter = nameFilter("in/rep", true), .matchFolderAndFile = false, .expected = false},
        {.what = "regex gets no prefix", .filter = nameFilter("^report", true), .expected = false},
        {.what = "regex case", .filter = nameFilter("REPORT", true, true), .expected = false},
        {.what = "invalid regex", .filter = nameFilter("(", true), .expected = false},
    });
}

TStringList sizeFilter(const std::string &from, const std::string &fromUnit, const std::string &to,
                       const std::string &toUnit)
{
    TStringList filter;
    // Only the bounds given are enabled; the from lines are assigned first and the to lines
    // appended, so either bound may be missing.
    if (!from.empty())
        filter = {"FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=" + from, "FilterFileSizeFromUnit=" + fromUnit};
    if (!to.empty())
        filter.AddStrings({"FilterFileSizeToEnabled=1", "FilterFileSizeTo=" + to, "FilterFileSizeToUnit=" + toUnit});
    return filter;
}

TEST(FileMatchesFilter, Size)
{
    // Unit 3 is GB, so these sizes go beyond 32 bits. Both bounds are inclusive, as the rows at
    // exactly 2 GB and one byte more show. 2048 of unit 2 is 2 GB. A bound that is not enabled is
    // not converted, so its text need not be a number.
    constexpr std::int64_t GB = 1024LL * 1024 * 1024;
    expectCases({
        {.what = "from 1 KB, 1024 bytes", .filter = sizeFilter("1", "1", "", ""), .size = 1024},
        {.what = "from 1 KB, 1023 bytes", .filter = sizeFilter("1", "1", "", ""), .size = 1023, .expected = false},
        {.what = "to 0 B, empty file", .filter = sizeFilter("", "", "0", "0"), .size = 0},
        {.what = "to 0 B, one byte", .filter = sizeFilter("", "", "0", "0"), .size = 1, .expected = false},
        {.what = "to 2 GB, exactly 2 GB", .filter = sizeFilter("", "", "2", "3"), .size = 2 * GB},
        {.what = "to 2 GB, one byte more", .filter = sizeFilter("", "", "2", "3"), .size = 2 * GB + 1, .expected = false},
        {.what = "to 2 GB, 3 GB", .filter = sizeFilter("", "", "2", "3"), .size = 3 * GB, .expected = false},
        {.what = "from 2 GB, 3 GB", .filter = sizeFilter("2", "3", "", ""), .size = 3 * GB},
        {.what = "between, 3 GB", .filter = sizeFilter("2048", "2", "4", "3"), .size = 3 * GB},
        {.what = "bound with a thousands separator", .filter = sizeFilter("1,024", "0", "", ""), .size = 1024},
        {.what = "bounds off are not read", .filter = {"FilterFileSizeFrom=ten", "FilterFileSizeToEnabled=0"}},
    });
}

TStringList attributeFilter(std::initializer_list<std::string> values)
{
    // The Enabled line comes first; with no values given, each attribute reads as missing.
    TStringList filter{"FilterFileAttributesEnabled=1"};
    for (const std::string &value : values)
        filter.Add(value);
    return filter;
}

TEST(FileMatchesFilter, Attributes)
{
    // -1 leaves each attribute free; the two copies change one wish each, hidden to 0 (must be
    // clear) and read-only to 1 (must be set).
    const TStringList either = attributeFilter({"FilterFileAttributeArchive=-1", "FilterFileAttributeSystem=-1",
                                                "FilterFileAttributeHidden=-1", "FilterFileAttributeReadonly=-1"});
    TStringList notHidden = either;
    notHidden.SetValue("FilterFileAttributeHidden", "0");
    TStringList readOnly = either;
    readOnly.SetValue("FilterFileAttributeReadonly", "1");
    // A missing value or other text such as yes asks for a clear bit, so attributeFilter({})
    // passes only a file with none of the four bits. With useAttributes false, even an enabled
    // attribute test is skipped.
    expectCases({
        {.what = "all either, every bit", .filter = either, .attr = faArchive | faSysFile | faHidden | faReadOnly},
        {.what = "all either, none", .filter = either, .attr = 0},
        {.what = "hidden must be clear, hidden file", .filter = notHidden, .attr = faArchive | faHidden, .expected = false},
        {.what = "hidden must be clear, plain file", .filter = notHidden, .attr = faArchive},
        {.what = "read-only must be set, writable file", .filter = readOnly, .attr = faArchive, .expected = false},
        {.what = "read-only must be set, read-only file", .filter = readOnly, .attr = faReadOnly},
        {.what = "missing values ask for clear bits", .filter = attributeFilter({}), .attr = faArchive, .expected = false},
        {.what = "missing values, no bits", .filter = attributeFilter({}), .attr = 0},
        {.what = "other text asks for a clear bit", .filter = attributeFilter({"FilterFileAttributeArchive=yes"}), .attr = faArchive,
         .expected = false},
        {.what = "attribute test off", .filter = {"FilterFileAttributesEnabled=0"}, .attr = faHidden},
        {.what = "attributes not used", .filter = attributeFilter({}), .attr = faHidden, .useAttributes = false},
    });
}

// Fixed bounds are type 1. The lower bound keeps its day under ...Date and the upper bound under
// ...Day. Times are fractions of a day, so 0.5 is noon.
TStringList fixedDates(const std::string &fromDate, const std::string &fromTime, const std::string &toDay,
                       const std::string &toTime)
{
    TStringList filter;
    // A bound is written when either its day or its time is given, so a day alone or a time alone
    // can be tested.
    if (!fromDate.empty() || !fromTime.empty())
        filter.AddStrings({"FilterFileDateFromEnabled=1", "FilterFileDateFromType=1",
                           "FilterFileDateFromDate=" + fromDate, "FilterFileDateFromTime=" + fromTime});
    if (!toDay.empty() || !toTime.empty())
        filter.AddStrings({"FilterFileDateToEnabled=1", "FilterFileDateToType=1", "FilterFileDateToDay=" + toDay,
                           "FilterFileDateToTime=" + toTime});
    return filter;
}

TEST(FileMatchesFilter, FixedDates)
{
    const std::string noon = "0.5";
    // Tests how each bound treats a part second: the lower bound drops it, so noon still passes,
    // and the upper bound reaches to the end of that second.
    const std::string noonAndHalfASecond = "0.500005787037037"; // 12:00:00.500
    // A lower bound with an empty time starts at midnight, and one with neither day nor time lets
    // the file through. 0.500011574074074 is 0.5 plus 1/86400, which is 12:00:01; a file stamped
    // at 12:00:01 is stored as 12:00:00 and so fails that bound. A file date of 0 matches only
    // when no date test runs.
    expectCases({
        {.what = "lower bound with neither date nor time", .filter = {"FilterFileDateFromEnabled=1", "FilterFileDateFromType=1"}},
        {.what = "at the lower bound", .filter = fixedDates(Day, noon, "", "")},
        {.what = "two seconds before the lower bound", .filter = fixedDates(Day, noon, "", ""), .date = packed(11, 59, 58),
         .expected = false},
        {.what = "the lower bound drops its milliseconds", .filter = fixedDates(Day, noonAndHalfASecond, "", "")},
        {.what = "lower bound of a day alone is its midnight", .filter = fixedDates(Day, "", "", ""), .date = packed(0, 0, 0)},
        {.what = "the day before", .filter = fixedDates(Day, "", "", ""), .date = packed(23, 59, 58, 14), .expected = false},
        {.what = "at the upper bound's second", .filter = fixedDates("", "", Day, noon)},
        {.what = "the upper bound takes its whole second", .filter = fixedDates("", "", Day, noonAndHalfASecond)},
        {.what = "after the upper bound", .filter = fixedDates("", "", Day, noon), .date = packed(12, 0, 2), .expected = false},
        {.what = "upper bound at the default end of day", .filter = fixedDates("", "", Day, "0.999999270832631"),
         .date = packed(23, 59, 58)},
        {.what = "the next day", .filter = fixedDates("", "", Day, "0.999999270832631"), .date = packed(0, 0, 0, 16),
         .expected = false},
        // a file time has two-second steps: 12:00:01 is stored as 12:00:00
        {.what = "an odd second rounds down", .filter = fixedDates(Day, "0.500011574074074", "", ""), .date = packed(12, 0, 1),
         .expected = false},
        {.what = "between both bounds", .filter = fixedDates(Day, "0.25", Day, "0.75")},
        {.what = "dates not used", .filter = fixedDates(Day, "0.75", "", ""), .useDate = false},
        {.what = "no date on a file that has none", .filter = {}, .date = 0},
        {.what = "a date test on a file that has none", .filter = fixedDates(Day, "", "", ""), .date = 0, .expected = false},
    });
}

TStringList relativeDates(const std::string &fromDirection, const std::string &fromDays,
                          const std::string &fromHours, const std::string &toDirection,
                          const std::string &toDays, const std::string &toHours)
{
    // A bound is enabled only when it has days or hours; its direction line is written either way.
    return {"FilterFileDateFromEnabled=" + std::string(fromDays.empty() && fromHours.empty() ? "0" : "1"),
            "FilterFileDateFromType=2",
            "FilterFileDateFromDirection=" + fromDirection,
            "FilterFileDateFromDays=" + fromDays,
            "FilterFileDateFromHours=" + fromHours,
            "FilterFileDateToEnabled=" + std::string(toDays.empty() && toHours.empty() ? "0" : "1"),
            "FilterFileDateToType=2",
            "FilterFileDateToDirection=" + toDirection,
            "FilterFileDateToDays=" + toDays,
            "FilterFileDateToHours=" + toHours};
}

TEST(FileMatchesFilter, RelativeDates)
{
    // Direction -1 counts back from now and 1 forward, and days and hours add up: 1 day and 12
    // hours is 36 hours, so 35 hours ago is inside. An empty direction ignores the amount and puts
    // the bound at now. A relative upper bound into the past keeps only files older than it.
    expectCases({
        {.what = "within the last 7 days", .filter = relativeDates("-1", "7", "", "", "", ""), .date = packedFromNow(-6 * OneDay)},
        {.what = "older than the last 7 days", .filter = relativeDates("-1", "7", "", "", "", ""), .date = packedFromNow(-8 * OneDay),
         .expected = false},
        {.what = "upper bound: older than 7 days", .filter = relativeDates("", "", "", "-1", "7", ""),
         .date = packedFromNow(-8 * OneDay)},
        {.what = "upper bound: newer than 7 days", .filter = relativeDates("", "", "", "-1", "7", ""),
         .date = packedFromNow(-6 * OneDay), .expected = false},
        {.what = "within the last 2 hours", .filter = relativeDates("-1", "0", "2", "", "", ""), .date = packedFromNow(-Hour)},
        {.what = "3 hours ago", .filter = relativeDates("-1", "0", "2", "", "", ""), .date = packedFromNow(-3 * Hour),
         .expected = false},
        {.what = "days and hours add up", .filter = relativeDates("-1", "1", "12", "", "", ""), .date = packedFromNow(-35 * Hour)},
        {.what = "up to the next day", .filter = relativeDates("", "", "", "1", "1", ""), .date = packedFromNow(Hour)},
        {.what = "no direction: the bound is now", .filter = relativeDates("", "7", "", "", "", ""), .date = packedFromNow(-Hour),
         .expected = false},
    });
}

// Bounds relative to now across the changes of the clocks, in named zones:
// now moved by exact hours against the file's modification time, whatever
// the local clock read at either moment.
TEST(PreparedFileFilter, RelativeBoundsCountRealTimeAcrossClockChanges)
{
    using namespace std::chrono;
    // Each row sets a zone, a fixed now in UTC and a file that many real minutes older; a negative
    // age puts the file in the future.
    struct Case {
        const char *what;
        const char *zone;
        sys_seconds now;       // UTC
        minutes age;           // of the file
        TStringList filter;
        bool expected;
    };
    const TStringList lastTwoHours = relativeDates("-1", "0", "2", "", "", "");
    const TStringList lastHour = relativeDates("-1", "0", "1", "", "", "");
    const TStringList lastDay = relativeDates("-1", "1", "", "", "", "");
    // Days 0 with no direction puts the upper bound at now, passing any file not dated in the
    // future.
    const TStringList toNow = relativeDates("", "", "", "", "0", "");
    // 03:30 summer time, just after the clocks went forward at 02:00.
    const sys_seconds budapestSpring = sys_days{2024y / March / 31} + 1h + 30min;
    // 02:30 winter time, the second time the clocks show it.
    const sys_seconds budapestAutumn = sys_days{2024y / October / 27} + 1h + 30min;
    // 01:30 winter time, the second time.
    const sys_seconds newYorkAutumn = sys_days{2024y / November / 3} + 6h + 30min;
    // 01:45 winter time (half an hour back at 02:00), the second time.
    const sys_seconds lordHoweAutumn = sys_days{2024y / April / 6} + 15h + 15min;
    // Worked case: the Budapest autumn now is 01:30 UTC, 02:30 winter time. A file 150 minutes
    // older dates from 23:00 UTC, 01:00 summer time, only 90 minutes earlier by the local clock,
    // yet it must fail the two-hour bound. In spring the clock gap is 150 minutes for 90 real
    // ones, and the file must pass.
    const Case cases[] = {
        {"spring: 90 minutes are within 2 hours", "Europe/Budapest", budapestSpring, 90min, lastTwoHours, true},
        {"spring: 150 minutes are not", "Europe/Budapest", budapestSpring, 150min, lastTwoHours, false},
        {"autumn: 150 minutes are not within 2 hours", "Europe/Budapest", budapestAutumn, 150min, lastTwoHours,
         false},
        {"autumn: 110 minutes are", "Europe/Budapest", budapestAutumn, 110min, lastTwoHours, true},
        {"autumn: 45 minutes ago is no future", "Europe/Budapest", budapestAutumn, 45min, toNow, true},
        {"a file from the future is", "Europe/Budapest", budapestAutumn, -5min, toNow, false},
        {"a day is 24 hours across the change", "Europe/Budapest", budapestSpring + 9h, 23h + 30min, lastDay, true},
        {"a day is 24 hours, not 25", "Europe/Budapest", budapestAutumn + 9h, 24h + 30min, lastDay, false},
        {"New York: 150 minutes are not within 2 hours", "America/New_York", newYorkAutumn, 150min, lastTwoHours,
         false},
        {"New York: 45 minutes ago is no future", "America/New_York", newYorkAutumn, 45min, toNow, true},
        {"Lord Howe: 70 minutes are not within the hour", "Australia/Lord_Howe", lordHoweAutumn, 70min, lastHour,
         false},
        {"Lord Howe: 20 minutes ago is no future", "Australia/Lord_Howe", lordHoweAutumn, 20min, toNow, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::ScopedTimeZone zone(c.zone);
        TPreparedFileFilter filter(c.filter, false, false, true);
        // Clock replaces the real clock with the row's fixed now; it captures c by reference,
        // which lives through this pass of the loop.
        filter.Clock = [&] { return system_clock::time_point(c.now); };
        const std::time_t modified = system_clock::to_time_t(c.now - c.age);
        // The file time is given twice: packed from local time, and as a timespec of seconds since
        // the epoch, which stays unambiguous in the repeated autumn hour.
        EXPECT_EQ(filter.Matches("/in/", "a.txt", 1, DosDateFromTime(modified), 0, timespec{modified, 0}), c.expected);
    }
}

// A filter prepared once tests file after file; a bound that does not convert
// stops only the test of a file that gets as far as that bound.
TEST(PreparedFileFilter, ServesManyFilesAndThrowsOnlyWhereABrokenBoundIsReached)
{
    // The name test comes before the size test here. A file whose name fails gets false without
    // reaching the broken size bound, while a .txt file reaches it and throws. The same const
    // filter serves the next file after the throw. /in/txt/b.doc fails because the path must end
    // in .txt, not merely contain it.
    TStringList values = nameFilter("*.txt");
    values.AddStrings(sizeFilter("ten", "0", "", ""));
    const TPreparedFileFilter filter(values, true, true, true);
    EXPECT_FALSE(filter.Matches("/in/", "a.doc", 1, packed(1, 0, 0), 0));
    EXPECT_THROW(filter.Matches("/in/", "a.txt", 1, packed(1, 0, 0), 0), EConvertError);
    EXPECT_FALSE(filter.Matches("/in/txt/", "b.doc", 1, packed(1, 0, 0), 0));

    // With the first flag false, a* is matched against the name alone, so the folder /a/ neither
    // helps b nor hurts a.
    const TPreparedFileFilter names(nameFilter("a*"), false, false, false);
    EXPECT_TRUE(names.Matches("/in/", "ab", 1, 0, 0));
    EXPECT_FALSE(names.Matches("/a/", "b", 1, 0, 0));
    EXPECT_TRUE(names.Matches("/b/", "a", 1, 0, 0));
}

TEST(FileMatchesFilter, PrefixedValuesOnly)
{
    const TStringList filter{"FilterFilenameEnabled=1", "FilterFilename=*.doc", "ZIP_FilterFilenameEnabled=1",
                             "ZIP_FilterFilename=*.txt"};
    // With the ZIP_ prefix only the ZIP_ values count, so *.txt applies; without it the plain
    // *.doc filter rejects the file.
    EXPECT_TRUE(FileMatchesFilter(filter, "docs/", "a.txt", 1, packed(1, 0, 0), faArchive, true, true, true, "ZIP_"));
    EXPECT_FALSE(FileMatchesFilter(filter, "docs/", "a.txt", 1, packed(1, 0, 0), faArchive, true, true, true));
}

TEST(FileFilter, SizeInBytes)
{
    // Units 0 to 3 multiply by 1, 1024, 1024² and 1024³, and unit -1 gives 0. A product beyond 64
    // bits saturates: 2^40 times 2^30 is 2^70, so it gives INT64_MAX, or INT64_MIN for the
    // negative size.
    EXPECT_EQ(SizeInBytes(7, 0), 7);
    EXPECT_EQ(SizeInBytes(7, 1), 7 * 1024);
    EXPECT_EQ(SizeInBytes(3, 2), 3 * 1048576);
    EXPECT_EQ(SizeInBytes(3, 3), 3LL * 1073741824);
    EXPECT_EQ(SizeInBytes(-2, 1), -2048);
    EXPECT_EQ(SizeInBytes(5, -1), 0);
    EXPECT_EQ(SizeInBytes(1LL << 40, 3), INT64_MAX);
    EXPECT_EQ(SizeInBytes(-(1LL << 40), 3), INT64_MIN);
}

TEST(FileFilter, RelativeDateTime)
{
    const TDateTime base = 45366.5;
    // The arguments are direction, days, base and hours. An empty direction returns base whatever
    // the amounts, -1 subtracts and 1 adds. Hours count as 1/24 of a day, so 6 hours is 0.25, and
    // 1 day and 12 hours is 1.5. Days that are no number raise EConvertError.
    EXPECT_DOUBLE_EQ(RelativeDateTime("", "7", base, "5"), base);
    EXPECT_DOUBLE_EQ(RelativeDateTime("-1", "7", base, ""), base - 7);
    EXPECT_DOUBLE_EQ(RelativeDateTime("1", "", base, "6"), base + 0.25);
    EXPECT_DOUBLE_EQ(RelativeDateTime("-1", "1", base, "12"), base - 1.5);
    EXPECT_THROW(RelativeDateTime("-1", "seven", base, ""), EConvertError);
}

TEST(FileFilter, AttributesToText)
{
    // One letter per bit in the order Archive, System, Hidden, Readonly, with a dash for a clear
    // bit; the directory bit is none of the four. HasAttribute is true only when every bit of its
    // mask is set.
    EXPECT_EQ(AttributesToText(faArchive | faReadOnly), "A--R");
    EXPECT_EQ(AttributesToText(faArchive | faSysFile | faHidden | faReadOnly), "ASHR");
    EXPECT_EQ(AttributesToText(faDirectory), "----");
    EXPECT_TRUE(HasAttribute(faArchive | faHidden, faHidden));
    EXPECT_FALSE(HasAttribute(faArchive, faArchive | faHidden));
}

TEST(FileFilter, CopyFilterValues)
{
    const TStringList source{"FilterFilenameEnabled=1", "FilterFilename=", "FilterFileSizeFrom=5", "Type=3"};
    TStringList target{"Path=/out", "FilterFilename=*.txt", "FilterFileSizeTo=9", "FilterFileSizeTo=10",
                       "FilterFileSizeFrom=1", "ZIP_FilterFilename=*.zip"};
    // The source's FilterFileSizeFrom replaces the target's value in place, and a filter name new
    // to the target is added at the end. Type is no filter value, so it is not copied.
    CopyFilterValues(source, target);
    // an empty value and a missing one both remove the line; only the first
    // line of a name goes, and values of other names stay
    EXPECT_EQ(target, (TStringList{"Path=/out", "FilterFileSizeTo=10", "FilterFileSizeFrom=5",
                                   "ZIP_FilterFilename=*.zip", "FilterFilenameEnabled=1"}));

    TStringList entries{"ZIP_FilterFilename=*.zip"};
    // With a prefix, only prefixed names count: the source's plain FilterFilename is not copied,
    // and the target's ZIP_FilterFilename goes because the source lacks it.
    CopyFilterValues({"ZIP_FilterFilenameRegex=1", "FilterFilename=*.txt"}, entries, "ZIP_");
    EXPECT_EQ(entries, TStringList{"ZIP_FilterFilenameRegex=1"});
}

// A filter value that is no number is a broken item, not a file that fails
// the filter: it stops the test with the conversion error.
TEST(FileMatchesFilter, ValuesThatAreNoNumbersStopTheTest)
{
    // badText is the quoted value that must appear in the error message; a missing size bound
    // reads as empty text, so its message shows ''.
    const struct {
        const char *what;
        TStringList filter;
        const char *badText;
    } cases[] = {
        {"size bound", sizeFilter("ten", "0", "", ""), "'ten'"},
        {"size bound left empty", {"FilterFileSizeToEnabled=1", "FilterFileSizeToUnit=1"}, "''"},
        {"size unit", sizeFilter("1", "KB", "", ""), "'KB'"},
        {"size bound and unit", sizeFilter("ten", "KB", "", ""), "'ten'"}, // the value is read first
        {"fixed date", fixedDates("15.3.2024", "", "", ""), "'15.3.2024'"},
        {"relative direction", relativeDates("back", "7", "", "", "", ""), "'back'"},
    };
    for (const auto &c : cases) {
        try {
            // The file is 10 bytes, dated now and without attributes; every row must throw, so
            // returning any result counts as a failure.
            FileMatchesFilter(c.filter, "/in/", "a.txt", 10, packedFromNow(0), 0, true, true, true);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EConvertError &e) {
            EXPECT_NE(std::string(e.what()).find(c.badText), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
