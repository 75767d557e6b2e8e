/*
 * Keeps the program's scheduled tasks as blocks in a user's crontab, with log-on tasks also
 * written as autostart files. Reads go through a snapshot of the own table that serves for two
 * seconds; each change takes a file lock, reads the table fresh, edits it through TCrontabTable,
 * installs it and refreshes the snapshot when the own table was changed. Saving a task for another
 * user writes their table and then removes the task from the own one. GetTrigger, NextRunTime and
 * ListTasks read the trigger text stored in each block's header, not the cron lines.
 */
#include "platform/CrontabTaskScheduler.h"

#include "platform/AutostartEntry.h"
#include "platform/CronDaemon.h"
#include "platform/CrontabProgram.h"
#include "platform/DataFolder.h"
#include "platform/FileError.h"
#include "platform/FileReplacement.h"
#include "platform/RunLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace qv {

namespace {

using namespace std::chrono_literals;

// How long a reading of the table serves further reads.
constexpr auto SnapshotAge = 2s;
// How long a change waits for another process's change to finish.
constexpr auto LockWait = 30s;
// cron cuts longer command lines off silently.
constexpr std::size_t MaxCronLine = 999;

std::string taskProgramFile()
{
    std::error_code error;
    const auto file = std::filesystem::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read the program file is empty and TaskProgramFile is not
    // called.
    return error ? std::string() : TaskProgramFile(file);
}

void checkName(std::string_view name)
{
    // Only ASCII letters and digits pass, so a name holds no space, which would split the key in
    // the BEGIN line, and no slash.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    if (!plain)
        throw ETaskSchedulerError("Invalid task name: " + std::string(name));
}

// The user whose table "-u" names; empty for the own table.
std::string otherUser(const std::string &account)
{
    // An empty account or the own user name selects the own table, with no "-u".
    if (account.empty() || account == GetCurrentUserName())
        return {};
    // A leading '-' could be taken by crontab for an option; spaces, control characters and DEL
    // are refused as well.
    const bool plain = account.front() != '-' && std::none_of(account.begin(), account.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7F;
    });
    if (!plain)
        throw ETaskSchedulerError("Invalid user name: " + account);
    return account;
}

std::filesystem::path configFolderOf(const std::string &user, const std::filesystem::path &own)
{
    if (user.empty())
        return own;
    const passwd *entry = getpwnam(user.c_str());
    if (!entry)
        throw ETaskSchedulerError("Unknown user: " + user);
    // Another user's autostart folder is taken as ".config" in their home directory from the
    // password database.
    return std::filesystem::path(entry->pw_dir) / ".config";
}

// A blocking lock with a deadline: another process may be in the middle of a
// change, but a stuck one must not hang this one for ever.
std::unique_ptr<TRunLock> lockTable(const std::filesystem::path &file)
{
    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    for (;;) {
        // A new lock is tried every 20 ms until LockWait has passed.
        auto lock = std::make_unique<TRunLock>(file);
        if (lock->Acquired())
            return lock;
        if (std::chrono::steady_clock::now() > deadline)
            throw ETaskSchedulerError("The scheduled tasks are locked by another process: " + file.string());
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<std::string> cronLines(const TTaskTrigger &trigger, const std::string &command)
{
    std::vector<std::string> lines;
    // The lines depend on the time now: a one-time trigger that is already past gives no lines,
    // leaving a block whose header still holds the trigger.
    for (const TCronEntry &entry : CronEntriesFor(trigger, std::chrono::system_clock::now())) {
        lines.push_back(CronLine(entry, command));
        // Each line is checked because every line carries the whole command.
        if (lines.back().size() > MaxCronLine)
            throw ETaskSchedulerError("The command of the task is too long for cron (the data folder or program path "
                                      "is too long)");
    }
    return lines;
}

void removeFile(const std::filesystem::path &file)
{
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error)
        throw ETaskSchedulerError("Cannot remove " + file.string() + ": " + error.message());
}

bool refusedForPrivileges(const std::exception &e)
{
    // Only access errors from files count as privilege refusals; any other exception becomes a
    // plain error.
    if (const auto *file = dynamic_cast<const FileError *>(&e))
        return file->Code() == EACCES || file->Code() == EPERM;
    if (const auto *file = dynamic_cast<const std::filesystem::filesystem_error *>(&e))
        return file->code() == std::errc::permission_denied || file->code() == std::errc::operation_not_permitted;
    return false;
}

void writeAutostart(const std::filesystem::path &file, const std::string &content)
{
    std::filesystem::create_directories(file.parent_path());
    FileReplacement replacement(file.string());
    replacement.Write(content);
    replacement.Commit(ReplaceRule::Always);
}

} // namespace

