/*
 * Tests the command-line action (Type 8), which runs the Path value as a command once for each
 * file, putting the file's full path where %filename% appears. The commands are sh -c scripts that
 * append to a record file, so the tests can check how many arguments each run got and what the
 * first one was. They also check the logged lines, the handling of exit codes and failed starts,
 * constant expansion, and ending a command on abort. Job runs use JobItemRun over an explicit
 * list; a test run through TestItemRun writes each command and its result into the file's record.
 */
#include "items/actions/CommandLineAction.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using LevelLines = std::vector<std::pair<int, std::string>>;

using ActionRun = JobItemRun<TCommandLineActionThread>;

// The safe shell form: the script reads the file as "$1", never as text of
// its own. It records how many arguments it got and the first one.
const std::string Recorder = R"(sh -c 'printf "%s|%s\n" "$#" "$1" >> "$0"' )";

// The names hold spaces, quotes, a semicolon, command substitutions, a leading dash and a
// non-ASCII letter. Each must reach the script as exactly one argument holding its path, and no
// "pwned" file may appear in the temporary folder or the current one.
TEST(CommandLineAction, EveryFileNameArrivesAsOneArgumentAndNothingElseRuns)
{
    qvtest::TempDir dir;
    const std::string folder = (dir / "in").string() + "/";
    const std::string record = (dir / "record").string();
    const std::string names[] = {"a b", R"(it's "q")", "x;y", "$(touch pwned)", "-rf", "ü", "`touch pwned`"};
    TFileList list;
    for (const std::string &name : names) {
        qvtest::writeFile(folder + name, "");
        list.Add(folder, name, "");
    }
    // Under sh -c the first word after the script becomes $0, the record file, so the file's path
    // is $1 and "$#" counts 1.
    ActionRun run(list, {"Type=8", "Path=" + Recorder + record + " %filename%"});
    run.worker.Execute();

    std::string expected;
    Lines lines;
    for (const std::string &name : names) {
        expected += "1|" + folder + name + "\n";
        // The log shows the path in double quotes, although the program receives it unquoted as
        // one argument.
        lines.push_back("Executed " + Recorder + record + " \"" + folder + name + "\"");
    }
    EXPECT_EQ(qvtest::readFile(record), expected);
    EXPECT_EQ(run.view.lineTexts(), lines);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(run.job.minorError);
}

// The placeholder is found in any letter case. Without it, the command runs once per file with no
// extra argument, which the script records as "0|".
TEST(CommandLineAction, ThePlaceholderInAnyLetterCaseOrNoneAtAll)
{
    struct Case {
        std::string placeholder;
        std::string recorded; // per file
    };
    const Case cases[] = {
        {"%filename%", "1|<path>"},
        {"%FILENAME%", "1|<path>"},
        {"%FileName%", "1|<path>"},
        // No placeholder: the same command once per file.
        {"", "0|"},
    };
    for (const Case &c : cases) {
        qvtest::TempDir dir;
        const std::string folder = dir.path().string() + "/";
        const std::string record = (dir / "record").string();
        TFileList list;
        for (const char *name : {"a.txt", "b.txt"}) {
            qvtest::writeFile(folder + name, "");
            list.Add(folder, name, "");
        }
        ActionRun run(list, {"Type=8", "Path=" + Recorder + record + " " + c.placeholder});
        run.worker.Execute();
        std::string expected;
        for (const char *name : {"a.txt", "b.txt"}) {
            // The expected line is cut at "<path>". For "1|<path>" this gives "1|" followed by the
            // file's path, and "0|" stays as it is because it holds no marker.
            const std::string line = c.recorded.substr(0, c.recorded.find("<path>"));
            expected += line + (c.recorded.size() > line.size() ? folder + name : "") + "\n";
        }
        EXPECT_EQ(qvtest::readFile(record), expected) << c.placeholder;
    }
}

// ExitCodeError "1", and also an empty value, make any nonzero exit a failure, while "0" counts
// exit 1 as executed. A shell killed by signal 9 is reported as code 137, which is 128 plus the
// signal number.
TEST(CommandLineAction, ExitCodes)
{
    struct Case {
        std::string script, exitCodeError;
        LevelLines lines; // "<cmd>" stands for the command as shown
    };
    const Case cases[] = {
        {"exit 0", "1", {{1, "Executed <cmd>"}}},
        {"exit 1", "1", {{2, "Failed to execute <cmd> Command exited with code 1"}}},
        {"exit 1", "0", {{1, "Executed <cmd>"}}},
        {"exit 255", "", {{2, "Failed to execute <cmd> Command exited with code 255"}}},
        {"kill -9 $$", "1", {{2, "Failed to execute <cmd> Command exited with code 137"}}},
    };
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "");
    const std::string file = (dir / "a.txt").string();
    for (const Case &c : cases) {
        TFileList list;
        list.Add(dir.path().string() + "/", "a.txt", "");
        TStringList item = {"Type=8", "Path=sh -c '" + c.script + "' %filename%"};
        item.SetValue("ExitCodeError", c.exitCodeError);
        ActionRun run(list, item);
        run.worker.Execute();
        const std::string shown = "sh -c '" + c.script + "' \"" + file + "\"";
        LevelLines expected = c.lines;
        for (auto &line : expected)
            line.second.replace(line.second.find("<cmd>"), 5, shown);
        EXPECT_EQ(run.view.lines, expected) << c.script;
        // minorError must be set exactly when the file's line is a level-2 failure.
        EXPECT_EQ(run.job.minorError, expected[0].first == 2) << c.script;
    }
}

