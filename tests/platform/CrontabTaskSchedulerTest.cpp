#include "platform/AutostartEntry.h"
#include "platform/CrontabProgram.h"
#include "platform/CrontabTaskScheduler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qv;

const std::string FakeCrontab = QUORVIX_TESTS_DIR "/platform/fake_crontab.sh";
// The user's own table, with a last line that has no line end.
const std::string UserLines = "MAILTO=me@example.org\n# nightly\n0 3 * * * backup.sh %full\\%\n\n@daily tidy.sh";

TTaskTrigger weekly(uint32_t days)
{
    TTaskTrigger t;
    t.Type = TTriggerType::Weekly;
    t.BeginYear = 2025, t.BeginMonth = 6, t.BeginDay = 1;
    t.StartHour = 10, t.StartMinute = 30;
    t.Days = days;
    return t;
}

TTaskTrigger ofType(TTriggerType type)
{
    TTaskTrigger t = weekly(0);
    t.Type = type;
    return t;
}

// The error the call ends with; none when it succeeds.
std::optional<ETaskSchedulerError> failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ETaskSchedulerError &e) {
        return e;
    }
    return std::nullopt;
}

class CrontabScheduler : public ::testing::Test {
protected:
    CrontabScheduler()
    {
        std::filesystem::create_directories(cron_);
        setenv("FAKE_CRONTAB_DIR", cron_.c_str(), 1);
    }

    TCrontabSetup setup(const std::string &crontab = FakeCrontab) const
    {
        return {crontab, {(dir_ / "data").string(), "/opt/quorvix/quorvix", {}}, dir_ / "config", dir_ / "lock"};
    }
    std::filesystem::path tableFile(const std::string &user = "") const
    {
        return cron_ / (user.empty() ? "table" : "table-" + user);
    }
    std::string table(const std::string &user = "") const { return qvtest::readFile(tableFile(user)); }
    void setTable(const std::string &text) const { qvtest::writeFile(tableFile(), text); }
    void fail(const char *switchName) const { qvtest::writeFile(cron_ / switchName, ""); }
    // The calls made of crontab since the last look, one line each ("-l", "-", "-u NAME -").
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        std::ifstream in(cron_ / "calls");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::filesystem::remove(cron_ / "calls");
        return lines;
    }
    std::filesystem::path autostart(const std::string &key) const { return AutostartFile(dir_ / "config", key); }

    qvtest::TempDir dir_;
    std::filesystem::path cron_ = dir_ / "cron";
};

TEST_F(CrontabScheduler, SavesReadsListsAndDeletesTasksAmongTheUsersLines)
{
    setTable(UserLines);
    TCrontabTaskScheduler scheduler(setup());
    EXPECT_TRUE(scheduler.IsAvailable());
    TTaskTrigger every = ofType(TTriggerType::Daily);
    every.MinutesDuration = 1440, every.MinutesInterval = 15;
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit | FridayBit), "");
    scheduler.SaveTask("BBBBBBBBBBBBBBBB", every, "");
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(SundayBit), ""); // replaced, not added

    EXPECT_EQ(table(), UserLines + "\n"
                       "# BEGIN quorvix-task AAAAAAAAAAAAAAAA type=2 begin=2025-06-01 start=10:30 duration=0 "
                       "interval=0 days=0x1 months=0x0\n"
                       "30 10 * * 0 cd '" + (dir_ / "data").string() + "' && QUORVIX_HOME='" + (dir_ / "data").string() +
                       "' exec '/opt/quorvix/quorvix' AAAAAAAAAAAAAAAA\n"
                       "# END quorvix-task AAAAAAAAAAAAAAAA\n"
                       "# BEGIN quorvix-task BBBBBBBBBBBBBBBB type=1 begin=2025-06-01 start=10:30 duration=1440 "
                       "interval=15 days=0x0 months=0x0\n"
                       "0,15,30,45 * * * * cd '" + (dir_ / "data").string() + "' && QUORVIX_HOME='" +
                       (dir_ / "data").string() + "' exec '/opt/quorvix/quorvix' BBBBBBBBBBBBBBBB\n"
                       "# END quorvix-task BBBBBBBBBBBBBBBB\n");

    TCrontabTaskScheduler reader(setup());
    EXPECT_EQ(reader.GetTrigger("AAAAAAAAAAAAAAAA"), weekly(SundayBit));
    EXPECT_EQ(reader.GetTrigger("BBBBBBBBBBBBBBBB"), every);
    EXPECT_FALSE(reader.GetTrigger("CCCCCCCCCCCCCCCC"));
    EXPECT_FALSE(reader.HasTask("CCCCCCCCCCCCCCCC"));
    const auto next = reader.NextRunTime("BBBBBBBBBBBBBBBB");
    ASSERT_TRUE(next);
    EXPECT_LE(*next - std::chrono::system_clock::now(), std::chrono::minutes(15));
    const std::vector<TTaskInfo> tasks = reader.ListTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].Name, "AAAAAAAAAAAAAAAA");
    EXPECT_EQ(tasks[1].Trigger, every);

    calls();
    reader.DeleteTasks({"AAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBB"});
    EXPECT_EQ(table(), UserLines + "\n");
    EXPECT_EQ(calls(), (std::vector<std::string>{"-l", "-"})) << "one read and one write for all of them";
    reader.DeleteTask("AAAAAAAAAAAAAAAA");
    EXPECT_EQ(calls(), std::vector<std::string>{"-l"}) << "nothing to remove, nothing written";
}

