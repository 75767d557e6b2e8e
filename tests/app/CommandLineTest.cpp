// The program run as cron runs it: a separate process with a job key, no
// display and no locale, checked through its log, its files and the record.
#include "QuorvixRunner.h"

#include "engine/Job.h"
#include "engine/JobRun.h"
#include "framework/values/Version.h"
#include "platform/Registry.h"
#include "platform/RunLock.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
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
    // Runs the program, expecting status, nothing on stdout and, for status
    // 0, nothing on stderr; returns what it wrote to stderr.
    static std::string run(const std::vector<std::string> &args, int status = 0)
    {
        const qvtest::ProgramResult result = runQuorvix(args);
        EXPECT_EQ(result.exitCode, status) << result.err;
        EXPECT_EQ(result.out, "");
        if (status == 0) {
            EXPECT_EQ(result.err, "");
        }
        return result.err;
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
    run({JobB}, 1);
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
    run({JobA}, 1);
    EXPECT_TRUE(logLines(JobB).empty());
    EXPECT_FALSE(logLines(JobC).empty());
}

TEST_F(CommandLine, LogLevelsAndClearLog)
{
    qvtest::storeJob(JobA, {"Name=Quiet", "LogLevel=1"}, {TStringList{"Type=x"}});
    run({JobA}, 1);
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

    // Unknown keys, keys that could name no record, and a near miss of the
    // keyword: a mistyped key in a crontab is said, with where it was looked for.
    const std::string data = qv::GetLogFileName(JobA).parent_path().string();
    for (const std::string key : {"ZZZZZZZZZZZZZZZZ", "../../etc/passwd", "SHORT", "unschedulealltask"})
        EXPECT_EQ(run({key}, 1), "Job " + QString::fromStdString(key).toUpper().toStdString() +
                                     ": no job is stored under this key in " + data + "\n")
            << key;
    // Neither a log nor a lock file for a job that is not stored.
    for (const auto &entry : std::filesystem::directory_iterator(qv::GetLogFileName(JobA).parent_path())) {
        const std::string name = entry.path().filename();
        if (name.rfind("registry.db", 0) != 0) {
            EXPECT_EQ(entry.path().stem(), JobA) << name;
        }
    }
    EXPECT_TRUE(qvtest::loadJob("ZZZZZZZZZZZZZZZZ").Empty()) << "an unknown key is not created";
}

// A data folder that moved, or was never made: the key is said to name no
// job there, and no folder or empty hive is left behind in its place.
TEST_F(CommandLine, AnUnknownKeyCreatesNoDataFolder)
{
    qvtest::TempDir dir;
    const std::filesystem::path data = dir / "moved/quorvix";
    setenv("QUORVIX_HOME", data.c_str(), 1);
    EXPECT_EQ(run({JobA}, 1), "Job " + JobA + ": no job is stored under this key in " + data.string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "moved"));
    setenv("QUORVIX_HOME", (qvtest::root() / "data").c_str(), 1);
}

std::string taskBlock(const std::string &key)
{
    return "# BEGIN quorvix-task " + key +
           " type=6 begin=2025-06-01 start=10:30 duration=0 interval=0 days=0x0 months=0x0\n"
           "@reboot cd '/data' && QUORVIX_HOME='/data' exec '/opt/quorvix' " + key + "\n"
           "# END quorvix-task " + key + "\n";
}

