/*
 * Tests the date action: TDateActionThread runs as a job item over a TFileList, or as a test run
 * that scans a folder, and sets file times. It can set modification and access times to a fixed
 * local date, to a time counted back from now, or to the existing times shifted by whole seconds,
 * and it logs one line per file. The fixture pins the time zone to Europe/Budapest, so every
 * expected UTC second in these tests assumes that zone's offsets and its daylight-saving change.
 * The settings tests check that values the chosen date type uses must convert when the item loads,
 * and which defaults a new item gets.
 */
#include "items/actions/DateAction.h"

#include "ItemTestSupport.h"
#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueError.h"
#include "platform/FileAttributes.h"
#include "platform/FileTimes.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using LevelLines = std::vector<std::pair<int, std::string>>;

using DateRun = JobItemRun<TDateActionThread>;

// Appended to the success line when creation was ticked along with another time, because the
// creation date cannot be set here.
const std::string CreationNote = " (creation date not set: not supported)";

// The stored day number of a local date and time of day.
std::string dayNumber(int year, int month, int day, int hour = 0)
{
    // The date and the time of day are encoded apart and summed, so hour 12 adds 0.5 to the day
    // number; that is why a time of "" with hour 12 matches a time of "0.5" at midnight.
    TDateTime date = 0, time = 0;
    TryEncodeDate(year, month, day, date);
    TryEncodeTime(hour, 0, 0, 0, time);
    return FloatToStrDot(CombineDateTime(date, time));
}

// Members are built in declaration order, so the time zone is in force from construction until the
// fixture is destroyed, for every test that uses it.
class DateActionTest : public ::testing::Test {
protected:
    // A listed file with the given modification and access times (UTC seconds).
    std::string listedFile(const std::string &name, time_t modified, time_t accessed)
    {
        const std::string path = dir / name;
        qvtest::writeFile(path, "x");
        // Different nanoseconds on the two times let the tests see whether a change keeps the
        // sub-second part (a shift keeps 250) or drops it (a fixed date gives 0).
        SetFileTimes(path, timespec{modified, 250}, timespec{accessed, 750});
        list.Add(dir.path().string() + "/", name, "");
        return path;
    }

    qvtest::TempDir dir;
    TFileList list;
    qvtest::ScopedTimeZone budapest{"Europe/Budapest"};
};

// Each date takes the daylight-saving offset it has itself, not today's.
TEST_F(DateActionTest, AFixedDateIsLocalTimeOnThatDate)
{
    struct Case {
        std::string date, time;
        time_t utc;
    };
    // The same local noon maps to 10:00 UTC on the summer date (UTC+2) and to 11:00 UTC on the
    // winter date (UTC+1).
    const Case cases[] = {
        {dayNumber(2026, 7, 15), "0.5", 1784109600},   // 2026-07-15 10:00 UTC, summer time
        {dayNumber(2026, 1, 15), "0.5", 1768474800},   // 2026-01-15 11:00 UTC, winter time
        {dayNumber(2026, 7, 15, 12), "", 1784109600},  // the time of day in the date value
        // Date-time text as the user's settings write it.
        {XDateTimeToStr(StrDotToFloat(dayNumber(2026, 7, 15, 12))), "", 1784109600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date + " " + c.time);
        TFileList files;
        const std::string path = dir / "a.txt";
        qvtest::writeFile(path, "x");
        files.Add(dir.path().string() + "/", "a.txt", "");
        DateRun run(files, {"Type=5", "DateType=1", "DateDate=" + c.date, "DateTime=" + c.time});
        run.worker.Execute();
        // The double space after "of" is part of the line the action logs.
        EXPECT_EQ(run.view.lines, (LevelLines{{1, "Changed date of  " + path}}));
        const FileTimes times = GetFileTimes(path);
        EXPECT_EQ(times.Modified.tv_sec, c.utc);
        // A fixed date sets whole seconds, so any sub-second part of the old time is gone.
        EXPECT_EQ(times.Modified.tv_nsec, 0);
        EXPECT_EQ(times.Accessed.tv_sec, c.utc);
    }
}

