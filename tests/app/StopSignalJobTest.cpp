// The program run as cron runs it, stopped by the signals that cron at
// shutdown, `timeout`, Ctrl+C or a closed terminal send, while a command
// action's program is running.
#include "QuorvixRunner.h"

#include "engine/JobRun.h"
#include "platform/RunLock.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using qv::TStringList;
using Clock = std::chrono::steady_clock;

const std::string Job = "STOPSTOPSTOPSTOP";
const std::string FollowUp = "FOLLOWFOLLOWFOLL";

// Processes of the group that have not ended (zombies left to a slow reaper
// count as ended).
int liveMembers(pid_t group)
{
    int live = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        int parent = 0, processGroup = 0;
        if (sscanf(text.c_str() + text.rfind(')') + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state != 'Z')
            ++live;
    }
    return live;
}

// One file, and a command action whose shell writes its pid (which leads its
// process group) and then sleeps long; the job's major-error follow-up is
// stored, so that a follow-up started after a stop would show.
class StopSignal : public ::testing::Test {
protected:
    void storeJob(const std::string &script)
    {
        qvtest::writeFile(dir / "In/a.txt", "a");
        qvtest::storeJob(Job, {"Name=Nightly", "ExecuteMajor=1", "ExecuteMajorJob=" + FollowUp},
                         {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                         {TStringList{"Type=8", "Path=sh -c '" + script + "'"}});
        qvtest::storeJob(FollowUp, {"Name=Follow-up"});
    }

    // The pid the action's shell wrote, once it runs; 0 when it never did.
    pid_t waitForAction() const
    {
        for (const auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            if (!std::filesystem::exists(started))
                continue;
            const std::string pid = qvtest::readFile(started);
            if (!pid.empty() && pid.back() == '\n')
                return std::stoi(pid);
        }
        return 0;
    }

    static bool groupEnds(pid_t group)
    {
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(10)))
            if (liveMembers(group) == 0)
                return true;
        return false;
    }

    qvtest::TempDir dir;
    const std::string started = (dir / "started").string();
};

TEST_F(StopSignal, TheFirstSignalAbortsTheRunAsTheWindowsAbortDoes)
{
    storeJob("echo $$ > " + started + "; sleep 30; touch " + (dir / "done").string());
    for (const auto &[signal, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        std::filesystem::remove(started);
        std::filesystem::remove(qv::GetLogFileName(Job));
        const auto program = qvtest::startQuorvix({Job});
        const pid_t action = waitForAction();
        ASSERT_NE(action, 0) << name;
        kill(static_cast<pid_t>(program->processId()), signal);
        ASSERT_TRUE(program->waitForFinished(30000)) << name;
        const bool actionEnded = groupEnds(action);
        kill(-action, SIGKILL);

        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(program->exitCode(), 1) << name;
        EXPECT_EQ(program->readAllStandardError().toStdString(),
                  "Job \"Nightly\" (" + Job + "): the run was stopped by " + name + "\n");
        EXPECT_TRUE(actionEnded) << name << ": the action's process group is ended with the run";
        const std::vector<std::string> log = qvtest::logLines(Job);
        ASSERT_GE(log.size(), 3u) << name;
        EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                  (std::vector<std::string>{"ERROR! Aborted", "- - - Job completed - - -", ""}))
            << name;
        const TStringList record = qvtest::loadJob(Job);
        EXPECT_EQ(record.Values("LastExecutionResult"), "Aborted") << name;
        EXPECT_FALSE(record.Values("LastExecutionDate").empty()) << name;
        EXPECT_TRUE(qvtest::logLines(FollowUp).empty()) << name << ": an aborted run has no follow-up";
        EXPECT_TRUE(qv::TRunLock(qv::RunLockFile(Job)).Acquired()) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "done"));
}

// The action's shell ignores SIGTERM, so the aborted run waits for it a few
// seconds before it kills it; a second signal does not wait, but takes the
// command with it: the job's lock is free once the program has ended, and a
// new run of the job must not find the old command still at work.
TEST_F(StopSignal, ASecondSignalEndsTheProgramAtOnce)
{
    storeJob("trap \"\" TERM; echo $$ > " + started + "; sleep 30");
    const auto program = qvtest::startQuorvix({Job});
    const pid_t action = waitForAction();
    ASSERT_NE(action, 0);
    const auto pid = static_cast<pid_t>(program->processId());
    kill(pid, SIGTERM);
    const bool stillRunning = !program->waitForFinished(300);
    const Clock::time_point second = Clock::now();
    kill(pid, SIGINT);
    ASSERT_TRUE(program->waitForFinished(30000));
    const auto took = Clock::now() - second;
    const bool actionEnded = groupEnds(action);
    kill(-action, SIGKILL);
    EXPECT_TRUE(stillRunning) << "the first signal waits for the run's abort";
    EXPECT_EQ(program->exitStatus(), QProcess::CrashExit) << "ended by the signal";
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_TRUE(actionEnded) << "the action's process group ends with the program";
}

// A chain that leads back to itself runs until it is stopped: the line of
// each job that logged an error reaches stderr when that job ends, not all
// at once at the stop.
TEST_F(StopSignal, AnEndlessChainTellsEachJobAsItEnds)
{
    qvtest::writeFile(dir / "In/a.txt", "new");
    qvtest::writeFile(dir / "Out/a.txt", "old");
    qvtest::storeJob(Job, {"Name=Loop", "LogLevel=1", "ExecuteMinor=1", "ExecuteMinorJob=" + FollowUp},
                     {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=0", "Path=" + (dir / "Out").string(), "Overwrite=0"}});
    qvtest::storeJob(FollowUp, {"Name=Back", "LogLevel=1", "ExecuteNo=1", "ExecuteNoJob=" + Job});
    const std::string line =
        "Job \"Loop\" (" + Job + "): an item logged an error, see " + qv::GetLogFileName(Job).string();

    const auto program = qvtest::startQuorvix({Job});
    program->setReadChannel(QProcess::StandardError);
    std::string err;
    const auto linesTold = [&err] { return std::count(err.begin(), err.end(), '\n'); };
    for (const auto deadline = Clock::now() + std::chrono::seconds(30); linesTold() < 3 && Clock::now() < deadline;)
        if (program->waitForReadyRead(100))
            err += program->readAllStandardError().toStdString();
    const bool toldWhileRunning = linesTold() >= 3 && program->state() == QProcess::Running;
    kill(static_cast<pid_t>(program->processId()), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(30000));
    err += program->readAllStandardError().toStdString();

    EXPECT_TRUE(toldWhileRunning);
    EXPECT_EQ(program->exitCode(), 1);
    TStringList lines;
    lines.SetText(err);
    int told = 0, stops = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        told += lines[i] == line;
        stops += lines[i].find("SIGTERM") != std::string::npos;
    }
    EXPECT_GE(told, 3) << err;
    EXPECT_EQ(stops, 1) << err;
    EXPECT_EQ(told + stops, lines.Count()) << err;
}

// nohup, or a script's background command: what the program was started
// ignoring does not stop it.
TEST_F(StopSignal, ASignalIgnoredAtStartStaysIgnored)
{
    storeJob("echo $$ > " + started + "; sleep 1");
    const auto program = qvtest::startQuorvix({Job}, [] {
        signal(SIGHUP, SIG_IGN);
        signal(SIGINT, SIG_IGN);
    });
    ASSERT_NE(waitForAction(), 0);
    const auto pid = static_cast<pid_t>(program->processId());
    kill(pid, SIGHUP);
    kill(pid, SIGINT);
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
    EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");
}

} // namespace