// Every task the program marked goes, also that of a job whose record is
// gone; a table that cannot be read or written is said, and nothing changes.
TEST_F(CommandLine, UnscheduleAllTasksInAnyLetterCase)
{
    qvtest::storeJob(JobA, {"Name=A"});
    qvtest::storeJob(JobB, {"Name=B"});
    const std::string noProgram = run({"UnScheduleAllTasks"}, 1);
    EXPECT_EQ(noProgram.rfind(std::string("The scheduler program ") + qvtest::NoCrontab + " cannot be started: ", 0), 0u)
        << noProgram;
    EXPECT_TRUE(logLines(JobA).empty()) << "the keyword is not taken for a job key";

    qvtest::TempDir cron;
    setenv("FAKE_CRONTAB_DIR", cron.path().c_str(), 1);
    setenv("QUORVIX_CRONTAB", QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", 1);
    const std::string userLines = "MAILTO=me\n0 3 * * * backup.sh\n";
    const std::string tasks = userLines + taskBlock(JobA) + taskBlock(JobC) + taskBlock(JobB);
    qvtest::writeFile(cron / "table", tasks);
    const auto autostart = qvtest::root() / ("home/.config/autostart/quorvix-" + JobB + ".desktop");
    qvtest::writeFile(autostart, "[Desktop Entry]\n");

    qvtest::writeFile(cron / "list-fails", "");
    EXPECT_EQ(run({"unschedulealltasks"}, 1), "Cannot read the crontab: crontab: cannot read table: Input/output error\n");
    std::filesystem::remove(cron / "list-fails");
    qvtest::writeFile(cron / "refuse-install", "");
    EXPECT_EQ(run({"unschedulealltasks"}, 1),
              "Cannot write the crontab: You (tester) are not allowed to use this program (crontab)\n");
    std::filesystem::remove(cron / "refuse-install");
    EXPECT_EQ(qvtest::readFile(cron / "table"), tasks);
    EXPECT_TRUE(std::filesystem::exists(autostart));

    run({"unschedulealltasks"});
    setenv("QUORVIX_CRONTAB", qvtest::NoCrontab, 1);
    EXPECT_EQ(qvtest::readFile(cron / "table"), userLines) << "also the task of C, which has no record";
    EXPECT_FALSE(std::filesystem::exists(autostart));
}

// The exit status tells cron and scripts how a chain went, and stderr which
// job it was: 1 for a failure, 2 for errors items only logged, 0 otherwise.
TEST_F(CommandLine, ExitStatusAndLinesSayHowTheChainWent)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/a.txt", "new");
    qvtest::writeFile(dir / "Out/a.txt", "old");
    const TStringList source{"Type=1", "Path=" + (dir / "In").string()};
    const TStringList keepingCopy{"Type=0", "Path=" + (dir / "Out").string(), "Overwrite=0"};
    const std::string logA = qv::GetLogFileName(JobA).string();
    const struct {
        const char *what;
        std::vector<TStringList> sources, actions;
        TStringList followUp;
        int status;
        std::string err;
    } cases[] = {
        {"clean", {source}, {}, {}, 0, ""},
        {"item error", {source}, {keepingCopy}, {}, 2,
         "Job \"A\" (" + JobA + "): an item logged an error, see " + logA + "\n"},
        {"major error", {TStringList{"Path=no type"}}, {}, {}, 1,
         "Job \"A\" (" + JobA + "): the run failed: '' is not a valid integer value\n"},
        {"item error, then a follow-up with a major error", {source}, {keepingCopy},
         {"ExecuteMinor=1", "ExecuteMinorJob=" + JobB}, 1,
         "Job \"A\" (" + JobA + "): an item logged an error, see " + logA + "\n" + "Job \"B\" (" + JobB +
             "): the run failed: '' is not a valid integer value\n"},
    };
    qvtest::storeJob(JobB, {"Name=B"}, {TStringList{"Path=no type"}});
    for (const auto &c : cases) {
        TStringList values{"Name=A"};
        values.AddStrings(c.followUp);
        qvtest::storeJob(JobA, values, c.sources, c.actions);
        EXPECT_EQ(run({JobA}, c.status), c.err) << c.what;
    }
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success") << "items' errors are no failure";
}

// Started with some of its standard descriptors closed (`quorvix KEY >&-
// 2>&-`), the program still hands its commands a stdout and a stderr they
// can write to.
TEST_F(CommandLine, ClosedStandardDescriptorsAreNoTrapForCommands)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/a.txt", "a");
    qvtest::storeJob(JobA, {"Name=A", "LogLevel=2", "ClearLog=1"},
                     {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=8", "Path=sh -c 'echo out && echo err >&2'"}});
    const struct {
        const char *what;
        std::vector<int> closed;
    } cases[] = {{"stdout and stderr", {1, 2}}, {"all three", {0, 1, 2}}};
    for (const auto &c : cases) {
        const auto program = qvtest::startQuorvix({JobA}, [closed = c.closed] {
            for (const int fd : closed)
                ::close(fd);
        });
        ASSERT_TRUE(program->waitForFinished(60000)) << c.what;
        EXPECT_EQ(program->exitCode(), 0) << c.what;
        EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success") << c.what;
        EXPECT_TRUE(qvtest::logHasLine(JobA, "Executed sh -c 'echo out && echo err >&2'")) << c.what;
    }
}

// A record that cannot be read is named on stderr, and nothing is run or saved.
TEST_F(CommandLine, ADamagedJobRecordFails)
{
    const std::string path = std::string(qv::TJob::CollectionKey) + "\\" + JobA;
    qvtest::storeJob(JobA, {"Name=A"});
    const std::string whole = qv::Registry::CurrentUser()->ReadValue(path, "data1")->data;
    std::string badCrc = whole;
    badCrc[badCrc.size() / 2] ^= 0x55;
    for (const std::string &data1 : {badCrc, whole.substr(0, whole.size() - 3), std::string("\x9c\x01random bytes")}) {
        qv::Registry::CurrentUser()->ReplaceValues(path, {qv::RegistryValue::Binary("data1", data1)});
        EXPECT_EQ(run({JobA}, 1), "Job " + JobA + ": its record cannot be read\n");
        EXPECT_FALSE(std::filesystem::exists(qv::GetLogFileName(JobA)));
        EXPECT_EQ(qv::Registry::CurrentUser()->ReadValue(path, "data1")->data, data1) << "left as it was";
    }

    // The whole hive unreadable, in a data folder of its own.
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "registry.db", std::string(5000, 't'));
    setenv("QUORVIX_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(run({JobA}, 1), "Job " + JobA + ": its record cannot be read: Cannot open the registry database " +
                                  (dir / "registry.db").string() + ": the file is not a SQLite database\n");
    setenv("QUORVIX_HOME", (qvtest::root() / "data").c_str(), 1);
}

