// ./scripts/setup on a machine where every package is installed: what it does
// about the cron daemon that scheduled jobs need, with the package query and
// the service command stood in for by scripts that record what they were asked.
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

void writeScript(const std::filesystem::path &file, const std::string &text)
{
    qvtest::writeFile(file, "#!/bin/sh\n" + text);
    chmod(file.c_str(), 0755);
}

// Run by a user who is not root, setup never asks for a password (it runs on
// every ./scripts/run): sudo is asked not to prompt, and when it cannot start
// cron that way one line says how to. Where /proc hides other users'
// processes (hidepid), cron's pid file still shows the daemon.
TEST(SetupScript, StartsCronWhenItIsNotRunningOrSaysWhyNot)
{
    const struct {
        const char *what;
        const char *user;      // what id -u says
        const char *running;   // the name of a process already running
        const char *pidFile;   // the contents of cron's pid file; null: none
        bool sudoNeedsPassword;
        bool serviceStarts;    // whether "service cron start" starts one
        const char *out;
        bool says;             // a line on stderr
        const char *asked;     // what the service command was asked
    } cases[] = {
        {"cron runs", "0", "cron", nullptr, false, false, "", false, ""},
        {"crond runs", "0", "crond", nullptr, false, false, "", false, ""},
        {"none runs, the system starts it", "0", "bash", nullptr, false, true,
         "Started cron: scheduled jobs run only while it runs.\n", false, "cron start\n"},
        {"none runs, the system refuses", "0", "bash", nullptr, false, false, "", true, "cron start\n"},
        {"not root, sudo needs no password", "1000", "bash", nullptr, false, true,
         "Started cron: scheduled jobs run only while it runs.\n", false, "cron start\n"},
        {"not root, sudo wants a password", "1000", "bash", nullptr, true, true, "", true, ""},
        {"hidden by hidepid, named by its pid file", "1000", "bash", "1\n", true, false, "", false, ""},
        {"a pid file of a process that has ended", "0", "bash", "99999999\n", false, false, "", true, "cron start\n"},
    };
    for (const auto &c : cases) {
        qvtest::TempDir dir;
        const std::filesystem::path proc = dir / "proc";
        qvtest::writeFile(proc / "4242/comm", std::string(c.running) + "\n");
        qvtest::writeFile(proc / "self/comm", "cron\n"); // not a process number
        if (c.pidFile)
            qvtest::writeFile(dir / "crond.pid", c.pidFile);
        writeScript(dir / "bin/dpkg-query", "echo 'install ok installed'\n");
        writeScript(dir / "bin/id", std::string("echo ") + c.user + "\n");
        // A sudo that would prompt leaves a mark instead.
        writeScript(dir / "bin/sudo", "[ \"$1\" = -n ] || { touch '" + (dir / "prompted").string() +
                                          "'; exit 1; }\nshift\n" +
                                          (c.sudoNeedsPassword ? "exit 1\n" : "exec \"$@\"\n"));
        writeScript(dir / "bin/service",
                    "echo \"$@\" >> '" + (dir / "asked").string() + "'\n" +
                        (c.serviceStarts ? "mkdir '" + (proc / "4243").string() + "' && echo cron > '" +
                                               (proc / "4243/comm").string() + "'\n"
                                         : std::string("exit 1\n")));
        qvtest::writeFile(dir / "asked", "");
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", QString::fromStdString((dir / "bin").string()) + ":" + env.value("PATH"));
        env.insert("PROC_FOLDER", QString::fromStdString(proc.string()));
        env.insert("CRON_PID_FILES", QString::fromStdString((dir / "crond.pid").string()));
        setup.setProcessEnvironment(env);
        setup.start("bash", {QUORVIX_TESTS_DIR "/../scripts/setup"});
        ASSERT_TRUE(setup.waitForFinished(60000)) << c.what;
        EXPECT_EQ(setup.exitCode(), 0) << c.what;
        EXPECT_EQ(setup.readAllStandardOutput().toStdString(), c.out) << c.what;
        const std::string err = setup.readAllStandardError().toStdString();
        if (c.says) {
            EXPECT_EQ(err.rfind("cron is not running and could not be started here", 0), 0u) << c.what << ": " << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << c.what << ": one line";
        } else {
            EXPECT_EQ(err, "") << c.what;
        }
        EXPECT_EQ(qvtest::readFile(dir / "asked"), c.asked) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "prompted")) << c.what << ": sudo was let prompt";
    }
}

} // namespace
