#include "platform/CrontabTable.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

using Block = TCrontabTable::Block;

const std::string Weekly = "type=2 begin=2025-06-01 start=10:30 duration=0 interval=0 days=0x22 months=0x0";

std::string blockText(const std::string &key, const std::string &line)
{
    return "# BEGIN quorvix-task " + key + " " + Weekly + "\n" + line + "\n# END quorvix-task " + key + "\n";
}

std::vector<std::string> keysOf(const TCrontabTable &table)
{
    std::vector<std::string> keys;
    for (const Block *block : table.Blocks())
        keys.push_back(block->Key);
    return keys;
}

// The user's own lines, odd ones included, around one of ours; the last line
// has no line end.
const std::string UserHead = "MAILTO=me@example.org\n# my jobs\n\n*/5 * * * *  backup.sh %weekly\\% \t\n";
const std::string UserTail = "@daily  tidy.sh\n0 0 * * * last-line-without-end";

TEST(CrontabTable, KeepsTheUsersLinesByteForByte)
{
    const std::string ours = blockText("AAAA", "30 10 * * 1,5 run AAAA");
    TCrontabTable table(UserHead + ours + UserTail);
    EXPECT_EQ(keysOf(table), std::vector<std::string>{"AAAA"});
    ASSERT_NE(table.Find("AAAA"), nullptr);
    EXPECT_EQ(table.Find("AAAA")->Trigger, Weekly);
    EXPECT_EQ(table.Find("AAAA")->Lines, std::vector<std::string>{"30 10 * * 1,5 run AAAA"});
    // crontab refuses a last line without an end: it gets one, nothing else changes.
    EXPECT_EQ(table.Text(), UserHead + ours + UserTail + "\n");

    table.Put({"BBBB", Weekly, {"line 1", "line 2"}});
    table.Put({"AAAA", Weekly, {"changed AAAA"}});
    EXPECT_EQ(table.Text(), UserHead + blockText("AAAA", "changed AAAA") + UserTail + "\n" +
                                "# BEGIN quorvix-task BBBB " + Weekly + "\nline 1\nline 2\n# END quorvix-task BBBB\n")
        << "a replaced task keeps its place, a new one is appended";

    EXPECT_TRUE(table.Remove({"AAAA", "BBBB"}));
    EXPECT_EQ(table.Text(), UserHead + UserTail + "\n");
    EXPECT_FALSE(table.Remove({"AAAA"}));

    EXPECT_EQ(TCrontabTable("").Text(), "");
    TCrontabTable empty("");
    empty.Put({"CCCC", "", {}});
    EXPECT_EQ(empty.Text(), "# BEGIN quorvix-task CCCC\n# END quorvix-task CCCC\n");
}

TEST(CrontabTable, OnlyCompleteBlocksAreTasks)
{
    const struct {
        const char *what;
        std::string text;
        std::vector<std::string> keys;
    } cases[] = {
        {"no end", "# BEGIN quorvix-task AAAA x\nline\n", {}},
        {"another task's end", "# BEGIN quorvix-task AAAA x\nline\n# END quorvix-task BBBB\n", {}},
        {"a begin before the end",
         "# BEGIN quorvix-task AAAA x\n" + blockText("BBBB", "b"), {"BBBB"}},
        {"no key", "# BEGIN quorvix-task \n# END quorvix-task \n", {}},
        {"not at the line start", " # BEGIN quorvix-task AAAA x\n# END quorvix-task AAAA\n", {}},
        {"duplicates", blockText("AAAA", "first") + blockText("AAAA", "second"), {"AAAA", "AAAA"}},
    };
    for (const auto &c : cases) {
        TCrontabTable table(c.text);
        EXPECT_EQ(keysOf(table), c.keys) << c.what;
        EXPECT_EQ(table.Text(), c.text) << c.what << ": read and written unchanged";
    }

    TCrontabTable duplicates(blockText("AAAA", "first") + "user line\n" + blockText("AAAA", "second"));
    EXPECT_EQ(duplicates.Find("AAAA")->Lines, std::vector<std::string>{"first"});
    duplicates.Put({"AAAA", Weekly, {"only"}});
    EXPECT_EQ(duplicates.Text(), blockText("AAAA", "only") + "user line\n");
}

TEST(CrontabTable, TriggerTextReadsBackExactly)
{
    TTaskTrigger every;
    every.Type = TTriggerType::Daily;
    every.BeginYear = 2025, every.BeginMonth = 3, every.BeginDay = 30;
    every.StartHour = 10, every.StartMinute = 3;
    every.MinutesDuration = 1440, every.MinutesInterval = 15;
    TTaskTrigger monthly = every;
    monthly.Type = TTriggerType::MonthlyDate;
    monthly.MinutesDuration = monthly.MinutesInterval = 0;
    monthly.Days = 1u << 30;
    monthly.Months = EveryMonth;
    TTaskTrigger logon = monthly;
    logon.Type = TTriggerType::AtLogon;
    logon.Days = logon.Months = 0;
    for (const TTaskTrigger &t : {every, monthly, logon}) {
        EXPECT_EQ(ParseTriggerText(TriggerText(t)), t) << TriggerText(t);
    }
    EXPECT_EQ(TriggerText(monthly),
              "type=3 begin=2025-03-30 start=10:03 duration=0 interval=0 days=0x40000000 months=0xFFF");

    for (const std::string bad : {
             "", "type=5 begin=2025-03-30 start=10:03 duration=0 interval=0 days=0x0 months=0x0",
             "type=2 begin=2025-03-30 start=10:03 duration=0 interval=0 days=0x0 months=0x0",   // weekly, no day
             "type=0 begin=2025-02-30 start=10:03 duration=0 interval=0 days=0x0 months=0x0",   // no such date
             "type=0 begin=2025-03-30 start=24:00 duration=0 interval=0 days=0x0 months=0x0",   // no such time
             "type=1 begin=2025-03-30 start=10:03 duration=1440 interval=0 days=0x0 months=0x0", // no interval
             "type=0 begin=2025-03-30 start=10:03 duration=0 interval=0 days=0x0 months=0x0 junk",
             "type=0  begin=2025-03-30 start=10:03 duration=0 interval=0 days=0x0 months=0x0",
             "type=0 begin=2025-3-30 start=10:03 duration=0 interval=0 days=0x0 months=0x0"}) {
        EXPECT_FALSE(ParseTriggerText(bad)) << bad;
    }
}

} // namespace
