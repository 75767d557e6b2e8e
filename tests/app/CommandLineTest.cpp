// The program run as cron runs it: a separate process with a job key, no
// display and no locale, checked through its log, its files and the record.
#include "QuorvixRunner.h"

#include "engine/JobRun.h"
#include "platform/RunLock.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using qv::TStringList;
using qvtest::logLines;
using qvtest::runQuorvix;
using Lines = std::vector<std::string>;

const std::string JobA = "AAAAAAAAAAAAAAAA";
const std::string JobB = "BBBBBBBBBBBBBBBB";
const std::string JobC = "CCCCCCCCCCCCCCCC";

class CommandLine : public ::testing::Test {
protected:
    // Runs the program and checks what every command-line run must do.
    void run(const std::vector<std::string> &args)
    {
        const qvtest::ProgramResult result = runQuorvix(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
};

TEST_F(CommandLine, JobWithoutItemsSucceedsAndRecordsItsRun)
{
    qvtest::storeJob(JobA, {"Name=Empty"});
    run({JobA});
    EXPECT_EQ(logLines(JobA), (Lines{"+ + + Job started + + +", "No sources are defined.", "No actions are defined.",
                                     "- - - Job completed - - -", ""}));
    const TStringList record = qvtest::loadJob(JobA);
    EXPECT_EQ(record.Values("Name"), "Empty");
    EXPECT_EQ(record.Values("LastExecutionResult"), "Success");
    EXPECT_FALSE(record.Values("LastExecutionDate").empty());
}

TEST_F(CommandLine, UnsupportedTypesAreSkippedAndAMissingTypeIsAMajorError)
{
    qvtest::storeJob(JobA, {"Name=Odd"}, {TStringList{"Type=5"}}, {TStringList{"Type=14"}});
    qvtest::storeJob(JobB, {"Name=Broken"}, {TStringList{"Path=/tmp"}}, {TStringList{"Type=14"}});
    run({JobA});
    run({JobB});
    EXPECT_EQ(logLines(JobA), (Lines{"+ + + Job started + + +", "* * Unsupported source skipped * *",
                                     "* * Unsupported action skipped * *", "- - - Job completed - - -", ""}));
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");

    const std::string conversionError = "'' is not a valid integer value";
    EXPECT_EQ(logLines(JobB),
              (Lines{"+ + + Job started + + +", "ERROR! " + conversionError, "- - - Job completed - - -", ""}));
    EXPECT_EQ(qvtest::loadJob(JobB).Values("LastExecutionResult"), conversionError);
}

TEST_F(CommandLine, FollowUpJobIsChosenByTheOutcomeWithoutFallThrough)
{
    // A run without sources found nothing: only the "no files" branch counts.
    qvtest::storeJob(JobA, {"Name=A", "ExecuteNo=1", "ExecuteNoJob=" + JobB, "ExecuteOne=1", "ExecuteOneJob=" + JobC});
    qvtest::storeJob(JobB, {"Name=B", "ExecuteNo=0", "ExecuteNoJob=" + JobC});
    qvtest::storeJob(JobC, {"Name=C"});
    run({JobA});
    EXPECT_FALSE(logLines(JobA).empty());
    EXPECT_FALSE(logLines(JobB).empty());
    EXPECT_TRUE(logLines(JobC).empty()) << "B's flag is off: no follow-up";

    // A major error takes its own branch, not the "no files" one.
    qvtest::storeJob(JobA, {"Name=A", "ExecuteMajor=1", "ExecuteMajorJob=" + JobC, "ExecuteNo=1",
                            "ExecuteNoJob=" + JobB},
                     {TStringList{"Path=no type"}});
    std::filesystem::remove(qv::GetLogFileName(JobB));
    run({JobA});
    EXPECT_TRUE(logLines(JobB).empty());
    EXPECT_FALSE(logLines(JobC).empty());
}

TEST_F(CommandLine, LogLevelsAndClearLog)
{
    qvtest::storeJob(JobA, {"Name=Quiet", "LogLevel=1"}, {TStringList{"Type=x"}});
    run({JobA});
    EXPECT_EQ(logLines(JobA), (Lines{"ERROR! 'x' is not a valid integer value"}));

    qvtest::storeJob(JobB, {"Name=Silent", "LogLevel=0"});
    run({JobB});
    EXPECT_FALSE(std::filesystem::exists(qv::GetLogFileName(JobB)));

    qvtest::storeJob(JobC, {"Name=Fresh", "LogLevel=junk", "ClearLog=1"});
    run({JobC});
    run({JobC});
    EXPECT_EQ(logLines(JobC).size(), 5u) << "the second run cleared the first one's lines";
}

TEST_F(CommandLine, KeysInAnyCaseAndUnknownKeys)
{
    qvtest::storeJob(JobA, {"Name=A"});
    run({"aaaaaaaaaaaaaaaa", "ignored second parameter"});
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");

    // Unknown keys, keys that could name no record, and a near miss of the keyword.
    for (const std::string key : {"ZZZZZZZZZZZZZZZZ", "../../etc/passwd", "SHORT", "unschedulealltask"})
        run({key});
    // Neither a log nor a lock file for a job that is not stored.
    for (const auto &entry : std::filesystem::directory_iterator(qv::GetLogFileName(JobA).parent_path())) {
        const std::string name = entry.path().filename();
        if (name.rfind("registry.db", 0) != 0) {
            EXPECT_EQ(entry.path().stem(), JobA) << name;
        }
    }
    EXPECT_TRUE(qvtest::loadJob("ZZZZZZZZZZZZZZZZ").Empty()) << "an unknown key is not created";
}

std::string taskBlock(const std::string &key)
{
    return "# BEGIN quorvix-task " + key +
           " type=6 begin=2025-06-01 start=10:30 duration=0 interval=0 days=0x0 months=0x0\n"
           "@reboot cd '/data' && QUORVIX_HOME='/data' exec '/opt/quorvix' " + key + "\n"
           "# END quorvix-task " + key + "\n";
}

TEST_F(CommandLine, UnscheduleAllTasksInAnyLetterCase)
{
    qvtest::storeJob(JobA, {"Name=A"});
    qvtest::storeJob(JobB, {"Name=B"});
    run({"UnScheduleAllTasks"}); // no crontab program: nothing happens, nothing is said
    EXPECT_TRUE(logLines(JobA).empty()) << "the keyword is not taken for a job key";

    qvtest::TempDir cron;
    setenv("FAKE_CRONTAB_DIR", cron.path().c_str(), 1);
    setenv("QUORVIX_CRONTAB", QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", 1);
    const std::string userLines = "MAILTO=me\n0 3 * * * backup.sh\n";
    qvtest::writeFile(cron / "table", userLines + taskBlock(JobA) + taskBlock(JobC) + taskBlock(JobB));
    const auto autostart = qvtest::root() / ("home/.config/autostart/quorvix-" + JobB + ".desktop");
    qvtest::writeFile(autostart, "[Desktop Entry]\n");
    run({"unschedulealltasks"});
    setenv("QUORVIX_CRONTAB", qvtest::NoCrontab, 1);
    EXPECT_EQ(qvtest::readFile(cron / "table"), userLines + taskBlock(JobC)) << "only the stored jobs' tasks go";
    EXPECT_FALSE(std::filesystem::exists(autostart));
}

TEST_F(CommandLine, ARunningJobIsNotStartedTwice)
{
    qvtest::storeJob(JobA, {"Name=A"});
    qv::TRunLock running(qv::GetLogFileName(JobA).replace_extension(".lock"));
    ASSERT_TRUE(running.Acquired());
    run({JobA});
    EXPECT_TRUE(logLines(JobA).empty());
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "");
}

// A display number no X server of this machine uses: a machine that runs tests
// may well run an X server (Xvfb) of its own on any number.
std::string unusedDisplayNumber()
{
    for (int n = 77;; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return number;
    }
}

// Without a parameter the program opens its window; where no display can be
// reached it says so and ends with status 1 instead of aborting.
TEST_F(CommandLine, WithoutADisplayTheWindowedStartSaysSo)
{
    const std::string unused = unusedDisplayNumber();
    const struct {
        std::optional<std::string> display; // none: not set
        std::string says;
    } cases[] = {
        {std::nullopt, "no display is available (DISPLAY is not set)"},
        {":" + unused, "the display :" + unused + " cannot be reached"},
        // Not a local socket: the toolkit tries it and fails.
        {"127.0.0.1:" + unused, "cannot open the window"},
    };
    for (const auto &c : cases) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        if (c.display)
            env.insert("DISPLAY", QString::fromStdString(*c.display));
        process.setProcessEnvironment(env);
        process.start(QUORVIX_BINARY_DIR "/quorvix", {});
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(process.exitCode(), 1) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("quorvix KEY"), std::string::npos) << err;
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
    }
}

} // namespace
