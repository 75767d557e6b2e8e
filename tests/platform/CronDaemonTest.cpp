// Whether a cron daemon runs, over process folders made by the test.
#include "platform/CronDaemon.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(qv::CronDaemonRunning(proc.path()), c.running) << testing::PrintToString(c.processes);
    }
    EXPECT_FALSE(qv::CronDaemonRunning("/nonexistent/proc"));
}

} // namespace
