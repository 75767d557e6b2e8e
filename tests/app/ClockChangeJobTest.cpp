// A folder source whose filter takes the files of the last two hours up to
// now, run as cron runs it half an hour after the clocks went back.
#include "QuorvixRunner.h"

#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

using qv::TStringList;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Job = "CLOCKJOBAAAAAAAA";

// A zone one hour ahead of UTC until end, and at UTC from then on (a zone
// of the time zone rules written out: the database has no change at the
// moment a test runs).
std::string zoneEndingSummerTimeAt(std::chrono::system_clock::time_point end)
{
    const auto dayOf = [](std::chrono::system_clock::time_point at, std::tm &parts) {
        const std::time_t t = std::chrono::system_clock::to_time_t(at);
        gmtime_r(&t, &parts);
    };
    std::tm start{}, stop{};
    dayOf(end - std::chrono::days(5), start);
    // The end is written in the summer time that is ending.
    dayOf(end + 1h, stop);
    char zone[96];
    std::snprintf(zone, sizeof zone, "WIN0SUM-1,%d/0,%d/%02d:%02d:%02d", start.tm_yday, stop.tm_yday, stop.tm_hour,
                  stop.tm_min, stop.tm_sec);
    return zone;
}

TEST(ClockChangeJob, TheLastHoursAreCountedInRealTimeAfterTheClocksWentBack)
{
    const auto now = std::chrono::system_clock::now();
    qvtest::ScopedTimeZone zone(zoneEndingSummerTimeAt(now - 30min).c_str());
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    // Run at 12:30 winter time, the local clock gave them 12:45 and 11:00
    // summer time: one seemed to come from the future, the other from within
    // the last two hours.
    const std::pair<const char *, std::chrono::minutes> files[] = {{"45 minutes.txt", 45min},
                                                                  {"150 minutes.txt", 150min}};
    for (const auto &[name, age] : files) {
        qvtest::writeFile(dir / "In" / name, "x");
        fs::last_write_time(dir / "In" / name, std::chrono::file_clock::from_sys(now - age));
    }
    qvtest::storeJob(Job, {"Name=Recent"},
                     {TStringList{"Type=1", "Path=" + in, "FilterFileDateFromEnabled=1", "FilterFileDateFromType=2",
                                  "FilterFileDateFromDirection=-1", "FilterFileDateFromHours=2",
                                  "FilterFileDateToEnabled=1", "FilterFileDateToType=2"}});
    qvtest::runJob(Job);
    EXPECT_TRUE(qvtest::logHasLine(Job, "Using " + in + "/45 minutes.txt"));
    EXPECT_TRUE(qvtest::logHasLine(Job, "Dismissed " + in + "/150 minutes.txt"));
}

} // namespace
