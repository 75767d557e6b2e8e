#include "engine/Unschedule.h"

#include "engine/Job.h"
#include "platform/TaskScheduler.h"

#include <exception>

namespace qv {

void UnscheduleAllTasks(TaskScheduler &scheduler)
{
    try {
        if (!scheduler.IsAvailable())
            return;
        TJob jobs;
        jobs.UnscheduleAll(&scheduler);
    } catch (const std::exception &) {
        // The command reports nothing; a failing scheduler leaves its tasks.
    }
}

} // namespace qv
