// The job run and its unattended chain with scripted item workers, so the
// order of events, the outcome and the record can be checked exactly.
#include "engine/Job.h"
#include "engine/JobRun.h"
#include "engine/JobThread.h"
#include "engine/RunStop.h"
#include "engine/ThreadWithFileFilter.h"
#include "framework/values/TypedValue.h"
#include "platform/Registry.h"
#include "platform/RunLock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using qv::TStringList;
using Lines = std::vector<std::string>;

const std::string Key = "JOBJOBJOBJOBJOBA";

// A worker doing what its item's values script: "Add" a file name to the
// list, log an error line ("LogError"), fail with a message ("Fail"), or run a
// hook the test installs ("Hook").
class ScriptedWorker : public qv::TSourceThread {
public:
    using TSourceThread::TSourceThread;

    static inline std::function<void(ScriptedWorker &)> hook;

    void LoadFromValues(const TStringList &values, const TStringList &constants) override
    {
        Setup("/scripted/", {}, constants, false, 0);
        script_ = values;
    }

    void Execute() override
    {
        if (!script_.Values("Add").empty())
            AddFileRecord(Folder, script_.Values("Add"), "", 1, 0, 0);
        if (!script_.Values("LogError").empty())
            Log(qv::LogError, script_.Values("LogError"));
        if (script_.Values("Hook") == "1" && hook)
            hook(*this);
        if (!script_.Values("Fail").empty())
            throw qv::Exception(script_.Values("Fail"));
    }

private:
    TStringList script_;
};

class JobRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        kinds.AddSource(qv::TSourceType::File, qv::WorkerMaker<ScriptedWorker>());
        kinds.AddAction(qv::TActionType::Copy, qv::WorkerMaker<ScriptedWorker>());
        ScriptedWorker::hook = nullptr;
        qv::ForgetRunStop();
    }

    void store(const std::vector<TStringList> &sources, const std::vector<TStringList> &actions,
               const TStringList &extra = {}, const std::string &key = Key)
    {
        qv::TJob jobs;
        TStringList fields;
        jobs.SetField("Name", "Scripted", fields);
        for (int i = 0; i < extra.Count(); ++i)
            jobs.SetField(extra.Names(i), extra.ValueFromIndex(i), fields);
        jobs.SetField("Sources", jobs.ListToString(sources), fields);
        jobs.SetField("Actions", jobs.ListToString(actions), fields);
        jobs.SaveFields(fields, key);
    }

    static std::string stored(const std::string &field)
    {
        qv::TJob jobs;
        TStringList fields;
        return jobs.LoadFields(fields, Key) ? jobs.GetFieldValue(field, fields) : "<no record>";
    }

    std::string runUnattended() { return qv::RunJobUnattended(Key, kinds, report); }

    // Runs the chain from key; chainLines gets the lines it wrote, in order.
    qv::TChainReport runChain(const std::string &key = Key)
    {
        chainLines.clear();
        return qv::RunJobChain(key, kinds, [this](const std::string &line) { chainLines.push_back(line); });
    }

    static Lines log()
    {
        TStringList text;
        text.SetText(qvtest::readFile(qv::GetLogFileName(Key)));
        Lines lines;
        for (int i = 0; i < text.Count(); ++i) {
            // Cut "<date> <time> <am/pm> ".
            std::string line = text[i];
            for (int words = 0; words < 3 && !line.empty(); ++words)
                line = line.substr(std::min(line.size(), line.find(' ') + 1));
            lines.push_back(line);
        }
        return lines;
    }

    qv::TItemKinds kinds;
    qv::TChainReport report;
    Lines chainLines;
};

