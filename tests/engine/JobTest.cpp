/*
 * Checks the job store: records saved and loaded under random keys in the registry collection,
 * defaults for missing or damaged records, searching for account use across items, list columns
 * and rows with and without a task scheduler, the latest execution date, changes to last
 * executions, and deletion. FakeScheduler keeps its tasks in a map that tests fill directly, and
 * its failing flag makes checks, saves and deletes throw; DeleteTask notes each name before it can
 * throw. JobStore saves records under fresh keys and writes an unreadable record under one fixed
 * key, which several tests add to show that such a record is left out or gets defaults.
 */
#include "engine/Job.h"

#include "engine/JobItems.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace qv;

// A scheduler whose tasks the test sets; it can be made to fail.
class FakeScheduler : public TaskScheduler {
public:
    bool IsAvailable() override { return true; }
    bool HasTask(std::string_view name) override
    {
        failIfAsked();
        return tasks.contains(std::string(name));
    }
    // A task stored with an empty time exists but has no further run; an unknown name gives an
    // empty result as well.
    std::optional<TimePoint> NextRunTime(std::string_view name) override
    {
        failIfAsked();
        const auto found = tasks.find(std::string(name));
        return found == tasks.end() ? std::nullopt : found->second;
    }
    // These two never fail and never report anything, whatever is in tasks.
    std::optional<TTaskTrigger> GetTrigger(std::string_view) override { return std::nullopt; }
    std::vector<TTaskInfo> ListTasks() override { return {}; }
    void SaveTask(std::string_view name, const TTaskTrigger &, const std::string &) override
    {
        failIfAsked();
        // The trigger is ignored: a saved task always starts with no next run time.
        tasks[std::string(name)] = std::nullopt;
    }
    void DeleteTask(std::string_view name) override
    {
        // The name is noted before failIfAsked, so deleted lists every attempt, including those
        // that throw; a failed delete leaves the task in tasks.
        deleted.emplace_back(name);
        failIfAsked();
        tasks.erase(std::string(name));
    }
    // Ignores failing and clears every task.
    void DeleteAllTasks() override { tasks.clear(); }

    std::map<std::string, std::optional<TimePoint>> tasks;
    std::vector<std::string> deleted;
    bool failing = false;

private:
    void failIfAsked() const
    {
        if (failing)
            throw Exception("scheduler is down");
    }
};

TStringList fieldList(std::initializer_list<std::pair<std::string, std::string>> values)
{
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, TString(value));
    return fields;
}

// Maps each name to the text of its attached TString; a later duplicate name overwrites an earlier
// one.
std::map<std::string, std::string> valuesOf(const TStringList &fields)
{
    std::map<std::string, std::string> values;
    for (int k = 0; k < fields.Count(); ++k)
        values[fields[k]] = fields.ObjectAs<TString>(k)->Value;
    return values;
}

class JobStore : public ::testing::Test {
protected:
    std::string store(TJob &jobs, const TStringList &fields)
    {
        const std::string key = NewRegistryId(TJob::CollectionKey, 16);
        jobs.SaveFields(fields, key);
        return key;
    }
    // A sub-key whose record fails its check, as a foreign or damaged one does.
    static std::string storeDamaged()
    {
        // A fixed key, so every call rewrites the same sub-key; its data1 value is bytes that do
        // not form a record.
        const std::string key = "DAMAGEDDAMAGEDDA";
        Registry::CurrentUser()->WriteValue(std::string(TJob::CollectionKey) + "\\" + key,
                                            RegistryValue::Binary("data1", "not a record"));
        return key;
    }
};

