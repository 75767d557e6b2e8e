/*
 * Checks two parts of a job's test run: JobTestFollowUpText, which names the follow-up job tied to
 * the run's outcome, and SetupJobTestRun, which fills a TJobThread from a form's fields. The
 * helpers save named jobs into a TJob under fresh keys and build field lists, so the follow-up
 * fields can point at real stored jobs.
 */
#include "engine/JobTestRun.h"

#include "engine/ItemKinds.h"
#include "engine/Job.h"
#include "engine/JobItems.h"
#include "engine/JobThread.h"
#include "framework/text/StringUtils.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

TStringList fieldList(std::initializer_list<std::pair<const char *, const char *>> values)
{
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, TString(value));
    return fields;
}

std::string storeJob(TJob &jobs, const char *name)
{
    // NewRegistryId gives each stored job a fresh key, which is returned for the follow-up fields
    // to refer to.
    const std::string key = NewRegistryId(jobs.Key, 16);
    jobs.SaveFields(fieldList({{"Name", name}}), key);
    return key;
}

} // namespace

TEST(JobTestRun, NamesTheFollowUpJobOfTheDecidingOutcomeOnly)
{
    TJob jobs;
    // Brackets and a format sign in the name would show up in the text if the name were escaped or
    // formatted.
    const std::string major = storeJob(jobs, "Clean up [after] %s");
    const std::string minor = storeJob(jobs, "Report");
    const std::string one = storeJob(jobs, "Archive");
    const std::string no = storeJob(jobs, "Wait");
    // Every outcome is ticked and has its own job, so each case only decides which one wins.
    const TStringList all = fieldList({{"ExecuteMajor", "1"}, {"ExecuteMajorJob", major.c_str()},
                                       {"ExecuteMinor", "1"}, {"ExecuteMinorJob", minor.c_str()},
                                       {"ExecuteOne", "1"}, {"ExecuteOneJob", one.c_str()},
                                       {"ExecuteNo", "1"}, {"ExecuteNoJob", no.c_str()}});
    struct Case {
        const char *what;
        // Going by the cases, the four flags read in order as aborted, major error, minor errors
        // and a source found; the empty value has all of them off.
        TRunOutcome outcome;
        const char *switchedOff;
        std::string expected;
    };
    // The flags stack: the major-error case also has minor errors and a find set, yet only the
    // major job is named, so the worst outcome decides, and an abort names none.
    const Case cases[] = {
        {"major error", {false, true, true, true}, nullptr,
         // The job's name is put in as it stands.
         "Due to a major error during execution, job [Clean up [after] %s] would now be run"},
        {"minor errors", {false, false, true, true}, nullptr,
         "Due to minor errors during execution, job [Report] would now be run"},
        {"files found", {false, false, false, true}, nullptr,
         "Due to a successful execution with at least one source found, job [Archive] would now be run"},
        {"nothing found", {}, nullptr,
         "Due to a successful execution with no sources found, job [Wait] would now be run"},
        {"aborted", {true, false, false, true}, nullptr, ""},
        {"major error not ticked: the minor one does not step in", {false, true, true, true}, "ExecuteMajor", ""},
    };
    for (const Case &c : cases) {
        // Each case works on a copy, so a field switched off for one case stays on for the next.
        TStringList fields = all;
        if (c.switchedOff)
            jobs.SetField(c.switchedOff, "0", fields);
        EXPECT_EQ(JobTestFollowUpText(jobs, c.outcome, fields), c.expected) << c.what;
    }
    // A key with no stored job behind it yields empty text rather than a name.
    EXPECT_EQ(JobTestFollowUpText(jobs, {}, fieldList({{"ExecuteNo", "1"}, {"ExecuteNoJob", "NOSUCHJOBNOSUCHJ"}})), "")
        << "a follow-up job that no longer exists";
}

TEST(JobTestRun, TakesTheFormsItemsAndLogSettingsAndNoLogFile)
{
    TJob jobs;
    TSources sources;
    const std::string sourceRows = sources.ListToString({TStringList{"Type=1", "Path=/in/"}});
    const TStringList fields = fieldList({{"Sources", sourceRows.c_str()}, {"LogLevel", "x"}, {"ClearLog", "1"}});
    const TItemKinds kinds;
    TJobThread run;
    // The form's fields give the sources and log settings, and the string list after them becomes
    // the run's constants, as the Dest check shows.
    SetupJobTestRun(run, jobs, fields, TStringList{"Dest=/out"}, kinds);
    ASSERT_EQ(run.Sources.size(), 1u);
    EXPECT_EQ(run.Sources[0].Values("Path"), "/in/");
    EXPECT_TRUE(run.Actions.empty());
    EXPECT_EQ(run.Reporting.LogMode, 2) << "a log level that is no number logs everything";
    EXPECT_TRUE(run.Reporting.LogFile.empty());
    EXPECT_TRUE(run.ClearLogAtStart);
    EXPECT_EQ(run.Constants.Values("Dest"), "/out");
    EXPECT_FALSE(run.RecordResult) << "a test records nothing";
}