// Summer time begins in Budapest at 02:00 on 2026-03-29: from noon that day
// back to noon the day before is only 23 hours.
TEST_F(DateActionTest, AShiftMovesEachTimeByExactSeconds)
{
    const time_t afterChange = 1774778400; // 2026-03-29 12:00 local (10:00 UTC)
    const std::string path = listedFile("a.txt", afterChange, afterChange + 3600);
    // Going back 86400 seconds from 10:00 UTC lands at 10:00 UTC the day before, which is 11:00
    // local in winter time, not noon. DateDays=x goes unread by a shift, so it does not stop the
    // item.
    DateRun run(list, {"Type=5", "DateType=3", "DateShiftDays=1", "DateShiftDirection=-1", "DateDays=x"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), Lines{"Changed date of  " + path});
    const FileTimes times = GetFileTimes(path);
    EXPECT_EQ(times.Modified.tv_sec, afterChange - 86400);
    EXPECT_EQ(times.Modified.tv_nsec, 250) << "to the nanosecond";
    EXPECT_EQ(times.Accessed.tv_sec, afterChange + 3600 - 86400);

    // This starts from the already shifted time: afterChange - 86400 + 86400 + 7200 gives
    // afterChange + 7200.
    DateRun forward(list, {"Type=5", "DateType=3", "DateShiftDays=1", "DateShiftHours=2", "DateShiftDirection=1"});
    forward.worker.Execute();
    EXPECT_EQ(GetFileTimes(path).Modified.tv_sec, afterChange + 7200);
}

TEST_F(DateActionTest, ARelativeDateCountsFromNow)
{
    const std::string path = listedFile("a.txt", 1000000000, 1000000000);
    // The clock the action reads: time() follows a coarser one, which may not
    // have reached the second the action saw.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // Reading the clock before and after the run brackets the moment the action used, so the
    // access time must fall within [before, after] minus 2 * 86400 + 3 * 3600 = 183600 seconds.
    const time_t before = now();
    DateRun run(list, {"Type=5", "DateType=2", "DateDays=2", "DateHours=3", "DateModification=0"});
    run.worker.Execute();
    const time_t after = now();
    const FileTimes times = GetFileTimes(path);
    EXPECT_EQ(times.Modified.tv_sec, 1000000000) << "not ticked";
    EXPECT_GE(times.Accessed.tv_sec, before - 2 * 86400 - 3 * 3600);
    EXPECT_LE(times.Accessed.tv_sec, after - 2 * 86400 - 3 * 3600);
}