// A log whose last line was cut short (the data folder filled) is ended
// before the next run's first line; a log that cannot be written is said on
// stderr, and the run's result is saved all the same.
TEST_F(CommandLine, ALogCutShortOrUnwritable)
{
    qvtest::storeJob(JobA, {"Name=A"});
    qvtest::writeFile(qv::GetLogFileName(JobA), "12/13/2026 1:23:15 am ERROR! Failed to ");
    run({JobA});
    const Lines log = logLines(JobA);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "ERROR! Failed to ");
    EXPECT_EQ(log[1], "+ + + Job started + + +");

    qvtest::storeJob(JobA, {"Name=A", "LastExecutionResult=Earlier"});
    std::filesystem::remove(qv::GetLogFileName(JobA));
    std::filesystem::create_symlink("/dev/full", qv::GetLogFileName(JobA));
    EXPECT_EQ(run({JobA}, 1), "Job \"A\" (" + JobA + "): its log could not be written (" +
                                  qv::GetLogFileName(JobA).string() + "): No space left on device\n");
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");
}

// Another local user can read nothing of a first start under the usual umask:
// the data folder the program makes is its user's alone, and so is each file in it.
TEST_F(CommandLine, AFirstStartKeepsEverythingPrivate)
{
    qvtest::TempDir dir;
    const std::filesystem::path data = dir / "new/quorvix";
    setenv("QUORVIX_HOME", data.c_str(), 1);
    const mode_t mask = umask(022);
    run({JobA}, 1); // no such job yet
    qvtest::storeJob(JobA, {"Name=A"});
    run({JobA});
    umask(mask);
    EXPECT_EQ(qvtest::modeOf(dir / "new"), 0700u);
    EXPECT_EQ(qvtest::modeOf(data), 0700u);
    for (const auto &entry : std::filesystem::directory_iterator(data))
        EXPECT_EQ(qvtest::modeOf(entry.path()), 0600u) << entry.path();
    for (const char *name : {"registry.db", "AAAAAAAAAAAAAAAA.log", "AAAAAAAAAAAAAAAA.lock"})
        EXPECT_TRUE(std::filesystem::exists(data / name)) << name;
    setenv("QUORVIX_HOME", (qvtest::root() / "data").c_str(), 1);
}

// A job key is letters only: a parameter starting with "-" is an option.
TEST_F(CommandLine, OptionsShowHelpOrVersion)
{
    const qvtest::ProgramResult help = runQuorvix({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    for (const char *form : {"quorvix KEY", "quorvix UNSCHEDULEALLTASKS", "quorvix --help", "quorvix --version"})
        EXPECT_NE(help.out.find(form), std::string::npos) << form;

    const qvtest::ProgramResult version = runQuorvix({"--version", "AAAAAAAAAAAAAAAA"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Quorvix " + qv::GetProgramVersionText() + "\n");
    EXPECT_EQ(version.err, "");

    qvtest::storeJob(JobA, {"Name=A"});
    for (const char *unknown : {"-x", "-AAAAAAAAAAAAAAAA", "--HELP", "-"}) {
        const qvtest::ProgramResult result = runQuorvix({unknown});
        EXPECT_EQ(result.exitCode, 2) << unknown;
        EXPECT_EQ(result.out, "") << unknown;
        EXPECT_EQ(result.err, help.out) << unknown;
    }
    EXPECT_TRUE(logLines(JobA).empty()) << "no option is taken for a job key";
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
