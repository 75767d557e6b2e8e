#include "platform/CronSchedule.h"
#include "platform/TaskCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

namespace {

using namespace qv;
using namespace std::chrono;

// A UTC time written "2025-03-30 01:00[:30]".
TCronTime utc(const char *text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    EXPECT_GE(std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 5) << text;
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
}

std::string utcText(std::optional<TCronTime> t)
{
    if (!t)
        return "none";
    const std::time_t seconds = system_clock::to_time_t(*t);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

TTaskTrigger trigger(TTriggerType type, int hour, int minute)
{
    TTaskTrigger t;
    t.Type = type;
    t.BeginYear = 2025;
    t.BeginMonth = 6;
    t.BeginDay = 1;
    t.StartHour = hour;
    t.StartMinute = minute;
    return t;
}

TTaskTrigger every(int interval, int hour, int minute)
{
    TTaskTrigger t = trigger(TTriggerType::Daily, hour, minute);
    t.MinutesDuration = 1440;
    t.MinutesInterval = interval;
    return t;
}

TTaskTrigger weekly(uint32_t days, int hour, int minute)
{
    TTaskTrigger t = trigger(TTriggerType::Weekly, hour, minute);
    t.Days = days;
    return t;
}

TTaskTrigger monthly(int day, uint16_t months, int hour, int minute)
{
    TTaskTrigger t = trigger(TTriggerType::MonthlyDate, hour, minute);
    t.Days = 1u << (day - 1);
    t.Months = months;
    return t;
}

TTaskTrigger once(int y, int mo, int d, int hour, int minute)
{
    TTaskTrigger t = trigger(TTriggerType::Once, hour, minute);
    t.BeginYear = y;
    t.BeginMonth = mo;
    t.BeginDay = d;
    return t;
}

std::vector<std::string> fieldsOf(const std::vector<TCronEntry> &entries)
{
    std::vector<std::string> fields;
    for (const TCronEntry &entry : entries)
        fields.push_back(CronTimeFields(entry));
    return fields;
}

// Every local time zone question of these tests is asked in Budapest, whose
// clocks changed on 2025-03-30 (02:00 -> 03:00) and 2025-10-26 (03:00 -> 02:00).
class CronSchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *zone = std::getenv("TZ");
        savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Europe/Budapest", 1);
        tzset();
    }
    void TearDown() override
    {
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> savedZone_;
};

TEST_F(CronSchedule, LinesPerTrigger)
{
    const TCronTime now = utc("2025-06-01 10:00");
    const struct {
        TTaskTrigger trigger;
        std::vector<std::string> fields;
    } cases[] = {
        {every(15, 10, 3), {"3,18,33,48 * * * *"}},
        {every(1439, 10, 3), {"2,3 10 * * *"}},
        {every(1, 0, 0), {"* * * * *"}},
        {every(720, 6, 30), {"30 6,18 * * *"}},
        {trigger(TTriggerType::Daily, 7, 45), {"45 7 * * *"}},
        {weekly(MondayBit | FridayBit, 10, 30), {"30 10 * * 1,5"}},
        {weekly(0x7F, 10, 30), {"30 10 * * *"}},
        {monthly(31, EveryMonth, 10, 30), {"30 10 31 * *"}},
        {monthly(1, 0x41, 8, 0), {"0 8 1 1,7 *"}},
        {once(2025, 7, 4, 9, 5), {"5 9 4 7 *"}},
        {once(2025, 6, 1, 12, 1), {"1 12 1 6 *"}}, // now is 12:00 in Budapest summer time
        {once(2025, 6, 1, 12, 0), {}},            // exactly now: past
        {once(2020, 1, 1, 0, 0), {}},
        {trigger(TTriggerType::AtSystemStart, 10, 0), {"@reboot"}},
        {trigger(TTriggerType::AtLogon, 10, 0), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fieldsOf(CronEntriesFor(c.trigger, now)), c.fields) << static_cast<int>(c.trigger.Type);
}

TEST_F(CronSchedule, EveryNMinutesCoversTheDailySetWithOneLinePerMinuteList)
{
    for (const int interval : {7, 45, 59, 61, 1439}) {
        const std::vector<TCronEntry> entries = CronEntriesFor(every(interval, 10, 3), utc("2025-06-01 10:00"));
        std::set<int> expected, written;
        for (int offset = 0; offset < 1440; offset += interval)
            expected.insert((10 * 60 + 3 + offset) % 1440);
        std::set<unsigned long long> lists;
        for (const TCronEntry &entry : entries) {
            EXPECT_TRUE(lists.insert(entry.Minutes.to_ullong()).second) << interval << ": two lines, one minute list";
            for (int m = 0; m < 1440; ++m) {
                if (entry.Hours.test(m / 60) && entry.Minutes.test(m % 60)) {
                    EXPECT_TRUE(written.insert(m).second) << interval << ": minute " << m << " twice";
                }
            }
        }
        EXPECT_LE(entries.size(), 24u);
        EXPECT_EQ(written, expected) << interval;
    }
    const auto seven = fieldsOf(CronEntriesFor(every(7, 10, 3), utc("2025-06-01 10:00")));
    EXPECT_NE(std::find(seven.begin(), seven.end(), "3,10,17,24,31,38,45,52,59 0,7,10,17 * * *"), seven.end());
}

TEST_F(CronSchedule, NextRunAsCronRunsIt)
{
    const struct {
        const char *what;
        TTaskTrigger trigger;
        const char *after; // UTC
        const char *next;  // UTC, or "none"
    } cases[] = {
        {"weekly", weekly(MondayBit | FridayBit, 10, 30), "2025-06-07 12:00", "2025-06-09 08:30:00"},
        {"at its own minute", weekly(MondayBit, 10, 30), "2025-06-09 08:30", "2025-06-16 08:30:00"},
        {"31st skips short months", monthly(31, EveryMonth, 10, 30), "2025-04-01 00:00", "2025-05-31 08:30:00"},
        {"minute already begun", every(1439, 10, 3), "2025-06-01 08:02:30", "2025-06-01 08:03:00"},
        {"once, years ahead", once(2031, 2, 3, 4, 5), "2025-06-01 00:00", "2031-02-03 03:05:00"},
        {"once, past", once(2020, 1, 1, 0, 0), "2025-06-01 00:00", "none"},
        {"at system start", trigger(TTriggerType::AtSystemStart, 0, 0), "2025-06-01 00:00", "none"},
        // Spring: 02:00 CET jumps to 03:00 CEST (01:00 UTC). A fixed time in
        // the gap runs at the jump; a "*" line skips the lost hour.
        {"spring, fixed time in the gap", weekly(SundayBit, 2, 30), "2025-03-29 23:00", "2025-03-30 01:00:00"},
        {"spring, once in the gap", once(2025, 3, 30, 2, 30), "2025-03-29 12:00", "2025-03-30 01:00:00"},
        {"spring, every 15 minutes", every(15, 0, 3), "2025-03-30 00:50", "2025-03-30 01:03:00"},
        // Autumn: 03:00 CEST goes back to 02:00 CET (01:00 UTC). A fixed time
        // runs at its first occurrence only; a "*" line runs in both hours.
        {"autumn, first 02:30", monthly(26, EveryMonth, 2, 30), "2025-10-25 22:00", "2025-10-26 00:30:00"},
        {"autumn, no second 02:30", monthly(26, EveryMonth, 2, 30), "2025-10-26 00:30", "2025-11-26 01:30:00"},
        {"autumn, every 15 minutes", every(15, 0, 3), "2025-10-26 00:50", "2025-10-26 01:03:00"},
    };
    for (const auto &c : cases) {
        const TCronTime after = utc(c.after);
        EXPECT_EQ(utcText(NextCronRun(CronEntriesFor(c.trigger, after), after)), c.next) << c.what;
    }
}

TEST_F(CronSchedule, CronLineChecksTheYearOfAOneTimeRun)
{
    const TCronEntry entry = CronEntriesFor(once(2030, 7, 4, 9, 5), utc("2025-06-01 10:00")).at(0);
    EXPECT_EQ(CronLine(entry, "cd '/d' && exec '/p' KEY"),
              "5 9 4 7 * [ \"$(date +\\%Y)\" = 2030 ] && cd '/d' && exec '/p' KEY");
    const TCronEntry weeklyEntry = CronEntriesFor(weekly(MondayBit, 10, 30), utc("2025-06-01 10:00")).at(0);
    EXPECT_EQ(CronLine(weeklyEntry, "exec '/100%' KEY"), "30 10 * * 1 exec '/100\\%' KEY");
}

} // namespace