TEST_F(CrontabScheduler, AUserWithoutATableHasAnEmptyOne)
{
    TCrontabTaskScheduler scheduler(setup());
    EXPECT_TRUE(scheduler.ListTasks().empty());
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", ofType(TTriggerType::AtSystemStart), "");
    EXPECT_TRUE(table().starts_with("# BEGIN quorvix-task AAAAAAAAAAAAAAAA type=6 "));
    EXPECT_NE(table().find("\n@reboot cd '"), std::string::npos);
    EXPECT_FALSE(scheduler.NextRunTime("AAAAAAAAAAAAAAAA")) << "a start-up task has no next run time";
}

TEST_F(CrontabScheduler, AnUnreadableTableIsNeverOverwritten)
{
    setTable(UserLines);
    fail("list-fails");
    TCrontabTaskScheduler scheduler(setup());
    EXPECT_TRUE(scheduler.IsAvailable()) << "the program runs";
    for (const auto &change : std::vector<std::function<void()>>{
             [&] { scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), ""); },
             [&] { scheduler.DeleteTask("AAAAAAAAAAAAAAAA"); },
             [&] { scheduler.DeleteAllTasks(); },
             [&] { scheduler.ListTasks(); }}) {
        const auto error = failureOf(change);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->AccessDenied());
        EXPECT_NE(std::string(error->what()).find("Input/output error"), std::string::npos) << error->what();
    }
    EXPECT_EQ(table(), UserLines);
    for (const std::string &call : calls())
        EXPECT_EQ(call, "-l");
}

TEST_F(CrontabScheduler, RefusalsForLackOfPrivilegesAreMarked)
{
    TCrontabTaskScheduler scheduler(setup());
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), "someone");
    EXPECT_TRUE(table("someone").starts_with("# BEGIN quorvix-task AAAAAAAAAAAAAAAA "));
    EXPECT_TRUE(calls().front().starts_with("-u someone ")) << "another user's table through -u";

    calls();
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), GetCurrentUserName());
    EXPECT_EQ(calls(), (std::vector<std::string>{"-l", "-"})) << "the own login is the own table, without -u";
    const std::string own = table();
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(FridayBit), "someone");
    EXPECT_EQ(table(), "") << "one task per job: it leaves the own table";

    setTable(own);
    fail("refuse-u");
    const auto refusedU = failureOf([&] { scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), "someone"); });
    ASSERT_TRUE(refusedU);
    EXPECT_TRUE(refusedU->AccessDenied()) << refusedU->what();
    fail("refuse-install");
    const auto barred = failureOf([&] { scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(FridayBit), ""); });
    ASSERT_TRUE(barred);
    EXPECT_TRUE(barred->AccessDenied()) << barred->what();
    EXPECT_EQ(table(), own);
    EXPECT_THROW(scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), "-r"), ETaskSchedulerError);
    EXPECT_THROW(scheduler.SaveTask("AAAA AAAA", weekly(MondayBit), ""), ETaskSchedulerError);
    EXPECT_THROW(scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(0), ""), ETaskSchedulerError);
}

TEST_F(CrontabScheduler, CommandsCronCannotCarryAreRefusedBeforeAnythingIsWritten)
{
    setTable(UserLines);
    TCrontabSetup longFolder = setup();
    longFolder.Program.DataFolder = "/" + std::string(1000, 'd'); // cron would cut the line off
    TCrontabSetup brokenFolder = setup();
    brokenFolder.Program.DataFolder = "/data\n* * * * * rm -rf ~";
    for (const TCrontabSetup &bad : {longFolder, brokenFolder}) {
        EXPECT_THROW(TCrontabTaskScheduler(bad).SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), ""),
                     ETaskSchedulerError);
    }
    EXPECT_EQ(table(), UserLines);
    EXPECT_TRUE(calls().empty());
}

