#pragma once

#include "platform/Exception.h"
#include "platform/TaskSchedulerTrigger.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A failure of the scheduler. AccessDenied marks a refusal for lack of
// privileges (another user's table, a user barred from scheduling), which the
// program reports with its own message.
class ETaskSchedulerError : public Exception {
public:
    explicit ETaskSchedulerError(const std::string &message, bool accessDenied = false)
        : Exception(message), accessDenied_(accessDenied)
    {
    }
    bool AccessDenied() const { return accessDenied_; }

private:
    bool accessDenied_;
};

// One stored task: its name and its trigger, none when the stored trigger
// cannot be read (the task still exists and can be deleted).
struct TTaskInfo {
    std::string Name;
    std::optional<TTaskTrigger> Trigger;
};

// The system service that starts the program on a job's schedule. A task is
// named by the key of the job it runs and starts the program with that key as
// its only parameter. Every operation may throw qv::Exception when the service
// fails; callers that must not fail catch it themselves.
class TaskScheduler {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~TaskScheduler() = default;

    // Whether tasks can be read and written at all on this machine.
    virtual bool IsAvailable() = 0;
    // Whether something runs that will start the saved tasks at their time.
    virtual bool StartsTasks() { return true; }
    virtual bool HasTask(std::string_view name) = 0;
    // When the task will start next; none when it has no further run time, has
    // no timed trigger or does not exist.
    virtual std::optional<TimePoint> NextRunTime(std::string_view name) = 0;
    // The task's trigger; none when the task does not exist or its trigger
    // cannot be read.
    virtual std::optional<TTaskTrigger> GetTrigger(std::string_view name) = 0;
    // Every task of the program, read in one go.
    virtual std::vector<TTaskInfo> ListTasks() = 0;
    // Creates the task or replaces it with one that has exactly this trigger,
    // run under account (empty: the current user). Throws ETaskSchedulerError;
    // a failed save leaves the stored tasks as they were.
    virtual void SaveTask(std::string_view name, const TTaskTrigger &trigger, const std::string &account) = 0;
    // Removes the task; a missing task is no error.
    virtual void DeleteTask(std::string_view name) = 0;
    // Removes every task of the program, whichever job it names: also those of
    // jobs whose record is gone, which would otherwise run for good.
    virtual void DeleteAllTasks() = 0;
};

// Stands for a machine without a scheduler: nothing is available and no task
// exists, so callers take their "no scheduler" paths.
class UnavailableTaskScheduler : public TaskScheduler {
public:
    bool IsAvailable() override { return false; }
    bool HasTask(std::string_view) override { return false; }
    std::optional<TimePoint> NextRunTime(std::string_view) override { return std::nullopt; }
    std::optional<TTaskTrigger> GetTrigger(std::string_view) override { return std::nullopt; }
    std::vector<TTaskInfo> ListTasks() override { return {}; }
    void SaveTask(std::string_view, const TTaskTrigger &, const std::string &) override
    {
        throw ETaskSchedulerError("No scheduler is available");
    }
    void DeleteTask(std::string_view) override {}
    void DeleteAllTasks() override {}
};

} // namespace qv
