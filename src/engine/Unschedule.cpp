/*
 * Hands the command line's task removal straight to the scheduler.
 */
#include "engine/Unschedule.h"

#include "platform/TaskScheduler.h"

namespace qv {

void UnscheduleAllTasks(TaskScheduler &scheduler)
{
    scheduler.DeleteAllTasks();
}

} // namespace qv