TEST_F(JobRun, FramesEveryItemAndSucceeds)
{
    store({TStringList{"Type=0", "Add=a.txt"}, TStringList{"Type=7"}}, {TStringList{"Type=0"}});
    EXPECT_EQ(runUnattended(), "");
    EXPECT_EQ(log(), (Lines{"+ + + Job started + + +", "+ + File source started + +", "- - File source completed - -",
                            "* * Unsupported source skipped * *", "+ + Copy action started + +",
                            "- - Copy action completed - -", "- - - Job completed - - -", ""}));
    EXPECT_EQ(stored("LastExecutionResult"), "Success");
    const double started = qv::StrDotToFloat(stored("LastExecutionDate"));
    EXPECT_NEAR(started, qv::Now(), 1.0 / 24 / 60);
}

TEST_F(JobRun, AFailingFirstSourceStopsTheRun)
{
    store({TStringList{"Type=0", "Fail=Source broke"}, TStringList{"Type=0", "Add=never.txt"}},
          {TStringList{"Type=0", "Add=never.txt"}});
    runUnattended();
    EXPECT_EQ(log(), (Lines{"+ + + Job started + + +", "+ + File source started + +", "ERROR! Source broke",
                            "- - - Job completed - - -", ""}));
    EXPECT_EQ(stored("LastExecutionResult"), "Source broke");
}

TEST_F(JobRun, OutcomeChoosesTheFollowUp)
{
    struct Case {
        const char *name;
        std::vector<TStringList> sources;
        const char *expected;
    } cases[] = {
        {"major", {TStringList{"Type=0", "Fail=x"}}, "MAJORMAJORMAJORM"},
        {"minor", {TStringList{"Type=0", "LogError=x", "Add=a"}}, "MINORMINORMINORM"},
        {"files", {TStringList{"Type=0", "Add=a"}}, "ONEONEONEONEONEO"},
        {"none", {TStringList{"Type=0"}}, "NONONONONONONONO"},
        {"no sources", {}, "NONONONONONONONO"},
    };
    const TStringList followUps{"ExecuteMajor=1", "ExecuteMajorJob=MAJORMAJORMAJORM", "ExecuteMinor=1",
                                "ExecuteMinorJob=MINORMINORMINORM", "ExecuteOne=1",
                                "ExecuteOneJob=ONEONEONEONEONEO", "ExecuteNo=1", "ExecuteNoJob=NONONONONONONONO"};
    for (const Case &c : cases) {
        store(c.sources, {}, followUps);
        EXPECT_EQ(runUnattended(), c.expected) << c.name;
    }
}

TEST_F(JobRun, TheResultGoesIntoTheRecordAsItIsAfterTheRun)
{
    // Edited while running: the edit stays, the result is added.
    store({TStringList{"Type=0", "Hook=1"}}, {});
    ScriptedWorker::hook = [](ScriptedWorker &) {
        qv::TJob jobs;
        TStringList fields;
        jobs.LoadFields(fields, Key);
        jobs.SetField("Name", "Renamed meanwhile", fields);
        jobs.SaveFields(fields, Key);
    };
    runUnattended();
    EXPECT_EQ(stored("Name"), "Renamed meanwhile");
    EXPECT_EQ(stored("LastExecutionResult"), "Success");

    // Deleted while running: not brought back.
    ScriptedWorker::hook = [](ScriptedWorker &) { qv::TJob().DeleteObject(Key); };
    runUnattended();
    EXPECT_EQ(stored("Name"), "<no record>");
}

// A run set up by the window: the constants the user chose to keep are saved
// with the result into the record as it is after the run, and nothing else of
// what was loaded before the run is written back.
TEST_F(JobRun, ChosenConstantDefaultsAreSavedWithTheResult)
{
    store({TStringList{"Type=0", "Hook=1"}}, {}, TStringList{"CustomConstants=Target=old"});
    ScriptedWorker::hook = [](ScriptedWorker &) {
        qv::TJob jobs;
        TStringList fields;
        jobs.LoadFields(fields, Key);
        jobs.SetField("Description", "Edited meanwhile", fields);
        jobs.SaveFields(fields, Key);
    };
    qv::TJob jobs;
    TStringList fields;
    ASSERT_TRUE(jobs.LoadFields(fields, Key));
    qv::TJobThread run;
    run.SetFinishPause([](std::chrono::milliseconds) {});
    qv::SetupJobRun(run, jobs, Key, fields, TStringList{"Target=new"}, kinds, std::string("Target=new"));
    run.Execute();
    EXPECT_EQ(stored("CustomConstants"), "Target=new");
    EXPECT_EQ(stored("Description"), "Edited meanwhile");
    EXPECT_EQ(stored("LastExecutionResult"), "Success");
}

