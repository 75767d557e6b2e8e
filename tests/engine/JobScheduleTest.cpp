/*
 * Checks how a job's stored schedule fields become a scheduler trigger, how a one-time run that is
 * already past is refused, how scheduler save failures become the editor's messages, and how jobs
 * behave over a crontab-backed scheduler. The helpers build inputs as a stored record holds them:
 * fieldList pairs names with TString values, at joins an encoded date and time, stored writes a
 * TDateTime as dotted decimal text, and expected fills the trigger members every case shares.
 * RefusingScheduler throws a chosen ETaskSchedulerError on each save or keeps the saved name.
 * JobCrontab runs the crontab scheduler against a fake crontab script whose table and call log sit
 * in a temporary directory.
 */
#include "engine/Job.h"

#include "engine/Unschedule.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValue.h"
#include "platform/AutostartEntry.h"
#include "platform/CrontabTaskScheduler.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace qv;

// Entries keep the order given, and each name carries its value as an attached TString object
// rather than as name=value text.
TStringList fieldList(std::initializer_list<std::pair<std::string, std::string>> values)
{
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, TString(value));
    return fields;
}

// Both parts start at 0 and the results of the Try calls are not checked, so every caller passes
// valid values; seconds and milliseconds are always 0.
TDateTime at(int year, int month, int day, int hour, int minute)
{
    TDateTime date = 0, time = 0;
    TryEncodeDate(year, month, day, date);
    TryEncodeTime(hour, minute, 0, 0, time);
    return CombineDateTime(date, time);
}

// Gives the dotted decimal text in which these tests store dates in record fields, so the fields
// look as if loaded from a stored job.
std::string stored(TDateTime value)
{
    return FloatToStrDot(value);
}

// Sets only the type, begin date and start time, and every other member keeps its default; since
// cases compare whole triggers with ==, a case that needs more members sets them itself, as every,
// monFri and the31st do.
TTaskTrigger expected(TTriggerType type, int y, int mo, int d, int h, int mi)
{
    TTaskTrigger t;
    t.Type = type;
    t.BeginYear = y, t.BeginMonth = mo, t.BeginDay = d;
    t.StartHour = h, t.StartMinute = mi;
    return t;
}

TEST(JobSchedule, TriggerByScheduleChoice)
{
    const TDateTime now = at(2025, 6, 1, 14, 7);
    const std::string half = stored(at(1899, 12, 30, 10, 30)); // a time alone: 10:30
    // The every-N-minutes schedule (Period 1) begins at now, 14:07 on 1 June 2025, and repeats at
    // the 15 minutes given by the Minute field.
    TTaskTrigger every = expected(TTriggerType::Daily, 2025, 6, 1, 14, 7);
    every.MinutesDuration = 1440, every.MinutesInterval = 15;
    // Weekly and monthly triggers begin on now's date but start at the AtWeekly or AtMonthly time,
    // 10:30; their Days masks must match what the Mon/Fri fields and Day 31 produce, and Sun=0
    // adds no day.
    TTaskTrigger monFri = expected(TTriggerType::Weekly, 2025, 6, 1, 10, 30);
    monFri.Days = 0x22;
    TTaskTrigger the31st = expected(TTriggerType::MonthlyDate, 2025, 6, 1, 10, 30);
    the31st.Days = 1u << 30;
    the31st.Months = 0xFFF;
    // In the first case ExecutionType 1 makes a one-time trigger from On's date and At's time, 4
    // July 2025 at 9:05, even though Period is 3; Periods 4 and 5 need no other fields and begin
    // at now.
    const struct {
        TStringList fields;
        TTaskTrigger trigger;
    } cases[] = {
        {fieldList({{"ExecutionType", "1"}, {"On", stored(at(2025, 7, 4, 0, 0))}, {"At", stored(at(1899, 12, 30, 9, 5))},
                    {"Period", "3"}}),
         expected(TTriggerType::Once, 2025, 7, 4, 9, 5)},
        {fieldList({{"ExecutionType", "2"}, {"Period", "1"}, {"Minute", "15"}}), every},
        {fieldList({{"ExecutionType", "2"}, {"Period", "2"}, {"AtWeekly", half}, {"Mon", "1"}, {"Fri", "1"},
                    {"Sun", "0"}}),
         monFri},
        {fieldList({{"ExecutionType", "2"}, {"Period", "3"}, {"AtMonthly", half}, {"Day", "31"}}), the31st},
        {fieldList({{"ExecutionType", "2"}, {"Period", "4"}}), expected(TTriggerType::AtSystemStart, 2025, 6, 1, 14, 7)},
        {fieldList({{"ExecutionType", "2"}, {"Period", "5"}}), expected(TTriggerType::AtLogon, 2025, 6, 1, 14, 7)},
    };
    TJob jobs;
    // The type number streamed with a failure tells which case went wrong.
    for (const auto &c : cases)
        EXPECT_EQ(jobs.ScheduleTrigger(c.fields, now), c.trigger) << static_cast<int>(c.trigger.Type);

    // A weekly schedule with no day set must throw with exactly this text; reaching ADD_FAILURE
    // means the trigger was built anyway.
    try {
        jobs.ScheduleTrigger(fieldList({{"ExecutionType", "2"}, {"Period", "2"}, {"AtWeekly", half}}), now);
        ADD_FAILURE() << "a weekly schedule without a day was taken";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "At least one day has to be specified.");
    }
    // A Minute value that is not a number must throw too; its message is not checked.
    EXPECT_THROW(jobs.ScheduleTrigger(fieldList({{"ExecutionType", "2"}, {"Period", "1"}, {"Minute", "x"}}), now),
                 Exception);
}