TEST_F(JobStore, RecordRoundTripWithNestedItemRows)
{
    TJob jobs;
    TSources sources;
    TActions actions;
    // Values hold "=" after the first one, CR LF breaks and a %const_% placeholder, so the round
    // trip shows that nested rows keep them as plain text.
    const std::vector<TStringList> sourceRows{
        {"Type=1", "Path=/in/a=b", "IncludeSubfolders=1", "FilterFilenameEnabled=1", "FilterFilename=*.txt"},
        {"Type=0", "Path=/in/", "Filename=report.txt"},
    };
    const std::vector<TStringList> actionRows{
        {"Type=7", "Path=/out", "FilterFilename=*.zip", "ZIP_FilterFilenameEnabled=1", "ZIP_FilterFilename=*.csv"},
        {"Type=9", "Path=%const_Old%", "PathReplace=new=value", "Body=line 1\r\nline 2"},
    };
    const TStringList stored = fieldList({
        {"Name", "Nightly backup"},
        {"Description", "two lines\r\nwith = signs"},
        {"Sources", sources.ListToString(sourceRows)},
        {"Actions", actions.ListToString(actionRows)},
        {"Schedule", "1"},
        {"LogLevel", "2"},
        {"CustomConstants", "Old=x\r\nNew=y"},
        {"ExecuteOne", "1"},
        {"ExecuteOneJob", "ABCDEFGHIJKLMNOP"},
        {"LastExecutionDate", "45000.5"},
        {"LastExecutionResult", "Success"},
    });
    const std::string key = store(jobs, stored);

    TStringList loaded;
    ASSERT_TRUE(jobs.LoadFields(loaded, key));
    // Defaults fill only records that do not load: no Period appears.
    EXPECT_EQ(valuesOf(loaded), valuesOf(stored));

    std::vector<TStringList> loadedSources, loadedActions;
    sources.StringToList(jobs.GetFieldValue("Sources", loaded), loadedSources);
    actions.StringToList(jobs.GetFieldValue("Actions", loaded), loadedActions);
    // The nested rows must come back equal to the rows written, entry for entry.
    EXPECT_EQ(loadedSources, sourceRows);
    EXPECT_EQ(loadedActions, actionRows);
    EXPECT_EQ(jobs.GetJobName(key), "Nightly backup");
}

TEST_F(JobStore, AnAccountIsUsedByASourceOrAnActionOfAnyJob)
{
    TJob jobs;
    TSources sources;
    TActions actions;
    const std::string mail = "MAILMAILMAILMAIL";
    const std::string ftp = "FTPFTPFTPFTPFTPF";
    store(jobs, fieldList({{"Name", "Fetch"},
                           {"Sources", sources.ListToString({{"Type=2", "Account=" + mail, "Path=INBOX"}})}}));
    store(jobs, fieldList({{"Name", "Upload"},
                           {"Sources", sources.ListToString({{"Type=1", "Path=/in"}})},
                           {"Actions", actions.ListToString({{"Type=0", "Path=/out"},
                                                             {"Type=11", "Account=" + ftp}})}}));
    // UsesAccount must give these answers with an unreadable record in the collection.
    storeDamaged();
    const struct {
        std::string key;
        bool used;
    } cases[] = {
        {mail, true},               // a source's account
        {ftp, true},                // an action's account
        {"ftpftpftpftpftpf", true}, // keys name registry keys, whose case does not count
        {"NOBODYUSESTHISKY", false},
        {"INBOX", false}, // stored, but not as the account
    };
    for (const auto &c : cases)
        EXPECT_EQ(jobs.UsesAccount(c.key), c.used) << c.key;
}

TEST_F(JobStore, NewOrUnreadableJobsGetTheDefaultsAndNoName)
{
    TJob jobs;
    const std::map<std::string, std::string> defaults{
        {"Schedule", "0"}, {"Period", "1"}, {"ExecutionType", "1"}, {"Day", "1"}};
    // A key with no record and the damaged record both fail to load, yet both fill exactly these
    // four defaults and have an empty name.
    for (const std::string &key : {std::string("NOSUCHJOBNOSUCHJ"), storeDamaged()}) {
        TStringList fields;
        EXPECT_FALSE(jobs.LoadFields(fields, key)) << key;
        EXPECT_EQ(valuesOf(fields), defaults) << key;
        EXPECT_EQ(jobs.GetJobName(key), "") << key;
    }
}