std::string GetCurrentUserName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

TCrontabSetup TCrontabSetup::ForThisProgram()
{
    const std::filesystem::path data = DataFolder();
    TCrontabSetup setup{TCrontabProgram::DefaultProgram(), {data.string(), taskProgramFile(), SessionLocale()},
                        UserConfigFolder(), data / "crontab.lock"};
    // With the crontab program overridden, the daemon is not checked and StartsTasks reports true.
    if (!std::getenv("QUORVIX_CRONTAB"))
        setup.DaemonRunning = [] { return CronDaemonRunning(); };
    return setup;
}

TCrontabTaskScheduler::TCrontabTaskScheduler(TCrontabSetup setup) : setup_(std::move(setup)) {}

bool TCrontabTaskScheduler::IsAvailable()
{
    return TCrontabProgram(setup_.Crontab, {}).Runs();
}

bool TCrontabTaskScheduler::StartsTasks()
{
    return !setup_.DaemonRunning || setup_.DaemonRunning();
}

const TCrontabTable &TCrontabTaskScheduler::currentTable()
{
    // The table is read again at most every SnapshotAge; changes refresh the snapshot through
    // remember.
    if (!snapshot_ || std::chrono::steady_clock::now() - snapshotTime_ > SnapshotAge)
        remember(TCrontabTable(TCrontabProgram(setup_.Crontab, {}).List()));
    return *snapshot_;
}

void TCrontabTaskScheduler::remember(TCrontabTable table)
{
    snapshot_ = std::move(table);
    snapshotTime_ = std::chrono::steady_clock::now();
}

bool TCrontabTaskScheduler::HasTask(std::string_view name)
{
    return currentTable().Find(name) != nullptr;
}

std::optional<TTaskTrigger> TCrontabTaskScheduler::storedTrigger(std::string_view name)
{
    const TCrontabTable::Block *block = currentTable().Find(name);
    return block ? ParseTriggerText(block->Trigger) : std::nullopt;
}

std::optional<TaskScheduler::TimePoint> TCrontabTaskScheduler::NextRunTime(std::string_view name)
{
    const std::optional<TTaskTrigger> trigger = storedTrigger(name);
    if (!trigger)
        return std::nullopt;
    const auto now = std::chrono::system_clock::now();
    return NextCronRun(CronEntriesFor(*trigger, now), now);
}

std::optional<TTaskTrigger> TCrontabTaskScheduler::GetTrigger(std::string_view name)
{
    return storedTrigger(name);
}

std::vector<TTaskInfo> TCrontabTaskScheduler::ListTasks()
{
    std::vector<TTaskInfo> tasks;
    for (const TCrontabTable::Block *block : currentTable().Blocks())
        tasks.push_back({block->Key, ParseTriggerText(block->Trigger)});
    return tasks;
}

std::string TCrontabTaskScheduler::changeTable(const std::string &user,
                                               const std::function<bool(TCrontabTable &)> &change)
{
    const TCrontabProgram crontab(setup_.Crontab, user);
    const std::string before = crontab.List(); // throws: nothing is written over an unread table
    TCrontabTable table(before);
    // When change returns false nothing is installed, but the fresh reading still replaces the own
    // snapshot.
    if (change(table))
        crontab.Install(table.Text());
    // Only the own table is cached; changing another user's table leaves the snapshot as it was.
    if (user.empty())
        remember(std::move(table));
    return before;
}

