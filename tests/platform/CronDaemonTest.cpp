// Whether a cron daemon runs, over process folders made by the test.
#include "platform/CronDaemon.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(CronDaemon, ACronOrCrondProcessOfAnyUserCounts)
{
    const struct {
        std::vector<std::string> processes;
        bool running;
    } cases[] = {
        {{"bash", "cron"}, true},
        {{"crond"}, true},
        // A crontab being edited, anacron or a name that only begins alike starts no task.
        {{"crontab", "anacron", "cronolog"}, false},
        {{}, false},
    };
    for (const auto &c : cases) {
        qvtest::TempDir proc;
        int pid = 100;
        for (const std::string &name : c.processes)
            qvtest::writeFile(proc / std::to_string(++pid) / "comm", name + "\n");
        qvtest::writeFile(proc / "self/comm", "cron\n"); // no process number
        EXPECT_EQ(qv::CronDaemonRunning(proc.path(), {}), c.running) << testing::PrintToString(c.processes);
    }
    EXPECT_FALSE(qv::CronDaemonRunning("/nonexistent/proc", {}));
}

// Where /proc hides other users' processes (hidepid), the daemon's pid file
// still tells: the process it names lives (pid 1 always does). A name the
// process folder does show must be cron's, since a pid file left behind may
// name a process that got the number later.
TEST(CronDaemon, APidFileNamingALiveProcessCounts)
{
    const struct {
        const char *what;
        std::optional<std::string> pidFile; // none: no file
        const char *shownName;              // the name of process 1 in the process folder; empty: hidden
        bool running;
    } cases[] = {
        {"hidden by hidepid", "1\n", "", true},
        {"shown as cron", "1", "cron", true},
        {"a number another process got", "1\n", "systemd", false},
        {"a process that has ended", "99999999\n", "", false},
        {"no file", std::nullopt, "", false},
        {"an empty file", "", "", false},
        {"zero, which kill would take for its own group", "0\n", "", false},
        {"a negative number", "-1\n", "", false},
        {"no number", "cron\n", "", false},
    };
    for (const auto &c : cases) {
        qvtest::TempDir dir;
        const std::filesystem::path proc = dir / "proc";
        qvtest::writeFile(proc / "4242/comm", "bash\n");
        if (*c.shownName)
            qvtest::writeFile(proc / "1/comm", std::string(c.shownName) + "\n");
        if (c.pidFile)
            qvtest::writeFile(dir / "crond.pid", *c.pidFile);
        EXPECT_EQ(qv::CronDaemonRunning(proc, {dir / "absent.pid", dir / "crond.pid"}), c.running) << c.what;
    }
}

} // namespace