// A result that cannot be saved is the run's last error line; the outcome,
// and with it the follow-up job, stays as the run made it.
TEST_F(JobRun, AResultThatCannotBeSavedIsLoggedInsideTheRun)
{
    qv::TJobThread run;
    run.SetFinishPause([](std::chrono::milliseconds) {});
    run.Kinds = &kinds;
    run.Reporting.LogFile = qv::GetLogFileName(Key).string();
    run.Reporting.LevelPrefixes = &qv::LevelNames();
    run.Sources = {TStringList{"Type=0", "Add=a.txt"}};
    std::string result;
    run.RecordResult = [&](const qv::TJobThread &ended) {
        result = ended.Result();
        throw qv::Exception("database is locked");
    };
    run.Execute();
    const std::string error = "The result of the run could not be saved: database is locked";
    EXPECT_EQ(result, "Success");
    EXPECT_EQ(log(), (Lines{"+ + + Job started + + +", "+ + File source started + +", "- - File source completed - -",
                            "No actions are defined.", "ERROR! " + error, "- - - Job completed - - -", ""}));
    EXPECT_EQ(run.RecordError, error);
    EXPECT_FALSE(run.MinorError || run.MajorError);
    EXPECT_TRUE(run.SourcesFound);
}

// What the process that ran a chain says, and its exit status: a failure
// outweighs item errors, and a job already running is no failure.
TEST_F(JobRun, TheChainReportNamesEachJobThatDidNotEndCleanly)
{
    const std::string log = qv::GetLogFileName(Key).string();
    const std::string job = "Job \"Scripted\" (" + Key + ")";
    struct Case {
        const char *what;
        std::vector<TStringList> sources;
        int status;
        Lines lines;
    } cases[] = {
        {"clean", {TStringList{"Type=0", "Add=a"}}, 0, {}},
        {"item error", {TStringList{"Type=0", "LogError=x"}}, 2, {job + ": an item logged an error, see " + log}},
        {"major error", {TStringList{"Type=0", "LogError=x"}, TStringList{"Type=0", "Fail=Disk\nfull"}}, 1,
         {job + ": the run failed: Disk\\nfull"}},
    };
    for (const Case &c : cases) {
        store(c.sources, {});
        const qv::TChainReport chain = runChain();
        EXPECT_EQ(chain.ExitStatus(), c.status) << c.what;
        EXPECT_EQ(chainLines, c.lines) << c.what;
    }

    {
        const qv::TRunLock running(qv::RunLockFile(Key));
        const qv::TChainReport chain = runChain();
        EXPECT_EQ(chain.ExitStatus(), 0) << "already running";
        EXPECT_EQ(chainLines, Lines{});
    }

    qv::Registry::CurrentUser()->ReplaceValues(std::string(qv::TJob::CollectionKey) + "\\" + Key,
                                               {qv::RegistryValue::Binary("data1", "random bytes")});
    const qv::TChainReport damaged = runChain();
    EXPECT_EQ(damaged.ExitStatus(), 1);
    EXPECT_EQ(chainLines, Lines{"Job " + Key + ": its record cannot be read"});

    const qv::TChainReport unknown = runChain("NOSUCHJOBNOSUCHJ");
    EXPECT_EQ(unknown.ExitStatus(), 1);
    EXPECT_EQ(chainLines, Lines{"Job NOSUCHJOBNOSUCHJ: no job is stored under this key in " +
                                   qv::GetLogFileName(Key).parent_path().string()});
}