TEST_F(DateActionTest, OnlyTheTickedTimesChange)
{
    const time_t old = 1000000000;
    const std::string fixed = dayNumber(2020, 1, 1);
    // Local midnight in winter time is 23:00 UTC on the day before.
    const time_t fixedUtc = 1577833200; // 2020-01-01 00:00 local
    struct Case {
        TStringList flags;
        time_t modified, accessed;
        LevelLines lines; // with %s for the path
    };
    // A flag that is not listed takes its default, so modification and access are on unless a case
    // turns them off.
    const Case cases[] = {
        {{"DateCreation=0", "DateAccess=0"}, fixedUtc, old, {{1, "Changed date of  %s"}}},
        {{"DateCreation=0", "DateModification=0"}, old, fixedUtc, {{1, "Changed date of  %s"}}},
        {{"DateCreation=1", "DateAccess=0"}, fixedUtc, old, {{1, "Changed date of  %s" + CreationNote}}},
        {{"DateAccess=0"}, fixedUtc, old, {{1, "Changed date of  %s"}}},
        // Creation alone cannot be done here, and is never claimed.
        {{"DateCreation=1", "DateModification=0", "DateAccess=0"},
         old,
         old,
         {{2, "Failed to change date of %s creation date not set: not supported"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags.Text());
        TFileList files;
        const std::string path = dir / "a.txt";
        qvtest::writeFile(path, "x");
        SetFileTimes(path, timespec{old, 0}, timespec{old, 0});
        files.Add(dir.path().string() + "/", "a.txt", "");
        TStringList values = c.flags;
        values.Add("Type=5");
        values.Add("DateDate=" + fixed);
        DateRun run(files, values);
        run.worker.Execute();
        LevelLines expected = c.lines;
        for (auto &line : expected)
            line.second.replace(line.second.find("%s"), 2, path);
        EXPECT_EQ(run.view.lines, expected);
        const FileTimes times = GetFileTimes(path);
        EXPECT_EQ(times.Modified.tv_sec, c.modified);
        EXPECT_EQ(times.Accessed.tv_sec, c.accessed);
        // The job's minor-error flag is set exactly when the file's line is logged at level 2.
        EXPECT_EQ(run.job.minorError, c.lines.front().first == 2);
    }
}

TEST_F(DateActionTest, AReadOnlyFileGetsItsTimesAndStaysReadOnly)
{
    const std::string path = listedFile("ro.txt", 1000000000, 1000000000);
    // faArchive is set as well, so the check below sees that the full set of attributes comes
    // back, not just the read-only bit.
    SetFileAttributes(path, faReadOnly | faArchive);
    DateRun run(list, {"Type=5", "DateType=3", "DateShiftHours=1", "DateShiftDirection=1"});
    run.worker.Execute();
    EXPECT_EQ(GetFileTimes(path).Modified.tv_sec, 1000003600);
    EXPECT_EQ(GetFileAttributes(path), faReadOnly | faArchive);
}

TEST_F(DateActionTest, FilesWithNoNewDateAreFailures)
{
    const std::string path = listedFile("a.txt", 1000000000, 1000000000);
    // An unknown type is not refused when the item loads; each file fails on its own and marks the
    // job with a minor error.
    DateRun unknown(list, {"Type=5", "DateType=4", "DateDate=x"});
    unknown.worker.Execute();
    EXPECT_EQ(unknown.view.lines,
              (LevelLines{{2, "Failed to change date of " + path + " the date type is unknown: 4"}}));
    EXPECT_EQ(GetFileTimes(path).Modified.tv_sec, 1000000000);
    EXPECT_TRUE(unknown.job.minorError);

    DateRun shift(list, {"Type=5", "DateType=3", "DateShiftDays=1"});
    // ProcessFile is called directly for a name that does not exist on disk, so the failure text
    // is the system's error for a missing file.
    shift.worker.ProcessFile(nullptr, dir.path().string() + "/", "gone.txt", "", 0, 0, 0);
    EXPECT_EQ(shift.view.lineTexts(),
              Lines{"Failed to change date of " + (dir / "gone.txt").string() + " No such file or directory"});
}

// A value the chosen type uses that does not convert stops the item before any file.
TEST(DateSettings, ValuesThatDoNotConvert)
{
    // Each case lacks a value the chosen type needs, or gives one in a form the type cannot take;
    // the value names belong to the type that is chosen.
    const TStringList cases[] = {
        {"DateType=1", "DateDate=soon"},
        {"DateType=1"},
        {"DateType=1", "DateDate=46000", "DateTime=noon"},
        {"DateType=1", "DateDate=1e9"},
        {"DateType=2", "DateDays=two"},
        {"DateType=3", "DateShiftHours=1.5"},
        {"DateType=3", "DateShiftDirection=back"},
    };
    for (const TStringList &values : cases) {
        // Init comes before LoadFromValues. Conversion errors surface from LoadFromValues as
        // EConvertError, before any file is touched.
        TDateActionThread worker(nullptr);
        worker.Init();
        EXPECT_THROW(worker.LoadFromValues(values, {}), EConvertError) << values.Text();
    }
}

TEST(DateSettings, StoredValuesAndDefaults)
{
    // Empty values give the defaults of a new item.
    const TDateSettings none = TDateSettings::FromValues({});
    EXPECT_FALSE(none.Creation) << "a new item leaves it off: it cannot be set here";
    EXPECT_TRUE(none.Modification && none.Access);
    EXPECT_EQ(none.Type, "1");
    EXPECT_EQ(none.Direction, "-1");
    EXPECT_EQ(none.ShiftDirection, "-1");
    const TDateSettings stored = TDateSettings::FromValues(
        {"DateCreation=0", "DateModification=1", "DateAccess=0", "DateType=3", "DateShiftDirection=1"});
    EXPECT_FALSE(stored.Creation);
    EXPECT_TRUE(stored.Modification);
    EXPECT_FALSE(stored.Access);
    EXPECT_EQ(stored.Type, "3");
    EXPECT_EQ(stored.ShiftDirection, "1");
}

TEST_F(DateActionTest, ATestRunShowsTheNewDate)
{
    qvtest::writeFile(dir / "a.txt", "x");
    TestItemRun<TDateActionThread> run;
    // Only Date and Time are set; the other fields keep their defaults, so modification and access
    // are both ticked.
    TDateSettings settings;
    settings.Date = dayNumber(2026, 7, 15);
    settings.Time = "0.5";
    run.worker.Setup(dir.path().string(), {}, {}, false, 5, false, false, false, settings);
    run.worker.Execute();
    ASSERT_NE(run.worker.FileList, nullptr);
    ASSERT_EQ(run.worker.FileList->Count(), 1);
    const TFileRecord &record = *run.worker.FileList->Records(0);
    // The expected NewDate is the date plus the 0.5 time of day, formatted the same way as in the
    // user's settings.
    EXPECT_EQ(record.Values("NewDate"), XDateTimeToStr(StrDotToFloat(dayNumber(2026, 7, 15, 12))));
    EXPECT_EQ(record.Values("ExecutionResult"), "1");
}

} // namespace
