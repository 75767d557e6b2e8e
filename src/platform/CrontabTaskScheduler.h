#pragma once

#include "platform/CrontabTable.h"
#include "platform/TaskCommand.h"
#include "platform/TaskScheduler.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv {

// The login name of the user the program runs as, the account a task runs
// under unless another is given; empty when it cannot be found.
std::string GetCurrentUserName();

// Where the crontab scheduler keeps and finds things.
struct TCrontabSetup {
    std::string Crontab;                // the crontab program
    TTaskProgram Program;               // what a task starts
    std::filesystem::path ConfigFolder; // holds autostart/ for log-on tasks
    std::filesystem::path LockFile;     // serialises changes of the table
    // Whether something starts the table's tasks; none: taken as yes (a
    // crontab program of one's own is served by whatever the user runs).
    std::function<bool()> DaemonRunning{};

    // This program as installed: $QUORVIX_CRONTAB or crontab, the data
    // folder, the command-line program file, the session's locale and config
    // folder; the system's crontab is served by a cron daemon.
    static TCrontabSetup ForThisProgram();
};

// The scheduler over the user's crontab: one marked block per task, holding
// the whole trigger in its header and the cron lines that run it; a log-on task
// is a session autostart file beside its (line-less) block. Every change is a
// read-modify-write of the whole table under a lock file, and writes nothing
// when the table cannot be read. Reads within a moment of each other share one
// reading of the table, so that a job list costs one crontab run.
class TCrontabTaskScheduler : public TaskScheduler {
public:
    explicit TCrontabTaskScheduler(TCrontabSetup setup = TCrontabSetup::ForThisProgram());

    bool IsAvailable() override;
    bool StartsTasks() override;
    bool HasTask(std::string_view name) override;
    std::optional<TimePoint> NextRunTime(std::string_view name) override;
    std::optional<TTaskTrigger> GetTrigger(std::string_view name) override;
    std::vector<TTaskInfo> ListTasks() override;
    // account: empty or the current login for the own table; any other user's
    // table is changed through "crontab -u", which needs privileges.
    void SaveTask(std::string_view name, const TTaskTrigger &trigger, const std::string &account) override;
    void DeleteTask(std::string_view name) override;
    // The tasks of all names, in one read and at most one write of the table.
    void DeleteTasks(const std::vector<std::string> &names);
    // Every marked block of the table, then every autostart file of the
    // program; nothing when the table cannot be read or written.
    void DeleteAllTasks() override;

private:
    const TCrontabTable &currentTable();
    std::optional<TTaskTrigger> storedTrigger(std::string_view name);
    // Under the lock: reads the table of user afresh, lets change edit it and
    // installs it when change says it changed. Returns the text it read.
    std::string changeTable(const std::string &user, const std::function<bool(TCrontabTable &)> &change);
    void deleteLocked(const std::vector<std::string> &names);
    void remember(TCrontabTable table);

    TCrontabSetup setup_;
    std::optional<TCrontabTable> snapshot_;
    std::chrono::steady_clock::time_point snapshotTime_;
};

} // namespace qv