// A chain that leads back to its first job runs for good: the line of each
// job that logged an error goes out when that job ends, and the report keeps
// none of them.
TEST_F(JobRun, AnEndlessChainTellsEachJobAsItEnds)
{
    const std::string back = "BACKBACKBACKBACK";
    store({TStringList{"Type=0", "LogError=x", "Hook=1"}}, {},
          TStringList{"ExecuteMinor=1", "ExecuteMinorJob=" + back});
    store({}, {}, TStringList{"Name=Back", "ExecuteNo=1", "ExecuteNoJob=" + Key}, back);
    const std::string line = "Job \"Scripted\" (" + Key + "): an item logged an error, see " +
                             qv::GetLogFileName(Key).string();
    int passes = 0;
    ScriptedWorker::hook = [&](ScriptedWorker &) {
        ++passes;
        EXPECT_EQ(chainLines, Lines(passes - 1, line)) << "pass " << passes;
        // Ends the loop: a follow-up job deleted meanwhile ends the chain.
        if (passes == 5)
            qv::TJob().DeleteObject(back);
    };
    const qv::TChainReport chain = runChain();
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(chainLines, Lines(5, line));
    EXPECT_EQ(chain.ExitStatus(), 2);
}

// A follow-up job deleted since it was chosen ends the chain quietly; one
// whose record is damaged is reported.
TEST_F(JobRun, AFollowUpJobThatCannotBeLoaded)
{
    const std::string next = "NEXTNEXTNEXTNEXT";
    store({}, {}, TStringList{"ExecuteNo=1", "ExecuteNoJob=" + next});
    EXPECT_EQ(runChain().ExitStatus(), 0);
    qv::Registry::CurrentUser()->ReplaceValues(std::string(qv::TJob::CollectionKey) + "\\" + next, {});
    const qv::TChainReport chain = runChain();
    EXPECT_EQ(chain.ExitStatus(), 1);
    EXPECT_EQ(chainLines, Lines{"Job " + next + ": its record cannot be read"});
}

TEST_F(JobRun, AbortEndsTheRunWithoutFollowUp)
{
    // An abort from another thread reaches the running item through the job.
    qv::TJobThread run;
    run.Kinds = &kinds;
    run.SetFinishPause([](std::chrono::milliseconds) {});
    run.Sources = {TStringList{"Type=0", "Hook=1"}, TStringList{"Type=0", "Add=late.txt"}};
    ScriptedWorker::hook = [&run](ScriptedWorker &worker) {
        run.Terminate();
        worker.CheckAborted();
    };
    run.Execute();
    EXPECT_TRUE(run.MajorError);
    EXPECT_EQ(run.ErrorMessage, "Aborted");
    EXPECT_EQ(run.FileList.Count(), 0);
    TStringList fields;
    qv::TJob jobs;
    jobs.SetField("ExecuteMajor", "1", fields);
    jobs.SetField("ExecuteMajorJob", "MAJORMAJORMAJORM", fields);
    EXPECT_EQ(jobs.GetFollowUpJob({run.Terminated(), run.MajorError, run.MinorError, run.SourcesFound}, fields), "");
}