// Cron starts a one-time run only in a minute yet to begin; any other would
// leave an empty block, a job that looks scheduled and never runs.
TEST(JobSchedule, AOneTimeRunThatIsPastIsRefusedNamingItsMoment)
{
    // Now is 30 seconds into 14:07, so that minute has already begun and counts as past, while
    // 14:08 is still to come.
    const TDateTime now = at(2025, 6, 1, 14, 7) + 30.0 / 86400; // 14:07:30
    const struct {
        TDateTime on, at;
        std::string message;
    } cases[] = {
        {at(2025, 6, 1, 0, 0), at(1899, 12, 30, 14, 8), ""},
        {at(2025, 6, 1, 0, 0), at(1899, 12, 30, 14, 7), "The one-time execution on 6/1/2025 14:07 is in the past."},
        {at(2025, 5, 31, 0, 0), at(1899, 12, 30, 23, 59), "The one-time execution on 5/31/2025 23:59 is in the past."},
        // The date's own time and the time's seconds play no part.
        {at(2025, 6, 1, 18, 0), at(1899, 12, 30, 14, 7) + 59.0 / 86400,
         "The one-time execution on 6/1/2025 14:07 is in the past."},
    };
    TJob jobs;
    // Each case is checked twice: PastOneTimeMessage returns the message, or empty text when the
    // moment is accepted, and ScheduleTrigger must throw exactly that text, or nothing.
    for (const auto &c : cases) {
        const TStringList fields = fieldList({{"ExecutionType", "1"}, {"On", stored(c.on)}, {"At", stored(c.at)}});
        EXPECT_EQ(jobs.PastOneTimeMessage(fields, now), c.message);
        try {
            jobs.ScheduleTrigger(fields, now);
            EXPECT_EQ(c.message, "") << "refused by the trigger too";
        } catch (const Exception &e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // A repeating schedule (ExecutionType 2) has no one-time moment, so it gets no message even
    // without On and At fields.
    EXPECT_EQ(jobs.PastOneTimeMessage(fieldList({{"ExecutionType", "2"}, {"Period", "4"}}), now), "");
}

// A scheduler that refuses every save the way it is told to.
class RefusingScheduler : public UnavailableTaskScheduler {
public:
    // An empty error makes every save succeed.
    explicit RefusingScheduler(std::optional<ETaskSchedulerError> error) : error_(std::move(error)) {}
    bool IsAvailable() override { return true; }
    // Throws a copy of the same error on every save; otherwise saved keeps the last task name,
    // showing that the save reached the scheduler.
    void SaveTask(std::string_view name, const TTaskTrigger &, const std::string &) override
    {
        if (error_)
            throw *error_;
        saved = name;
    }
    std::string saved;

private:
    std::optional<ETaskSchedulerError> error_;
};

// A null scheduler and one that reports itself unavailable both give the allocation message; an
// ETaskSchedulerError built with true as its second argument gives the privileges message, one
// built without it the unidentified one.
TEST(JobSchedule, SaveFailuresGiveTheEditorsMessages)
{
    const TTaskTrigger trigger = expected(TTriggerType::AtSystemStart, 2025, 6, 1, 14, 7);
    const struct {
        std::shared_ptr<TaskScheduler> scheduler;
        const char *message;
    } cases[] = {
        {nullptr, "Scheduled task couldn't be allocated"},
        {std::make_shared<UnavailableTaskScheduler>(), "Scheduled task couldn't be allocated"},
        {std::make_shared<RefusingScheduler>(ETaskSchedulerError("crontab: must be privileged to use -u", true)),
         "User doesn't have enough privileges for scheduling task or the supplied username and password are wrong"},
        {std::make_shared<RefusingScheduler>(ETaskSchedulerError("crontab: cannot read table")),
         "Unidentified error during scheduling task"},
    };
    for (const auto &c : cases) {
        TJob jobs(c.scheduler);
        try {
            jobs.SaveTask("ABCDEFGHIJKLMNOP", trigger, "");
            ADD_FAILURE() << "saved: " << c.message;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // With no error, SaveTask passes the job key through unchanged as the task name.
    const auto working = std::make_shared<RefusingScheduler>(std::nullopt);
    TJob(working).SaveTask("ABCDEFGHIJKLMNOP", trigger, "");
    EXPECT_EQ(working->saved, "ABCDEFGHIJKLMNOP");
}

// Jobs scheduled in a crontab kept by the fake crontab program.
class JobCrontab : public ::testing::Test {
protected:
    // The directory is exported with overwrite set before any scheduler is made, so every
    // scheduler in the test uses the same fake table.
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "cron");
        setenv("FAKE_CRONTAB_DIR", (dir_ / "cron").c_str(), 1);
    }
    // Each call builds a new scheduler over the same directory, so a second instance can only see
    // what the crontab table itself holds.
    std::shared_ptr<TCrontabTaskScheduler> scheduler() const
    {
        return std::make_shared<TCrontabTaskScheduler>(TCrontabSetup{
            QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", {"/data", "/opt/quorvix", {}}, dir_ / "config",
            dir_ / "lock"});
    }
    // The record holds only a Name, under a fresh random 16-character key in the job collection.
    std::string store(TJob &jobs, const std::string &name) const
    {
        const std::string key = NewRegistryId(TJob::CollectionKey, 16);
        jobs.SaveFields(fieldList({{"Name", name}}), key);
        return key;
    }
    std::string table() const { return qvtest::readFile(dir_ / "cron" / "table"); }
    // Counts lines equal to "-l" in the fake's call log, that is, how many times the table was
    // listed.
    int listings() const
    {
        std::ifstream in(dir_ / "cron" / "calls");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line == "-l";
        return count;
    }

    qvtest::TempDir dir_;
};

TTaskTrigger weeklyMonday()
{
    TTaskTrigger t = expected(TTriggerType::Weekly, 2025, 6, 1, 10, 30);
    t.Days = MondayBit;
    return t;
}

TEST_F(JobCrontab, NextExecutionColumnFromOneReadingOfTheTable)
{
    const auto tasks = scheduler();
    TJob jobs(tasks);
    ASSERT_TRUE(jobs.IsTaskSchedulerAvailable());
    const std::string a = store(jobs, "a weekly");
    const std::string b = store(jobs, "b at start-up");
    store(jobs, "c unscheduled");
    jobs.SaveTask(a, weeklyMonday(), "");
    jobs.SaveTask(b, expected(TTriggerType::AtSystemStart, 2025, 6, 1, 10, 30), "");

    // A separate TJob with its own scheduler, and the count taken just before, keep the listings
    // measured to those made by ListViewRows alone; building all three rows must list the table
    // once.
    TJob list(scheduler());
    const int before = listings();
    const std::vector<TCachedItem> rows = list.ListViewRows(2, {});
    EXPECT_EQ(listings() - before, 1);
    ASSERT_EQ(rows.size(), 3u);
    const auto next = tasks->NextRunTime(a);
    ASSERT_TRUE(next);
    // Column 3 of the weekly job shows the scheduler's own next run time through XDateTimeToStr;
    // the start-up job and the unscheduled one show empty text.
    EXPECT_EQ(rows[0].Texts[3], XDateTimeToStr(DateTimeFromTimePoint(*next)));
    EXPECT_EQ(rows[1].Texts[3], "") << "no further run time";
    EXPECT_EQ(rows[2].Texts[3], "");

    // Deleting through list must also remove the crontab task, checked with yet another scheduler
    // so the answer comes from the table.
    list.DeleteObject(a);
    EXPECT_FALSE(scheduler()->HasTask(a)) << "deleting the job deletes its task";
}

// Also the task of a job whose record is gone: it would run for good.
TEST_F(JobCrontab, UnscheduleAllRemovesEveryTaskAndNothingElse)
{
    const auto tasks = scheduler();
    TJob jobs(tasks);
    const std::string a = store(jobs, "a");
    const std::string damaged = "DAMAGEDDAMAGEDDA";
    Registry::CurrentUser()->WriteValue(std::string(TJob::CollectionKey) + "\\" + damaged,
                                        RegistryValue::Binary("data1", "not a record"));
    // The table starts with lines that belong to no job; they must survive unscheduling unchanged.
    qvtest::writeFile(dir_ / "cron" / "table", "MAILTO=me\n0 3 * * * backup.sh\n");
    tasks->SaveTask(a, weeklyMonday(), "");
    tasks->SaveTask(damaged, expected(TTriggerType::AtLogon, 2025, 6, 1, 10, 30), "");
    tasks->SaveTask("LOSTLOSTLOSTLOST", weeklyMonday(), ""); // no record of this job

    const auto command = scheduler();
    // Unscheduling through another instance must leave exactly the lines that were there before
    // and also remove the damaged job's autostart file, though its record cannot be read and the
    // LOST key has no record at all.
    UnscheduleAllTasks(*command);
    EXPECT_EQ(table(), "MAILTO=me\n0 3 * * * backup.sh\n");
    EXPECT_FALSE(std::filesystem::exists(AutostartFile(dir_ / "config", damaged)));
}

} // namespace