// Every block and autostart file the program marked, whatever job it names;
// a table that cannot be written leaves the autostart files too.
TEST_F(CrontabScheduler, DeleteAllTasksRemovesEveryMarkedTask)
{
    setTable(UserLines);
    TCrontabTaskScheduler scheduler(setup());
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), "");
    scheduler.SaveTask("BBBBBBBBBBBBBBBB", ofType(TTriggerType::AtLogon), "");
    qvtest::writeFile(autostart("LOSTLOSTLOSTLOST"), "[Desktop Entry]\n"); // its block is gone already
    qvtest::writeFile(dir_ / "config/autostart/quorvix.desktop", "the user's own");
    qvtest::writeFile(dir_ / "config/autostart/editor.desktop", "the user's own");
    // Named like ours, but with no job key (16 capital letters) in the name.
    const char *ownLookAlikes[] = {"quorvix-tray.desktop", "quorvix-AAAAAAAAAAAAAAA.desktop",
                                   "quorvix-aaaaaaaaaaaaaaaa.desktop"};
    for (const char *own : ownLookAlikes)
        qvtest::writeFile(dir_ / "config/autostart" / own, "the user's own");
    const std::string withTasks = table();

    fail("refuse-install");
    EXPECT_TRUE(failureOf([&] { scheduler.DeleteAllTasks(); }));
    EXPECT_EQ(table(), withTasks);
    EXPECT_TRUE(std::filesystem::exists(autostart("BBBBBBBBBBBBBBBB")));

    std::filesystem::remove(cron_ / "refuse-install");
    scheduler.DeleteAllTasks();
    EXPECT_EQ(table(), UserLines + "\n");
    for (const char *key : {"BBBBBBBBBBBBBBBB", "LOSTLOSTLOSTLOST"})
        EXPECT_FALSE(std::filesystem::exists(autostart(key))) << key;
    for (const char *file : {"quorvix.desktop", "editor.desktop"})
        EXPECT_TRUE(std::filesystem::exists(dir_ / "config/autostart" / file)) << file;
    for (const char *file : ownLookAlikes)
        EXPECT_TRUE(std::filesystem::exists(dir_ / "config/autostart" / file)) << file;
}

TEST_F(CrontabScheduler, LogOnTasksAreAutostartFiles)
{
    TCrontabTaskScheduler scheduler(setup());
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", ofType(TTriggerType::AtLogon), "");
    ASSERT_TRUE(std::filesystem::exists(autostart("AAAAAAAAAAAAAAAA")));
    EXPECT_EQ(qvtest::readFile(autostart("AAAAAAAAAAAAAAAA")),
              AutostartEntry("AAAAAAAAAAAAAAAA", "cd '" + (dir_ / "data").string() + "' && QUORVIX_HOME='" +
                                                     (dir_ / "data").string() +
                                                     "' exec '/opt/quorvix/quorvix' AAAAAAAAAAAAAAAA"));
    EXPECT_EQ(scheduler.GetTrigger("AAAAAAAAAAAAAAAA"), ofType(TTriggerType::AtLogon));
    EXPECT_FALSE(scheduler.NextRunTime("AAAAAAAAAAAAAAAA"));

    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), "");
    EXPECT_FALSE(std::filesystem::exists(autostart("AAAAAAAAAAAAAAAA"))) << "no longer a log-on task";
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", ofType(TTriggerType::AtLogon), "");
    scheduler.DeleteTask("AAAAAAAAAAAAAAAA");
    EXPECT_FALSE(std::filesystem::exists(autostart("AAAAAAAAAAAAAAAA")));

    // An autostart file that cannot be written leaves the table as it was.
    scheduler.SaveTask("AAAAAAAAAAAAAAAA", weekly(MondayBit), "");
    const std::string before = table();
    std::filesystem::remove_all(dir_ / "config");
    qvtest::writeFile(dir_ / "config", "a file where the folder should be");
    EXPECT_THROW(scheduler.SaveTask("AAAAAAAAAAAAAAAA", ofType(TTriggerType::AtLogon), ""), ETaskSchedulerError);
    EXPECT_EQ(table(), before);
}