TEST_F(JobStore, DisplayValuesNeverReachTheRecord)
{
    TJob jobs;
    TSources sources;
    TActions actions;
    // The rows as the editor shows them and takes them back for saving.
    const TCachedItem sourceRow = sources.ItemRow({"Type=0", "Path=/in/", "Filename=a.txt"});
    const TCachedItem actionRow =
        actions.ItemRow({"Type=9", "Path=foo", "PathReplace=bar", "FilterFilenameEnabled=1", "FilterFilename=*"});
    // Texts are what the list shows: the action row carries the filter and a "replace foo to bar"
    // description rather than its stored values.
    EXPECT_EQ(sourceRow.Texts, (TStringList{"0", "/in/", "a.txt"}));
    EXPECT_EQ(actionRow.Texts, (TStringList{"9", "*", "replace foo to bar"}));

    // ItemValues gives back the stored values, not the display texts.
    const TStringList sourceValues = sources.ItemValues(sourceRow);
    const TStringList actionValues = actions.ItemValues(actionRow);
    EXPECT_EQ(sourceValues, (TStringList{"Type=0", "Path=/in/", "Filename=a.txt"}));
    EXPECT_EQ(actionValues,
              (TStringList{"Type=9", "Path=foo", "PathReplace=bar", "FilterFilenameEnabled=1", "FilterFilename=*"}));

    // Even rows that still carry display values are stored without them.
    TStringList shown = sourceValues;
    // AddSourceDisplayValues adds fields with a leading underscore, such as _Path; the store must
    // drop them when saving.
    AddSourceDisplayValues(shown, {});
    ASSERT_EQ(shown.Values("_Path"), "/in/");
    const std::string key = store(jobs, fieldList({{"Name", "x"},
                                                   {"Sources", sources.ListToString({shown})},
                                                   {"Actions", actions.ListToString({actionValues})}}));
    TStringList loaded;
    ASSERT_TRUE(jobs.LoadFields(loaded, key));
    for (const char *value : {"Sources", "Actions"}) {
        const std::string text = jobs.GetFieldValue(value, loaded);
        EXPECT_EQ(text.find("_Path"), std::string::npos) << value;
        EXPECT_EQ(text.find("_Filename"), std::string::npos) << value;
    }
    std::vector<TStringList> rows;
    sources.StringToList(jobs.GetFieldValue("Sources", loaded), rows);
    EXPECT_EQ(rows, std::vector<TStringList>{sourceValues});
}

// Without a scheduler: three columns with a 350-wide result column, Fields naming the stored
// fields they show, and only Name offered to a combo box.
void expectColumnsWithoutScheduler(TJob &jobs)
{
    EXPECT_FALSE(jobs.IsTaskSchedulerAvailable());
    const std::vector<TColumnSetup> columns = jobs.SetupColumns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].Caption, "Name");
    EXPECT_EQ(columns[0].Width, 300);
    EXPECT_EQ(columns[1].Caption, "Last execution");
    EXPECT_EQ(columns[1].Width, 120);
    EXPECT_EQ(columns[2].Caption, "Last execution result");
    EXPECT_EQ(columns[2].Width, 350);
    EXPECT_EQ(jobs.Fields, (TStringList{"Name", "LastExecutionDate", "LastExecutionResult"}));
    EXPECT_EQ(jobs.GetFields(TListControl::ComboBox), TStringList{"Name"});
}

TEST(JobColumns, WithoutSchedulerThreeColumnsAndAWideResult)
{
    // A TJob built without a scheduler behaves like one given an unavailable scheduler.
    TJob commandLine;
    expectColumnsWithoutScheduler(commandLine);
    TJob noScheduler(std::make_shared<UnavailableTaskScheduler>());
    expectColumnsWithoutScheduler(noScheduler);
}

TEST(JobColumns, WithSchedulerTheNextExecutionColumn)
{
    TJob jobs(std::make_shared<FakeScheduler>());
    EXPECT_TRUE(jobs.IsTaskSchedulerAvailable());
    const std::vector<TColumnSetup> columns = jobs.SetupColumns();
    ASSERT_EQ(columns.size(), 4u);
    // With a scheduler the result column narrows from 350 to 230, making room for the Next
    // execution column; both date columns are typed as DateTime.
    EXPECT_EQ(columns[2].Width, 230);
    EXPECT_EQ(columns[3].Caption, "Next execution");
    EXPECT_EQ(columns[3].Width, 120);
    EXPECT_EQ(jobs.Fields[3], "NextExecutionDate");
    EXPECT_EQ(FieldTypeOf(jobs.Fields, 1), TFieldType::DateTime);
    EXPECT_EQ(FieldTypeOf(jobs.Fields, 3), TFieldType::DateTime);
}

