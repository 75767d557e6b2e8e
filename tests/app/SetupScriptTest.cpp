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

TEST(SetupScript, StartsCronWhenItIsNotRunningOrSaysWhyNot)
{
    const struct {
        const char *what;
        const char *running;  // the name of a process already running
        bool serviceStarts;   // whether "service cron start" starts one
        const char *out;
        bool says;            // a line on stderr
        const char *asked;    // what the service command was asked
    } cases[] = {
        {"cron runs", "cron", false, "", false, ""},
        {"crond runs", "crond", false, "", false, ""},
        {"none runs, the system starts it", "bash", true, "Started cron: scheduled jobs run only while it runs.\n",
         false, "cron start\n"},
        {"none runs, the system refuses", "bash", false, "", true, "cron start\n"},
    };
    for (const auto &c : cases) {
        qvtest::TempDir dir;
        const std::filesystem::path proc = dir / "proc";
        qvtest::writeFile(proc / "4242/comm", std::string(c.running) + "\n");
        qvtest::writeFile(proc / "self/comm", "cron\n"); // not a process number
        writeScript(dir / "bin/dpkg-query", "echo 'install ok installed'\n");
        writeScript(dir / "bin/sudo", "exec \"$@\"\n");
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
        setup.setProcessEnvironment(env);
        setup.start("bash", {QUORVIX_TESTS_DIR "/../scripts/setup"});
        ASSERT_TRUE(setup.waitForFinished(60000)) << c.what;
        EXPECT_EQ(setup.exitCode(), 0) << c.what;
        EXPECT_EQ(setup.readAllStandardOutput().toStdString(), c.out) << c.what;
        const std::string err = setup.readAllStandardError().toStdString();
        if (c.says) {
            EXPECT_EQ(err.rfind("cron is not running and could not be started here", 0), 0u) << c.what << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.what;
        }
        EXPECT_EQ(qvtest::readFile(dir / "asked"), c.asked) << c.what;
    }
}

} // namespace