TEST_F(CrontabScheduler, AListingReadsTheTableOnce)
{
    TCrontabTaskScheduler writer(setup());
    const std::vector<std::string> keys{"AAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBB", "CCCCCCCCCCCCCCCC"};
    for (const std::string &key : keys)
        writer.SaveTask(key, weekly(MondayBit), "");
    calls();
    TCrontabTaskScheduler list(setup());
    for (const std::string &key : keys) {
        EXPECT_TRUE(list.HasTask(key));
        EXPECT_TRUE(list.NextRunTime(key));
    }
    EXPECT_EQ(list.ListTasks().size(), 3u);
    EXPECT_EQ(calls(), std::vector<std::string>{"-l"});
}

TEST_F(CrontabScheduler, AvailableWhenTheProgramRuns)
{
    EXPECT_TRUE(TCrontabTaskScheduler(setup()).IsAvailable());
    EXPECT_FALSE(TCrontabTaskScheduler(setup((dir_ / "no-crontab").string())).IsAvailable());
    setenv("QUORVIX_CRONTAB", FakeCrontab.c_str(), 1);
    EXPECT_EQ(TCrontabSetup::ForThisProgram().Crontab, FakeCrontab);
    EXPECT_TRUE(TCrontabSetup::ForThisProgram().Program.Program.ends_with("/test_platform"));
    setenv("QUORVIX_CRONTAB", qvtest::NoCrontab, 1);
}

// A test that sets no crontab of its own finds none: the machine's is never
// read or written from a test process.
TEST_F(CrontabScheduler, ATestProcessReachesNoRealCrontab)
{
    const TCrontabSetup setup = TCrontabSetup::ForThisProgram();
    EXPECT_NE(setup.Crontab, "crontab");
    EXPECT_FALSE(TCrontabTaskScheduler(setup).IsAvailable());
}

TEST_F(CrontabScheduler, TwoProcessesSavingAtOnceLoseNeither)
{
    constexpr int PerProcess = 8;
    std::vector<pid_t> children;
    for (const char letter : {'A', 'B'}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                TCrontabTaskScheduler scheduler(setup());
                for (int i = 0; i < PerProcess; ++i)
                    scheduler.SaveTask(std::string(15, letter) + static_cast<char>('A' + i), weekly(MondayBit), "");
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(TCrontabTaskScheduler(setup()).ListTasks().size(), 2u * PerProcess);
}

// Against the machine's real crontab only when asked for: the user's table is
// saved first and put back afterwards.
TEST_F(CrontabScheduler, RealCrontabRoundTrip)
{
    if (!std::getenv("QUORVIX_TEST_REAL_CRONTAB"))
        GTEST_SKIP() << "set QUORVIX_TEST_REAL_CRONTAB=1 to use the real crontab";
    QProcess list;
    list.start("crontab", {"-l"});
    ASSERT_TRUE(list.waitForFinished());
    const bool hadTable = list.exitCode() == 0;
    const QByteArray saved = list.readAllStandardOutput();
    TCrontabTaskScheduler scheduler(setup("crontab"));
    ASSERT_TRUE(scheduler.IsAvailable());
    std::string error;
    try {
        scheduler.SaveTask("QVTESTQVTESTQVTE", weekly(MondayBit | FridayBit), "");
        EXPECT_EQ(TCrontabTaskScheduler(setup("crontab")).GetTrigger("QVTESTQVTESTQVTE"), weekly(MondayBit | FridayBit));
        scheduler.DeleteTask("QVTESTQVTESTQVTE");
        EXPECT_FALSE(TCrontabTaskScheduler(setup("crontab")).HasTask("QVTESTQVTESTQVTE"));
    } catch (const std::exception &e) {
        error = e.what();
    }
    QProcess restore;
    restore.start("crontab", hadTable ? QStringList{"-"} : QStringList{"-r"});
    restore.write(saved);
    restore.closeWriteChannel();
    ASSERT_TRUE(restore.waitForFinished());
    EXPECT_EQ(error, "");
}

} // namespace

// The window program blocks its stop signals in every thread, to take them
// on one of its own; crontab must not start with them blocked.
TEST(CrontabProgram, StartsWithNoSignalBlocked)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "crontab", "#!/bin/sh\nexec grep SigBlk /proc/self/status\n");
    std::filesystem::permissions(dir / "crontab", std::filesystem::perms::owner_all);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGHUP);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    const std::string blocked = TCrontabProgram((dir / "crontab").string(), {}).List();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(blocked, "SigBlk:\t0000000000000000\n");
}