TEST_F(JobStore, ListRowsShowRunsAndScheduledTasks)
{
    const auto scheduler = std::make_shared<FakeScheduler>();
    TJob jobs(scheduler);
    const std::string ran = store(jobs, fieldList({{"Name", "a ran"},
                                                   {"LastExecutionDate", "45000.5"},
                                                   {"LastExecutionResult", "Success"}}));
    const std::string never = store(jobs, fieldList({{"Name", "b never ran"}}));
    // A date that does not convert shows as empty text, but the result is still shown; a date too
    // large to show ("1e300") is also empty.
    store(jobs, fieldList({{"Name", "c bad date"}, {"LastExecutionDate", "yesterday"},
                           {"LastExecutionResult", "Aborted"}}));
    store(jobs, fieldList({{"Name", "d huge date"}, {"LastExecutionDate", "1e300"}}));
    // The damaged record gets no row, so four rows come from five stored keys.
    storeDamaged(); // left out of the list
    scheduler->tasks[ran] = TimePointFromDateTime(45001.75);
    // A task with no further run gives an empty Next execution cell, as does a job with no task.
    scheduler->tasks[never] = std::nullopt; // a task with no further run

    const std::vector<TCachedItem> rows = jobs.ListViewRows(2, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Texts,
              (TStringList{"a ran", XDateTimeToStr(45000.5), "Success", XDateTimeToStr(45001.75)}));
    EXPECT_EQ(rows[1].Texts, (TStringList{"b never ran", "", "", ""}));
    EXPECT_EQ(rows[2].Texts, (TStringList{"c bad date", "", "Aborted", ""}));
    EXPECT_EQ(rows[3].Texts, (TStringList{"d huge date", "", "", ""}));

    // A scheduler that fails shows no next run instead of breaking the list.
    scheduler->failing = true;
    EXPECT_EQ(jobs.ListViewRows(2, {})[0].Texts[3], "");
    // GetTask also gives no value rather than throwing while the scheduler fails.
    EXPECT_FALSE(jobs.GetTask(ran).has_value());
}

TEST_F(JobStore, LatestExecutionDateIgnoresValuesThatDoNotConvert)
{
    TJob jobs;
    EXPECT_EQ(jobs.GetLatestExecutionDate(), NullDate);
    // Text, a negative value, a comma decimal, empty text and an overflowing value are all
    // ignored; with only these and the damaged record, the result stays NullDate.
    for (const char *date : {"not a date", "-0.1", "45000,75", "", "1e999"})
        store(jobs, fieldList({{"Name", "x"}, {"LastExecutionDate", date}}));
    storeDamaged();
    EXPECT_EQ(jobs.GetLatestExecutionDate(), NullDate);

    store(jobs, fieldList({{"Name", "y"}, {"LastExecutionDate", "45000.25"}}));
    store(jobs, fieldList({{"Name", "z"}, {"LastExecutionDate", "45001.5"}}));
    // "-5" would lose to 45001.5 anyway; the "-0.1" case above shows that negatives are ignored in
    // any case.
    store(jobs, fieldList({{"Name", "old"}, {"LastExecutionDate", "-5"}}));
    EXPECT_DOUBLE_EQ(jobs.GetLatestExecutionDate(), 45001.5);
}

TEST_F(JobStore, LastExecutionsShowEveryRunAdditionAndDeletion)
{
    TJob jobs;
    const std::string key = store(jobs, fieldList({{"Name", "x"}, {"LastExecutionDate", "45001.5"}}));
    storeDamaged();
    const auto before = jobs.GetLastExecutions();
    // The damaged record is absent; the entry holds the date text as stored and an empty result,
    // since none was saved.
    EXPECT_EQ(before, (std::map<std::string, qv::TLastExecution>{{key, {"45001.5", ""}}}));

    // A run that started earlier than the one shown still shows as a change.
    jobs.SaveFields(fieldList({{"Name", "x"}, {"LastExecutionDate", "45000.5"}, {"LastExecutionResult", "Success"}}),
                    key);
    EXPECT_EQ(jobs.GetLastExecutions().at(key), (qv::TLastExecution{"45000.5", "Success"}));
    const std::string added = store(jobs, fieldList({{"Name", "y"}}));
    // A record with no run date still counts as an entry.
    EXPECT_EQ(jobs.GetLastExecutions().size(), 2u);
    jobs.DeleteObject(added);
    jobs.DeleteObject(key);
    EXPECT_TRUE(jobs.GetLastExecutions().empty());
}

TEST_F(JobStore, DeletingAJobRemovesItsTaskEvenWhenTheSchedulerFails)
{
    const auto scheduler = std::make_shared<FakeScheduler>();
    TJob jobs(scheduler);
    const std::string first = store(jobs, fieldList({{"Name", "first"}}));
    const std::string second = store(jobs, fieldList({{"Name", "second"}}));
    scheduler->tasks[first] = std::nullopt;

    // DeleteObject returns the deleted key and removes the job's task as well as its record.
    EXPECT_EQ(jobs.DeleteObject(first), first);
    EXPECT_FALSE(scheduler->tasks.contains(first));
    EXPECT_EQ(jobs.GetJobName(first), "");

    // With the scheduler failing, the record is still deleted; deleted shows a delete attempt for
    // both keys, the failed one included.
    scheduler->failing = true;
    EXPECT_EQ(jobs.DeleteObject(second), second);
    EXPECT_EQ(jobs.GetJobName(second), "");
    EXPECT_EQ(scheduler->deleted, (std::vector<std::string>{first, second}));
}

} // namespace