void TCrontabTaskScheduler::SaveTask(std::string_view name, const TTaskTrigger &trigger, const std::string &account)
{
    checkName(name);
    CheckTrigger(trigger);
    const std::string user = otherUser(account);
    const std::string command = TaskShellCommand(setup_.Program, name);
    const TCrontabTable::Block block{std::string(name), TriggerText(trigger), cronLines(trigger, command)};
    const bool atLogon = trigger.Type == TTriggerType::AtLogon;
    // Another user's files are touched only for a log-on task of theirs.
    const std::optional<std::filesystem::path> autostart =
        atLogon || user.empty() ? std::optional(AutostartFile(configFolderOf(user, setup_.ConfigFolder), name))
                                : std::nullopt;

    // Name, trigger, user, command and lines are all checked before the lock, so an invalid task
    // throws without touching any table.
    const auto lock = lockTable(setup_.LockFile);
    // The text read before the change is kept so that a failing autostart step can put it back.
    const std::string before = changeTable(user, [&](TCrontabTable &table) {
        table.Put(block);
        return true;
    });
    try {
        // A log-on task gets its autostart file; any other task of the own user loses a file of
        // that name, so moving a trigger away from log-on leaves none behind. For another user's
        // task that is not at log-on no file is touched.
        if (atLogon)
            writeAutostart(*autostart, AutostartEntry(name, command));
        else if (autostart)
            removeFile(*autostart);
    } catch (const std::exception &e) {
        // The task must not be half saved: the table goes back as it was.
        changeTable(user, [&](TCrontabTable &table) {
            // The restore runs under the same lock, so no other process's change can fall between
            // the two installs.
            table = TCrontabTable(before);
            return true;
        });
        // The original message is kept, and EACCES or EPERM from a file marks the error as access
        // denied.
        throw ETaskSchedulerError(e.what(), refusedForPrivileges(e));
    }
    // One task per job: saved for another user, it leaves the own table.
    if (!user.empty())
        deleteLocked({std::string(name)});
}

void TCrontabTaskScheduler::DeleteTask(std::string_view name)
{
    DeleteTasks({std::string(name)});
}

void TCrontabTaskScheduler::DeleteTasks(const std::vector<std::string> &names)
{
    const auto lock = lockTable(setup_.LockFile);
    deleteLocked(names);
}

void TCrontabTaskScheduler::DeleteAllTasks()
{
    const auto lock = lockTable(setup_.LockFile);
    // Every block of the program goes and every foreign line stays; the table is installed only
    // when it had at least one block.
    changeTable({}, [](TCrontabTable &table) {
        std::set<std::string, std::less<>> keys;
        for (const TCrontabTable::Block *block : table.Blocks())
            keys.insert(block->Key);
        return table.Remove(keys);
    });
    // Only the own config folder is cleared; other users' autostart files stay.
    for (const std::filesystem::path &file : AutostartFiles(setup_.ConfigFolder))
        removeFile(file);
}

void TCrontabTaskScheduler::deleteLocked(const std::vector<std::string> &names)
{
    // The caller must hold the table lock; SaveTask and DeleteTasks call this with it held.
    const std::set<std::string, std::less<>> keys(names.begin(), names.end());
    changeTable({}, [&](TCrontabTable &table) { return table.Remove(keys); });
    // Names that are empty or hold a slash skip the file step, as they cannot name a file in the
    // folder; a missing file is no error, since filesystem::remove reports only failures.
    for (const std::string &name : names)
        if (!name.empty() && name.find('/') == std::string::npos)
            removeFile(AutostartFile(setup_.ConfigFolder, name));
}

} // namespace qv