// A stop signal aborts the run in progress as the window's Abort does, and
// whoever waits for the runs to end (the window program, before it goes)
// finds the aborted run recorded and its log closed. A stop before a job
// starts leaves it unstarted.
TEST_F(JobRun, AStopSignalAbortsTheRunAndStartsNoFollowUp)
{
    const std::string next = "NEXTNEXTNEXTNEXT";
    store({TStringList{"Type=0", "Hook=1"}}, {TStringList{"Type=0", "Add=never.txt"}},
          TStringList{"ExecuteMajor=1", "ExecuteMajorJob=" + next});
    std::string resultSeen;
    Lines logSeen;
    std::thread signalled;
    ScriptedWorker::hook = [&](ScriptedWorker &worker) {
        signalled = std::thread([&] {
            qv::StopRuns(SIGTERM);
            qv::WaitForRunsToEnd();
            resultSeen = stored("LastExecutionResult");
            logSeen = log();
        });
        while (!worker.Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker.CheckAborted();
    };
    const qv::TChainReport chain = runChain();
    signalled.join();
    EXPECT_EQ(chain.ExitStatus(), 1);
    EXPECT_EQ(chainLines, Lines{"Job \"Scripted\" (" + Key + "): the run was stopped by SIGTERM"});
    EXPECT_EQ(resultSeen, "Aborted");
    ASSERT_GE(logSeen.size(), 3u);
    EXPECT_EQ(Lines(logSeen.end() - 3, logSeen.end()), (Lines{"ERROR! Aborted", "- - - Job completed - - -", ""}));
    EXPECT_EQ(stored("LastExecutionResult"), "Aborted");

    store({}, {}, TStringList{"LastExecutionResult=Earlier"});
    std::filesystem::remove(qv::GetLogFileName(Key));
    const qv::TChainReport stopped = runChain();
    qv::ForgetRunStop();
    EXPECT_EQ(stopped.ExitStatus(), 1);
    EXPECT_EQ(chainLines, Lines{"Job " + Key + ": not started, the program was stopped by SIGTERM"});
    EXPECT_FALSE(std::filesystem::exists(qv::GetLogFileName(Key)));
    EXPECT_EQ(stored("LastExecutionResult"), "Earlier");
}

// A stop that comes once the run's work is over (after its last abort check,
// or while its result is recorded) leaves that result standing: the run
// reports as its result says, and only the follow-up job it chose is refused,
// with its own line.
TEST_F(JobRun, AStopAfterTheWorkEndedLeavesTheResultStanding)
{
    const std::string next = "NEXTNEXTNEXTNEXT";
    const struct {
        const char *what;
        TStringList followUp;
        int status;
        Lines lines;
    } cases[] = {
        {"with a follow-up", TStringList{"ExecuteOne=1", "ExecuteOneJob=" + next}, 1,
         {"Job " + next + ": not started, the program was stopped by SIGTERM"}},
        {"without one", {}, 0, {}},
    };
    ScriptedWorker::hook = [](ScriptedWorker &) { qv::StopRuns(SIGTERM); };
    for (const auto &c : cases) {
        qv::ForgetRunStop();
        std::filesystem::remove(qv::GetLogFileName(Key));
        store({TStringList{"Type=0", "Add=a"}}, {TStringList{"Type=0", "Hook=1"}}, c.followUp);
        const qv::TChainReport chain = runChain();
        EXPECT_EQ(chain.ExitStatus(), c.status) << c.what;
        EXPECT_EQ(chainLines, c.lines) << c.what;
        EXPECT_EQ(stored("LastExecutionResult"), "Success") << c.what;
        const Lines lines = log();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR! Aborted"), 0) << c.what;
        ASSERT_GE(lines.size(), 2u) << c.what;
        EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"- - - Job completed - - -", ""})) << c.what;
    }

    qv::ForgetRunStop();
    qv::TJobThread run;
    run.Kinds = &kinds;
    run.SetFinishPause([](std::chrono::milliseconds) {});
    run.RecordResult = [](const qv::TJobThread &) { qv::StopRuns(SIGTERM); };
    run.Execute();
    qv::ForgetRunStop();
    EXPECT_FALSE(run.Terminated()) << "a stop while the result is recorded";
    EXPECT_EQ(run.Result(), "Success");
}

TEST_F(JobRun, LevelNamesOnlyMarkErrors)
{
    EXPECT_EQ(qv::LevelNames(), (TStringList{"Started", "", "ERROR!", "Started", "", "ERROR!"}));
    EXPECT_TRUE(qv::IsValidJobKey("ABCDEFGHIJKLMNOP"));
    for (const char *bad : {"", "abcdefghijklmnop", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOPQ", "ABCDEFGH/JKLMNOP"})
        EXPECT_FALSE(qv::IsValidJobKey(bad)) << bad;
}

} // namespace
