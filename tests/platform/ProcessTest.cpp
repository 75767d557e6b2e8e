/*
 * Tests SplitCommandLine and the StartProcess and StartAbortableProcess calls that run a program
 * with an argument list. The cases cover how quotes group words, that arguments reach the child
 * unchanged with nothing run through a shell, and how exit codes and start failures are reported.
 * They also check which descriptors the child gets, that a child not waited for is reaped, that an
 * abort ends the child's whole process group, and that a command reading the terminal fails
 * instead of hanging.
 */
#include "platform/FileError.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qv;
using Args = std::vector<std::string>;

TEST(Process, SplitCommandLine)
{
    // Quotes group text, pieces next to each other join into one word, a quote left open runs to
    // the end, and shell signs such as ;, $( and > are plain text.
    struct Case {
        const char *line;
        Args args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {R"(prog "a b" 'c d')", {"prog", "a b", "c d"}},
        {R"(prog "it's" 'say "hi"')", {"prog", "it's", R"(say "hi")"}},
        {R"(prog x"y z"w)", {"prog", "xy zw"}},
        {R"(prog "" '')", {"prog", "", ""}},
        {R"(prog "open end)", {"prog", "open end"}},
        {"prog a;b $(rm -rf x) `y` *.txt > out", {"prog", "a;b", "$(rm", "-rf", "x)", "`y`", "*.txt", ">", "out"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, ArgumentsArriveExactlyAndNothingElseRuns)
{
    qvtest::TempDir dir;
    const std::string marker = dir / "pwned";
    // The name holds quotes, ;, $( ) and backticks, each of which would create the marker file if
    // a shell read it.
    const std::string name = dir / ("my file \"quoted\" 'single'; touch " + marker + " $(touch " + marker + ") `touch " +
                                    marker + "` &.txt");
    const std::string out = dir / "args";
    // The shell here is only the test's way to record what it received.
    const ProcessResult result =
        StartProcess({"sh", "-c", "printf '%s\\n' \"$#\" \"$1\" > \"$0\"", out, name}, true);
    ASSERT_TRUE(result.Started) << SystemErrorText(result.Error);
    EXPECT_EQ(result.ExitCode, 0u);
    EXPECT_EQ(qvtest::readFile(out), "1\n" + name + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Process, ExitCodesAndFailures)
{
    EXPECT_EQ(StartProcess({"sh", "-c", "exit 7"}, true).ExitCode, 7u);
    // A child killed by a signal reports 128 plus the signal number, here 137.
    EXPECT_EQ(StartProcess({"sh", "-c", "kill -9 $$"}, true).ExitCode, 128u + 9);

    // Cleared first, so LastError being ENOENT afterwards shows that StartProcess set it.
    SetLastError(0);
    const ProcessResult missing = StartProcess({"no-such-program-quorvix"}, true);
    EXPECT_FALSE(missing.Started);
    EXPECT_EQ(missing.Error, ENOENT);
    EXPECT_EQ(LastError(), ENOENT);
    EXPECT_FALSE(StartProcess({}, true).Started);
}

TEST(Process, ChildSeesNullInputAndNoOtherDescriptors)
{
    qvtest::TempDir dir;
    // Opened without O_CLOEXEC, so only StartProcess can keep it out of the child, which then
    // exits 1 from the test.
    const int leaked = open((dir / "open").c_str(), O_CREAT | O_WRONLY, 0644); // not close-on-exec
    ASSERT_GE(leaked, 3);
    const std::string fd = "/proc/$$/fd/" + std::to_string(leaked);
    const ProcessResult open = StartProcess({"sh", "-c", "[ -e " + fd + " ]"}, true);
    const ProcessResult input = StartProcess({"sh", "-c", "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ]"}, true);
    // Closed only after both runs, so the descriptor was open during each of them.
    close(leaked);
    ASSERT_TRUE(open.Started && input.Started);
    EXPECT_EQ(open.ExitCode, 1u) << "the program's descriptor reached the child";
    EXPECT_EQ(input.ExitCode, 0u) << "stdin is not /dev/null";
}

// Children of this process still in the process table, zombies included.
int childCount()
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat;
        try {
            stat = qvtest::readFile(entry.path() / "stat");
        } catch (const std::exception &) {
            continue; // ended meanwhile
        }
        // The name in parentheses may hold spaces or ')', so parsing starts after the last ')':
        // the state letter is skipped and the parent pid read next.
        const auto close = stat.rfind(')');
        int parent = 0;
        if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 &&
            parent == getpid())
            ++count;
    }
    return count;
}

TEST(Process, ChildNotWaitedForIsReaped)
{
    // false means no wait, so the exit code is still StillActiveExitCode.
    const ProcessResult result = StartProcess({"sh", "-c", "exit 3"}, false);
    ASSERT_TRUE(result.Started);
    EXPECT_EQ(result.ExitCode, StillActiveExitCode);
    int children = 1;
    // Polls for up to 3 seconds (300 x 10 ms) for the ended child to leave the process table.
    for (int i = 0; i < 300 && children > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        children = childCount();
    }
    EXPECT_EQ(children, 0) << "the ended child stays a zombie";
}

// True when no live process has that pid (it may linger as a zombie).
bool gone(pid_t pid)
{
    std::string stat;
    try {
        stat = qvtest::readFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception &) {
        return true;
    }
    const auto close = stat.rfind(')');
    // A state of Z after the name means a zombie, which counts as gone.
    return close != std::string::npos && stat.compare(close + 1, 3, " Z ") == 0;
}

TEST(Process, AnAbortEndsTheWholeProcessGroup)
{
    struct Case {
        const char *script; // starts a member of its group and records its pid in "$0"
        std::chrono::milliseconds killAfter;
        uint32_t exitCode;
    } cases[] = {
        {"sleep 1000 & echo $! > \"$0\"; wait", std::chrono::seconds(3), 128 + SIGTERM},
        // Deaf to SIGTERM, as is the member it starts: only SIGKILL ends them.
        {"trap '' TERM; sleep 1000 & echo $! > \"$0\"; wait", std::chrono::milliseconds(300), 128 + SIGKILL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        qvtest::TempDir dir;
        const std::string pidFile = dir / "member";
        std::atomic<bool> abort{false};
        const auto start = std::chrono::steady_clock::now();
        // The abort is raised only once the pid file holds the member's pid, so the group has two
        // live processes.
        std::thread aborter([&] {
            // Aborted once the member runs.
            while (!std::filesystem::exists(pidFile) || qvtest::readFile(pidFile).empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            abort = true;
        });
        const ProcessResult result =
            StartAbortableProcess({"sh", "-c", c.script, pidFile}, [&] { return abort.load(); }, c.killAfter);
        aborter.join();
        // The whole run, including the kill after killAfter for the second case, stays well under
        // 10 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(result.Started && result.Aborted);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        const pid_t member = std::stoi(qvtest::readFile(pidFile));
        bool ended = false;
        // Gives the member up to 2 seconds to end after the group is signalled.
        for (int i = 0; i < 200 && !ended; ++i) {
            ended = gone(member);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << "the program's own child still runs";
        // Kills a surviving member so it does not outlive the test.
        if (!ended)
            kill(member, SIGKILL);
    }
}

TEST(Process, AnAbortableRunThatIsNotAbortedEndsNormally)
{
    // No abort is asked for, so the program's own exit code comes back and Aborted stays false.
    const ProcessResult result = StartAbortableProcess({"sh", "-c", "exit 5"}, [] { return false; });
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.Aborted);
    EXPECT_EQ(result.ExitCode, 5u);
    const ProcessResult missing = StartAbortableProcess({"no-such-program-quorvix"}, [] { return false; });
    EXPECT_FALSE(missing.Started);
    EXPECT_EQ(missing.Error, ENOENT);
}

// The program run from a terminal: a command that asks the terminal (ssh or
// sudo wanting a password, `read x </dev/tty`, `stty -F /dev/tty`) must not
// wait on it. It has none, so it fails at once with its exit code.
TEST(Process, AnAbortableRunHasNoTerminalToWaitOn)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session of its own whose controlling terminal is a new pseudo-terminal.
        setsid();
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || open(ptsname(master), O_RDWR) < 0)
            _exit(1);
        // Only a bound for a command that waits for good.
        const auto started = std::chrono::steady_clock::now();
        std::string outcome;
        for (const char *command : {"read x </dev/tty", "stty -F /dev/tty"}) {
            // The abort fires only after 20 seconds, so an 'A' means the command waited on the
            // terminal.
            const ProcessResult result = StartAbortableProcess({"sh", "-c", command}, [&] {
                return std::chrono::steady_clock::now() - started > std::chrono::seconds(20);
            });
            // One letter per command: A aborted, F failed with a nonzero code, S succeeded.
            outcome += result.Aborted ? 'A' : result.ExitCode != 0 ? 'F' : 'S';
        }
        (void)!write(report[1], outcome.data(), outcome.size());
        _exit(0);
    }
    close(report[1]);
    // Three bytes, of which two are read, so the last zero ends the string for EXPECT_STREQ.
    char outcome[3] = {};
    const ssize_t got = read(report[0], outcome, 2);
    close(report[0]);
    int status = 0;
    // Reaped here so the forked child does not stay a zombie of the test.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, 2) << "the child could not get a terminal";
    // F: failed with its exit code; A: stopped until the abort.
    EXPECT_STREQ(outcome, "FF");
}

} // namespace
