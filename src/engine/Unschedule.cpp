#include "engine/Unschedule.h"

#include "engine/Job.h"
#include "platform/TaskScheduler.h"

#include <exception>

namespace qv {

void UnscheduleAllTasks()
{
    try {
        // Until a scheduler layer exists on this machine no task can exist.
        UnavailableTaskScheduler scheduler;
        if (!scheduler.IsAvailable())
            return;
        TJob jobs;
        jobs.UnscheduleAll(&scheduler);
    } catch (const std::exception &) {
        // The command reports nothing; a failing scheduler leaves its tasks.
    }
}

} // namespace qv