// A program that cannot be found fails each file with the system's error text, and the second file
// is still tried.
TEST(CommandLineAction, AProgramThatCannotStartFailsTheFileOnly)
{
    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    TFileList list;
    for (const char *name : {"a", "b"}) {
        qvtest::writeFile(folder + name, "");
        list.Add(folder, name, "");
    }
    ActionRun run(list, {"Type=8", "Path=" + folder + "missing-program %filename%"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lines,
              (LevelLines{{2, "Failed to execute " + folder + "missing-program \"" + folder +
                                  "a\" No such file or directory"},
                          {2, "Failed to execute " + folder + "missing-program \"" + folder +
                                  "b\" No such file or directory"}}));
}

// The constant holds a whole sh -c command with its own quotes. The record is written at all only
// because the constant was expanded before the line was split into words.
TEST(CommandLineAction, ConstantsAreExpandedBeforeTheLineIsSplit)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a", "");
    const std::string record = (dir / "record").string();
    TFileList list;
    list.Add(dir.path().string() + "/", "a", "");
    ActionRun run(list, {"Type=8", "Path=%const_Run% " + record + " %filename%"}, {"Run=" + Recorder});
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(record), "1|" + (dir / "a").string() + "\n");
}

TEST(CommandLineAction, ATestRunShowsTheCommandOnEachRecord)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "ok.txt", "");
    qvtest::writeFile(dir / "no.txt", "");
    TestItemRun<TCommandLineActionThread> test;
    auto &[view, worker] = test;
    // Fails for no.txt only.
    const std::string script = R"(sh -c 'case "$0" in *no.txt) exit 3;; esac' )";
    worker.Setup(dir.path().string(), {}, {}, false, 8, false, false, false, {script + "%filename%", true});
    worker.Execute();
    ASSERT_NE(worker.FileList, nullptr);
    ASSERT_EQ(worker.FileList->Count(), 2);
    const TFileRecord &no = *worker.FileList->Records(0);
    const TFileRecord &ok = *worker.FileList->Records(1);
    // The record keeps the command as it ran, with the file's path quoted.
    EXPECT_EQ(no.Values("CommandLine"), script + "\"" + (dir / "no.txt").string() + "\"");
    EXPECT_EQ(no.Values("ExecutionResult"), "0");
    EXPECT_EQ(no.Values("ExecutionMessage"), "Command exited with code 3");
    EXPECT_EQ(ok.Values("ExecutionResult"), "1");
    EXPECT_EQ(ok.Values("ExecutionMessage"), "");
    // The step ends as done even though the command failed for no.txt.
    EXPECT_EQ(view.states[0], StepDone);
}

TEST(CommandLineAction, AnAbortEndsARunningCommand)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a", "");
    TFileList list;
    list.Add(dir.path().string() + "/", "a", "");
    const fs::path started = dir / "started";
    ActionRun run(list, {"Type=8", "Path=sh -c 'touch " + started.string() + "; sleep 1000'"});
    // Aborted once the command runs, not while it is still being started; the
    // time counts from then.
    std::chrono::steady_clock::time_point abort;
    // Each poll stamps the time before it checks the marker file, so the last stamp is the moment
    // the command was seen running.
    const auto running = [&] {
        abort = std::chrono::steady_clock::now();
        return fs::exists(started);
    };
    EXPECT_EQ(abortedWhileRunning(run.worker, [&] { run.worker.Execute(); }, running), "Aborted");
    EXPECT_LT(std::chrono::steady_clock::now() - abort, std::chrono::seconds(5));
}

TEST(CommandLineSettings, StoredValues)
{
    // ExitCodeError defaults to true when no value is stored.
    EXPECT_TRUE(TCommandLineSettings::FromValues({}).ExitCodeError);
    EXPECT_TRUE(TCommandLineSettings::FromValues({"ExitCodeError=1"}).ExitCodeError);
    EXPECT_FALSE(TCommandLineSettings::FromValues({"ExitCodeError=0"}).ExitCodeError);
}

} // namespace
