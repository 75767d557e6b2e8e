#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The system service that starts the program on a job's schedule. A task is
// named by the key of the job it runs. Every operation may throw qv::Exception
// when the service fails; callers that must not fail catch it themselves.
class TaskScheduler {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~TaskScheduler() = default;

    // Whether tasks can be read and written at all on this machine.
    virtual bool IsAvailable() = 0;
    virtual bool HasTask(std::string_view name) = 0;
    // When the task will start next; none when it has no further run time or
    // does not exist.
    virtual std::optional<TimePoint> NextRunTime(std::string_view name) = 0;
    // Removes the task; a missing task is no error.
    virtual void DeleteTask(std::string_view name) = 0;
};

// Stands for a machine without a scheduler: nothing is available and no task
// exists, so callers take their "no scheduler" paths.
class UnavailableTaskScheduler : public TaskScheduler {
public:
    bool IsAvailable() override { return false; }
    bool HasTask(std::string_view) override { return false; }
    std::optional<TimePoint> NextRunTime(std::string_view) override { return std::nullopt; }
    void DeleteTask(std::string_view) override {}
};

} // namespace qv
