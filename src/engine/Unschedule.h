#pragma once

namespace qv {

class TaskScheduler;

// The command line's UNSCHEDULEALLTASKS: removes every scheduled task of the
// program through scheduler, also those of jobs whose record is gone. Throws
// qv::Exception saying why when the scheduler cannot be read or changed.
void UnscheduleAllTasks(TaskScheduler &scheduler);

} // namespace qv
